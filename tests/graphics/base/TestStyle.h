#pragma once
// A style and a control for tests of the control base and the layouts: the
// style answers a settable layout spacing and frame, the control a plastic
// size that keeps its area (across = area / along).

#include "graphics/base/MControlBase.h"
#include "graphics/base/MStyle.h"

#include <cstdint>

namespace vellisant::test {

class TestStyle : public MStyle {
 public:
  int32_t spacing = 0;  // "deflayoutspace"
  int32_t frame = 0;    // frame on each side of either axis

  void GetDescription(MStyleDescription&) override {}
  void Load(MStream&) override {}
  void Save(MStream&) override {}
  MBitmap* GetIcon(MStdIcon, const MControlBase*, uint8_t) override { return nullptr; }
  MBitmap* GetBitmap(MStdBitmap, const MControlBase*, uint8_t) override { return nullptr; }
  MFont* GetFont(MStdFont, const MControlBase*, uint8_t) override { return nullptr; }
  MCursor* GetCursor(MStdCursor) override { return nullptr; }
  MColor& GetColor(MColor& color, MStdColor, const MControlBase*, uint8_t) override { return color; }
  // Every metric other than the layout spacing is 0, so no other style value can shift a computed
  // layout.
  int32_t GetMetric(MStdMetric metric) override { return metric == MStdMetric::DefLayoutSpace ? spacing : 0; }
  void ApplyCaptionHeight(const MControlBase&, MRect&) override {}
  // The frame counts twice, once for each end of the axis: with frame 3, a size of 20 becomes 26.
  // The axis flag is ignored, so width and height grow alike.
  int32_t AddFrameSize(const MControlBase&, bool, int32_t size) override { return size + 2 * frame; }
  // Exact inverse of AddFrameSize, 26 back to 20 with frame 3. There is no floor at zero: a size
  // of 4 gives -2.
  int32_t SubtractFrameSize(const MControlBase&, bool, int32_t size) override { return size - 2 * frame; }
  void GetClientRects(const MControlBase&, MRect&, MRect&) override {}
  bool HitTest(const MControlBase&, int32_t, int32_t) override { return false; }
  bool IsInCaption(const MControlBase&, int32_t, int32_t) override { return false; }
  void GetMinimalSize(const MControlBase&, int32_t& width, int32_t& height) override { width = height = 0; }
  void GetDefaultSize(const MControlBase&, int32_t& width, int32_t& height) override { width = height = 0; }
  void GetCollapsedSize(const MControlBase&, int32_t& width, int32_t& height) override { width = height = 0; }
  MControlBase* GetCaptionButtonControl(MControlBase&, MObject*) override { return nullptr; }
  void ComputeOuterSize(const MControlBase&, int32_t w, int32_t h, int32_t& ow, int32_t& oh, uint8_t) override {
    ow = w;
    oh = h;
  }
  void PrepareControl(MControlBase&) override {}
  int32_t ProcessEvent(MControlBase&, const MInputEvent&) override { return 0; }
  void DrawControlBackground(MControlBase&, MDrawer&) override {}
  void ReleaseCaptionButtons(MControlBase&) override {}
  void OffsetPressedContent(const MControlBase&, MRect&) override {}
  double GetTrackerValueAt(const MControlBase&, int32_t) override { return 0.0; }
  MRect& GetTrackerValueRect(MRect& rect, const MControlBase&) override { return rect = MRect::Empty(); }
  int32_t HandleScrollBarMouse(MControlBase&, const MInputEvent&) override { return 0; }
  MStdCursor GetScrollBarCursor(const MControlBase&, int32_t, int32_t, MStdCursor& cursor) override {
    return cursor = MStdCursor::Arrow;
  }
  void DrawItemCheckBox(MControlBase&, MDrawer&, uint8_t, const MRect&) override {}
  void DrawItemBackground(MControlBase&, MDrawer&, const MRect&, uint8_t, bool) override {}
  void DrawTreeExpander(MControlBase&, MDrawer&, const MRect&, int32_t, int32_t, int32_t) override {}
  void DrawTreeLine(MControlBase&, MDrawer&, int32_t, int32_t, int32_t, int32_t) override {}
  void DrawTabItem(MControlBase&, MDrawer&, const MRect&, bool) override {}
  void DrawMenuBarItem(MControlBase&, MDrawer&, const MRect&, bool, bool) override {}
  void DrawSplitterBar(MControlBase&, MDrawer&, const MRect&, int32_t, bool) override {}
};

// Installs a style as the default one for its scope.
class ScopedDefaultStyle {
 public:
  // The initializer reads the current default before the body replaces it. Nested guards therefore
  // unwind correctly, each restoring what it found.
  explicit ScopedDefaultStyle(MStyle* style) noexcept : previous_(GetDefaultStyle()) { SetDefaultStyle(style); }
  ~ScopedDefaultStyle() { SetDefaultStyle(previous_); }
  // A copy would restore the former style a second time, possibly after another one had been
  // installed.
  ScopedDefaultStyle(const ScopedDefaultStyle&) = delete;
  ScopedDefaultStyle& operator=(const ScopedDefaultStyle&) = delete;

 private:
  // Not owned: the guard deletes neither this style nor the installed one, and this one must still
  // be valid when the guard ends.
  MStyle* previous_;
};

class TestControl : public MControlBase {
 public:
  TestControl(MControlBase* parent, int32_t width = 0, int32_t height = 0, int32_t ratioX = 0, int32_t ratioY = 0)
      : MControlBase(parent, MString()) {
    // These members belong to the base class, so they are set once its constructor has run.
    size = {width, height};
    layoutRatio = {ratioX, ratioY};
  }

  // Plastic: the inner length across is area / the inner length along.
  int32_t area = 0;
  // Answered by GetPlasticDirections when not negative.
  int32_t directions = -1;
  // Counts calls to Update, which does nothing else here, so a test can tell whether an update was
  // requested.
  int32_t updates = 0;

  // Integer division rounds down: area 100 at length 30 gives 3. A length of zero or less gives 0,
  // which also avoids dividing by zero.
  int32_t ComputePlasticSize(int32_t, int32_t length) override { return length > 0 ? area / length : 0; }
  uint8_t GetPlasticDirections() override {
    // The field is wider than the result so that -1 can mean "ask the base class" while 0 remains
    // an answer a test can force.
    return directions >= 0 ? static_cast<uint8_t>(directions) : MControlBase::GetPlasticDirections();
  }
  void Update() override { ++updates; }
};

}  // namespace vellisant::test
