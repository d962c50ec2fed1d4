#pragma once
// Menus on the off-screen backend: one monitor whose work area is 800 x 600
// at the origin, a style with 20-pixel items and 13-pixel check boxes whose
// drawer has a 10-pixel "right" icon and records the bitmaps it draws, and
// captions of a given width and line height that wrap at narrower widths.

#include "ListFixture.h"
#include "graphics/MBitmap.h"
#include "lists/MMenu.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vellisant::test {

class IconDrawer : public MDrawer {
 public:
  IconDrawer() { arrow.Create({10, 8}, false); }
  MBitmap* GetIcon(MStdIcon icon) const override {
    return icon == MStdIcon::Right ? const_cast<MBitmap*>(&arrow) : nullptr;
  }
  void DrawBitmapAligned(const MRect& dst, MBitmap* src, const MRect&, uint8_t, uint8_t alpha, MColorOp) override {
    bitmaps.push_back({dst, src, alpha});
  }
  MDrawState GetDrawState() const override { return state; }
  void SetDrawState(MDrawState value) override { state = value; }
  struct Bitmap {
    MRect rect;
    MBitmap* bitmap;
    uint8_t alpha;
  };
  MBitmap arrow;
  std::vector<Bitmap> bitmaps;
  MDrawState state = 0;
};

class IconRenderer : public RecordingRenderer {
 public:
  MDrawer* CreateDrawer(MControlBase&) override { return &drawer; }
  void ReleaseDrawer(MControlBase&, MDrawer*) override {}
  IconDrawer drawer;
};

class MenuStyle : public ArrangeStyle {
 public:
  MenuStyle() {
    delete renderer_;
    renderer_ = recorder = renderer = new IconRenderer;
  }
  int32_t GetMetric(MStdMetric metric) override {
    if (metric == MStdMetric::DefaultListBoxItemHeight) return 20;
    if (metric == MStdMetric::ListBoxItemCheckBoxSize) return 13;
    if (metric == MStdMetric::MenuBarLeftSize || metric == MStdMetric::MenuBarRightSize) return 4;
    if (metric == MStdMetric::MenuBarOverlapSize) return 2;
    return ArrangeStyle::GetMetric(metric);
  }
  struct BarCell {
    MRect rect;
    bool hot, enabled;
  };
  void DrawMenuBarItem(MControlBase&, MDrawer&, const MRect& rect, bool hot, bool enabled) override {
    cells.push_back({rect, hot, enabled});
  }
  IconRenderer* renderer;
  std::vector<BarCell> cells;
};

// A caption `width` wide with lines `lineHeight` high; at a narrower width
// it wraps into as many lines as it needs. Records where it is drawn.
class CaptionDrawer : public MContentDrawer {
 public:
  CaptionDrawer(int32_t width, int32_t lineHeight, std::vector<MRect>* log)
      : width_(width), line_(lineHeight), log_(log) {}
  MContentDrawer* Clone() const override { return new CaptionDrawer(width_, line_, log_); }
  void Draw(const MContentRef&, MDrawer&, const MRect& rect) override {
    if (log_) log_->push_back(rect);
  }
  void ComputeSize(const MContentRef&, MDrawer&, int32_t& width, int32_t& height) override {
    width = width_;
    height = line_;
  }
  int32_t HeightForWidth(const MContentRef&, MDrawer&, int32_t width, int32_t* used) override {
    const int32_t w = std::max(width, 1);
    if (used) *used = std::min(width_, w);
    return line_ * ((width_ + w - 1) / w);
  }
  int32_t NaturalHeight(const MContentRef&, MDrawer&) override { return line_; }

 private:
  int32_t width_, line_;
  std::vector<MRect>* log_;
};

inline MContentRef Caption(int32_t width, int32_t lineHeight, std::vector<MRect>* log = nullptr) {
  MContentRef content;
  MContentData& data = content.GetWritableData();
  data.flags |= MContentData::kCustom | MContentData::kOwnsDrawer | MContentData::kExplicitBorders;
  data.customDrawer = new CaptionDrawer(width, lineHeight, log);
  data.borderX = data.borderY = 0;
  return content;
}

// Runs a step from the event processor, as the user would act inside a
// modal loop.
class MenuScript : public MEventTarget {
 public:
  MenuScript() { event.AddHandler(this, &MenuScript::Run); }
  void Run(MOnNotifyParams&) { step(); }
  void Post(std::function<void()> what) {
    step = std::move(what);
    event.Post(MOnNotifyParams{nullptr, nullptr});
  }
  std::function<void()> step;
  MControl::NotifyEvent event;
};

// Counts click events once delivered.
class ClickCounter : public MEventTarget {
 public:
  void OnClick(MOnNotifyParams& params) { senders.push_back(params.source); }
  std::vector<MObject*> senders;
};

class MenuTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kEnter = 13, kEscape = 27, kSpace = 32, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;

  MenuTest() {
    backend = new platform::offscreen_backend;
    platform::monitor_info monitor;
    monitor.bounds = monitor.work_area = {0, 0, 800, 600};
    monitor.primary = true;
    backend->set_monitors({monitor});
    system = new RecordingWindowSystem(std::unique_ptr<platform::window_backend>(backend));
    MWindows::CreateInstance(nullptr, style, system);
    context = MWindows::GetInstance();
  }
  ~MenuTest() override {
    Deliver();
    menus.clear();
    Deliver();
    delete context;
    MWindows::SetInstance(nullptr);
  }

  MMenu& NewMenu() {
    menus.push_back(std::make_unique<MMenu>(nullptr, MString()));
    return *menus.back();
  }
  // An item with a caption of that size.
  static MMenuItem* Item(int32_t width, int32_t height, uint64_t value = 0, std::vector<MRect>* log = nullptr) {
    return new MMenuItem(Caption(width, height, log), value);
  }
  // Items of 50 x 10 captions with the values.
  MMenu& Plain(std::initializer_list<uint64_t> values) {
    MMenu& menu = NewMenu();
    for (uint64_t v : values) menu.AddItem(Item(50, 10, v));
    return menu;
  }

  static void Key(MControl& menu, uint32_t key) {
    MInputEvent event;
    event.key = key;
    event.type = kInputKeyDown;
    menu.SendEvent(event);
    event.type = kInputKeyUp;
    menu.SendEvent(event);
  }
  // Window coordinates of the item's centre.
  static MInputEvent Mouse(MMenu& menu, uint32_t type, int32_t index) {
    const MRect r = menu.GetItemRect(index);
    MInputEvent event;
    event.type = type;
    event.x = menu.windowPosition.x + (r.left + r.right) / 2;
    event.y = menu.windowPosition.y + (r.top + r.bottom) / 2;
    return event;
  }
  static void FocusTo(MControl& menu, MControlBase* receiver) {
    MInputEvent event;
    event.type = kInputSystemFocus;
    event.on = false;
    event.control = receiver;
    menu.SendEvent(event);
  }
  bool Shown(MControl& window) { return system->IsWindowVisible(window) && window.flags.visible; }
  MControlBase* Foreground() { return system->GetForegroundControl(); }
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  MenuStyle* style = new MenuStyle;
  platform::offscreen_backend* backend = nullptr;
  RecordingWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  std::vector<std::unique_ptr<MMenu>> menus;
  MenuScript script;
};

}  // namespace vellisant::test
