/*
 * Tests line clipping and antialiased drawing in three layers: ClipLine and ClipLineF cut a
 * segment to a rectangle, WalkAntialiasedLine hands weighted pixels to a callback, and
 * DrawAntialiasedLine writes them to a bitmap. The walk is checked as an exact sequence of plots,
 * recorded by Walk, and the drawing as a set of changed pixels. Many cases run in both directions,
 * since the order of the ends must not change which pixels are hit.
 */
#include "GraphicsTestSupport.h"
#include "graphics/MLines.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace {

using P = MVector2DT<int32_t>;
using PF = MVector2DT<double>;

struct Plot {
  int x, y, w;
  friend bool operator==(const Plot&, const Plot&) = default;
};
// Lets GoogleTest print a plot readably when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Plot& p) { return out << "(" << p.x << "," << p.y << ")" << p.w; }

// Keeps the plots in the order of the callbacks, so that comparing two results also compares their
// order.
std::vector<Plot> Walk(const MRect& clip, P a, P b) {
  std::vector<Plot> plots;
  WalkAntialiasedLine(clip, a, b, [&](int32_t x, int32_t y, int32_t w) { plots.push_back({x, y, w}); });
  return plots;
}

TEST(ClipLine, CutsToTheRectangleAndOrdersTheEnds) {
  struct Case {
    MRect clip;
    P a, b;
    bool visible;
    P ea, eb;
  } cases[] = {
      {{0, 0, 9, 9}, {-10, 5}, {20, 5}, true, {0, 5}, {9, 5}},
      {{0, 0, 9, 9}, {20, 5}, {-10, 5}, true, {0, 5}, {9, 5}},
      {{5, 5, 5, 5}, {0, 5}, {10, 5}, true, {5, 5}, {5, 5}},
      {{0, 0, 9, 9}, {2, -5}, {8, -1}, false, {2, -5}, {8, -1}},
      {{0, 0, 9, 9}, {0, 0}, {9, 9}, true, {0, 0}, {9, 9}},
      // Through the top and bottom edges: x interpolated toward zero.
      {{0, 0, 9, 9}, {0, -10}, {3, 20}, true, {1, 0}, {2, 9}},
  };
  // In the last case the upper cut gives x = 3 * 10 / 30 = 1. The lower end fits an offset taken
  // from (3, 20): 3 * -11 / 30 is -1.1, cut to -1, so x is 2, where cutting the exact 1.9 would
  // give 1.
  for (const Case& c : cases) {
    // ClipLine changes the points in place, so it gets copies. The rejected case expects them back
    // as they were.
    P a = c.a, b = c.b;
    EXPECT_EQ(ClipLine(c.clip, a, b), c.visible) << c.a.x << "," << c.a.y;
    EXPECT_EQ(a, c.ea);
    EXPECT_EQ(b, c.eb);
  }
}

TEST(ClipLine, ReversedRectangleRejectsAndLeavesThePoints) {
  // The ends are given with the larger x first, so a swap made before the rejection would show.
  P a{7, 1}, b{2, 3};
  EXPECT_FALSE(ClipLine({5, 0, 4, 9}, a, b));
  EXPECT_EQ(a, (P{7, 1}));
  EXPECT_EQ(b, (P{2, 3}));
}

TEST(ClipLine, PointsAtTheEndsOfThe32BitRangeClipExactly) {
  // The products here need more than 64 bits.
  P a{INT32_MIN, INT32_MIN}, b{INT32_MAX, INT32_MAX};
  ASSERT_TRUE(ClipLine({0, 0, 99, 99}, a, b));
  EXPECT_EQ(a, (P{0, 0}));
  EXPECT_EQ(b, (P{99, 99}));
  P c{INT32_MIN, 50}, d{INT32_MAX, 50};
  ASSERT_TRUE(ClipLine({0, 0, 99, 99}, c, d));
  EXPECT_EQ(c, (P{0, 50}));
  EXPECT_EQ(d, (P{99, 50}));
}

TEST(ClipLineF, RejectsRectanglesWithoutExtentAndClipsOthers) {
  PF a{0, 5}, b{10, 5};
  // ClipLine accepts this same rectangle as a single pixel; here it has no width or height and is
  // refused.
  EXPECT_FALSE(ClipLineF({5, 5, 5, 5}, a, b));
  PF c{-10, 5}, d{20, 5};
  ASSERT_TRUE(ClipLineF({0, 0, 9, 9}, c, d));
  EXPECT_EQ(c, (PF{0, 5}));
  EXPECT_EQ(d, (PF{9, 5}));
  // Needs two cuts: at x = 0 the line is at y = -0.5, still outside, so the end moves on to y = 0,
  // where x is 1.
  PF e{-1, -1}, f{3, 1};
  ASSERT_TRUE(ClipLineF({0, 0, 9, 9}, e, f));
  EXPECT_DOUBLE_EQ(e.x, 1.0);
  EXPECT_DOUBLE_EQ(e.y, 0.0);
}

TEST(AntialiasedWalk, PlotsTheSharedCoverageInOrder) {
  const MRect clip{0, 0, 99, 99};
  // At each inner step the weight 255 is shared by the two rows around the exact position, the
  // nearer row first. At x = 1 the line is at y = 0.25, so row 0 gets 191 and row 1 gets 64. At x
  // = 2 the tie goes to row 1 first. The ends get the full 255.
  EXPECT_EQ(Walk(clip, {0, 0}, {4, 1}),
            (std::vector<Plot>{
                {0, 0, 255}, {1, 0, 191}, {1, 1, 64}, {2, 1, 127}, {2, 0, 128}, {3, 1, 191}, {3, 0, 64}, {4, 1, 255}}));
  EXPECT_EQ(Walk(clip, {0, 0}, {5, 2}), (std::vector<Plot>{{0, 0, 255},
                                                           {1, 0, 153},
                                                           {1, 1, 102},
                                                           {2, 1, 204},
                                                           {2, 0, 51},
                                                           {3, 1, 204},
                                                           {3, 2, 51},
                                                           {4, 2, 153},
                                                           {4, 1, 102},
                                                           {5, 2, 255}}));
  EXPECT_EQ(Walk(clip, {7, 3}, {1, 0}), Walk(clip, {1, 0}, {7, 3}));
  // A vertical segment walks from the given first end; the pixels agree.
  auto sorted = [](std::vector<Plot> v) {
    // Comparing y alone is enough, because a vertical line has one plot per row.
    std::sort(v.begin(), v.end(), [](const Plot& a, const Plot& b) { return a.y < b.y; });
    return v;
  };
  EXPECT_EQ(sorted(Walk(clip, {3, 1}, {3, 9})), sorted(Walk(clip, {3, 9}, {3, 1})));
  EXPECT_EQ(Walk(clip, {2, 5}, {6, 5}),
            (std::vector<Plot>{{2, 5, 255}, {3, 5, 255}, {4, 5, 255}, {5, 5, 255}, {6, 5, 255}}));
  EXPECT_EQ(Walk(clip, {0, 0}, {3, 3}), (std::vector<Plot>{{0, 0, 255}, {1, 1, 255}, {2, 2, 255}, {3, 3, 255}}));
  EXPECT_EQ(Walk(clip, {4, 4}, {4, 4}), (std::vector<Plot>{{4, 4, 255}}));
  EXPECT_TRUE(Walk(MRect::Empty(), {0, 0}, {4, 4}).empty());
}

TEST(AntialiasedWalk, NeverLeavesTheClipWhateverThePoints) {
  const MRect clip{2, 3, 6, 7};
  const P ends[] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, 5}, {-3, 40}, {4, 5}, {9, -1000000}, {3, 3}};
  for (P a : ends) {
    for (P b : ends) {
      // Checks only the positions; each pair of ends runs both ways, and a point paired with
      // itself is included.
      for (const Plot& p : Walk(clip, a, b)) EXPECT_TRUE(clip.Contains(p.x, p.y)) << p;
    }
  }
}

TEST(DrawAntialiasedLine, ReplacesPixelsWithTheLineAlpha) {
  for (bool reversed : {false, true}) {
    MBitmap bitmap({6, 4}, false);
    Fill(bitmap, Bgra(9, 9, 9, 9));
    const P a{0, 0}, b{4, 2};
    // The line's own alpha 240 replaces the colour's alpha 0. Halfway between two rows it splits
    // into 120 and 119.
    DrawAntialiasedLine(bitmap, reversed ? b : a, reversed ? a : b, {Bgra(10, 20, 30, 0), 240});
    const std::tuple<int, int, int> expected[] = {{0, 0, 240}, {1, 0, 120}, {1, 1, 119}, {2, 1, 240},
                                                  {3, 1, 120}, {3, 2, 119}, {4, 2, 240}};
    int written = 0;
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 6; ++x) {
        const MColor c = At(bitmap, x, y);
        if (c == Bgra(9, 9, 9, 9)) continue;
        ++written;
        bool found = false;
        for (auto [ex, ey, ea] : expected) {
          if (ex == x && ey == y) {
            EXPECT_EQ(c, Bgra(10, 20, 30, ea)) << x << "," << y;
            found = true;
          }
        }
        EXPECT_TRUE(found) << "stray pixel " << x << "," << y;
      }
    }
    // The loop shows that each changed pixel is expected; the count shows that none of the seven
    // is missing.
    EXPECT_EQ(written, 7);
  }
  MBitmap one({3, 3}, false);
  Fill(one, Bgra(0, 0, 0, 0));
  // A line of one point is written once, with the full line alpha.
  DrawAntialiasedLine(one, {1, 1}, {1, 1}, {Bgra(1, 2, 3, 0), 77});
  EXPECT_EQ(At(one, 1, 1), Bgra(1, 2, 3, 77));
}

}  // namespace
