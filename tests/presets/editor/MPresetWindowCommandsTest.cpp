/*
 * Presses the buttons of an open preset window and compares the preset file, the window's tree and
 * list and the manager's current preset with what the command is to leave behind. Replies are
 * queued in Answers, which is started before the press, because a command asks its questions while
 * the press is still running. Presets are counted across the whole file: a folder's own presets
 * come before those of its subfolders, wherever they stand in the XML.
 */
#include "PresetWindowFixture.h"
#include "controls/edit/MEdit.h"
#include "dialogs/MDirectoryTreeControl.h"
#include "dialogs/MFileDialog.h"
#include "dialogs/MFileSelector.h"
#include "presets/MPresetPacking.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

// A type whose presets are pictures holding a "value", stored without a
// name (as colours are).
struct ValueSubject {
  std::string value = "new";
};

// A type whose kind takes no requesting control (as the shapes' do): the
// window asks the name itself, then re-saves into the new preset.
struct ShapeSubject {
  std::string value = "shape";
};

}  // namespace
}  // namespace vellisant::test

// The specializations stand outside the test namespace because C++ requires a namespace that
// encloses the primary template, and before the tests because they must be declared before the
// first use that would instantiate it.
template <>
struct MPresetKind<vellisant::test::ValueSubject> {
  using Manager = MPresetManagerT<vellisant::test::ValueSubject>;
  static constexpr bool kPicturePresets = true;
  static bool Load(Manager&, MXMLItem&, MObject*) { return true; }
  static bool Save(Manager& manager, MXMLItem& preset, uint32_t, MObject*, bool) {
    preset.SetAttribute("value", xmltest::Text(manager.GetOwner()->value));
    return true;
  }
};

template <>
struct MPresetKind<vellisant::test::ShapeSubject> {
  using Manager = MPresetManagerT<vellisant::test::ShapeSubject>;
  static bool Load(Manager&, MXMLItem&) { return true; }
  static bool Resave(Manager& manager, MXMLItem& preset, uint32_t) {
    preset.SetAttribute("value", xmltest::Text(manager.GetOwner()->value));
    return true;
  }
};

namespace vellisant::test {
namespace {

// Counted in preset order this gives top 0, p1 1, p2 2, p3 3 and s1 4: top is written last but
// lies in the root, whose own presets come first. The index checks in the tests rest on these
// numbers.
const char* const kThree =
    "<Fakepresets><Directory Name=\"F\"><preset name=\"p1\" v=\"1\"/><preset name=\"p2\" v=\"2\"/>"
    "<preset name=\"p3\" v=\"3\"/><Directory Name=\"Sub\"><preset name=\"s1\"/></Directory></Directory>"
    "<preset name=\"top\"/></Fakepresets>";

class PresetWindowCommandsTest : public PresetWindowTest {
 protected:
  // Fires the handler directly, without a mouse event, and returns only when the command and its
  // dialogs are finished, so replies must be queued before.
  static void Press(MButton* button) { button->onClick.Fire(MOnClickParams{nullptr, button}); }
  std::string DocumentText(PlainWindow& w) { return presettest::Dump(w.document.GetDocument()); }
  // The names of the file's presets in preset order.
  std::vector<std::string> FileNames() {
    // Reads the file from disk again, so the result shows what was saved and not what the window
    // holds in memory.
    auto file = presettest::Parse(ReadPresetsFile());
    MPresetItemList presets;
    CollectPresetItems(*file, presets);
    std::vector<std::string> names;
    for (MXMLItem* p : presets) names.push_back(Text(p->GetAttributeOrDefault("name", MString("-"))));
    return names;
  }
};

TEST_F(PresetWindowCommandsTest, AddWithTheNameCancelledChangesNothing) {
  WriteFile(kThree);
  PlainWindow& w = Open();
  Pick(w, Folder(w, "F"));
  const std::string file = ReadPresetsFile(), document = DocumentText(w);
  const std::vector<std::string> rows = ListRows(w);
  Answers answers(*system);
  answers.Cancel();
  answers.Start();
  Press(w.addPresetButton);
  // An empty queue proves that the name question really came up; without this check a button that
  // did nothing would pass too.
  EXPECT_TRUE(answers.steps.empty());
  EXPECT_EQ(ReadPresetsFile(), file);
  EXPECT_EQ(DocumentText(w), document);
  EXPECT_EQ(ListRows(w), rows);
  EXPECT_TRUE(w.flags.open);
}

TEST_F(PresetWindowCommandsTest, AddAppendsANamedPresetLastMakesItCurrentAndCloses) {
  WriteFile(kThree);
  PlainWindow& w = Open();
  Pick(w, Folder(w, "F"));
  Answers answers(*system);
  answers.Text("Mine");
  answers.Start();
  Press(w.addPresetButton);
  EXPECT_EQ(answers.seen, std::vector<std::string>{"Enter name of the new preset"});
  // The proposed number is one more than the count of presets directly in the folder: F has p1 to
  // p3, so 4; s1 in the subfolder is not counted.
  EXPECT_EQ(answers.proposals, std::vector<std::string>{"Preset 4"});
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"top", "p1", "p2", "p3", "Mine", "s1"}));
  EXPECT_EQ(manager.GetCurrentPreset(), 4);
  EXPECT_FALSE(w.flags.open);
}

TEST_F(PresetWindowCommandsTest, AKindWithoutTheRequestingControlAddsANamedPreset) {
  WriteFile(kThree);
  ShapeSubject shape;
  MPresetManagerT<ShapeSubject> shapes;
  shapes.SetId(MString("Fake"));
  shapes.SetOwner(&shape);
  MPresetWindowT<ShapeSubject>* w = OpenPresetWindow(shapes, nullptr);
  Deliver();
  Answers answers(*system);
  answers.Text("Mine");
  answers.Start();
  Press(w->addPresetButton);
  EXPECT_EQ(answers.seen, std::vector<std::string>{"Enter name of the new preset"});
  // Appended last in the root folder, which is selected.
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"top", "Mine", "p1", "p2", "p3", "s1"}));
  auto file = presettest::Parse(ReadPresetsFile());
  MPresetItemList presets;
  CollectPresetItems(*file, presets);
  MXMLItem plain{MString()};
  UnpackPreset(*presets[1], plain);
  EXPECT_EQ(Text(plain.GetAttributeOrDefault("value", MString())), "shape");
  // The manager and its subject are locals of this test, so the tie to the window is cut before
  // they go out of scope.
  shapes.SetPresetWindow(nullptr);
}

TEST_F(PresetWindowCommandsTest, AnEmptyNameIsAskedAgainWithAnEmptyProposal) {
  WriteFile(kThree);
  PlainWindow& w = Open();
  Answers answers(*system);
  answers.Text("");
  answers.Cancel();
  answers.Start();
  const std::string file = ReadPresetsFile();
  // The root is selected and holds one preset, which gives the proposal Preset 2. The empty reply
  // brings a second question, and the Cancel queued for it ends the command without a write.
  Press(w.addPresetButton);
  EXPECT_EQ(answers.proposals, (std::vector<std::string>{"Preset 2"}));
  EXPECT_TRUE(answers.steps.empty());
  EXPECT_EQ(ReadPresetsFile(), file);
}

TEST_F(PresetWindowCommandsTest, ReplaceKeepsTheAttributesOfAPackedPresetAndPacksItAgain) {
  WriteFile(
      "<Fakepresets><preset name=\"Lead\" ExchangeIndex=\"7\" v=\"old\"><old/></preset><preset name=\"x\"/>"
      "</Fakepresets>");
  PlainWindow& w = Open();
  Answers answers(*system);
  answers.Button(0);
  answers.Start();
  // Nothing is picked first: the window opens with the root folder and its first preset selected,
  // here Lead.
  Press(w.replaceButton);
  EXPECT_EQ(answers.seen, std::vector<std::string>{"Are you sure you want to replace selected preset?"});
  auto file = presettest::Parse(ReadPresetsFile());
  MXMLItem* lead = file->GetSubItemAt(0);
  // Lead was written plain and comes back packed, so it must be unpacked before it can be
  // compared. Its three old attributes survive, while the child "old" has given way to "s".
  ASSERT_TRUE(HasPresetAttribute(*lead, "compressed"));
  MXMLItem plain{MString()};
  UnpackPreset(*lead, plain);
  // The fake type's store writes the count and its settings element.
  EXPECT_EQ(presettest::Dump(plain), "preset{count=2,ExchangeIndex=7,name=Lead,v=old}\"\"(s{}\"\"())");
  EXPECT_EQ(manager.GetCurrentPreset(), 0);
  EXPECT_FALSE(w.flags.open);
}

TEST_F(PresetWindowCommandsTest, ReplaceOfAPlainValuePresetOverwritesTheValueOnly) {
  TempHome::WriteFile("presets/Valuepresets.xml",
                      "<?xml version=\"1.0\"?><Valuepresets><preset value=\"old\" keep=\"1\"/></Valuepresets>");
  ValueSubject value;
  MPresetManagerT<ValueSubject> values;
  values.SetId(MString("Value"));
  values.SetOwner(&value);
  MPresetWindowT<ValueSubject>& w = *OpenPresetWindow(values, nullptr);
  Deliver();
  // Pictures without their drawing yet: the placeholder.
  ASSERT_EQ(w.list->GetCount(), 1);
  EXPECT_EQ((*w.list->items)[0]->content.GetData().imageNumber, int32_t(MStdIcon::Eye));
  Answers answers(*system);
  answers.Button(0);
  answers.Start();
  Press(w.replaceButton);
  auto file = presettest::Parse(ReadFile(Home() + "/presets/Valuepresets.xml"));
  // Compared without unpacking, since this kind is stored plain: value goes from old to new and
  // keep stays.
  EXPECT_EQ(presettest::Dump(*file->GetSubItemAt(0)), "preset{keep=1,value=new}\"\"()");
  values.SetPresetWindow(nullptr);
}

TEST_F(PresetWindowCommandsTest, NewFoldersTakeTheProposedNameEvenTwice) {
  WriteFile(kThree);
  PlainWindow& w = Open();
  Answers answers(*system);
  answers.Window<MEditTextDialog>([](MEditTextDialog& d) { d.okButton->Click(0, 0); });
  answers.Window<MEditTextDialog>([](MEditTextDialog& d) { d.okButton->Click(0, 0); });
  answers.Start();
  Press(w.addFolderButton);
  // The new folder has become the selected one, so the root is picked again to make the second
  // folder its sibling and not its child.
  Pick(w, &w.document.GetRoot());
  Press(w.addFolderButton);
  auto file = presettest::Parse(ReadPresetsFile());
  std::vector<std::string> names;
  for (int32_t i = 0; i < file->GetSubItemCount(); ++i)
    if (IsNamed(*file->GetSubItemAt(i), "Directory"))
      names.push_back(Text(file->GetSubItemAt(i)->GetAttributeOrDefault("Name", MString())));
  EXPECT_EQ(names, (std::vector<std::string>{"F", "New folder ", "New folder "}));
  EXPECT_EQ(Text(w.tree->selectedItem->name), "New folder ");
  // Both new folders bear the same name, so only the pointer tells them apart: F is child 0, the
  // first new one 1, the second 2.
  EXPECT_EQ(w.tree->selectedItem, w.document.GetRoot().children[2]);
  EXPECT_EQ(w.list->GetCount(), 0);
}

TEST_F(PresetWindowCommandsTest, DeletingAFolderRemovesItsPresetsAndSubfoldersAndSelectsTheParent) {
  WriteFile(kThree);
  PlainWindow& w = Open();
  Pick(w, Folder(w, "F"));
  Answers answers(*system);
  answers.Button(0);
  answers.Start();
  Press(w.deleteFolderButton);
  EXPECT_EQ(answers.seen,
            std::vector<std::string>{"Are you sure you want to delete selected folder including all presets and "
                                     "subfolders?"});
  EXPECT_EQ(FileNames(), std::vector<std::string>{"top"});
  EXPECT_EQ(w.tree->selectedItem, &w.document.GetRoot());
  EXPECT_EQ(TreeRows(w), std::vector<std::string>{"Default"});
  EXPECT_EQ(ListRows(w), std::vector<std::string>{"top"});
}

TEST_F(PresetWindowCommandsTest, LoadKeepsTheWindowOpenAndTheFileAsItWas) {
  WriteFile(kThree);
  PlainWindow& w = Open();
  Pick(w, Folder(w, "F"));
  w.list->SetSelected(2, false);
  const std::string file = ReadPresetsFile();
  for (bool refuse : {false, true}) {
    subject.refuse = refuse;
    // Reset in each pass, so that the 3 found afterwards comes from this press: row 2 of F is p3,
    // behind top, p1 and p2. The index is set even when the subject refuses, though p3 enters its
    // names only once.
    manager.SetCurrentPreset(-1);
    Press(w.loadButton);
    EXPECT_EQ(manager.GetCurrentPreset(), 3) << refuse;
    EXPECT_TRUE(w.flags.open);
    EXPECT_EQ(ReadPresetsFile(), file);
  }
  EXPECT_EQ(subject.names, std::vector<std::string>{"p3"});
}

TEST_F(PresetWindowCommandsTest, ADoubleClickAndEnterInTheListLoadTheSelectedPreset) {
  WriteFile(kThree);
  PlainWindow& w = Open();
  Pick(w, Folder(w, "F"));
  w.list->SetSelected(1, false);
  w.list->doubleClicked.Fire(MOnClickParams{nullptr, w.list});
  w.list->SetSelected(2, false);
  w.list->onItemEnter.Fire(MOnNotifyParams{nullptr, w.list});
  EXPECT_EQ(subject.names, (std::vector<std::string>{"p2", "p3"}));
  EXPECT_EQ(manager.GetCurrentPreset(), 3);
}

TEST_F(PresetWindowCommandsTest, AWriteProtectedFileShowsTheWritersMessageAndStaysAsItWas) {
  WriteFile(kThree);
  PlainWindow& w = Open();
  const std::string before = ReadPresetsFile();
  std::filesystem::permissions(FilePath(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                               std::filesystem::perms::others_read);
  Answers answers(*system);
  answers.Button(0);
  answers.Button(-1);
  answers.Start();
  Pick(w, Folder(w, "F"));
  Press(w.deleteFolderButton);
  ASSERT_EQ(answers.seen.size(), 2u);
  EXPECT_NE(answers.seen[1].find("could not be created"), std::string::npos) << answers.seen[1];
  EXPECT_NE(answers.seen[1].find("The change was not saved."), std::string::npos) << answers.seen[1];
  EXPECT_EQ(ReadPresetsFile(), before);
  // The window keeps the changed tree.
  EXPECT_EQ(TreeRows(w), std::vector<std::string>{"Default"});
  std::filesystem::permissions(FilePath(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

TEST_F(PresetWindowCommandsTest, APresetAddedElsewhereSurvivesTheWindowsNextCommand) {
  WriteFile(kThree);
  PlainWindow& w = Open();
  // The menu's Add, while the window is open.
  ASSERT_TRUE(manager.SaveNewPreset().written);
  // The window still holds the five presets it read, while the file now has six. Its delete is
  // therefore dropped and the file read again, which also moves the selection back to the root.
  ASSERT_EQ(FileNames().size(), 6u);
  Answers answers(*system);
  answers.Button(0);
  answers.Button(-1);
  answers.Start();
  Pick(w, Folder(w, "F"));
  Press(w.deletePresetButton);
  EXPECT_EQ(answers.seen.back(), "The preset file was changed elsewhere. The window now shows its current contents.");
  EXPECT_EQ(FileNames().size(), 6u);
  EXPECT_EQ(ListRows(w), std::vector<std::string>{"top"});
  EXPECT_EQ(w.tree->selectedItem, &w.document.GetRoot());
  // Now the window has read the file: its next command applies.
  answers.Button(0);
  Pick(w, Folder(w, "F"));
  Press(w.deletePresetButton);
  EXPECT_EQ(FileNames().size(), 5u);
}

// Answers every question Yes and names every new preset "fromB".
class NamingUserInterface : public presettest::FakeUserInterface {
 public:
  bool AskText(const MString&, MString& text, MObject*) override {
    text = MString("fromB");
    return true;
  }
};

TEST_F(PresetWindowCommandsTest, TwoWindowsOnOneFileLoseNothingAroundAnImport) {
  WriteFile(kThree);
  TempHome::WriteFile("in.mpresets", "<?xml version=\"1.0\"?><r><preset name=\"i1\"/><preset name=\"i2\"/></r>");
  presettest::FakeSubject otherSubject;
  MPresetManagerT<presettest::FakeSubject> other;
  // The same id as the fixture's manager, so both windows work on one file while each keeps its
  // own document in memory.
  other.SetId(MString("Fake"));
  other.SetOwner(&otherSubject);
  PlainWindow& a = Open();
  PlainWindow& b = *OpenPresetWindow(other, nullptr);
  Deliver();
  // Constructing it is enough: from here on the questions, the file choice and the messages of
  // both windows go to it, so no Answers is needed.
  NamingUserInterface ui;
  ui.chosenPath = Home() + "/in.mpresets";
  const std::string changed = "The preset file was changed elsewhere. The window now shows its current contents.";

  // B writes while A is open: A's import reads the file anew and imports
  // nothing; the next one applies.
  Pick(b, Folder(b, "F"));
  // Picking a folder selects its first preset, so this removes p1, and A's document is now out of
  // date.
  Press(b.deletePresetButton);
  ASSERT_EQ(FileNames(), (std::vector<std::string>{"top", "p2", "p3", "s1"}));
  Pick(a, Folder(a, "F"));
  Press(a.importButton);
  EXPECT_EQ(ui.errors, std::vector<std::string>{changed});
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"top", "p2", "p3", "s1"}));
  Pick(a, Folder(a, "Sub"));
  // A has read the file again, so this import applies. It goes into Sub, where i1 and i2 take the
  // place of s1.
  Press(a.importButton);
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"top", "p2", "p3", "i1", "i2"}));

  // A knows the file it imported into: its delete applies.
  Pick(a, Folder(a, "F"));
  Press(a.deletePresetButton);
  EXPECT_EQ(ui.errors.size(), 1u);
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"top", "p3", "i1", "i2"}));

  // B reads A's writes at its next command, then deletes and adds.
  Pick(b, Folder(b, "F"));
  // This press only brings B up to date: its delete is dropped with a second message. The repeated
  // delete removes p3, the last preset in F, and the added one is then alone there.
  Press(b.deletePresetButton);
  EXPECT_EQ(ui.errors, (std::vector<std::string>{changed, changed}));
  Pick(b, Folder(b, "F"));
  Press(b.deletePresetButton);
  Press(b.addPresetButton);
  EXPECT_EQ(ui.errors.size(), 2u);
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"top", "fromB", "i1", "i2"}));
  other.SetPresetWindow(nullptr);
}

// The folder file window starts at home and opens again where it was
// left, also when the user went there through the Home button.
TEST_F(PresetWindowCommandsTest, ExportOpensAgainInTheFolderItWasLeftIn) {
  WriteFile(kThree);
  std::filesystem::create_directories(Home() + "/Exports");
  PlainWindow& w = Open();
  std::vector<std::string> opened;
  Answers answers(*system);
  // Replies are used in order: this one serves the first export, the next one the second. The
  // folder is recorded before anything is changed, so it is the one the dialog opened in.
  answers.Window<MFileDialog>([&](MFileDialog& d) {
    opened.push_back(Text(d.selector->GetFolderPath()));
    d.selector->tree->SetRootPath(MString::CreateCopy(Home().c_str()), true);  // the Home button
    d.selector->tree->SelectPath(MString("Exports"), true);
    Deliver();
    d.fileNameEdit->SetText(MString("set"));
    d.okButton->Click(0, 0);
    Deliver();
  });
  answers.Window<MFileDialog>([&](MFileDialog& d) {
    opened.push_back(Text(d.selector->GetFolderPath()));
    d.CloseWithResult(2);
  });
  answers.Start();
  Press(w.exportButton);
  EXPECT_TRUE(std::filesystem::exists(Home() + "/Exports/set.mpresets"));
  Press(w.exportButton);
  EXPECT_EQ(opened, (std::vector<std::string>{Home(), Home() + "/Exports"}));
}

TEST_F(PresetWindowCommandsTest, DeletingAPresetBeforeTheCurrentOneKeepsTheCurrentOne) {
  WriteFile(kThree);
  // Here row is the place in F, while current and after are places in the whole file. Deleting p1
  // (1) moves p2 from 2 to 1; deleting p2 itself leaves 2, which is now p3; p3 lies behind the
  // current preset, so deleting it changes nothing.
  const struct {
    int32_t row;
    int32_t current, after;
  } cases[] = {{0, 2, 1}, {1, 2, 2}, {2, 2, 2}};
  for (const auto& c : cases) {
    WriteFile(kThree);
    manager.SetCurrentPreset(c.current);  // p2
    PlainWindow& w = Open();
    Pick(w, Folder(w, "F"));
    w.list->SetSelected(c.row, false);
    Answers answers(*system);
    answers.Button(0);
    answers.Start();
    Press(w.deletePresetButton);
    EXPECT_EQ(manager.GetCurrentPreset(), c.after) << c.row;
    EXPECT_EQ(FileNames().size(), 4u) << c.row;
    EXPECT_EQ(w.list->GetCount(), 2) << c.row;
  }
}

TEST_F(PresetWindowCommandsTest, TheMenusAddWithoutAFileStartsOneOfItsOwnRoot) {
  // No file was written before, so the save creates one: the id Fake gives the root name
  // Fakepresets, with the new preset as its only child.
  manager.SaveNewPreset();
  auto file = presettest::Parse(ReadPresetsFile());
  EXPECT_EQ(Text(file->GetName()), "Fakepresets");
  EXPECT_EQ(file->GetSubItemCount(), 1);
}

TEST_F(PresetWindowCommandsTest, AForcedWaitCursorIsLiftedWhileTheNameIsTyped) {
  constexpr int32_t kWait = 3;
  context->SetForcedCursor(kWait);
  // The start value 99 is neither the forced cursor nor the lifted value -1, so the check fails if
  // the dialog never opens.
  int32_t whileTyping = 99;
  Answers answers(*system);
  answers.Window<MEditTextDialog>([&](MEditTextDialog& d) {
    whileTyping = context->GetForcedCursor();
    d.okButton->Click(0, 0);
  });
  answers.Start();
  MXMLItem preset(MString("preset"));
  // The 5 is the number of presets already there and yields Preset 6. The forced cursor is taken
  // off for the dialog and is back at 3 when the call returns.
  EXPECT_TRUE(AskNewPresetName(preset, 5, nullptr, false));
  EXPECT_EQ(whileTyping, -1);
  EXPECT_EQ(context->GetForcedCursor(), kWait);
  EXPECT_EQ(Text(preset.GetAttributeOrDefault("name", MString())), "Preset 6");
  // The skip flag asks nothing.
  MXMLItem kept(MString("preset"));
  EXPECT_TRUE(AskNewPresetName(kept, 5, nullptr, true));
  EXPECT_FALSE(kept.HasAttribute("name"));
  context->SetForcedCursor(-1);
}

}  // namespace
}  // namespace vellisant::test
