/*
 * Checks what a textured style measures and draws for trackers, check boxes, tree parts, item
 * backgrounds, tabs, menu bars and splitters, without a real drawing surface. The tests set the
 * style's fields by hand and load no definition, call a service with the fixture's control, and
 * compare the result or the calls logged by a recording drawer. State images are replaced by flat
 * colours whose green names the image set and whose red names the state, so a logged fill tells
 * which image was chosen.
 */
#include "graphics/MDrawer.h"
#include "graphics/base/MControlBase.h"
#include "windowing/styles/MTexturedStyle.h"

#include <gtest/gtest.h>
#include <map>
#include <utility>
#include <vector>

namespace {

// Records clips, stretched icons, circles, lines and pixels; keeps pixels
// in a map (transparent black where none was set).
class RecordingDrawer : public MDrawer {
 public:
  MRect GetClipRect() const override { return clip; }
  // Each change is logged as well as kept, so a clip that is put back at the end appears as the
  // last entry.
  void SetClipRect(const MRect& rect) override {
    clip = rect;
    clips.push_back(rect);
  }
  MDrawState GetDrawState() const override { return state; }
  void StretchBlt(const MRect& dst, MBitmap* src, const MRect&, uint8_t alpha, MColorOp op) override {
    blits.push_back({dst, src, alpha, op});
  }
  void FillCircle(MVector2DT<int32_t> centre, int32_t radius, MColor, MColorOp) override {
    circles.push_back({centre, radius});
  }
  void MoveTo(MVector2DT<int32_t> point) override { pen = point; }
  // Stores the stroke from the pen's position and moves the pen on, so that a MoveTo() and
  // LineTo() pair becomes one entry with both ends.
  void LineTo(MVector2DT<int32_t> point, MColor, MColorOp) override {
    lines.push_back({pen, point});
    pen = point;
  }
  void FillRectangle(const MRect& rect, MColor color, MColorOp) override { fills.push_back({rect, color}); }
  // Returns what SetPixel() stored earlier, so blending code reads real values. It uses find()
  // because operator[] would add an entry and spoil the pixel counts.
  MColor GetPixel(MVector2DT<int32_t> point) const override {
    auto it = pixels.find({point.x, point.y});
    return it == pixels.end() ? MColor{} : it->second;
  }
  void SetPixel(MVector2DT<int32_t> point, MColor color) override { pixels[{point.x, point.y}] = color; }

  struct Blit {
    MRect dst;
    MBitmap* src;
    uint8_t alpha;
    MColorOp op;
  };
  // Edges are inclusive: right 199 and bottom 99 make an area of 200 by 100 pixels.
  MRect clip{0, 0, 199, 99};
  std::vector<MRect> clips;
  MDrawState state = kDrawStateEnabled;
  std::vector<Blit> blits;
  std::vector<std::pair<MVector2DT<int32_t>, int32_t>> circles;
  MVector2DT<int32_t> pen;
  std::vector<std::pair<MVector2DT<int32_t>, MVector2DT<int32_t>>> lines;
  std::map<std::pair<int32_t, int32_t>, MColor> pixels;
  std::vector<std::pair<MRect, MColor>> fills;
};

// Every state image of the set a flat colour: normal, disabled and clicked
// told apart by their red.
void Paint(MStyleStateImage& set, uint8_t tag) {
  for (int i = 0; i < MStyleStateImage::StateCount; ++i) {
    MStyleImage& image = set.images[i];
    image.Gradient = 0;
    image.defined = 1;
    // States other than these two share red 0 with the normal one. A fill with green 5 and red 2
    // therefore means the clicked image of set 5.
    const uint8_t red = i == MStyleStateImage::Disabled ? 1 : i == MStyleStateImage::Clicked ? 2 : 0;
    image.color = MColor::FromRGBA(red, tag, 0, 255);
  }
}

class TexturedServicesTest : public ::testing::Test {
 protected:
  // Every test starts from a tracker that shows its value in a box 80 pixels wide; the tests
  // change just what they need.
  TexturedServicesTest() : control(nullptr, MString("c")) {
    control.controlType = MControlType::Tracker;
    control.flags.showValue = true;
    style.tracker.enableValueButton = 1;
    style.tracker.valueButton.images[MStyleStateImage::Normal].width = 80;
  }
  MTexturedStyle style;
  MControlBase control;
  RecordingDrawer drawer;
};

TEST_F(TexturedServicesTest, ValueBoxOnlyWhenItsWidthTimesOnePointThreeFits) {
  // The box keeps its 80 pixels at the right edge: at width 104 it starts at 104 - 80 = 24, at
  // width 200 at 120. The factor 1.3 decides whether it appears and does not change its size.
  struct Case {
    int32_t width;
    bool showValue;
    MRect box;
  } cases[] = {
      {100, true, MRect::Empty()},    // 80 x 1.3 = 104 > 100
      {104, true, {24, 0, 103, 19}},  // 104 fits
      {200, true, {120, 0, 199, 19}},
      {200, false, MRect::Empty()},
  };
  for (const Case& c : cases) {
    control.size = {c.width, 20};
    control.flags.showValue = c.showValue;
    MRect rect;
    style.GetTrackerValueRect(rect, control);
    EXPECT_EQ(rect.left, c.box.left) << c.width;
    EXPECT_EQ(rect.right, c.box.right) << c.width;
    EXPECT_EQ(rect.IsEmpty(), c.box.IsEmpty()) << c.width;
  }
}

TEST_F(TexturedServicesTest, TrackerValueIsThePositionOnTheTrackUnclamped) {
  style.tracker.borderSize = 5;
  // A width of 100 is below the 104 needed for the box, so the track is 100 - 2 x 5 = 90 pixels
  // from x = 5, and x = 50 gives 45 / 90 = 0.5. Positions off the track give values below 0 or
  // above 1, as x = 0 does with -5 / 90.
  struct Case {
    int32_t width;
    int32_t x;
    double value;
  } cases[] = {
      {100, 5, 0.0},
      {100, 95, 1.0},
      {100, 50, 0.5},
      {100, 0, -5.0 / 90},
      {100, 105, 100.0 / 90},
      // With the 80-pixel box the track is 200 - 80 - 1 - 10 wide.
      {200, 5 + 109, 1.0},
  };
  for (const Case& c : cases) {
    control.size = {c.width, 20};
    EXPECT_DOUBLE_EQ(style.GetTrackerValueAt(control, c.x), c.value) << c.width << " " << c.x;
  }
}

TEST_F(TexturedServicesTest, SliderClipsTheBackgroundAroundTheSelectorSpan) {
  control.flags.showValue = false;
  style.tracker.borderSize = 2;
  drawer.clip = {0, 0, 99, 9};
  // span = 99 - 4 = 95: start trunc(95 x 0.25) + 2 = 25, end trunc(95 x 0.5) + 2 = 49.
  style.DrawSlider(style.tracker, drawer, control, 0.25, 0.5, {0, 0, 99, 9}, kDrawStateEnabled);
  // In order: left of the selector, right of it, the selector itself, and the original clip put
  // back. The parts meet without overlap or gap, at 24 and 25 and at 49 and 50.
  const std::vector<MRect> expected = {{0, 0, 24, 9}, {50, 0, 99, 9}, {25, 0, 49, 9}, {0, 0, 99, 9}};
  ASSERT_EQ(drawer.clips.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(drawer.clips[i].left, expected[i].left) << i;
    EXPECT_EQ(drawer.clips[i].right, expected[i].right) << i;
    EXPECT_EQ(drawer.clips[i].top, expected[i].top) << i;
    EXPECT_EQ(drawer.clips[i].bottom, expected[i].bottom) << i;
  }
}

TEST_F(TexturedServicesTest, ItemCheckStateThreeShowsTheOnIcon) {
  style.itemCheckBoxOn.Create({4, 4}, false);
  style.itemCheckBoxOff.Create({4, 4}, false);
  style.itemCheckBoxGrayed.Create({4, 4}, false);
  style.itemCheckBoxAlpha = 200;
  const struct {
    uint8_t state;
    MBitmap* icon;
  } cases[] = {{0, &style.itemCheckBoxOff},
               {1, &style.itemCheckBoxOn},
               {2, &style.itemCheckBoxGrayed},
               {3, &style.itemCheckBoxOn}};
  for (const auto& c : cases) {
    drawer.blits.clear();
    style.DrawItemCheckBox(control, drawer, c.state, {0, 0, 9, 9});
    // An ASSERT, because the lines after it index the first entry.
    ASSERT_EQ(drawer.blits.size(), 1u);
    EXPECT_EQ(drawer.blits[0].src, c.icon) << int(c.state);
    EXPECT_EQ(drawer.blits[0].alpha, 200);
  }
  // Disabled: the alpha times the disabled factor.
  style.alphaFactors[MBaseStyle::kDisabledFactor] = 0.5f;
  // A state without the enabled flag counts as disabled, so 200 x 0.5 = 100 is expected.
  drawer.state = 0;
  drawer.blits.clear();
  style.DrawItemCheckBox(control, drawer, 1, {0, 0, 9, 9});
  EXPECT_EQ(drawer.blits[0].alpha, 100);
}

TEST_F(TexturedServicesTest, ExpanderInANinePixelSquareHasRadiusTwo) {
  style.treeCrossOffset = 2;
  // The rectangle's edges are inclusive, so 10 to 18 is nine pixels with 14 in the middle, and 20
  // to 28 has its middle at 24. An odd side gives the circle an exact centre pixel.
  style.DrawTreeExpander(control, drawer, {10, 20, 18, 28}, 0, 0, 0);
  ASSERT_EQ(drawer.circles.size(), 1u);
  EXPECT_EQ(drawer.circles[0].first.x, 14);
  EXPECT_EQ(drawer.circles[0].first.y, 24);
  EXPECT_EQ(drawer.circles[0].second, 2);
  // Collapsed: the horizontal and the vertical stroke.
  ASSERT_EQ(drawer.lines.size(), 2u);
  EXPECT_EQ(drawer.lines[0].first.x, 12);
  EXPECT_EQ(drawer.lines[0].second.x, 15);
  EXPECT_EQ(drawer.lines[1].first.y, 22);
  EXPECT_EQ(drawer.lines[1].second.y, 25);
  drawer.lines.clear();
  // Only the last argument differs from the call above, and one of the two strokes goes away.
  style.DrawTreeExpander(control, drawer, {10, 20, 18, 28}, 0, 0, 1);
  EXPECT_EQ(drawer.lines.size(), 1u);
}

TEST_F(TexturedServicesTest, DottedLineAlternatesItsTwoAlphasByTheParityOfXPlusY) {
  style.treeLineColor = MColor::FromRGBA(0, 0, 255, 200);
  style.DrawTreeLine(control, drawer, 2, 5, 6, 5);
  // Over transparent black: blue = (255 x alpha) >> 8; A on even x + y.
  const uint8_t a = (255 * 200) >> 8;
  // With these numbers a = 51000 >> 8 = 199, bAlpha = 25728 >> 8 = 100 and b = 25500 >> 8 = 99.
  // The shifts round down, so the expected values must be built in the same steps and not with a
  // division by 255.
  const uint8_t bAlpha = ((200 + 1) * 128) >> 8;
  const uint8_t b = (255 * bAlpha) >> 8;
  ASSERT_EQ(drawer.pixels.size(), 5u);
  // Both ends belong to the line, hence five pixels. At x = 2 the sum 7 is odd and gives b, at x =
  // 3 the sum 8 is even and gives a.
  for (int x = 2; x <= 6; ++x) {
    const MColor pixel = drawer.pixels[std::make_pair(x, 5)];
    EXPECT_EQ(pixel.blue, (x + 5) % 2 == 0 ? a : b) << x;
  }
  // A pixel outside the clip is left alone.
  drawer.pixels.clear();
  drawer.clip = {0, 0, 3, 99};
  style.DrawTreeLine(control, drawer, 2, 5, 6, 5);
  // The clip's right edge 3 is inclusive, which leaves x = 2 and x = 3.
  EXPECT_EQ(drawer.pixels.size(), 2u);
}

TEST_F(TexturedServicesTest, ItemBackgroundsSelectedThenCurrentAndDisabledWithoutTheEnabledFlag) {
  Paint(style.listSelectedItem, 1);
  Paint(style.listSelector, 2);
  Paint(style.menuSelectedItem, 3);
  Paint(style.menuSelector, 4);
  // As the cases show, bit 8 brings in the selected set and the lack of bit 4 switches to the
  // disabled image. The selector of the current item is filled after the selected background and
  // so lies on top of it. Neither bit 8 nor current means that nothing is drawn.
  const struct {
    MControlType type;
    uint8_t flags;
    bool current;
    std::vector<std::pair<uint8_t, uint8_t>> drawn;  // set tag, state red
  } cases[] = {
      {MControlType::ListBox, 4 | 8, true, {{1, 0}, {2, 0}}},
      {MControlType::ListBox, 4, true, {{2, 0}}},
      {MControlType::ListBox, 8, false, {{1, 1}}},
      {MControlType::Menu, 4 | 8, true, {{3, 0}, {4, 0}}},
      {MControlType::TreeControl, 4, false, {}},
  };
  for (const auto& c : cases) {
    control.controlType = c.type;
    drawer.fills.clear();
    style.DrawItemBackground(control, drawer, {0, 0, 9, 9}, c.flags, c.current);
    std::vector<std::pair<uint8_t, uint8_t>> drawn;
    // Green comes first because it holds the set's tag; red holds the state.
    for (const auto& fill : drawer.fills) drawn.push_back({fill.second.green, fill.second.red});
    EXPECT_EQ(drawn, c.drawn) << int(c.type) << " " << int(c.flags);
  }
}

TEST_F(TexturedServicesTest, TabMenuBarAndSplitterItemsPickTheirSetAndState) {
  Paint(style.tabset.item, 1);
  Paint(style.tabset.selectedItem, 2);
  Paint(style.menubar.item, 3);
  Paint(style.menubar.selectedItem, 4);
  Paint(style.vSplitterImage, 5);
  Paint(style.hSplitterImage, 6);
  // Looks at the newest fill alone, so the log need not be cleared between calls, but at least one
  // fill must have been made before it is used.
  const auto last = [&] { return std::make_pair(drawer.fills.back().second.green, drawer.fills.back().second.red); };
  style.DrawTabItem(control, drawer, {0, 0, 9, 9}, true);
  EXPECT_EQ(last(), std::make_pair(uint8_t(2), uint8_t(0)));
  style.DrawTabItem(control, drawer, {0, 0, 9, 9}, false);
  EXPECT_EQ(last(), std::make_pair(uint8_t(1), uint8_t(0)));
  style.DrawMenuBarItem(control, drawer, {0, 0, 9, 9}, false, false);
  EXPECT_EQ(last(), std::make_pair(uint8_t(3), uint8_t(1)));
  style.DrawMenuBarItem(control, drawer, {0, 0, 9, 9}, true, true);
  EXPECT_EQ(last(), std::make_pair(uint8_t(4), uint8_t(0)));
  style.DrawSplitterBar(control, drawer, {0, 0, 9, 9}, 2, true);
  EXPECT_EQ(last(), std::make_pair(uint8_t(5), uint8_t(2)));
  // The drawer now reports a clicked state while the call passes false, and the normal image is
  // still expected: the splitter goes by its argument.
  drawer.state = kDrawStateEnabled | kDrawStateClicked;
  style.DrawSplitterBar(control, drawer, {0, 0, 9, 9}, 1, false);
  EXPECT_EQ(last(), std::make_pair(uint8_t(6), uint8_t(0)));
}

}  // namespace
