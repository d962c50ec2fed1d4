// The equalizer's band-point graph in a graph editor on the off-screen
// backend, over a real equalizer: hit tests, point and width drags, the
// wheel, double clicks, the right button, the posted events and what the
// equalizer makes of them, the drawing with and without point images, and
// the stored points.

#include "dsp/equalizer/MEqualizerProcessor.h"
#include "dsp/equalizer/editor/MEqualizerBandGraph.h"
#include "editors/graph/GraphEditorFixture.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "streams/module/MModule.h"
#include "streams/module/MModuleInstance.h"
#include "streams/xml/MXMLItem.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vellisant::test;

namespace {

using Graph = MEqualizerBandGraph;
using Band = MEqualizerBase::BandPoint;

// Bits of an event's modifiers, so they combine: kCtrl | kShift is a fine move of the gain alone.
constexpr uint32_t kCtrl = 16;
constexpr uint32_t kAlt = 32;
constexpr uint32_t kShift = 64;
// log10(20) and log10(20000), so the axis spans three decades.
constexpr double kMinX = 1.3010299956639813;
constexpr double kMaxX = 4.301029995663981;
constexpr double kDefaultWidth = 0.8746168546108518;

std::string Text(const MString& text) {
  std::string out;
  // Narrows each character to one byte, which is enough for the ASCII texts compared here.
  for (int32_t i = 0; i < text.GetLength(); ++i) out += static_cast<char>(text[i]);
  return out;
}

// Notes which bands the equalizer reports, in order and with repeats. The graph posts its events,
// so the lists grow when Deliver runs and not during Input.
class RecordingLink : public MEqualizerBase::EditorLink {
 public:
  void RefreshBand(int32_t band) override { refreshed.push_back(band); }
  void RefreshAllBands() override {}
  void OpenBandWindow(int32_t band) override { opened.push_back(band); }
  std::vector<int32_t> refreshed;
  std::vector<int32_t> opened;
};

// Notes discs, texts and image blits; the drawing state's opacity is 255.
class PointDrawer : public MDrawerToMBitmap {
 public:
  struct Disc {
    MVector2DT<int32_t> centre;
    int32_t radius;
    MColor color;
  };
  struct Label {
    MRect rect;
    std::string text;
    uint8_t flags;
    MColor color;
  };
  struct Blit {
    MRect rect;
    MBitmap* image;
    uint8_t alpha;
  };
  PointDrawer() : MDrawerToMBitmap(&bitmap) { bitmap.Create({340, 230}, false); }
  int32_t GetStateMetric() const override { return 255; }
  void FillCircle(MVector2DT<int32_t> centre, int32_t radius, MColor color, MColorOp) override {
    discs.push_back({centre, radius, color});
  }
  // Rectangles reuse Label with an empty text and flags of 0, so the parts of the handles can be
  // compared by rect.
  void FillRectangle(const MRect& rect, MColor color, MColorOp) override { fills.push_back({rect, "", 0, color}); }
  void AlignedTextOut(MFont*, const MRect& rect, const MString& text, uint8_t flags, MColor color, MColorOp) override {
    labels.push_back({rect, Text(text), flags, color});
  }
  void BitBlt(const MRect& dst, MBitmap* src, MVector2DT<int32_t>, uint8_t alpha, MColorOp) override {
    blits.push_back({dst, src, alpha});
  }
  MBitmap bitmap;
  std::vector<Disc> discs;
  std::vector<Label> fills;  // rectangles in `rect` and `color`
  std::vector<Label> labels;
  std::vector<Blit> blits;
};

MColor Hsv(uint8_t h, uint8_t s, uint8_t v, uint8_t alpha) {
  MColor color;
  // The alpha is set after SetHSV, so it is the caller's value whatever SetHSV leaves there.
  color.SetHSV(h, s, v);
  color.alpha = alpha;
  return color;
}

// Six bands at 0.4-decade steps from the bottom of the range, gain 0,
// enabled Peaks; the graph shown alone in a laid-out editor, its points
// drawn as circles.
class BandGraph : public GraphEditorTest {
 protected:
  BandGraph() {
    InstallEqualizerBandGraph();
    // The images are static and shared between tests. Left in place, they would replace the
    // circles and widen the hit radius from 5 to 9 pixels.
    for (int32_t i = 0; i < 6; ++i) Graph::PointImages()[i].Destroy();
    equalizer.Prepare(48000.0);
    equalizer.SetEditorLink(&link);
    graph = MEqualizerBandGraph::Of(equalizer);
    for (int32_t i = 0; i < 6; ++i) {
      Band& band = *equalizer.GetBand(i);
      // Band 0 lies at 1.701, about 50 Hz, and band 5 at 3.701, about 5000 Hz.
      band.x = kMinX + 0.4 * (i + 1);
      band.y = 0.0;
      band.enabled = true;
    }
    NewEditor().AddGraph(graph, true);
    LayOut();
    editor->Refresh();
    // Copied after layout and refresh, because the conversions below rest on the final rectangle.
    rect = editor->graphRect;
  }
  ~BandGraph() override {
    // Posted events are delivered while the equalizer and the link still exist. The window goes
    // next, before the members of this class are destroyed.
    Deliver();
    window.reset();
  }

  // Band values to pixels on the editor's graph rectangle and back, linear
  // in both directions over the whole view, rows growing downwards.
  double Sx(double x) const { return (x - kMinX) * (rect.right - rect.left) / (kMaxX - kMinX) + rect.left; }
  // A gain of -24 lands on rect.bottom and 24 on rect.top, since rect.top - rect.bottom is
  // negative.
  double Sy(double y) const { return (y + 24.0) * (rect.top - rect.bottom) / 48.0 + rect.bottom; }
  double Vx(int32_t sx) const { return (sx - rect.left) * (kMaxX - kMinX) / (rect.right - rect.left) + kMinX; }
  double Vy(int32_t sy) const { return (sy - rect.bottom) * 48.0 / (rect.top - rect.bottom) - 24.0; }
  MVector2DT<int32_t> On(int32_t band) const {
    const Band& b = *equalizer.GetBand(band);
    // The casts cut off the fraction, whereas points are drawn at the rounded pixel, so the
    // drawing tests work out their own positions.
    return {static_cast<int32_t>(Sx(b.x)), static_cast<int32_t>(Sy(b.y))};
  }
  // An event at editor coordinates, handed to the graph as the editor does.
  int32_t Input(uint32_t type, MVector2DT<int32_t> at, uint32_t modifiers = 0, int32_t wheel = 0) {
    MInputEvent event;
    event.type = type;
    // The graph area's offset within the window is added here and taken off again in Pointer.
    event.x = at.x + kLeft;
    event.y = at.y + kTop;
    event.modifiers = modifiers;
    event.wheelDelta = wheel;
    return graph->ProcessInput(*editor, event);
  }
  int32_t Cursor(MVector2DT<int32_t> at) {
    MCursor* custom = nullptr;
    return graph->GetCursor(*editor, at.x, at.y, custom);
  }
  Band& B(int32_t i) { return *equalizer.GetBand(i); }
  MVector2DT<int32_t> Pointer() {
    MControlBase::Point p;
    system->GetCursorClientPos(*window, p);
    return {p.x - kLeft, p.y - kTop};
  }
  void DisableAllBut(std::initializer_list<int32_t> kept) {
    for (int32_t i = 0; i < 6; ++i) B(i).enabled = false;
    for (int32_t i : kept) B(i).enabled = true;
  }

  MEqualizerProcessor<6, 0, 0> equalizer;
  RecordingLink link;
  Graph* graph = nullptr;
  MRect rect;
};

TEST_F(BandGraph, IsMadeOverTheEqualizersBandsWithItsLockLinkAndRange) {
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(MEqualizerBandGraph::Of(equalizer), graph) << "made once";
  // The graph works on the equalizer's own list, lock and current-band field, not on copies, so
  // moving a point changes the band itself.
  EXPECT_EQ(graph->points, &equalizer.GetBands());
  EXPECT_EQ(graph->pointLock, &equalizer.GetBandLock());
  EXPECT_EQ(graph->currentIndexLink, equalizer.GetCurrentBandLink());
  EXPECT_EQ(graph->flags, MGraph::kInteractive | MGraph::kVisible | Graph::kNotifyImmediately);
  double range[4];
  graph->GetRange(range[0], range[1], range[2], range[3]);
  EXPECT_EQ(range[0], kMinX);
  EXPECT_EQ(range[1], kMaxX);
  EXPECT_EQ(range[2], -24.0);
  EXPECT_EQ(range[3], 24.0);
  EXPECT_EQ(editor->minX, kMinX) << "the editor took the graph's range";

  MLock owners;
  // The graph has to follow a change of lock, or it would edit the bands under a different one.
  // owners is local, so null puts the equalizer's own lock back before it goes out of scope.
  equalizer.SetBandLock(&owners);
  EXPECT_EQ(graph->pointLock, &owners);
  equalizer.SetBandLock(nullptr);
  EXPECT_EQ(graph->pointLock, &equalizer.GetBandLock());
}

TEST_F(BandGraph, HitTestsTakeTheFirstEnabledPointElseTheLastDisabledOne) {
  // Band 2 supplies the spot and band 5 stays away. With 0 and 4 disabled below, the first enabled
  // band here is 1.
  for (int32_t i : {0, 1, 3, 4}) B(i).x = B(2).x;  // five points on one spot
  B(0).enabled = false;
  B(4).enabled = false;
  const MVector2DT<int32_t> at = On(2);
  EXPECT_EQ(graph->HitTestPoint(*editor, at.x, at.y), 1);
  EXPECT_EQ(graph->FindPointAt(*editor, at.x, at.y), &B(1));
  ASSERT_EQ(Input(kInputLeftDown, at), 1);
  EXPECT_EQ(graph->draggedPoint, 1);
  EXPECT_EQ(equalizer.GetCurrentBand(), 1);

  // Now the five bands on this spot are disabled, and the last of them, 4, is taken.
  B(1).enabled = B(2).enabled = B(3).enabled = false;
  EXPECT_EQ(graph->HitTestPoint(*editor, at.x, at.y), 4);
  // Five pixels away in both directions still hits; six does not.
  EXPECT_EQ(graph->HitTestPoint(*editor, at.x + 5, at.y - 5), 4);
  EXPECT_EQ(graph->HitTestPoint(*editor, at.x + 6, at.y), -1);
  EXPECT_EQ(graph->HitTestPoint(*editor, at.x, at.y + 6), -1);
}

TEST_F(BandGraph, APressOnAPointWithAWidthDragsThePointBesideItTheHandle) {
  B(3).y = 12.0;  // a row of its own, away from its neighbours
  const MVector2DT<int32_t> at = On(3);
  ASSERT_EQ(Input(kInputLeftDown, at), 1);
  EXPECT_TRUE(graph->HasFlags(Graph::kDragPoint));
  EXPECT_FALSE(graph->HasFlags(Graph::kDragWidth));
  EXPECT_EQ(Cursor(at), 9) << "move";

  // The handle of the default width is drawn 50 pixels out, yet a press counts up to 55. The reach
  // does not shrink with the width: the hint test below presses 30 pixels out at width 0.0 and
  // still gets the handle.
  const struct {
    int32_t dx;
    bool left;
  } sides[] = {{30, false}, {-30, true}, {55, false}, {-55, true}};
  for (const auto& side : sides) {
    // Pressed again without a release in between, so each press has to replace the flags of the
    // drag before it.
    ASSERT_EQ(Input(kInputLeftDown, {at.x + side.dx, at.y}), 1) << side.dx;
    EXPECT_FALSE(graph->HasFlags(Graph::kDragPoint)) << side.dx;
    EXPECT_TRUE(graph->HasFlags(Graph::kDragWidth)) << side.dx;
    EXPECT_EQ(graph->widthDragIndex, 3) << side.dx;
    EXPECT_EQ(graph->HasFlags(Graph::kLeftHandle), side.left) << side.dx;
    EXPECT_EQ(Cursor(at), 13) << "hollow while dragging a width";
  }
  Input(kInputLeftUp, at);
  EXPECT_EQ(Cursor({at.x + 30, at.y}), 12) << "arrowlr over a handle";
  EXPECT_EQ(Input(kInputLeftDown, {at.x + 56, at.y}), 0) << "beyond the reach";
  EXPECT_EQ(Input(kInputLeftDown, {at.x + 30, at.y + 6}), 0) << "beside the row";
  EXPECT_EQ(Cursor({at.x + 56, at.y}), -1);

  B(3).type = MAudioFilters::LowPass6;  // no width
  EXPECT_EQ(Input(kInputLeftDown, {at.x + 30, at.y}), 0);
}

TEST_F(BandGraph, DraggingPastTheRangeLeavesThePointOnItsEdge) {
  const struct {
    MVector2DT<int32_t> to;
    double x, y;
  } cases[] = {
      {{-500, -500}, kMinX, 24.0},
      {{2000, 2000}, kMaxX, -24.0},
      {{2000, -500}, kMaxX, 24.0},
  };
  for (const auto& c : cases) {
    B(2).x = kMinX + 1.0;
    B(2).y = 0.0;
    ASSERT_EQ(Input(kInputLeftDown, On(2)), 1);
    EXPECT_EQ(Input(kInputMove, c.to), 1);
    // Compared exactly: the value must be the limit itself, not one worked out from pixels, which
    // could miss it by a rounding error.
    EXPECT_EQ(B(2).x, c.x) << c.to.x;
    EXPECT_EQ(B(2).y, c.y) << c.to.y;
    Input(kInputLeftUp, c.to);
  }
  // Inside the range the point goes to the pointer's value.
  ASSERT_EQ(Input(kInputLeftDown, On(2)), 1);
  Input(kInputMove, {150, 60});
  EXPECT_NEAR(B(2).x, Vx(150), 1e-12);
  EXPECT_NEAR(B(2).y, Vy(60), 1e-12);
}

TEST_F(BandGraph, ModifiersMoveFinelyFromThePreviousValueOrAlongOneAxis) {
  // Ctrl makes a move fine, Shift holds the frequency and Alt holds the gain. Ctrl combines with
  // either of them.
  const struct {
    uint32_t modifiers;
    bool xMoves, yMoves, fine;
  } cases[] = {
      {kCtrl, true, true, true},    {kCtrl | kShift, false, true, true}, {kCtrl | kAlt, true, false, true},
      {kShift, false, true, false}, {kAlt, true, false, false},
  };
  for (const auto& c : cases) {
    B(2).x = kMinX + 1.0;
    B(2).y = 2.0;
    const MVector2DT<int32_t> at = On(2);
    ASSERT_EQ(Input(kInputLeftDown, at), 1);
    ASSERT_EQ(Input(kInputMove, {at.x + 10, at.y - 4}, c.modifiers), 1);
    // A fine move adds 0.0005 of the range for each pixel: 10 pixels are 0.015 decades, and 4
    // pixels are 0.096 dB. Rows grow downwards, so 4 pixels up raise the gain.
    const double x = c.fine ? kMinX + 1.0 + 10 * 0.0005 * (kMaxX - kMinX) : Vx(at.x + 10);
    const double y = c.fine ? 2.0 + 4 * 0.0005 * 48.0 : Vy(at.y - 4);
    EXPECT_NEAR(B(2).x, c.xMoves ? x : kMinX + 1.0, 1e-12) << c.modifiers;
    EXPECT_NEAR(B(2).y, c.yMoves ? y : 2.0, 1e-12) << c.modifiers;
    if (c.fine) {
      // Relative again from where the last move left it.
      ASSERT_EQ(Input(kInputMove, {at.x + 20, at.y - 4}, c.modifiers), 1);
      // The pointer is 20 pixels from the press but 10 from the last event, so another 0.015
      // decades are added.
      EXPECT_NEAR(B(2).x, c.xMoves ? x + 10 * 0.0005 * (kMaxX - kMinX) : kMinX + 1.0, 1e-12) << c.modifiers;
    }
    Input(kInputLeftUp, at);
  }
}

TEST_F(BandGraph, HandleDragsWidenAwayFromThePointAndPutThePointerBack) {
  B(3).y = 12.0;
  B(3).width = 0.5;
  const MVector2DT<int32_t> at = On(3);
  const MVector2DT<int32_t> right{at.x + 30, at.y};
  ASSERT_EQ(Input(kInputLeftDown, right), 1);
  Input(kInputMove, {right.x + 10, right.y});
  // A pixel is worth 0.005 of width, or 0.0005 with Ctrl. The pointer then jumps back to the
  // pressed spot, so a long drag does not run into the edge of the screen.
  EXPECT_NEAR(B(3).width, 0.5 + 10 * 0.005, 1e-12);
  EXPECT_EQ(Pointer(), right) << "put back";
  // Every move counts from the press's spot again.
  Input(kInputMove, {right.x + 14, right.y}, kCtrl);
  // 14 pixels count, not 4, because the distance is taken from the spot where the pointer was put
  // back.
  EXPECT_NEAR(B(3).width, 0.55 + 14 * 0.0005, 1e-12);
  Input(kInputMove, {right.x + 2000, right.y});
  EXPECT_EQ(B(3).width, 1.0);
  Input(kInputLeftUp, right);

  // Where the pointer cannot be moved, the drag follows it.
  MControl::tabletModeQuery.store([]() noexcept { return true; });
  B(3).width = 0.5;
  ASSERT_EQ(Input(kInputLeftDown, right), 1);
  Input(kInputMove, {right.x + 10, right.y});
  Input(kInputMove, {right.x + 14, right.y});
  // The second move adds the 4 pixels since the first, 14 in total. Counting both from the press
  // would give 24.
  EXPECT_NEAR(B(3).width, 0.5 + 14 * 0.005, 1e-12);
  // The query is static, so it is cleared before the checks that follow and before other tests,
  // which count on a movable pointer.
  MControl::tabletModeQuery.store(nullptr);
  Input(kInputLeftUp, right);
  B(3).width = 1.0;

  // At the left handle the directions are mirrored: 10 pixels to the right take 0.05 off the
  // width.
  ASSERT_EQ(Input(kInputLeftDown, {at.x - 30, at.y}), 1);
  Input(kInputMove, {at.x - 20, at.y});  // toward the point: narrower
  EXPECT_NEAR(B(3).width, 1.0 - 10 * 0.005, 1e-12);
  Input(kInputMove, {at.x + 2000, at.y});
  EXPECT_EQ(B(3).width, 0.0);
}

TEST_F(BandGraph, TheWheelCountsNotchesOfTheWidth) {
  B(1).y = 12.0;
  // A notch is 120 and is worth 0.025, or 0.0005 with Ctrl. Half a notch counts as a whole one, so
  // 60 gives 0.525 just as 120 does. -360 with Ctrl is three notches, 0.5 - 0.0015 = 0.4985. 4800
  // is forty, which would reach 1.5 and stops at 1.0.
  const struct {
    int32_t delta;
    uint32_t modifiers;
    double width;
  } cases[] = {
      {60, 0, 0.525},        {120, 0, 0.525}, {240, 0, 0.55},  {-120, 0, 0.475},
      {-360, kCtrl, 0.4985}, {4800, 0, 1.0},  {-4800, 0, 0.0},
  };
  for (const auto& c : cases) {
    B(1).width = 0.5;
    ASSERT_EQ(Input(kInputWheel, On(1), c.modifiers, c.delta), 1) << c.delta;
    EXPECT_NEAR(B(1).width, c.width, 1e-12) << c.delta;
  }
  // The wheel acts on the point itself. The handle area, which takes presses at this distance,
  // does not count.
  EXPECT_EQ(Input(kInputWheel, {On(1).x + 30, On(1).y}, 0, 120), 0) << "not over a point";
  B(1).type = MAudioFilters::HighPass6;
  EXPECT_EQ(Input(kInputWheel, On(1), 0, 120), 0) << "a type without width";
  EXPECT_EQ(Input(kInputWheel, {-50, -50}, 0, 120), 0) << "outside";
}

TEST_F(BandGraph, ChangesArePostedAndTheEqualizerHandlesThemLater) {
  ASSERT_EQ(Input(kInputLeftDown, On(4)), 1);
  EXPECT_EQ(equalizer.GetCurrentBand(), 4);
  // The press alone posts nothing, and the two moves post one event each without being merged.
  Input(kInputMove, {On(4).x + 3, On(4).y});
  Input(kInputMove, {On(4).x + 3, On(4).y + 3});
  EXPECT_TRUE(link.refreshed.empty()) << "never from inside ProcessInput";
  Deliver();
  EXPECT_EQ(link.refreshed, (std::vector<int32_t>{4, 4}));
  // The release posts the dragged band once more and clears the link.
  EXPECT_EQ(Input(kInputLeftUp, {400, 400}), 1) << "a release ends a drag anywhere";
  EXPECT_EQ(equalizer.GetCurrentBand(), -1);
  Deliver();
  EXPECT_EQ(link.refreshed.size(), 3u);
  EXPECT_EQ(Input(kInputLeftUp, {400, 400}), 0) << "nothing to end";
}

TEST_F(BandGraph, WithoutImmediateNotificationAChangeWaitsForTheRelease) {
  // Without this flag a move marks the change as pending and remembers the index. The release then
  // turns both moves into a single event.
  graph->SetFlags(Graph::kNotifyImmediately, false);
  ASSERT_EQ(Input(kInputLeftDown, On(2)), 1);
  Input(kInputMove, {On(2).x + 3, On(2).y});
  Input(kInputMove, {On(2).x + 6, On(2).y});
  Deliver();
  EXPECT_TRUE(link.refreshed.empty());
  EXPECT_TRUE(graph->HasFlags(Graph::kChangePending));
  EXPECT_EQ(graph->pendingIndex, 2);
  Input(kInputLeftUp, On(2));
  Deliver();
  EXPECT_EQ(link.refreshed, (std::vector<int32_t>{2}));
  EXPECT_FALSE(graph->HasFlags(Graph::kChangePending));
}

TEST_F(BandGraph, ADoubleClickTogglesAPointAndResetsAWidth) {
  B(2).y = 12.0;
  // Two double clicks on the point and one on its handle follow: off, on, width back to its
  // default. Each posts an event of its own.
  ASSERT_EQ(Input(kInputLeftDoubleClick, On(2)), 1);
  EXPECT_FALSE(B(2).enabled);
  ASSERT_EQ(Input(kInputLeftDoubleClick, On(2)), 1);
  EXPECT_TRUE(B(2).enabled);
  B(2).width = 0.1;
  ASSERT_EQ(Input(kInputLeftDoubleClick, {On(2).x + 30, On(2).y}), 1);
  EXPECT_DOUBLE_EQ(B(2).width, kDefaultWidth);
  Deliver();
  EXPECT_EQ(link.refreshed, (std::vector<int32_t>{2, 2, 2}));
}

TEST_F(BandGraph, ADoubleClickOnEmptySpaceWithEveryBandEnabledIsLeftToThePress) {
  // 40 pixels above the bands, which is outside the hit radius of the points and off the row of
  // their handles.
  const MVector2DT<int32_t> empty{On(2).x, On(2).y - 40};
  EXPECT_EQ(Input(kInputLeftDoubleClick, empty), 0);
  Deliver();
  EXPECT_TRUE(link.refreshed.empty());
  EXPECT_FALSE(graph->HasFlags(Graph::kDragPoint));
  // What the window system then delivers as a left press finds nothing either.
  EXPECT_EQ(Input(kInputLeftDown, empty), 0);
}

TEST_F(BandGraph, ADoubleClickBringsBackTheNearestDisabledBandInValueUnits) {
  const MVector2DT<int32_t> mouse{150, 120};
  const double vx = Vx(mouse.x), vy = Vy(mouse.y);
  // Band 2 is 0.9 decades away (far on screen), band 4 is 1 dB and 0.08
  // decades away (a few pixels): in value units band 2 is nearer.
  for (int32_t i = 0; i < 6; ++i) {
    B(i).y = 20.0;  // the others far above, enabled
  }
  B(2) = Band();
  B(2).x = vx + 0.9;
  B(2).y = vy;
  B(2).enabled = false;
  // These fields are given values other than their defaults, so that the checks below can show a
  // complete reset.
  B(2).type = MAudioFilters::Notch;
  B(2).order = 3;
  B(2).left = false;
  B(2).harmonicsDepth = 0.5;
  B(2).harmonicsMaxCount = 3;
  B(2).harmonicsSemitones = 7.0;
  B(2).harmonics[5] = false;
  B(2).harmonicsLinear = true;
  B(2).width = 0.2;
  B(4).x = vx - 0.08;
  // The distance to band 4 is sqrt(0.08^2 + 1^2), about 1.003, against 0.9 for band 2. A decade
  // and a decibel count alike, so band 2 wins.
  B(4).y = vy + 1.0;
  B(4).enabled = false;

  ASSERT_EQ(Input(kInputLeftDoubleClick, mouse), 1);
  const Band& back = B(2);
  EXPECT_TRUE(back.enabled);
  EXPECT_FALSE(B(4).enabled);
  // The band moves to the mouse; its old place matters for the choice alone.
  EXPECT_NEAR(back.x, vx, 1e-12);
  EXPECT_NEAR(back.y, vy, 1e-12);
  EXPECT_DOUBLE_EQ(back.width, kDefaultWidth);
  EXPECT_EQ(back.type, MAudioFilters::Peak);
  EXPECT_EQ(back.order, 0);
  EXPECT_TRUE(back.left && back.right);
  EXPECT_EQ(back.harmonicsDepth, 0.0);
  EXPECT_EQ(back.harmonicsMaxCount, 16);
  EXPECT_EQ(back.harmonicsSemitones, 12.0);
  for (bool on : back.harmonics) EXPECT_TRUE(on);
  EXPECT_FALSE(back.harmonicsLinear);
  // Dragged at once, as a press on it.
  EXPECT_TRUE(graph->HasFlags(Graph::kDragPoint));
  EXPECT_EQ(graph->draggedPoint, 2);
  EXPECT_EQ(equalizer.GetCurrentBand(), 2);
  Deliver();
  EXPECT_EQ(link.refreshed, (std::vector<int32_t>{2}));

  // Nearer than 0.9 decades: 0.1 decades and 0.8 dB.
  Input(kInputLeftUp, mouse);
  B(2).enabled = false;
  B(2).x = vx + 0.9;
  B(2).y = vy;
  B(4).x = vx + 0.1;
  // Band 4 is now at sqrt(0.1^2 + 0.8^2), about 0.806, and so nearer than 0.9.
  B(4).y = vy + 0.8;
  // The mouse must miss the disabled points. On a hit, the double click would toggle that point
  // instead of searching for the nearest.
  ASSERT_EQ(graph->HitTestPoint(*editor, mouse.x, mouse.y), -1);
  ASSERT_EQ(Input(kInputLeftDoubleClick, mouse), 1);
  EXPECT_TRUE(B(4).enabled);
  EXPECT_FALSE(B(2).enabled);
}

TEST_F(BandGraph, TheRightButtonAsksForThePointMenuOrResetsAWidth) {
  B(5).y = 12.0;
  EXPECT_EQ(Input(kInputRightDown, On(5)), 1);
  EXPECT_EQ(Input(kInputRightUp, On(5)), 1);
  EXPECT_TRUE(link.opened.empty()) << "posted";
  Deliver();
  EXPECT_EQ(link.opened, (std::vector<int32_t>{5}));

  B(5).width = 0.3;
  const MVector2DT<int32_t> handle{On(5).x - 30, On(5).y};
  // The same press and release on a handle resets the width and posts a refresh; no window is
  // opened.
  EXPECT_EQ(Input(kInputRightDown, handle), 1);
  EXPECT_EQ(Input(kInputRightUp, handle), 1);
  EXPECT_DOUBLE_EQ(B(5).width, kDefaultWidth);
  Deliver();
  EXPECT_EQ(link.opened.size(), 1u);
  EXPECT_EQ(link.refreshed, (std::vector<int32_t>{5}));

  // Released elsewhere: taken, nothing happens.
  EXPECT_EQ(Input(kInputRightDown, On(5)), 1);
  EXPECT_EQ(Input(kInputRightUp, On(1)), 1);
  // Pressed on nothing, or outside: nothing for the release either.
  EXPECT_EQ(Input(kInputRightDown, {On(5).x, On(5).y - 40}), 0);
  // The press decides. It found nothing, so the release has nothing to act on although it happens
  // over band 5.
  EXPECT_EQ(Input(kInputRightUp, On(5)), 0);
  EXPECT_EQ(Input(kInputRightDown, {-50, -50}), 0);
  EXPECT_EQ(Input(kInputRightUp, On(0)), 0);
  Deliver();
  EXPECT_EQ(link.opened.size(), 1u);
}

TEST_F(BandGraph, RememberedIndicesOfAListThatShrankAreNotUsed) {
  // Both buttons are pressed first, so the graph remembers index 5 twice: for the right-button
  // release and for the drag.
  ASSERT_EQ(Input(kInputRightDown, On(5)), 1);
  ASSERT_EQ(Input(kInputLeftDown, On(5)), 1);
  // Taken before the removal, since On(5) would afterwards ask for a band that is gone.
  const MVector2DT<int32_t> at = On(5);
  equalizer.GetBands().RemoveAt(5);
  EXPECT_EQ(Input(kInputMove, {at.x + 5, at.y}), 0) << "the drag ended";
  EXPECT_FALSE(graph->HasFlags(Graph::kDragPoint));
  EXPECT_EQ(Input(kInputRightUp, at), 0);
  PointDrawer drawer;
  graph->Draw(*editor, drawer);
  EXPECT_EQ(drawer.discs.size(), 5u);
  equalizer.SetDefaultBands(false);
}

TEST_F(BandGraph, WithoutImagesPointsAreNumberedCirclesInTheBandColours) {
  B(1).enabled = false;
  B(2).type = MAudioFilters::LowPass6;
  PointDrawer drawer;
  graph->Draw(*editor, drawer);
  ASSERT_EQ(drawer.discs.size(), 6u);
  ASSERT_EQ(drawer.labels.size(), 6u);
  const uint8_t kHsv[6][3] = {{0, 100, 120}, {31, 100, 60},   {63, 100, 120},
                              {95, 100, 60}, {127, 100, 120}, {159, 100, 60}};
  for (int32_t i = 0; i < 6; ++i) {
    // Drawn from the last to the first, so that the first ends on top.
    const PointDrawer::Disc& disc = drawer.discs[5 - i];
    const PointDrawer::Label& label = drawer.labels[5 - i];
    // Rounds to the nearest pixel as the drawing does, unlike On, which cuts off the fraction.
    const int32_t sx = static_cast<int32_t>(std::floor(Sx(B(i).x) + 0.5));
    const int32_t sy = static_cast<int32_t>(std::floor(Sy(B(i).y) + 0.5));
    EXPECT_EQ(disc.centre, (MVector2DT<int32_t>{sx, sy})) << i;
    EXPECT_EQ(disc.radius, 5) << i;
    // ((a * 221) >> 8) * (255 + 1) >> 8 with a = 255, or 255 * 51 >> 8 faded.
    EXPECT_EQ(disc.color, Hsv(kHsv[i][0], kHsv[i][1], kHsv[i][2], i == 1 ? 43 : 220)) << i;
    EXPECT_EQ(label.text, std::to_string(i + 1));
    EXPECT_EQ(label.rect, (MRect{sx - 5, sy - 5, sx + 5, sy + 5})) << i;
    EXPECT_EQ(label.flags, 25);
    EXPECT_EQ(label.color, (MColor{255, 255, 255, static_cast<uint8_t>(i == 1 ? 50 : 255)})) << i;
  }
  // Handles only for enabled bands with a width: four rectangles each.
  EXPECT_EQ(drawer.fills.size(), 4u * 4u);
  // Band 0 (drawn last): handle distance R(0.8746 * 40 + 5 + 10) = 50.
  const int32_t sx = static_cast<int32_t>(std::floor(Sx(B(0).x) + 0.5));
  const int32_t sy = static_cast<int32_t>(std::floor(Sy(B(0).y) + 0.5));
  // The last four rectangles belong to band 0. Its lines run from the circle's edge, 5 pixels out,
  // to 49, and the grips span 49 to 51 around the handle distance of 50.
  const auto last = drawer.fills.end() - 4;
  EXPECT_EQ(last[0].rect, (MRect{sx - 49, sy - 1, sx - 5, sy + 1}));
  EXPECT_EQ(last[1].rect, (MRect{sx + 5, sy - 1, sx + 49, sy + 1}));
  EXPECT_EQ(last[2].rect, (MRect{sx - 51, sy - 3, sx - 49, sy + 3}));
  EXPECT_EQ(last[3].rect, (MRect{sx + 49, sy - 3, sx + 51, sy + 3}));
}

TEST_F(BandGraph, ALongerListReusesTheColoursAndDrawsCircles) {
  for (int32_t i = 0; i < 6; ++i) {
    auto* extra = new Band;
    // A new Band starts enabled, which the full alpha of 220 below relies on.
    extra->x = kMinX + 0.2 + 0.4 * i;
    equalizer.GetBands().Add(extra);
  }
  PointDrawer drawer;
  graph->Draw(*editor, drawer);
  ASSERT_EQ(drawer.discs.size(), 12u);
  // The disc drawn first is the last band, index 11. It takes colour index 1, which is not 11
  // modulo 6, while its label goes on counting to 12.
  EXPECT_EQ(drawer.discs[0].color, Hsv(31, 100, 60, 220)) << "band 12 takes colour 1";
  EXPECT_EQ(drawer.labels[0].text, "12");
  equalizer.SetDefaultBands(false);
}

TEST_F(BandGraph, TheHintShowsTheDraggedPointOrItsQ) {
  B(2).y = 12.0;
  ASSERT_EQ(Input(kInputLeftDown, On(2)), 1);
  PointDrawer drawer;
  graph->Draw(*editor, drawer);
  MString expected;
  // While a point is dragged, Draw puts its values into the editor's infoText, in the editor's
  // format unless the graph has a pointText function.
  EXPECT_EQ(Text(editor->infoText), Text(editor->FormatPoint(expected, {B(2).x, B(2).y})));
  graph->pointText = [](MGraphEditorInterface&, MVector2DT<double>) { return MString("own"); };
  graph->Draw(*editor, drawer);
  EXPECT_EQ(Text(editor->infoText), "own");
  Input(kInputLeftUp, On(2));

  const struct {
    double width;
    const char* text;
  } cases[] = {{0.0, "Q\n20.00"}, {1.0, "Q\n0.05"}, {kDefaultWidth, "Q\n0.71"}};
  for (const auto& c : cases) {
    B(2).width = c.width;
    ASSERT_EQ(Input(kInputLeftDown, {On(2).x + 30, On(2).y}), 1);
    // Cleared first, so that the text must come from this Draw and not from the width before.
    editor->infoText = MString();
    graph->Draw(*editor, drawer);
    EXPECT_EQ(Text(editor->infoText), c.text);
    Input(kInputLeftUp, On(2));
  }
  EXPECT_EQ(Text(FormatBandWidth(MAudioFilters::Peak, 0.0)), "20.00");
  EXPECT_EQ(Text(FormatBandWidth(MAudioFilters::Peak, 1.0)), "0.05");
}

TEST_F(BandGraph, TheHelpAddsTheRightButtonToTheGraphsItems) {
  MXMLItem help(MString("help"));
  graph->GetHelp(help);
  ASSERT_EQ(help.GetSubItemCount(), 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Text(help.GetSubItemAt(i)->GetName()), "controlitem");
  // The wording is compared in full, tags included, so a new help text has to be entered here as
  // well.
  EXPECT_EQ(Text(help.GetSubItemAt(1)->value),
            "<control>Left mouse button double-click</control> enables or disables the point.");
  EXPECT_EQ(Text(help.GetSubItemAt(3)->value),
            "<control>Right mouse button</control> can be used to change filter type of a band.");
}

TEST_F(BandGraph, StoredPointsLoadBackClampedIntoTheRange) {
  B(3).x = 2.5;
  B(3).y = -7.0;
  B(3).type = MAudioFilters::Notch;
  MXMLItem stored(MString("graph"));
  EXPECT_TRUE(graph->Store(stored));
  EXPECT_EQ(stored.GetSubItemCount(), 6);
  EXPECT_EQ(Text(stored.GetSubItemAt(0)->GetName()), "point");

  // The live values change after storing, so the checks show that Load brings the stored ones
  // back.
  B(3).x = 3.0;
  B(3).y = 0.0;
  stored.GetSubItemAt(5)->SetDoubleAttribute(MString("Y"), 99.0);
  graph->Load(stored);
  // Still six: the loaded points replace the old ones and are not added to them.
  ASSERT_EQ(equalizer.GetBands().GetCount(), 6);
  EXPECT_EQ(B(3).x, 2.5);
  EXPECT_EQ(B(3).y, -7.0);
  EXPECT_EQ(B(3).type, MAudioFilters::Notch);
  EXPECT_EQ(B(5).y, 24.0);
}

// Reading and tinting the point images, from the module's pack or from none.
class PointImages : public ::testing::Test {
 protected:
  // The sink is a plain function, so the counter it raises has to be static, and SetUp puts it
  // back to 0 for each test.
  static void Count(const MString&) { ++reports; }
  void SetUp() override {
    reports = 0;
    // The sink is shared with other tests, so the previous one is kept and put back in TearDown.
    previousSink = SetSystemExceptionSink(&Count);
  }
  void TearDown() override {
    SetSystemExceptionSink(previousSink);
    for (int32_t i = 0; i < 6; ++i) Graph::PointImages()[i].Destroy();
  }
  static inline int32_t reports = 0;
  MSystemExceptionSink previousSink = nullptr;
};

TEST_F(PointImages, EachImageIsTintedWithItsOwnBandColour) {
  // The resources belong to the module instance, so it is created first, the pack is loaded next,
  // and the instance is deleted after the last use.
  MCreateModuleInstance();
  LoadGlobalResourcePack();
  ASSERT_NE(GetModuleInstance(), nullptr);
  EXPECT_TRUE(Graph::LoadPointImagesFrom(&GetModuleInstance()->GetResources()));
  EXPECT_EQ(reports, 0);
  for (int32_t i = 0; i < 6; ++i) {
    const MBitmap& image = Graph::PointImages()[i];
    ASSERT_FALSE(image.IsEmpty()) << i;
    EXPECT_EQ(image.GetWidth(), 19);
    // The ring's pixels take the band colour's hue.
    const MColor ring = image.GetPixels()[9 * 19 + 2];
    const int32_t hue = MColor::HueOf(ring), expected = MColor::HueOf(Graph::BandColors()[i]);
    // Hue is a circle of 256 steps, so the shorter way round counts: 254 and 1 differ by (1 - 254)
    // & 255 = 3, not by 253.
    EXPECT_LE(std::min((hue - expected) & 255, (expected - hue) & 255), 4) << i;
  }
  DeleteModuleInstance();
}

TEST_F(PointImages, APackWithoutThemIsReportedOnceAndLeavesCircles) {
  MResourcePack empty;
  EXPECT_FALSE(Graph::LoadPointImagesFrom(&empty));
  EXPECT_FALSE(Graph::LoadPointImagesFrom(nullptr));
  // Two loads make two reports: the six missing images of one load are reported together, and a
  // null pack is treated like an empty one.
  EXPECT_EQ(reports, 2) << "once per load";
  for (int32_t i = 0; i < 6; ++i) EXPECT_TRUE(Graph::PointImages()[i].IsEmpty());
}

TEST_F(BandGraph, WithImagesPointsAreTheImagesCentredAndHitWithinHalfTheirWidth) {
  MCreateModuleInstance();
  LoadGlobalResourcePack();
  // The fixture's constructor empties the images, so they have to be loaded here, after it has
  // run.
  ASSERT_TRUE(Graph::LoadPointImagesFrom(&GetModuleInstance()->GetResources()));
  B(1).enabled = false;
  PointDrawer drawer;
  graph->Draw(*editor, drawer);
  EXPECT_TRUE(drawer.discs.empty());
  ASSERT_EQ(drawer.blits.size(), 6u);
  for (int32_t i = 0; i < 6; ++i) {
    const PointDrawer::Blit& blit = drawer.blits[5 - i];
    const int32_t sx = static_cast<int32_t>(std::floor(Sx(B(i).x) + 0.5));
    const int32_t sy = static_cast<int32_t>(std::floor(Sy(B(i).y) + 0.5));
    EXPECT_EQ(blit.image, &Graph::PointImages()[i]);
    // Half of the image's 19 pixels, cut to 9, on both sides of the centre.
    EXPECT_EQ(blit.rect, (MRect{sx - 9, sy - 9, sx + 9, sy + 9})) << i;
    EXPECT_EQ(blit.alpha, i == 1 ? 50 : 255) << i;
  }
  // The hit radius follows the image, so a point 9 pixels away is hit here, where 5 was the limit
  // for circles.
  EXPECT_EQ(graph->hitRadius, 9);
  EXPECT_EQ(graph->HitTestPoint(*editor, On(2).x + 9, On(2).y - 9), 2);
  EXPECT_EQ(graph->HitTestPoint(*editor, On(2).x + 10, On(2).y), -1);
  // The images are static and would outlive the test, so they are emptied by hand before the
  // module goes.
  for (int32_t i = 0; i < 6; ++i) Graph::PointImages()[i].Destroy();
  DeleteModuleInstance();
}

}  // namespace
