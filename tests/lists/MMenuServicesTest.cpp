/*
 * Checks the menus that other controls obtain through the installed menu services: the context
 * menu an edit opens on a right-button release, and the menu a value control fills item by item.
 */
#include "MenuFixture.h"
#include "controls/edit/MEdit.h"
#include "controls/values/MControlValue.h"
#include "lists/MMenuServices.h"

#include <gtest/gtest.h>

using namespace vellisant::test;

namespace {

class MenuServicesTest : public MenuTest {
 protected:
  // Installed before each test, since the controls get their menus from these services.
  void SetUp() override { InstallMenuServices(); }
};

TEST_F(MenuServicesTest, TheEditsContextMenuActsOnTheChosenEntry) {
  MControl window(nullptr, MString("window"));
  window.InitAsWindow(nullptr, MString(), false, {10, 10}, {200, 100});
  auto* edit = new MEdit(&window, MString("edit"), MString("hello"), false);
  window.ShowModeless(nullptr);
  MInputEvent release;
  release.type = kInputRightUp;
  // Twice: the second menu replaces the first.
  edit->HandleEvent(release);
  edit->HandleEvent(release);
  MMenu* menu = AsMenu(dynamic_cast<MControl*>(Foreground()));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->GetCount(), 4);
  // Copy and Cut need a selection; Paste and Clear are on.
  const struct {
    uint64_t value;
    bool enabled;
  } entries[] = {{0, false}, {1, true}, {2, false}, {3, true}};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(menu->GetItemPointer(i)->value, entries[i].value);
    EXPECT_EQ(menu->GetItemPointer(i)->IsEnabled(), entries[i].enabled);
  }
  // Entry 3 is Clear. The edit is empty right after Enter, with no Deliver in between.
  menu->SetSelected(3, false);
  Key(*menu, kEnter);
  EXPECT_TRUE(edit->GetText().IsEmpty());
  EXPECT_FALSE(Shown(*menu));
}

TEST_F(MenuServicesTest, ValueMenusAreMenusOfTheValuesItems) {
  MValueMenuServices* services = GetValueMenuServices();
  ASSERT_NE(services, nullptr);
  // The caller owns the menu that CreateMenu returns.
  std::unique_ptr<MControl> control(services->CreateMenu());
  MMenu* menu = AsMenu(control.get());
  ASSERT_NE(menu, nullptr);
  const MContentRef content = Caption(30, 10);
  services->AppendMenuItem(*control, content, 4);
  ASSERT_EQ(menu->GetCount(), 1);
  EXPECT_EQ(menu->GetItemPointer(0)->value, 4u);
  // Compares addresses: the item shares the caller's content data and does not hold a copy.
  EXPECT_EQ(&menu->GetItemPointer(0)->content.GetData(), &content.GetData());
}

}  // namespace
