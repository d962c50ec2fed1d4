/*
 * Checks the on-screen keyboard built by MKeyboardControl, the symbols on its keys and the
 * drop-down list of MComboEdit. Keys are found by their id in the control tree, and the typing
 * tests pass them to the keyboard's own handlers and read the text that arrives in the edit. The
 * character filter decides which sections are built and which keys are enabled. The symbol tests
 * run with a module instance whose resource pack supplies the masks; without one the controls must
 * still build, with empty masks.
 */
#include "EditFixture.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/edit/MComboEdit.h"
#include "controls/edit/MKeyboardControl.h"
#include "foundation/MException.h"
#include "streams/MMemoryStream.h"
#include "streams/module/MModule.h"
#include "streams/module/MModuleInstance.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vellisant::test;

namespace {

// Looks at the control itself, then searches each child's subtree in order, and returns the first
// match or nullptr. Ids must match in full, so "7" finds the key and not its row "789".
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
  // SpecKeys1 and Letters come together, and SpecKeys2 is there for each of these filters. Hex
  // needs letters and digits, so it has both sections but still no SpecChar.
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

// Laid out as the keyboard window lays it out: the letters stand in their
// rows "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM", each key right of the one
// before on the row's line and each row below the one before, the space
// bar below them; the sections stand side by side, left to right.
TEST_F(KeyboardTest, TheKeysStandInTheirRowsAndTheSectionsSideBySide) {
  auto* edit = new MEdit(&window, MString("edit"), MString("abc"), true);
  edit->size = {100, 20};
  Lay();
  edit->ShowKeyboard();
  auto* keyboard = static_cast<MKeyboardControl*>(edit->keyboardWindow);
  ASSERT_NE(keyboard, nullptr);
  int32_t rowTop = -1;
  for (const char* row : {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM", "789", "456", "123", "+-/*=", ".,!?:"}) {
    SCOPED_TRACE(row);
    const std::string text(row);
    // Each row is a container named after its keys, which it holds in order.
    MControl* line = Find(*keyboard, row);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->children.GetCount(), int32_t(text.size()));
    if (text == "QWERTYUIOP" || text == "789" || text == "+-/*=") rowTop = -1;
    const MControlBase* previous = nullptr;
    for (size_t i = 0; i < text.size(); ++i) {
      const MControlBase* key = line->children[int32_t(i)];
      EXPECT_EQ(key->id, MString(std::string(1, text[i]).c_str()));
      if (previous == nullptr) {
        EXPECT_GT(key->windowPosition.y, rowTop);
        rowTop = key->windowPosition.y;
      } else {
        EXPECT_EQ(key->windowPosition.y, rowTop) << text[i];
        EXPECT_GE(key->windowPosition.x, previous->windowPosition.x + previous->size.x) << text[i];
      }
      previous = key;
    }
  }
  EXPECT_GT(Find(*keyboard, "Spacebar")->windowPosition.y, Find(*keyboard, "Z")->windowPosition.y);
  int32_t left = -1;
  for (const char* section : {"SpecKeys1", "Letters", "Numbers", "SpecKeys2", "SpecChar"}) {
    SCOPED_TRACE(section);
    MControl* control = Find(*keyboard, section);
    ASSERT_NE(control, nullptr);
    EXPECT_GT(control->windowPosition.x, left);
    EXPECT_EQ(control->windowPosition.y, Find(*keyboard, "SpecKeys1")->windowPosition.y);
    // The last pixel column of this section, so the next one may touch it but not overlap it.
    left = control->windowPosition.x + control->size.x - 1;
  }
}

TEST_F(KeyboardTest, AnIntegerFilterDisablesThePointButNotTheMinus) {
  MKeyboardControl& keyboard = Make(&MCharFilter::IntegerFilter::Instance(), false);
  // Both keys are present although an integer keyboard has no SpecChar section. Within a section
  // that is built, a key the filter refuses is disabled and not left out.
  EXPECT_FALSE(Enabled(keyboard, "."));
  EXPECT_TRUE(Enabled(keyboard, "-"));
  EXPECT_TRUE(Enabled(keyboard, "7"));
  EXPECT_EQ(Find(keyboard, "Numbers")->minimalClientSize.x, 150);
}

TEST_F(KeyboardTest, AHexFilterEnablesAToFAndTheSpacebar) {
  MKeyboardControl& keyboard = Make(&MCharFilter::IntegerHexaFilter::Instance(), false);
  // The Letters section is built whole, and the filter leaves only the hexadecimal digits in it
  // enabled. The space bar stays enabled all the same.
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
  // The first letter is a capital as the edit is empty, 'B' follows a letter and is small, 'C'
  // follows ". " and is a capital, 'D' follows ", " and is small again.
  for (const char* id : {"A", "B", ".", "Spacebar", "C", ",", "Spacebar", "D", "7"}) Press(id);
  EXPECT_EQ(Text(*edit), "Ab. C, d7");
}

TEST_F(KeyboardTypingTest, CapsLockAlwaysCapitalsDisabledAlwaysSmall) {
  // Choosing CapsLock switches automatic capitals off, so 'B' is a capital by the lock and not by
  // the full stop. After NoCapsLock neither applies, and 'd' stays small even after ". ".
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
  // Rectangles include their last pixel. The keyboard, 200 by 100, is centred over the edit and
  // starts at its top: the edit's middle is 100 + 50, so the left is 150 - 100 = 50. In the second
  // case centring gives 1780, which would end at 1979, so it moves left to 1720. In the third the
  // left, -115, and the bottom, 1149, both fall outside, and it moves to 0 and 980.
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
  // Replaces the first window, so the pointer to it isn't read after this line.
  edit->ShowKeyboard();
  EXPECT_NE(edit->keyboardWindow, nullptr);
  EXPECT_TRUE(edit->keyboardWindowOwned);
}

// A pop-up: it closes as soon as another window takes the activation.
TEST_F(KeyboardTest, TheKeyboardWindowClosesWhenItLosesTheActivation) {
  auto* edit = new MEdit(&window, MString("edit"), MString("abc"), true);
  edit->size = {100, 20};
  Lay();
  edit->ShowKeyboard();
  MControl* keyboard = edit->keyboardWindow;
  ASSERT_NE(keyboard, nullptr);
  ASSERT_TRUE(keyboard->flags.open);
  MInputEvent lost;
  lost.type = kInputSystemFocus;
  lost.on = false;
  // This event type with `on` false means the activation was lost. The window closes with result
  // 2, and the control is still read afterwards, so closing must not delete it.
  keyboard->SendEvent(lost);
  EXPECT_FALSE(keyboard->flags.open);
  EXPECT_EQ(keyboard->modalResult, 2u);
}

// --- the key symbols ---------------------------------------------------------------------------

// A module whose resources are the built-in pack, or a pack of the test's
// own (its bytes kept here: a pack is read in place).
class KeyboardIconTest : public KeyboardTest {
 protected:
  KeyboardIconTest() {
    MCreateModuleInstance();
    LoadGlobalResourcePack();
  }
  // Runs before the members are destroyed, so the module is gone before packBytes, which its
  // resources read in place. Tests of the plain fixture also expect that no instance is left.
  ~KeyboardIconTest() override { DeleteModuleInstance(); }

  static MResourcePack& Resources() { return GetModuleInstance()->GetResources(); }
  static std::vector<uint8_t> BuiltIn(const char* id) {
    MMemoryStream& data = Resources().FindResource(MString(id))->GetMemoryStream();
    return std::vector<uint8_t>(data.GetCurrentData(), data.GetCurrentData() + data.GetSize());
  }
  // Builds a pack in memory: three 32-bit little-endian words (0, index size, data size), the XML
  // index, then the data of the resources end to end. An entry's offset counts from the start of
  // the data, so resources of 10 and 20 bytes get the offsets 0 and 10.
  void UsePack(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& resources) {
    std::string index = "<?xml version=\"1.0\" encoding=\"utf-8\"?><solution><resources>";
    std::vector<uint8_t> blob;
    for (const auto& [id, bytes] : resources) {
      index += "<resourceKeyboard id=\"" + id + "\" offset=\"" + std::to_string(blob.size()) + "\" size=\"" +
               std::to_string(bytes.size()) + "\"/>";
      blob.insert(blob.end(), bytes.begin(), bytes.end());
    }
    index += "</resources></solution>";
    packBytes.clear();
    for (uint32_t word : {0u, uint32_t(index.size()), uint32_t(blob.size())})
      for (int i = 0; i < 4; ++i) packBytes.push_back(uint8_t(word >> (8 * i)));
    packBytes.insert(packBytes.end(), index.begin(), index.end());
    packBytes.insert(packBytes.end(), blob.begin(), blob.end());
    // The stream reads packBytes in place. They must be complete here, as a later append could
    // move the vector's buffer.
    source.AttachBuffer(packBytes.data(), int32_t(packBytes.size()));
    Resources().LoadFromMemory(source);
  }

  std::vector<uint8_t> packBytes;
  MMemoryStream source;
};

bool Covered(const MAlphaMask& mask, int32_t u, int32_t v) { return mask.GetCoverage(u, v) >= 128; }

// The column with the most covered pixels (the arrow's head).
int32_t TallestColumn(const MAlphaMask& mask) {
  int32_t best = -1, bestCount = -1;
  for (int32_t u = 0; u < mask.GetWidth(); ++u) {
    int32_t count = 0;
    for (int32_t v = 0; v < mask.GetHeight(); ++v) count += Covered(mask, u, v);
    // The strict comparison keeps the leftmost of equal columns. A mask of width 0 gives -1, and
    // one with no covered pixel gives column 0.
    if (count > bestCount) best = u, bestCount = count;
  }
  return best;
}

// The longest horizontal run of covered pixels in any of the rows.
int32_t LongestRun(const MAlphaMask& mask, int32_t firstRow, int32_t lastRow) {
  int32_t longest = 0;
  for (int32_t v = firstRow; v <= lastRow; ++v) {
    for (int32_t u = 0, run = 0; u < mask.GetWidth(); ++u) {
      run = Covered(mask, u, v) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

TEST_F(KeyboardIconTest, TheBuiltInSymbolsAre24By12MasksWithBothSectorsStoredAsBlocks) {
  for (const char* id : {"KeyboardKey", "KeyboardEnter", "KeyboardBackspace"}) {
    SCOPED_TRACE(id);
    const std::vector<uint8_t> bytes = BuiltIn(id);
    // A 20-byte header, two sectors of a 4-byte kind and 256 bytes each, and a 4-byte terminator:
    // 20 + 260 + 260 + 4 = 544. That puts the sector kinds at 20 and 280 and the terminator at
    // 540.
    ASSERT_EQ(bytes.size(), 544u);
    const auto word = [&bytes](size_t at) {
      return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
             uint32_t(bytes[at + 3]) << 24;
    };
    EXPECT_EQ(word(0), 24u);
    EXPECT_EQ(word(4), 12u);
    EXPECT_EQ(word(8), 2u | 1u << 16);  // two sectors in one row
    EXPECT_EQ(word(12), 0u);
    EXPECT_EQ(word(16), 0u);
    EXPECT_EQ(word(20), 1u);   // first sector: a block
    EXPECT_EQ(word(280), 1u);  // second sector: a block
    EXPECT_EQ(std::memcmp(&bytes[540], "MASK", 4), 0);
    MAlphaMask mask;
    MKeyboardControl::LoadIcon(mask, id);
    EXPECT_EQ(mask.GetWidth(), 24);
    EXPECT_EQ(mask.GetHeight(), 12);
    // None of the symbols fills its corners.
    for (auto [u, v] : {std::pair{0, 0}, {23, 0}, {0, 11}, {23, 11}})
      EXPECT_FALSE(Covered(mask, u, v)) << u << "," << v;
  }
}

TEST_F(KeyboardIconTest, TheArrowsPointLeftAndTheKeySymbolIsAKeyboard) {
  MAlphaMask backspace, enter, key;
  MKeyboardControl::LoadIcon(backspace, "KeyboardBackspace");
  MKeyboardControl::LoadIcon(enter, "KeyboardEnter");
  MKeyboardControl::LoadIcon(key, "KeyboardKey");
  ASSERT_EQ(backspace.GetWidth(), 24);
  ASSERT_EQ(enter.GetWidth(), 24);
  ASSERT_EQ(key.GetWidth(), 24);

  // Backspace: a shaft along the middle rows, its head on the left.
  EXPECT_GE(LongestRun(backspace, 5, 6), 12);
  EXPECT_TRUE(Covered(backspace, 12, 5) || Covered(backspace, 12, 6));
  EXPECT_LT(TallestColumn(backspace), 12);
  EXPECT_FALSE(Covered(backspace, 12, 0));
  EXPECT_FALSE(Covered(backspace, 12, 11));

  // Enter: down on the right, then left along the lower half to its head.
  EXPECT_GE(LongestRun(enter, 6, 11), 12);
  EXPECT_LT(TallestColumn(enter), 12);
  bool hook = false;
  for (int32_t u = 18; u < 24; ++u)
    for (int32_t v = 0; v < 5; ++v) hook = hook || Covered(enter, u, v);
  EXPECT_TRUE(hook);
  for (int32_t u = 9; u < 18; ++u) EXPECT_FALSE(Covered(enter, u, 2)) << u;  // nothing above the shaft between

  // Key: an outline round a board of separate keys.
  for (auto [u, v] : {std::pair{12, 0}, {12, 11}, {0, 6}, {23, 6}}) EXPECT_TRUE(Covered(key, u, v)) << u << "," << v;
  int32_t keysInRow = 0;
  // Counts a key at each step from uncovered to covered along row 2, so one solid bar would count
  // once at most.
  for (int32_t u = 2; u < 22; ++u) keysInRow += Covered(key, u, 2) && !Covered(key, u - 1, 2);
  EXPECT_GE(keysInRow, 3);
}

TEST_F(KeyboardIconTest, TheKeyboardAndTheEditShowTheSymbolsOfTheModule) {
  MKeyboardControl& keyboard = Make(nullptr, true);
  EXPECT_EQ(keyboard.enterIcon.GetWidth(), 24);
  EXPECT_EQ(keyboard.backspaceIcon.GetHeight(), 12);
  // The button points at the keyboard's own mask and not at a copy, so the mask has to live as
  // long as the button uses it.
  EXPECT_EQ(static_cast<MButton*>(Find(keyboard, "Enter"))->GetContent().GetData().image, &keyboard.enterIcon);
  EXPECT_EQ(static_cast<MButton*>(Find(keyboard, "BackSpace"))->GetContent().GetData().image, &keyboard.backspaceIcon);
  auto* edit = new MEdit(&window, MString("e"), MString(), true);
  EXPECT_EQ(edit->keyIcon.GetWidth(), 24);
  EXPECT_EQ(edit->keyIcon.GetHeight(), 12);
  EXPECT_EQ(edit->keyButton->GetContent().GetData().image, &edit->keyIcon);
}

TEST_F(KeyboardIconTest, AMissingOrMalformedSymbolLeavesAnEmptyMask) {
  // Copied before the first UsePack call, which replaces the built-in resources. The lambda below
  // patches a fresh copy each time, so a case spoils one thing only.
  const std::vector<uint8_t> good = BuiltIn("KeyboardEnter");
  const auto changed = [&good](size_t at, const char* bytes, size_t count) {
    std::vector<uint8_t> copy = good;
    std::memcpy(&copy[at], bytes, count);
    return copy;
  };
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> pack;
  };
  // The cuts follow the symbol's layout: 10 bytes end halfway through the 20-byte header, 300 end
  // 16 bytes into the second sector's data, and one byte less than 544 leaves the terminator
  // short. The patches set the second sector's kind to 2, the last letter of the terminator to 'X'
  // and the width to 2147483647.
  const std::vector<Case> cases = {
      {"missing", {{"Other", good}}},
      {"empty", {{"KeyboardEnter", {}}}},
      {"cut in the header", {{"KeyboardEnter", std::vector<uint8_t>(good.begin(), good.begin() + 10)}}},
      {"cut inside a block", {{"KeyboardEnter", std::vector<uint8_t>(good.begin(), good.begin() + 300)}}},
      {"cut in the terminator", {{"KeyboardEnter", std::vector<uint8_t>(good.begin(), good.end() - 1)}}},
      {"unknown sector kind", {{"KeyboardEnter", changed(280, "\x02", 1)}}},
      {"wrong terminator", {{"KeyboardEnter", changed(540, "MASX", 4)}}},
      {"huge size", {{"KeyboardEnter", changed(0, "\xff\xff\xff\x7f", 4)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UsePack(c.pack);
    MAlphaMask mask;
    mask.Create(5, 5);  // what was there before goes
    MKeyboardControl::LoadIcon(mask, "KeyboardEnter");
    // A failure leaves no partial result: the old 5 by 5 mask is gone and there are no sectors,
    // even when the first sector could be read.
    EXPECT_EQ(mask.GetWidth(), 0);
    EXPECT_EQ(mask.GetHeight(), 0);
    EXPECT_EQ(mask.GetSectors(), nullptr);
  }
  // The controls are built all the same, their buttons showing text only.
  MKeyboardControl& keyboard = Make(nullptr, true);
  // The last pack of the loop is still loaded, so the enter symbol is malformed and the backspace
  // symbol is missing.
  EXPECT_EQ(keyboard.enterIcon.GetWidth(), 0);
  EXPECT_EQ(keyboard.backspaceIcon.GetWidth(), 0);
  EXPECT_NE(Find(keyboard, "Enter"), nullptr);
  auto* edit = new MEdit(&window, MString("e"), MString(), true);
  EXPECT_EQ(edit->keyIcon.GetWidth(), 0);
  EXPECT_NE(edit->keyButton, nullptr);
}

TEST_F(KeyboardTest, WithoutAModuleTheSymbolsAreEmpty) {
  // Stops here if an earlier test left its instance behind; the plain fixture is expected to have
  // none.
  ASSERT_EQ(GetModuleInstance(), nullptr);
  MKeyboardControl& keyboard = Make(nullptr, true);
  EXPECT_EQ(keyboard.enterIcon.GetWidth(), 0);
  EXPECT_EQ(keyboard.backspaceIcon.GetWidth(), 0);
  auto* edit = new MEdit(&window, MString("e"), MString(), true);
  EXPECT_EQ(edit->keyIcon.GetWidth(), 0);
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
  // Element names are compared without regard to case, so "ITEM" counts. "other" is skipped, and
  // the repeated text "one" is kept as a second entry.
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
  // LoadFromXML writes to the item it is given: the "items" element it lacked has been added.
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
  // The hook is static and so shared by the combo edits; it must not stay set for later tests.
  MComboEdit::dropDownHook = nullptr;
  // The two key-down events open the list, read-only or not. The key-up is answered as handled but
  // opens nothing.
  EXPECT_EQ(opened, 2);
  MStringList texts;
  texts.Add(MString("Bass"));
  combo->SetItems(texts);
  NotifyCounter counter;
  combo->changed.AddHandler(&counter, &NotifyCounter::OnNotify);
  // Index 0 puts the first item into the text, even in a read-only edit, and posts no change
  // notification. The -1 after it means no choice and leaves the text as it is.
  combo->OnMenuClosed(0);
  combo->OnMenuClosed(-1);
  Deliver();
  EXPECT_EQ(combo->GetText(), MString("Bass"));
  EXPECT_EQ(counter.count, 0);
}

}  // namespace
