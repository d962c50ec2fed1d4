// Vertical line graphs: the frequency line's mapping, the press distance,
// dragging to the end of the range, the line's colours and a graph without
// a value.

#include "GraphTestSupport.h"
#include "foundation/threads/MEventProcessor.h"
#include "shapes/editor/MLineGraphVertical.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using PositionLine = MLineGraphVertical<MGraphWithRangesBase<0, 1, 0, 1>>;

// Notes the lines it is asked to draw.
class LineDrawer : public StyledDrawer {
 public:
  struct Line {
    MVector2DT<double> from, to;
    MColor color;
  };
  LineDrawer() : StyledDrawer(200, 100) {}
  // Only the start point is kept, and LineToF does not move it on. Each recorded line thus starts
  // at the latest MoveToF.
  void MoveToF(MVector2DT<double> point) override { at = point; }
  void LineToF(MVector2DT<double> point, MColor color, MColorOp) override { lines.push_back({at, point, color}); }
  MVector2DT<double> at;
  std::vector<Line> lines;
};

// Formats X values as "x=<value>", so that the hint's source shows.
class FormattingEditor : public FakeGraphEditor {
 public:
  MString FormatXText(double value) override { return MString::FromFormat("x=%.4f", value); }
};

class ChangeSink : public MEventTarget {
 public:
  void OnChange(MOnNotifyParams&) { ++changes; }
  int32_t changes = 0;
};

// Row 20 lies inside the fixture's rectangle, which runs from 5 to 60, so tests that care only
// about columns can leave it out.
MInputEvent At(uint32_t type, int32_t x, int32_t y = 20) { return MInputEvent{type, x, y}; }

// Lines over a graph rectangle from column 10 to 110: position p is column
// 10 + 100 p.
class LineGraph : public ::testing::Test {
 protected:
  LineGraph() {
    editor.rect = {10, 5, 110, 60};
    drawer.colors[1] = Bgra(10, 20, 30, 255);
  }
  // Change notices wait in the global event processor. Running them here, while sink still exists,
  // keeps them from reaching a later test or a dead target.
  ~LineGraph() override { GetGlobalEventProcessor().ProcessPendingEvents(); }

  template <class Graph>
  void Attach(Graph& graph, double& value) {
    // The graph works on the caller's variable directly, so a drag shows up in it at once.
    graph.value = &value;
    graph.OnChange.AddHandler(&sink, &ChangeSink::OnChange);
    graph.UpdateTransform(editor);
  }

  FormattingEditor editor;
  LineDrawer drawer;
  ChangeSink sink;
};

TEST(MLineGraphVerticalLogFrequency, MapsTwentyHertzToTwentyKilohertzOntoZeroToOne) {
  MLineGraphVerticalLogFrequency graph;
  const struct {
    double value, position;
  } toPosition[] = {
      {1.3010299956639813, 0.0},
      {4.301029995663981, 1.0},
      {3.0, (3.0 - 1.3010299956639813) / 3.0},
      {0.5, 0.0},
      {6.0, 1.0},
  };
  for (const auto& c : toPosition) EXPECT_NEAR(graph.ValueToPosition(&c.value), c.position, 1e-12) << c.value;
  const double thousand = 3.0;
  EXPECT_NEAR(graph.ValueToPosition(&thousand), 0.566, 5e-4);

  // The inverse holds the position within 0 to 1 before scaling, so -0.5 gives the lower end and
  // 2.0 the upper one; 0.5 gives 1.30103 + 1.5.
  const struct {
    double position, value;
  } toValue[] = {{0.0, 1.3010299956639813},
                 {1.0, 4.301029995663981},
                 {0.5, 2.8010299956639813},
                 {-0.5, 1.3010299956639813},
                 {2.0, 4.301029995663981}};
  for (const auto& c : toValue) EXPECT_NEAR(graph.PositionToValue(&c.position), c.value, 1e-12) << c.position;
}

TEST_F(LineGraph, APressWithinThreePixelsOfTheLineStartsADragAndFourDoNot) {
  PositionLine graph;
  double value = 0.5;  // column 60
  Attach(graph, value);
  const struct {
    int32_t x;
    int32_t taken;
  } cases[] = {{60, 1}, {63, 1}, {57, 1}, {64, 0}, {56, 0}};
  for (const auto& c : cases) {
    // A drag left from the previous case would take the event at whatever distance.
    graph.SetFlags(PositionLine::kDragging, false);
    EXPECT_EQ(graph.ProcessInput(editor, At(kInputLeftDown, c.x)), c.taken) << c.x;
    EXPECT_EQ(graph.HasFlags(PositionLine::kDragging), c.taken != 0) << c.x;
    MCursor* custom = nullptr;
    // Cleared again because a dragging graph shows its cursor everywhere, which would hide the
    // distance test.
    graph.SetFlags(PositionLine::kDragging, false);
    EXPECT_EQ(graph.GetCursor(editor, c.x, 20, custom), c.taken != 0 ? 12 : -1) << c.x;
  }
}

TEST_F(LineGraph, EventsArriveInWindowCoordinates) {
  PositionLine graph;
  double value = 0.5;
  Attach(graph, value);
  // With the editor 30 pixels to the right, window column 60 is the graph's column 30 and misses
  // the line at 60. Window column 90 is the one that hits it.
  editor.position = {30, 0};
  EXPECT_EQ(graph.ProcessInput(editor, At(kInputLeftDown, 60)), 0);
  EXPECT_EQ(graph.ProcessInput(editor, At(kInputLeftDown, 90)), 1);
}

TEST_F(LineGraph, AFrequencyLineDraggedPastTheRightEndStopsAtTwentyKilohertz) {
  MLineGraphVerticalLogFrequency graph;
  double value = 3.0;
  Attach(graph, value);
  // Value 3.0 lies at column 66.6; the truncated 66 is still well within the three pixels.
  const int32_t x = static_cast<int32_t>(graph.LinePixel());
  ASSERT_EQ(graph.ProcessInput(editor, At(kInputLeftDown, x)), 1);
  // Column 500 would be position 4.9, which is held at 1; column -500 is held at 0 in the same
  // way.
  EXPECT_EQ(graph.ProcessInput(editor, At(kInputMove, 500)), 1);
  EXPECT_DOUBLE_EQ(value, 4.301029995663981);
  EXPECT_EQ(graph.ProcessInput(editor, At(kInputMove, -500)), 1);
  EXPECT_DOUBLE_EQ(value, 1.3010299956639813);
  EXPECT_EQ(graph.ProcessInput(editor, At(kInputMove, 60)), 1);
  EXPECT_NEAR(value, 1.3010299956639813 + 3.0 * 0.5, 1e-12);
  MCursor* custom = nullptr;
  EXPECT_EQ(graph.GetCursor(editor, 0, 0, custom), 12) << "anywhere while dragging";
  // One for each of the three moves; neither the press nor the question for a cursor adds any.
  EXPECT_EQ(editor.invalidations, 3);

  EXPECT_EQ(graph.ProcessInput(editor, At(kInputLeftUp, 60)), 1);
  EXPECT_FALSE(graph.HasFlags(PositionLine::kDragging));
  EXPECT_EQ(graph.ProcessInput(editor, At(kInputMove, 90)), 0) << "the drag ended";
  EXPECT_EQ(graph.ProcessInput(editor, At(kInputLeftUp, 60)), 0);
  // The handler runs from the event queue, so the count is read only after the queue has been
  // worked off.
  GetGlobalEventProcessor().ProcessPendingEvents();
  EXPECT_EQ(sink.changes, 3);
}

TEST_F(LineGraph, DrawsTheLineAtTheDrawColourAndItsHighlightAtHalfThat) {
  PositionLine graph;
  double value = 0.254;  // column 35.4, drawn at 35
  Attach(graph, value);
  graph.Draw(editor, drawer);
  ASSERT_EQ(drawer.lines.size(), 1u);
  EXPECT_EQ(drawer.lines[0].from.x, 35.0);
  EXPECT_EQ(drawer.lines[0].from.y, 5.0);
  EXPECT_EQ(drawer.lines[0].to.x, 35.0);
  EXPECT_EQ(drawer.lines[0].to.y, 60.0);
  EXPECT_EQ(drawer.lines[0].color, Bgra(10, 20, 30, 120));  // (255 + 1) * 120 >> 8
  EXPECT_TRUE(editor.infoText.IsEmpty());

  drawer.lines.clear();
  value = 0.255;  // column 35.5 rounds up
  graph.SetFlags(PositionLine::kHighlighted, true);
  graph.Draw(editor, drawer);
  // The line itself comes first, then the highlight one column to each side of it.
  ASSERT_EQ(drawer.lines.size(), 3u);
  EXPECT_EQ(drawer.lines[0].from.x, 36.0);
  EXPECT_EQ(drawer.lines[1].from.x, 35.0);
  EXPECT_EQ(drawer.lines[2].from.x, 37.0);
  EXPECT_EQ(drawer.lines[1].color.alpha, 60);  // (120 + 1) * 128 >> 8
  EXPECT_EQ(drawer.lines[2].color.alpha, 60);
}

TEST_F(LineGraph, TheHintOfADraggedFrequencyLineIsTheValueNotThePosition) {
  MLineGraphVerticalLogFrequency graph;
  double value = 3.0;
  Attach(graph, value);
  // Setting the flag without a press shows that Draw alone supplies the hint.
  graph.SetFlags(PositionLine::kDragging, true);
  graph.Draw(editor, drawer);
  EXPECT_EQ(editor.infoText, MString("x=3.0000"));
}

TEST_F(LineGraph, WithoutAValueTheGraphDrawsNothingAndTakesNothing) {
  MLineGraphVerticalLogFrequency graph;
  // The transform is in place, so the missing value is the only thing that keeps the graph from
  // drawing.
  graph.UpdateTransform(editor);
  graph.SetFlags(PositionLine::kHighlighted, true);
  graph.Draw(editor, drawer);
  EXPECT_TRUE(drawer.lines.empty());
  EXPECT_TRUE(editor.infoText.IsEmpty());
  MCursor* custom = nullptr;
  // Column 10 is where position 0 would lie, so a missing value treated as the lowest one would be
  // caught here and by the events below.
  EXPECT_EQ(graph.GetCursor(editor, 10, 20, custom), -1);
  for (uint32_t type : {kInputLeftDown, kInputMove, kInputLeftUp})
    EXPECT_EQ(graph.ProcessInput(editor, At(type, 10)), 0) << type;
  EXPECT_FALSE(graph.HasFlags(PositionLine::kDragging));
}

}  // namespace
