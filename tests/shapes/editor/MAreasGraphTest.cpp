// The frequency areas graph: rows, maximised and inverted rows, the fill's
// opacity, the outline and name colours, and what it leaves undrawn.

#include "GraphTestSupport.h"
#include "shapes/editor/MAreasGraphT.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using FrequencyAreas = MAreasGraphT<MValueFrequencyLog>;

// Areas are placed by the base-10 logarithm of the frequency. The two ends are exactly three
// decades apart, so 0.75 above kLow is a quarter of the width.
constexpr double kLow = 1.3010299956639813;  // 20 Hz
constexpr double kHigh = 4.301029995663981;  // 20 kHz

// Notes the names it is asked to draw.
class AreaDrawer : public StyledDrawer {
 public:
  struct Text {
    MRect rect;
    MString text;
    uint8_t flags;
    MColor color;
  };
  AreaDrawer() : StyledDrawer(120, 120) {}
  // Only records, which keeps the tests independent of any font.
  void AlignedTextOut(MFont*, const MRect& rect, const MString& text, uint8_t flags, MColor color, MColorOp) override {
    texts.push_back({rect, text, flags, color});
  }
  std::vector<Text> texts;
};

// A 100-pixel-high graph rectangle: with five rows each is 20 pixels.
class AreasGraph : public ::testing::Test {
 protected:
  // The bottom is 100 instead of the fixture's usual 99, so the height divides evenly by the four
  // and five rows used below.
  AreasGraph() { editor.rect = {0, 0, 99, 100}; }

  // The defaults span the full frequency range. The returned reference lets a test change the area
  // before drawing and read the displayRow that Draw stores in it.
  MAreasGraphItem& Add(int32_t row, int32_t height, MColor color = MColor::FromRGBA(200, 40, 40, 255),
                       double from = kLow, double to = kHigh) {
    auto* area = new MAreasGraphItem;
    area->row = row;
    area->height = height;
    area->color = color;
    area->minimumX = from;
    area->maximumX = to;
    // Bit 0 enables the area; without it nothing is drawn.
    area->state = 1;
    graph.settings->areas.Add(area);
    return *area;
  }
  // In drawing order, which for these tests is the order of the Add calls.
  std::vector<MRect> Fills() const {
    std::vector<MRect> rects;
    for (const auto& shape : drawer.Shapes(StyledDrawer::kFill)) rects.push_back(shape.rect);
    return rects;
  }

  FakeGraphEditor editor;
  AreaDrawer drawer;
  FrequencyAreas graph;
};

// Maximising drops the unused rows at both ends. The areas cover rows 2 to 6, which is five rows
// of 100 / 5 = 20 pixels. Row 2 becomes 2 - 2 = 0 and row 5 becomes 3, so the second area starts 3
// * 20 = 60 above the bottom and spans 40.
TEST_F(AreasGraph, MaximizedRowsTwoAndFiveTakeDisplayRowsZeroAndThreeOfFive) {
  graph.settings->maximizeRows = true;
  MAreasGraphItem& low = Add(2, 1);
  MAreasGraphItem& high = Add(5, 2);
  graph.Draw(editor, drawer);
  EXPECT_EQ(low.displayRow, 0);
  EXPECT_EQ(high.displayRow, 3);
  // Rows of 20 pixels up from the bottom (100).
  EXPECT_EQ(Fills(), (std::vector<MRect>{{0, 80, 99, 100}, {0, 0, 99, 40}}));
  ASSERT_EQ(drawer.texts.size(), 2u);
  // The name's rectangle is the fill moved in by one pixel on each side, leaving room for the
  // outline.
  EXPECT_EQ(drawer.texts[0].rect, (MRect{1, 81, 98, 99}));
  EXPECT_EQ(drawer.texts[0].text, MString("Undefined"));
  EXPECT_EQ(drawer.texts[0].flags, 9);
}

// Inverting counts from the other end of the four used rows, so row 0 of height 1 becomes 4 - 0 -
// 1 = 3. With rows of 20 its lower edge is 100 - 60 = 40; maximised to 25 it is 100 - 75 = 25.
// Drawing from the top leaves displayRow alone and changes only the pixels.
TEST_F(AreasGraph, RowLayoutOptions) {
  struct Case {
    const char* name;
    bool fromTop, invertRows, maximizeRows;
    int32_t displayRow;
    MRect fill;
  };
  // A row-0 area of height 1 beside one that ends at row 4; rows of 20
  // pixels unless maximised (four rows of 25).
  const Case cases[] = {
      {"plain", false, false, false, 0, {0, 80, 99, 100}},
      {"from top", true, false, false, 0, {0, 0, 99, 20}},
      {"inverted", false, true, false, 3, {0, 20, 99, 40}},
      {"inverted and maximised", false, true, true, 3, {0, 0, 99, 25}},
  };
  for (const Case& c : cases) {
    // The graph and drawer are shared by all cases, so the previous areas and shapes have to go
    // first.
    graph.settings->areas.Clear();
    drawer.shapes.clear();
    graph.settings->fromTop = c.fromTop;
    graph.settings->invertRows = c.invertRows;
    graph.settings->maximizeRows = c.maximizeRows;
    MAreasGraphItem& area = Add(0, 1);
    // Added only to make four rows; the checks look at the first fill, that of the row-0 area.
    Add(3, 1);
    graph.Draw(editor, drawer);
    EXPECT_EQ(area.displayRow, c.displayRow) << c.name;
    ASSERT_FALSE(Fills().empty()) << c.name;
    EXPECT_EQ(Fills()[0], c.fill) << c.name;
  }
}

TEST_F(AreasGraph, EdgesFollowTheNormalizedFrequenciesAndTheVisiblePart) {
  graph.settings->maximizeRows = false;
  Add(0, 1, MColor::FromRGBA(200, 40, 40, 255), kLow + 0.75, kLow + 2.25);  // 0.25 .. 0.75
  graph.Draw(editor, drawer);
  EXPECT_EQ(Fills()[0].left, 24);  // trunc(99 * 0.25)
  // trunc(99 * 0.75) = trunc(74.25) = 74.
  EXPECT_EQ(Fills()[0].right, 74);
  drawer.shapes.clear();
  // The view now shows exactly the stretch the area covers, so its edges move to those of the
  // rectangle.
  editor.view.x0 = 0.25;
  editor.view.x1 = 0.75;
  graph.Draw(editor, drawer);
  EXPECT_EQ(Fills()[0].left, 0);
  EXPECT_EQ(Fills()[0].right, 99);
}

// The area's own alpha is scaled by the graph's opacity, and the outline and name take a
// contrasting colour.
TEST_F(AreasGraph, FillOpacityAndContrastColours) {
  graph.settings->alpha = 0.5;
  Add(0, 1, MColor::FromRGBA(20, 40, 100, 255));   // dark: value 100
  Add(1, 1, MColor::FromRGBA(200, 220, 180, 64));  // light: value 220
  graph.Draw(editor, drawer);
  const auto fills = drawer.Shapes(StyledDrawer::kFill);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0].color.alpha, 127);  // trunc(0.5 * 255) = 127, (255 + 1) * 127 >> 8
  EXPECT_EQ(fills[1].color.alpha, 32);   // (64 + 1) * 127 >> 8
  const auto outlines = drawer.Shapes(StyledDrawer::kOutline);
  ASSERT_EQ(outlines.size(), 2u);
  // The value moves by 180 away from the area's: 100 + 180 is capped at 255, and 220 - 180 = 40.
  EXPECT_EQ(MColor::ValueOf(outlines[0].color), 255) << "light on a dark area";
  EXPECT_EQ(MColor::ValueOf(outlines[1].color), 40) << "dark on a light area";
  EXPECT_EQ(outlines[0].color.alpha, 127);
  ASSERT_EQ(drawer.texts.size(), 2u);
  EXPECT_EQ(drawer.texts[0].color, outlines[0].color);
  EXPECT_EQ(drawer.texts[1].color, outlines[1].color);
}

TEST(AreaContrastColor, KeepsHueAndSaturationAndMovesTheValueBy180) {
  const MColor dark = MColor::FromRGBA(20, 40, 100, 200);
  // The alpha comes from the argument; the 200 of the source colour is ignored.
  const MColor light = AreaContrastColor(dark, 77);
  EXPECT_EQ(MColor::ValueOf(light), 255);
  EXPECT_EQ(MColor::SaturationOf(light), MColor::SaturationOf(dark));
  // The hue passes through eight-bit channels, so rounding may shift it slightly.
  EXPECT_NEAR(MColor::HueOf(light), MColor::HueOf(dark), 2);
  EXPECT_EQ(light.alpha, 77);
  // 150 is already treated as light, and 150 - 180 stops at 0. 127 still counts as dark and goes
  // up to the cap.
  EXPECT_EQ(MColor::ValueOf(AreaContrastColor(MColor::FromRGBA(150, 150, 150, 255), 0)), 0);
  EXPECT_EQ(MColor::ValueOf(AreaContrastColor(MColor::FromRGBA(127, 0, 0, 255), 0)), 255);
}

// With every area disabled, maximising finds no used rows to divide the height by, and Draw has to
// leave without drawing.
TEST_F(AreasGraph, DisabledAreasAreNotDrawnAndAllDisabledUnderMaximizeDrawsNothing) {
  graph.settings->maximizeRows = true;
  Add(0, 1).state = 0;
  Add(2, 1).state = 4;  // no enabled bit
  graph.Draw(editor, drawer);
  EXPECT_TRUE(drawer.shapes.empty());
  EXPECT_TRUE(drawer.texts.empty());

  // The disabled areas in rows 0 and 2 don't widen the range: row 4 alone gets the full height of
  // 100.
  Add(4, 1);
  graph.Draw(editor, drawer);
  EXPECT_EQ(Fills(), (std::vector<MRect>{{0, 0, 99, 100}})) << "only the enabled area, on all rows";
}

// A graph given settings uses that object directly instead of its own. The settings are declared
// first, so they outlive the graph that points to them.
TEST_F(AreasGraph, DrawsTheOwnersSettingsUnderTheirLock) {
  MAreasGraphSettings owners;
  FrequencyAreas shown(&owners);
  EXPECT_EQ(shown.settings, &owners);
  auto* area = new MAreasGraphItem;
  area->state = 1;
  owners.areas.Add(area);
  // The lock is re-entrant: held here, the drawing still runs on this thread.
  MLockGuard held(owners.lock);
  shown.Draw(editor, drawer);
  EXPECT_EQ(drawer.Shapes(StyledDrawer::kFill).size(), 1u);
}

}  // namespace
