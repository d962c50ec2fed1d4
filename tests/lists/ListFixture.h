#pragma once
// List boxes on the off-screen backend: a style with 20-pixel items and
// 13-pixel check boxes whose renderer lends a drawer and whose item slots
// record what they draw; contents of a given height that record where and
// in which draw state they are drawn; a ten-item fixture in a laid-out
// window.

#include "controls/arrange/ArrangeFixture.h"
#include "lists/MListBoxT.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vellisant::test {

// Keeps the clip rectangle and the draw state it is given.
class StateDrawer : public MDrawer {
 public:
  MDrawState GetDrawState() const override { return state; }
  void SetDrawState(MDrawState value) override { state = value; }
  MRect GetClipRect() const override { return clip; }
  void SetClipRect(const MRect& rect) override { clip = rect; }
  MDrawState state = 0;
  MRect clip = MRect::Empty();
};

class LendingRenderer : public RecordingRenderer {
 public:
  MDrawer* CreateDrawer(MControlBase&) override { return &drawer; }
  void ReleaseDrawer(MControlBase&, MDrawer*) override {}
  MDrawer drawer;
};

class ListStyle : public ArrangeStyle {
 public:
  ListStyle() {
    delete renderer_;
    renderer_ = recorder = new LendingRenderer;
  }
  int32_t GetMetric(MStdMetric metric) override {
    if (metric == MStdMetric::DefaultListBoxItemHeight) return 20;
    if (metric == MStdMetric::ListBoxItemCheckBoxSize) return 13;
    return ArrangeStyle::GetMetric(metric);
  }
  struct Background {
    MRect rect;
    uint8_t flags;
    bool current;
    uint8_t drawerState;
  };
  struct CheckBox {
    MRect rect;
    uint8_t state;
  };
  void DrawItemBackground(MControlBase&, MDrawer& drawer, const MRect& rect, uint8_t flags, bool current) override {
    backgrounds.push_back({rect, flags, current, drawer.GetDrawState()});
  }
  void DrawItemCheckBox(MControlBase&, MDrawer&, uint8_t state, const MRect& rect) override {
    boxes.push_back({rect, state});
  }
  std::vector<Background> backgrounds;
  std::vector<CheckBox> boxes;
};

// Where contents were drawn and in which draw state.
struct DrawRecord {
  MRect rect;
  uint8_t state;
  MRect clip;
};

// A content of a fixed height for any width.
class HeightDrawer : public MContentDrawer {
 public:
  HeightDrawer(int32_t height, std::vector<DrawRecord>* log) : height_(height), log_(log) {}
  MContentDrawer* Clone() const override { return new HeightDrawer(height_, log_); }
  void Draw(const MContentRef&, MDrawer& drawer, const MRect& rect) override {
    if (log_) log_->push_back({rect, drawer.GetDrawState(), drawer.GetClipRect()});
  }
  void ComputeSize(const MContentRef&, MDrawer&, int32_t& width, int32_t& height) override {
    width = 10;
    height = height_;
  }
  int32_t HeightForWidth(const MContentRef&, MDrawer&, int32_t, int32_t*) override { return height_; }
  int32_t NaturalHeight(const MContentRef&, MDrawer&) override { return height_; }

 private:
  int32_t height_;
  std::vector<DrawRecord>* log_;
};

inline MContentRef HeightContent(const char* text, int32_t height, std::vector<DrawRecord>* log = nullptr) {
  MContentRef content;
  MContentData& data = content.GetWritableData();
  data.SetText(MString(text));
  data.flags |= MContentData::kCustom | MContentData::kOwnsDrawer | MContentData::kExplicitBorders;
  data.customDrawer = new HeightDrawer(height, log);
  data.borderX = data.borderY = 0;
  return content;
}

class ListTest : public ::testing::Test {
 protected:
  ListTest() {
    backend = new platform::offscreen_backend;
    system = new RecordingWindowSystem(std::unique_ptr<platform::window_backend>(backend));
    MWindows::CreateInstance(nullptr, style, system);
    context = MWindows::GetInstance();
    window.size = {400, 300};
  }
  ~ListTest() override {
    GetGlobalEventProcessor().ProcessPendingEvents();
    windowPtr.reset();
    delete context;
    MWindows::SetInstance(nullptr);
  }

  // Lays the window out; the list's client area is `clientWidth` wide (the
  // scroll bar takes 12 more) and `clientHeight` high.
  template <class List>
  List* Place(List* list, int32_t clientWidth, int32_t clientHeight) {
    list->position = {0, 0};
    list->size = {clientWidth + ArrangeStyle::kThickness, clientHeight};
    list->flags.autodetectminimalsize = false;
    if (!window.windowLock) {
      window.windowLock = new MERWLock;
      platform::window_create_params params;
      params.rect = {10, 20, 410, 320};
      system->BindWindow(window, backend->create_window(params));
      window.flags.windowCreated = true;
      window.coreFlags.minimalSizeDetected = true;
      window.coreFlags.sizesAdapted = true;
      window.flags.laidOut = true;
    }
    window.UpdateStyleRecursive();
    return list;
  }
  // Ten string items "a" to "j", enabled, with check boxes.
  MStringListBox* TenItems(int32_t clientWidth, int32_t clientHeight) {
    auto* list = new MStringListBox(&window, MString("list"));
    for (char c = 'a'; c <= 'j'; ++c) {
      auto* item = new MStringListBoxItem(MString::CreateCopy(std::string(1, c).c_str()));
      item->flags |= MListBoxItemBaseWithFeatures::kHasCheckBox;
      list->AddItem(item);
    }
    return Place(list, clientWidth, clientHeight);
  }
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  ListStyle* style = new ListStyle;
  platform::offscreen_backend* backend = nullptr;
  RecordingWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  std::unique_ptr<MControl> windowPtr = std::make_unique<MControl>(nullptr, MString("window"));
  MControl& window = *windowPtr;
};

}  // namespace vellisant::test
