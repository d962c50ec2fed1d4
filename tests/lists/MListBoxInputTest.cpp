/*
 * Feeds keyboard, mouse and wheel events to list boxes and checks what they do to the current
 * item, the selected bits, the scroll position, the check boxes and the item order. The fixture
 * builds a list of ten items, attaches one shared recorder and clears it; static helpers turn item
 * indexes into points and events and pass them to the list's HandleEvent. Notifications are
 * counted when Deliver runs, so a test sends input, delivers, then reads the counters. Tests about
 * focus and mouse capture send through the window instead, because the routing is part of what
 * they check.
 */
#include "ListFixture.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using namespace vellisant::test;

namespace {

using Item = MListBoxItemBaseWithFeatures;
using List = MStringListBox;

constexpr uint32_t kEnter = 13, kSpace = 32, kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38,
                   kRight = 39, kDown = 40, kA = 65;
// Bits of the event's modifiers field, so they combine with |: Ctrl and Shift together are 16 | 64
// = 80.
constexpr uint32_t kCtrl = 16, kShift = 64;

// Counts every event the list posts once they are delivered.
class Recorder : public MEventTarget {
 public:
  // onItemEnter is left out on purpose of counting: a handler on it changes whether Enter is
  // handled at all, so the Enter test attaches OnEnter itself, case by case.
  void Listen(List& list) {
    list.onSelectionChange.AddHandler(this, &Recorder::OnSelection);
    list.onItemCheckChange.AddHandler(this, &Recorder::OnCheck);
    list.onFirstVisibleChange.AddHandler(this, &Recorder::OnFirstVisible);
    list.onItemsMove.AddHandler(this, &Recorder::OnMove);
    list.onItemsDrop.AddHandler(this, &Recorder::OnDrop);
  }
  void OnSelection(MOnNotifyParams&) { ++selection; }
  // Keeps the item and not just a count, so a test can tell which item changed. The pointers are
  // not owned and go stale when the list is deleted; they are compared and counted, never
  // followed.
  void OnCheck(MOnItemParams<MStringListBoxItem*>& params) { checked.push_back(params.item); }
  void OnFirstVisible(MOnNotifyParams&) { ++firstVisible; }
  void OnMove(MOnNotifyParams&) { ++moves; }
  void OnDrop(MOnNotifyParams&) { ++drops; }
  void OnEnter(MOnNotifyParams&) { ++enters; }
  void Reset() {
    selection = firstVisible = moves = drops = enters = 0;
    checked.clear();
  }

  int32_t selection = 0, firstVisible = 0, moves = 0, drops = 0, enters = 0;
  std::vector<MStringListBoxItem*> checked;
};

// Records what reaches the selection hook that menus override.
class HookedList : public List {
 public:
  using List::List;
  // Logs the call before passing it on, so an event the base class then ignores still shows up in
  // calls.
  void SelectFromInput(const MInputEvent& event, int32_t index) override {
    calls.push_back({event.type, index});
    List::SelectFromInput(event, index);
  }
  struct Call {
    uint32_t type;
    int32_t index;
  };
  std::vector<Call> calls;
};

// One recorder serves every list a test creates. Ten clears it on each call, so a loop that builds
// a list per case starts each case from zero.
class ListInputTest : public ListTest {
 protected:
  // The ten items in a list 100 wide and `height` high (20-pixel rows).
  List* Ten(int32_t height, uint8_t options = 0) {
    // Bits absent from options keep the state TenItems gave them, and a bit outside the five named
    // below is ignored.
    List* list = TenItems(100, height);
    for (uint8_t bit :
         {List::kMultiSelect, List::kSelectOnMove, List::kItemChecks, List::kItemMovable, List::kSkipDisabledItems})
      if ((options & bit) != 0) list->SetOption(bit, true);
    list->Refresh();
    // Order matters: attach the recorder, deliver whatever the setup has queued, then clear the
    // counts. Without the delivery, setup events would arrive with the test's own and spoil its
    // exact counts.
    recorder.Listen(*list);
    Deliver();
    recorder.Reset();
    return list;
  }

  // Takes control coordinates and adds the list's place in the window, since events carry window
  // coordinates. For a list at 0,150 the point 20,20 becomes 20,170.
  static MInputEvent Event(List* list, uint32_t type, int32_t x, int32_t y, uint32_t modifiers = 0) {
    MInputEvent event;
    event.type = type;
    event.x = list->windowPosition.x + x;
    event.y = list->windowPosition.y + y;
    event.modifiers = modifiers;
    return event;
  }
  // Control coordinates of a point on the item's text and on its check box.
  static MControlBase::Point OnText(List* list, int32_t index) {
    const MRect r = list->GetItemRect(index);
    // Ten pixels in from the right edge keeps the point clear of the check box, which sits at the
    // left end of the row.
    return {r.right - 10, (r.top + r.bottom) / 2};
  }
  static MControlBase::Point OnBox(List* list, int32_t index) {
    const MRect r = list->GetCheckBoxRect(index);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static bool Mouse(List* list, uint32_t type, MControlBase::Point p, uint32_t modifiers = 0) {
    return list->HandleEvent(Event(list, type, p.x, p.y, modifiers));
  }
  // Both events are sent before the results are combined. Writing the calls directly around &&
  // would skip the release when the press is not handled and could leave the list pressed for the
  // next step.
  static bool Click(List* list, int32_t index, uint32_t modifiers = 0) {
    const bool down = Mouse(list, kInputLeftDown, OnText(list, index), modifiers);
    const bool up = Mouse(list, kInputLeftUp, OnText(list, index), modifiers);
    return down && up;
  }
  static bool Key(List* list, uint32_t key, uint32_t modifiers = 0, uint32_t type = kInputKeyDown) {
    MInputEvent event;
    event.type = type;
    event.key = key;
    event.modifiers = modifiers;
    return list->HandleEvent(event);
  }
  // The point 20,20 lies inside even the 90-pixel-high lists. A negative delta moves toward the
  // end of the list, a positive one toward the top.
  static bool Wheel(List* list, int32_t delta) {
    MInputEvent event = Event(list, kInputWheel, 20, 20);
    event.wheelDelta = delta;
    return list->HandleEvent(event);
  }
  // Reads the selected bit of each item, which is separate from selectedIndex: a single-selection
  // list has a current item and still yields an empty set here.
  static std::set<int32_t> Selected(List* list) {
    std::set<int32_t> selected;
    for (int32_t i = 0; i < list->GetCount(); ++i)
      if (list->GetItemPointer(i)->IsSelected()) selected.insert(i);
    return selected;
  }
  // Spells the item texts in list order, "abcdefghij" for an untouched list. An item whose text is
  // not one letter from a to j adds nothing, so the result would come out shorter.
  static std::string Order(List* list) {
    std::string order;
    for (int32_t i = 0; i < list->GetCount(); ++i)
      for (char c = 'a'; c <= 'j'; ++c)
        if (list->GetItemPointer(i)->text == MString::CreateCopy(std::string(1, c).c_str())) order += c;
    return order;
  }
  // Sets the bits, the current item and the anchor without posting an event, so later counts cover
  // just the input under test. Nothing checks that current is among the indexes; the caller sees
  // to that.
  static void SelectOnly(List* list, std::set<int32_t> indexes, int32_t current) {
    list->SelectAll(false, false);
    for (int32_t i : indexes) list->SetItemSelected(i, true, false);
    list->selectedIndex = list->anchorIndex = current;
  }

  Recorder recorder;
};

// --- keys --------------------------------------------------------------------------------------------

TEST_F(ListInputTest, KeysMoveTheCurrentItemAndDropTargetsOutsideTheList) {
  // A page step is visibleCount items. With 5 visible, page-down from 0 gives 5 and page-up from 6
  // gives 1; with 10 visible, page-up from 3 would give -7 and is dropped, not clamped to 0. An
  // event is posted exactly where the current item changes.
  struct Case {
    int32_t height, start;
    uint32_t key;
    int32_t current, first;
    bool posted;
  };
  // 200 high: VisibleCount 10, nothing scrolls. 90 high: VisibleCount 5,
  // four shown whole.
  const Case cases[] = {
      {200, 0, kUp, 0, 0, false},       {200, 9, kDown, 9, 0, false},  {200, 3, kPageUp, 3, 0, false},
      {200, 3, kPageDown, 3, 0, false}, {200, 3, kDown, 4, 0, true},   {200, 3, kUp, 2, 0, true},
      {200, 5, kHome, 0, 0, true},      {200, 5, kEnd, 9, 0, true},    {200, 0, kHome, 0, 0, false},
      {200, 5, kLeft, 5, 0, false},     {200, 5, kRight, 5, 0, false}, {90, 0, kPageDown, 5, 2, true},
      {90, 6, kPageUp, 1, 1, true},
  };
  for (const Case& c : cases) {
    List* list = Ten(c.height);
    ASSERT_EQ(list->visibleCount, c.height == 200 ? 10 : 5);
    // The starting selection is delivered and cleared away first, so that the count below belongs
    // to the key alone.
    list->SetSelected(c.start, false);
    Deliver();
    recorder.Reset();
    EXPECT_TRUE(Key(list, c.key)) << c.key << " from " << c.start;
    // The release of a key is reported as handled too, even when the press moved nothing.
    EXPECT_TRUE(Key(list, c.key, 0, kInputKeyUp)) << c.key;
    Deliver();
    EXPECT_EQ(list->selectedIndex, c.current) << c.key << " from " << c.start;
    EXPECT_EQ(list->anchorIndex, c.current) << c.key << " from " << c.start;
    EXPECT_EQ(recorder.selection, c.posted ? 1 : 0) << c.key << " from " << c.start;
    EXPECT_EQ(list->firstVisibleIndex, c.first) << c.key << " from " << c.start;
    delete list;
  }
}

TEST_F(ListInputTest, HomeAndEndScrollTheirItemIntoView) {
  List* list = Ten(90);
  EXPECT_TRUE(Key(list, kEnd));
  Deliver();
  EXPECT_EQ(list->selectedIndex, 9);
  // Four whole rows of 20 fit into 90 pixels, so bringing item 9 fully into view makes 9 - 4 + 1 =
  // 6 the first visible item.
  EXPECT_EQ(list->firstVisibleIndex, 6);
  EXPECT_EQ(recorder.selection, 1);
  EXPECT_EQ(recorder.firstVisible, 1);

  recorder.Reset();
  EXPECT_TRUE(Key(list, kHome));
  Deliver();
  EXPECT_EQ(list->selectedIndex, 0);
  EXPECT_EQ(list->firstVisibleIndex, 0);
  EXPECT_EQ(recorder.selection, 1);
  EXPECT_EQ(recorder.firstVisible, 1);

  // In view already: the selection moves, the view does not.
  recorder.Reset();
  EXPECT_TRUE(Key(list, kDown));
  Deliver();
  EXPECT_EQ(recorder.selection, 1);
  EXPECT_EQ(recorder.firstVisible, 0);
}

// Left and right step by one item, up and down by one row of three: from 4 they reach 3, 5, 1 and
// 7. Targets outside 0 to 9 are dropped, so down from 8, which would be 11, stays at 8. Four rows
// of 20 fill the 80 pixels, so nothing scrolls.
TEST_F(ListInputTest, ArrowsStepByColumnsAndRowsInAFixedHeightGrid) {
  // Three columns of 30 pixels, items row by row.
  List* list = TenItems(90, 80);
  list->columnCount = 3;
  list->Refresh();
  struct Case {
    int32_t start;
    uint32_t key;
    int32_t current;
  };
  for (const Case& c : {Case{4, kLeft, 3}, Case{4, kRight, 5}, Case{4, kUp, 1}, Case{4, kDown, 7}, Case{8, kDown, 8},
                        Case{0, kLeft, 0}, Case{9, kRight, 9}}) {
    list->SetSelected(c.start, false);
    EXPECT_TRUE(Key(list, c.key)) << c.key << " from " << c.start;
    EXPECT_EQ(list->selectedIndex, c.current) << c.key << " from " << c.start;
  }
}

TEST_F(ListInputTest, LeftAndRightFollowTheRowAcrossMeasuredColumns) {
  // Two columns 50 wide of 20-pixel items run column by column: 0 to 2 in
  // the first, 3 to 5 and part of 6 in the second.
  auto* list = Place(new MListBox(&window, MString("measured")), 100, 60);
  // An item height of zero makes the list take each row's height from its content, here 20 pixels,
  // instead of using one fixed height.
  list->itemHeight = 0;
  list->columnCount = 2;
  for (const char* text : {"a", "b", "c", "d", "e", "f", "g", "h"})
    list->AddItem(new MListBoxItem(HeightContent(text, 20)));
  list->Refresh();
  ASSERT_EQ(list->visibleCount, 7);
  // Items 1 and 4 share the middle row, so left and right swap between them, and 5 goes left to 2.
  // With no column further on, 1 goes left to 0 and 4 goes right to 6, the first and last of the
  // seven visible items.
  struct Case {
    int32_t start;
    uint32_t key;
    int32_t current;
  };
  for (const Case& c :
       {Case{4, kLeft, 1}, Case{1, kRight, 4}, Case{4, kRight, 6}, Case{1, kLeft, 0}, Case{5, kLeft, 2}}) {
    // The case before may have scrolled, for instance to show all of item 6. The expected indexes
    // hold for a view that starts at item 0.
    list->SetFirstVisible(0);
    list->SetSelected(c.start, false);
    MInputEvent event;
    event.type = kInputKeyDown;
    event.key = c.key;
    EXPECT_TRUE(list->HandleEvent(event)) << c.key << " from " << c.start;
    EXPECT_EQ(list->selectedIndex, c.current) << c.key << " from " << c.start;
  }
}

TEST_F(ListInputTest, LeftAndRightInOneColumnKeepTheFocus) {
  List* list = Ten(100);
  // A second list below the first gives the focus somewhere to go; without it the focus could
  // hardly leave and the test would show little.
  List* other = TenItems(100, 100);
  other->position = {0, 150};
  window.UpdateStyleRecursive();
  list->SetFocus();
  ASSERT_TRUE(list->HasFocus());
  for (uint32_t key : {kLeft, kRight, kUp, kDown}) {
    MInputEvent event;
    event.type = kInputKeyDown;
    event.key = key;
    // Goes through the window, which hands keys to the focused control, so the test also covers
    // what happens to the focus around the list's own handling.
    EXPECT_TRUE(window.SendEvent(event)) << key;
    event.type = kInputKeyUp;
    EXPECT_TRUE(window.SendEvent(event)) << key;
    EXPECT_TRUE(list->HasFocus()) << key;
    EXPECT_FALSE(other->HasFocus()) << key;
  }
}

TEST_F(ListInputTest, EnterEntersChecksOrTogglesTheSelectedBit) {
  // Multiple selection comes first: Enter then toggles the selected bit, whatever the handler and
  // check boxes. In a single list, a check box on the current item is toggled and the handler is
  // not called. Failing that, the handler runs, and with no handler the key is left unhandled.
  struct Case {
    const char* what;
    uint8_t options;
    bool handler, currentBox;
    bool handled;  // down and up alike
    int32_t enters, checks;
    bool selectedAfter;
  };
  const Case cases[] = {
      {"single, handler", 0, true, true, true, 1, 0, false},
      {"single, no handler", 0, false, true, false, 0, 0, false},
      {"single, check box", List::kItemChecks, false, true, true, 0, 1, false},
      {"single, check box, handler", List::kItemChecks, true, true, true, 0, 1, false},
      {"single, checks, item without box", List::kItemChecks, false, false, false, 0, 0, false},
      {"single, checks, item without box, handler", List::kItemChecks, true, false, true, 1, 0, false},
      // The current item 3 is selected first; Enter clears its bit.
      {"multiple", List::kMultiSelect, false, true, true, 0, 0, false},
      {"multiple with checks", List::kMultiSelect | List::kItemChecks, true, true, true, 0, 0, false},
  };
  for (const Case& c : cases) {
    List* list = Ten(200, c.options);
    // Attached per case because the mere presence of a handler decides whether Enter is handled in
    // a single list without a usable check box.
    if (c.handler) list->onItemEnter.AddHandler(&recorder, &Recorder::OnEnter);
    list->SetSelected(3, false);
    SelectOnly(list, {3}, 3);
    // Takes the box from this one item while the list's kItemChecks option stays as it was, so the
    // two conditions are tested apart.
    if (!c.currentBox) list->GetItemPointer(3)->flags &= uint8_t(~Item::kHasCheckBox);
    EXPECT_EQ(Key(list, kEnter), c.handled) << c.what;
    EXPECT_EQ(Key(list, kEnter, 0, kInputKeyUp), c.handled) << c.what;
    Deliver();
    EXPECT_EQ(recorder.enters, c.enters) << c.what;
    EXPECT_EQ(int32_t(recorder.checked.size()), c.checks) << c.what;
    // The expected number of check events doubles as the expected state: one toggle from 0 gives
    // state 1, none leaves 0.
    EXPECT_EQ(list->GetItemPointer(3)->GetCheckState(), c.checks) << c.what;
    EXPECT_EQ(recorder.selection, (c.options & List::kMultiSelect) != 0 ? 1 : 0) << c.what;
    EXPECT_EQ(list->GetItemPointer(3)->IsSelected(), c.selectedAfter) << c.what;
    EXPECT_EQ(list->selectedIndex, 3) << c.what;
    recorder.Reset();
    delete list;
  }
}

TEST_F(ListInputTest, SpaceAndCtrlAOfASingleListGoOnToTheControl) {
  // In the unhandled cases selected is the starting number of selected bits: none in a single
  // list, one in a multi-selection list. Ctrl+A raises it to all ten and posts one event.
  struct Case {
    uint8_t options;
    uint32_t key, modifiers;
    bool handled;
    size_t selected;
  };
  const Case cases[] = {
      {0, kSpace, 0, false, 0},
      {List::kItemChecks, kSpace, 0, false, 0},
      {List::kMultiSelect | List::kItemChecks, kSpace, 0, false, 1},
      {0, kA, kCtrl, false, 0},
      {List::kMultiSelect, kA, 0, false, 1},
      {List::kMultiSelect, kA, kCtrl, true, 10},
  };
  for (const Case& c : cases) {
    List* list = Ten(200, c.options);
    EXPECT_EQ(Key(list, c.key, c.modifiers), c.handled) << c.key << " " << int(c.options);
    Deliver();
    EXPECT_EQ(Selected(list).size(), c.selected) << c.key << " " << int(c.options);
    EXPECT_EQ(recorder.selection, c.handled ? 1 : 0) << c.key << " " << int(c.options);
    // Space must not reach the check boxes, even with kItemChecks on; Enter is the key that
    // toggles them.
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(list->GetItemPointer(i)->GetCheckState(), 0);
    // Selecting everything changes the bits and leaves the current item where it was.
    EXPECT_EQ(list->selectedIndex, 0);
    delete list;
  }
}

// --- clicks and check boxes --------------------------------------------------------------------------

TEST_F(ListInputTest, AClickOnACheckBoxTogglesItAndKeepsTheCurrentItem) {
  // A click on an enabled box turns 0 into 1 and both 1 and 2 into 0, so it never produces the
  // third state. A disabled item keeps its state, yet its press and release still count as
  // handled.
  struct Case {
    uint8_t state;
    bool enabled;
    uint8_t after;
    MStdCursor cursor;
  };
  const Case cases[] = {{0, true, 1, MStdCursor::Link},
                        {1, true, 0, MStdCursor::Link},
                        {2, true, 0, MStdCursor::Link},
                        {0, false, 0, MStdCursor::No},
                        {1, false, 1, MStdCursor::No}};
  for (const Case& c : cases) {
    List* list = Ten(200, List::kItemChecks);
    MStringListBoxItem* item = list->GetItemPointer(4);
    // Set on the item itself, not through the list, so no check event is queued ahead of the
    // click.
    item->SetCheckState(c.state);
    if (!c.enabled) item->flags &= uint8_t(~Item::kEnabled);
    MCursor* custom = nullptr;
    const MControlBase::Point box = OnBox(list, 4);
    EXPECT_EQ(int(list->GetCursor(box.x, box.y, custom)), int(c.cursor)) << int(c.state) << c.enabled;
    // Pins the numeric values of the two cursors, Link as 4 and No as 5, so that renumbering the
    // enum fails here.
    EXPECT_EQ(int(c.cursor), c.enabled ? 4 : 5);
    EXPECT_TRUE(Mouse(list, kInputLeftDown, box));
    EXPECT_TRUE(Mouse(list, kInputLeftUp, box));
    Deliver();
    EXPECT_EQ(item->GetCheckState(), c.after) << int(c.state) << c.enabled;
    // A check event is expected exactly when the state changes, and it carries the clicked item.
    EXPECT_EQ(recorder.checked,
              c.after != c.state ? std::vector<MStringListBoxItem*>{item} : std::vector<MStringListBoxItem*>{});
    EXPECT_EQ(list->selectedIndex, 0);
    EXPECT_EQ(recorder.selection, 0);
    recorder.Reset();
    delete list;
  }
}

// Walks through the cases that give the plain arrow: a point off the box, an item without a box,
// and a list without the option.
TEST_F(ListInputTest, TheCursorIsTheControlsAwayFromEnabledCheckBoxes) {
  List* list = Ten(200, List::kItemChecks);
  MCursor* custom = nullptr;
  const MControlBase::Point text = OnText(list, 4), box = OnBox(list, 4);
  EXPECT_EQ(list->GetCursor(text.x, text.y, custom), MStdCursor::Arrow);
  list->GetItemPointer(4)->flags &= uint8_t(~Item::kHasCheckBox);
  EXPECT_EQ(list->GetCursor(box.x, box.y, custom), MStdCursor::Arrow);
  // The box is given back so that the next check depends on the missing list option alone.
  list->GetItemPointer(4)->flags |= Item::kHasCheckBox;
  list->SetOption(List::kItemChecks, false);
  EXPECT_EQ(list->GetCursor(box.x, box.y, custom), MStdCursor::Arrow);
  // Without the option the box area is part of the item: it selects.
  EXPECT_TRUE(Mouse(list, kInputLeftDown, box));
  EXPECT_EQ(list->selectedIndex, 4);
  EXPECT_EQ(list->GetItemPointer(4)->GetCheckState(), 0);
}

// The clicked box decides the new state and the enabled selected items all receive it. Item 4 goes
// from 0 to 1 and takes item 2 along; 5 is disabled and stays at 0; 7 is not selected and keeps
// its 1. That makes two check events.
TEST_F(ListInputTest, ABoxOfTheSelectionChecksItsEnabledItems) {
  List* list = Ten(200, List::kMultiSelect | List::kItemChecks);
  SelectOnly(list, {2, 4, 5}, 2);
  list->GetItemPointer(5)->flags &= uint8_t(~Item::kEnabled);
  list->GetItemPointer(7)->SetCheckState(1);
  // The toggle happens on the press, so no release is sent here or in the second round.
  EXPECT_TRUE(Mouse(list, kInputLeftDown, OnBox(list, 4)));
  Deliver();
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(list->GetItemPointer(i)->GetCheckState(), i == 2 || i == 4 || i == 7) << i;
  EXPECT_EQ(recorder.checked.size(), 2u);
  EXPECT_EQ(Selected(list), (std::set<int32_t>{2, 4, 5}));
  EXPECT_EQ(list->selectedIndex, 2);

  // Item 4 checked now: the next click unchecks the enabled ones.
  recorder.Reset();
  EXPECT_TRUE(Mouse(list, kInputLeftDown, OnBox(list, 4)));
  Deliver();
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(list->GetItemPointer(i)->GetCheckState(), i == 7) << i;
  EXPECT_EQ(recorder.checked.size(), 2u);
}

TEST_F(ListInputTest, PressesOutsideTheContentOrOnSkippedItemsSelectNothing) {
  HookedList* list = Place(new HookedList(&window, MString("hooked")), 100, 200);
  for (char c = 'a'; c <= 'j'; ++c)
    list->AddItem(new MStringListBoxItem(MString::CreateCopy(std::string(1, c).c_str())));
  list->SetOption(List::kSkipDisabledItems, true);
  // Clearing the whole flag byte clears kEnabled with it, which makes item 6 the disabled one.
  list->GetItemPointer(6)->flags = 0;
  list->Refresh();
  recorder.Listen(*list);

  // On the scroll bar, right of the content: handled, nothing pressed.
  list->moved = 1;
  EXPECT_TRUE(Mouse(list, kInputLeftDown, {105, 30}));
  EXPECT_EQ(list->pressed, 0);
  // The drag flag set by hand above is cleared by the press even though the press lands outside
  // the items.
  EXPECT_EQ(list->moved, 0);
  EXPECT_TRUE(list->calls.empty());

  // A disabled item with skipping: pressed, nothing selected.
  EXPECT_TRUE(Mouse(list, kInputLeftDown, OnText(list, 6)));
  EXPECT_EQ(list->pressed, 1);
  EXPECT_EQ(list->selectedIndex, 0);
  EXPECT_TRUE(list->calls.empty());
  EXPECT_TRUE(Mouse(list, kInputLeftUp, OnText(list, 6)));
  EXPECT_EQ(list->pressed, 0);

  // A release over the current item reaches the hook, which leaves it alone.
  EXPECT_TRUE(Click(list, 3));
  ASSERT_EQ(list->calls.size(), 2u);
  EXPECT_EQ(list->calls[0].type, kInputLeftDown);
  EXPECT_EQ(list->calls[1].type, kInputLeftUp);
  EXPECT_EQ(list->calls[1].index, 3);
  EXPECT_EQ(list->selectedIndex, 3);
  // Released over another item: no call.
  EXPECT_TRUE(Mouse(list, kInputLeftDown, OnText(list, 5)));
  EXPECT_TRUE(Mouse(list, kInputLeftUp, OnText(list, 4)));
  // The third call is the press on item 5. The release over item 4 adds none, because the current
  // item is 5.
  EXPECT_EQ(list->calls.size(), 3u);
  Deliver();
  // Two changes of the current item, 0 to 3 and 3 to 5, give two events; the releases give none.
  EXPECT_EQ(recorder.selection, 2);
}

TEST_F(ListInputTest, AListWithoutItemsHandsEveryEventToTheControl) {
  auto* list = Place(new List(&window, MString("empty")), 100, 100);
  // The item container exists but stays empty, so a count of zero is what this test covers.
  list->CreateItemList();
  list->Refresh();
  EXPECT_FALSE(Mouse(list, kInputLeftDown, {20, 20}));
  EXPECT_FALSE(Mouse(list, kInputLeftUp, {20, 20}));
  EXPECT_FALSE(Key(list, kHome));
  EXPECT_FALSE(Key(list, kEnter));
  EXPECT_EQ(list->pressed, 0);
}

// --- multiple selection ------------------------------------------------------------------------------

TEST_F(ListInputTest, ModifiedClicksSelectRangesAndToggle) {
  // The steps of a sequence build on each other. Shift selects from the anchor to the clicked item
  // and leaves the anchor: with anchor 2, clicking 6 gives 2 to 6, and clicking 0 then gives 0 to
  // 2, dropping 3 to 6. Ctrl toggles one item and moves both the current item and the anchor to
  // it.
  struct Step {
    int32_t index;
    uint32_t modifiers;
    std::set<int32_t> selected;
    int32_t current, anchor;
  };
  const std::vector<std::vector<Step>> sequences = {
      {{3, 0, {3}, 3, 3}, {6, kShift, {3, 4, 5, 6}, 6, 3}, {4, kCtrl, {3, 5, 6}, 4, 4}},
      {{2, 0, {2}, 2, 2}, {6, kShift, {2, 3, 4, 5, 6}, 6, 2}, {0, kShift, {0, 1, 2}, 0, 2}},
      // Ctrl+Shift adds the range; a plain click on the current item keeps
      // the whole selection, on another item keeps only that one.
      {{1, 0, {1}, 1, 1},
       {5, kCtrl, {1, 5}, 5, 5},
       {7, kCtrl | kShift, {1, 5, 6, 7}, 7, 5},
       {7, 0, {1, 5, 6, 7}, 7, 5},
       {8, 0, {8}, 8, 8}},
      // Ctrl on the current item clears its bit and keeps it current.
      {{4, 0, {4}, 4, 4}, {4, kCtrl, {}, 4, 4}, {4, kCtrl, {4}, 4, 4}},
  };
  for (size_t s = 0; s < sequences.size(); ++s) {
    List* list = Ten(200, List::kMultiSelect);
    for (const Step& step : sequences[s]) {
      EXPECT_TRUE(Click(list, step.index, step.modifiers));
      Deliver();
      EXPECT_EQ(Selected(list), step.selected) << "sequence " << s << " at " << step.index;
      EXPECT_EQ(list->selectedIndex, step.current) << "sequence " << s << " at " << step.index;
      EXPECT_EQ(list->anchorIndex, step.anchor) << "sequence " << s << " at " << step.index;
      // Press and release together post one event. This holds even for the plain click on current
      // item 7, which leaves the selection as it was.
      EXPECT_EQ(recorder.selection, 1) << "sequence " << s << " at " << step.index;
      recorder.Reset();
    }
    delete list;
  }
}

TEST_F(ListInputTest, ShiftedKeysExtendTheRangeWithoutScrolling) {
  List* list = Ten(90, List::kMultiSelect);
  list->SetSelected(2, false);
  SelectOnly(list, {2}, 2);
  // Each step selects again from the anchor, which stays at 2, to the new current item: 2 to 3,
  // then 2 to 4.
  EXPECT_TRUE(Key(list, kDown, kShift));
  EXPECT_TRUE(Key(list, kDown, kShift));
  EXPECT_EQ(Selected(list), (std::set<int32_t>{2, 3, 4}));
  EXPECT_EQ(list->anchorIndex, 2);
  EXPECT_TRUE(Key(list, kEnd, kShift));
  EXPECT_EQ(Selected(list), (std::set<int32_t>{2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(list->selectedIndex, 9);
  // Item 9 is now current but out of view. A plain End would have scrolled to 6.
  EXPECT_EQ(list->firstVisibleIndex, 0);
  // Ctrl moves the current item and toggles its target only.
  EXPECT_TRUE(Key(list, kHome, kCtrl));
  EXPECT_EQ(Selected(list), (std::set<int32_t>{0, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(list->selectedIndex, 0);
  Deliver();
  // Four keys, four events: two downs, End and Home.
  EXPECT_EQ(recorder.selection, 4);
}

// --- mouse moves and the wheel -----------------------------------------------------------------------

TEST_F(ListInputTest, SelectOnMoveSelectsWhileHoveringAndIgnoresTheWheel) {
  List* list = Ten(90, List::kSelectOnMove | List::kItemChecks);
  EXPECT_TRUE(Mouse(list, kInputMove, OnText(list, 2)));
  Deliver();
  EXPECT_EQ(list->selectedIndex, 2);
  // With this option hovering counts as pressing: the flag is set though no button event was sent.
  EXPECT_EQ(list->pressed, 1);
  EXPECT_EQ(recorder.selection, 1);
  // Moving over a check box selects; it never toggles.
  EXPECT_TRUE(Mouse(list, kInputMove, OnBox(list, 3)));
  EXPECT_EQ(list->selectedIndex, 3);
  EXPECT_EQ(list->GetItemPointer(3)->GetCheckState(), 0);

  // Flushes the event from selecting item 3, so that the counts after the wheel show the wheel's
  // effect alone.
  Deliver();
  recorder.Reset();
  EXPECT_TRUE(Wheel(list, -120));
  Deliver();
  EXPECT_EQ(list->selectedIndex, 3);
  EXPECT_EQ(list->firstVisibleIndex, 0);
  // Neither count can be negative, so a sum of zero means that both are zero.
  EXPECT_EQ(recorder.selection + recorder.firstVisible, 0);
}

TEST_F(ListInputTest, TheWheelScrollsThroughAVisibleBarAndSelectsWithoutOne) {
  List* list = Ten(90);
  EXPECT_TRUE(Wheel(list, -240));
  Deliver();
  // A wheel step is 120, so -240 scrolls two rows. They are taken in one go, which is why a single
  // event is posted.
  EXPECT_EQ(list->firstVisibleIndex, 2);
  EXPECT_EQ(list->selectedIndex, 0);
  EXPECT_EQ(recorder.selection, 0);
  EXPECT_EQ(recorder.firstVisible, 1);

  // Without a shown bar the wheel moves the current item by its steps,
  // toward the top for a turn away from the user.
  list->scrollBar->flags.visible = false;
  // The number of steps is the delta divided by 120, rounded toward zero but at least one: 30
  // gives 1 step and -359 gives 2. A target outside the list is dropped whole: from 1, three steps
  // up would be -2, so the current item stays at 1.
  struct Case {
    int32_t start, delta, current;
  };
  for (const Case& c :
       {Case{5, 120, 4}, Case{5, -240, 7}, Case{5, 30, 4}, Case{5, -359, 7}, Case{1, 360, 1}, Case{8, -240, 8}}) {
    list->SetSelected(c.start, false);
    EXPECT_TRUE(Wheel(list, c.delta));
    EXPECT_EQ(list->selectedIndex, c.current) << c.start << " by " << c.delta;
  }
}

// --- dragging ----------------------------------------------------------------------------------------

TEST_F(ListInputTest, DraggingTheCurrentItemMovesItStepByStep) {
  List* list = Ten(200, List::kItemMovable);
  EXPECT_TRUE(Mouse(list, kInputLeftDown, OnText(list, 2)));
  // The pointer passes over one row at a time. Over row 2, its own, the item stays; rows 3, 4 and
  // 5 each move it one place; the second event over row 5 finds it already there. That makes three
  // moves.
  for (int32_t over : {2, 3, 4, 5, 5}) EXPECT_TRUE(Mouse(list, kInputMove, OnText(list, over)));
  Deliver();
  EXPECT_EQ(Order(list), "abdefcghij");
  EXPECT_EQ(list->selectedIndex, 5);
  EXPECT_EQ(list->anchorIndex, 5);
  EXPECT_EQ(recorder.moves, 3);
  EXPECT_EQ(recorder.drops, 0);
  EXPECT_EQ(list->moved, 1);
  // The release ends the drag. It posts the drop because the drag did move something, and it
  // clears both flags.
  EXPECT_TRUE(Mouse(list, kInputLeftUp, OnText(list, 5)));
  Deliver();
  EXPECT_EQ(recorder.drops, 1);
  EXPECT_EQ(list->pressed, 0);
  EXPECT_EQ(list->moved, 0);

  // Moves without a press, or in a list whose items stay, do nothing.
  EXPECT_TRUE(Mouse(list, kInputMove, OnText(list, 8)));
  list->SetOption(List::kItemMovable, false);
  EXPECT_TRUE(Mouse(list, kInputLeftDown, OnText(list, 5)));
  EXPECT_TRUE(Mouse(list, kInputMove, OnText(list, 8)));
  EXPECT_TRUE(Mouse(list, kInputLeftUp, OnText(list, 8)));
  Deliver();
  EXPECT_EQ(Order(list), "abdefcghij");
  EXPECT_EQ(recorder.moves, 3);
  EXPECT_EQ(recorder.drops, 1);
}

TEST_F(ListInputTest, DraggingPastTheBottomAimsAtTheLastItemAndScrolls) {
  List* list = Ten(90, List::kItemMovable);
  EXPECT_TRUE(Mouse(list, kInputLeftDown, OnText(list, 1)));
  // At y = 400 there is no row, so the target becomes the last item. Item "b" jumps from 1 to 9 in
  // one move, and the view follows it: 9 - 4 + 1 = 6.
  EXPECT_TRUE(Mouse(list, kInputMove, {50, 400}));
  Deliver();
  EXPECT_EQ(Order(list), "acdefghijb");
  EXPECT_EQ(list->selectedIndex, 9);
  EXPECT_EQ(list->firstVisibleIndex, 6);
  EXPECT_EQ(recorder.firstVisible, 1);
}

TEST_F(ListInputTest, DraggedSelectionsPackTowardTheEndTheyMoveTo) {
  // The distance from the current item to the target applies to each selected item. With 2 and 5
  // selected, dragging 5 to 8 moves both by 3, to 5 and 8. An item that would pass the end stops
  // there: dragging 5 to 7 moves 8 just to 9. Order is kept, so items stop one behind another.
  struct Case {
    std::set<int32_t> selected;
    int32_t current, onto;
    std::set<int32_t> after;
    const char* order;
    int32_t current_after;
  };
  const Case cases[] = {
      {{2, 5}, 5, 8, {5, 8}, "abdegchifj", 8},
      {{5, 8}, 5, 7, {7, 9}, "abcdeghfji", 7},
      {{1, 3}, 3, 9, {7, 9}, "acefghibjd", 9},
      {{3, 6}, 3, 0, {0, 3}, "dabgcefhij", 0},
      {{0, 4}, 4, 2, {0, 2}, "abecdfghij", 2},
      // Item 9 cannot move on, so item 7 stops at 8: the dragged item stays
      // current rather than the target index.
      {{7, 9}, 7, 9, {8, 9}, "abcdefgihj", 8},
  };
  for (const Case& c : cases) {
    List* list = Ten(200, List::kMultiSelect | List::kItemMovable);
    SelectOnly(list, c.selected, c.current);
    // A plain press on the current item keeps the whole selection.
    EXPECT_TRUE(Mouse(list, kInputLeftDown, OnText(list, c.current)));
    // The pointer jumps straight to the target row, so the whole distance is covered by one move
    // event, however many items travel.
    EXPECT_TRUE(Mouse(list, kInputMove, OnText(list, c.onto)));
    EXPECT_TRUE(Mouse(list, kInputLeftUp, OnText(list, c.onto)));
    Deliver();
    EXPECT_EQ(Selected(list), c.after) << c.order;
    EXPECT_EQ(Order(list), c.order);
    EXPECT_EQ(list->selectedIndex, c.current_after) << c.order;
    EXPECT_EQ(recorder.moves, 1) << c.order;
    EXPECT_EQ(recorder.drops, 1) << c.order;
    recorder.Reset();
    delete list;
  }
}

TEST_F(ListInputTest, ASelectionPackedAgainstTheEndStaysAndReportsNoMove) {
  List* list = Ten(200, List::kMultiSelect | List::kItemMovable);
  SelectOnly(list, {8, 9}, 8);
  // Puts the list into the pressed state directly instead of sending a press, so the test starts
  // right at the drag.
  list->pressed = 1;
  // Item 9 has nowhere to go and item 8 is stopped behind it, so nothing changes places.
  EXPECT_TRUE(Mouse(list, kInputMove, OnText(list, 9)));
  EXPECT_TRUE(Mouse(list, kInputMove, OnText(list, 8)));
  EXPECT_TRUE(Mouse(list, kInputLeftUp, OnText(list, 8)));
  Deliver();
  EXPECT_EQ(Order(list), "abcdefghij");
  EXPECT_EQ(list->selectedIndex, 8);
  EXPECT_EQ(Selected(list), (std::set<int32_t>{8, 9}));
  EXPECT_EQ(recorder.moves, 0);
  // A drop is reported after a drag that moved something; a press and release around a blocked
  // drag posts none.
  EXPECT_EQ(recorder.drops, 0);
}

TEST_F(ListInputTest, AReleaseOutsideTheListEndsTheDragThroughTheCapture) {
  List* list = Ten(100, List::kItemMovable);
  // Sends through the window rather than to the list, so that delivery to the list outside its
  // area is part of the test.
  auto send = [&](uint32_t type, MControlBase::Point p) {
    MInputEvent event = Event(list, type, p.x, p.y);
    return window.SendEvent(event);
  };
  send(kInputLeftDown, OnText(list, 2));
  EXPECT_EQ(list->pressed, 1);
  send(kInputMove, OnText(list, 3));
  // This point lies outside the 100 by 100 list. The release still reaches it because the press
  // captured the mouse; otherwise pressed would stay set and no drop would be posted.
  send(kInputLeftUp, {300, 250});
  Deliver();
  EXPECT_EQ(Order(list), "abdcefghij");
  EXPECT_EQ(list->pressed, 0);
  EXPECT_EQ(recorder.moves, 1);
  EXPECT_EQ(recorder.drops, 1);
}

// --- help ----------------------------------------------------------------------------------------------

TEST_F(ListInputTest, HelpNamesTheKindAndListsTheRulesThatApply) {
  // The numbers in shown below index this table. Adjacent literals join into one entry, so it has
  // eight entries, 0 to 7, and the order here is the order in which the help lines must appear.
  const char* const lines[] = {
      "<control>Left mouse button</control> selects an item. If you click on a check-box, the item will be "
      "checked/unchecked.",
      "<control>Left mouse button drag</control> changes the order of items by moving selected item(s).",
      "<control>Mouse-wheel</control> scrolls the view.",
      "<control>Arrow keys</control>, <control>page-up</control> and <control>page-down</control> move the "
      "selection.",
      "<control>Enter</control> checks or unchecks selected item(s).",
      "<control>Home</control> key selects the first item, <control>End</control> selects the last one.",
      "<control>Click with Ctrl</control> switches items selection state.",
      "<control>Click with Shift</control> selects all items from the clicked one to the selected one.",
  };
  struct Case {
    uint8_t options;
    const char* name;
    std::vector<int> shown;
  };
  const Case cases[] = {
      {List::kMultiSelect | List::kItemMovable, "Multi-selection listbox", {0, 1, 2, 3, 4, 5, 6, 7}},
      {0, "Listbox", {0, 2, 3, 4, 5}},
      {List::kItemMovable, "Listbox", {0, 1, 2, 3, 4, 5}},
      {List::kMultiSelect, "Multi-selection listbox", {0, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    List* list = Ten(100, c.options);
    list->help = MString("Pick the bands.");
    MXMLItem node(MString("help"));
    list->CollectHelpItems(node);
    EXPECT_EQ(node.GetAttributeOrDefault(MString("controlname"), MString()), MString(c.name));
    EXPECT_EQ(node.GetAttributeOrDefault(MString("info"), MString()), MString("Pick the bands."));
    // Stops the test on a wrong count, since the loop below fetches one sub-item for each expected
    // line.
    ASSERT_EQ(node.GetSubItemCount(), int32_t(c.shown.size())) << c.name;
    for (size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_EQ(node.GetSubItemAt(int32_t(i))->GetName(), MString("controlitem"));
      EXPECT_EQ(node.GetSubItemAt(int32_t(i))->value, MString(lines[c.shown[i]])) << c.name << " line " << i;
    }
    delete list;
  }
}

}  // namespace
