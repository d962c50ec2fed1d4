/*
 * Drives a tree control with mouse, wheel and key events and checks what it paints. Input tests
 * send events to HandleEvent, call Deliver where notifications matter, and compare the tree's
 * state with the counts of a TreeListener attached beforehand. Painting tests call DrawContent
 * with a clip and read what TreeStyle recorded. SmallTree supplies the items a, b and c, LongTree
 * the array items. Input changes the tree, so each table case builds its own and deletes it.
 */
#include "TreeFixture.h"

#include <gtest/gtest.h>

using namespace vellisant::test;

namespace {

using Item = MTreeControlItem;

// Rows of the small tree with a shown root: r 0, a 1, a1 2, a2 3, b 4, c 5.
int32_t RowY(MTreeControl& tree, int32_t row) { return tree.clientRect.top + 20 * row + 10; }

TEST_F(TreeTest, ClicksToggleBoxesOrSelect) {
  enum Target { kA, kC, kNone };
  struct Case {
    const char* name;
    int32_t row, x;  // x from the client's left
    bool twice;      // a button down followed by a double click
    Target selected;
    int32_t checks, opens;
    bool aOpen;
    uint8_t cCheck;
  };
  // a: expand column 16 ... 30, check box 30 ... 43 (hit to 43); c: no
  // children, check box 30 ... 43.
  const Case cases[] = {
      {"check box of c", 5, 30, false, kNone, 1, 0, true, 1},
      {"check box of c, last pixel", 5, 43, false, kNone, 1, 0, true, 1},
      {"past the check box of c", 5, 44, false, kC, 0, 0, true, 0},
      {"check box of c twice", 5, 35, true, kNone, 2, 0, true, 0},
      {"empty expand column of c", 5, 20, false, kC, 0, 0, true, 0},
      {"expander of a", 1, 16, false, kNone, 0, 1, false, 0},
      {"expander of a twice", 1, 20, true, kNone, 0, 2, true, 0},
      {"text of a twice", 1, 120, true, kA, 0, 1, false, 0},
      {"below the last row", 7, 120, true, kNone, 0, 0, true, 0},
  };
  for (const Case& k : cases) {
    MTreeControl* tree = SmallTree();
    tree->SetOption(MTreeControl::kItemChecks, true);
    TreeListener listener;
    listener.Listen(*tree);
    // kNone in the table means that this selection must survive the click.
    Item* before = tree->selectedItem;
    const int32_t x = tree->clientRect.left + k.x, y = RowY(*tree, k.row);
    EXPECT_TRUE(tree->HandleEvent(At(*tree, kInputLeftDown, x, y))) << k.name;
    // On a box the double click acts as a second press: c is checked and cleared again, which
    // gives two events and state 0. On the text, the first press selects a and the double click
    // closes it, so there is one selection and one open event.
    if (k.twice) {
      EXPECT_TRUE(tree->HandleEvent(At(*tree, kInputLeftDoubleClick, x, y))) << k.name;
    }
    Deliver();
    Item* want = k.selected == kA ? a : k.selected == kC ? c : before;
    EXPECT_EQ(tree->selectedItem, want) << k.name;
    EXPECT_EQ(int32_t(listener.checked.size()), k.checks) << k.name;
    EXPECT_EQ(int32_t(listener.opened.size()), k.opens) << k.name;
    EXPECT_EQ(a->IsOpen(), k.aOpen) << k.name;
    EXPECT_EQ(c->GetCheckState(), k.cCheck) << k.name;
    EXPECT_EQ(listener.selections, k.selected == kNone ? 0 : 1) << k.name;
    delete tree;
  }
}

TEST_F(TreeTest, TheCursorShowsTheBoxes) {
  MTreeControl* tree = SmallTree();
  tree->SetOption(MTreeControl::kItemChecks, true);
  MCursor* custom = nullptr;
  const int32_t left = tree->clientRect.left;
  // The points hit a's expander at 20, c's check box at 33 and c's text at 120. The first two show
  // the link cursor and the text does not.
  EXPECT_EQ(tree->GetCursor(left + 20, RowY(*tree, 1), custom), MStdCursor::Link);
  EXPECT_EQ(tree->GetCursor(left + 33, RowY(*tree, 5), custom), MStdCursor::Link);
  EXPECT_NE(tree->GetCursor(left + 120, RowY(*tree, 5), custom), MStdCursor::Link);
  delete tree;
}

TEST_F(TreeTest, SpaceChecksOrOpens) {
  struct Case {
    const char* name;
    bool checks;
    uint8_t flags;  // of b, which has a child and is closed
    bool open;
    int32_t checked;
  };
  // Flag 0x20 gives the item a check box and 0x04 enables it. With 0x04 alone, or with checks
  // turned off, Space opens b instead. With 0x20 alone the box is there but disabled: nothing
  // changes, and b does not open either.
  const Case cases[] = {
      {"no check box", true, 0x04, true, 0},
      {"checks off", false, 0x24, true, 0},
      {"check box", true, 0x24, false, 1},
      {"disabled check box", true, 0x20, false, 0},
  };
  for (const Case& k : cases) {
    MTreeControl* tree = SmallTree();
    tree->SetOption(MTreeControl::kItemChecks, k.checks);
    TreeListener listener;
    listener.Listen(*tree);
    b->flags = k.flags;
    tree->SetSelected(b, false);
    EXPECT_TRUE(tree->HandleEvent(Key(32))) << k.name;
    Deliver();
    EXPECT_EQ(b->IsOpen(), k.open) << k.name;
    EXPECT_EQ(int32_t(listener.checked.size()), k.checked) << k.name;
    // One press on an unchecked item gives one event and state 1, so the expected count also
    // serves as the expected state.
    EXPECT_EQ(b->GetCheckState(), k.checked) << k.name;
    delete tree;
  }
}

TEST_F(TreeTest, EnterOpensAndClosesTheSelection) {
  MTreeControl* tree = SmallTree();
  tree->SetSelected(b, false);
  EXPECT_TRUE(tree->HandleEvent(Key(13)));
  EXPECT_TRUE(b->IsOpen());
  EXPECT_TRUE(tree->HandleEvent(Key(13)));
  EXPECT_FALSE(b->IsOpen());
  delete tree;
}

TEST_F(TreeTest, EndAndHomeShowTheEnds) {
  MTreeControl* tree = LongTree(20);
  TreeListener listener;
  listener.Listen(*tree);
  EXPECT_TRUE(tree->HandleEvent(Key(35)));
  EXPECT_EQ(tree->selectedItem, items[19]);
  // Five rows fit into the view. With item 15 at the top, item 19 is in row 19 - 15 = 4, the last
  // one.
  EXPECT_EQ(tree->GetFirstVisibleItem(), items[15]);
  EXPECT_EQ(tree->GetVisibleRow(items[19]), 4);
  EXPECT_TRUE(tree->HandleEvent(Key(36)));
  EXPECT_EQ(tree->selectedItem, items[0]);
  EXPECT_EQ(tree->GetFirstVisibleItem(), items[0]);
  Deliver();
  EXPECT_EQ(listener.selections, 2);
  delete tree;
}

TEST_F(TreeTest, ArrowsAndPagesMoveTheSelection) {
  struct Case {
    const char* name;
    int32_t from;
    uint32_t key;
    int32_t to, first, selections;
  };
  // A page is five rows, and the view scrolls no further than needed: page down from 0 selects 5
  // and leaves 1 at the top. From 17 the target 22 is limited to 19. Page up on the first item
  // still reports a selection, whereas Up on it and Down on the last item report none.
  const Case cases[] = {
      {"down", 0, 40, 1, 0, 1},
      {"down off the page", 4, 40, 5, 1, 1},
      {"up above the page", 0, 38, 0, 0, 0},  // the first top-level item
      {"page down", 0, 34, 5, 1, 1},
      {"page down on the last page", 17, 34, 19, 15, 1},
      {"page up on the first item", 0, 33, 0, 0, 1},
      {"down from the last", 19, 40, 19, 15, 0},
  };
  for (const Case& k : cases) {
    MTreeControl* tree = LongTree(20);
    tree->SetSelected(items[k.from], false);
    // Scrolls the start item into view before the listener is attached, so the set-up adds nothing
    // to the counts.
    tree->EnsureItemVisible(items[k.from]);
    TreeListener listener;
    listener.Listen(*tree);
    EXPECT_TRUE(tree->HandleEvent(Key(k.key))) << k.name;
    Deliver();
    EXPECT_EQ(tree->selectedItem, items[k.to]) << k.name;
    EXPECT_EQ(tree->GetFirstVisibleItem(), items[k.first]) << k.name;
    EXPECT_EQ(listener.selections, k.selections) << k.name;
    delete tree;
  }
}

TEST_F(TreeTest, UpOnTheShownRootChangesNothing) {
  MTreeControl* tree = SmallTree();
  EXPECT_EQ(tree->selectedItem, tree->rootItem);
  EXPECT_TRUE(tree->HandleEvent(Key(38)));
  EXPECT_EQ(tree->selectedItem, tree->rootItem);
  delete tree;
}

TEST_F(TreeTest, TheWheelScrollsOrMovesTheSelection) {
  for (bool visible : {true, false}) {
    MTreeControl* tree = LongTree(20);
    tree->scrollBar->flags.visible = visible;
    tree->SetSelected(items[2], false);
    // With a visible scroll bar the wheel scrolls and the selection stays. Without one it moves
    // the selection by a single item whatever the amount: -360 goes from 2 to 3, and 40 goes back
    // to 2. Item 3 is within the first five rows, so the view does not move.
    EXPECT_TRUE(tree->HandleEvent(Wheel(-360)));
    Deliver();
    if (visible) {
      EXPECT_EQ(tree->selectedItem, items[2]);
      EXPECT_NE(tree->GetFirstVisibleItem(), items[0]);
    } else {
      EXPECT_EQ(tree->selectedItem, items[3]);
      EXPECT_EQ(tree->GetFirstVisibleItem(), items[0]);
      EXPECT_TRUE(tree->HandleEvent(Wheel(40)));
      EXPECT_EQ(tree->selectedItem, items[2]);
    }
    delete tree;
  }
}

TEST_F(TreeTest, LeftAndRightMoveTheFocus) {
  MTreeControl* tree = SmallTree();
  // Gives the focus a second place to go; with the tree alone, Right could not be seen to move it.
  auto* other = new MControl(&window, MString("other"));
  other->size = {10, 10};
  window.UpdateStyleRecursive();
  // Either SetFocus succeeds or the tree must already have the focus; the key tests below mean
  // nothing otherwise.
  ASSERT_TRUE(tree->SetFocus() || window.focusedControl == tree);
  EXPECT_TRUE(tree->HandleEvent(Key(39)));
  EXPECT_EQ(window.focusedControl, other);
  tree->SetFocus();
  EXPECT_TRUE(tree->HandleEvent(Key(37)));
  EXPECT_NE(window.focusedControl, tree);
  // Left and Right leave the items alone: a, open from the start, is still open, and b is still
  // closed.
  EXPECT_TRUE(a->IsOpen());
  EXPECT_FALSE(b->IsOpen());
  delete other;
  delete tree;
}

TEST_F(TreeTest, KeyUpsOfTheTreesKeysAreSwallowed) {
  MTreeControl* tree = SmallTree();
  for (uint32_t key : {13u, 32u, 33u, 34u, 35u, 36u, 38u, 40u}) EXPECT_TRUE(tree->HandleEvent(Key(key, kInputKeyUp)));
  // The tree has no use for key 65, so its key up is left unhandled for others.
  EXPECT_FALSE(tree->HandleEvent(Key(65, kInputKeyUp)));
  delete tree;
}

TEST_F(TreeTest, HelpNamesTheTreeAndItsFiveKeys) {
  MTreeControl* tree = SmallTree();
  MXMLItem help(nullptr, MString("help"));
  tree->CollectHelpItems(help);
  ASSERT_TRUE(help.HasAttribute(MString("controlname")));
  EXPECT_EQ(help.GetAttribute(), MString("Tree-control"));
  // Stops on a wrong count, because items 0 and 2 are read next.
  ASSERT_EQ(help.GetSubItemCount(), 5);
  EXPECT_EQ(help.GetSubItemAt(2)->value, MString("<control>Enter</control> opens/closes selected item."));
  EXPECT_EQ(help.GetSubItemAt(0)->GetName(), MString("controlitem"));
  delete tree;
}

// --- painting ---

struct Painted {
  std::vector<TreeStyle::Line> lines;
  std::vector<TreeStyle::Expander> expanders;
};

// Clears the style first, so the result holds this one painting only. The clip runs from the first
// pixel of firstRow to the last pixel of lastRow: for row 2 that is 40 to 59 below the client's
// top. The lists are returned as copies and survive the next call.
Painted PaintRows(TreeStyle& style, MTreeControl& tree, int32_t firstRow, int32_t lastRow) {
  style.Clear();
  StateDrawer drawer;
  const MRect& c = tree.clientRect;
  drawer.clip = {c.left, c.top + 20 * firstRow, c.right, c.top + 20 * lastRow + 19};
  tree.DrawContent(drawer);
  return {style.lines, style.expanders};
}

TEST_F(TreeTest, ExpandersSitInTheColumnOfTheItemsLevel) {
  struct Case {
    bool shown;
    int32_t row;
    // Columns are 14 wide with the centre at 7: level 0 gives 7 and level 1 gives 14 + 7 = 21.
    // Hiding the root moves each item one row up and one column left, so b is found at row 3 with
    // centre 7.
    int32_t x;  // centre from the client's left
  };
  // Shown: r row 0 column 0, a row 1 column 1; hidden: a row 0 column 0.
  for (const Case& k : {Case{true, 0, 7}, Case{true, 1, 21}, Case{false, 0, 7}, Case{false, 3, 7}}) {
    MTreeControl* tree = SmallTree(k.shown);
    const Painted p = PaintRows(*style, *tree, k.row, k.row);
    ASSERT_EQ(p.expanders.size(), 1u) << k.shown << k.row;
    const auto& e = p.expanders[0];
    const int32_t x = tree->clientRect.left + k.x, mid = tree->clientRect.top + 20 * k.row + 9;
    EXPECT_EQ(e.x, x);
    EXPECT_EQ(e.y, mid);
    EXPECT_EQ(e.rect.left, x - 4);
    EXPECT_EQ(e.rect.right, x + 5);
    EXPECT_EQ(e.rect.top, mid - 4);
    EXPECT_EQ(e.rect.bottom, mid + 5);
    delete tree;
  }
}

TEST_F(TreeTest, ConnectorLinesShowSiblingsAndAncestors) {
  MTreeControl* tree = SmallTree();
  const int32_t L = tree->clientRect.left, T = tree->clientRect.top;
  // a1 (row 2, a next sibling): full line in its column, the connector, and
  // a's line since a has a next sibling; the shown root has none.
  Painted p = PaintRows(*style, *tree, 2, 2);
  ASSERT_EQ(p.lines.size(), 3u);
  const int32_t top = T + 40, bottom = T + 59, mid = T + 49;
  // a1 is at level 2, so its column starts at 28 and its line runs down the centre at 28 + 7 = 35.
  const int32_t x = L + 2 * 14 + 5 + 2;
  EXPECT_EQ(p.lines[0].x1, x);
  EXPECT_EQ(p.lines[0].y1, top);
  EXPECT_EQ(p.lines[0].y2, bottom);
  EXPECT_EQ(p.lines[1].y1, mid);
  // The connector ends at 42 + 2 - 4 = 40 from the client's left, just inside the next column.
  EXPECT_EQ(p.lines[1].x2, L + 3 * 14 + 2 - 4);
  // The line of a is one column further left, at 35 - 14 = 21, the centre of level 1.
  EXPECT_EQ(p.lines[2].x1, x - 14);
  EXPECT_EQ(p.lines[2].y2, bottom);
  EXPECT_TRUE(p.expanders.empty());
  // a2, the last child: half a line.
  p = PaintRows(*style, *tree, 3, 3);
  ASSERT_GE(p.lines.size(), 1u);
  // Row 3 starts at 60, so the line stops at 69, the height of the connector, as no sibling
  // follows below.
  EXPECT_EQ(p.lines[0].y2, T + 69);
  // c under a hidden root: no column of the root is drawn.
  delete tree;
  tree = SmallTree(false);
  p = PaintRows(*style, *tree, 4, 4);
  EXPECT_EQ(p.lines.size(), 2u);
  delete tree;
}

TEST_F(TreeTest, OnlyRowsInTheClipArePaintedEachInItsRow) {
  MTreeControl* tree = SmallTree();
  style->Clear();
  StateDrawer drawer;
  const MRect& c = tree->clientRect;
  drawer.clip = {c.left, c.top + 30, c.right, c.top + 65};
  tree->DrawContent(drawer);
  // The clip from 30 to 65 touches row 1 (20 to 39), row 2 and row 3 (60 to 79). Rows cut by the
  // clip are still painted with their full rectangle, so the first one starts at 20, not at 30.
  ASSERT_EQ(style->backgrounds.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const MRect& r = style->backgrounds[i].rect;
    EXPECT_EQ(r.top, c.top + 20 * int32_t(i + 1));
    EXPECT_EQ(r.left, c.left + 2);
    EXPECT_EQ(r.right, c.right - 2);
  }
  // The caller's clip must come back unchanged, whatever the tree sets while it paints the rows.
  EXPECT_EQ(drawer.clip.top, c.top + 30);
  EXPECT_EQ(drawer.clip.bottom, c.top + 65);
  delete tree;
}

TEST_F(TreeTest, TheSelectionReachesTheStyleWithItsBitOnlyWhenEnabled) {
  struct Case {
    uint8_t flags;
    uint8_t want;
    bool enabledState;
  };
  // The style gets the item's flags plus the selection bit 0x08: 0x34 becomes 0x3C. A disabled
  // item, without 0x04, keeps 0x30 and loses the enabled draw state, yet it is still reported as
  // current.
  for (const Case& k : {Case{0x34, 0x3C, true}, Case{0x30, 0x30, false}}) {
    MTreeControl* tree = SmallTree();
    tree->SetOption(MTreeControl::kItemChecks, true);
    c->flags = k.flags;
    tree->SetSelected(c, false);
    PaintRows(*style, *tree, 5, 5);
    ASSERT_EQ(style->backgrounds.size(), 1u);
    EXPECT_EQ(style->backgrounds[0].flags, k.want);
    EXPECT_TRUE(style->backgrounds[0].current);
    EXPECT_EQ((style->backgrounds[0].drawerState & kDrawStateEnabled) != 0, k.enabledState);
    ASSERT_EQ(style->boxes.size(), 1u);
    // The painted box starts at 2 * 14 + 2 = 30, the same pixel at which a click on c's check box
    // begins to count.
    EXPECT_EQ(style->boxes[0].rect.left, tree->clientRect.left + 2 * 14 + 2);
    delete tree;
  }
}

}  // namespace
