/*
 * Tests the drawing interface without looking at pixels for the most part: a recording drawer
 * notes which transfers reach it, and the tests compare that list with the expected one. Plain
 * MDrawer objects wrapped around the recorder show how coordinates are shifted and how tiling is
 * broken down into simpler transfers. Called directly, the recorder shows which transfers the
 * bitmap layout methods choose. The last part covers drawers that take fonts, colours and metrics
 * from a style, and the scoped loan of such a drawer from a renderer. Rectangles include their
 * right and bottom edges throughout, so {0, 0, 99, 99} is 100 pixels wide.
 */
#include "GraphicsTestSupport.h"
#include "graphics/MDrawer.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "graphics/base/MRenderer.h"
#include "graphics/base/TestStyle.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// A drawer that records the transfers it is asked for, in its own
// coordinates, and draws nothing.
struct Call {
  std::string what;
  MRect dst;
  MRect src;  // srcRect, or the source position as (x, y, x, y)
  // Stays 0 for the calls that have no alpha argument, such as LineTo.
  uint8_t alpha;
  MColorOp op;
  // Memberwise equality lets a test compare whole vectors of calls, which checks number, order and
  // arguments at once.
  friend bool operator==(const Call&, const Call&) = default;
};

// GoogleTest uses this to print a call when a comparison fails. Alpha and op are compared but not
// printed, so two calls that look the same in a message can differ in those.
std::ostream& operator<<(std::ostream& out, const Call& c) {
  return out << c.what << " (" << c.dst.left << "," << c.dst.top << "," << c.dst.right << "," << c.dst.bottom
             << ") from (" << c.src.left << "," << c.src.top << "," << c.src.right << "," << c.src.bottom << ")";
}

// Overrides the tiling transfers as well as the basic ones, so when it is called directly the base
// class versions of PatBlt, StretchBltH and StretchBltV do not run and the choice of transfer
// stays visible. To test those base versions, wrap it in a plain MDrawer, which breaks them down
// and sends the pieces here.
class RecordingDrawer : public MDrawer {
 public:
  std::vector<Call> calls;
  MRect clip{0, 0, 99, 99};
  int32_t width = 100, height = 100;

  int32_t GetWidth() const override { return width; }
  int32_t GetHeight() const override { return height; }
  MRect GetClipRect() const override { return clip; }
  // Stored as given, without limiting it to the size, so a test sees exactly what a view or a
  // guard has passed on.
  void SetClipRect(const MRect& r) override { clip = r; }
  void PatBlt(const MRect& d, MBitmap*, const MRect& s, uint8_t a, MColorOp op) override {
    calls.push_back({"PatBlt", d, s, a, op});
  }
  void BitBlt(const MRect& d, MBitmap*, MVector2DT<int32_t> p, uint8_t a, MColorOp op) override {
    calls.push_back({"BitBlt", d, {p.x, p.y, p.x, p.y}, a, op});
  }
  void StretchBlt(const MRect& d, MBitmap*, const MRect& s, uint8_t a, MColorOp op) override {
    calls.push_back({"StretchBlt", d, s, a, op});
  }
  void StretchBltH(const MRect& d, MBitmap*, const MRect& s, uint8_t a, MColorOp op) override {
    calls.push_back({"StretchBltH", d, s, a, op});
  }
  void StretchBltV(const MRect& d, MBitmap*, const MRect& s, uint8_t a, MColorOp op) override {
    calls.push_back({"StretchBltV", d, s, a, op});
  }
  void LineTo(MVector2DT<int32_t> p, MColor, MColorOp op) override {
    // A point is recorded as a rectangle with both corners equal, so that one Call type serves
    // every method.
    calls.push_back({"LineTo", {p.x, p.y, p.x, p.y}, {}, 0, op});
  }
  void FillCircle(MVector2DT<int32_t> c, int32_t radius, MColor, MColorOp op) override {
    // The radius travels in src.left, as the flags do for AlignedTextOut.
    calls.push_back({"FillCircle", {c.x, c.y, c.x, c.y}, {radius, 0, 0, 0}, 0, op});
  }
  void AlignedTextOut(MFont*, const MRect& r, const MString&, uint8_t flags, MColor, MColorOp op) override {
    calls.push_back({"AlignedTextOut", r, {flags, 0, 0, 0}, 0, op});
  }
  void PolyLine(const MPointList& points, MColor, MColorOp op) override {
    // One entry per point, so the shift of each vertex and their order can be checked; an empty
    // list records nothing.
    for (int32_t i = 0; i < points.GetCount(); ++i) {
      calls.push_back({"PolyLine", {points[i].x, points[i].y, points[i].x, points[i].y}, {}, 0, op});
    }
  }
};

// Not Copy, so a drawer that passed on Copy in place of its argument would fail the comparisons.
constexpr MColorOp kOp = MColorOp::Darken;

class MDrawerViewTest : public ::testing::Test {
 protected:
  MBitmap source{{16, 16}, false};
  RecordingDrawer inner;
  // Keeps a pointer to inner, which must therefore be declared before it: it is then constructed
  // first and destroyed last.
  MDrawer view{&inner, {10, 20}};
};

TEST_F(MDrawerViewTest, SizeAndClipAreShiftedByTheOffset) {
  // Without a size of its own a view reaches to the inner drawer's far edge: 100 - 10 = 90 and 100
  // - 20 = 80. The size given to the constructor below takes precedence over that.
  EXPECT_EQ(view.GetWidth(), 90);
  EXPECT_EQ(view.GetHeight(), 80);
  view.SetClipRect({0, 0, 9, 9});
  // The offset is added on the way in, 9 + 10 = 19 and 9 + 20 = 29, and taken off again by
  // GetClipRect, so the caller gets its own coordinates back.
  EXPECT_EQ(inner.clip, (MRect{10, 20, 19, 29}));
  EXPECT_EQ(view.GetClipRect(), (MRect{0, 0, 9, 9}));
  MDrawer sized(&inner, {10, 20}, {30, 40});
  EXPECT_EQ(sized.GetWidth(), 30);
  EXPECT_EQ(sized.GetHeight(), 40);
}

TEST_F(MDrawerViewTest, OnlyDestinationCoordinatesMove) {
  view.BitBlt({1, 2, 3, 4}, &source, {5, 6}, 77, kOp);
  view.StretchBlt({1, 2, 3, 4}, &source, {0, 0, 7, 7}, 78, kOp);
  view.LineTo({1, 2}, {}, kOp);
  view.FillCircle({3, 4}, 9, {}, kOp);
  view.AlignedTextOut(nullptr, {0, 0, 5, 5}, MString("x"), 3, {}, kOp);
  MPointList points;
  points.Add({0, 0});
  points.Add({-1, 5});
  view.PolyLine(points, {}, kOp);
  // Destinations move by (10, 20), for example (1, 2) to (11, 22), and the negative point (-1, 5)
  // to (9, 25). Source positions, the radius 9 and the flags 3 are no destinations and must arrive
  // unchanged.
  const std::vector<Call> expected{
      {"BitBlt", {11, 22, 13, 24}, {5, 6, 5, 6}, 77, kOp},
      {"StretchBlt", {11, 22, 13, 24}, {0, 0, 7, 7}, 78, kOp},
      {"LineTo", {11, 22, 11, 22}, {}, 0, kOp},
      {"FillCircle", {13, 24, 13, 24}, {9, 0, 0, 0}, 0, kOp},
      {"AlignedTextOut", {10, 20, 15, 25}, {3, 0, 0, 0}, 0, kOp},
      {"PolyLine", {10, 20, 10, 20}, {}, 0, kOp},
      {"PolyLine", {9, 25, 9, 25}, {}, 0, kOp},
  };
  EXPECT_EQ(inner.calls, expected);
  EXPECT_EQ(points[1], (MVector2DT<int32_t>{-1, 5}));  // the caller's list stays
}

TEST_F(MDrawerViewTest, PatBltTilesThroughBitBltCutAtTheRightAndBottom) {
  MDrawer plain(&inner, {0, 0});
  plain.PatBlt({0, 0, 6, 4}, &source, {2, 3, 4, 4}, 200, kOp);  // a 3 x 2 tile into 7 x 5
  std::vector<Call> expected;
  for (int y : {0, 2, 4}) {
    for (int x : {0, 3, 6}) {
      // Tiles start at the destination's top left corner and go row by row. At x = 6 the tile
      // would end at 8 and is cut to 6, one column; at y = 4 it is cut to one row. The source
      // position stays (2, 3) because the cut is on the far sides only.
      expected.push_back({"BitBlt", {x, y, std::min(x + 2, 6), std::min(y + 1, 4)}, {2, 3, 2, 3}, 200, kOp});
    }
  }
  EXPECT_EQ(inner.calls, expected);
}

TEST_F(MDrawerViewTest, OneWayStretchesMakeStripsThroughStretchBlt) {
  MDrawer plain(&inner, {0, 0});
  // Stretched across and repeated downwards: the 10 rows from 10 to 19 take strips of 4, 4 and 2
  // rows. The last strip also cuts the source to 2 rows, 0 to 1, so that its height is not
  // squeezed. StretchBltV does the same with the axes swapped.
  plain.StretchBltH({0, 10, 49, 19}, &source, {0, 0, 9, 3}, 255, kOp);
  plain.StretchBltV({10, 0, 19, 49}, &source, {0, 0, 3, 9}, 255, kOp);
  const std::vector<Call> expected{
      {"StretchBlt", {0, 10, 49, 13}, {0, 0, 9, 3}, 255, kOp}, {"StretchBlt", {0, 14, 49, 17}, {0, 0, 9, 3}, 255, kOp},
      {"StretchBlt", {0, 18, 49, 19}, {0, 0, 9, 1}, 255, kOp}, {"StretchBlt", {10, 0, 13, 49}, {0, 0, 3, 9}, 255, kOp},
      {"StretchBlt", {14, 0, 17, 49}, {0, 0, 3, 9}, 255, kOp}, {"StretchBlt", {18, 0, 19, 49}, {0, 0, 1, 9}, 255, kOp},
  };
  EXPECT_EQ(inner.calls, expected);
}

TEST_F(MDrawerViewTest, EmptySourcesAndReversedTilesDrawNothing) {
  MBitmap empty;
  // With inclusive edges these have width 0, height 0, and -4 in both directions (0 - 5 + 1). A
  // loop that steps by the tile size would not move forward with any of them, so they have to be
  // turned away before it starts.
  const MRect reversed[] = {{0, 0, -1, 3}, {0, 0, 3, -1}, {5, 5, 0, 0}};
  view.PatBlt({0, 0, 9, 9}, &empty, {0, 0, 3, 3}, 255, kOp);
  view.StretchBltH({0, 0, 9, 9}, &empty, {0, 0, 3, 3}, 255, kOp);
  view.StretchBltV({0, 0, 9, 9}, nullptr, {0, 0, 3, 3}, 255, kOp);
  for (const MRect& r : reversed) {
    view.PatBlt({0, 0, 9, 9}, &source, r, 255, kOp);
    view.StretchBltH({0, 0, 9, 9}, &source, r, 255, kOp);
    view.StretchBltV({0, 0, 9, 9}, &source, r, 255, kOp);
  }
  EXPECT_TRUE(inner.calls.empty());
}

TEST_F(MDrawerViewTest, WithoutInnerDrawerNothingIsDrawnAndAnswersAreNeutral) {
  MDrawer lonely;
  MBitmap target({4, 4}, false);
  lonely.BitBlt({0, 0, 3, 3}, &target, {0, 0}, 255, MColorOp::Copy);
  EXPECT_EQ(lonely.GetWidth(), 0);
  EXPECT_EQ(lonely.GetIcon(MStdIcon{}), nullptr);
  EXPECT_EQ(lonely.GetFont(MStdFont::Bold), nullptr);
  // The neutral colour is fully transparent black, whereas GetPixel below answers opaque black.
  // Scaling falls back to returning the length itself, so that layout code still gets usable
  // sizes.
  EXPECT_EQ(lonely.GetColor(MStdColor::Text), (MColor{0, 0, 0, 0}));
  EXPECT_EQ(lonely.GetMetric(MStdMetric::AlphaEnabled), 0);
  EXPECT_EQ(lonely.ScaleX(7), 7);
  EXPECT_EQ(lonely.GetPixel({0, 0}), (MColor{0, 0, 0, 255}));
  MDrawerToMBitmap plain(&target);
  EXPECT_EQ(plain.GetBitmap(MStdBitmap{}), nullptr);
  EXPECT_EQ(plain.GetStateMetric(), 0);
}

TEST_F(MDrawerViewTest, ClipGuardIntersectsAndRestoresAlsoWhenNested) {
  inner.clip = {10, 10, 50, 50};
  {
    // The guard sets the overlap of the current clip and its own rectangle, never a larger area:
    // the left edge stays 10 and the bottom edge 50. Its destructor puts back the clip it found,
    // so nested guards must end in reverse order, as scopes ensure.
    MDrawerClipGuard outer(inner, {0, 20, 30, 90});
    EXPECT_EQ(inner.clip, (MRect{10, 20, 30, 50}));
    {
      MDrawerClipGuard disjoint(inner, {60, 60, 70, 70});
      // Columns 60 to 70 do not meet 10 to 30, so the clip becomes empty rather than falling back
      // to either rectangle.
      EXPECT_TRUE(inner.clip.IsEmpty());
    }
    EXPECT_EQ(inner.clip, (MRect{10, 20, 30, 50}));
  }
  EXPECT_EQ(inner.clip, (MRect{10, 10, 50, 50}));
}

// --- bitmap layout ------------------------------------------------------------

class MDrawerLayoutTest : public ::testing::Test {
 protected:
  MBitmap small{{16, 16}, false};
  MBitmap large{{200, 100}, false};
  RecordingDrawer drawer;
};

TEST_F(MDrawerLayoutTest, AlignedPlacesFitsAndShrinks) {
  struct Case {
    MBitmap* src;
    MRect srcRect;
    uint8_t flags;
    Call expected;
  };
  // The destination is 100 x 50. Without flags the 16 x 16 source is centred at (100 - 16) / 2 =
  // 42 and (50 - 16) / 2 = 17; right and bottom put it at 84 and 34. Left wins when left and right
  // are both set. The large source is shrunk to fit with its proportions kept, and its right edge
  // 98 agrees with 199 * 49 / 99 = 98.49 cut to a whole number.
  const Case cases[] = {
      {&small, {0, 0, 15, 15}, 0, {"BitBlt", {42, 17, 57, 32}, {0, 0, 0, 0}, 9, kOp}},
      {&small, {0, 0, 15, 15}, kAlignFillWidth, {"StretchBlt", {0, 17, 99, 32}, {0, 0, 15, 15}, 9, kOp}},
      {&small, {0, 0, 15, 15}, kAlignRight | kAlignBottom, {"BitBlt", {84, 34, 99, 49}, {0, 0, 0, 0}, 9, kOp}},
      {&small, {0, 0, 15, 15}, kAlignLeft | kAlignRight | kAlignTop, {"BitBlt", {0, 0, 15, 15}, {0, 0, 0, 0}, 9, kOp}},
      {&large, {0, 0, 199, 99}, 0, {"StretchBlt", {0, 0, 98, 49}, {0, 0, 199, 99}, 9, kOp}},
  };
  for (const Case& c : cases) {
    drawer.calls.clear();
    drawer.DrawBitmapAligned({0, 0, 99, 49}, c.src, c.srcRect, c.flags, 9, kOp);
    // Has to stop the test on a mismatch, since calls[0] is read next.
    ASSERT_EQ(drawer.calls.size(), 1u) << int{c.flags};
    EXPECT_EQ(drawer.calls[0], c.expected);
  }
  drawer.calls.clear();
  drawer.DrawBitmapAligned({0, 0, 99, 49}, &small, {3, 0, 3, 15}, 0, 9, kOp);  // one pixel wide
  drawer.DrawBitmapAligned({0, 0, 99, 0}, &small, {0, 0, 15, 15}, 0, 9, kOp);  // one pixel high
  EXPECT_TRUE(drawer.calls.empty());
}

TEST_F(MDrawerLayoutTest, FillPicksTheTransferByMode) {
  const MRect d{0, 0, 40, 40}, s{0, 0, 7, 7};
  drawer.DrawBitmapFill(d, &small, s, MBitmapFill::Pattern, 1, kOp);
  drawer.DrawBitmapFill(d, &small, s, MBitmapFill::Stretch, 1, kOp);
  // The names cross over: HPattern repeats horizontally and therefore stretches vertically, which
  // is StretchBltV; VPattern is the reverse.
  drawer.DrawBitmapFill(d, &small, s, MBitmapFill::HPattern, 1, kOp);
  drawer.DrawBitmapFill(d, &small, s, MBitmapFill::VPattern, 1, kOp);
  const std::vector<Call> expected{{"PatBlt", d, s, 1, kOp},
                                   {"StretchBlt", d, s, 1, kOp},
                                   {"StretchBltV", d, s, 1, kOp},
                                   {"StretchBltH", d, s, 1, kOp}};
  EXPECT_EQ(drawer.calls, expected);
  // An unusable mode throws only if there is something to draw: the empty source further down
  // returns before the mode is looked at.
  EXPECT_MEXCEPTION_CODE(drawer.DrawBitmapFill(d, &small, s, MBitmapFill::None, 1, kOp),
                         "Invalid bitmap layout flags specified for processing.", 0);
  MBitmap empty;
  drawer.DrawBitmapFill(d, &empty, s, MBitmapFill::None, 1, kOp);  // nothing to draw, nothing thrown
}

TEST_F(MDrawerLayoutTest, FramedDrawsEdgesCornersAndCentreInOrder) {
  const MRect d{0, 0, 39, 29}, s{0, 0, 15, 15};
  // The border {4, 3} makes corners 4 wide and 3 high. The three modes are for the centre, for the
  // top and bottom edges, and for the left and right edges. Corners are copied unscaled; in the 16
  // x 16 source the right ones start at column 16 - 4 = 12 and the lower ones at row 16 - 3 = 13.
  drawer.DrawBitmapFramed(d, &small, s, {4, 3}, MBitmapFill::Pattern, MBitmapFill::VPattern, MBitmapFill::HPattern, 5,
                          kOp);
  const std::vector<Call> expected{
      {"StretchBltH", {4, 0, 35, 2}, {4, 0, 11, 2}, 5, kOp}, {"StretchBltH", {4, 27, 35, 29}, {4, 13, 11, 15}, 5, kOp},
      {"BitBlt", {0, 0, 3, 2}, {0, 0, 0, 0}, 5, kOp},        {"BitBlt", {0, 27, 3, 29}, {0, 13, 0, 13}, 5, kOp},
      {"BitBlt", {36, 0, 39, 2}, {12, 0, 12, 0}, 5, kOp},    {"BitBlt", {36, 27, 39, 29}, {12, 13, 12, 13}, 5, kOp},
      {"StretchBltV", {0, 3, 3, 26}, {0, 3, 3, 12}, 5, kOp}, {"StretchBltV", {36, 3, 39, 26}, {12, 3, 15, 12}, 5, kOp},
      {"PatBlt", {4, 3, 35, 26}, {4, 3, 11, 12}, 5, kOp},
  };
  EXPECT_EQ(drawer.calls, expected);
}

TEST_F(MDrawerLayoutTest, FramedSpecialBorders) {
  const MRect d{0, 0, 39, 29}, s{0, 0, 15, 15};
  const auto P = MBitmapFill::Pattern, S = MBitmapFill::Stretch;
  // Side edges only, over the whole height, and no corners.
  drawer.DrawBitmapFramed(d, &small, s, {4, 0}, P, P, S, 5, kOp);
  const std::vector<Call> sides{
      {"StretchBlt", {0, 0, 3, 29}, {0, 0, 3, 15}, 5, kOp},
      {"StretchBlt", {36, 0, 39, 29}, {12, 0, 15, 15}, 5, kOp},
      {"PatBlt", {4, 0, 35, 29}, {4, 0, 11, 15}, 5, kOp},
  };
  EXPECT_EQ(drawer.calls, sides);
  drawer.calls.clear();
  // Without a border only the centre is left, so the whole source goes to the whole destination in
  // the centre's mode.
  drawer.DrawBitmapFramed(d, &small, s, {0, 0}, S, P, P, 5, kOp);
  EXPECT_EQ(drawer.calls, (std::vector<Call>{{"StretchBlt", d, s, 5, kOp}}));
  drawer.calls.clear();
  drawer.DrawBitmapFramed({5, 5, 20, 20}, &small, s, {4, 4}, S, P, P, 5, kOp);  // same size: one blit
  EXPECT_EQ(drawer.calls, (std::vector<Call>{{"BitBlt", {5, 5, 20, 20}, {0, 0, 0, 0}, 5, kOp}}));
  drawer.calls.clear();
  EXPECT_MEXCEPTION_CODE(drawer.DrawBitmapFramed(d, &small, s, {4, 3}, P, MBitmapFill::None, P, 5, kOp),
                         "Invalid bitmap layout flags specified for processing.", 0);
  // The modes are checked before the first transfer; otherwise the exception would leave a
  // half-drawn frame behind.
  EXPECT_TRUE(drawer.calls.empty());
}

// --- style drawer -----------------------------------------------------------

class MetricStyle : public vellisant::test::TestStyle {
 public:
  // Starts as a font no test expects, so a match proves that the style was really asked.
  MStdFont askedFont = MStdFont::Large4;
  uint8_t shadow = 99;
  int32_t GetMetric(MStdMetric metric) override {
    return metric == MStdMetric::AlphaEnabled ? 230 : metric == MStdMetric::AlphaDisabled ? 110 : 0;
  }
  MFont* GetFont(MStdFont font, const MControlBase*, uint8_t) override {
    askedFont = font;
    return nullptr;
  }
  MColor& GetColor(MColor& color, MStdColor, const MControlBase*, uint8_t state) override {
    return color = {state, 2, 3, 4};
  }
  uint8_t GetTextShadowAlpha(const MControlBase&) override { return shadow; }
  // Integer division cuts toward zero: -5 * 3 / 2 = -15 / 2 = -7, not -8.
  int32_t ScaleX(int32_t length) override { return length * 3 / 2; }
};

TEST(MDrawerUsingStyleTest, AnswersFromTheStyleWithTheControlsState) {
  MetricStyle style;
  vellisant::test::ScopedDefaultStyle scoped(&style);
  MDrawerUsingStyle<MDrawerToMBitmap> lonely(nullptr, nullptr);
  // The value -1 stands for the control's own font, and Normal is used when there is no control.
  lonely.GetFont(static_cast<MStdFont>(-1));
  EXPECT_EQ(style.askedFont, MStdFont::Normal);  // font 0 without a control
  EXPECT_EQ(lonely.GetTextShadowStrength(), 0);

  vellisant::test::TestControl control(nullptr);
  control.font = MStdFont::Small;
  control.flags.textShadow = true;
  MDrawerUsingStyle<MDrawerToMBitmap> drawer(&control, nullptr);
  EXPECT_EQ(drawer.GetTextShadowStrength(), 99);
  drawer.GetFont(static_cast<MStdFont>(-1));
  EXPECT_EQ(style.askedFont, MStdFont::Small);
  EXPECT_EQ(drawer.ScaleX(-5), -7);
  // The two flags together are 3, which comes back as the blue channel. Without the enabled flag
  // the metric changes from 230 to 110.
  drawer.SetDrawState(kDrawStateEnabled | kDrawStateFocused);
  EXPECT_EQ(drawer.GetStateMetric(), 230);
  EXPECT_EQ(drawer.GetColor(MStdColor::Text), (MColor{3, 2, 3, 4}));
  drawer.SetDrawState(kDrawStateFocused);
  EXPECT_EQ(drawer.GetStateMetric(), 110);
  // A view of it asks through it.
  MDrawer view(&drawer, {1, 1});
  EXPECT_EQ(view.GetStateMetric(), 110);
  EXPECT_EQ(view.GetDrawState(), kDrawStateFocused);

  control.flags.textShadow = false;
  MDrawerUsingStyle<MDrawerToMBitmap> plain(&control, nullptr);
  EXPECT_EQ(plain.GetTextShadowStrength(), 0);
}

TEST(MDrawerUsingStyleTest, SetDrawStateKeepsTheWholeByteAndChangesNothingElse) {
  MetricStyle style;
  vellisant::test::ScopedDefaultStyle scoped(&style);
  vellisant::test::TestControl control(nullptr);
  MDrawerUsingStyle<MDrawerToMBitmap> drawer(&control, nullptr);
  // Taken before the loop, to show that setting the drawer's state does not write through to the
  // control.
  const uint8_t controls = control.GetDrawState();
  for (const uint8_t state : std::initializer_list<uint8_t>{0x00, 0x01, 0x0F, 0x80, 0xFF}) {
    SCOPED_TRACE(int(state));
    drawer.SetDrawState(state);
    EXPECT_EQ(drawer.GetDrawState(), state);
    // The style is asked with that byte.
    EXPECT_EQ(drawer.GetColor(MStdColor::Text).blue, state);
    EXPECT_EQ(control.GetDrawState(), controls);
    EXPECT_EQ(drawer.GetControl(), &control);
    EXPECT_EQ(drawer.GetStyle(), &style);
  }
}

// Creates a new drawer for each request and deletes it when it is handed back, counting both, so a
// drawer that is not returned or is returned twice shows in the numbers.
class CountingRenderer : public MRenderer {
 public:
  int32_t made = 0, released = 0;
  void SetOwner(void*) override {}
  void Reserved() override {}
  bool InvalidateRect(MControlBase&, const MRect&) override { return false; }
  void DrawControl(MControlBase&, const MRect&) override {}
  MDrawer* CreateDrawer(MControlBase& control) override {
    ++made;
    return new MDrawerUsingStyle<MDrawerToMBitmap>(&control, nullptr);
  }
  void ReleaseDrawer(MControlBase&, MDrawer* drawer) override {
    ++released;
    delete drawer;
  }
  void UpdateBitmap(MBitmap&) override {}
  void CreateBitmap(MBitmap&, MVector2DT<int32_t>) override {}
  void OnControlHidden(MControlBase&) override {}
  void ReleaseControlBitmap(MControlBase&) override {}
};

class RendererStyle : public MetricStyle {
 public:
  explicit RendererStyle(MRenderer* renderer) { renderer_ = renderer; }
};

TEST(MScopedControlDrawerTest, BorrowsAndReturnsTheRenderersDrawer) {
  // The raw pointer may be used until the end of the test because the style that owns the renderer
  // lives that long.
  auto* renderer = new CountingRenderer;
  RendererStyle style(renderer);  // owns the renderer
  vellisant::test::TestControl control(nullptr);
  control.style = &style;
  {
    // Borrows in the constructor and gives back in the destructor; the inner braces end the loan
    // so that released can be checked afterwards.
    MScopedControlDrawer scoped(control);
    ASSERT_NE(scoped.GetDrawer(), nullptr);
    EXPECT_EQ(scoped->GetStateMetric(), 230);
    EXPECT_EQ(renderer->made, 1);
    EXPECT_EQ(renderer->released, 0);
  }
  EXPECT_EQ(renderer->released, 1);
  vellisant::test::TestControl orphan(nullptr);
  // With no default style to fall back on there is no renderer to ask, so the scoped drawer holds
  // null and a caller has to test GetDrawer before using it.
  vellisant::test::ScopedDefaultStyle none(nullptr);
  MScopedControlDrawer nothing(orphan);
  EXPECT_EQ(nothing.GetDrawer(), nullptr);
}

}  // namespace
