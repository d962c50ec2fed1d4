// Bar graphs: the bars' layout and colours, painting values with the mouse,
// the zoom threshold, and the step types the step-sequencer graph writes.

#include "GraphTestSupport.h"
#include "foundation/threads/MEventProcessor.h"
#include "shapes/editor/MBarGraph.h"
#include "shapes/generator/MSignalGenerator.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using PlainBarGraph = MBarGraph<MBarGraphArrayWithCountBase<float, 256>>;
using StepGraph = MBarGraph<MStepSequencerGraphBase>;

// Keeps the items in delivery order, so when one sink listens to two events, as in
// StepSequencerGraph, a single list shows how they interleave.
class ItemSink : public MEventTarget {
 public:
  void OnItem(MOnItemParams<int32_t>& params) { items.push_back(params.item); }
  std::vector<int32_t> items;
};

// An event in root-window coordinates at the editor's point (x, y); the
// editor sits at (5, 7) in its window.
MInputEvent At(uint32_t type, int32_t x, int32_t y) { return MInputEvent{type, x + 5, y + 7}; }

// Four bars 0.5, 1, 0 and 0.25 in a 100 x 100 rectangle at (10, 20).
class BarGraph : public ::testing::Test {
 protected:
  // Rectangle edges are inclusive: columns 10 to 109 are 100 pixels, which gives four bars 25
  // pixels each.
  BarGraph() : drawer(200, 200) {
    editor.rect = {10, 20, 109, 119};
    editor.position = {5, 7};
    // The graph holds pointers into the fixture, so a test changes the bars by writing values or
    // count, without telling the graph.
    graph.values = values;
    graph.count = &count;
    drawer.colors[1] = Bgra(10, 20, 30, 255);
    // The graph posts only to a handler.
    graph.onValueChanged.AddHandler(&sink, &ItemSink::OnItem);
  }
  // Events that a test left pending are delivered here, while the sink still exists; the members
  // are destroyed after this body.
  ~BarGraph() override { GetGlobalEventProcessor().ProcessPendingEvents(); }

  float values[256] = {0.5f, 1.0f, 0.0f, 0.25f};
  int32_t count = 4;
  ItemSink sink;
  FakeGraphEditor editor;
  StyledDrawer drawer;
  // Declared last and so destroyed first, before the array and the count it points to.
  PlainBarGraph graph;
};

TEST_F(BarGraph, StartsInteractiveAndVisibleOverZeroToOne) {
  // The fixture's own graph already has its pointers set, so the initial state is read from a new
  // one.
  PlainBarGraph fresh;
  EXPECT_EQ(fresh.flags, MGraph::kInteractive | MGraph::kVisible);
  EXPECT_EQ(fresh.minimum, 0.0);
  EXPECT_EQ(fresh.maximum, 1.0);
  EXPECT_EQ(fresh.defaultValue, 0.0);
  EXPECT_EQ(fresh.values, nullptr);
  StepGraph steps;
  EXPECT_EQ(steps.flags, MGraph::kInteractive | MGraph::kVisible);
  // -1 stands for no current type: painting then leaves the generator's types alone.
  EXPECT_EQ(steps.currentType, -1);
  EXPECT_EQ(steps.target, nullptr);
}

TEST_F(BarGraph, BarsStandSideBySideFromTheDefaultToTheirValues) {
  graph.Draw(editor, drawer);
  const auto fills = drawer.Shapes(StyledDrawer::kFill);
  const auto outlines = drawer.Shapes(StyledDrawer::kOutline);
  ASSERT_EQ(fills.size(), 4u);
  ASSERT_EQ(outlines.size(), 4u);
  // 25 pixels per bar; value v at row 119 - trunc(100 v), 1 raised to the
  // top edge; a bar at the default is a one-pixel line.
  const MRect expected[4] = {{10, 69, 34, 119}, {35, 20, 59, 119}, {60, 119, 84, 119}, {85, 94, 109, 119}};
  // Bar 0 has its top at 119 - 50 = 69 and bar 3 at 119 - 25 = 94; bar 1 would reach 119 - 100 =
  // 19, one row above the rectangle, and is held at 20.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(fills[i].rect, expected[i]) << i;
    EXPECT_EQ(outlines[i].rect, expected[i]) << i;
    // Even bars alpha 100, odd ones 80; outlines in the draw colour itself.
    EXPECT_EQ(fills[i].color, Bgra(10, 20, 30, i % 2 == 0 ? 100 : 80)) << i;
    EXPECT_EQ(outlines[i].color, Bgra(10, 20, 30, 255)) << i;
  }
  // The pixels of the one-pixel line at the default are filled.
  EXPECT_NE(drawer.At(70, 119), MColor{});
  EXPECT_EQ(drawer.At(70, 118), MColor{});
}

TEST_F(BarGraph, DrawsInsideTheGraphRectangleAndGivesTheClipBack) {
  const MRect clip{0, 0, 60, 199};
  drawer.SetClipRect(clip);
  // 1.5 is above the maximum. Taken as it is, the top would lie at row 119 - 150 = -31, so row 19,
  // just above the rectangle, shows whether the bar is held inside.
  values[1] = 1.5f;
  graph.Draw(editor, drawer);
  EXPECT_EQ(drawer.GetClipRect(), clip);
  for (int x = 0; x < 200; ++x) {
    EXPECT_EQ(drawer.At(x, 19), MColor{}) << x;
    // Bar 3 covers row 100 in columns 85 to 109, inside the graph but outside the caller's clip.
    // Those pixels stay empty only if the graph narrows the given clip instead of replacing it.
    if (x > 60) {
      EXPECT_EQ(drawer.At(x, 100), MColor{}) << x;
    }
  }
  // A pixel in bar 1 inside both areas, so that the checks above cannot pass because nothing was
  // drawn.
  EXPECT_NE(drawer.At(40, 20), MColor{});
}

TEST_F(BarGraph, ANonInteractiveGraphDrawsFillsOnly) {
  graph.SetFlags(MGraph::kInteractive, false);
  graph.Draw(editor, drawer);
  EXPECT_EQ(drawer.Shapes(StyledDrawer::kFill).size(), 4u);
  EXPECT_TRUE(drawer.Shapes(StyledDrawer::kOutline).empty());
}

TEST_F(BarGraph, TheMouseSetsTheBarUnderThePointerOrResetsItToTheDefault) {
  graph.defaultValue = 0.3;
  struct Case {
    const char* what;
    MInputEvent event;
    uint32_t held;
    int32_t index;
    float value;
  };
  const uint32_t left = MGraphEditorInterface::kLeftHeld, right = MGraphEditorInterface::kRightHeld;
  // The index is trunc((x - 10) / 25) and the value (120 - y) / 100: the point (40, 60) gives bar
  // 1 and 0.6. The right-button cases use row 10, above the rectangle, where the left button would
  // paint 1, so 0.3 can come only from the default.
  const Case cases[] = {
      {"left press", At(kInputLeftDown, 40, 60), left, 1, 0.6f},
      {"drag with the left button", At(kInputMove, 90, 95), left, 3, 0.25f},
      {"left press above the top: the maximum", At(kInputLeftDown, 15, -30), left, 0, 1.0f},
      {"left press below the bottom: the minimum", At(kInputLeftDown, 15, 150), left, 0, 0.0f},
      {"right press: the default exactly", At(kInputRightDown, 65, 10), right, 2, 0.3f},
      {"drag with the right button", At(kInputMove, 15, 10), right, 0, 0.3f},
      {"drag with both: the left's", At(kInputMove, 15, 70), left | right, 0, 0.5f},
  };
  for (const Case& c : cases) {
    // The cases build on each other's results, so the other three bars are compared with their
    // state just before the event. The second case paints 0.25 over the same 0.25, and a repaint
    // and an event are still expected.
    float before[4];
    std::copy(values, values + 4, before);
    editor.held = c.held;
    editor.invalidations = 0;
    sink.items.clear();
    EXPECT_EQ(graph.ProcessInput(editor, c.event), 1) << c.what;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(values[i], i == c.index ? c.value : before[i]) << c.what << " " << i;
    EXPECT_EQ(editor.invalidations, 1) << c.what;
    // Handlers run only when the queue is pumped; without this the sink would still be empty at
    // the comparison.
    GetGlobalEventProcessor().ProcessPendingEvents();
    EXPECT_EQ(sink.items, std::vector<int32_t>{c.index}) << c.what;
  }
}

TEST_F(BarGraph, AZoomedViewShowsAndHitsItsPartOfTheBars) {
  // The right half: 200 pixels of range, 50 per bar, 100 scrolled away.
  editor.view.x0 = 0.5;
  graph.Draw(editor, drawer);
  const auto fills = drawer.Shapes(StyledDrawer::kFill);
  ASSERT_EQ(fills.size(), 4u);
  // This is -41: a bar scrolled out on the left is still passed to the drawer, with its rectangle
  // left of the graph.
  EXPECT_EQ(fills[0].rect.right, 10 - 100 + 50 - 1);
  EXPECT_EQ(fills[2].rect, (MRect{10, 119, 59, 119}));
  EXPECT_EQ(fills[3].rect, (MRect{60, 94, 109, 119}));

  editor.held = MGraphEditorInterface::kLeftHeld;
  // trunc((100 + 30) / 50) = 2.
  EXPECT_EQ(graph.ProcessInput(editor, At(kInputLeftDown, 40, 60)), 1);
  // Zooming in x leaves the vertical mapping alone, so row 60 still means 0.6.
  EXPECT_EQ(values[2], 0.6f);
  EXPECT_EQ(values[0], 0.5f);
}

TEST_F(BarGraph, OtherEventsPassAndClicksBesideTheBarsAreTakenWithoutAChange) {
  struct Case {
    const char* what;
    MInputEvent event;
    uint32_t held;
    int32_t answer;
  };
  // An answer of 1 means the event was taken, even if no bar changed. The wheel case holds the
  // left button, so the event's type alone must keep it from painting.
  const Case cases[] = {
      {"a move without a held button", At(kInputMove, 40, 40), 0, 0},
      {"a middle press", At(kInputMiddleDown, 40, 40), 0, 0},
      {"a left release", At(kInputLeftUp, 40, 40), 0, 0},
      {"a wheel turn", At(kInputWheel, 40, 40), MGraphEditorInterface::kLeftHeld, 0},
      // trunc(-40 / 25) = -1: left of the first bar.
      {"a press left of the first bar", At(kInputLeftDown, -30, 40), MGraphEditorInterface::kLeftHeld, 1},
      {"a press right of the last bar", At(kInputLeftDown, 110, 40), MGraphEditorInterface::kLeftHeld, 1},
  };
  for (const Case& c : cases) {
    editor.held = c.held;
    EXPECT_EQ(graph.ProcessInput(editor, c.event), c.answer) << c.what;
  }
  EXPECT_EQ(values[0], 0.5f);
  EXPECT_EQ(values[1], 1.0f);
  EXPECT_EQ(values[2], 0.0f);
  EXPECT_EQ(values[3], 0.25f);
  EXPECT_EQ(editor.invalidations, 0);
  // Read without pumping: a pending event would mean that one of the cases had posted a change.
  EXPECT_EQ(graph.onValueChanged.GetPendingCount(), 0);
}

TEST_F(BarGraph, BarsNarrowerThanTwoPixelsAreNeitherDrawnNorHit) {
  // 256 bars in 300 pixels: 1.17 pixels per bar.
  editor.rect = {0, 0, 299, 99};
  // With the editor at the window's origin both coordinate systems agree, so the events below are
  // built without At.
  editor.position = {0, 0};
  count = 256;
  editor.held = MGraphEditorInterface::kLeftHeld;
  struct Case {
    double x1;
    bool shown;
  };
  // 300 / 512 shows 2 pixels per bar exactly.
  const Case cases[] = {{1.0, false}, {0.5859376, false}, {0.5859375, true}, {0.25, true}};
  for (const Case& c : cases) {
    editor.view.x1 = c.x1;
    // The drawer collects shapes across calls, so each case starts with an empty list.
    drawer.shapes.clear();
    graph.Draw(editor, drawer);
    EXPECT_EQ(drawer.Shapes(StyledDrawer::kFill).size(), c.shown ? 256u : 0u) << c.x1;
    // Drawing and hitting must share one threshold; otherwise a press could change bars that are
    // not shown.
    EXPECT_EQ(graph.ProcessInput(editor, MInputEvent{kInputLeftDown, 1, 50}), c.shown ? 1 : 0) << c.x1;
  }
  // With no bars there is no width per bar to compute, so the press is passed on and nothing is
  // drawn.
  count = 0;
  drawer.shapes.clear();
  graph.Draw(editor, drawer);
  EXPECT_TRUE(drawer.shapes.empty());
  EXPECT_EQ(graph.ProcessInput(editor, MInputEvent{kInputLeftDown, 1, 50}), 0);
}

TEST(MBarGraph, DestroyingALabelledGraphDeletesItsLabels) {
  class Label : public MObject {
   public:
    explicit Label(int* deaths) : deaths_(deaths) {}
    ~Label() override { ++*deaths_; }

   private:
    int* deaths_;
  };
  // Declared outside the inner scope because the labels write to it while the graph is being
  // destroyed.
  int deaths = 0;
  {
    PlainBarGraph graph;
    // Adding hands the label over to the graph: nothing here deletes it, and exactly 3 deaths
    // means one deletion per label.
    for (int i = 0; i < 3; ++i) graph.axisLabels.Add(new Label(&deaths));
  }
  EXPECT_EQ(deaths, 3);
}

// Eight steps from -1 to 1 in a 160 x 100 rectangle at the window's origin,
// with a generator whose types are all 0.
class StepSequencerGraph : public ::testing::Test {
 protected:
  StepSequencerGraph() {
    editor.rect = {0, 0, 159, 99};
    graph.values = steps;
    graph.count = &count;
    graph.minimum = -1.0;
    graph.maximum = 1.0;
    graph.target = &generator;
    graph.notifier = &stepTypes;
    std::fill(generator.Types, generator.Types + MSignalGenerator::kMaxSteps, int8_t{0});
    // Both events go to the same sink, which makes the order between a step's type event and its
    // value event visible.
    stepTypes.AddHandler(&sink, &ItemSink::OnItem);
    graph.onValueChanged.AddHandler(&sink, &ItemSink::OnItem);
  }
  ~StepSequencerGraph() override { GetGlobalEventProcessor().ProcessPendingEvents(); }

  // A press on step 0, then a drag across steps 1 to 3 (20 pixels each).
  void PaintFirstFourSteps() {
    // A move paints only while a button is held, so the state is set before the events. The
    // columns 10, 30, 50 and 70 are the middles of the first four steps.
    editor.held = MGraphEditorInterface::kLeftHeld;
    graph.ProcessInput(editor, MInputEvent{kInputLeftDown, 10, 25});
    for (int32_t step = 1; step < 4; ++step) graph.ProcessInput(editor, MInputEvent{kInputMove, 20 * step + 10, 25});
  }

  float steps[MSignalGenerator::kMaxSteps] = {};
  int32_t count = 8;
  MSignalGenerator generator;
  ItemSink sink;
  MStepSequencerGraphBase::StepTypeEvent stepTypes;
  FakeGraphEditor editor;
  // Destroyed before the steps, the generator and the event it points to, which are declared above
  // it.
  StepGraph graph;
};

TEST_F(StepSequencerGraph, PaintingWritesTheCurrentTypeAndPostsOneEventPerStep) {
  graph.currentType = 3;
  PaintFirstFourSteps();
  for (int32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(generator.Types[i], i < 4 ? 3 : 0) << i;
    // Row 25 of 100 over -1..1: 1 - 25 / 50.
    EXPECT_EQ(steps[i], i < 4 ? 0.5f : 0.0f) << i;
  }
  // Counts the type events alone; the value events are pending in onValueChanged.
  EXPECT_EQ(stepTypes.GetPendingCount(), 4);
  // Each step's type event, then its value event.
  GetGlobalEventProcessor().ProcessPendingEvents();
  EXPECT_EQ(sink.items, (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 3, 3}));
}

TEST_F(StepSequencerGraph, WithoutACurrentTypeOnlyTheValuesChange) {
  PaintFirstFourSteps();
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(generator.Types[i], 0) << i;
  EXPECT_EQ(steps[3], 0.5f);
  EXPECT_EQ(stepTypes.GetPendingCount(), 0);
  // The values are still reported, so the missing type events come from the missing type and not
  // from missed presses.
  EXPECT_EQ(graph.onValueChanged.GetPendingCount(), 4);
}

TEST_F(StepSequencerGraph, CountsAndTypesAreHeldToTheGeneratorsSteps) {
  // 40 steps from a preset: only the 32 the arrays hold are drawn and hit.
  count = 40;
  // 320 pixels over 32 steps are 10 each, so column 315 is step 31. With 40 steps it would be step
  // 39, past the end of the arrays.
  editor.rect = {0, 0, 319, 99};
  StyledDrawer drawer(400, 120);
  graph.Draw(editor, drawer);
  EXPECT_EQ(drawer.Shapes(StyledDrawer::kFill).size(), 32u);

  // Beyond the last step type; what is written is the highest valid one, kStepTypeCount - 1.
  graph.currentType = 50;
  editor.held = MGraphEditorInterface::kLeftHeld;
  EXPECT_EQ(graph.ProcessInput(editor, MInputEvent{kInputLeftDown, 315, 25}), 1);
  EXPECT_EQ(generator.Types[31], MSignalGenerator::kStepTypeCount - 1);
  EXPECT_EQ(steps[31], 0.5f);

  // An index past the end lands on the last step, so 35 changes step 31 from 0.5 to -0.5.
  graph.SetStep(35, -0.5);
  EXPECT_EQ(steps[31], -0.5f);
}

}  // namespace
