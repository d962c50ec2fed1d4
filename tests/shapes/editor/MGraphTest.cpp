// The graph base: its draw colour, its flags as the editor's passes read
// them, the transform of the ranged graphs, and the pull-point list.

#include "GraphTestSupport.h"
#include "shapes/editor/MGraph.h"
#include "shapes/editor/MGraphWithRanges.h"
#include "shapes/editor/MPullPointList.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(MGraph, StartsInteractiveAndVisibleInTheStyleColourWithTheBaseAnswers) {
  MGraph graph;
  EXPECT_EQ(graph.flags, 3u);
  EXPECT_EQ(graph.colorNumber, 1);
  EXPECT_EQ(graph.ownColor.alpha, 0);
  EXPECT_EQ(graph.opacity, 1.0f);
  EXPECT_EQ(graph.overlayPainter, nullptr);

  FakeGraphEditor editor;
  // The -7 differs from each expected answer, so an output that GetRange leaves alone is noticed.
  double range[4] = {-7, -7, -7, -7};
  graph.GetRange(range[0], range[1], range[2], range[3]);
  EXPECT_EQ(range[0], 0.0);
  EXPECT_EQ(range[1], 1.0);
  EXPECT_EQ(range[2], 0.0);
  EXPECT_EQ(range[3], 1.0);
  // Zero means that the input was not taken, and -1 below that the graph asks for no cursor. Both
  // let the editor go on to the next graph.
  EXPECT_EQ(graph.ProcessInput(editor, MInputEvent{kInputLeftDown, 5, 5}), 0);
  MCursor* custom = nullptr;
  EXPECT_EQ(graph.GetCursor(editor, 5, 5, custom), -1);
}

// The own colour counts only if its alpha is not 0. The chosen alpha is then multiplied by the
// opacity, truncated and kept within 1 to 255: 200 * 2 = 400 becomes 255, 101 * 0.5 = 50.5 becomes
// 50, and a product of 0 or less becomes 1.
TEST(MGraph, DrawColourIsTheOwnOrTheStyleColourWithTheOpacityInItsAlpha) {
  struct Case {
    const char* what;
    MColor own;
    int32_t colorNumber;
    float opacity;
    MColor expected;
  };
  // Style colour 1 is (1, 2, 3, 200), style colour 3 (7, 8, 9, 100).
  const Case cases[] = {
      {"own alpha 0: the style colour, own BGR ignored", Bgra(10, 20, 30, 0), 1, 1.0f, Bgra(1, 2, 3, 200)},
      {"own colour with alpha", Bgra(10, 20, 30, 128), 1, 1.0f, Bgra(10, 20, 30, 128)},
      {"another style colour number", Bgra(0, 0, 0, 0), 3, 1.0f, Bgra(7, 8, 9, 100)},
      {"opacity 2 clamps at 255", Bgra(0, 0, 0, 0), 1, 2.0f, Bgra(1, 2, 3, 255)},
      {"opacity 0 gives alpha 1", Bgra(0, 0, 0, 0), 1, 0.0f, Bgra(1, 2, 3, 1)},
      {"a negative opacity gives alpha 1", Bgra(10, 20, 30, 128), 1, -3.0f, Bgra(10, 20, 30, 1)},
      {"the product is truncated", Bgra(10, 20, 30, 101), 1, 0.5f, Bgra(10, 20, 30, 50)},
  };
  FakeGraphEditor editor;
  StyledDrawer drawer(4, 4);
  // The two style colours differ in each channel, so a result shows which number was looked up.
  drawer.colors[1] = Bgra(1, 2, 3, 200);
  drawer.colors[3] = Bgra(7, 8, 9, 100);
  for (const Case& c : cases) {
    MGraph graph;
    graph.ownColor = c.own;
    graph.colorNumber = c.colorNumber;
    graph.opacity = c.opacity;
    EXPECT_EQ(graph.GetDrawColor(editor, drawer), c.expected) << c.what;
  }
}

// Notes every call of the editor's passes under its name.
class NotingGraph : public MGraph {
 public:
  // taken and cursor are the fixed answers to ProcessInput and GetCursor; the defaults 0 and -1
  // let the editor pass on to the next graph. The log is borrowed, and graphs may share one to
  // show the order of their calls.
  NotingGraph(char name, uint32_t graphFlags, std::string* log, int32_t taken = 0, int32_t cursor = -1)
      : name_(name), log_(log), taken_(taken), cursor_(cursor) {
    flags = graphFlags;
  }
  void Draw(MGraphEditorInterface&, MDrawer&) override { *log_ += name_; }
  int32_t ProcessInput(MGraphEditorInterface&, const MInputEvent&) override {
    *log_ += name_;
    return taken_;
  }
  int32_t GetCursor(MGraphEditorInterface&, int32_t, int32_t, MCursor*&) override {
    *log_ += name_;
    return cursor_;
  }

 private:
  char name_;
  std::string* log_;
  int32_t taken_, cursor_;
};

TEST(MGraph, TheEditorsPassesFollowTheVisibleInteractiveAndOverlayFlags) {
  struct Case {
    const char* what;
    uint32_t flags;
    bool drawn;
    bool asked;  // for input and for a cursor
  };
  // Drawing needs kVisible and no kOwnOverlay. Input and cursor need kInteractive and kVisible
  // together, and kOwnOverlay does not keep them away. kTopLayer changes neither answer, only the
  // order of painting.
  const Case cases[] = {
      {"visible, not interactive", MGraph::kVisible, true, false},
      {"interactive, not visible", MGraph::kInteractive, false, false},
      {"interactive and visible", MGraph::kInteractive | MGraph::kVisible, true, true},
      {"own overlay", MGraph::kInteractive | MGraph::kVisible | MGraph::kOwnOverlay, false, true},
      {"own overlay, not interactive", MGraph::kVisible | MGraph::kOwnOverlay, false, false},
      {"top layer", MGraph::kInteractive | MGraph::kVisible | MGraph::kTopLayer, true, true},
      {"no flags", 0, false, false},
  };
  FakeGraphEditor editor;
  StyledDrawer drawer(4, 4);
  for (const Case& c : cases) {
    // One log for each pass, so a call in one cannot pass for a call in another.
    std::string drawn, offered, asked;
    NotingGraph graph('g', c.flags, &drawn);
    MGraph* graphs[] = {&graph};
    DrawGraphs(graphs, editor, drawer);
    EXPECT_EQ(!drawn.empty(), c.drawn) << c.what;

    // This graph takes whatever it is offered, so a result of 0 means that it was never asked.
    NotingGraph input('g', c.flags, &offered, 1);
    MGraph* inputs[] = {&input};
    EXPECT_EQ(OfferInputToGraphs(inputs, editor, MInputEvent{kInputLeftDown, 1, 1}), c.asked ? 1 : 0) << c.what;
    EXPECT_EQ(!offered.empty(), c.asked) << c.what;

    // Cursor 12 differs from the -1 that stands for no answer, so the result tells whether the
    // graph was reached.
    NotingGraph cursor('g', c.flags, &asked, 0, 12);
    MGraph* cursors[] = {&cursor};
    MCursor* custom = nullptr;
    EXPECT_EQ(AskGraphsForCursor(cursors, editor, 1, 1, custom), c.asked ? 12 : -1) << c.what;
    EXPECT_EQ(!asked.empty(), c.asked) << c.what;
  }
}

TEST(MGraph, TheEditorPaintsLastToFirstTopLayerLastAndAsksFirstToLastUntilOneAnswers) {
  std::string log;
  const uint32_t shown = MGraph::kInteractive | MGraph::kVisible;
  // The answers are spread so that each pass stops at a different graph: b is the first to take
  // input and c the first to name a cursor. d would answer both, but lies behind them.
  NotingGraph a('a', shown, &log, 0, -1), b('b', shown | MGraph::kTopLayer, &log, 2, -1), c('c', shown, &log, 0, 7),
      d('d', shown, &log, 1, 3);
  MGraph* graphs[] = {&a, &b, &c, &d};
  FakeGraphEditor editor;
  StyledDrawer drawer(4, 4);

  DrawGraphs(graphs, editor, drawer);
  // The graphs outside the top layer are painted from the last to the first, d, c, a; then b
  // follows on top of them.
  EXPECT_EQ(log, "dcab");
  log.clear();
  EXPECT_EQ(OfferInputToGraphs(graphs, editor, MInputEvent{kInputMove, 1, 1}), 2);
  // The top layer has no say in the order of asking: a comes first and passes with 0, then b takes
  // the event with 2, and c and d are not asked.
  EXPECT_EQ(log, "ab");
  log.clear();
  MCursor* custom = nullptr;
  EXPECT_EQ(AskGraphsForCursor(graphs, editor, 1, 1, custom), 7);
  // Both a and b answer -1, so the search goes on to c and ends there with 7; the 3 of d is not
  // reached.
  EXPECT_EQ(log, "abc");
}

using RangedGraph = MGraphWithRanges<MGraphWithRangesBase<0, 1, 0, 1>>;

TEST(MGraphWithRanges, MapsValuesToTheEditorsPixelsAndBack) {
  struct Case {
    // The part of the range that fills the rectangle, as from and to across, then from and to
    // upwards. With 0.5 to 1.0 across, value 0.75 lies halfway, at 10 + 100 * 0.5 = 60; with 0.0
    // to 0.5 upwards, 0.25 lies at 120 - 100 * 0.5 = 70.
    MGraphEditorInterface::VisibleFractions view;
    MVector2DT<double> value, pixel;
  };
  // The rectangle runs from 10 to 110 across and from 20 to 120 down;
  // values grow upwards from the bottom edge.
  const Case cases[] = {
      {{0.0, 1.0, 0.0, 1.0}, {0.5, 0.5}, {60.0, 70.0}},     {{0.0, 1.0, 0.0, 1.0}, {0.25, 0.25}, {35.0, 95.0}},
      {{0.0, 1.0, 0.0, 1.0}, {0.0, 1.0}, {10.0, 20.0}},     {{0.5, 1.0, 0.0, 0.5}, {0.75, 0.25}, {60.0, 70.0}},
      {{0.25, 0.75, 0.5, 1.0}, {0.25, 0.5}, {10.0, 120.0}},
  };
  FakeGraphEditor editor;
  editor.rect = {10, 20, 110, 120};
  for (const Case& c : cases) {
    RangedGraph graph;
    editor.view = c.view;
    graph.UpdateTransform(editor);
    ASSERT_TRUE(graph.HasTransform());
    const MVector2DT<double> pixel = graph.ValueToPixel(c.value);
    EXPECT_DOUBLE_EQ(pixel.x, c.pixel.x);
    EXPECT_DOUBLE_EQ(pixel.y, c.pixel.y);
    // The way back starts from the expected pixel, not the computed one, so an error in one
    // direction cannot cancel one in the other.
    const MVector2DT<double> value = graph.PixelToValue(c.pixel);
    EXPECT_DOUBLE_EQ(value.x, c.value.x);
    EXPECT_DOUBLE_EQ(value.y, c.value.y);
  }
  RangedGraph graph;
  // A default view shows the whole range: 0.5 falls in the middle of the 100 pixels.
  editor.view = {};
  graph.UpdateTransform(editor);
  EXPECT_DOUBLE_EQ(graph.XToPixel(0.5), 60.0);
  EXPECT_DOUBLE_EQ(graph.PixelToX(35.0), 0.25);
  // Rows count downwards while values grow upwards, hence the minus sign. unitsPerPixelY is the
  // reciprocal, 1 / -100.
  EXPECT_DOUBLE_EQ(graph.transform.pixelsPerUnitY, -100.0);
  EXPECT_DOUBLE_EQ(graph.transform.unitsPerPixelY, -0.01);
  EXPECT_DOUBLE_EQ(graph.transform.inverseRangeX, 1.0);
  EXPECT_EQ(graph.transform.maxY, 1.0);
}

TEST(MGraphWithRanges, AViewOrRectangleWithoutWidthKeepsTheTransformAndDrawsNothing) {
  FakeGraphEditor editor;
  editor.rect = {10, 20, 110, 120};
  RangedGraph graph;
  EXPECT_FALSE(graph.HasTransform());
  graph.UpdateTransform(editor);
  ASSERT_TRUE(graph.HasTransform());
  // A copy, because the calls below work on the same graph.
  const RangedGraph::Transform before = graph.transform;

  struct Case {
    const char* what;
    MRect rect;
    MGraphEditorInterface::VisibleFractions view;
  };
  // Each case makes one divisor zero: a view that starts where it ends, or a rectangle whose right
  // equals its left or whose bottom equals its top.
  const Case cases[] = {
      {"visible width 0", {10, 20, 110, 120}, {0.5, 0.5, 0.0, 1.0}},
      {"visible height 0", {10, 20, 110, 120}, {0.0, 1.0, 0.25, 0.25}},
      {"one pixel column", {10, 20, 10, 120}, {}},
      {"one pixel row", {10, 20, 110, 20}, {}},
  };
  for (const Case& c : cases) {
    editor.rect = c.rect;
    editor.view = c.view;
    graph.UpdateTransform(editor);
    EXPECT_FALSE(graph.HasTransform()) << c.what;
    // Only the answer of HasTransform changes; the numbers of the last good update stay in place.
    // Callers therefore have to ask HasTransform rather than look at the numbers.
    EXPECT_EQ(graph.transform.pixelsPerUnitX, before.pixelsPerUnitX) << c.what;
    EXPECT_EQ(graph.transform.pixelsPerUnitY, before.pixelsPerUnitY) << c.what;
    EXPECT_EQ(graph.transform.offsetX, before.offsetX) << c.what;
  }
  // A later update with a proper rectangle and view makes the graph usable again.
  editor.rect = {10, 20, 110, 120};
  editor.view = {};
  graph.UpdateTransform(editor);
  EXPECT_TRUE(graph.HasTransform());
}

struct CountedPoint {
  // deaths must not be null here, as the destructor writes to it without a check.
  explicit CountedPoint(int* deaths) : deaths(deaths) {}
  ~CountedPoint() { ++*deaths; }
  int* deaths;
};

TEST(MPullPointList, DestroyingTheListDeletesEveryPoint) {
  int deaths = 0;
  {
    // The inner block ends the list's life before the count is read. The list owns the points
    // given to Add, so the test deletes none itself.
    MPullPointList<CountedPoint> list;
    for (int i = 0; i < 5; ++i) list.Add(new CountedPoint(&deaths));
  }
  EXPECT_EQ(deaths, 5);
}

}  // namespace
