/*
 * Checks the numbers a list box derives from its client size, item heights and column count, and
 * how selection and check marks change with them. Tests build a list with TenItems, Place or Make,
 * sometimes write its fields directly, and then call Refresh, which recomputes the counts, the
 * scroll bar and the first visible index. Events are read after Deliver has run the pending ones.
 * Rectangles include their right and bottom edges, so a 20-pixel row at 0 ends at 19.
 */
#include "ListFixture.h"

#include <gtest/gtest.h>

using namespace vellisant::test;

namespace {

using Item = MListBoxItemBaseWithFeatures;

// With inclusive edges, right = -1 and bottom = -1 give a width and height of 0; a rectangle of
// four zeros would cover one pixel.
bool IsEmpty(const MRect& r) { return r.left == 0 && r.top == 0 && r.right == -1 && r.bottom == -1; }

TEST_F(ListTest, AnEmptyListAnswersNothingAndDisablesItsBar) {
  // Runs once with no item container and once with an empty one; both must answer alike. The last
  // check shows that none of the queries creates the container.
  for (bool created : {false, true}) {
    auto* list = Place(new MStringListBox(&window, MString("empty")), 100, 95);
    if (created) list->CreateItemList();
    list->Refresh();
    EXPECT_EQ(list->GetItemAt(10, 10), -1);
    EXPECT_TRUE(IsEmpty(list->GetItemRect(0)));
    EXPECT_TRUE(IsEmpty(list->GetCheckBoxRect(0)));
    EXPECT_EQ(list->scrollBar->minimum, 0);
    EXPECT_EQ(list->scrollBar->maximum, 0);
    EXPECT_EQ(list->scrollBar->pageSize, 1);
    EXPECT_FALSE(list->scrollBar->flags.enabled);
    EXPECT_EQ(list->GetCurrentItem(), nullptr);
    EXPECT_FALSE(list->IsValidIndex(0));
    EXPECT_EQ(list->FindFirstSelected(), -1);
    // The index stays 0 even without items, so it does not prove that a current item exists;
    // GetCurrentItem answers null here.
    EXPECT_EQ(list->selectedIndex, 0);
    EXPECT_EQ(list->items != nullptr, created);
    delete list;
  }
}

TEST_F(ListTest, FixedHeightRowsFollowTheClientHeight) {
  struct Case {
    int32_t height, rows, full, visible;
  };
  // Rows are 20 pixels high. 95 holds 4 whole rows and 15 pixels of a fifth, so 5 are visible; 100
  // holds exactly 5 with none cut. At 19 no row fits whole, yet one is visible and the page size
  // is 0.
  const Case cases[] = {{95, 4, 4, 5}, {50, 2, 2, 3}, {100, 5, 5, 5}, {19, 0, 0, 1}};
  for (const Case& c : cases) {
    MStringListBox* list = TenItems(100, c.height);
    EXPECT_EQ(list->visibleRows, c.rows) << c.height;
    EXPECT_EQ(list->fullyVisibleCount, c.full) << c.height;
    EXPECT_EQ(list->visibleCount, c.visible) << c.height;
    EXPECT_EQ(list->scrollBar->pageSize, c.full) << c.height;
    EXPECT_EQ(list->scrollBar->maximum, 9);
    delete list;
  }
}

TEST_F(ListTest, ThreeColumnsOfTwoRowsScrollByWholeRows) {
  // 90 / 3 gives 30-pixel columns, and 45 / 20 gives two whole rows, so 6 items show whole. Ten
  // items take four rows of three, which matches the maximum of 12.
  MStringListBox* list = TenItems(90, 45);
  list->columnCount = 3;
  list->Refresh();
  EXPECT_EQ(list->columnWidth, 30);
  EXPECT_EQ(list->fullyVisibleCount, 6);
  EXPECT_EQ(list->scrollBar->maximum, 12);
  // Item 4 of a view from 0: column 1 of row 1.
  const MRect r = list->GetItemRect(4);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 59);
  EXPECT_EQ(r.bottom, 39);
  // x 45 lies in column 1 and y 25 in row 1, so the index is 1 * 3 + 1 = 4.
  EXPECT_EQ(list->GetItemAt(45, 25), 4);
  struct Case {
    int32_t asked, first;
  };
  // The first index drops to the start of its row: 4 becomes 3 and 2 becomes 0. It also stops
  // where the last two rows fill the view, so 9 and 100 both give 6.
  for (const Case& c : {Case{4, 3}, Case{9, 6}, Case{2, 0}, Case{-7, 0}, Case{100, 6}}) {
    list->SetFirstVisible(c.asked);
    EXPECT_EQ(list->firstVisibleIndex, c.first) << c.asked;
  }
}

TEST_F(ListTest, TwoColumnsOfThreeRowsEnsureAnItemShownWhole) {
  MStringListBox* list = TenItems(100, 65);
  list->columnCount = 2;
  list->Refresh();
  EXPECT_EQ(list->fullyVisibleCount, 6);
  EXPECT_EQ(list->scrollBar->maximum, 10);
  // Item 9 is in row 4. Three whole rows fit, so rows 2 to 4 are shown and the view starts at item
  // 4.
  list->EnsureItemVisible(9);
  EXPECT_EQ(list->firstVisibleIndex, 4);
  list->EnsureItemVisible(1);
  EXPECT_EQ(list->firstVisibleIndex, 0);
  list->SetFirstVisible(5);
  EXPECT_EQ(list->firstVisibleIndex, 4);
}

TEST_F(ListTest, ColumnsFromTheWidthOrTheWidthFromTheColumns) {
  struct Case {
    bool compute;
    int32_t count, width, clientWidth, wantCount, wantWidth;
  };
  // When computing the count, the width is kept: 350 / 100 gives 3 columns, and 60 / 100 gives 0,
  // raised to 1. Otherwise the count is kept and the width is replaced: 350 / 2 gives 175, and 2 /
  // 3 gives 0, raised to 1.
  const Case cases[] = {
      {true, 1, 100, 350, 3, 100},
      {false, 2, 10, 350, 2, 175},
      {true, 1, 100, 60, 1, 100},
      {false, 3, 10, 2, 3, 1},
  };
  for (const Case& c : cases) {
    MStringListBox* list = TenItems(c.clientWidth, 60);
    list->columnCount = c.count;
    list->columnWidth = c.width;
    list->SetComputeColumnCount(c.compute);
    list->Refresh();
    EXPECT_EQ(list->columnCount, c.wantCount) << c.clientWidth;
    EXPECT_EQ(list->columnWidth, c.wantWidth) << c.clientWidth;
    delete list;
  }
}

TEST_F(ListTest, CheckBoxSitsAtTheMarginCentredOnTheItem) {
  MStringListBox* list = TenItems(100, 95);
  const MRect item = list->GetItemRect(2);
  const MRect box = list->GetCheckBoxRect(2);
  // The 13-pixel box leaves 7 pixels of a 20-pixel row, split into 4 above and 3 below.
  EXPECT_EQ(box.left, item.left + 4);
  EXPECT_EQ(box.top, item.top + 4);
  EXPECT_EQ(box.right, box.left + 12);
  EXPECT_EQ(box.bottom, box.top + 12);
  // The 95-pixel view shows items 0 to 4, so item 7 has no box rectangle.
  EXPECT_TRUE(IsEmpty(list->GetCheckBoxRect(7)));
}

TEST_F(ListTest, FixedHeightHitsCountRowsFromTheFirstVisibleItem) {
  MStringListBox* list = TenItems(100, 50);
  list->SetFirstVisible(3);
  struct Case {
    int32_t y, index;
  };
  // Points outside the client area still hit items. The row offset is rounded towards zero, so -5
  // stays on item 3 while -25 goes one row up to 2. Results are held to 0 and 9: -200 would give 3
  // - 10 = -7.
  for (const Case& c : {Case{5, 3}, Case{25, 4}, Case{-5, 3}, Case{-25, 2}, Case{-200, 0}, Case{70, 6}, Case{900, 9}}) {
    EXPECT_EQ(list->GetItemAt(10, c.y), c.index) << c.y;
  }
}

// --- variable heights -----------------------------------------------------------------------------

class VariableListTest : public ListTest {
 protected:
  MListBox* Make(std::initializer_list<int32_t> heights, int32_t clientWidth, int32_t clientHeight,
                 int32_t columns = 1) {
    auto* list = new MListBox(&window, MString("variable"));
    // A height of 0 makes the list measure each item's content. This and the column count are set
    // before the items go in, since tests read the counts right after Make without a Refresh.
    list->itemHeight = 0;
    list->columnCount = columns;
    char name[2] = {'a', 0};
    for (int32_t h : heights) {
      list->AddItem(new MListBoxItem(HeightContent(name, h)));
      ++name[0];
    }
    return Place(list, clientWidth, clientHeight);
  }
};

TEST_F(VariableListTest, ItemsThatFitAreAllShownWholeAndTheBarIsOff) {
  MListBox* list = Make({20, 20, 20}, 100, 100);
  EXPECT_EQ(list->firstVisibleIndex, 0);
  EXPECT_EQ(list->visibleCount, 3);
  EXPECT_EQ(list->fullyVisibleCount, 3);
  EXPECT_FALSE(list->scrollBar->flags.enabled);
  // Scrolled to the last item of a list that fits: pulled back to 0.
  list->firstVisibleIndex = 2;
  list->Refresh();
  EXPECT_EQ(list->firstVisibleIndex, 0);
  EXPECT_EQ(list->fullyVisibleCount, 3);
}

TEST_F(VariableListTest, RefreshPullsTheViewBackWhileEarlierItemsFitWhole) {
  // 70 pixels hold two items of 30 whole and 10 pixels of a third.
  MListBox* list = Make({30, 30, 30, 30, 30}, 100, 70);
  EXPECT_EQ(list->fullyVisibleCount, 2);
  EXPECT_EQ(list->visibleCount, 3);
  EXPECT_TRUE(list->scrollBar->flags.enabled);
  list->firstVisibleIndex = 4;
  list->Refresh();
  // From item 4 the view moves back to 3, as 30 + 30 fits in 70; taking in item 2 as well would
  // need 90.
  EXPECT_EQ(list->firstVisibleIndex, 3);
  EXPECT_EQ(list->fullyVisibleCount, 2);
  EXPECT_EQ(list->scrollBar->scrollPosition, 3);
  // A partly shown last item is hit, like it is drawn.
  list->firstVisibleIndex = 0;
  list->Refresh();
  EXPECT_EQ(list->GetItemAt(10, 65), 2);
  const MRect r = list->GetItemRect(2);
  EXPECT_EQ(r.top, 60);
  // The rectangle is not cut at the client area, whose last row is 69.
  EXPECT_EQ(r.bottom, 89);
}

TEST_F(VariableListTest, ColumnsBreakBeforeAnItemThatWouldNotFit) {
  // Column 0 holds 30 + 30 (a 30 would end at 89 > 69), column 1 the rest.
  MListBox* list = Make({30, 30, 30, 20}, 200, 70, 2);
  EXPECT_EQ(list->columnWidth, 100);
  EXPECT_EQ(list->visibleCount, 4);
  EXPECT_EQ(list->fullyVisibleCount, 4);
  const MRect third = list->GetItemRect(2);
  EXPECT_EQ(third.left, 100);
  EXPECT_EQ(third.top, 0);
  struct Case {
    int32_t x, y, index;
  };
  // Below the last item of column 0: the item that opens column 1; below
  // the last item of the list: the last item.
  for (const Case& c : {Case{10, 10, 0}, Case{10, 45, 1}, Case{10, 65, 2}, Case{150, 40, 3}, Case{150, 65, 3}}) {
    EXPECT_EQ(list->GetItemAt(c.x, c.y), c.index) << c.x << "," << c.y;
  }
}

TEST_F(VariableListTest, AnItemMeasuresWithoutItsCheckBoxAndAZeroHeightFirstItemIsSafe) {
  MListBox* list = Make({0, 20}, 100, 50);
  // Even when the first item has no height, a point above the list ends at item 0 and one below it
  // at the last item.
  EXPECT_EQ(list->GetItemAt(10, -40), 0);
  EXPECT_EQ(list->GetItemAt(10, 400), 1);
}

// --- selection, checks and the current item ---------------------------------------------------------

TEST_F(ListTest, RefreshMovesTheCurrentItemOffDisabledItems) {
  struct Case {
    const char* enabled;  // one character per item: 1 enabled
    int32_t start, want;
  };
  // An index outside the list is first brought into it: 7 becomes 3 and -4 becomes 0. From a
  // disabled item the search only goes forward. In "1000" it finds nothing enabled and ends on
  // item 3, not back on item 0.
  const Case cases[] = {{"1001", 1, 3}, {"1000", 1, 3}, {"0111", 0, 1}, {"1111", 7, 3}, {"1011", -4, 0}};
  for (const Case& c : cases) {
    auto* list = Place(new MStringListBox(&window, MString("menu")), 100, 95);
    list->SetOption(MStringListBox::kSkipDisabledItems, true);
    for (const char* e = c.enabled; *e; ++e) {
      auto* item = new MStringListBoxItem(MString("x"));
      if (*e == '0') item->flags = 0;
      list->AddItem(item);
    }
    list->selectedIndex = c.start;
    list->Refresh();
    EXPECT_EQ(list->selectedIndex, c.want) << c.enabled << " from " << c.start;
    delete list;
  }
}

class Listener : public MEventTarget {
 public:
  void OnNotify(MOnNotifyParams&) { ++notified; }
  void OnCheck(MOnItemParams<MStringListBoxItem*>& params) { checked.push_back(params.item); }
  int32_t notified = 0;
  std::vector<MStringListBoxItem*> checked;
};

TEST_F(ListTest, AMultiSelectionListSelectsItsCurrentItemQuietly) {
  MStringListBox* list = TenItems(100, 95);
  Listener listener;
  list->onSelectionChange.AddHandler(&listener, &Listener::OnNotify);
  list->SetOption(MStringListBox::kMultiSelect, true);
  list->selectedIndex = 3;
  // Refresh selects item 3 because it is current, without raising the selection event.
  list->Refresh();
  Deliver();
  EXPECT_EQ(list->FindFirstSelected(), 3);
  EXPECT_EQ(listener.notified, 0);
}

TEST_F(ListTest, SelectionAndChecksChangeOnlyWhenDifferent) {
  MStringListBox* list = TenItems(100, 95);
  Listener listener;
  list->onSelectionChange.AddHandler(&listener, &Listener::OnNotify);
  list->onItemCheckChange.AddHandler(&listener, &Listener::OnCheck);
  // Neither call changes anything: item 0 is already current, and 42 is ignored rather than
  // limited to the last item.
  list->SetSelected(0, true);
  list->SetSelected(42, true);
  Deliver();
  EXPECT_EQ(listener.notified, 0);
  list->SetSelected(8, true);
  Deliver();
  EXPECT_EQ(listener.notified, 1);
  EXPECT_EQ(list->selectedIndex, 8);
  EXPECT_EQ(list->anchorIndex, 8);
  // Four whole rows fit in 95 pixels, so showing item 8 whole puts items 5 to 8 in view.
  EXPECT_EQ(list->firstVisibleIndex, 5);

  // Drops what earlier steps recorded, so that an unchanged check state can be seen to cause no
  // redraw.
  style->recorder->Clear();
  list->SetItemCheck(8, 0, true);
  Deliver();
  EXPECT_TRUE(style->recorder->invalidated.empty());
  EXPECT_TRUE(listener.checked.empty());
  // A state of 6 is stored as 2.
  list->SetItemCheck(8, 6, true);
  Deliver();
  EXPECT_EQ(list->GetItemPointer(8)->GetCheckState(), 2);
  ASSERT_EQ(listener.checked.size(), 1u);
  EXPECT_EQ(listener.checked[0], list->GetItemPointer(8));
  // A third state toggles off, an off state on.
  list->ToggleItemCheck(8, false);
  EXPECT_EQ(list->GetItemPointer(8)->GetCheckState(), 0);
  list->ToggleItemCheck(8, false);
  EXPECT_EQ(list->GetItemPointer(8)->GetCheckState(), 1);
  // A disabled item outside a multiple selection is left alone.
  list->GetItemPointer(5)->flags = Item::kHasCheckBox;
  list->ToggleItemCheck(5, false);
  EXPECT_EQ(list->GetItemPointer(5)->GetCheckState(), 0);
}

TEST_F(ListTest, ToggleOnASelectedItemChecksEveryEnabledSelectedItem) {
  MStringListBox* list = TenItems(100, 95);
  list->SetOption(MStringListBox::kMultiSelect, true);
  for (int32_t i : {1, 2, 4}) list->SetItemSelected(i, true, false);
  // Item 0 is the current item, which a multi-selection list may have selected by itself; clearing
  // it leaves exactly 1, 2 and 4.
  list->SetItemSelected(0, false, false);
  list->GetItemPointer(4)->flags = Item::kSelected | Item::kHasCheckBox;  // disabled
  list->ToggleItemCheck(2, false);
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(list->GetItemPointer(i)->GetCheckState(), i == 1 || i == 2 ? 1 : 0) << i;
  // Clearing the selection reaches the disabled item 4 too, or the search below would find it.
  list->SelectAll(false, false);
  EXPECT_EQ(list->FindFirstSelected(), -1);
}

TEST_F(ListTest, NamesAreFoundIgnoringCaseExactFirstAndNeverEmpty) {
  auto* list = Place(new MStringListBox(&window, MString("names")), 100, 95);
  for (const char* name : {"", "Beta", "beta", "alpha"}) list->AddItem(new MStringListBoxItem(MString(name)));
  // The exact match at 2 wins over "Beta" at 1. "BETA" has no exact match, so the first one
  // ignoring case is taken. A prefix does not match, and an empty name finds nothing although item
  // 0 has an empty text.
  EXPECT_EQ(list->FindItemByName(MString("beta")), 2);
  EXPECT_EQ(list->FindItemByName(MString("BETA")), 1);
  EXPECT_EQ(list->FindItemByName(MString("ALPHA")), 3);
  EXPECT_EQ(list->FindItemByName(MString("alph")), -1);
  EXPECT_EQ(list->FindItemByName(MString()), -1);
}

}  // namespace
