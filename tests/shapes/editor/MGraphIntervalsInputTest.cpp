// The interval graph under the mouse: its hit tests, the borders that push
// each other apart, selection, handles, the three drags with and without
// Ctrl, the wheel, the readout, the cursors, the help and the six posted
// events.

#include "GraphTestSupport.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/base/MStyle.h"
#include "shapes/editor/MGraphIntervals.h"
#include "streams/xml/MXMLItem.h"
#include "values/MValueNumber.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A value 0..1 whose text is its name, so that readouts show which value
// they took.
class NamedValue : public MValueNumber<double, double, 0, 0> {
 public:
  NamedValue(double position, const char* name)
      : MValueNumber(MValueLink<double>::Holding(position), 0.0, 1.0), name_(name) {}
  MString GetText() override { return MString(name_); }

 private:
  const char* name_;
};

// Keeps one record per event of the graph, so a test can tell which of the six arrived and in what
// order within each.
class Sinks : public MEventTarget {
 public:
  void OnBorder(MOnItemParams<int32_t>& p) { borders.push_back(p.item); }
  void OnValue(MOnItemParams<int32_t>& p) { values.push_back(p.item); }
  void OnDoubleClick(MOnItemParams<int32_t>& p) { doubleClicks.push_back(p.item); }
  void OnSelect(MOnNotifyParams&) { ++selects; }
  void OnRight(MOnItemParams<MVector2DT<int32_t>>& p) { rightClicks.push_back(p.item); }
  void OnHandle(MOnItemParams<MVector2DT<int32_t>>& p) { handles.push_back(p.item); }
  // Zero means that none of the six events has been delivered yet, which tests check before
  // pumping.
  int32_t Total() const {
    return static_cast<int32_t>(borders.size() + values.size() + doubleClicks.size() + rightClicks.size() +
                                handles.size()) +
           selects;
  }

  std::vector<int32_t> borders, values, doubleClicks;
  std::vector<MVector2DT<int32_t>> rightClicks, handles;
  int32_t selects = 0;
};

// Delivers what the graph has posted. ProcessInput only queues events, so the sinks are read after
// this call.
void Pump() { GetGlobalEventProcessor().ProcessPendingEvents(); }

const char* const kBorderNames[] = {"B0", "B1", "B2"};
const char* const kValueNames[] = {"V0", "V1", "V2", "V3"};

// Intervals over borders (0.3 and 0.6 unless given) with the values 0.5,
// 0.25, 0.75 (and 0.5), the handle level at 0.1, and two handles in the
// last interval. The graph rectangle is (10, 20, 1010, 220): a normalized
// x lies at 10 + 1000 x and a y at 220 - 200 y. The editor sits at (5, 7)
// of its window; the points below are the editor's own.
struct Bands {
  explicit Bands(std::vector<double> at = {0.3, 0.6}) : drawer(1100, 300) {
    // The mapping spans 1000 columns and 200 rows, so a thousandth in x is one pixel, and 0.005 in
    // y is one pixel.
    editor.rect = {10, 20, 1010, 220};
    editor.position = {5, 7};
    // Four values are enough for up to three borders, since there is one interval more than there
    // are borders.
    const double values[] = {0.5, 0.25, 0.75, 0.5};
    for (size_t i = 0; i < at.size(); ++i) {
      auto* border = new MGraphIntervals::Boundary;
      border->value = new NamedValue(at[i], kBorderNames[i]);
      graph.boundaries.Add(border);
    }
    for (size_t i = 0; i <= at.size(); ++i) {
      auto* interval = new MGraphIntervals::Interval;
      interval->value = new NamedValue(values[i], kValueNames[i]);
      graph.intervals.Add(interval);
    }
    // Puts the centre points of inner intervals on row 220 - 0.1 * 200 = 200.
    graph.baseline = 0.1;
    auto& last = graph.intervals[graph.intervals.GetCount() - 1]->labels;
    for (MRect rect : {MRect{700, 30, 719, 44}, MRect{740, 30, 759, 44}}) {
      auto* handle = new MTwoStateContent(nullptr, false, MContentRef(), MContentRef(), 0);
      handle->rect = rect;
      last.Add(handle);
    }
    // Needs the rectangle set above, because the hit tests use the mapping made here. A test that
    // changes the view afterwards has to call it again.
    graph.UpdateTransform(editor);
    graph.OnBorderChange.AddHandler(&sinks, &Sinks::OnBorder);
    graph.OnValueChange.AddHandler(&sinks, &Sinks::OnValue);
    graph.OnValueDoubleClick.AddHandler(&sinks, &Sinks::OnDoubleClick);
    graph.OnSelect.AddHandler(&sinks, &Sinks::OnSelect);
    graph.OnRightClick.AddHandler(&sinks, &Sinks::OnRight);
    graph.OnHandleClick.AddHandler(&sinks, &Sinks::OnHandle);
  }
  // Runs before the members are destroyed, so late events still find the sinks alive.
  ~Bands() { Pump(); }

  // Takes the editor's own coordinates and adds the editor's position, since the graph expects
  // window coordinates.
  int32_t Send(uint32_t type, int32_t x, int32_t y, uint32_t modifiers = 0, int32_t wheel = 0) {
    MInputEvent event{type, x + 5, y + 7, modifiers};
    event.wheelDelta = wheel;
    return graph.ProcessInput(editor, event);
  }
  // 16 is the modifier bit that the graph treats as Ctrl.
  int32_t Ctrl(uint32_t type, int32_t x, int32_t y) { return Send(type, x, y, 16); }
  double Border(int32_t i) const { return graph.boundaries[i]->value->GetNormalized(); }
  double Value(int32_t i) const { return graph.intervals[i]->value->GetNormalized(); }
  MString Readout() {
    // Cleared first so that an empty result means this draw gave no text, not that an earlier one
    // was left standing.
    editor.infoText = MString();
    graph.Draw(editor, drawer);
    return editor.infoText;
  }
  int32_t CursorAt(int32_t x, int32_t y) {
    MCursor* custom = nullptr;
    return graph.GetCursor(editor, x, y, custom);
  }
  // Strictly ascending at least the least gap apart, within 0..1.
  ::testing::AssertionResult BordersKeptApart() const {
    for (int32_t i = 0; i < graph.boundaries.GetCount(); ++i) {
      const double b = Border(i);
      if (b < 0.0 || b > 1.0) return ::testing::AssertionFailure() << "border " << i << " at " << b;
      // The factor leaves room for rounding: the difference of two borders placed exactly the
      // least gap apart can come out a hair smaller.
      if (i > 0 && b - Border(i - 1) < MGraphIntervals::kMinimumGap * (1 - 1e-9))
        return ::testing::AssertionFailure()
               << "borders " << i - 1 << " and " << i << " at " << Border(i - 1) << " and " << b;
    }
    return ::testing::AssertionSuccess();
  }

  Sinks sinks;
  FakeGraphEditor editor;
  StyledDrawer drawer;
  MGraphIntervals graph;
};

// Narrows each character to a char, which suits the plain ASCII names and help texts compared
// here.
std::string Text(const MString& text) {
  std::string out;
  for (int32_t i = 0; i < text.GetLength(); ++i) out += static_cast<char>(text[i]);
  return out;
}

TEST(IntervalGraphInput, HitTestsFindIntervalsBordersValueLinesAndCentrePoints) {
  Bands b;
  struct Case {
    int32_t x, y;
    int32_t interval, border;
    bool value, centre;
  } cases[] = {
      {300, 121, 0, -1, true, false},   // |120 - 121| < 4
      {305, 116, 0, -1, false, false},  // 4 pixels off the value line, 5 left of the border
      {306, 100, 0, 0, false, false},   // 4 left of border 0 at 310
      {309, 100, 0, 0, false, false},  {310, 100, 1, 0, false, false},  // a border's own column opens the next interval
      {314, 173, 1, 0, true, false},  // 4 right of it, on interval 1's value line at 170
      {315, 100, 1, -1, false, false}, {463, 203, 1, -1, false, true},  // centre of interval 1 at (460, 200)
      {464, 200, 1, -1, false, false}, {460, 196, 1, -1, false, false},
      {160, 200, 0, -1, false, false},  // the outer intervals have no centre point
      {810, 200, 2, -1, false, false}, {610, 73, 2, 1, true, false},
  };
  // The reaches differ: a border is hit 4 pixels away and missed at 5, while a value line and a
  // centre point are already missed at 4. Border 0 at column 310 thus covers 306 to 314, and
  // interval 0's value line at row 120 covers 117 to 123.
  for (const Case& c : cases) {
    const MVector2DT<int32_t> p{c.x, c.y};
    EXPECT_EQ(b.graph.IntervalAt(b.editor, p), c.interval) << c.x << ", " << c.y;
    EXPECT_EQ(b.graph.HitTestBorder(b.editor, p), c.border) << c.x << ", " << c.y;
    // Given the expected interval instead of the result of IntervalAt, so that a wrong interval
    // does not blur this check.
    EXPECT_EQ(b.graph.HitTestValue(b.editor, c.interval, p), c.value) << c.x << ", " << c.y;
    EXPECT_EQ(b.graph.HitTestCentre(b.editor, c.interval, p), c.centre) << c.x << ", " << c.y;
  }

  // The border's column is truncated (314.9 is 314), and of two borders in
  // reach the first from the left wins.
  Bands close({0.3049, 0.307});
  // 310 is 4 from the truncated column 314; rounding to 315 would put it out of reach.
  EXPECT_EQ(close.graph.HitTestBorder(close.editor, {310, 100}), 0);
  // 318 is 4 from the first border and 1 from the second, so it is the order that decides, not the
  // distance. At 319 the first is 5 away and the second takes over.
  EXPECT_EQ(close.graph.HitTestBorder(close.editor, {318, 100}), 0);
  EXPECT_EQ(close.graph.HitTestBorder(close.editor, {319, 100}), 1);

  // An interval without value has no value line.
  delete b.graph.intervals[0]->value;
  // The pointer is cleared along with the deletion, because the graph tells an interval without a
  // value by null.
  b.graph.intervals[0]->value = nullptr;
  EXPECT_FALSE(b.graph.HitTestValue(b.editor, 0, {300, 120}));
}

TEST(IntervalGraphInput, ABorderDraggedOntoItsNeighbourPushesItAlong) {
  Bands b;
  ASSERT_EQ(b.Send(kInputLeftDown, 310, 100), 1);
  EXPECT_EQ(b.graph.boundaryDrag, 0);
  EXPECT_EQ(b.Send(kInputMove, 700, 100), 1);
  // Column 700 is (700 - 10) / 1000 = 0.69, beyond border 1 at 0.6, which is pushed to 0.69001.
  EXPECT_NEAR(b.Border(0), 0.69, 1e-12);
  EXPECT_DOUBLE_EQ(b.Border(1), b.Border(0) + 1e-5);
  EXPECT_EQ(b.Send(kInputLeftUp, 700, 100), 1);
  EXPECT_EQ(b.graph.boundaryDrag, -1);
  Pump();
  // Border 1 moved too, but only the dragged border is reported.
  EXPECT_EQ(b.sinks.borders, std::vector<int32_t>{0});

  // Pushed left until the first would pass 0, the set is pushed right from
  // the second border instead.
  Bands left;
  left.Send(kInputLeftDown, 610, 100);
  left.Send(kInputMove, -300, 100);
  // Border 1 at 0 would need border 0 at -0.00001. Border 0 therefore keeps 0.3 and the dragged
  // border stops at 0.30001.
  EXPECT_DOUBLE_EQ(left.Border(0), 0.3);
  EXPECT_DOUBLE_EQ(left.Border(1), 0.3 + 1e-5);

  // Onto its left neighbour with room: the neighbour moves left.
  Bands onto;
  onto.Send(kInputLeftDown, 610, 100);
  onto.Send(kInputMove, 210, 100);
  // Column 210 is 0.2, which leaves room on the left, so border 0 gives way to 0.19999.
  EXPECT_NEAR(onto.Border(1), 0.2, 1e-12);
  EXPECT_DOUBLE_EQ(onto.Border(0), onto.Border(1) - 1e-5);
}

TEST(IntervalGraphInput, BordersNeverCrossNorLeaveZeroToOne) {
  // The vertical direction depends on Ctrl: without it moving up widens an interval, with it
  // moving down does. That is why the widening cases go to -3000 plain and to 9000 with Ctrl.
  struct Case {
    const char* what;
    std::vector<double> at;
    int32_t pressX, pressY;
    std::vector<MVector2DT<int32_t>> moves;
    uint32_t modifiers;
  } cases[] = {
      {"border 0 far right", {0.3, 0.6}, 310, 100, {{2000, 100}}, 0},
      {"border 1 far left", {0.3, 0.6}, 610, 100, {{-2000, 100}}, 0},
      {"border 1 far right", {0.3, 0.6}, 610, 100, {{1500, 100}}, 0},
      {"Ctrl, border 0 right past 1", {0.3, 0.6}, 310, 100, {{3000, 100}, {9000, 100}}, 16},
      {"Ctrl, border 1 left past 0", {0.3, 0.6}, 610, 100, {{-3000, 100}, {-9000, 100}}, 16},
      {"last border of three onto 0", {0.3, 0.6, 0.9}, 910, 100, {{0, 100}}, 0},
      {"first border of three onto 1", {0.3, 0.6, 0.9}, 310, 100, {{1010, 100}}, 0},
      {"interval far right", {0.3, 0.6}, 460, 200, {{5000, 200}}, 0},
      {"interval far left", {0.3, 0.6}, 460, 200, {{-5000, 200}}, 0},
      {"interval widened beyond both ends", {0.3, 0.6}, 460, 200, {{460, -3000}}, 0},
      {"interval narrowed to nothing", {0.3, 0.6}, 460, 200, {{460, 3000}, {470, 3000}}, 0},
      {"Ctrl, interval widened beyond both ends", {0.3, 0.6}, 460, 200, {{460, 9000}}, 16},
      {"Ctrl, interval narrowed past itself", {0.3, 0.6}, 460, 200, {{460, -9000}}, 16},
      {"Ctrl, middle interval of three far right", {0.3, 0.6, 0.9}, 460, 200, {{9000, 200}}, 16},
  };
  for (const Case& c : cases) {
    Bands b(c.at);
    ASSERT_EQ(b.Send(kInputLeftDown, c.pressX, c.pressY), 1) << c.what;
    // Without a running drag the moves would change nothing and the check below would pass for no
    // reason.
    ASSERT_TRUE(b.graph.boundaryDrag >= 0 || b.graph.intervalDrag >= 0) << c.what;
    for (MVector2DT<int32_t> m : c.moves) {
      b.Send(kInputMove, m.x, m.y, c.modifiers);
      // Checked after each move, since a second move starts from borders that the first has
      // already pushed together.
      EXPECT_TRUE(b.BordersKeptApart()) << c.what;
    }
  }

  // The border dragged to 1 ends just left of its neighbour, the mirror of
  // the push from the left.
  Bands right;
  right.Send(kInputLeftDown, 310, 100);
  right.Send(kInputMove, 2000, 100);
  // Border 0 at 1 would push border 1 to 1.00001, so border 1 stays and the dragged one ends at
  // 0.59999.
  EXPECT_DOUBLE_EQ(right.Border(1), 0.6);
  EXPECT_DOUBLE_EQ(right.Border(0), 0.6 - 1e-5);
}

TEST(IntervalGraphInput, AClickSelectsAndWithTheDeselectFlagAClickOnTheSelectedClears) {
  struct Case {
    bool deselect;
    std::vector<int32_t> clicksX;
    std::vector<int32_t> selections;
  } cases[] = {
      {false, {400, 400, 100, 800}, {1, 1, 0, 2}},
      {true, {400, 400, 400, 800, 100}, {1, -1, 1, 2, 0}},
  };
  for (const Case& c : cases) {
    Bands b;
    b.graph.SetFlags(MGraphIntervals::kDeselectByClick, c.deselect);
    for (size_t i = 0; i < c.clicksX.size(); ++i) {
      // Reset before each click, so the 1 expected below is set by this click and not left from
      // the last.
      b.graph.selectionChanged = 0;
      // Between the value lines, borders and handles of the fixture.
      EXPECT_EQ(b.Send(kInputLeftDown, c.clicksX[i], 150), 1);
      EXPECT_EQ(b.Send(kInputLeftUp, c.clicksX[i], 150), 1);
      // Columns 100, 400 and 800 lie in intervals 0, 1 and 2, and -1 is no selection. With the
      // flag, the third click on 400 selects again what the second cleared.
      EXPECT_EQ(*b.graph.selection, c.selections[i]) << "click " << i << ", deselect " << c.deselect;
      EXPECT_EQ(b.graph.selectionChanged, 1);
      Pump();
      // The total grows with each click, also when a click selects the interval that is already
      // selected.
      EXPECT_EQ(b.sinks.selects, static_cast<int32_t>(i + 1)) << "click " << i << ", deselect " << c.deselect;
    }
  }

  // Without selection by click a press on nothing is not taken, a release
  // is, and nothing is selected.
  Bands plain;
  plain.graph.SetFlags(MGraphIntervals::kSelectByClick, false);
  EXPECT_EQ(plain.Send(kInputLeftDown, 400, 150), 0);
  // The release is taken although the press was not, so the two answers must not be assumed to
  // match.
  EXPECT_EQ(plain.Send(kInputLeftUp, 400, 150), 1);
  Pump();
  EXPECT_EQ(*plain.graph.selection, -1);
  EXPECT_EQ(plain.sinks.selects, 0);
}

TEST(IntervalGraphInput, AHandlePressStartsNoDragAndTheReleaseReportsTheHandleUnderIt) {
  Bands b;
  EXPECT_EQ(b.Send(kInputLeftDown, 705, 35), 1);
  EXPECT_EQ(b.graph.boundaryDrag, -1);
  EXPECT_EQ(b.graph.valueDrag, -1);
  EXPECT_EQ(b.graph.intervalDrag, -1);
  // No drag is running, so the move is passed on, though the button went down on a handle.
  EXPECT_EQ(b.Send(kInputMove, 745, 35), 0);
  EXPECT_EQ(b.Send(kInputLeftUp, 745, 35), 1);
  Pump();
  ASSERT_EQ(b.sinks.handles.size(), 1u);
  // The pair is the interval and the handle's index in it. The press was on handle 0 and the
  // release over handle 1, so the release decides.
  EXPECT_EQ(b.sinks.handles[0], (MVector2DT<int32_t>{2, 1}));
  // A handle click selects nothing.
  EXPECT_EQ(b.sinks.selects, 0);
  EXPECT_EQ(*b.graph.selection, -1);

  // A drag released over a handle only ends the drag.
  b.Send(kInputLeftDown, 610, 100);
  // Moves the border onto its own column: the drag is real but leaves the border where it was.
  b.Send(kInputMove, 610, 100);
  EXPECT_EQ(b.Send(kInputLeftUp, 705, 35), 1);
  Pump();
  // Still the one event from the click above; ending the drag takes precedence over the handle
  // under the pointer.
  EXPECT_EQ(b.sinks.handles.size(), 1u);
  EXPECT_EQ(b.graph.boundaryDrag, -1);
}

TEST(IntervalGraphInput, WithoutIntervalsWheelButtonAndCursorDoNothing) {
  Bands b;
  // Both lists are emptied together to keep the count of intervals and borders consistent with a
  // graph that has nothing to show.
  b.graph.boundaries.Clear();
  b.graph.intervals.Clear();
  EXPECT_EQ(b.Send(kInputWheel, 400, 150, 0, 120), 0);
  EXPECT_EQ(b.Send(kInputLeftDown, 400, 150), 0);
  EXPECT_EQ(b.Send(kInputLeftUp, 400, 150), 0);
  EXPECT_EQ(b.Send(kInputLeftDoubleClick, 400, 150), 0);
  EXPECT_EQ(b.CursorAt(400, 150), -1);
  EXPECT_EQ(b.graph.IntervalAt(b.editor, {400, 150}), -1);
  // Also draws the empty graph, which must cope without a first interval.
  EXPECT_TRUE(b.Readout().IsEmpty());
  Pump();
  EXPECT_EQ(b.sinks.Total(), 0);
  EXPECT_EQ(*b.graph.selection, -1);
}

TEST(IntervalGraphInput, AValueDragFollowsThePointerOrWithCtrlMovesAThousandthPerPixel) {
  Bands b;
  ASSERT_EQ(b.Send(kInputLeftDown, 100, 121), 1);
  EXPECT_EQ(b.graph.valueDrag, 0);
  EXPECT_EQ(b.Send(kInputMove, 140, 70), 1);
  // The value is taken from the pointer itself, (220 - 70) / 200 = 0.75; the one pixel between the
  // press and the line is not kept as an offset.
  EXPECT_NEAR(b.Value(0), 0.75, 1e-12);
  b.Send(kInputMove, 140, 400);
  EXPECT_DOUBLE_EQ(b.Value(0), 0.0);
  b.Send(kInputMove, 140, 120);
  // Back to 0.5 at once: the distance dragged below the rectangle is not remembered.
  EXPECT_NEAR(b.Value(0), 0.5, 1e-12);
  // Ctrl: from the last point, upwards positive.
  b.Ctrl(kInputMove, 190, 110);
  // 10 pixels up from row 120 add 0.01. The next move goes 20 down from row 110 and gives 0.49;
  // the columns play no part.
  EXPECT_NEAR(b.Value(0), 0.51, 1e-12);
  b.Ctrl(kInputMove, 150, 130);
  EXPECT_NEAR(b.Value(0), 0.49, 1e-12);
  b.Ctrl(kInputMove, 150, -5000);
  EXPECT_DOUBLE_EQ(b.Value(0), 1.0);
  EXPECT_EQ(b.Send(kInputLeftUp, 150, 0), 1);
  EXPECT_EQ(b.graph.valueDrag, -1);
  Pump();
  // One event per move, including the moves held at 0 and at 1.
  EXPECT_EQ(b.sinks.values, (std::vector<int32_t>{0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(b.sinks.borders.empty());
}

TEST(IntervalGraphInput, ACtrlBorderDragMovesTwoTenThousandthsPerPixel) {
  Bands b;
  ASSERT_EQ(b.Send(kInputLeftDown, 312, 100), 1);
  b.Ctrl(kInputMove, 362, 100);
  // The drag is relative: 50 pixels of 0.0002 add 0.01, and the 2 pixels between the press and the
  // border do not count.
  EXPECT_NEAR(b.Border(0), 0.31, 1e-12);
  b.Ctrl(kInputMove, 332, 0);
  // 30 pixels back take off 0.006. The move from row 100 to row 0 has no effect on a border.
  EXPECT_NEAR(b.Border(0), 0.304, 1e-12);
  EXPECT_DOUBLE_EQ(b.Border(1), 0.6);
  Pump();
  EXPECT_EQ(b.sinks.borders, (std::vector<int32_t>{0, 0}));
}

TEST(IntervalGraphInput, AnIntervalDragMovesBothBordersUpWidensDownNarrows) {
  Bands b;
  // The centre point of interval 1, 150 pixels from both borders.
  ASSERT_EQ(b.Send(kInputLeftDown, 460, 200), 1);
  // The index is that of the interval's left border, so dragging interval 1 gives 0.
  EXPECT_EQ(b.graph.intervalDrag, 0);
  struct Step {
    int32_t x, y;
    double left, right;
  } steps[] = {
      {560, 200, 0.4, 0.7},           // right by 100
      {560, 180, 0.38, 0.72},         // up by 20: 170 pixels each side
      {560, 230, 0.43, 0.67},         // down by 50: 120
      {460, 500, 0.45, 0.45 + 1e-5},  // both offsets end at 0
      {460, 400, 0.35, 0.55},         // and grow again from 0
  };
  // The pointer's column is the centre and each side keeps an offset. At 560 the centre is 0.55
  // and 150 pixels give 0.4 and 0.7. The fourth step goes 270 down from an offset of 120, which
  // stops at 0, and the borders end one least gap apart. The last goes 100 up and gives 0.45 less
  // and plus 0.1, so the excess of 150 is forgotten.
  for (const Step& s : steps) {
    EXPECT_EQ(b.Send(kInputMove, s.x, s.y), 1);
    EXPECT_NEAR(b.Border(0), s.left, 1e-12) << s.x << ", " << s.y;
    EXPECT_NEAR(b.Border(1), s.right, 1e-12) << s.x << ", " << s.y;
  }
  Pump();
  // Each move reports both borders, the left one first, also when just one of them was pushed.
  EXPECT_EQ(b.sinks.borders, (std::vector<int32_t>{0, 1, 0, 1, 0, 1, 0, 1, 0, 1}));
}

TEST(IntervalGraphInput, ACtrlIntervalDragPutsThePointerBackOrFollowsItWhenRefused) {
  for (bool moves : {true, false}) {
    Bands b;
    // Decides whether the editor grants the graph's request to move the pointer.
    b.editor.pointerMoves = moves;
    b.editor.mouse = {460, 200};
    ASSERT_EQ(b.Send(kInputLeftDown, 460, 200), 1);
    b.Ctrl(kInputMove, 470, 205);
    // dx 10 and dy 5 pixels of 0.0002: left + dx - dy, right + dx + dy.
    EXPECT_NEAR(b.Border(0), 0.301, 1e-12) << moves;
    EXPECT_NEAR(b.Border(1), 0.603, 1e-12) << moves;
    // The same in both runs: the event does not write editor.mouse, so a refused request leaves
    // the start point there. The two runs differ in lastPointer.
    EXPECT_EQ(b.editor.mouse, (MVector2DT<int32_t>{460, 200})) << moves;
    EXPECT_EQ(b.graph.lastPointer, (moves ? MVector2DT<int32_t>{460, 200} : MVector2DT<int32_t>{470, 205}));
    // The same event again. After a pointer put back it is another 10 and 5 pixels, which doubles
    // the change; after a refusal it is no distance at all, and the borders stay.
    b.Ctrl(kInputMove, 470, 205);
    EXPECT_NEAR(b.Border(0), moves ? 0.302 : 0.301, 1e-12) << moves;
    EXPECT_NEAR(b.Border(1), moves ? 0.606 : 0.603, 1e-12) << moves;
  }
}

TEST(IntervalGraphInput, TheReadoutShowsTheDraggedItemOrWhatThePointerIsOver) {
  Bands b;
  b.Send(kInputLeftDown, 460, 200);
  b.Send(kInputMove, 470, 200);
  EXPECT_EQ(Text(b.Readout()), "B0 .. B1");
  EXPECT_EQ(b.editor.infoColor.alpha, 0);
  // Returns the borders to 0.3 and 0.6, which the presses and hover points below rely on.
  b.Send(kInputMove, 460, 200);
  b.Send(kInputLeftUp, 460, 200);

  b.Send(kInputLeftDown, 100, 120);
  b.editor.mouse = {900, 35};  // the readout is the dragged item's wherever the pointer is
  EXPECT_EQ(Text(b.Readout()), "V0");
  b.Send(kInputLeftUp, 100, 120);
  b.Send(kInputLeftDown, 610, 35);
  EXPECT_EQ(Text(b.Readout()), "B1");
  b.Send(kInputLeftUp, 610, 35);

  struct Case {
    int32_t x, y;
    const char* text;
  } hover[] = {
      {307, 150, "B0"},                    // on border 0
      {100, 123, "V0"}, {313, 172, "V1"},  // on border 0 and on interval 1's value line: the value
      {400, 150, ""},   {1012, 70, ""},    // outside the graph rectangle
  };
  for (const Case& c : hover) {
    // The last point, at row 70, is level with interval 2's value line, so its empty readout comes
    // from lying right of the rectangle.
    b.editor.mouse = {c.x, c.y};
    EXPECT_EQ(Text(b.Readout()), c.text) << c.x << ", " << c.y;
  }
}

TEST(IntervalGraphInput, TheWheelStepsAValueByAHundredthPerNotch) {
  struct Case {
    int32_t delta;
    double value;
  } cases[] = {{40, 0.26}, {-40, 0.24}, {120, 0.26}, {180, 0.26}, {240, 0.27}, {-240, 0.23}};
  // A notch is 120. The division truncates, but any turn counts as at least one notch: 40 gives 1,
  // 180 gives 1 and 240 gives 2, so 0.25 becomes 0.26, 0.26 and 0.27.
  for (const Case& c : cases) {
    Bands b;
    // Row 150 is off the value line at row 170: the interval's column is enough for the wheel.
    EXPECT_EQ(b.Send(kInputWheel, 400, 150, 0, c.delta), 1) << c.delta;
    EXPECT_NEAR(b.Value(1), c.value, 1e-12) << c.delta;
    EXPECT_EQ(b.sinks.values.size(), 0u) << "delivered inside ProcessInput";
    Pump();
    EXPECT_EQ(b.sinks.values, std::vector<int32_t>{1}) << c.delta;
  }
  Bands none;
  delete none.graph.intervals[1]->value;
  none.graph.intervals[1]->value = nullptr;
  // With no value to step, the wheel is not taken and remains available to others.
  EXPECT_EQ(none.Send(kInputWheel, 400, 150, 0, 120), 0);
  Pump();
  EXPECT_TRUE(none.sinks.values.empty());
}

TEST(IntervalGraphInput, RightButtonAndDoubleClickPostTheirEvents) {
  Bands b;
  EXPECT_EQ(b.Send(kInputRightDown, 123, 45), 1);
  // The press and the release are both taken, but together they post a single event.
  EXPECT_EQ(b.Send(kInputRightUp, 123, 45), 1);
  struct Case {
    int32_t x, y, answer;
  } doubles[] = {
      {100, 121, 1},  // interval 0's value line
      {310, 121, 0},  // on a border
      {100, 150, 0},  // off the value line
      {705, 35, 0},   // a handle
      {800, 72, 1},
  };
  for (const Case& c : doubles) EXPECT_EQ(b.Send(kInputLeftDoubleClick, c.x, c.y), c.answer) << c.x << ", " << c.y;
  EXPECT_EQ(b.sinks.Total(), 0);
  Pump();
  // The position arrives in the editor's own coordinates: (123, 45), not the window's (128, 52).
  EXPECT_EQ(b.sinks.rightClicks, (std::vector<MVector2DT<int32_t>>{{123, 45}}));
  EXPECT_EQ(b.sinks.doubleClicks, (std::vector<int32_t>{0, 2}));
}

TEST(IntervalGraphInput, NoHandlerRunsBeforeProcessInputReturns) {
  Bands b;
  // Moved from rows 30 to 44 down to 60 to 80, so the press at (705, 35) below now meets no
  // handle, while the release at row 70 does.
  b.graph.intervals[2]->labels[0]->rect = {700, 60, 719, 80};  // over interval 2's value line
  b.Send(kInputLeftDown, 310, 100);
  b.Send(kInputMove, 320, 100);
  b.Send(kInputLeftUp, 320, 100);
  b.Send(kInputWheel, 100, 150, 0, 120);
  b.Send(kInputLeftDown, 400, 150);
  b.Send(kInputLeftUp, 400, 150);
  b.Send(kInputRightUp, 1, 2);
  b.Send(kInputLeftDown, 705, 35);
  b.Send(kInputLeftUp, 705, 70);
  // The wheel has raised value 0 to 0.51, which puts its line near row 118; row 121 is still
  // within reach.
  b.Send(kInputLeftDoubleClick, 100, 121);
  EXPECT_EQ(b.sinks.Total(), 0);
  Pump();
  EXPECT_EQ(b.sinks.borders, std::vector<int32_t>{0});
  EXPECT_EQ(b.sinks.values, std::vector<int32_t>{0});
  // From the click at 400 alone: the release over the handle reports the handle and selects
  // nothing.
  EXPECT_EQ(b.sinks.selects, 1);
  EXPECT_EQ(b.sinks.rightClicks.size(), 1u);
  EXPECT_EQ(b.sinks.handles, (std::vector<MVector2DT<int32_t>>{{2, 0}}));
  EXPECT_EQ(b.sinks.doubleClicks, std::vector<int32_t>{0});
}

TEST(IntervalGraphInput, CursorsShowTheDragOrWhatLiesUnderThePointer) {
  const int32_t arrow = static_cast<int32_t>(MStdCursor::Arrow), link = static_cast<int32_t>(MStdCursor::Link),
                ud = static_cast<int32_t>(MStdCursor::ArrowUD), lr = static_cast<int32_t>(MStdCursor::ArrowLR),
                hollow = static_cast<int32_t>(MStdCursor::Hollow);
  // The numbers are fixed here because GetCursor returns them as plain integers.
  EXPECT_EQ(arrow, 0);
  EXPECT_EQ(link, 4);
  EXPECT_EQ(ud, 11);
  EXPECT_EQ(lr, 12);
  EXPECT_EQ(hollow, 13);
  Bands b;
  struct Case {
    int32_t x, y, cursor;
  } cases[] = {
      {312, 100, lr}, {606, 71, lr}, {705, 35, link},   {461, 202, link},
      {100, 121, ud}, {800, 67, ud}, {100, 150, arrow}, {460, 150, arrow},
  };
  for (const Case& c : cases) EXPECT_EQ(b.CursorAt(c.x, c.y), c.cursor) << c.x << ", " << c.y;
  b.graph.SetFlags(MGraphIntervals::kSelectByClick, false);
  // The arrow stood for a possible selection. Without it an empty spot gives -1, no cursor of the
  // graph's own, while borders keep theirs.
  EXPECT_EQ(b.CursorAt(100, 150), -1);
  EXPECT_EQ(b.CursorAt(312, 100), lr);

  struct Drag {
    int32_t x, y, cursor;
  } drags[] = {{100, 120, ud}, {610, 100, lr}, {460, 200, hollow}};
  for (const Drag& d : drags) {
    Bands dragged;
    dragged.Send(kInputLeftDown, d.x, d.y);
    // An empty spot, a handle and a border: without a drag these give three different cursors, so
    // equal answers show that the drag overrides them.
    for (MVector2DT<int32_t> at : {MVector2DT<int32_t>{100, 150}, {705, 35}, {312, 100}})
      EXPECT_EQ(dragged.CursorAt(at.x, at.y), d.cursor) << d.x << ", " << d.y;
  }
}

TEST(IntervalGraphInput, HelpHasThreeItemsTheSecondOnlyWithTheDeselectFlag) {
  const std::string first =
      "<control>Left mouse button</control> can be used to select an interval. Drag interval limits or vertical "
      "values. Drag band center point to move or resize the entire interval. Hold <control>Ctrl</control> to get "
      "more precision.";
  const std::string second =
      "<control>Left mouse button click on a selected interval</control> deselects the interval.";
  const std::string third = "<control>Mouse wheel</control> modifies intercal vertical value.";
  for (bool deselect : {false, true}) {
    MGraphIntervals graph;
    graph.SetFlags(MGraphIntervals::kDeselectByClick, deselect);
    // A new parent item per round, so that the items counted belong to this call of GetHelp.
    MXMLItem help(nullptr, MString("help"));
    graph.GetHelp(help);
    std::vector<std::string> texts;
    for (int32_t i = 0; i < help.GetSubItemCount(); ++i) {
      EXPECT_EQ(Text(help.GetSubItemAt(i)->GetName()), "controlitem");
      texts.push_back(Text(help.GetSubItemAt(i)->value));
    }
    EXPECT_EQ(texts,
              deselect ? (std::vector<std::string>{first, second, third}) : (std::vector<std::string>{first, third}));
  }
}

TEST(IntervalGraphInput, DrawFillsTheSelectionAndDrawsTwoPixelBorderLines) {
  Bands b;
  b.drawer.colors[1] = Bgra(1, 2, 3, 255);
  b.graph.intervals[1]->color = Bgra(0, 0, 200, 160);
  b.graph.SetSelection(1);
  b.graph.Draw(b.editor, b.drawer);
  // Interval 0's bar comes first; the selection's fill spans the graph's
  // height: (5 * 160 + 5) / 32 = 25.
  const auto fills = b.drawer.Shapes(StyledDrawer::kFill);
  ASSERT_GE(fills.size(), 2u);
  // Columns 310 to 610 are the interval's two borders, 0.3 and 0.6.
  EXPECT_EQ(fills[1].rect, (MRect{310, 20, 610, 220}));
  EXPECT_EQ(fills[1].color, Bgra(0, 0, 200, 25));
  const auto lines = b.drawer.Shapes(StyledDrawer::kOutline);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rect, (MRect{310, 20, 311, 220}));
  // A border's line takes the colour of the interval on its right: border 0 has that of interval
  // 1, and border 1 falls back to the draw colour because interval 2 was given none.
  EXPECT_EQ(lines[0].color, Bgra(0, 0, 200, 160));
  EXPECT_EQ(lines[1].rect, (MRect{610, 20, 611, 220}));
  EXPECT_EQ(lines[1].color, Bgra(1, 2, 3, 255));

  // Zoomed into the right half, the selected interval 1 starts far left of
  // the graph rectangle: its fill stops at the rectangle's edge.
  Bands zoomed;
  zoomed.graph.intervals[1]->color = Bgra(0, 0, 250, 255);
  zoomed.editor.view.x0 = 0.5;
  // The constructor made the mapping for the full view, so it is renewed after the zoom. Interval
  // 1 now runs from column 10 - 0.2 * 2000 = -390 to 210.
  zoomed.graph.UpdateTransform(zoomed.editor);
  zoomed.graph.SetSelection(1);
  zoomed.graph.Draw(zoomed.editor, zoomed.drawer);
  EXPECT_EQ(zoomed.drawer.At(5, 50), MColor{});
  // Inside the rectangle the fill must be there, or the empty pixel at column 5 would prove
  // nothing.
  EXPECT_NE(zoomed.drawer.At(15, 50).red, 0);

  // Opaque selection colour: (5 * 255 + 5) / 32 = 40.
  Bands opaque;
  opaque.graph.intervals[0]->color = Bgra(9, 9, 9, 255);
  opaque.graph.SetSelection(0);
  opaque.graph.Draw(opaque.editor, opaque.drawer);
  ASSERT_FALSE(opaque.drawer.Shapes(StyledDrawer::kFill).empty());
  // The first fill this time: a selection is filled before its own interval's bar, and interval 0
  // has no interval before it.
  EXPECT_EQ(opaque.drawer.Shapes(StyledDrawer::kFill)[0].color, Bgra(9, 9, 9, 40));
  EXPECT_EQ(opaque.drawer.Shapes(StyledDrawer::kFill)[0].rect, (MRect{10, 20, 310, 220}));
}

}  // namespace
