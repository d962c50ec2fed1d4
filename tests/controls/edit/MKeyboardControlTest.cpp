#include "EditFixture.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/edit/MComboEdit.h"
#include "controls/edit/MKeyboardControl.h"
#include "foundation/MException.h"

#include <gtest/gtest.h>

using namespace vellisant::test;

namespace {

MControl* Find(MControlBase& control, const char* id) {
  if (control.id == MString(id)) return static_cast<MControl*>(&control);
  for (MControlBase* child : control.children)
    if (MControl* found = Find(*child, id)) return found;
  return nullptr;
}

class KeyboardTest : public EditTest {
 protected:
  MKeyboardControl& Make(const MCharFilter::Interface* filter, bool multiLine) {
    return *new MKeyboardControl(&window, MString("Keyboard"), filter, multiLine);
  }
  static bool Enabled(MKeyboardControl& keyboard, const char* id) {
    MControl* key = Find(keyboard, id);
    EXPECT_NE(key, nullptr) << id;
    return key && key->flags.enabled;
  }
};

TEST_F(KeyboardTest, SectionsFollowTheFilter) {
  struct Case {
    const char* name;
    const MCharFilter::Interface* filter;
    bool caps, numbers, specialCharacters;
  };
  for (const Case& c : {Case{"none", nullptr, true, true, true},
                        Case{"integer", &MCharFilter::IntegerFilter::Instance(), false, true, false},
                        Case{"letters", &MCharFilter::LettersFilter::Instance(), true, false, false},
                        Case{"hex", &MCharFilter::IntegerHexaFilter::Instance(), true, true, false},
                        Case{"float", &MCharFilter::FloatFilter::Instance(), false, true, false}}) {
    MKeyboardControl keyboard(nullptr, MString("Keyboard"), c.filter, false);
    EXPECT_EQ(Find(keyboard, "SpecKeys1") != nullptr, c.caps) << c.name;
    EXPECT_EQ(Find(keyboard, "Letters") != nullptr, c.caps) << c.name;
    EXPECT_EQ(Find(keyboard, "Numbers") != nullptr, c.numbers) << c.name;
    EXPECT_EQ(Find(keyboard, "SpecChar") != nullptr, c.specialCharacters) << c.name;
    EXPECT_NE(Find(keyboard, "SpecKeys2"), nullptr) << c.name;
  }
}

TEST_F(KeyboardTest, AnIntegerFilterDisablesThePointButNotTheMinus) {
  MKeyboardControl& keyboard = Make(&MCharFilter::IntegerFilter::Instance(), false);
  EXPECT_FALSE(Enabled(keyboard, "."));
  EXPECT_TRUE(Enabled(keyboard, "-"));
  EXPECT_TRUE(Enabled(keyboard, "7"));
  EXPECT_EQ(Find(keyboard, "Numbers")->minimalClientSize.x, 150);
}

TEST_F(KeyboardTest, AHexFilterEnablesAToFAndTheSpacebar) {
  MKeyboardControl& keyboard = Make(&MCharFilter::IntegerHexaFilter::Instance(), false);
  for (const char* id : {"A", "C", "F"}) EXPECT_TRUE(Enabled(keyboard, id)) << id;
  for (const char* id : {"G", "Q", "Z", ".", "-"}) EXPECT_FALSE(Enabled(keyboard, id)) << id;
  EXPECT_TRUE(Enabled(keyboard, "Spacebar"));
}

TEST_F(KeyboardTest, TabAndEnterOnlyForAMultiLineEdit) {
  MKeyboardControl& single = Make(nullptr, false);
  EXPECT_EQ(Find(single, "Tab"), nullptr);
  EXPECT_EQ(Find(single, "Enter"), nullptr);
  EXPECT_NE(Find(single, "BackSpace"), nullptr);
  MKeyboardControl& multi = Make(nullptr, true);
  EXPECT_NE(Find(multi, "Tab"), nullptr);
  EXPECT_NE(Find(multi, "Enter"), nullptr);
  EXPECT_FALSE(Find(multi, "Q")->flags.tabstop);
}

class KeyboardTypingTest : public KeyboardTest {
 protected:
  KeyboardTypingTest() {
    edit = &Single("", 300);
    keyboard = &Make(nullptr, false);
    keyboard->edit = edit;
  }
  void Press(const char* id) {
    MOnClickParams params{nullptr, Find(*keyboard, id), 0, 0};
    if (std::string(id).size() == 1 || std::string(id) == "Spacebar") {
      keyboard->OnCharKey(params);
    } else {
      keyboard->OnSpecialKey(params);
    }
  }
  void Choose(const char* box) { static_cast<MCheckBox*>(Find(*keyboard, box))->Toggle(0, 0); }
  MEdit* edit = nullptr;
  MKeyboardControl* keyboard = nullptr;
};

TEST_F(KeyboardTypingTest, AutoCapsStartsCapitalThenSmallAgainCapitalAfterAFullStop) {
  EXPECT_EQ(keyboard->autoCaps, 1);
  for (const char* id : {"A", "B", ".", "Spacebar", "C", ",", "Spacebar", "D", "7"}) Press(id);
  EXPECT_EQ(Text(*edit), "Ab. C, d7");
}

TEST_F(KeyboardTypingTest, CapsLockAlwaysCapitalsDisabledAlwaysSmall) {
  Choose("CapsLock");
  EXPECT_EQ(keyboard->autoCaps, 0);
  for (const char* id : {"A", ".", "Spacebar", "B", "-"}) Press(id);
  EXPECT_EQ(Text(*edit), "A. B-");
  Choose("NoCapsLock");
  EXPECT_EQ(keyboard->capsLock, 0);
  for (const char* id : {"Spacebar", "C", ".", "Spacebar", "D"}) Press(id);
  EXPECT_EQ(Text(*edit), "A. B- c. d");
  Press("BackSpace");
  EXPECT_EQ(Text(*edit), "A. B- c. ");
}

TEST(KeyboardPlacement, StaysInsideTheWorkArea) {
  const MRect work{0, 0, 1919, 1079};
  struct Case {
    MRect edit;
    MRect placed;
  };
  for (const Case& c : {Case{{100, 200, 199, 219}, {50, 200, 249, 299}}, Case{{1850, 0, 1909, 19}, {1720, 0, 1919, 99}},
                        Case{{-40, 1050, 9, 1069}, {0, 980, 199, 1079}}}) {
    EXPECT_EQ(MKeyboardControl::PlaceOver(c.edit, {200, 100}, work), c.placed);
  }
}

TEST_F(KeyboardTest, TheKeyButtonOpensTheKeyboardWindowAndASecondOpeningReplacesIt) {
  auto* edit = new MEdit(&window, MString("edit"), MString("abc"), true);
  edit->size = {100, 20};
  Lay();
  edit->ShowKeyboard();
  auto* first = static_cast<MKeyboardControl*>(edit->keyboardWindow);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->edit, nullptr);
  EXPECT_EQ(first->edit->GetText(), MString("abc"));
  EXPECT_NE(Find(*first, "Close"), nullptr);
  edit->ShowKeyboard();
  EXPECT_NE(edit->keyboardWindow, nullptr);
  EXPECT_TRUE(edit->keyboardWindowOwned);
}

// --- the combo edit ---------------------------------------------------------------------------------

TEST_F(EditTest, ComboEditReadsItsItemsAndRequiresTheirText) {
  auto* combo = new MComboEdit(&window, MString("combo"));
  EXPECT_EQ(combo->menuButton->id, MString("Menu"));
  MXMLItem item(MString("comboedit"));
  MXMLItem* items = new MXMLItem(&item, MString("items"));
  (new MXMLItem(items, MString("item")))->SetAttribute(MString("text"), MString("one"));
  new MXMLItem(items, MString("other"));
  (new MXMLItem(items, MString("ITEM")))->SetAttribute(MString("text"), MString("one"));
  combo->LoadFromXML(item);
  ASSERT_EQ(combo->GetItems().GetCount(), 2);
  EXPECT_EQ(combo->GetItems().GetAt(1), MString("one"));
  new MXMLItem(items, MString("item"));
  try {
    combo->LoadFromXML(item);
    ADD_FAILURE() << "no exception";
  } catch (const MException& error) {
    EXPECT_EQ(error.GetMessage(), MString("Could not find required attribute (text)."));
  }
  EXPECT_EQ(combo->GetItems().GetCount(), 2);
  MXMLItem bare(MString("comboedit"));
  combo->LoadFromXML(bare);
  EXPECT_EQ(combo->GetItems().GetCount(), 0);
  EXPECT_TRUE(bare.HasSubItem(MString("items")));
}

TEST_F(EditTest, ComboEditOpensItsListByUpAndDownEvenWhenReadOnly) {
  auto* combo = new MComboEdit(&window, MString("combo"));
  combo->SetReadOnly(true);
  static int32_t opened = 0;
  opened = 0;
  MComboEdit::dropDownHook = [](MComboEdit&) { ++opened; };
  MInputEvent event;
  event.type = kInputKeyDown;
  event.key = 40;
  EXPECT_TRUE(combo->HandleEvent(event));
  event.key = 38;
  EXPECT_TRUE(combo->HandleEvent(event));
  event.type = kInputKeyUp;
  EXPECT_TRUE(combo->HandleEvent(event));
  MComboEdit::dropDownHook = nullptr;
  EXPECT_EQ(opened, 2);
  MStringList texts;
  texts.Add(MString("Bass"));
  combo->SetItems(texts);
  NotifyCounter counter;
  combo->changed.AddHandler(&counter, &NotifyCounter::OnNotify);
  combo->OnMenuClosed(0);
  combo->OnMenuClosed(-1);
  Deliver();
  EXPECT_EQ(combo->GetText(), MString("Bass"));
  EXPECT_EQ(counter.count, 0);
}

}  // namespace
