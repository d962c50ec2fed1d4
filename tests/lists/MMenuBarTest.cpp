/*
 * Drives a menu bar with synthetic pointer and key events and checks the hot item, the menu mode,
 * the drop-downs on screen and the events sent out. The fixture builds one shown window with a
 * measured bar, and Send aims each pointer event at the middle of a cell. Menu and click events
 * are queued, so tests call Deliver before they look at what a listener received. The last tests
 * build further bars in the same window, by hand or from XML, to check destruction and loading.
 */
#include "MenuFixture.h"
#include "lists/MListCreators.h"
#include "lists/MMenuBar.h"
#include "streams/MMemoryStream.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace vellisant::test;

namespace {

using BarItem = MMenuBarT<MMenu>::Item;

std::unique_ptr<MXMLItem> Parse(const std::string& text) {
  MMemoryStream stream;
  stream.Write(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
  // Back to the start, since the load reads from where the stream stands.
  stream.Seek(0, 0);
  auto item = std::make_unique<MXMLItem>(MString("document"));
  item->Load(stream);
  return item;
}

// Keeps a copy of each event, so a test can count them and compare their fields after delivery.
class MenuEvents : public MEventTarget {
 public:
  void OnMenu(MOnMenuParams& params) { choices.push_back(params); }
  std::vector<MOnMenuParams> choices;
};

// Cells of 40, 60 and 50 (left and right sizes 4, overlap 2) in a bar 20
// high at (30, 5) of a window at (100, 200); the first two items have
// drop-downs of two entries, the last has none.
class MenuBarTest : public MenuTest {
 protected:
  MenuBarTest() {
    window = std::make_unique<MControl>(nullptr, MString("window"));
    window->InitAsWindow(nullptr, MString(), false, {100, 200}, {400, 100});
    window->flags.autosavestate = false;
    window->flags.movetoscreencenter = false;
    bar = new MMenuBar(window.get(), MString("bar"));
    bar->flags.overlaycontrol = true;
    bar->position = {30, 5};
    bar->size = {300, 20};
    const int32_t widths[] = {40, 60, 50};
    for (int32_t i = 0; i < 3; ++i) {
      MMenu* menu = nullptr;
      if (i < 2) {
        menu = new MMenu(nullptr, MString());
        // Values are 0 and 1 in the first drop-down, 10 and 11 in the second, so no two entries
        // share one.
        menu->AddItem(Item(50, 10, uint64_t(10 * i)));
        menu->AddItem(Item(50, 10, uint64_t(10 * i + 1)));
        dropDowns.push_back(menu);
      }
      // The item takes ownership of its menu through the first true. The pointers kept in
      // dropDowns delete nothing and are valid as long as the bar's items live.
      bar->AddItem(new BarItem(Caption(widths[i], 20), menu, true, true));
    }
    bar->onMenu.AddHandler(&events, &MenuEvents::OnMenu);
    window->ShowModeless(nullptr);
    // Needs all items in place: the cell rects that the tests and At read come from this pass.
    bar->MeasureItems(20);
  }
  // Queued events go out while their senders and the listener still exist. The window is then
  // destroyed by hand, because members die in reverse order of declaration and events would
  // otherwise go before the window and its bar.
  ~MenuBarTest() override {
    Deliver();
    window.reset();
  }
  // Builds an event in the middle of a cell, away from the overlaps. Cell 1 runs from 46 to 113,
  // so x is 79 plus the bar's offset; y is half the bar's height of 20.
  MInputEvent At(uint32_t type, int32_t item) {
    const MRect cell = bar->GetItemRect(item);
    MInputEvent event;
    event.type = type;
    event.x = bar->windowPosition.x + (cell.left + cell.right) / 2;
    event.y = bar->windowPosition.y + 10;
    return event;
  }
  void Send(uint32_t type, int32_t item) { bar->HandleEvent(At(type, item)); }
  // Valid for items 0 and 1, the ones with an entry in dropDowns.
  bool Open(int32_t item) { return Shown(*dropDowns[item]); }

  std::unique_ptr<MControl> window;
  MMenuBar* bar = nullptr;
  std::vector<MMenu*> dropDowns;
  MenuEvents events;
};

TEST_F(MenuBarTest, CellsOverlapByTheOverlapSize) {
  // Each cell is its content plus 4 on either side, and starts 2 before the end of the one to its
  // left. 40 + 8 = 48 gives 0 to 47; the next starts at 48 - 2 = 46 and is 68 wide, up to 113; the
  // last starts at 112 and is 58 wide, up to 169. Right edges are inclusive, hence the total width
  // of 170.
  const MRect cells[] = {{0, 0, 47, 19}, {46, 0, 113, 19}, {112, 0, 169, 19}};
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(bar->GetItemRect(i), cells[i]);
  // The side sizes come off again: 46 + 4 and 113 - 4 leave the 60 of the content.
  EXPECT_EQ(bar->GetItemContentRect(cells[1]), (MRect{50, 0, 109, 19}));
  int32_t width = 0, height = 0;
  bar->GetContentSize(width, height);
  EXPECT_EQ(width, 170);
  EXPECT_EQ(height, 20);
  // In the overlaps the left item wins.
  const struct {
    int32_t x, item;
  } points[] = {{0, 0}, {46, 0}, {47, 0}, {48, 1}, {112, 1}, {113, 1}, {114, 2}, {169, 2}, {170, -1}};
  for (const auto& p : points) EXPECT_EQ(bar->ItemFromPoint(p.x, 10), p.item) << p.x;
}

TEST_F(MenuBarTest, TheHotItemIsDrawnAfterItsNeighbours) {
  bar->hotIndex = 1;
  StateDrawer drawer;
  drawer.clip = {0, 0, 299, 19};
  // Drops cells recorded by earlier drawing, so that the three below come from this call alone.
  style->cells.clear();
  bar->DrawContent(drawer);
  ASSERT_EQ(style->cells.size(), 3u);
  const struct {
    int32_t left;
    bool hot;
  } order[] = {{0, false}, {112, false}, {46, true}};
  // Drawn last, the hot cell at 46 covers both overlaps with its neighbours.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(style->cells[i].rect.left, order[i].left);
    EXPECT_EQ(style->cells[i].hot, order[i].hot);
  }
  // Drawing must hand the clip back as it got it.
  EXPECT_EQ(drawer.clip, (MRect{0, 0, 299, 19}));
}

TEST_F(MenuBarTest, APressOpensTheDropDownWhichThenFollowsTheHotItem) {
  Send(kInputMove, 0);
  EXPECT_EQ(bar->hotIndex, 0);
  // Without menu mode a move highlights the item and opens nothing; after the press below, a move
  // also switches the drop-down.
  EXPECT_FALSE(Open(0));
  Send(kInputLeftDown, 0);
  ASSERT_TRUE(Open(0));
  // Below the cell: window (100, 200) + bar (30, 5) + cell 0, under the bar.
  EXPECT_EQ(dropDowns[0]->position, (MControlBase::Point{130, 225}));
  EXPECT_EQ(Foreground(), dropDowns[0]);
  Send(kInputMove, 1);
  EXPECT_FALSE(Open(0));
  ASSERT_TRUE(Open(1));
  // The left edge of cell 1, 46, is added to the bar's screen position.
  EXPECT_EQ(dropDowns[1]->position, (MControlBase::Point{130 + 46, 225}));
  // A second press on the same item closes it and keeps the highlight.
  Send(kInputLeftDown, 1);
  EXPECT_FALSE(Open(1));
  EXPECT_EQ(bar->hotIndex, 1);
  EXPECT_FALSE(bar->menuMode);
}

// The pointer passing over the bar closes a drop-down that was never shown:
// that arms no mouse-ignore time, so the next click elsewhere arrives.
TEST_F(MenuBarTest, PassingOverTheBarLosesNoClick) {
  // Makes item 0 hot without showing its menu, so clearing the hot item next has nothing on screen
  // to close.
  Send(kInputMove, 0);
  bar->SetHotItem(-1);
  EXPECT_EQ(context->mouseIgnoreDeadline, 0u);
  // A drop-down really closed does.
  Send(kInputLeftDown, 1);
  ASSERT_TRUE(Open(1));
  bar->SetHotItem(-1);
  EXPECT_FALSE(Open(1));
  // Closing a visible drop-down ignores the mouse for 100 ms. The exact comparison needs the
  // backend's clock to stand still between the closing and this line.
  EXPECT_EQ(context->mouseIgnoreDeadline, backend->now_ms() + 100);
}

TEST_F(MenuBarTest, LeftAndRightStopAtTheEndsAndFollowTheDropDown) {
  // The first two rows press against an end and stay there, as the keys do not wrap round; the
  // other two move by one.
  const struct {
    int32_t from;
    uint32_t key;
    int32_t to;
  } moves[] = {{0, kLeft, 0}, {2, kRight, 2}, {0, kRight, 1}, {1, kLeft, 0}};
  for (const auto& m : moves) {
    // Set directly, so each row starts from its own item whatever the row before left behind.
    bar->hotIndex = m.from;
    bar->HandleEvent([&] {
      MInputEvent e;
      e.type = kInputKeyDown;
      e.key = m.key;
      return e;
    }());
    EXPECT_EQ(bar->hotIndex, m.to);
  }
  // Right in the first drop-down, on an entry without a submenu.
  Send(kInputLeftDown, 0);
  ASSERT_TRUE(Open(0));
  // The key goes to the drop-down, not to the bar. With no submenu to enter, the menu passes the
  // move on, and the bar closes it and opens the next one.
  Key(*dropDowns[0], kRight);
  EXPECT_EQ(bar->hotIndex, 1);
  EXPECT_FALSE(Open(0));
  EXPECT_TRUE(Open(1));
}

TEST_F(MenuBarTest, TheDropDownsEndReachesTheBar) {
  Send(kInputLeftDown, 1);
  ASSERT_TRUE(Open(1));
  Key(*dropDowns[1], kEscape);
  EXPECT_FALSE(Open(1));
  // Escape leaves the item highlighted, whereas the choice made below clears the highlight.
  EXPECT_EQ(bar->hotIndex, 1);
  EXPECT_FALSE(bar->menuMode);

  Send(kInputLeftDown, 1);
  // One Down from the freshly opened menu leads to entry 1, which the event has to name.
  Key(*dropDowns[1], kDown);
  Key(*dropDowns[1], kEnter);
  EXPECT_FALSE(Open(1));
  EXPECT_EQ(bar->hotIndex, -1);
  EXPECT_EQ(Foreground(), window.get());
  Deliver();
  ASSERT_EQ(events.choices.size(), 1u);
  // The event carries the bar as its source, although the key was handled by the drop-down.
  EXPECT_EQ(events.choices[0].source, bar);
  EXPECT_EQ(events.choices[0].menu, dropDowns[1]);
  EXPECT_EQ(events.choices[0].item, dropDowns[1]->GetItemPointer(1));
  // A choice from a drop-down fills in menu and item; a press on an item without a menu fills in
  // barItem and leaves menu null.
  EXPECT_EQ(events.choices[0].barItem, nullptr);
}

TEST_F(MenuBarTest, ItemsWithoutAMenuActWhenEnabledOnly) {
  NotifyListener clicks;
  BarItem* plain = bar->items[2];
  plain->clickEvent.AddHandler(&clicks, &NotifyListener::OnNotify);
  // The press on the disabled item must cause neither of the two events.
  plain->flags = uint8_t(plain->flags & ~BarItem::kEnabled);
  Send(kInputLeftDown, 2);
  Deliver();
  EXPECT_TRUE(clicks.senders.empty());
  EXPECT_TRUE(events.choices.empty());
  plain->flags |= BarItem::kEnabled;
  Send(kInputLeftDown, 2);
  Deliver();
  // One press sends two events: the item's own click and the bar's menu event.
  ASSERT_EQ(clicks.senders.size(), 1u);
  EXPECT_EQ(clicks.senders[0], plain);
  ASSERT_EQ(events.choices.size(), 1u);
  EXPECT_EQ(events.choices[0].menu, nullptr);
  EXPECT_EQ(events.choices[0].barItem, plain);
  EXPECT_FALSE(bar->menuMode);
  EXPECT_EQ(bar->hotIndex, -1);
}

TEST_F(MenuBarTest, AMenuAndABarItemMayDieInEitherOrder) {
  auto shared = std::make_unique<MMenu>(nullptr, MString());
  // The false leaves the menu with the test, so the item merely refers to it and must be told when
  // it ends.
  auto* item = new BarItem(Caption(30, 20), shared.get(), false, true);
  bar->AddItem(item);
  // The menu ends first and has to clear the pointer held by the item, which lives on in the bar.
  shared.reset();
  EXPECT_EQ(item->menu, nullptr);
  // The item goes first; the menu's later end reaches nothing.
  auto later = std::make_unique<MMenu>(nullptr, MString());
  delete new BarItem(Caption(30, 20), later.get(), false, true);
  later.reset();
}

TEST_F(MenuBarTest, DestroyingABarEndsItsMenuEventThenDeletesItsItemsThenLeavesTheWindow) {
  // Tells, as it goes, how many events its listener is still connected to.
  class Watched : public BarItem {
   public:
    Watched(const MEventTarget& listener, std::vector<int32_t>& log)
        : BarItem(Caption(30, 20), nullptr, false, true), listener_(listener), log_(log) {}
    // Runs while the bar deletes its items. A logged 0 shows that the bar's menu event had already
    // let go of the listener by then.
    ~Watched() override { log_.push_back(listener_.GetEventCount()); }

   private:
    const MEventTarget& listener_;
    std::vector<int32_t>& log_;
  };
  MenuEvents listener;
  std::vector<int32_t> log;
  const int32_t children = window->children.GetCount();
  auto* other = new MMenuBar(window.get(), MString("other"));
  other->onMenu.AddHandler(&listener, &MenuEvents::OnMenu);
  auto* first = new Watched(listener, log);
  other->AddItem(first);
  // An empty slot between two items: the deletion has to pass over it, and the log ends up with
  // two entries, not three.
  other->items.Add(nullptr);
  other->AddItem(new Watched(listener, log));
  // A choice still queued when the bar goes must not arrive later.
  other->onMenu.Post(MOnMenuParams{nullptr, other, nullptr, nullptr, first});
  ASSERT_EQ(listener.GetEventCount(), 1);
  delete other;
  EXPECT_EQ(log, (std::vector<int32_t>{0, 0}));
  // The count is back to its value before the bar was made, so the bar has left the window's
  // children.
  EXPECT_EQ(window->children.GetCount(), children);
  Deliver();
  EXPECT_TRUE(listener.choices.empty());

  // Without items there is no array; the control part still goes.
  auto* empty = new MMenuBar(window.get(), MString("empty"));
  // Confirms the starting point: a bar that never had an item holds no array to walk through or
  // free.
  ASSERT_EQ(empty->items.GetData(), nullptr);
  delete empty;
  EXPECT_EQ(window->children.GetCount(), children);
}

TEST_F(MenuBarTest, TheBarReadsItsItemsAndDropDownsFromXml) {
  MListCreators::Install();
  EXPECT_NE(MControl::MXmlLoader::FindCreator(MString("MenuBar")), nullptr);
  std::unique_ptr<MXMLItem> description = Parse(
      "<window><menubar id=\"main\"><item text=\"File\"><item text=\"Open\" id=\"4\"/>"
      "<item text=\"Save\" id=\"5\"/></item><item text=\"Help\"/></menubar></window>");
  MControl::MXmlLoader::LoadControls(window.get(), description.get(), false);
  MMenuBar* loaded = nullptr;
  // The window already holds the fixture's bar, so the loaded one is found by its id, not by its
  // type.
  for (MControlBase* child : window->children)
    if (static_cast<MControl*>(child)->GetID() == MString("main")) loaded = dynamic_cast<MMenuBar*>(child);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->GetCount(), 2);
  EXPECT_EQ(loaded->items[0]->content.GetData().GetText(), MString("File"));
  // A menu built from nested item elements belongs to the bar item, unlike one passed in with
  // false.
  EXPECT_EQ(loaded->items[0]->flags, BarItem::kOwnsMenu | BarItem::kEnabled);
  ASSERT_NE(loaded->items[0]->menu, nullptr);
  ASSERT_EQ(loaded->items[0]->menu->GetCount(), 2);
  // The id attribute of a menu entry becomes its numeric value, "5" giving 5.
  EXPECT_EQ(loaded->items[0]->menu->GetItemPointer(1)->value, 5u);
  // An item element without children gets no menu at all, not an empty one, so it acts as a plain
  // item.
  EXPECT_EQ(loaded->items[1]->menu, nullptr);
}

}  // namespace
