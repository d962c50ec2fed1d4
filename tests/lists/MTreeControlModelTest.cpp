/*
 * Exercises the row model of the tree control: which items count as rows, how rows map to pixels,
 * and what becomes of the selection and the first visible row when items are opened, closed or
 * deleted. Tests get a tree from the fixture, which fills members such as a, b1 or items, then act
 * on it and read the control's fields directly. SmallTree gives r { a { a1 a2 } b { b1 } c } with
 * b closed, so b1 has no row at first. Events are posted, so Deliver must run before a listener's
 * counts mean anything.
 */
#include "TreeFixture.h"

#include <gtest/gtest.h>

using namespace vellisant::test;

namespace {

using Item = MTreeControlItem;

TEST_F(TreeTest, AnEmptyTreeAnswersNothing) {
  auto* tree = Place(new MTreeControl(&window, MString("empty")), 200, 100);
  // A value set by hand shows that CountRows leaves the stored number of visible rows alone.
  tree->visibleRowCount = 7;
  EXPECT_EQ(tree->GetFirstItem(), nullptr);
  EXPECT_EQ(tree->GetLastItem(), nullptr);
  EXPECT_EQ(tree->GetItemAtY(10), nullptr);
  EXPECT_EQ(tree->CountRows(), 0);
  EXPECT_EQ(tree->visibleRowCount, 7);
  tree->UpdateRows();
  EXPECT_EQ(tree->selectedItem, nullptr);
  // Passed on: the base control has no use for Enter.
  EXPECT_FALSE(tree->HandleEvent(Key(13)));
  delete tree;
}

TEST_F(TreeTest, AHiddenRootWithoutChildrenShowsNoRows) {
  auto* tree = new MTreeControl(&window, MString("bare"));
  tree->SetOption(MTreeControl::kShowRoot, false);
  tree->ResetRoot();
  Place(tree, 200, 100);
  tree->Refresh();
  EXPECT_EQ(tree->GetFirstItem(), nullptr);
  EXPECT_EQ(tree->totalRowCount, 0);
  EXPECT_EQ(tree->selectedItem, nullptr);
  // The bar's maximum is the row count less one, so no rows give -1, just as 20 rows give 19.
  EXPECT_EQ(tree->scrollBar->maximum, -1);
  // Nothing to select, nothing to scroll to.
  tree->SetFirstVisibleItem(tree->rootItem);
  EXPECT_EQ(tree->firstVisibleItem, nullptr);
  delete tree;
}

TEST_F(TreeTest, TheDisplayOrderFollowsOpenItemsOnly) {
  // A shown root only adds row 0 and shifts the rest: c is the last of six rows, row 5, when the
  // root is shown and row 4 of five when it is hidden.
  for (bool shown : {true, false}) {
    MTreeControl* tree = SmallTree(shown);
    std::vector<Item*> order;
    for (Item* it = tree->GetFirstItem(); it; it = tree->GetNextVisibleItem(it)) order.push_back(it);
    std::vector<Item*> want = {a, a1, a2, b, c};
    if (shown) want.insert(want.begin(), tree->rootItem);
    EXPECT_EQ(order, want) << shown;
    std::vector<Item*> back;
    for (Item* it = tree->GetLastItem(); it; it = tree->GetPreviousVisibleItem(it)) back.insert(back.begin(), it);
    // Backwards the hidden root is never reached.
    EXPECT_EQ(back, want) << shown;
    EXPECT_EQ(tree->totalRowCount, int32_t(want.size()));
    EXPECT_EQ(tree->GetItemRow(b1), -1);
    EXPECT_EQ(tree->GetItemRow(c), int32_t(want.size()) - 1);
    EXPECT_EQ(tree->GetItemByRow(1), want[1]);
    EXPECT_EQ(tree->GetItemByRow(99), nullptr);
    // The first row is selected by the first row update.
    EXPECT_EQ(tree->selectedItem, want[0]);
    delete tree;
  }
}

TEST_F(TreeTest, RowsAndHitsFollowTheRowHeight) {
  MTreeControl* tree = SmallTree();
  const MRect client = tree->clientRect;
  struct Case {
    int32_t y;
    int32_t row;  // -1: no item
  };
  // Six rows of 20 pixels cover 0 to 119: 19 is still row 0, 20 starts row 1, 119 ends row 5 and
  // 120 lies past the last item. A point above the client counts as row 0 and not as a miss.
  for (const Case& k : {Case{-30, 0}, Case{0, 0}, Case{19, 0}, Case{20, 1}, Case{119, 5}, Case{120, -1}}) {
    Item* want = k.row < 0 ? nullptr : tree->GetItemByRow(k.row);
    EXPECT_EQ(tree->GetItemAtY(client.top + k.y), want) << k.y;
  }
  MRect r{1, 2, 3, 4};
  // a2 is row 3, so its top is 3 * 20 = 60 and its bottom 79, the last pixel inside the row. An
  // item without a row answers -1 and the rectangle stays as it was passed in.
  EXPECT_EQ(tree->GetItemRect(a2, r), 3);
  EXPECT_EQ(r.left, client.left);
  EXPECT_EQ(r.right, client.right);
  EXPECT_EQ(r.top, client.top + 60);
  EXPECT_EQ(r.bottom, client.top + 79);
  MRect untouched{1, 2, 3, 4};
  EXPECT_EQ(tree->GetItemRect(b1, untouched), -1);
  EXPECT_EQ(untouched.left, 1);
  const MRect box = tree->GetCheckBoxRect(a1, 40);
  // Depth 2 is column 3 under a shown root; centred in a 20-pixel row.
  EXPECT_EQ(box.left, client.left + 3 * 14 + 2);
  EXPECT_EQ(box.right, box.left + 12);
  EXPECT_EQ(box.top, client.top + 40 + 10 - 6);
  EXPECT_EQ(box.bottom, box.top + 12);
  int32_t w = -1, h = -1;
  tree->GetContentSize(w, h);
  EXPECT_EQ(w, 0);
  // The height is 40, not the 120 pixels that the six rows take.
  EXPECT_EQ(h, 40);
  delete tree;
}

TEST_F(TreeTest, ARowHeightBelowOneIsTakenAsOne) {
  MTreeControl* tree = SmallTree();
  // With a row height of 1 the 200-pixel client holds 200 rows, and offset 2 hits row 2, which is
  // a1.
  tree->SetItemHeight(0);
  EXPECT_EQ(tree->GetRowHeight(), 1);
  EXPECT_EQ(tree->visibleRowCount, 200);
  EXPECT_EQ(tree->GetItemAtY(tree->clientRect.top + 2), a1);
  delete tree;
}

TEST_F(TreeTest, ANewItemHeightDropsTheSelectionAndTheFirstRow) {
  MTreeControl* tree = LongTree(20);
  tree->SetSelected(items[12], false);
  tree->SetFirstVisibleItem(items[10]);
  tree->SetItemHeight(25);
  // 100 pixels at 25 a row make 4 rows. Selection and first row start over at the first item,
  // although items[12] and items[10] are still in the tree.
  EXPECT_EQ(tree->visibleRowCount, 4);
  EXPECT_EQ(tree->selectedItem, items[0]);
  EXPECT_EQ(tree->GetFirstVisibleItem(), items[0]);
  delete tree;
}

TEST_F(TreeTest, AClientLowerThanARowShowsNoRowsAndLeavesTheBar) {
  MTreeControl* tree = LongTree(20);
  tree->scrollBar->SetRange(0, 50, 3, 7, false);
  // 18 pixels hold no row of 20. The rectangle is changed directly, so UpdateRows has to be called
  // by hand. The range set above differs from the tree's own 20 rows, so any update of the bar
  // would show.
  tree->clientRect.bottom = tree->clientRect.top + 18;
  tree->UpdateRows();
  EXPECT_EQ(tree->visibleRowCount, 0);
  EXPECT_EQ(tree->scrollBar->maximum, 50);
  EXPECT_EQ(tree->scrollBar->scrollPosition, 3);
  EXPECT_EQ(tree->scrollBar->pageSize, 7);
  delete tree;
}

TEST_F(TreeTest, TheLastPageIsKeptFull) {
  MTreeControl* tree = LongTree(20, 3);
  TreeListener listener;
  listener.Listen(*tree);
  // With 20 rows and 5 in view the first row is at most 20 - 5 = 15, so asking for row 19 gives
  // 15.
  tree->SetFirstVisibleItem(tree->GetLastItem());
  EXPECT_EQ(tree->GetFirstVisibleItem(), items[15]);
  EXPECT_EQ(tree->firstVisibleRow, 15);
  EXPECT_EQ(tree->scrollBar->maximum, 19);
  EXPECT_EQ(tree->scrollBar->scrollPosition, 15);
  EXPECT_EQ(tree->scrollBar->pageSize, 5);
  // Opening the last item at the end adds three rows below; the view stays.
  tree->SetFirstVisibleItem(items[19]->children[2]);
  EXPECT_EQ(tree->GetFirstVisibleItem(), items[18]);
  // Closing it again pulls the first row back until the last row is used.
  tree->ToggleItemOpen(items[19]);
  EXPECT_EQ(tree->GetFirstVisibleItem(), items[15]);
  Deliver();
  // The first row went to 15, to 18 and back to 15, yet only two scroll events are expected.
  EXPECT_EQ(listener.scrolls, 2);
  delete tree;
}

TEST_F(TreeTest, AFirstRowThatStopsBeingShownWalksBack) {
  MTreeControl* tree = SmallTree(true, 60);
  tree->SetFirstVisibleItem(a2);
  EXPECT_EQ(tree->GetFirstVisibleItem(), a2);
  // Closing a from outside (no toggle) hides the first row.
  a->SetOpen(false);
  tree->Refresh();
  // The rows left are r, a, b and c. Starting at row 1 would still fill the three-row page, but
  // the view goes back to row 0.
  EXPECT_EQ(tree->firstVisibleRow, 0);
  EXPECT_EQ(tree->GetFirstVisibleItem(), tree->rootItem);
  delete tree;
}

TEST_F(TreeTest, AFirstRowInsideClosedBranchesOpensThem) {
  MTreeControl* tree = SmallTree(true, 60);
  tree->SetFirstVisibleItem(b1);
  EXPECT_TRUE(b->IsOpen());
  // With b open the rows are r, a, a1, a2, b, b1, c. b1 is row 5, but the last start that fills
  // the page is 7 - 3 = 4.
  EXPECT_EQ(tree->GetItemRow(b1), 5);
  // Three rows: b, b1, c end the list.
  EXPECT_EQ(tree->GetFirstVisibleItem(), b);
  delete tree;
}

TEST_F(TreeTest, SelectionPostsOnlyWhenItChangesAndAsked) {
  MTreeControl* tree = SmallTree();
  TreeListener listener;
  listener.Listen(*tree);
  // An event needs both a change and a true second argument: this call changes nothing, and the
  // next one changes the selection without asking.
  tree->SetSelected(tree->selectedItem, true);
  tree->SetSelected(a1, false);
  Deliver();
  EXPECT_EQ(listener.selections, 0);
  tree->SetSelected(c, true);
  Deliver();
  EXPECT_EQ(listener.selections, 1);
  EXPECT_EQ(tree->selectedItem, c);
  delete tree;
}

TEST_F(TreeTest, ClosingAnAncestorOfTheSelectionSelectsItQuietly) {
  for (bool inside : {true, false}) {
    MTreeControl* tree = SmallTree();
    TreeListener listener;
    listener.Listen(*tree);
    Item* selection = inside ? a2 : c;
    tree->SetSelected(selection, false);
    // Closing a takes a2 out of the rows, so the selection moves up to a; c lies outside the
    // branch and keeps it. The listener hears of the opened state only, not of the moved
    // selection.
    tree->ToggleItemOpen(a);
    Deliver();
    EXPECT_FALSE(a->IsOpen());
    EXPECT_EQ(tree->selectedItem, inside ? a : c);
    EXPECT_EQ(listener.selections, 0);
    EXPECT_EQ(listener.opened, std::vector<Item*>{a});
    delete tree;
  }
}

TEST_F(TreeTest, OpeningNearTheBottomShowsTheBranch) {
  struct Case {
    int32_t children;
    int32_t first;  // index of the first row among items, -1: the opened item's
  };
  // Five rows from i0; i6 is opened while the view shows i2 ... i6.
  for (const Case& k : {Case{2, 4}, Case{9, -1}}) {
    MTreeControl* tree = LongTree(8);
    for (int32_t i = 0; i < k.children; ++i) Link(items[6], "k");
    items[6]->SetOpen(false);
    tree->Refresh();
    tree->SetFirstVisibleItem(items[2]);
    // With 2 children the last one lands in row 8, so the view moves from row 2 to row 4 to end on
    // it, and items[6] stays in view. With 9 children the last is row 15; ending there would start
    // at row 11 and push items[6], row 6, out of view, so the view starts at items[6] instead.
    tree->ToggleItemOpen(items[6]);
    Item* last = items[6]->children[k.children - 1];
    if (k.first < 0) {
      EXPECT_EQ(tree->GetFirstVisibleItem(), items[6]) << k.children;
    } else {
      EXPECT_EQ(tree->GetFirstVisibleItem(), items[k.first]) << k.children;
      EXPECT_EQ(tree->GetVisibleRow(last), 4);
    }
    EXPECT_GE(tree->GetVisibleRow(items[6]), 0);
    delete tree;
  }
}

TEST_F(TreeTest, ToggleItemCheckStepsEnabledItemsOnly) {
  struct Case {
    uint8_t flags, want;
  };
  for (const Case& k :
       {Case{0x04, 0x05}, Case{0x05, 0x04}, Case{0x06, 0x04}, Case{0x07, 0x04}, Case{0x02, 0x02}, Case{0x01, 0x01}}) {
    MTreeControl* tree = SmallTree();
    TreeListener listener;
    listener.Listen(*tree);
    // The two low bits hold the check state, and the bit 4 means enabled. State 0 steps to 1, and
    // 1, 2 and 3 all step to 0. Without the enabled bit the flags stay and no event is posted.
    c->flags = k.flags;
    tree->ToggleItemCheck(c);
    Deliver();
    EXPECT_EQ(c->flags, k.want) << int(k.flags);
    EXPECT_EQ(listener.checked.size(), (k.flags & 4) != 0 ? 1u : 0u) << int(k.flags);
    delete tree;
  }
}

TEST_F(TreeTest, DeletingABranchHoldingTheSelectionSelectsTheRowAbove) {
  struct Case {
    bool shown;
    int which;  // 0: a, the selection inside it; 1: c, selected
  };
  for (const Case& k : {Case{true, 0}, Case{true, 1}, Case{false, 0}, Case{false, 1}}) {
    MTreeControl* tree = SmallTree(k.shown);
    TreeListener listener;
    listener.Listen(*tree);
    Item* victim = k.which == 0 ? a : c;
    tree->SetSelected(k.which == 0 ? a2 : c, false);
    // Above c comes b, because b is closed and b1 has no row. Above a comes the root, which can
    // take the selection only while it is shown. One selection event is expected on each of these
    // ways.
    tree->DeleteItem(victim, true);
    Deliver();
    if (k.which == 1) {
      EXPECT_EQ(tree->selectedItem, b) << k.shown;
      // The neighbour's link has to be cut as well, or walking the rows would run into the removed
      // item.
      EXPECT_EQ(b->nextSibling, nullptr);
    } else if (k.shown) {
      EXPECT_EQ(tree->selectedItem, tree->rootItem);
    } else {
      // The hidden root is never the selection: the row update picks b.
      EXPECT_EQ(tree->selectedItem, b);
      EXPECT_EQ(b->previousSibling, nullptr);
    }
    EXPECT_EQ(listener.selections, 1) << k.shown << k.which;
    EXPECT_EQ(tree->rootItem->children.GetCount(), 2);
    delete tree;
  }
}

TEST_F(TreeTest, DeletingAnItemItsParentDoesNotHoldChangesNothing) {
  MTreeControl* tree = SmallTree();
  Item stray;
  // The stray names a parent and neighbours, but the children of a do not include it. The call
  // must throw before it changes links or selection, and before it frees anything, since the stray
  // lives on the stack.
  stray.parent = a;
  stray.previousSibling = a1;
  stray.nextSibling = a2;
  tree->SetSelected(a2, false);
  EXPECT_THROW(tree->DeleteItem(&stray, true), MException);
  EXPECT_EQ(a1->nextSibling, a2);
  EXPECT_EQ(a2->previousSibling, a1);
  EXPECT_EQ(tree->selectedItem, a2);
  // Without a parent the stray could pass for a root, but it is not this tree's root, so it is
  // refused too.
  stray.parent = nullptr;
  EXPECT_THROW(tree->DeleteItem(&stray, true), MException);
  delete tree;
}

TEST_F(TreeTest, DeletingTheRootEmptiesTheTree) {
  for (bool owns : {true, false}) {
    MTreeControl* tree = SmallTree();
    TreeListener listener;
    listener.Listen(*tree);
    tree->SetOption(MTreeControl::kOwnsRoot, owns);
    Item* kept = tree->rootItem;
    if (owns) {
      tree->DeleteAllItems();
    } else {
      tree->DeleteItem(kept, true);
    }
    Deliver();
    EXPECT_EQ(tree->rootItem, nullptr);
    EXPECT_EQ(tree->selectedItem, nullptr);
    EXPECT_EQ(tree->firstVisibleItem, nullptr);
    EXPECT_EQ(listener.selections, owns ? 0 : 1);
    // A root the tree does not own is only let go, with its three children still in place, so the
    // test has to free it.
    if (!owns) {
      EXPECT_EQ(kept->children.GetCount(), 3);
      delete kept;
    }
    delete tree;
  }
}

TEST_F(TreeTest, ResetRootGivesAnEmptyRootAndForgetsTheOldRows) {
  MTreeControl* tree = SmallTree();
  tree->SetSelected(a2, false);
  // While the window is not laid out, ResetRoot only clears: a2 belonged to the old root and must
  // not stay selected. Once the window is laid out, the same call also selects the new root.
  window.flags.laidOut = false;
  tree->ResetRoot();
  EXPECT_EQ(tree->selectedItem, nullptr);
  EXPECT_EQ(tree->firstVisibleItem, nullptr);
  EXPECT_EQ(tree->rootItem->flags, 0x34);
  EXPECT_EQ(tree->rootItem->children.GetCount(), 0);
  window.flags.laidOut = true;
  tree->ResetRoot();
  EXPECT_EQ(tree->selectedItem, tree->rootItem);
  delete tree;
}

}  // namespace
