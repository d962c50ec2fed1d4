/*
 * Paints polygons into a small bitmap and compares the inked pixels with sets of cells worked out
 * by hand. A fixture blanks the bitmap, fills an outline in an ink unlike the background and reads
 * the whole bitmap back. The bitmap and its clip carry over between the steps of a test, so a step
 * after a painted shape has to blank the bitmap first. Later tests look at the row count the
 * kernel returns and at its column and span helpers.
 */
#include "graphics/GraphicsTestSupport.h"
#include "graphics/raster/FillPolygonKernel.h"

#include <climits>
#include <gtest/gtest.h>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

namespace {

using P = MVector2DT<int32_t>;
using Cells = std::set<std::pair<int, int>>;  // (x, y)

MList<P> Outline(std::initializer_list<P> points) {
  MList<P> list;
  for (P p : points) list.Add(p);
  return list;
}

class FillPolygonKernelTest : public ::testing::Test {
 protected:
  FillPolygonKernelTest() { Fill(bitmap, kBlank); }
  // Returns whatever holds ink after the call, so ink left by an earlier shape is included. A
  // pixel painted twice looks the same here as one painted once.
  Cells Paint(std::initializer_list<P> points) {
    FillPolygonKernel<MColorOp::Copy>(bitmap, Outline(points), kInk);
    Cells cells;
    for (int y = 0; y < bitmap.GetHeight(); ++y) {
      for (int x = 0; x < bitmap.GetWidth(); ++x) {
        if (At(bitmap, x, y) == kInk) cells.insert({x, y});
      }
    }
    return cells;
  }
  static Cells Row(int y, int first, int last) {
    Cells cells;
    for (int x = first; x <= last; ++x) cells.insert({x, y});
    return cells;
  }
  static Cells OnRow(const Cells& cells, int y) {
    Cells row;
    for (auto c : cells) {
      if (c.second == y) row.insert(c);
    }
    return row;
  }
  static constexpr MColor kBlank{0, 0, 0, 0};
  static constexpr MColor kInk{10, 20, 30, 200};
  MBitmap bitmap{{16, 14}, false};
};

TEST_F(FillPolygonKernelTest, SquarePaintsItsBoundaryAndIsCutToTheClip) {
  // Both outer sides are painted, so sides of length 10 give 11 * 11 = 121 cells. The clip is
  // inclusive too: columns 2..5 by rows 3..10 make 4 * 8 = 32.
  EXPECT_EQ(Paint({{0, 0}, {10, 0}, {10, 10}, {0, 10}}).size(), 121u);
  Fill(bitmap, kBlank);
  bitmap.SetClipRect({2, 3, 5, 10});
  const Cells clipped = Paint({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(clipped.size(), 32u);
  for (auto [x, y] : clipped) EXPECT_TRUE(MRect({2, 3, 5, 10}).Contains(x, y)) << x << "," << y;
}

TEST_F(FillPolygonKernelTest, RowsOfTheSpanRule) {
  Cells expected;
  for (int y = 0; y <= 5; ++y) expected.insert({2 * y, y});
  EXPECT_EQ(Paint({{0, 0}, {10, 5}}), expected);

  Fill(bitmap, kBlank);
  // The row through a right-pointing vertex at x = 5 runs one column past it, to 6. The next shape
  // has a plain vertical side at x = 5 and stops there.
  EXPECT_EQ(OnRow(Paint({{0, 0}, {5, 5}, {0, 10}}), 5), Row(5, 0, 6));
  Fill(bitmap, kBlank);
  EXPECT_EQ(OnRow(Paint({{5, 0}, {0, 5}, {5, 10}}), 5), Row(5, 0, 5));

  Fill(bitmap, kBlank);
  // The outline rises from (3, 8) to a peak at (6, 5) and falls to (9, 8). Row 5 touches the peak
  // and is a single run that ends one column past it. On row 6 the slopes stand at 5 and 7, so the
  // run splits into 0..3 and 5..7.
  const Cells notched = Paint({{0, 0}, {3, 0}, {3, 8}, {6, 5}, {9, 8}, {9, 10}, {0, 10}});
  EXPECT_EQ(OnRow(notched, 5), Row(5, 0, 7));
  Cells six = Row(6, 0, 3);
  six.merge(Row(6, 5, 7));
  EXPECT_EQ(OnRow(notched, 6), six);
  EXPECT_EQ(OnRow(notched, 8), Row(8, 0, 10));
}

TEST_F(FillPolygonKernelTest, DegenerateListsPaintNothing) {
  EXPECT_TRUE(Paint({}).empty());
  EXPECT_TRUE(Paint({{3, 3}}).empty());
  EXPECT_TRUE(Paint({{1, 4}, {9, 4}, {5, 4}}).empty());
  bitmap.SetClipRect(MRect::Empty());
  EXPECT_TRUE(Paint({{0, 0}, {10, 0}, {10, 10}}).empty());
}

TEST_F(FillPolygonKernelTest, ColumnsTruncateTowardZeroFromTheUpperEnd) {
  // The numbers fit an edge from (10, 0) to (7, 2) taken at row 1: the offset -3 * 1 / 2 = -1.5
  // truncates to -1 and gives 9, where rounding down would give 8.
  MPolygonEdge e{10, 1, 10, 0, 7, 2, -1};
  EXPECT_EQ(polygonfill::ColumnAt(e), 9);
}

TEST_F(FillPolygonKernelTest, FarColumnsNeitherOverflowNorLeaveTheClip) {
  bitmap.SetClipRect({1, 1, 12, 12});
  const Cells cells = Paint({{INT32_MIN, 0}, {INT32_MAX, 6}, {INT32_MAX, 12}, {INT32_MIN, 12}});
  for (auto [x, y] : cells) EXPECT_TRUE(MRect({1, 1, 12, 12}).Contains(x, y)) << x << "," << y;
  // Row 12 lies between the two far sides: all of it is painted.
  EXPECT_EQ(OnRow(cells, 12), Row(12, 1, 12));
}

TEST_F(FillPolygonKernelTest, FarVerticesCostOnlyTheRowsDrawn) {
  // The work is counted in rows visited: the clip's rows the outline
  // covers, however far above or below it a vertex lies.
  const struct {
    const char* name;
    MRect clip;
    std::vector<P> outline;
    int64_t rows;
  } cases[] = {
      {"apex far above", {0, 0, 15, 13}, {{8, -100000000}, {15, 13}, {0, 13}}, 14},
      {"apex at the 32-bit limit", {0, 0, 15, 13}, {{8, INT32_MIN}, {15, 13}, {0, 13}}, 14},
      {"foot at the 32-bit limit", {0, 0, 15, 13}, {{0, 0}, {15, 0}, {8, INT32_MAX}}, 14},
      {"both far, a small clip", {2, 3, 5, 10}, {{8, INT32_MIN}, {15, INT32_MAX}, {0, INT32_MAX}}, 8},
      {"wholly above the clip", {0, 0, 15, 13}, {{0, -100000000}, {15, -100000000}, {8, -1}}, 0},
      {"inside the clip", {0, 0, 15, 13}, {{2, 2}, {10, 2}, {10, 6}}, 5},
  };
  for (const auto& c : cases) {
    MList<P> outline;
    for (P p : c.outline) outline.Add(p);
    Fill(bitmap, kBlank);
    bitmap.SetClipRect(c.clip);
    EXPECT_EQ(FillPolygonKernel<MColorOp::Copy>(bitmap, outline, kInk), c.rows) << c.name;
  }
  // Skipping the rows above changes no column: both sides still meet each
  // row where the truncated formula puts them.
  bitmap.SetClipRect({0, 0, 15, 13});
  Fill(bitmap, kBlank);
  Cells expected;
  // On row 12 the left side is just short of 8 columns from the apex, so its offset truncates to
  // -7 and gives 8 - 7 = 1; the right side gives 8 + 6 = 14. Row 13 holds the end points
  // themselves.
  for (int y = 0; y < 13; ++y) expected.merge(Row(y, 1, 14));
  expected.merge(Row(13, 0, 15));
  EXPECT_EQ(Paint({{8, -100000000}, {15, 13}, {0, 13}}), expected);
}

TEST_F(FillPolygonKernelTest, CopyWritesTheAlphaAndAddAndOverflowWraps) {
  FillPolygonKernel<MColorOp::Copy>(bitmap, Outline({{0, 0}, {2, 0}, {2, 2}}), Bgra(1, 2, 3, 44));
  EXPECT_EQ(At(bitmap, 2, 1), Bgra(1, 2, 3, 44));
  Fill(bitmap, Bgra(250, 5, 0, 17));
  FillPolygonKernel<MColorOp::AddAndOverflow>(bitmap, Outline({{0, 0}, {2, 0}, {2, 2}}), Bgra(10, 10, 10, 0));
  EXPECT_EQ(At(bitmap, 2, 1), Bgra(4, 15, 10, 17));
}

TEST(PolygonSpan, FastAlphablendSpansMatchThePixelFormula) {
  const MColor colours[] = {Bgra(0, 0, 0, 0), Bgra(255, 255, 255, 255), Bgra(10, 200, 77, 128), Bgra(255, 1, 128, 7)};
  for (const MColor& colour : colours) {
    for (int width = 0; width <= 9; ++width) {
      // Spans start at pixel 1 and reach at most pixel 9, so pixels 0, 10 and 11 show any write
      // beyond the ends. Width 0 is an empty span.
      MColor fast[12], slow[12];
      for (int i = 0; i < 12; ++i) fast[i] = slow[i] = Bgra(i * 23, 255 - i * 19, i * 7 + 100, i * 31);
      polygonfill::PaintSpan<MColorOp::Alphablend>(fast, 1, width, colour, colour.alpha);
      for (int x = 1; x <= width; ++x) MPixelOperation<MColorOp::Alphablend>::Apply(slow[x], colour, colour.alpha);
      for (int i = 0; i < 12; ++i) EXPECT_EQ(fast[i], slow[i]) << "width " << width << " pixel " << i;
    }
  }
}

}  // namespace
