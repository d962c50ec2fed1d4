#pragma once
// Controls and a style for the window tests: a root that records the input
// events it gets and answers whether it handles them, and a style whose
// renderer is the bitmap renderer, with controls that paint one colour.

#include "foundation/MStringList.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/base/MInputEvent.h"
#include "graphics/base/TestStyle.h"
#include "windowing/MRenderer_MBitmap.h"
#include "windowing/WindowSystemFixture.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace vellisant::test {

class RenderStyle : public TestStyle {
 public:
  MRenderer* GetRenderer(const MControlBase&) override { return &renderer; }
  MRenderer_MBitmap renderer;
};

// Fills what it is asked to draw with its colour; counts the calls.
class PaintingControl : public CountingControl {
 public:
  explicit PaintingControl(MControlBase* parent = nullptr, MColor fill = {0, 0, 0, 0}) : CountingControl(parent) {
    color = fill;
  }
  void DrawBackground(MDrawer& drawer) override {
    ++backgrounds;
    if (color.alpha == 0) return;
    auto* bitmap = dynamic_cast<MDrawerToMBitmap&>(drawer).GetTarget();
    const MRect clip = bitmap->GetClipRect();
    for (int32_t y = clip.top; y <= clip.bottom; ++y)
      for (int32_t x = clip.left; x <= clip.right; ++x) bitmap->GetPixels()[y * bitmap->GetWidth() + x] = color;
  }
  void DrawContent(MDrawer&) override { ++contents; }

  MColor color;
  int32_t backgrounds = 0;
  int32_t contents = 0;
};

class InputControl : public PaintingControl {
 public:
  using PaintingControl::PaintingControl;
  bool DispatchEvent(const MInputEvent& event) override {
    events.push_back(event);
    return handles ? handles(event) : true;
  }
  void ActivateWindow() override {
    ++activations;
    flags.windowActive = true;
  }
  MControlBase* GetTopModalWindow() override { return blockedBy; }
  void Close() override { ++closes; }
  bool RequestClose() override {
    ++closeRequests;
    return mayClose;
  }
  void EndHover() override { ++hoverEnds; }
  bool OnFilesDropped(const MStringList& files) override {
    dropped = files.GetCount();
    droppedFiles.clear();
    for (int32_t i = 0; i < files.GetCount(); ++i) droppedFiles.push_back(files[i]);
    return takesFiles;
  }

  std::vector<uint32_t> Types() const {
    std::vector<uint32_t> types;
    for (const MInputEvent& e : events) types.push_back(e.type);
    return types;
  }

  std::vector<MInputEvent> events;
  std::function<bool(const MInputEvent&)> handles;
  MControlBase* blockedBy = nullptr;
  int32_t activations = 0;
  int32_t closes = 0;
  int32_t closeRequests = 0;
  bool mayClose = true;
  int32_t hoverEnds = 0;
  int32_t dropped = -1;
  std::vector<MString> droppedFiles;
  bool takesFiles = true;
};

// A root with a real window of the off-screen backend at (100, 50), 40 x 30.
class WindowTest : public WindowSystemTest {
 protected:
  WindowTest() {
    root.style = &renderStyle;
    root.size = {40, 30};
    root.visibleRect = {0, 0, 39, 29};
    system->CreateWindow(root, MString("Test"), false, {100, 50}, {40, 30});
    id = system->GetWindowHandle(root);
  }
  ~WindowTest() override { system->DestroyWindow(root); }

  platform::window_event Pointer(platform::event_kind kind, int32_t x, int32_t y, uint32_t button = 0) {
    platform::window_event e;
    e.kind = kind;
    e.window = id;
    e.position = {x, y};
    e.button = button;
    return e;
  }
  void Inject(platform::window_event e) {
    Backend().inject(e);
    system->PumpMessages();
  }

  RenderStyle renderStyle;
  InputControl root;
  uint64_t id = 0;
};

}  // namespace vellisant::test
