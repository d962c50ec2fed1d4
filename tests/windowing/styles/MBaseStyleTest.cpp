/*
 * Pins the arithmetic that MBaseStyle does itself: colours by role and draw state, inversion
 * inherited through the parents, scaling, sizes and frame rectangles, and loading of the resource
 * pack. A small concrete style supplies known caption and border sizes, so each expected number
 * can be worked out by hand. The fixture holds one style and one parentless control; the tests
 * change their public fields directly and then ask the style, so the steps within a test build on
 * each other.
 */
#include "foundation/MException.h"
#include "graphics/base/MControlBase.h"
#include "streams/MMemoryStream.h"
#include "streams/module/MResourcePack.h"
#include "windowing/styles/MBaseStyle.h"

#include <gtest/gtest.h>

namespace {

// Only the caption height and the border sizes carry values the tests rely on; the other overrides
// just make the class concrete. Border kind 0 is wider than the other kinds on both axes, and x
// differs from y, so a mixed-up kind or axis shows in the results.
class TestStyle : public MBaseStyle {
 public:
  int32_t captionHeight = 20;
  // Starts true, so a false seen later must have come from a call to GetCaptionHeight.
  bool lastWindowFlag = true;

  int32_t GetCaptionHeight(MControlType, MCaptionType, bool window) override {
    lastWindowFlag = window;
    return captionHeight;
  }
  void GetBorderSize(MControlType, uint8_t kind, int32_t& x, int32_t& y) override {
    x = kind == 0 ? 3 : 1;
    y = kind == 0 ? 4 : 2;
  }
  void GetDescription(MStyleDescription&) override {}
  void DrawControlBackground(MControlBase&, MDrawer&) override {}
  void OffsetPressedContent(const MControlBase&, MRect&) override {}
  double GetTrackerValueAt(const MControlBase&, int32_t) override { return 0; }
  MRect& GetTrackerValueRect(MRect& r, const MControlBase&) override { return r; }
  int32_t HandleScrollBarMouse(MControlBase&, const MInputEvent&) override { return 0; }
  MStdCursor GetScrollBarCursor(const MControlBase&, int32_t, int32_t, MStdCursor& c) override { return c; }
  void DrawItemCheckBox(MControlBase&, MDrawer&, uint8_t, const MRect&) override {}
  void DrawItemBackground(MControlBase&, MDrawer&, const MRect&, uint8_t, bool) override {}
  void DrawTreeExpander(MControlBase&, MDrawer&, const MRect&, int32_t, int32_t, int32_t) override {}
  void DrawTreeLine(MControlBase&, MDrawer&, int32_t, int32_t, int32_t, int32_t) override {}
  void DrawTabItem(MControlBase&, MDrawer&, const MRect&, bool) override {}
  void DrawMenuBarItem(MControlBase&, MDrawer&, const MRect&, bool, bool) override {}
  void DrawSplitterBar(MControlBase&, MDrawer&, const MRect&, int32_t, bool) override {}
};

class MBaseStyleTest : public ::testing::Test {
 protected:
  // Every alpha factor starts at 1, so a test sees only the factors it changes itself. The text
  // colour, entry 0, starts white.
  MBaseStyleTest() : control(nullptr, MString("c")) {
    control.controlType = MControlType::Control;
    style.colors[0] = MColor::FromRGBA(255, 255, 255, 255);
    for (auto& f : style.alphaFactors) f = 1.0f;
  }
  MColor Get(MStdColor role, const MControlBase* c, uint8_t state) {
    MColor out;
    return style.GetColor(out, role, c, state);
  }
  TestStyle style;
  MControlBase control;
};

TEST_F(MBaseStyleTest, GetColorWithoutControlIsTheStoredColour) {
  style.colors[2] = MColor::FromRGBA(1, 2, 3, 4);
  EXPECT_EQ(Get(MStdColor::Highlight, nullptr, 0), MColor::FromRGBA(1, 2, 3, 4));
}

TEST_F(MBaseStyleTest, StateFactorsMultiplyAndSaturate) {
  style.colors[1] = MColor::FromRGBA(0, 0, 0, 200);
  style.alphaFactors[MBaseStyle::kDisabledFactor] = 0.5f;
  style.alphaFactors[MBaseStyle::kClickedFactor] = 0.5f;
  EXPECT_EQ(Get(MStdColor::Shape, &control, kDrawStateClicked).alpha, 50);
  style.alphaFactors[MBaseStyle::kDisabledFactor] = 3.0f;
  EXPECT_EQ(Get(MStdColor::Shape, &control, kDrawStateClicked).alpha, 255);
}

TEST_F(MBaseStyleTest, InversionAndTheBlendOfTheLaterRoles) {
  style.colors[0] = MColor::FromRGBA(0, 0, 0, 255);
  control.flags.invertedColors = true;
  // Inversion turns each colour channel into 255 minus itself and leaves the alpha at 255.
  EXPECT_EQ(Get(MStdColor::Text, &control, kDrawStateEnabled), MColor::FromRGBA(255, 255, 255, 255));
  control.flags.ownInversion = true;  // both flags: not inverted
  EXPECT_EQ(Get(MStdColor::Text, &control, kDrawStateEnabled), MColor::FromRGBA(0, 0, 0, 255));

  control.flags.ownInversion = control.flags.invertedColors = false;
  style.colors[0] = MColor::FromRGBA(255, 255, 255, 255);
  // The red role is mixed from one third text colour and two thirds its own. White text gives the
  // constant 85, so 90 reads as 85 + 60 = 145, and 200 as 85 + 133 = 218. This holds only while
  // entry 0 is white, hence the reset above.
  for (const uint8_t v : {0, 90, 200, 255}) {
    style.colors[5] = MColor::FromRGBA(v, 0, 0, 255);
    EXPECT_EQ(Get(MStdColor::Red, &control, kDrawStateEnabled).red, 85 + (2 * v) / 3) << int(v);
  }
  // Roles without a colour of their own read as text.
  EXPECT_EQ(Get(MStdColor::Info, nullptr, 0), style.colors[0]);
}

TEST_F(MBaseStyleTest, PrepareControlWalksUpUntilADecision) {
  MControlBase child(&control, MString("child"));
  child.controlType = MControlType::Window;
  // An invert of -1 means undecided, so the search goes on to the parent's type; with no decision
  // anywhere the child is not inverted.
  for (auto& c : style.contentRendering) c.invert = -1;
  style.PrepareControl(child);
  EXPECT_FALSE(child.flags.invertedColors);
  style.contentRendering[static_cast<int>(MControlType::Control)].invert = 1;
  style.PrepareControl(child);
  EXPECT_TRUE(child.flags.invertedColors);
  // The child's own type is asked first, so its 0 beats the parent's 1. It also has to clear the
  // flag that the previous call left set.
  style.contentRendering[static_cast<int>(MControlType::Window)].invert = 0;
  style.PrepareControl(child);
  EXPECT_FALSE(child.flags.invertedColors);
}

// The products are -4.5 and 4.5. Rounding down would give -5 for the first, so negative offsets
// tell truncation from floor.
TEST_F(MBaseStyleTest, ScalingTruncatesTowardZero) {
  style.ResizeX = 1.5;
  style.ResizeY = 1.5;
  EXPECT_EQ(style.ScaleX(-3), -4);
  EXPECT_EQ(style.ScaleY(3), 4);
}

TEST_F(MBaseStyleTest, SizesAndCaption) {
  const int t = static_cast<int>(MControlType::Control);
  style.minimalSizes[t] = {50, 40};
  style.defaultSizes[t] = {30, 60};
  int32_t w = -1, h = -1;
  // The default size is raised to the minimal one on each axis separately: max(30, 50) = 50 and
  // max(60, 40) = 60.
  style.GetDefaultSize(control, w, h);
  EXPECT_EQ(w, 50);
  EXPECT_EQ(h, 60);
  // The minimal size comes back without the kind 0 border on both sides: 50 - 2 * 3 = 44 and 40 -
  // 2 * 4 = 32.
  style.GetMinimalSize(control, w, h);
  EXPECT_EQ(w, 44);
  EXPECT_EQ(h, 32);
  control.controlType = static_cast<MControlType>(22);
  // For this type the outputs must be written as zero, not left at the 44 and 32 of the call
  // before.
  style.GetMinimalSize(control, w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);

  control.controlType = MControlType::Window;
  control.captionType = MCaptionType::Normal;
  control.flags.topLevel = true;
  // The caption covers rows 0 to 19 for a height of 20. The caption height is asked for with a
  // false window flag even though this control is a top-level window.
  EXPECT_TRUE(style.IsInCaption(control, 0, 19));
  EXPECT_FALSE(style.lastWindowFlag);
  EXPECT_FALSE(style.IsInCaption(control, 0, 20));
  control.captionType = MCaptionType::None;
  EXPECT_TRUE(style.IsInCaption(control, 0, 1));  // inner border 2
  EXPECT_FALSE(style.IsInCaption(control, 0, 2));
}

TEST_F(MBaseStyleTest, FrameGeometryUsesTheBorderKindsAndTheWindowMetrics) {
  control.size = {100, 80};
  control.captionType = MCaptionType::Normal;
  MRect outer, inner;
  style.GetClientRects(control, outer, inner);
  // Right and bottom are inclusive: 99 - 3 = 96 and 79 - 4 = 75. At the top the caption's 20 rows
  // take the place of the border and are not added to it.
  EXPECT_EQ(outer, (MRect{3, 20, 96, 75}));
  EXPECT_EQ(inner, (MRect{1, 20, 98, 77}));
  int32_t w = 0, h = 0;
  style.ComputeOuterSize(control, 50, 30, w, h, MStyle::kInnerFrame);
  EXPECT_EQ(w, 52);
  EXPECT_EQ(h, 20 + 2 + 30);
  style.GetCollapsedSize(control, w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 20);
  control.captionType = MCaptionType::None;
  style.GetCollapsedSize(control, w, h);
  EXPECT_EQ(h, 4);
  control.flags.topLevel = true;
  style.metrics[static_cast<int>(MStdMetric::WindowBorderSizeX)] = 7;
  style.metrics[static_cast<int>(MStdMetric::WindowBorderSizeY)] = 6;
  // A top-level control takes its border from the window metrics, not from GetBorderSize: 10 + 2 *
  // 7 = 24 across. The flag selects the vertical axis: 20 - 2 * 6 = 8.
  EXPECT_EQ(style.AddFrameSize(control, false, 10), 24);
  EXPECT_EQ(style.SubtractFrameSize(control, true, 20), 8);
}

TEST_F(MBaseStyleTest, AFailedLoadKeepsThePreviousResources) {
  // Before the first successful load there is no pack, so both reading and saving it throw.
  EXPECT_THROW(style.GetStyleResources(), MException);
  MMemoryStream empty;
  EXPECT_THROW(style.Save(empty), MException);
  MResourcePack pack;
  pack.name = MString("style");
  MMemoryStream saved;
  pack.Save(saved);
  // Writing leaves the position at the end, so the stream is rewound before it is loaded.
  saved.Seek(0, MStream::kFromBeginning);
  style.Load(saved);
  MResourcePack* first = &style.GetStyleResources();
  MMemoryStream garbage;
  garbage.Write(reinterpret_cast<const uint8_t*>("nonsense"), 8);
  garbage.Seek(0, MStream::kFromBeginning);
  EXPECT_THROW(style.Load(garbage), MException);
  // The same address shows that the old pack was neither dropped nor replaced, so references
  // handed out before the failed load still refer to the pack in use.
  EXPECT_EQ(&style.GetStyleResources(), first);
}

}  // namespace
