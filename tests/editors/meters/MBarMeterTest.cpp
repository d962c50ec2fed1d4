#include "controls/core/ControlFixture.h"
#include "editors/meters/MBarMeter.h"
#include "graphics/GraphicsTestSupport.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace vellisant::test;

namespace {

const MColor kWhite = MColor::FromRGBA(255, 255, 255, 255);
const MColor kShape = MColor::FromRGBA(0, 0, 200, 255);
const MColor kRed = MColor::FromRGBA(200, 0, 0, 255);

// Style colours: "shape" opaque blue, "red" opaque red, the rest black.
class StyleDrawer : public MDrawerToMBitmap {
 public:
  explicit StyleDrawer(MBitmap* target) : MDrawerToMBitmap(target) {}
  MColor GetColor(MStdColor id) const override {
    if (id == MStdColor::Shape) return kShape;
    if (id == MStdColor::Red) return kRed;
    return MColor::FromRGBA(0, 0, 0, 255);
  }
};

bool Same(MColor a, MColor b) { return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha; }

// A bar of the size on a white bitmap of the same size.
class BarMeterTest : public ControlTest {
 protected:
  void Paint(int32_t width, int32_t height) {
    bitmap.Create({width, height}, false);
    Fill(bitmap, kWhite);
    meter.clientRect = {0, 0, width - 1, height - 1};
    StyleDrawer drawer(&bitmap);
    meter.DrawContent(drawer);
  }
  MColor At(int32_t x, int32_t y) const { return bitmap.GetPixels()[int64_t{y} * bitmap.GetWidth() + x]; }
  // Rows (vertical bars, sampled in column 0) or columns (horizontal bars,
  // sampled in row 0) whose pixel is exactly the colour, or any but white.
  std::vector<int32_t> Rows(MColor color, bool anyButWhite = false) const {
    std::vector<int32_t> rows;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
      if (anyButWhite ? !Same(At(0, y), kWhite) : Same(At(0, y), color)) rows.push_back(y);
    return rows;
  }
  std::vector<int32_t> Columns(MColor color) const {
    std::vector<int32_t> columns;
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
      if (Same(At(x, 0), color)) columns.push_back(x);
    return columns;
  }

  MBarMeter meter{nullptr, MString("bar")};
  MBitmap bitmap;
};

std::vector<int32_t> Every(int32_t from, int32_t to, int32_t step) {
  std::vector<int32_t> values;
  for (int32_t v = from; v <= to; v += step) values.push_back(v);
  return values;
}

TEST_F(BarMeterTest, TheTrackLightsEveryCellOfA101PixelBarAndTheControlIsAPassiveTenByTen) {
  int32_t width = 0, height = 0;
  meter.GetContentSize(width, height);
  EXPECT_EQ(width, 10);
  EXPECT_EQ(height, 10);
  EXPECT_EQ(meter.controlType, MControlType::NoBackground);
  EXPECT_EQ(meter.button, nullptr);

  Paint(3, 101);
  // Rows 100, 98, ..., 0: the 51 cells of a bar with n = 50.
  EXPECT_EQ(Rows(kWhite, true), Every(0, 100, 2));
  // Faint: shape's alpha 255 becomes 32.
  const MColor track = At(0, 100);
  EXPECT_GT(track.blue, track.red);
  EXPECT_GT(track.red, 200);
}

TEST_F(BarMeterTest, RangesLightWholeCellsAndNothingOutsideTheBar) {
  struct Case {
    double start, end;
    std::vector<int32_t> rows;  // lit in the range's colour, bar 101 pixels high
  } cases[] = {
      {0.0, 0.5, Every(50, 100, 2)},
      {0.5, 0.5, {50}},             // one cell
      {0.25, 0.25, {74}},           // 12.5 rounds half up to cell 13
      {0.3, 0.301, {70}},           // inside one cell
      {-1.0, 0.0, {}},              // ends at the minimum
      {-1.0, -0.5, {}},             // ends below it
      {1.2, 1.5, {}},               // starts above the maximum
      {1.0, 1.0, {0}},              // at the maximum: the top cell
      {0.9, 7.0, Every(0, 10, 2)},  // clamped to the top
      {0.6, 0.4, {}},
      {std::nan(""), 0.5, {}},  // reversed
  };
  for (const Case& c : cases) {
    MBarMeter::RangeColor range;
    range.colorIndex = int32_t(MStdColor::Red);
    range.SetStart(c.start);
    range.SetEnd(c.end);
    meter.ranges.Clear();
    meter.AddRange(&range);
    Paint(3, 101);
    EXPECT_EQ(Rows(kRed), c.rows) << c.start << " .. " << c.end;
  }
}

TEST_F(BarMeterTest, RangesUpdateAndDrawInListOrderAndADisabledOneDoesNeither) {
  MBarMeter::RangeColor low, high, disabled;
  low.color = MColor::FromRGBA(0, 150, 0, 255);  // own colour over the index
  low.SetEnd(0.5);
  high.colorIndex = int32_t(MStdColor::Red);
  high.SetStart(0.4);
  high.SetEnd(0.6);
  disabled.enabled = false;
  disabled.colorIndex = int32_t(MStdColor::Red);
  disabled.SetStart(0.0);
  disabled.SetEnd(1.0);
  meter.AddRange(&low);
  meter.AddRange(&high);
  meter.AddRange(&disabled);
  Paint(3, 101);
  EXPECT_EQ(Rows(low.color), Every(62, 100, 2));
  EXPECT_EQ(Rows(kRed), Every(40, 60, 2));  // over the end of `low`
  EXPECT_EQ(disabled.start, 0.0);
  EXPECT_EQ(disabled.end, 0.0);  // not updated
  // A linked value is read at the next paint.
  double shared = 0.2;
  low.endLink = &shared;
  high.enabled = false;
  Paint(3, 101);
  EXPECT_EQ(low.end, 0.2);
  EXPECT_EQ(Rows(low.color), Every(80, 100, 2));
}

TEST_F(BarMeterTest, TwoColoursSplitTheRange) {
  MBarMeter::Range2Colors range;  // A "shape", B "red", split 0.5
  range.SetEnd(0.8);
  meter.AddRange(&range);
  Paint(3, 101);
  EXPECT_EQ(Rows(kShape), Every(52, 100, 2));
  EXPECT_EQ(Rows(kRed), Every(20, 50, 2));  // the split cell repainted in B
  range.SetEnd(0.3);
  Paint(3, 101);
  EXPECT_EQ(Rows(kShape), Every(70, 100, 2));
  EXPECT_TRUE(Rows(kRed).empty());
}

TEST_F(BarMeterTest, ASquareControlIsVerticalAndAWideOneHorizontal) {
  MBarMeter::RangeColor range;
  range.colorIndex = int32_t(MStdColor::Red);
  range.SetEnd(0.5);
  meter.AddRange(&range);
  Paint(21, 21);  // n = 10: cells 5 .. 0, rows 10 .. 20
  EXPECT_EQ(Rows(kRed), Every(10, 20, 2));
  Paint(21, 3);  // columns 0 .. 10 from the left
  EXPECT_EQ(Columns(kRed), Every(0, 10, 2));
}

TEST_F(BarMeterTest, ContrastColoursLightenDarkAndDarkenLightColours) {
  struct Case {
    MColor in, out;
  } cases[] = {
      {MColor::FromRGBA(0, 0, 0, 200), MColor::FromRGBA(64, 64, 64, 200)},
      {MColor::FromRGBA(100, 50, 0, 255), MColor::FromRGBA(164, 82, 0, 255)},  // k = 164
      {MColor::FromRGBA(200, 100, 50, 9), MColor::FromRGBA(136, 68, 34, 9)},   // k = 136
      {MColor::FromRGBA(128, 128, 128, 255), MColor::FromRGBA(64, 64, 64, 255)},
  };
  for (const Case& c : cases) {
    const MColor got = MBarMeter::ContrastColor(c.in);
    EXPECT_TRUE(Same(got, c.out)) << int(got.red) << " " << int(got.green) << " " << int(got.blue);
  }
}

TEST_F(BarMeterTest, CellSizeFourDrawsContrastRowsAroundTheColourAndOthersAGradient) {
  MBarMeter::RangeColor range;
  range.color = MColor::FromRGBA(0, 0, 0, 255);  // contrast grey 64
  range.SetStart(0.5);
  range.SetEnd(0.5);
  meter.cellSize = 4;
  meter.AddRange(&range);
  Paint(3, 101);  // n = 25, cell 13 (12.5 half up): y = 100 - 52 = 48
  EXPECT_EQ(Rows(range.color), std::vector<int32_t>{47});
  EXPECT_EQ(Rows(MColor::FromRGBA(64, 64, 64, 255)), (std::vector<int32_t>{46, 48}));

  // Horizontal with cell size 4: a gradient from the colour to its contrast
  // over columns x .. x + 2.
  Paint(101, 3);  // x = 0 + 4 * 13 = 52
  EXPECT_LT(At(52, 0).red, 40);
  EXPECT_GT(At(54, 0).red, At(52, 0).red);
  EXPECT_LT(At(54, 0).red, 80);
  EXPECT_TRUE(Same(At(55, 0), kWhite));  // the gap

  // Cell size 5, vertical: rows y - 3 .. y, the colour at the top.
  meter.cellSize = 5;
  Paint(3, 101);  // n = 20, cell 10: y = 50
  EXPECT_LT(At(0, 47).red, 40);
  EXPECT_GT(At(0, 50).red, At(0, 47).red);
  EXPECT_LT(At(0, 50).red, 80);
  EXPECT_TRUE(Same(At(0, 46), kWhite));  // the gaps around the cell
  EXPECT_TRUE(Same(At(0, 51), kWhite));
}

}  // namespace
