// The envelope graph's drawing: fill, curve, controllers, points, handles
// and the gesture's info text, recorded call by call, with the hit tests
// checked against what was drawn.

#include "support/MStringPrinting.h"
// after the printer
#include "EnvelopeGraphFixture.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "values/ValueTexts.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

using namespace vellisant::test;

namespace {

using Point = MEnvelope::Point;

// With the fixture's draw colour (blue 40, green 200, red 100, alpha 255).
constexpr MColor kGraphColor{40, 200, 100, 200};  // alpha (255 + 1) * 200 / 256
// The draw colour's blue, green and red stay as they are and just the alpha drops, from the
// curve's 200 to 100, so the fill is expected fainter than the line above it.
constexpr MColor kFirstFill{40, 200, 100, 100};   // alpha (255 + 1) * 100 / 256
constexpr MColor kSecondFill{14, 72, 36, 100};    // v 200, d 72: 40 * 72 / 200, 72, 100 * 72 / 200
// v 200, m 40: s 204, h (40 - 100) * 255 / 960 + 85 = 70; w 55, k 420
// (sector 1, f 164), p 11, q 27: (r, g, b) = (q, w, p).
constexpr MColor kHandleFill{11, 55, 27, 200};
constexpr MColor kBandFill{90, 80, 70, 31};  // alpha (160 + 1) * 50 / 256
// The outline shares the band's blue, green and red but is expected opaque, while the fill's alpha
// works out as 161 * 50 / 256 = 31.4, cut to 31.
constexpr MColor kBandOutline{90, 80, 70, 255};
// MColor lists blue, green, red, alpha, so a 255 in second place is green and one in third place
// is red.
constexpr MColor kGreen{0, 255, 0, 255};
constexpr MColor kRed{0, 0, 255, 255};

// The clip expected for curvature handles and the band: one pixel beyond columns 41 to 281 and
// rows 5 to 165 on each side, and so narrower than the overlay clip that points and controllers
// get.
constexpr MRect kFrame{40, 4, 282, 166};
// Two pixels left of the graph rectangle to the client's right edge (286),
// the client's top to two pixels below.
constexpr MRect kOverlay{39, 0, 286, 167};

// Most expected pixels below follow from two sums: in the unzoomed view a point lies at column 41
// + x and row 165 - y. So x 0 to 240 covers columns 41 to 281, and y 0 to 160 covers rows 165 up
// to 5.
class EnvelopeGraphDrawTest : public EnvelopeGraphFixture {
 protected:
  // Equal heights at both ends give each column the same sample, so a fill test can expect one top
  // and one bottom for the whole width.
  void Flat(double y) { SetPoints({EnvelopePoint(0, y, Point::kFixed), EnvelopePoint(240, y, Point::kFixed)}); }
};

TEST_F(EnvelopeGraphDrawTest, ANullEnvelopeOrOneWithoutPointsDrawsNothing) {
  editor->infoText = MString("before");
  // The gesture flag is on so that the text still reading "before" at the end shows that drawing
  // stopped early, and not just that no gesture was running.
  graph.SetFlags(MEnvelopeGraph::kGesture, true);
  EXPECT_TRUE(Paint().calls.empty());
  graph.SetEnvelope(nullptr, false);
  EXPECT_TRUE(Paint().calls.empty());
  EXPECT_EQ(recorder.clip, (MRect{-10000, -10000, 10000, 10000}));
  EXPECT_EQ(editor->infoText, MString("before"));
}

TEST_F(EnvelopeGraphDrawTest, TheFillIsAGradientColumnFromEachClampedSampleToTheBaseValue) {
  struct Case {
    const char* name;
    double y;
    double base;
    int32_t top, bottom;
  };
  // Top and bottom are ordered whichever side the base lies on: y 40 is row 125 and base 0 row
  // 165, giving 125 to 165, while base 100 is row 65, giving 65 to 125. Clamping comes before the
  // conversion: 200 becomes 160, row 5, and -30 becomes 0, row 165.
  const Case cases[] = {
      {"base below the curve", 40, 0, 125, 165},
      {"base above the curve", 40, 100, 65, 125},
      {"sample above MaxY is clamped", 200, 0, 5, 165},
      {"sample below MinY is clamped", -30, 100, 65, 165},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flat(c.y);  // not validated: the points may lie outside the range
    graph.BaseValue = c.base;
    const std::vector<EnvelopeDrawRecorder::Call> fills = Paint().Of("gradient");
    // Columns 41 to 281 inclusive make 241 fills. The count is asserted first because the loop
    // reads each column from its index.
    ASSERT_EQ(fills.size(), 241u);
    for (size_t i = 0; i < fills.size(); ++i) {
      const int32_t column = 41 + int32_t(i);
      ASSERT_EQ(fills[i].rect, (MRect{column, c.top, column, c.bottom})) << column;
      ASSERT_EQ(fills[i].color, kFirstFill);
      ASSERT_EQ(fills[i].color2, kSecondFill);
      ASSERT_EQ(fills[i].direction, 2);
      ASSERT_EQ(fills[i].clip, kGraph);
    }
  }
  graph.SetFlags(MEnvelopeGraph::kFillArea, false);
  EXPECT_TRUE(Paint().Of("gradient").empty());
  EXPECT_TRUE(recorder.blendOnly);
}

TEST_F(EnvelopeGraphDrawTest, TheCurveFollowsTheColumnSamplesAndEndsExactlyWhenInteractive) {
  // y = 2x / 3; the samples step by 240 / 241, so the last column's sample
  // lies one step short of x 240.
  SetPoints({EnvelopePoint(0, 0, Point::kFixed), EnvelopePoint(240, 160, Point::kFixed)});
  // Column 42 samples x 240 / 241 = 0.996, y 0.664, row 164.336. Column 281 samples x 239.004, y
  // 159.336, row 5.664, which is still short of the end point's row 5.
  const auto sampleRow = [](int32_t column) { return 165.0 - (column - 41) * (240.0 / 241.0) * 2.0 / 3.0; };
  for (const bool interactive : {true, false}) {
    SCOPED_TRACE(interactive ? "interactive" : "passive");
    graph.SetFlags(MGraph::kInteractive, interactive);
    Paint();
    const auto moves = recorder.Of("move");
    const auto lines = recorder.Of("line");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].point.x, 41.0);
    EXPECT_NEAR(moves[0].point.y, 165.0, 1e-9);
    // The move takes column 41, so columns 42 to 281 need 240 lines. An interactive graph adds one
    // more, straight to the end point.
    ASSERT_EQ(lines.size(), interactive ? 241u : 240u);
    for (int32_t column = 42; column <= 281; ++column) {
      const auto& line = lines[size_t(column - 42)];
      ASSERT_EQ(line.point.x, double(column));
      ASSERT_NEAR(line.point.y, sampleRow(column), 1e-9) << column;
      ASSERT_EQ(line.color, kGraphColor);
    }
    // The extra line stays in column 281 and goes from row 5.664 to 5, so the curve meets the
    // point drawn there.
    if (interactive) {
      EXPECT_EQ(lines.back().point.x, 281.0);
      EXPECT_NEAR(lines.back().point.y, 5.0, 1e-9);
    }
    // Index 239 is column 281's own sample in both modes. A passive graph ends here, without the
    // closing line.
    EXPECT_NEAR(lines[239].point.y, 165.0 - 160.0 * 240.0 / 241.0, 1e-9);
  }
}

TEST_F(EnvelopeGraphDrawTest, SegmentsOutsideTheViewDrawNoCurve) {
  SetPoints({EnvelopePoint(0, 40, Point::kFixed), EnvelopePoint(60, 40), EnvelopePoint(120, 0),
             EnvelopePoint(240, 120, Point::kFixed)});
  struct Case {
    const char* name;
    double view0, view1;
    std::vector<MVector2DT<double>> starts;
  };
  const Case cases[] = {
      // x 0..60 at 4 pixels a unit: 0-60 reaches the right edge; 60-120
      // starts on it and 120-240 right of it.
      {"zoomed to the left", 0.0, 0.25, {{41, 125}}},
      // x 180..240: 0-60 and 60-120 lie left of column 0. The last segment
      // comes in from the left and starts at its sample, not at the height
      // of its point far off to the left.
      {"zoomed to the right", 0.75, 1.0, {{41, 105}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor->xView0 = c.view0;
    editor->xView1 = c.view1;
    // The view fields belong to the editor, so the graph has to be given the new range before its
    // pixels can match it.
    graph.UpdateTransform(*editor);
    const auto moves = Paint().Of("move");
    ASSERT_EQ(moves.size(), c.starts.size());
    // One move stands for one drawn segment, so the number of starts also shows which segments
    // were left out. In the right-hand view column 41 is x 180, half way from (120, 0) to (240,
    // 120): y 60, row 105.
    for (size_t i = 0; i < moves.size(); ++i) {
      EXPECT_EQ(moves[i].point.x, c.starts[i].x);
      EXPECT_NEAR(moves[i].point.y, c.starts[i].y, 1e-9);
    }
  }
}

TEST_F(EnvelopeGraphDrawTest, OnePointDrawsTheFillAndThePointButNoCurveOrController) {
  SetPoints({EnvelopePoint(120, 40)});
  Paint();
  // Sequence names a run of equal calls once, so the 241 fills show up as a single "gradient".
  // With no neighbour there is no segment to draw and no gap to measure a controller by.
  EXPECT_EQ(recorder.Sequence(), "gradient disc");
  const auto fills = recorder.Of("gradient");
  ASSERT_EQ(fills.size(), 241u);
  // A lone point gives its height to the columns on both sides of it, hence row 125 throughout.
  for (const auto& fill : fills) ASSERT_EQ(fill.rect.top, 125);
  const auto discs = recorder.Of("disc");
  ASSERT_EQ(discs.size(), 1u);
  EXPECT_EQ(discs[0].point, (MVector2DT<double>{161, 125}));
  EXPECT_EQ(discs[0].radius, 2);
}

TEST_F(EnvelopeGraphDrawTest, ControllersSpanTheSmoothingHandlesAtLeast8PixelsAndHitWhereDrawn) {
  // The middle point at pixel (161, 85); its neighbours at x 0 and 200:
  // half gaps 60 and 40.
  struct Case {
    const char* name;
    double s1, s2;
    uint64_t flags;
    int32_t lx, rx;
  };
  // An arm is the smoothing value times the half gap, but at least 8 pixels, measured from column
  // 161. Half left and quarter right give 0.5 * 60 = 30, column 131, and 0.25 * 40 = 10, column
  // 171. With locked sides the right arm is 0.5 * 40 = 20, column 181. Proportional takes 40 for
  // both sides, so the left arm shrinks to 20, column 141.
  const Case cases[] = {
      {"no smoothing: 8 pixels each side", 0, 0, 0, 153, 169},
      {"half left, quarter right", 0.5, 0.25, 0, 41 + 90, 41 + 130},
      {"sides locked: the right uses SmoothX1", 0.5, 0.25, Point::kLockSides, 41 + 90, 41 + 140},
      {"proportional: the smaller half gap", 0.5, 0.25, Point::kProportional, 41 + 100, 41 + 130},
      {"full smoothing", 1, 1, 0, 41 + 60, 41 + 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Point middle = EnvelopePoint(120, 80, c.flags);
    middle.SmoothX1 = c.s1;
    middle.SmoothX2 = c.s2;
    // The third point makes the two gaps differ, 120 and 80. Without it both would be 120, and the
    // proportional case could not be told from the plain one.
    SetPoints(
        {EnvelopePoint(0, 40, Point::kFixed), middle, EnvelopePoint(200, 40), EnvelopePoint(240, 40, Point::kFixed)});
    Paint();
    // Per point: bar, left tick, right tick, then the point.
    const auto& calls = recorder.calls;
    // The other points draw bars and ticks too, so the middle point's disc is looked up first and
    // the three calls just before it are taken as its controller.
    auto disc = std::find_if(calls.begin(), calls.end(), [](const auto& call) {
      return call.op == "disc" && call.point == MVector2DT<double>{161, 85};
    });
    ASSERT_NE(disc, calls.end());
    // Keeps the step back by three from leaving the front of the list.
    ASSERT_GE(disc - calls.begin(), 3);
    // The bar is three rows high around row 85. The ticks are three columns wide around its ends
    // and reach five rows up and down, the same rows the hit test accepts.
    const MRect expected[3] = {{c.lx, 84, c.rx, 86}, {c.lx - 1, 80, c.lx + 1, 90}, {c.rx - 1, 80, c.rx + 1, 90}};
    for (int i = 0; i < 3; ++i) {
      const auto& fill = *(disc - 3 + i);
      EXPECT_EQ(fill.op, "fill");
      EXPECT_EQ(fill.rect, expected[i]) << i;
      EXPECT_EQ(fill.color, kGraphColor);
      EXPECT_EQ(fill.clip, kOverlay);
    }

    // The hit test finds the bar between its ends, 5 rows above and below.
    struct Probe {
      int32_t x, y;
      int32_t index;
      bool left;
    };
    // The point's own column splits the sides: 160 counts as left and 161 as right. The other
    // points sit at row 125, so their controllers cannot catch any of these probes.
    const Probe probes[] = {
        {c.lx, 85, 1, true},   {c.rx, 85, 1, false},  {c.lx, 80, 1, true},       {c.rx, 90, 1, false},
        {161, 85, 1, false},   {160, 85, 1, true},    {c.lx - 2, 85, -1, false}, {c.rx + 2, 85, -1, false},
        {c.lx, 79, -1, false}, {c.rx, 91, -1, false},
    };
    for (const Probe& p : probes) {
      // Starting from the wrong answer makes a hit test that forgets to set the side fail. On a
      // miss the side is not checked.
      bool left = !p.left;
      EXPECT_EQ(graph.HitTestSmoothingController(*editor, p.x, p.y, left), p.index) << p.x << ", " << p.y;
      if (p.index >= 0) {
        EXPECT_EQ(left, p.left) << p.x << ", " << p.y;
      }
    }
  }
}

TEST_F(EnvelopeGraphDrawTest, PointsAreGreenWhenSelectedOrInTheBandElseRedWhenLocked) {
  struct Case {
    const char* name;
    uint64_t flags;
    bool bandGesture;
    double band[4];  // x0, y0, x1, y1
    MColor color;
  };
  // Green wins over red: a Locked point turns green once it is selected or inside the band. The
  // band's corners may come in any order and its edges count as inside, so a corner exactly at
  // (120, 80) still takes the point.
  const Case cases[] = {
      {"plain", 0, false, {}, kGraphColor},
      {"selected", Point::kSelected, false, {}, kGreen},
      {"Locked", Point::kLocked, false, {}, kRed},
      {"selected and Locked", Point::kSelected | Point::kLocked, false, {}, kGreen},
      {"inside the band, corners reversed", Point::kLocked, true, {130, 90, 110, 70}, kGreen},
      {"on the band's edge", 0, true, {120, 80, 150, 100}, kGreen},
      {"outside the band", 0, true, {121, 70, 150, 100}, kGraphColor},
      {"a band without its gesture", 0, false, {110, 70, 130, 90}, kGraphColor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPoints(
        {EnvelopePoint(0, 40, Point::kFixed), EnvelopePoint(120, 80, c.flags), EnvelopePoint(240, 40, Point::kFixed)});
    graph.SetFlags(MEnvelopeGraph::kGesture, c.bandGesture);
    // The mode is the band in each case, so the gesture flag alone separates the last case, whose
    // band does surround the point, from the ones that turn green.
    graph.dragMode = MEnvelopeGraph::DragBand;
    graph.bandX0 = c.band[0];
    graph.bandY0 = c.band[1];
    graph.bandX1 = c.band[2];
    graph.bandY1 = c.band[3];
    const auto discs = Paint().Of("disc");
    // Points come in list order, so the middle one is the second disc. More than three are allowed
    // because curvature handles add discs after the points.
    ASSERT_GE(discs.size(), 3u);
    EXPECT_EQ(discs[1].point, (MVector2DT<double>{161, 85}));
    EXPECT_EQ(discs[1].color, c.color);
    EXPECT_EQ(discs[1].clip, kOverlay);
    EXPECT_EQ(discs[0].color, kGraphColor);  // the fixed end stays as it is
  }
}

TEST_F(EnvelopeGraphDrawTest, DrawingModeOrAPassiveGraphShowsOnlyFillAndCurve) {
  struct Case {
    const char* name;
    int8_t drawingMode;
    bool interactive;
  };
  for (const Case& c : {Case{"DrawingMode", 1, true}, Case{"not interactive", 0, false}}) {
    SCOPED_TRACE(c.name);
    // The point is selected and curved, and a drag on it is running. Points, controllers, handles
    // and info text would therefore each have something to show if drawing did not stop after the
    // curve.
    Point middle = EnvelopePoint(120, 80, Point::kSelected);
    middle.c = 0.5;
    SetPoints({EnvelopePoint(0, 40, Point::kFixed), middle, EnvelopePoint(240, 40, Point::kFixed)});
    envelope().DrawingMode = c.drawingMode;
    graph.SetFlags(MGraph::kInteractive, c.interactive);
    graph.SetFlags(MEnvelopeGraph::kGesture, true);
    graph.dragMode = MEnvelopeGraph::DragPoint;
    graph.currentIndex = 1;
    editor->infoText = MString();
    EXPECT_EQ(Paint().Sequence(), "gradient move line move line");
    EXPECT_TRUE(editor->infoText.IsEmpty());
    EXPECT_EQ(recorder.clip, (MRect{-10000, -10000, 10000, 10000}));
  }
}

TEST_F(EnvelopeGraphDrawTest, CurvatureHandlesSitByTheirTypeAndHitWithin4Pixels) {
  // One segment from (60, 40) to (180, 100) with cx 0.5 and c -0.5: the
  // box position is x (0.5 * 60 + 1.5 * 180) / 2 = 150, y (1.5 * 40 + 0.5 *
  // 100) / 2 = 55, pixel (191, 110).
  struct Case {
    int32_t type;
    bool handle;
    bool onCurve;
  };
  // A handle on the curve sits above the middle x, 120, at column 161. The others sit at the box
  // position, where cx and c weigh the two ends by 1 - cx, 1 + cx, 1 - c and 1 + c. The two smooth
  // types have no handle to draw or hit.
  const Case cases[] = {
      {MEnvelope::kMode1, true, true},     {MEnvelope::kMode2, true, true},      {MEnvelope::kMode3, true, true},
      {MEnvelope::kFree1, true, false},    {MEnvelope::kDouble1, true, true},    {MEnvelope::kSmooth1, false, false},
      {MEnvelope::kSmooth2, false, false}, {MEnvelope::kStairs, true, false},    {MEnvelope::kPulses, true, false},
      {MEnvelope::kSaw, true, false},      {MEnvelope::kTriangles, true, false}, {MEnvelope::kSines, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(MEnvelope::PointTypeName(c.type)));
    Point p = EnvelopePoint(60, 40, 0, c.type);
    p.cx = 0.5;
    p.c = -0.5;
    SetPoints({p, EnvelopePoint(180, 100)});
    Paint();
    const auto circles = recorder.Of("circle");
    if (!c.handle) {
      EXPECT_TRUE(circles.empty());
      // The probe is the middle of the segment, x 120 and y 70, where a handle on a straight line
      // would be.
      EXPECT_EQ(graph.HitTestCurvatureHandle(*editor, 161, 95), -1);
      continue;
    }
    MVector2DT<int32_t> at{191, 110};
    // The cast cuts the row to a whole pixel, since the handle is expected at whole coordinates
    // even where the curve passes between two rows.
    if (c.onCurve) at = {161, int32_t(165.0 - envelope().GetValueAt(120.0))};
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(circles[0].point, (MVector2DT<double>{double(at.x), double(at.y)}));
    EXPECT_EQ(circles[0].radius, 3);
    EXPECT_EQ(circles[0].color, kGraphColor);
    EXPECT_EQ(circles[0].clip, kFrame);
    const auto discs = recorder.Of("disc");
    ASSERT_EQ(discs.size(), 3u);  // two points, then the handle's disc
    EXPECT_EQ(discs[2].point, circles[0].point);
    EXPECT_EQ(discs[2].radius, 3);
    EXPECT_EQ(discs[2].color, kHandleFill);

    // The reach is measured on each axis by itself: (4, -4) is 5.7 pixels away and hits, while (5,
    // 0) misses. A hit gives the index of the point that starts the segment, here 0.
    for (const auto& [dx, dy, hit] :
         {std::tuple{4, -4, true}, std::tuple{-4, 4, true}, std::tuple{5, 0, false}, std::tuple{0, -5, false}}) {
      EXPECT_EQ(graph.HitTestCurvatureHandle(*editor, at.x + dx, at.y + dy), hit ? 0 : -1) << dx << ", " << dy;
    }
  }

  // Points closer than 1e-5 put the handle at the left x, half way up.
  Point p = EnvelopePoint(60, 40, 0, MEnvelope::kMode2);
  p.c = 0.5;
  SetPoints({p, EnvelopePoint(60 + 1e-6, 100)});
  const auto circles = Paint().Of("circle");
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_EQ(circles[0].point, (MVector2DT<double>{101, 95}));
}

MString Labeled(MEnvelopeGraph&, Point& point) { return MString("label ") + IntegerToString(int64_t(point.y)); }
// The formatters write into the caller's string and return it. Their x and y prefixes show in the
// expected texts which axis formatted a number, and the cast drops any fraction.
MString& XText(MString& result, MGraphEditor&, double v) { return result = MString("x") + IntegerToString(int64_t(v)); }
MString& YText(MString& result, MGraphEditor&, double v) { return result = MString("y") + IntegerToString(int64_t(v)); }

TEST_F(EnvelopeGraphDrawTest, TheGestureHandsItsTextToTheEditor) {
  editor->xFormatter = &XText;
  editor->yFormatter = &YText;
  Point middle = EnvelopePoint(120, 80, 0, MEnvelope::kMode2);
  middle.c = 0.25;
  middle.SmoothX1 = 0.25;
  middle.SmoothX2 = 0.5;
  struct Case {
    const char* name;
    MEnvelopeGraph::DragMode mode;
    int32_t index;
    bool labeler;
    const char* text;  // null: the editor's text stays
  };
  // The band and line texts come from the stored corners and line points, so they work with index
  // -1. The point text needs a valid index and is left out without one. A label function replaces
  // the formatted pair altogether.
  const Case cases[] = {
      {"band, corners as stored", MEnvelopeGraph::DragBand, -1, false, "x200, y150\nx60, y20"},
      {"point", MEnvelopeGraph::DragPoint, 1, false, "x120\ny80"},
      {"selection, label function", MEnvelopeGraph::DragSelection, 1, true, "label 80"},
      {"curvature", MEnvelopeGraph::DragCurvature, 1, false, "25%"},
      {"line", MEnvelopeGraph::DragLine, -1, false, "A = x0\ny40\nB = x120\ny80"},
      {"smoothing left", MEnvelopeGraph::DragSmoothLeft, 1, false, "25.0%"},
      {"smoothing right", MEnvelopeGraph::DragSmoothRight, 1, false, "50.0%"},
      {"a point that validation removed", MEnvelopeGraph::DragPoint, -1, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPoints({EnvelopePoint(0, 40, Point::kFixed), middle, EnvelopePoint(240, 40, Point::kFixed)});
    graph.SetFlags(MEnvelopeGraph::kGesture, true);
    graph.dragMode = c.mode;
    graph.currentIndex = c.index;
    graph.PointLabelFunction = c.labeler ? &Labeled : nullptr;
    graph.bandX0 = 200;
    graph.bandY0 = 150;
    graph.bandX1 = 60;
    graph.bandY1 = 20;
    graph.linePointA = envelope().GetPoint(0);
    graph.linePointB = envelope().GetPoint(1);
    editor->infoText = MString("before");
    editor->infoColor = MColor{1, 2, 3, 4};
    Paint();
    EXPECT_EQ(ToUtf8(editor->infoText), std::string(c.text != nullptr ? c.text : "before"));
    // Text and colour go together: a new text resets the colour to the default, and without one
    // the old colour stays as well.
    EXPECT_EQ(editor->infoColor, (c.text != nullptr ? MColor{} : MColor{1, 2, 3, 4}));
    const auto outlines = recorder.Of("outline");
    if (c.mode != MEnvelopeGraph::DragBand) {
      EXPECT_TRUE(outlines.empty());
      continue;
    }
    // The band between the corners' pixels, ordered: x 101..241, rows
    // 165 - 150 to 165 - 20.
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_EQ(outlines[0].rect, (MRect{101, 15, 241, 145}));
    EXPECT_EQ(outlines[0].color, kBandOutline);
    EXPECT_EQ(outlines[0].clip, kFrame);
    const auto fills = recorder.Of("fill");
    ASSERT_FALSE(fills.empty());
    // Controllers use "fill" calls too. The band is painted after them, so its rectangle is the
    // last one.
    EXPECT_EQ(fills.back().rect, (MRect{101, 15, 241, 145}));
    EXPECT_EQ(fills.back().color, kBandFill);
  }
}

TEST_F(EnvelopeGraphDrawTest, TheLockIsHeldForTheCopyOnlyAndTheClipComesBack) {
  EnvelopeCountingLock lock;
  graph.SetLock(&lock);
  Point middle = EnvelopePoint(120, 80);
  middle.c = 0.5;
  SetPoints({EnvelopePoint(0, 40, Point::kFixed), middle, EnvelopePoint(240, 40, Point::kFixed)});
  // The recorder notes the lock's depth with each call, which is how the loop below can tell that
  // nothing was drawn while the lock was held.
  recorder.lockDepth = &lock.held;
  Paint();
  EXPECT_EQ(lock.locks, 1);
  EXPECT_EQ(lock.held, 0);
  // Without this check an empty recording would pass the loop.
  ASSERT_FALSE(recorder.calls.empty());
  for (const auto& call : recorder.calls) ASSERT_EQ(call.heldLocks, 0) << call.op;
  // A handle is a disc followed by its circle. The first handle's disc comes right after the last
  // point's disc and merges with it in the sequence, so just one "disc" stands between the last
  // "fill" and the first "circle".
  EXPECT_EQ(recorder.Sequence(), "gradient move line move line fill disc fill disc fill disc circle disc circle");

  // A narrower clip narrows every part, and is put back.
  recorder.calls.clear();
  recorder.clip = {100, 50, 200, 120};
  recorder.colors[1] = drawColor;
  graph.Draw(*editor, recorder);
  EXPECT_EQ(recorder.clip, (MRect{100, 50, 200, 120}));
  const auto fills = recorder.Of("gradient");
  // Columns 100 to 200 inclusive: a fill is drawn only for columns inside the clip.
  ASSERT_EQ(fills.size(), 101u);
  EXPECT_EQ(fills.front().rect.left, 100);
  for (const auto& call : recorder.calls) {
    ASSERT_GE(call.clip.left, 100) << call.op;
    ASSERT_LE(call.clip.right, 200) << call.op;
  }
  // The lock is local to this test and the graph belongs to the fixture, so the graph has to let
  // go of it before the test returns.
  graph.SetLock(nullptr);
}

}  // namespace

namespace {

TEST_F(EnvelopeGraphDrawTest, TheEditorsPaintPutsTheGraphIntoItsBitmap) {
  SetPoints({EnvelopePoint(0, 40, Point::kFixed), EnvelopePoint(120, 80, Point::kSelected),
             EnvelopePoint(240, 40, Point::kFixed)});
  graph.ownColor = drawColor;
  editor->AddGraph(&graph, false);
  MBitmap bitmap(MVector2DT<int32_t>{300, 200}, false);
  MDrawerToMBitmap drawer(&bitmap);
  editor->DrawContent(drawer);
  // The selected point green, the fixed end's disc in the graph colour
  // over the fill.
  const MColor centre = bitmap.GetColorAt(161, 85);
  EXPECT_EQ(centre.blue, 0);
  EXPECT_GE(centre.green, 250);
  EXPECT_EQ(centre.red, 0);
  // Both pixels are in column 41. Row 125 holds the fixed end's disc, and row 100 lies above the
  // curve.
  EXPECT_NE(bitmap.GetColorAt(41, 125), bitmap.GetColorAt(41, 100));
  // Below the curve, above the base row: filled; above the curve: not.
  EXPECT_NE(bitmap.GetColorAt(100, 150), bitmap.GetColorAt(100, 60));
  // The editor was given the address of the fixture's graph, so the list is emptied before the
  // fixture is taken down.
  editor->graphs.Clear();
}

}  // namespace
