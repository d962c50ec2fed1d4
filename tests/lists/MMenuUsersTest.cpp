/*
 * Checks the menus as their users see them: items read from XML, the tab set's context menu, the
 * combo edit's drop-down, the edit's keyboard window and the captionless window menu. The control
 * tests follow one path: an input event goes to the control, the menu is picked up as the
 * foreground window, a key ends it, and the control's own state shows whether the choice came
 * back. The menu services are installed before each fixture test, and the control's window must be
 * shown before it gets the event.
 */
#include "MenuFixture.h"
#include "controls/arrange/MTabSet.h"
#include "controls/edit/MComboEdit.h"
#include "controls/edit/MEdit.h"
#include "controls/values/MControlValue.h"
#include "foundation/MStringList.h"
#include "lists/MComboEditMenu.h"
#include "lists/MMenuServices.h"
#include "lists/MWindowMenu.h"
#include "richtext/MSTML.h"
#include "richtext/MSTMLDump.h"
#include "streams/xml/MXMLItem.h"

#include <gtest/gtest.h>
#include <string>

using namespace vellisant::test;

namespace {

// Turns the caption's document into text, so that two separately built items can be compared by
// content.
std::string Dump(const MMenuItem& item) { return DumpSTML(*item.content.GetData().GetSTML()); }

// Leaves out attributes passed as null, because a missing attribute and an unreadable one give
// different results.
MXMLItem* Child(MXMLItem& parent, const char* text, const char* id = nullptr, const char* icon = nullptr) {
  auto* item = new MXMLItem(&parent, MString("item"));
  item->SetAttribute(MString("text"), MString(text));
  if (id) item->SetAttribute(MString("id"), MString(id));
  if (icon) item->SetAttribute(MString("icon"), MString(icon));
  return item;
}

class MenuUsersTest : public MenuTest {
 protected:
  void SetUp() override { InstallMenuServices(); }
  // A laid-out window shown at (10, 10) holding the control.
  MControl& Window() {
    window = std::make_unique<MControl>(nullptr, MString("window"));
    window->InitAsWindow(nullptr, MString(), false, {10, 10}, {300, 100});
    window->flags.autosavestate = false;
    return *window;
  }
  // Null when the foreground window is not an M, so each caller asserts on the result before using
  // it.
  template <class M>
  M* OpenMenu() {
    return dynamic_cast<M*>(dynamic_cast<MControl*>(Foreground()));
  }
  std::unique_ptr<MControl> window;
};

TEST_F(MenuUsersTest, MenusReadTheirItemsAndSubmenusFromXml) {
  MXMLItem element(nullptr, MString("menu"));
  Child(element, "A", "3");
  MXMLItem* b = Child(element, "B");
  Child(*b, "B1", "-2");
  // An element of another name is skipped: five children make four items.
  new MXMLItem(&element, MString("other"));
  Child(element, "C", "12abc", "right");
  Child(element, "D", "-", "nonsense");
  MMenu& menu = NewMenu();
  menu.LoadFromXML(element);
  ASSERT_EQ(menu.GetCount(), 4);
  const struct {
    const char* text;
    // Without an icon attribute the item gets -1, no icon; a name that is not known gives 0, which
    // still is an icon.
    int32_t icon;
    int64_t value;
  } expected[] = {{"A", -1, 3}, {"B", -1, 0}, {"C", 1, 12}, {"D", 0, 0}};
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].text);
    const MMenuItem& item = *menu.GetItemPointer(i);
    EXPECT_EQ(item.value, uint64_t(expected[i].value));
    // The dump covers the caption only, so the expected item can do with the value 0.
    EXPECT_EQ(Dump(item), Dump(MMenuItem(MString(expected[i].text), expected[i].icon, 0)));
    EXPECT_EQ(item.submenu != nullptr, i == 1);
  }
  const MMenuItem& opener = *menu.GetItemPointer(1);
  // Loading creates the submenu, so the item owns it and deletes it along with itself.
  EXPECT_TRUE(opener.ownsSubmenu);
  ASSERT_EQ(opener.submenu->GetCount(), 1);
  // Values are stored unsigned; the cast back recovers the -2.
  EXPECT_EQ(int64_t(opener.submenu->GetItemPointer(0)->value), -2);
  EXPECT_EQ(opener.submenu->GetItemPointer(0)->submenu, nullptr);
  // Loading again appends.
  menu.LoadFromXML(element);
  EXPECT_EQ(menu.GetCount(), 8);
}

TEST(MenuItemValues, DecimalUpToTheFirstOtherCharacter) {
  const struct {
    const char* text;
    int64_t value;
  } cases[] = {{"3", 3}, {"-2", -2}, {"12abc", 12}, {"-", 0}, {"", 0}, {"x5", 0}, {"007", 7}};
  for (const auto& c : cases) EXPECT_EQ(ReadMenuItemValue(MString(c.text)), c.value) << c.text;
}

TEST_F(MenuUsersTest, TheTabMenuSelectsTheChosenTab) {
  MControl& w = Window();
  auto* tabs = new MTabSet(&w, MString("tabs"));
  for (const char* name : {"one", "two", "three"}) tabs->AddTab(MContentRef::FromText(MString(name), 24), nullptr, 40);
  w.ShowModeless(nullptr);
  MInputEvent release;
  release.type = kInputRightUp;
  tabs->HandleEvent(release);
  MMenu* first = OpenMenu<MMenu>();
  ASSERT_NE(first, nullptr);
  // A second right click replaces the menu.
  tabs->HandleEvent(release);
  MMenu* menu = OpenMenu<MMenu>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetID(), MString("MTabSetContextMenu"));
  ASSERT_EQ(menu->GetCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(menu->GetItemPointer(i)->value, uint64_t(i));
    // The menu shows the very content of the tabs, shared and not copied.
    EXPECT_EQ(&menu->GetItemPointer(i)->content.GetData(), &tabs->tabs[i]->content.GetData());
  }
  menu->SetSelected(2, false);
  Key(*menu, kEnter);
  EXPECT_EQ(*tabs->selection.target, 2);

  tabs->HandleEvent(release);
  menu = OpenMenu<MMenu>();
  ASSERT_NE(menu, nullptr);
  // A cancelled menu must leave the selection at the 2 chosen before.
  Key(*menu, kEscape);
  EXPECT_EQ(*tabs->selection.target, 2);
  EXPECT_FALSE(Shown(*menu));
  // The tabs changed while the menu was open: the last one.
  *tabs->selection.target = 0;
  // With three tabs the index 7 is limited to the last, 2; the selection was put to 0 beforehand
  // so that the change can be seen.
  tabs->OnTabMenuClosed(7);
  EXPECT_EQ(*tabs->selection.target, 2);
}

TEST_F(MenuUsersTest, TheComboDropDownOffersTheTexts) {
  MControl& w = Window();
  auto* combo = new MComboEdit(&w, MString("combo"));
  // A text that is not among the items, so that keeping it cannot be mistaken for choosing one.
  combo->SetText(MString("zero"));
  MStringList texts;
  texts.Add(MString("one"));
  texts.Add(MString("two"));
  combo->SetItems(texts);
  w.ShowModeless(nullptr);
  MInputEvent down;
  down.type = kInputKeyDown;
  down.key = kDown;

  struct Case {
    const char* name;
    std::function<void(MComboEditMenu&)> act;
    const char* text;
  };
  // The cases share one combo and run in order: the first two rely on "zero" still being there,
  // and the last leaves "two" for the checks after the loop.
  const Case cases[] = {
      {"Escape keeps the text", [](MComboEditMenu& m) { Key(m, kEscape); }, "zero"},
      {"the focus elsewhere keeps it", [](MComboEditMenu& m) { FocusTo(m, nullptr); }, "zero"},
      {"choosing the second",
       [](MComboEditMenu& m) {
         m.SetSelected(1, false);
         Key(m, kEnter);
       },
       "two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    combo->HandleEvent(down);
    auto* menu = OpenMenu<MComboEditMenu>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetCount(), 2);
    EXPECT_EQ(menu->GetItemPointer(1)->text, MString("two"));
    // The second entry has the value 0 and not its index, so the choice is told by the entry's
    // text.
    EXPECT_EQ(menu->GetItemPointer(1)->value, 0u);
    c.act(*menu);
    EXPECT_EQ(combo->GetText(), MString(c.text));
    EXPECT_FALSE(Shown(*menu));
  }

  // The text it already has: no repaint of the edit.
  combo->HandleEvent(down);
  auto* menu = OpenMenu<MComboEditMenu>();
  ASSERT_NE(menu, nullptr);
  menu->SetSelected(1, false);
  // Forgets the repaints caused by opening the menu and selecting in it, so that only those of the
  // choice are left.
  style->renderer->Clear();
  Key(*menu, kEnter);
  EXPECT_EQ(combo->GetText(), MString("two"));
  // Other controls may be repainted as the menu closes; only the combo must not be.
  for (MControlBase* repainted : style->renderer->invalidated) EXPECT_NE(repainted, combo);

  // No texts: an empty drop-down whose closing changes nothing.
  combo->SetItems(MStringList());
  combo->HandleEvent(down);
  menu = OpenMenu<MComboEditMenu>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetCount(), 0);
  // Enter finds nothing to choose here, and Escape then cancels.
  Key(*menu, kEnter);
  Key(*menu, kEscape);
  EXPECT_EQ(combo->GetText(), MString("two"));
}

TEST_F(MenuUsersTest, AReadOnlyEditComesBackFromTheKeyboardReadOnly) {
  MControl& w = Window();
  auto* edit = new MEdit(&w, MString("edit"), MString("abc"), true);
  edit->SetFont(MStdFont::Large2);
  edit->SetReadOnly(true);
  edit->SetSelection(1, 3);
  w.ShowModeless(nullptr);
  // Opens a second edit in a window of its own, which starts with this edit's text, font and
  // selection.
  edit->ShowKeyboard();
  MEdit* keys = edit->keyboardEdit;
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys->GetText(), MString("abc"));
  EXPECT_EQ(keys->font, MStdFont::Large2);
  EXPECT_EQ(keys->selectionAnchor, 1);
  EXPECT_EQ(keys->selectionEnd, 3);
  // The copy accepts typing even though the edit it came from is read-only.
  EXPECT_FALSE(keys->IsReadOnly());
  keys->SetText(MString("abcd"));
  keys->SetSelection(0, 2);
  keys->SetFont(MStdFont::Bold);
  // Listens only from here on, so that the setup and the opening of the keyboard are not counted.
  NotifyListener changes;
  edit->changed.AddHandler(&changes, &NotifyListener::OnNotify);
  // Closing copies text, selection and font back. The read-only state does not block this and is
  // still set afterwards.
  edit->keyboardWindow->Close();
  EXPECT_EQ(edit->GetText(), MString("abcd"));
  EXPECT_EQ(edit->selectionAnchor, 0);
  EXPECT_EQ(edit->selectionEnd, 2);
  EXPECT_EQ(edit->font, MStdFont::Bold);
  EXPECT_TRUE(edit->IsReadOnly());
  Deliver();
  // Three properties changed, yet listeners are notified once, and only after the posted events
  // are delivered.
  EXPECT_EQ(changes.senders.size(), 1u);
}

TEST_F(MenuUsersTest, WindowMenusAreCaptionlessPopUps) {
  // The caller owns the returned window, just as with CreateMenu.
  std::unique_ptr<MControl> popup(GetValueMenuServices()->CreateWindowMenu(MString("valueMenu")));
  ASSERT_NE(dynamic_cast<MWindowMenu*>(popup.get()), nullptr);
  EXPECT_EQ(popup->GetID(), MString("valueMenu"));
  EXPECT_EQ(popup->controlType, MControlType::Menu);
  EXPECT_EQ(popup->captionType, MCaptionType::None);
  EXPECT_EQ(popup->helpFlags, 1u);
  EXPECT_FALSE(popup->flags.movetoscreencenter);
  EXPECT_FALSE(popup->flags.autosavestate);
  // Makes the pop-up go away once another window becomes active.
  EXPECT_TRUE(popup->coreFlags.closeWhenDeactivated);
}

}  // namespace
