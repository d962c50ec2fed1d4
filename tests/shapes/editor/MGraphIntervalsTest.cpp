// The interval graph: its start state, one column as DrawInterval draws it,
// its labels' layout, and the clearing of its lists.

#include "GraphTestSupport.h"
#include "shapes/editor/MGraphIntervals.h"
#include "values/MValueNumber.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A value 0..1 that counts its deaths.
class CountedValue : public MValueNumber<double, double, 0, 0> {
 public:
  // The position goes in by value and is limited to 0.0 to 1.0. deaths may be null when nobody
  // counts; otherwise the integer must outlive the value, because the destructor writes to it.
  CountedValue(double position, int* deaths)
      : MValueNumber(MValueLink<double>::Holding(position), 0.0, 1.0), deaths_(deaths) {}
  ~CountedValue() override {
    if (deaths_ != nullptr) ++*deaths_;
  }

 private:
  int* deaths_;
};

// A content of a fixed size whose drawing notes its name and rectangle.
class FixedSizeDrawing : public MContentDrawer {
 public:
  struct Drawn {
    std::string name;
    MRect rect;
  };
  // The log is borrowed, not owned, so the vector must outlive each content that holds this
  // drawer.
  FixedSizeDrawing(int32_t width, int32_t height, std::string name, std::vector<Drawn>* log)
      : width_(width), height_(height), name_(std::move(name)), log_(log) {}
  // The copy keeps the same log pointer, so drawings made through a clone land in the same vector
  // as those of the source.
  MContentDrawer* Clone() const override { return new FixedSizeDrawing(*this); }
  void Draw(const MContentRef&, MDrawer&, const MRect& rect) override { log_->push_back({name_, rect}); }
  // Both sizes are given whatever the content, which lets the tests compute label rectangles by
  // hand.
  void ComputeSize(const MContentRef&, MDrawer&, int32_t& width, int32_t& height) override {
    width = width_;
    height = height_;
  }
  int32_t WidthForHeight(const MContentRef&, MDrawer&, int32_t) override { return width_; }
  int32_t HeightForWidth(const MContentRef&, MDrawer&, int32_t, int32_t*) override { return height_; }

 private:
  int32_t width_, height_;
  std::string name_;
  std::vector<Drawn>* log_;
};

MContentRef Fixed(int32_t width, int32_t height, const std::string& name, std::vector<FixedSizeDrawing::Drawn>* log) {
  MContentRef content;
  content.GetWritableData().SetCustomDrawer(new FixedSizeDrawing(width, height, name, log), true);
  return content;
}

// Three intervals over two boundaries at 0.25 and 0.75, values 0.5, in a
// rectangle 300 wide and 100 high at (10, 20).
class IntervalGraph : public ::testing::Test {
 protected:
  // UpdateTransform comes last because it needs the editor's rectangle, and without it
  // DrawInterval draws nothing.
  IntervalGraph() : drawer(400, 200) {
    // Right and bottom name the last column and row: 300 columns from 10 end at 309. Values
    // therefore map over 299 pixels across and 99 down.
    editor.rect = {10, 20, 309, 119};
    // The boundaries go in from low to high. They land on columns 10 + 0.25 * 299 = 84.75 and 10 +
    // 0.75 * 299 = 234.25, the edges that the tests pass to DrawInterval.
    for (double at : {0.25, 0.75}) {
      auto* boundary = new MGraphIntervals::Boundary;
      boundary->value = new CountedValue(at, &deaths);
      graph.boundaries.Add(boundary);
    }
    // One interval more than there are boundaries: the first starts at 0 and the last ends at 1.
    for (int i = 0; i < 3; ++i) {
      auto* interval = new MGraphIntervals::Interval;
      interval->value = new CountedValue(0.5, &deaths);
      graph.intervals.Add(interval);
    }
    graph.UpdateTransform(editor);
    drawer.colors[1] = Bgra(1, 2, 3, 255);
  }

  // Both contents have the same size and differ only in the suffix of their name, so the log shows
  // which state was drawn. The interval's list owns the label; the returned pointer is only for
  // looking at its rectangle and contents, and is dead once the list is cleared.
  MTwoStateContent* AddLabel(int32_t interval, uint8_t placement, int32_t width, int32_t height, const char* name,
                             bool on = false) {
    auto* label = new MTwoStateContent(nullptr, on, Fixed(width, height, std::string(name) + " off", &drawn),
                                       Fixed(width, height, std::string(name) + " on", &drawn), placement);
    graph.intervals[interval]->labels.Add(label);
    return label;
  }

  // Members die in reverse order, so the graph goes before deaths and drawn. Its values still
  // count into deaths while they are deleted, and its labels' drawers still point to drawn.
  int deaths = 0;
  std::vector<FixedSizeDrawing::Drawn> drawn;
  FakeGraphEditor editor;
  StyledDrawer drawer;
  MGraphIntervals graph;
};

TEST_F(IntervalGraph, StartsSelectableByClickWithNothingSelectedOrDragged) {
  MGraphIntervals fresh;
  EXPECT_EQ(fresh.flags, MGraph::kInteractive | MGraph::kVisible | MGraphIntervals::kSelectByClick);
  EXPECT_EQ(fresh.selection, &fresh.selectionStore);
  EXPECT_EQ(*fresh.selection, -1);
  EXPECT_EQ(fresh.selectionChanged, 1);
  EXPECT_EQ(fresh.baseline, 0.0);
  EXPECT_EQ(fresh.boundaryDrag, -1);
  EXPECT_EQ(fresh.valueDrag, -1);
  EXPECT_EQ(fresh.intervalDrag, -1);

  // An owner's own index takes the writes.
  int32_t owned = 4;
  fresh.selection = &owned;
  // The counter starts at 1, so it is zeroed here to make the 1 below come from SetSelection.
  fresh.selectionChanged = 0;
  fresh.SetSelection(2);
  EXPECT_EQ(owned, 2);
  // The write went through the pointer alone; the graph's own store keeps its start value.
  EXPECT_EQ(fresh.selectionStore, -1);
  EXPECT_EQ(fresh.selectionChanged, 1);
}

TEST_F(IntervalGraph, IntervalsRunFromBoundaryToBoundary) {
  const double expected[3][2] = {{0.0, 0.25}, {0.25, 0.75}, {0.75, 1.0}};
  for (int32_t i = 0; i < 3; ++i) {
    // Neither -1 is a possible extent, so an output left unwritten fails the comparison.
    double from = -1, to = -1;
    graph.GetIntervalExtent(i, from, to);
    EXPECT_EQ(from, expected[i][0]) << i;
    EXPECT_EQ(to, expected[i][1]) << i;
  }
}

TEST_F(IntervalGraph, OnlyTheMiddleIntervalGetsTheCentreDot) {
  // The fractions 0, 0.25, 0.75 and 1 of the 299 pixels, counted from column 10.
  const double edges[4] = {10.0, 84.75, 234.25, 309.0};
  for (int32_t i = 0; i < 3; ++i)
    graph.DrawInterval(editor, drawer, Bgra(0, 0, 255, 255), i, edges[i], edges[i + 1], false);
  // All three intervals were drawn into the same drawer, so a single disc means that the two outer
  // ones added none. Interval 1 is the one with a boundary on each side.
  const auto discs = drawer.Shapes(StyledDrawer::kDisc);
  ASSERT_EQ(discs.size(), 1u);
  // At trunc((84.75 + 234.25) / 2) on the baseline's row, the bottom edge.
  EXPECT_EQ(discs[0].rect, (MRect{159, 119, 2, 0}));
  // The dot takes style colour 1, not the blue handed to DrawInterval.
  EXPECT_EQ(discs[0].color, Bgra(1, 2, 3, 255));
}

TEST_F(IntervalGraph, TheBarSpansTheColumnFromTheBaselineToTheValueInAFractionOfItsAlpha) {
  struct Case {
    uint8_t alpha;
    bool highlighted;
    uint8_t filled;
  };
  // The results fit (alpha + 1) * 200 >> 8 when highlighted and (alpha + 1) * 60 >> 8 otherwise.
  // Alpha 127 tells the rounding apart: 128 * 200 >> 8 is 100, while 127 * 200 / 255 would
  // truncate to 99.
  const Case cases[] = {{255, true, 200}, {255, false, 60}, {0, true, 0}, {0, false, 0}, {127, true, 100}};
  for (const Case& c : cases) {
    drawer.shapes.clear();
    // The fractional edges are truncated, 10.7 to 10 and 84.2 to 84, as is the value's row, 69.5
    // to 69.
    graph.DrawInterval(editor, drawer, Bgra(40, 50, 60, c.alpha), 0, 10.7, 84.2, c.highlighted);
    const auto fills = drawer.Shapes(StyledDrawer::kFill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].color, Bgra(40, 50, 60, c.filled)) << int{c.alpha} << " " << c.highlighted;
    // Value 0.5 lies at 119 - 0.5 * 99 = 69.5.
    EXPECT_EQ(fills[0].rect, (MRect{10, 69, 84, 119}));
  }
  // Reversed edges and a baseline above the value are put in order.
  drawer.shapes.clear();
  // Baseline 1.0 lies on the top edge, row 20, so the bar now hangs from there down to the value's
  // row 69.
  graph.baseline = 1.0;
  graph.DrawInterval(editor, drawer, Bgra(40, 50, 60, 255), 0, 84.2, 10.7, false);
  EXPECT_EQ(drawer.Shapes(StyledDrawer::kFill).at(0).rect, (MRect{10, 20, 84, 69}));
}

TEST_F(IntervalGraph, AColumnWithoutValueOrWithoutTransformDrawsNoBar) {
  // The interval owns its value, so it is deleted by hand before the pointer is cleared; the null
  // then keeps the graph from deleting it again.
  delete graph.intervals[0]->value;
  graph.intervals[0]->value = nullptr;
  graph.DrawInterval(editor, drawer, Bgra(0, 0, 0, 255), 0, 10, 80, false);
  EXPECT_TRUE(drawer.Shapes(StyledDrawer::kFill).empty());

  // UpdateTransform is never called on this graph. Its interval does have a value, so the missing
  // transform alone keeps the drawer empty.
  MGraphIntervals unplaced;
  unplaced.intervals.Add(new MGraphIntervals::Interval);
  unplaced.intervals[0]->value = new CountedValue(0.5, nullptr);
  unplaced.DrawInterval(editor, drawer, Bgra(0, 0, 0, 255), 0, 10, 80, false);
  EXPECT_TRUE(drawer.shapes.empty());
}

TEST_F(IntervalGraph, AnIntervalWithoutColourTakesTheGraphsDrawColour) {
  drawer.colors[1] = Bgra(9, 8, 7, 150);
  // Alpha 0 is what marks an interval as having no colour; its blue, green and red are then
  // ignored. Any other alpha, such as the 40 below, keeps the interval's own colour.
  graph.intervals[1]->color = Bgra(10, 20, 30, 0);
  graph.intervals[2]->color = Bgra(10, 20, 30, 40);
  EXPECT_EQ(graph.GetIntervalColor(1, editor, drawer), Bgra(9, 8, 7, 150));
  EXPECT_EQ(graph.GetIntervalColor(2, editor, drawer), Bgra(10, 20, 30, 40));
}

TEST_F(IntervalGraph, TopAlignedLabelsStackDownwardsThreePixelsApart) {
  // H = 12, the larger height; W = 20, the larger width.
  MTwoStateContent* first = AddLabel(1, MGraphIntervals::kLabelLeft | MGraphIntervals::kLabelTop, 20, 10, "first");
  MTwoStateContent* second =
      AddLabel(1, MGraphIntervals::kLabelLeft | MGraphIntervals::kLabelTop, 16, 12, "second", true);
  graph.DrawInterval(editor, drawer, Bgra(0, 0, 0, 255), 1, 84.75, 234.25, false);
  // The area starts three pixels inside the column and the rectangle: 84 + 3 = 87 and 20 + 3 = 23.
  // The label is only 10 high itself but gets the common height, 23 + 12 = 35.
  EXPECT_EQ(first->rect, (MRect{87, 23, 107, 35}));
  EXPECT_EQ(second->rect.top - first->rect.top, 12 + 3);
  EXPECT_EQ(second->rect, (MRect{87, 38, 107, 50}));
  // The on content for a label whose state is on.
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].name, "first off");
  EXPECT_EQ(drawn[1].name, "second on");
}

TEST_F(IntervalGraph, LabelsArePlacedByTheirBitsInTwoStacks) {
  struct Case {
    const char* what;
    std::vector<uint8_t> placements;
    std::vector<MRect> rects;
  };
  // Interval 1's label area: 87..231 across, 23..116 down; W 21, H 10.
  const uint8_t left = MGraphIntervals::kLabelLeft, right = MGraphIntervals::kLabelRight;
  const uint8_t top = MGraphIntervals::kLabelTop, bottom = MGraphIntervals::kLabelBottom;
  // Labels with the right bit keep their own top and bottom limits; the others share a second
  // pair, centred ones included. In the fourth case the centred label at 65 moves the shared
  // bottom to 65 - 3 = 62, so the next one lies at 23 + (62 - 23 - 10 + 1) / 2 = 38.
  // Bottom-aligned labels start at 116 - 10 = 106, and the next at 106 - 3 - 10 = 93.
  const Case cases[] = {
      {"right and left stack apart",
       {uint8_t(right | top), uint8_t(left | top)},
       {{210, 23, 231, 33}, {87, 23, 108, 33}}},
      {"bottom-aligned stack upwards",
       {uint8_t(left | bottom), uint8_t(left | bottom)},
       {{87, 106, 108, 116}, {87, 93, 108, 103}}},
      // 87 + (231 - 87 - 21 + 1) / 2 and 23 + (116 - 23 - 10 + 1) / 2.
      {"centred both ways", {0}, {{149, 65, 170, 75}}},
      {"a centred label moves the bottom", {0, uint8_t(left)}, {{149, 65, 170, 75}, {87, 38, 108, 48}}},
      {"top then bottom share the area",
       {uint8_t(right | top), uint8_t(right | bottom)},
       {{210, 23, 231, 33}, {210, 106, 231, 116}}},
  };
  for (const Case& c : cases) {
    // Labels left from the previous case would take up room in the stacks and shift the new ones.
    graph.intervals[1]->labels.Clear();
    std::vector<MTwoStateContent*> labels;
    for (uint8_t placement : c.placements) labels.push_back(AddLabel(1, placement, 21, 10, "label"));
    graph.DrawInterval(editor, drawer, Bgra(0, 0, 0, 255), 1, 84.75, 234.25, false);
    for (size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(labels[i]->rect, c.rects[i]) << c.what << " " << i;
  }
}

TEST_F(IntervalGraph, AColumnNarrowerThanTheSpacingStillPlacesAndDrawsItsLabels) {
  MTwoStateContent* label = AddLabel(0, MGraphIntervals::kLabelLeft | MGraphIntervals::kLabelTop, 8, 6, "narrow");
  graph.DrawInterval(editor, drawer, Bgra(0, 0, 0, 255), 0, 40.0, 44.0, false);
  // Area 43..41 across: reversed, used as it is.
  EXPECT_EQ(label->rect, (MRect{43, 23, 51, 29}));
  EXPECT_EQ(drawn.size(), 1u);
}

TEST_F(IntervalGraph, ClearingReleasesTheLabelsContentsAndDeletesTheValues) {
  MTwoStateContent* label = AddLabel(2, 0, 8, 6, "label");
  // These copies are taken while the label still exists. Each adds a reference, which makes the
  // count 2 now and lets it be read after the label is gone.
  const MContentRef off = label->off, on = label->on;
  EXPECT_EQ(off.GetRefCount(), 2);
  MGraphIntervals::ClearIntervals(graph.intervals[2]->labels);
  EXPECT_EQ(graph.intervals[2]->labels.GetCount(), 0);
  // The array itself is released, not just emptied.
  EXPECT_EQ(graph.intervals[2]->labels.GetCapacity(), 0);
  EXPECT_EQ(off.GetRefCount(), 1);
  EXPECT_EQ(on.GetRefCount(), 1);

  // Label lists already empty: only the records and the array go.
  MGraphIntervals::ClearGroups(graph.intervals);
  EXPECT_EQ(graph.intervals.GetCount(), 0);
  EXPECT_EQ(graph.intervals.GetCapacity(), 0);
  // One death for each interval's value; the two boundaries keep theirs until the fixture's graph
  // is destroyed.
  EXPECT_EQ(deaths, 3);
}

TEST(MGraphIntervals, DestroyingTheGraphFreesItsBoundariesIntervalsAndLabels) {
  int deaths = 0;
  std::vector<FixedSizeDrawing::Drawn> drawn;
  // Declared outside the block so that they outlive the graph and can show that only their own
  // reference is left.
  MContentRef off, on;
  {
    MGraphIntervals graph;
    auto* boundary = new MGraphIntervals::Boundary;
    boundary->value = new CountedValue(0.5, &deaths);
    graph.boundaries.Add(boundary);
    for (int i = 0; i < 2; ++i) {
      auto* interval = new MGraphIntervals::Interval;
      interval->value = new CountedValue(0.5, &deaths);
      interval->labels.Add(
          new MTwoStateContent(nullptr, false, Fixed(4, 4, "off", &drawn), Fixed(4, 4, "on", &drawn), 0));
      graph.intervals.Add(interval);
    }
    // Taken from the second interval, so the check reaches beyond the first element of the list.
    off = graph.intervals[1]->labels[0]->off;
    on = graph.intervals[1]->labels[0]->on;
  }
  // One boundary value and two interval values.
  EXPECT_EQ(deaths, 3);
  EXPECT_EQ(off.GetRefCount(), 1);
  EXPECT_EQ(on.GetRefCount(), 1);
}

}  // namespace
