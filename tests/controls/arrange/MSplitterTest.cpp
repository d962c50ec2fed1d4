/*
 * Checks how a splitter shares its space among columns and rows, how bars are hit, dragged and
 * drawn, and how sizes are saved and loaded. The first tests call the sizing functions directly on
 * plain entry lists. The later ones go through a fixture that puts a splitter into a window, lays
 * it out, sends input to the root control and then reads positions, sizes or recorded bars. A
 * layout has to follow a change of size or ratios before positions are read, and a press has to
 * come before the moves that drag a bar. Bar sizes are fixed by the fixture's style, so expected
 * numbers can be worked out by hand.
 */
#include "controls/arrange/MSplitter.h"
#include "controls/core/ControlFixture.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/MDrawer.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

// The two bar sizes differ on purpose of the sums below: an expected width or height computed with
// the bar of the wrong direction would not match.
constexpr int32_t kColumnBar = 4;  // "vsplittersize"
constexpr int32_t kRowBar = 6;     // "hsplittersize"

// Fixed bar sizes; records the bars it is asked to draw.
class SplitterStyle : public RecordingStyle {
 public:
  struct Bar {
    MRect rect;
    int32_t kind;
    bool pressed;
  };
  int32_t GetMetric(MStdMetric metric) override {
    if (metric == MStdMetric::VSplitterSize) return kColumnBar;
    if (metric == MStdMetric::HSplitterSize) return kRowBar;
    return RecordingStyle::GetMetric(metric);
  }
  // Draws nothing and keeps the arguments in call order, so a test can check both the rectangles
  // and the sequence of the bars.
  void DrawSplitterBar(MControlBase&, MDrawer&, const MRect& rect, int32_t kind, bool pressed) override {
    bars.push_back({rect, kind, pressed});
  }
  std::vector<Bar> bars;
};

// Narrows each character to a char, which is enough for the plain English texts and numbers
// compared here but would lose anything outside that range.
std::string Text(const MString& text) {
  std::string out;
  for (int32_t i = 0; i < text.GetLength(); ++i) out += static_cast<char>(text[i]);
  return out;
}

std::vector<double> Sizes(const MSplitter::EntryList& list) {
  std::vector<double> out;
  for (const MSplitter::Entry& entry : list) out.push_back(entry.size);
  return out;
}

// Pairs the two vectors by index and takes the count from the sizes, so there must be at least as
// many minimums as sizes.
MSplitter::EntryList Entries(const std::vector<double>& sizes, const std::vector<int32_t>& minimums) {
  MSplitter::EntryList list;
  for (size_t i = 0; i < sizes.size(); ++i) list.Add({sizes[i], minimums[i]});
  return list;
}

// A window whose only child is a splitter at (0, 0) filling it; no frames,
// so control, client and window coordinates agree.
class SplitterTest : public ControlTest {
 protected:
  // The style is a member declared before the root, so it is destroyed after the root that points
  // to it.
  SplitterTest() { root.style = &look; }
  // The body of a destructor runs before the members are destroyed, so events still queued are
  // handled while the root and the style exist.
  ~SplitterTest() override { GetGlobalEventProcessor().ProcessPendingEvents(); }

  // The grid of `columns` x `rows` with one cell control of the given
  // ratios per cell (row by row), laid out at the size.
  void Build(int32_t columns, int32_t rows, MControl::Point size, std::vector<MControl::Point> ratios = {}) {
    // Root and splitter get the same size, which is what lets tests use one set of coordinates for
    // window and splitter. The grid must have its size before cells are filled, and the window is
    // made last. Without ratios the grid stays without controls.
    root.size = size;
    splitter->size = size;
    splitter->SetGridSize({columns, rows});
    for (size_t i = 0; i < ratios.size(); ++i) {
      auto* cell = new Probe(splitter, MString(), 10, 10);
      // Set before SetControl, because the column and the row take their weights from the ratios
      // of the control handed over.
      cell->layoutRatio = ratios[i];
      cells.push_back(cell);
      // The index runs along a row first: with 2 columns, index 3 goes to column 3 % 2 = 1 and row
      // 3 / 2 = 1. Ratios therefore need at least one column, or this would divide by zero.
      splitter->SetControl({int32_t(i) % columns, int32_t(i) / columns}, cell);
    }
    window = MakeWindow(root);
  }
  void Layout() { splitter->UpdateStyleRecursive(); }

  // Input enters at the root and not at the splitter, so the tests also cover the way an event
  // takes to the splitter, including moves outside its area during a drag.
  bool Send(uint32_t type, int32_t x, int32_t y) {
    MInputEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    event.modifiers = type == kInputLeftUp ? 0 : 1;
    return root.SendEvent(event);
  }
  MStdCursor CursorAt(int32_t x, int32_t y) {
    MCursor* custom = nullptr;
    return splitter->GetCursor(x, y, custom);
  }

  SplitterStyle look;
  MControl root{nullptr, MString("root")};
  // Initialised from the address of the root, so it has to stay declared after it.
  MSplitter* splitter = new MSplitter(&root, MString("split"));
  std::vector<Probe*> cells;
  uint64_t window = 0;
};

// Sizes act as weights that are scaled to the available space, then entries below their minimum
// are raised at the cost of the others. In the last case entry 0 needs 40 more pixels and entry 1
// gives them all, 100 to 60, while entry 2 stays at 100. When the minimums add up to more than the
// space, as 150 + 150 against 200, they are ignored and the plain proportions 50 and 150 remain.
TEST(SplitterSizes, ScaleToTheSpaceAndCoverMinimumsFromTheFirstEntryOn) {
  struct Case {
    const char* name;
    std::vector<double> sizes;
    std::vector<int32_t> minimums;
    int32_t available;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"weights fill exactly", {100, 300}, {1, 1}, 400, {100, 300}},
      {"weights scale down", {100, 300}, {1, 1}, 200, {50, 150}},
      {"a minimum taken from the surplus", {50, 150}, {80, 10}, 200, {80, 120}},
      {"minimums that cannot be met keep the proportions", {100, 300}, {150, 150}, 200, {50, 150}},
      {"a weight of 0 gets one pixel", {0, 100}, {1, 1}, 200, {1.0, 200.0 * 100.0 / 101.0}},
      {"the deficit comes from the first entries", {10, 100, 100}, {50, 1, 1}, 210, {50, 60, 100}},
  };
  for (const Case& c : cases) {
    MSplitter::EntryList list = Entries(c.sizes, c.minimums);
    MSplitter::DistributeSizes(c.available, list);
    const std::vector<double> got = Sizes(list);
    // A differing count has to end the test here, since the loop below indexes the expected values
    // by the entries received.
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_DOUBLE_EQ(got[i], c.expected[i]) << c.name << " entry " << i;
  }
}

// The sum of the two neighbours stays the same while a bar moves. With sizes 100 and 300 and a
// minimum of 20, the left one can grow to 400 - 20 = 380 at most and shrink to 20. In the second
// bar case entries 1 and 2 share 200, so 150 for one leaves 50 for the other and entry 0 is
// untouched.
TEST(SplitterSizes, ABarMovesSpaceOnlyBetweenItsNeighboursWithinTheirMinimums) {
  struct Case {
    const char* name;
    std::vector<double> sizes;
    int32_t index;
    int32_t position;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"far right", {100, 300}, 0, 100000, {380, 20}},
      {"far left", {100, 300}, 0, -100000, {20, 380}},
      {"to a point", {100, 300}, 0, 250, {250, 150}},
      // The wanted size of entry 1 is the position less entry 0 and its bar.
      {"second bar", {100, 100, 100}, 1, 100 + kColumnBar + 150, {100, 150, 50}},
      {"no bar after the last entry", {100, 300}, 1, 50, {100, 300}},
  };
  for (const Case& c : cases) {
    // Gives each entry the same minimum of 20, whatever the number of sizes in the case.
    MSplitter::EntryList list = Entries(c.sizes, std::vector<int32_t>(c.sizes.size(), 20));
    MSplitter::MoveBar(c.position, c.index, kColumnBar, list);
    EXPECT_EQ(Sizes(list), c.expected) << c.name;
  }
}

// The bar is taken off before the weights are applied: 404 - 4 = 400 matches the weights 100 and
// 300 exactly, and 204 - 4 = 200 halves them to 50 and 150.
TEST_F(SplitterTest, ColumnsOfWeightsShareTheWidthLessTheBars) {
  Build(2, 1, {400 + kColumnBar, 100}, {{100, 100}, {300, 100}});
  Layout();
  EXPECT_EQ(cells[0]->position.x, 0);
  EXPECT_EQ(cells[0]->size.x, 100);
  EXPECT_EQ(cells[1]->position.x, 100 + kColumnBar);
  EXPECT_EQ(cells[1]->size.x, 300);
  EXPECT_EQ(cells[1]->size.y, 100);

  // Root and splitter are changed together to keep the splitter filling the window; the new sizes
  // reach the cells with the next layout.
  root.size = splitter->size = {200 + kColumnBar, 100};
  Layout();
  EXPECT_EQ(cells[0]->size.x, 50);
  EXPECT_EQ(cells[1]->position.x, 50 + kColumnBar);
  EXPECT_EQ(cells[1]->size.x, 150);
}

TEST_F(SplitterTest, AFixedControlKeepsItsSizeAndSitsByItsPlacement) {
  // The column and row take their sizes from the ratios given to the cell;
  // the control is made fixed afterwards.
  Build(1, 1, {100, 60}, {{100, 100}});
  Probe& cell = *cells[0];
  // A ratio of 0 in both directions makes the control keep its own size instead of being stretched
  // to the cell.
  cell.layoutRatio = {0, 0};
  cell.size = {20, 10};
  struct Case {
    uint8_t placement;
    int32_t x, y;
  };
  // Bits 1 and 4 put the control at the left and top, inset by the border. Bits 2 and 8 put it at
  // the right and bottom, counted from the last pixel: 99 - 3 - 20 = 76 and 59 - 2 - 10 = 47.
  // Without any bit it is centred and the border has no effect: (100 - 20) / 2 = 40 and (60 - 10)
  // / 2 = 25.
  const Case cases[] = {{1 | 4, 3, 2}, {2 | 8, 99 - 3 - 20, 59 - 2 - 10}, {0, 40, 25}};
  cell.layoutBorder = {3, 2};
  for (const Case& c : cases) {
    cell.layoutPlacement = c.placement;
    Layout();
    EXPECT_EQ(cell.position.x, c.x) << int(c.placement);
    EXPECT_EQ(cell.position.y, c.y) << int(c.placement);
    EXPECT_EQ(cell.size.x, 20);
    EXPECT_EQ(cell.size.y, 10);
  }
}

// SetControl is not called here: loading the attributes assigns the existing children to the cells
// in the order they were created, so the first lands in column 0 and the second in column 1,
// behind the bar at 104.
TEST_F(SplitterTest, ChildrenFillTheCellsRowByRowFromXML) {
  root.size = splitter->size = {200 + kColumnBar, 100};
  auto* left = new Probe(splitter, MString("left"), 10, 10);
  auto* right = new Probe(splitter, MString("right"), 10, 10);
  left->layoutRatio = right->layoutRatio = {100, 100};
  MXMLItem item(MString("splitter"));
  item.SetAttribute(MString("columns"), MString("2"));
  item.SetAttribute(MString("rows"), MString("1"));
  splitter->LoadFromXML(item);
  window = MakeWindow(root);
  Layout();
  EXPECT_EQ(left->position.x, 0);
  EXPECT_EQ(left->size.x, 100);
  EXPECT_EQ(right->position.x, 100 + kColumnBar);
  EXPECT_EQ(right->size.x, 100);
}

// Two empty columns and the bar between them give 2 + 4 + 2 = 8; the single row has no bar and
// gives 2. Starting from -1 shows that both results are really written.
TEST_F(SplitterTest, CellsWithoutControlNeedTwoPixelsPerColumnAndRow) {
  Build(2, 1, {100, 100});
  splitter->SetControl({0, 0}, nullptr);
  splitter->SetControl({1, 0}, nullptr);
  int32_t width = -1, height = -1;
  splitter->GetContentSize(width, height);
  EXPECT_EQ(width, 2 + kColumnBar + 2);
  EXPECT_EQ(height, 2);
}

TEST_F(SplitterTest, TheContentSizeAddsTheCellMinimumsAndTheBars) {
  Build(2, 2, {300, 300});
  for (int32_t i = 0; i < 4; ++i) {
    auto* cell = new Probe(splitter, MString(), 0, 0);
    // Cells get minimums 10 to 13 wide and 20 to 23 high. Column 0 holds cells 0 and 2, so its
    // largest is 12 and it needs 13; row 0 holds cells 0 and 1, so its largest is 21 and it needs
    // 22.
    cell->minimalClientSize = {10 + i, 20 + i};
    splitter->SetControl({i % 2, i / 2}, cell);
  }
  int32_t width = 0, height = 0;
  splitter->GetContentSize(width, height);
  // Columns need 13 and 14, rows 22 and 24 (largest minimum plus 1).
  EXPECT_EQ(width, 13 + kColumnBar + 14);
  EXPECT_EQ(height, 22 + kRowBar + 24);
}

TEST_F(SplitterTest, AnEmptyGridLaysOutNothingAndHitsNoBar) {
  Build(0, 0, {100, 100});
  Layout();
  // Starts at 0, a valid bar index, so the -1 expected below can only come from the call. The
  // sizes further down start at -1 for the same reason, as 0 is the expected answer there.
  int32_t column = 0, row = 0;
  splitter->GetBarAt(50, 50, column, row, true);
  EXPECT_EQ(column, -1);
  EXPECT_EQ(row, -1);
  int32_t width = -1, height = -1;
  splitter->GetContentSize(width, height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
}

TEST_F(SplitterTest, GridChangesKeepTheControlsAndAddDefaultEntries) {
  // No window yet: nothing rescales the sizes.
  splitter->SetGridSize({2, 1});
  for (int32_t i = 0; i < 2; ++i) {
    cells.push_back(new Probe(splitter));
    splitter->SetControl({i, 0}, cells.back());
  }
  // Growing the grid must leave cell (1, 0) with its control, give the new column the default size
  // and minimum, and leave the new cells without a control.
  splitter->SetGridSize({3, 2});
  ASSERT_EQ(splitter->columns.GetCount(), 3);
  EXPECT_EQ(splitter->columns[2].size, 100.0);
  EXPECT_EQ(splitter->columns[2].minimum, 1);
  EXPECT_EQ(splitter->rows.GetCount(), 2);
  EXPECT_EQ(splitter->grid.At(1, 0).control, cells[1]);
  EXPECT_EQ(splitter->grid.At(2, 1).control, nullptr);

  // A negative count is taken as 0. Shrinking drops cells but not the controls in them: both stay
  // children of the splitter.
  splitter->SetGridSize({1, -3});
  EXPECT_EQ(splitter->columns.GetCount(), 1);
  EXPECT_EQ(splitter->rows.GetCount(), 0);
  EXPECT_EQ(splitter->children.GetCount(), 2);
}

// The column bar covers x 100 to 103 and the row bar y 100 to 105. The crossing is probed at its
// top right corner (103, 100), which lies on the last pixel of one bar and the first of the other.
TEST_F(SplitterTest, TheCursorShowsTheBarsUnderThePointAndKeepsTheDraggedOnes) {
  Build(2, 2, {200 + kColumnBar, 200 + kRowBar}, {{100, 100}, {100, 100}, {100, 100}, {100, 100}});
  Layout();
  struct Case {
    const char* name;
    int32_t x, y;
    MStdCursor cursor;
  };
  const Case cases[] = {
      {"column bar", 101, 50, MStdCursor::ArrowLR},
      {"row bar", 50, 102, MStdCursor::ArrowUD},
      {"crossing", 100 + kColumnBar - 1, 100, MStdCursor::Size},
      {"inside a cell", 50, 50, MStdCursor::Arrow},
  };
  for (const Case& c : cases) EXPECT_EQ(CursorAt(c.x, c.y), c.cursor) << c.name;

  // From the press to the release the dragged bar decides the cursor, so a point inside a cell
  // still shows the arrows of the column bar.
  Send(kInputLeftDown, 101, 50);
  EXPECT_EQ(CursorAt(50, 50), MStdCursor::ArrowLR);
  Send(kInputLeftUp, 101, 50);
  EXPECT_EQ(CursorAt(50, 50), MStdCursor::Arrow);
}

// A column's minimum is the control's minimal client width plus 1: 19 becomes 20 and 29 becomes
// 30. The two columns share 400 pixels, so the bar can travel between 20 and 400 - 30 = 370.
TEST_F(SplitterTest, DraggingABarStopsAtTheNeighboursAndTheOwnMinimum) {
  Build(2, 1, {400 + kColumnBar, 100}, {{100, 100}, {300, 100}});
  cells[0]->minimalClientSize = {19, 0};
  cells[1]->minimalClientSize = {29, 0};
  // Handed over again after the minimal sizes were changed, and before the layout.
  splitter->SetControl({0, 0}, cells[0]);
  splitter->SetControl({1, 0}, cells[1]);
  Layout();
  ASSERT_EQ(Sizes(splitter->columns), (std::vector<double>{100, 300}));

  // Grabbed 2 pixels into the bar: the bar keeps that offset to the pointer.
  Send(kInputLeftDown, 102, 50);
  EXPECT_EQ(splitter->draggedColumnBar, 0);
  EXPECT_EQ(splitter->draggedRowBar, -1);
  // The press at 102 was 2 pixels behind the start of the bar, so a pointer at 152 puts the bar at
  // 150 and leaves 250 for the other column.
  Send(kInputMove, 152, 50);
  EXPECT_EQ(Sizes(splitter->columns), (std::vector<double>{150, 250}));
  EXPECT_EQ(cells[1]->position.x, 150 + kColumnBar);
  Send(kInputMove, 1000, 50);
  EXPECT_EQ(Sizes(splitter->columns), (std::vector<double>{370, 30}));
  // The pointer is far outside the window, yet the move still reaches the splitter and the bar
  // stops at the left column's minimum.
  Send(kInputMove, -1000, 50);
  EXPECT_EQ(Sizes(splitter->columns), (std::vector<double>{20, 380}));
  Send(kInputLeftUp, -1000, 50);
  EXPECT_EQ(splitter->draggedColumnBar, -1);
}

TEST_F(SplitterTest, APressOnACrossingDragsBothBars) {
  Build(2, 2, {200 + kColumnBar, 200 + kRowBar}, {{100, 100}, {100, 100}, {100, 100}, {100, 100}});
  Layout();
  // The point is the first pixel of both bars, so the offset is 0 each way and the later pointer
  // position (140, 60) directly becomes the sizes of column 0 and row 0.
  Send(kInputLeftDown, 100, 100);
  EXPECT_EQ(splitter->draggedColumnBar, 0);
  EXPECT_EQ(splitter->draggedRowBar, 0);
  Send(kInputMove, 140, 60);
  EXPECT_EQ(Sizes(splitter->columns), (std::vector<double>{140, 60}));
  EXPECT_EQ(Sizes(splitter->rows), (std::vector<double>{60, 140}));
  Send(kInputLeftUp, 140, 60);
}

TEST_F(SplitterTest, AReleaseOutsideAnyBarClearsTheDragAndRepaints) {
  Build(2, 1, {200 + kColumnBar, 100}, {{100, 100}, {100, 100}});
  Layout();
  Send(kInputLeftDown, 101, 50);
  ASSERT_EQ(splitter->draggedColumnBar, 0);
  // Cleared after the press, so that what is recorded below was caused by the release alone.
  look.recorder->Clear();
  Send(kInputLeftUp, 30, 50);
  EXPECT_EQ(splitter->draggedColumnBar, -1);
  EXPECT_EQ(splitter->draggedRowBar, -1);
  const auto& repainted = look.recorder->invalidated;
  EXPECT_NE(std::find(repainted.begin(), repainted.end(), splitter), repainted.end());
}

// Three columns and two rows give two column bars and one row bar. The column bars run over the
// full height and the row bar over the full width, so the order of drawing decides what shows at a
// crossing.
TEST_F(SplitterTest, ColumnBarsAreDrawnBeforeRowBarsAndTheDraggedOnePressed) {
  Build(3, 2, {300 + 2 * kColumnBar, 200 + kRowBar},
        {{100, 100}, {100, 100}, {100, 100}, {100, 100}, {100, 100}, {100, 100}});
  Layout();
  // The second column bar starts at 100 + 4 + 100 = 204, so x = 205 presses that bar and not the
  // first.
  Send(kInputLeftDown, 100 + kColumnBar + 100 + 1, 50);
  MDrawer drawer;
  look.bars.clear();
  splitter->DrawContent(drawer);
  ASSERT_EQ(look.bars.size(), 3u);
  // Right and bottom name the last pixel inside a rectangle, hence the 1 taken off here and in the
  // expected bars.
  const int32_t bottom = 200 + kRowBar - 1, right = 300 + 2 * kColumnBar - 1;
  EXPECT_EQ(look.bars[0].rect, (MRect{100, 0, 100 + kColumnBar - 1, bottom}));
  EXPECT_EQ(look.bars[0].kind, 2);
  EXPECT_FALSE(look.bars[0].pressed);
  EXPECT_EQ(look.bars[1].rect, (MRect{204, 0, 204 + kColumnBar - 1, bottom}));
  EXPECT_TRUE(look.bars[1].pressed);
  EXPECT_EQ(look.bars[2].rect, (MRect{0, 100, right, 100 + kRowBar - 1}));
  EXPECT_EQ(look.bars[2].kind, 1);
  EXPECT_FALSE(look.bars[2].pressed);
  Send(kInputLeftUp, 0, 0);
}

// The prefixes are "row" and "columns", one singular and one plural, and loading reads the same
// names. The second case shrinks the grid from 3 columns to 2 and checks that no attribute for the
// dropped column is written.
TEST_F(SplitterTest, TheStateHoldsOneAttributePerRowAndColumn) {
  struct Case {
    int32_t columns, rows;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {3, 2, {"row0", "row1", "columns0", "columns1", "columns2"}},
      {2, 2, {"row0", "row1", "columns0", "columns1"}},
  };
  for (const Case& c : cases) {
    splitter->SetGridSize({c.columns, c.rows});
    MXMLItem item(MString("state"));
    EXPECT_TRUE(splitter->SaveState(item));
    std::vector<std::string> names;
    for (int32_t i = 0; i < item.GetAttributeCount(); ++i) names.push_back(Text(item.GetAttributeAt(i).name));
    std::vector<std::string> expected = c.names;
    // Both lists are sorted because the order of the attributes is not part of what is checked.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(Text(item.GetAttributeOrDefault(MString("row0"), MString())), "100");
  }
}

// The press at 101 is 1 pixel into the bar, so moving to 251 puts the bar at 250 and leaves 400 -
// 250 = 150 for the second column.
TEST_F(SplitterTest, TheLoadedStateRestoresTheSizesAndSkipsUnusableValues) {
  Build(2, 1, {400 + kColumnBar, 100}, {{100, 100}, {300, 100}});
  Layout();
  Send(kInputLeftDown, 101, 50);
  Send(kInputMove, 251, 50);
  Send(kInputLeftUp, 251, 50);
  MXMLItem saved(MString("state"));
  splitter->SaveState(saved);
  EXPECT_EQ(Text(saved.GetAttributeOrDefault(MString("columns0"), MString())), "250");

  // Overwritten with values that differ from the saved ones, so that the sizes after loading can
  // only come from the state.
  splitter->columns[0].size = 1;
  splitter->columns[1].size = 2;
  splitter->LoadState(saved);
  EXPECT_EQ(Sizes(splitter->columns), (std::vector<double>{250, 150}));

  // Values are judged one by one: "nan" and a negative size leave the columns as they were, while
  // the valid row size in the same item is still taken, fraction included.
  MXMLItem bad(MString("state"));
  bad.SetAttribute(MString("columns0"), MString("nan"));
  bad.SetAttribute(MString("columns1"), MString("-40"));
  bad.SetAttribute(MString("row0"), MString("77.5"));
  splitter->LoadState(bad);
  EXPECT_EQ(Sizes(splitter->columns), (std::vector<double>{250, 150}));
  EXPECT_EQ(splitter->rows[0].size, 77.5);
}

// The first cell stretches only vertically and the second only horizontally, which together give
// 3. Hiding the first leaves 1, so bit 1 stands for horizontal and bit 2 for vertical, and a
// hidden control does not count.
TEST_F(SplitterTest, PlasticDirectionsFollowTheVisibleCellControls) {
  Build(2, 1, {200, 100}, {{0, 50}, {50, 0}});
  EXPECT_EQ(splitter->GetPlasticDirections(), 3);
  cells[0]->flags.visible = false;
  EXPECT_EQ(splitter->GetPlasticDirections(), 1);
}

TEST_F(SplitterTest, TheHelpNamesTheSplitterWithBothLines) {
  MXMLItem help(MString("help"));
  splitter->CollectHelpItems(help);
  EXPECT_EQ(Text(help.GetAttributeOrDefault(MString("controlname"), MString())), "Splitter");
  // The expected text ends in a space, which belongs to the compared string.
  EXPECT_EQ(Text(help.GetAttributeOrDefault(MString("control"), MString())),
            "Splitter is typically used to subdivide an area between multiple editors. ");
  EXPECT_FALSE(help.HasAttribute(MString("info")));
  ASSERT_EQ(help.GetSubItemCount(), 2);
  EXPECT_EQ(Text(help.GetSubItemAt(0)->GetName()), "controlitem");
  EXPECT_EQ(Text(help.GetSubItemAt(0)->GetValue()), "<control>Drag a separator</control> to resize a row or column.");
  EXPECT_EQ(Text(help.GetSubItemAt(1)->GetValue()),
            "<control>Drag a crossing of two separators</control> to resize all affected rows and columns.");
  EXPECT_TRUE(splitter->HasHelpPage());
}

}  // namespace
}  // namespace vellisant::test
