/*
 * Feeds menus keys, pointer moves, releases and focus changes, then checks which menus stay shown
 * and what the root reports. A chain is linked both ways through childMenu and parentMenu;
 * whichever level ends it, the outcome lands in the root's chosenItem, chosenValue and
 * modalResult, with 0 while it runs, 1 for a choice and 2 for a cancel. Opening a submenu and
 * giving it the focus are separate steps, so the tests check both. Posted work such as click
 * events runs in Deliver, which has to come before the checks that depend on it.
 */
#include "MenuFixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace vellisant::test;

namespace {

// All 64 bits set, the value -1. chosenValue holds it when nothing was chosen, so an item with
// this value gives result 2 like a cancel, and only chosenItem tells the two apart.
constexpr uint64_t kNone = ~uint64_t(0);

// A window standing in for a menu bar: keeps every event dispatched to it.
class BarProbe : public MControl {
 public:
  BarProbe() : MControl(nullptr, MString("bar")) { InitAsWindow(nullptr, MString(), false, {300, 400}, {50, 20}); }
  // Does not call the base class, so the bar never acts on an event and whatever state a menu is
  // in afterwards is its own doing.
  bool DispatchEvent(const MInputEvent& event) override {
    events.push_back(event);
    return true;
  }
  std::vector<MInputEvent> events;
};

class MenuInputTest : public MenuTest {
 protected:
  // A chain-ready root: 0 plain (1), 1 with the submenu `sub` (10, 11),
  // 2 a separator, 3 plain (3); shown modeless at (100, 100).
  MMenu& Root() {
    sub = &Plain({10, 11});
    MMenu& root = Plain({1});
    MMenuItem* opener = Item(50, 10, 2);
    // The item only points at the submenu; ownsSubmenu stays unset, because the fixture's `menus`
    // already holds and deletes it.
    opener->submenu = sub;
    root.AddItem(opener);
    root.AddSeparator();
    root.AddItem(Item(50, 10, 3));
    backend->set_pointer_position({100, 100});
    root.ShowModeless(nullptr);
    return root;
  }
  // Delivers posted events after the move, so that a submenu the new selection opens or closes is
  // settled before the caller checks it.
  void Hover(MMenu& menu, int32_t index) {
    menu.SendEvent(Mouse(menu, kInputMove, index));
    Deliver();
  }

  MMenu* sub = nullptr;
};

TEST_F(MenuInputTest, AModalMenuAnswersWhatWasChosen) {
  struct Case {
    const char* name;
    std::vector<uint64_t> values;
    std::function<void(MenuInputTest&, MMenu&)> act;
    uint32_t result;
    uint64_t chosenValue;
    int32_t chosenItem;  // -1: none
  };
  // The first item is current when a menu opens: Space alone picks the 3 at index 0, and Down then
  // Enter picks the 5 at index 1.
  const std::vector<Case> cases = {
      {"Enter on the value 5", {3, 5}, [](MenuInputTest&, MMenu& m) { Key(m, kDown), Key(m, kEnter); }, 1, 5, 1},
      {"Space", {3, 5}, [](MenuInputTest&, MMenu& m) { Key(m, kSpace); }, 1, 3, 0},
      {"Escape", {3, 5}, [](MenuInputTest&, MMenu& m) { Key(m, kEscape); }, 2, kNone, -1},
      {"an item of the value -1", {kNone}, [](MenuInputTest&, MMenu& m) { Key(m, kEnter); }, 2, kNone, 0},
      // the pointer moved onto it, no press in the menu
      {"a release alone",
       {3, 5},
       [](MenuInputTest&, MMenu& m) {
         m.SendEvent(Mouse(m, kInputMove, 1));
         m.SendEvent(Mouse(m, kInputLeftUp, 1));
       },
       1,
       5,
       1},
      {"the focus to another window", {3, 5}, [](MenuInputTest&, MMenu& m) { FocusTo(m, nullptr); }, 2, kNone, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MMenu& menu = NewMenu();
    for (uint64_t v : c.values) menu.AddItem(Item(50, 10, v));
    // Posted before ShowModal, which blocks until the menu ends. Should the action leave the menu
    // modal, 99 ends the wait and fails the comparison, as no case expects it.
    script.Post([&] {
      c.act(*this, menu);
      if (menu.flags.modal) menu.CloseWithResult(99);
    });
    system->SendForceExecuteEvents();
    EXPECT_EQ(menu.ShowModal(nullptr), c.result);
    EXPECT_EQ(menu.chosenValue, c.chosenValue);
    EXPECT_EQ(menu.chosenItem, c.chosenItem < 0 ? nullptr : menu.GetItemPointer(c.chosenItem));
    EXPECT_FALSE(Shown(menu));
  }
}

TEST_F(MenuInputTest, HoveringOpensAndClosesSubmenusBesideTheirItem) {
  MMenu& root = Root();
  Hover(root, 1);
  ASSERT_EQ(root.childMenu, sub);
  EXPECT_EQ(sub->parentMenu, &root);
  EXPECT_TRUE(Shown(*sub));
  // The submenu touches the right edge of its parent and lines up with its own item: index 1
  // starts one row of 20 below the top, so y is 100 + 20 = 120.
  EXPECT_EQ(sub->position, (MControlBase::Point{root.position.x + root.size.x, root.position.y + 20}));
  // The focus stays in the parent.
  EXPECT_EQ(Foreground(), &root);
  // Onto the separator: nothing changes.
  Hover(root, 2);
  EXPECT_EQ(root.selectedIndex, 1);
  EXPECT_TRUE(Shown(*sub));
  // Onto a plain item: the submenu closes.
  Hover(root, 3);
  EXPECT_EQ(root.childMenu, nullptr);
  EXPECT_FALSE(Shown(*sub));
  EXPECT_TRUE(Shown(root));
}

TEST_F(MenuInputTest, RightAndLeftMoveTheFocusAlongTheChain) {
  MMenu& root = Root();
  // Right on a plain item of a stand-alone menu, Left in a root: nothing.
  Key(root, kRight);
  Key(root, kLeft);
  EXPECT_EQ(root.childMenu, nullptr);
  EXPECT_TRUE(Shown(root));
  // Down makes the opener current, which opens the submenu but leaves the focus in the root.
  Key(root, kDown);
  Deliver();
  ASSERT_EQ(root.childMenu, sub);
  EXPECT_EQ(Foreground(), &root);
  // The submenu is open by now, so Right only has to hand it the focus.
  Key(root, kRight);
  EXPECT_EQ(Foreground(), sub);
  Key(*sub, kLeft);
  EXPECT_EQ(Foreground(), &root);
  // Left goes back a single level: it closes the submenu and clears the link on both sides, while
  // the root goes on running.
  EXPECT_EQ(root.childMenu, nullptr);
  EXPECT_EQ(sub->parentMenu, nullptr);
  EXPECT_FALSE(Shown(*sub));
  EXPECT_TRUE(Shown(root));
}

TEST_F(MenuInputTest, ChoosingASubmenuItemOpensItAndDisabledOnesDoNothing) {
  MMenu& root = Root();
  root.SetSelected(1, false);
  Key(root, kEnter);
  EXPECT_EQ(root.childMenu, sub);
  // Enter on an item with a submenu is no choice, so nothing is recorded and the result stays at
  // 0.
  EXPECT_EQ(root.chosenItem, nullptr);
  EXPECT_EQ(root.modalResult, 0u);
  EXPECT_TRUE(Shown(root));
  // The separator, current by keys, is never chosen.
  root.SetSelected(2, false);
  Key(root, kEnter);
  root.SendEvent(Mouse(root, kInputLeftUp, 2));
  EXPECT_EQ(root.chosenItem, nullptr);
  EXPECT_TRUE(Shown(root));
  // A disabled item never opens its submenu.
  root.SetSelected(0, true);
  // Moving to the plain item has to close the open submenu first, or the checks of the disabled
  // opener would start with a child already there.
  Deliver();
  EXPECT_EQ(root.childMenu, nullptr);
  MMenuItem* opener = root.GetItemPointer(1);
  // Clears the one bit and keeps the item's other flags.
  opener->flags = uint8_t(opener->flags & ~MMenuItem::kEnabled);
  root.SetSelected(1, false);
  Key(root, kRight);
  Key(root, kEnter);
  EXPECT_EQ(root.childMenu, nullptr);
  EXPECT_EQ(Foreground(), &root);
}

TEST_F(MenuInputTest, ChoosingThreeLevelsDeepEndsTheWholeChainOnce) {
  MMenu& third = Plain({42});
  ClickCounter clicks;
  MMenuItem* leaf = third.GetItemPointer(0);
  leaf->clickEvent.AddHandler(&clicks, &ClickCounter::OnClick);
  MMenu& second = NewMenu();
  MMenuItem* toThird = Item(50, 10, 7);
  toThird->submenu = &third;
  second.AddItem(toThird);
  MMenu& root = NewMenu();
  MMenuItem* toSecond = Item(50, 10, 8);
  toSecond->submenu = &second;
  root.AddItem(toSecond);
  NotifyListener closed;
  root.closed.AddHandler(&closed, &NotifyListener::OnNotify);
  root.ShowModeless(nullptr);

  // Each menu here has a single item, which is current from the start, so one Right per level
  // opens the next menu and moves the focus into it.
  Key(root, kRight);
  Key(second, kRight);
  ASSERT_EQ(Foreground(), &third);
  Key(third, kEnter);
  // The root takes over the leaf's 42, not the 7 or 8 of the items that led there.
  EXPECT_EQ(root.chosenValue, 42u);
  EXPECT_EQ(root.chosenItem, leaf);
  EXPECT_EQ(root.modalResult, 1u);
  // Three menus close, but the root notifies its listeners a single time.
  EXPECT_EQ(closed.senders.size(), 1u);
  for (MMenu* m : {&root, &second, &third}) EXPECT_FALSE(Shown(*m));
  EXPECT_EQ(root.childMenu, nullptr);
  EXPECT_EQ(second.childMenu, nullptr);
  // Posted: delivered after the menu ended, once.
  EXPECT_TRUE(clicks.senders.empty());
  Deliver();
  ASSERT_EQ(clicks.senders.size(), 1u);
  EXPECT_EQ(clicks.senders[0], leaf);
}

// Unlike Left, which returns to the parent, Escape at any depth ends everything up to the root.
TEST_F(MenuInputTest, EscapeInASubmenuCancelsTheChain) {
  MMenu& root = Root();
  root.SetSelected(1, false);
  Key(root, kRight);
  ASSERT_EQ(Foreground(), sub);
  Key(*sub, kEscape);
  EXPECT_EQ(root.modalResult, 2u);
  EXPECT_EQ(root.chosenValue, kNone);
  EXPECT_FALSE(Shown(root));
  EXPECT_FALSE(Shown(*sub));
}

TEST_F(MenuInputTest, TheFocusMayMoveInsideTheChainOnly) {
  MMenu& root = Root();
  root.SetSelected(1, false);
  Key(root, kRight);
  FocusTo(root, sub);
  FocusTo(*sub, &root);
  EXPECT_TRUE(Shown(root));
  EXPECT_TRUE(Shown(*sub));
  // Serves here merely as a window outside the chain; its events are not looked at.
  BarProbe other;
  FocusTo(*sub, &other);
  EXPECT_EQ(root.modalResult, 2u);
  EXPECT_FALSE(Shown(root));
  EXPECT_FALSE(Shown(*sub));
}

TEST_F(MenuInputTest, ADropDownHandsItsEndsToTheBar) {
  BarProbe bar;
  MMenu& menu = Plain({1, 2});
  // At 790 a menu 54 wide would end at 844, past the work area's 800, so it is moved left to 746.
  menu.OpenAsDropDown(790, 100, nullptr, &bar);
  EXPECT_TRUE(Shown(menu));
  EXPECT_EQ(menu.position.x, 800 - menu.size.x);
  EXPECT_EQ(Foreground(), &menu);
  // The focus elsewhere: the bar decides.
  FocusTo(menu, nullptr);
  EXPECT_TRUE(Shown(menu));
  EXPECT_TRUE(bar.events.empty());
  // Five keys give four events. Right and Left are passed on as keys without a control; Escape and
  // Enter arrive as kInputMenuClosed, with the result in `key` and the menu in `control`. Down
  // stays in the menu, where it moves on to the value 2.
  Key(menu, kRight);
  Key(menu, kLeft);
  Key(menu, kEscape);
  Key(menu, kDown);
  Key(menu, kEnter);
  struct Expected {
    uint32_t type, key;
    MControlBase* control;
  };
  const Expected expected[] = {
      {kInputKeyDown, kRight, nullptr},
      {kInputKeyDown, kLeft, nullptr},
      {kInputMenuClosed, 2, &menu},
      {kInputMenuClosed, 1, &menu},
  };
  ASSERT_EQ(bar.events.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(bar.events[i].type, expected[i].type);
    EXPECT_EQ(bar.events[i].key, expected[i].key);
    EXPECT_EQ(bar.events[i].control, expected[i].control);
  }
  EXPECT_EQ(menu.chosenValue, 2u);
  // The bar closes it; the menu does not close itself.
  EXPECT_TRUE(Shown(menu));
}

TEST_F(MenuInputTest, ForwardedMouseEventsMoveToTheTargetsWindow) {
  BarProbe bar;  // at (300, 400) on the screen
  MMenu& menu = Plain({1});
  menu.MovePopupInsideWorkArea({100, 150});
  MInputEvent move;
  move.type = kInputMove;
  move.x = 5;
  move.y = 6;
  // Carries the same coordinates as the move, so that the two events differ in type alone: the
  // move becomes (-195, -244), the key keeps (5, 6).
  MInputEvent key = move;
  key.type = kInputKeyDown;
  MControl::ForwardEvent(menu, bar, move);
  MControl::ForwardEvent(menu, bar, key);
  ASSERT_EQ(bar.events.size(), 2u);
  EXPECT_EQ(bar.events[0].x, 5 + 100 - 300);
  EXPECT_EQ(bar.events[0].y, 6 + 150 - 400);
  EXPECT_EQ(bar.events[1].x, 5);
  EXPECT_EQ(bar.events[1].y, 6);
}

TEST_F(MenuInputTest, AnOpenSubmenuDeletedWithItsItemLeavesNoLinkBehind) {
  MMenu& root = Root();
  root.SetSelected(1, false);
  Key(root, kRight);
  ASSERT_EQ(root.childMenu, sub);
  // Its owner deletes it while it is open.
  auto found = std::find_if(menus.begin(), menus.end(), [&](const auto& m) { return m.get() == sub; });
  ASSERT_NE(found, menus.end());
  menus.erase(found);
  // The item's plain pointer is cleared by hand; the root's childMenu is expected to have gone
  // with the submenu.
  root.GetItemPointer(1)->submenu = nullptr;
  EXPECT_EQ(root.childMenu, nullptr);
  Key(root, kEscape);
  EXPECT_EQ(root.modalResult, 2u);
}

TEST_F(MenuInputTest, TheCursorIsALinkOverItemsAndNoOverAnEmptyMenu) {
  MCursor* custom = nullptr;
  MMenu& menu = Root();
  // Only whether the menu has items counts, not the point: y 500 lies far below the last row and
  // still gives the link cursor.
  EXPECT_EQ(menu.GetCursor(2, 2, custom), MStdCursor::Link);
  EXPECT_EQ(menu.GetCursor(2, 500, custom), MStdCursor::Link);
  EXPECT_EQ(NewMenu().GetCursor(2, 2, custom), MStdCursor::No);
}

}  // namespace
