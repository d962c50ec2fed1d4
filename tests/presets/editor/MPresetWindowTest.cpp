/*
 * Drives preset windows off screen and checks what they show and what they leave on disk. Where a
 * test needs a presets file, it writes it before opening the window, because opening reads the
 * file, fills the tree and the list, and may write the file back. Selections travel as posted
 * events, so a test picks a folder or row, delivers the events and then compares tree rows, list
 * rows or button states as text. The last test leaves the window aside and checks the question,
 * error and progress services behind it.
 */
#include "PresetWindowFixture.h"
#include "foundation/MDateTime.h"
#include "graphics/MDrawer.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MRenderer.h"
#include "presets/MPresetManagerBase.h"
#include "presets/editor/MPresetProgressWindow.h"
#include "streams/module/MModule.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

// Numbers the presets from 1 and gives each a matching v, so ("b", 3) yields b1 to b3 with v 1 to
// 3. A count of 0 yields no elements.
std::string Presets(const std::string& stem, int count) {
  std::string xml;
  for (int i = 1; i <= count; ++i)
    xml += "<preset name=\"" + stem + std::to_string(i) + "\" v=\"" + std::to_string(i) + "\"/>";
  return xml;
}

// Preset order: top 0, a1-a6 1-6, c1-c6 7-12, b1-b3 13-15, d1 16, d2 17,
// only 18.
std::string Folders(int fillers = 0) {
  std::string xml = "<Fakepresets><preset name=\"top\"/><Directory Name=\"Six\">" + Presets("a", 6) +
                    "</Directory><Directory Name=\"SixMore\">" + Presets("c", 6) + "</Directory>";
  // Fillers hold no presets, so any number of them leaves the preset indexes above unchanged and
  // just pushes the later folders down the tree. With 40, the rows above Deep are Default, Six,
  // SixMore, the fillers and Three: 44.
  for (int i = 0; i < fillers; ++i) xml += "<Directory Name=\"Filler" + std::to_string(i) + "\"/>";
  return xml + "<Directory Name=\"Three\">" + Presets("b", 3) + "<Directory Name=\"Deep\">" + Presets("d", 2) +
         "</Directory></Directory><Directory Name=\"One\"><preset name=\"only\"/></Directory>"
         "<Directory Name=\"Empty\"/></Fakepresets>";
}

TEST_F(PresetWindowTest, WithoutAFileOnlyDefaultIsShownSelectedAndTheRowCommandsAreOff) {
  PlainWindow& w = Open();
  EXPECT_EQ(Text(w.id), "Fakepresets");
  EXPECT_EQ(Text(w.caption), "Presets");
  // Default is the caption of the root folder, which has a row even when there is nothing to read.
  EXPECT_EQ(TreeRows(w), std::vector<std::string>{"Default"});
  EXPECT_EQ(w.tree->selectedItem, &w.document.GetRoot());
  // The top folder's row is italic.
  EXPECT_EQ(w.document.GetRoot().GetContent().GetData().font, int32_t(MStdFont::Italic));
  EXPECT_EQ(w.list->GetCount(), 0);
  //                  Ren Del Exp Imp Add Load Add Rep Del
  EXPECT_EQ(Enabled(w),
            "0"
            "0"
            "1"
            "1"
            "1"
            "0"
            "1"
            "0"
            "0");
  // Opening and showing the window must not create a presets file where there was none.
  EXPECT_FALSE(std::filesystem::exists(FilePath()));
}

TEST_F(PresetWindowTest, TheWindowIsBuiltOfItsNamedControls) {
  PlainWindow& w = Open();
  EXPECT_EQ(Text(w.GetChild(0)->id), "splitter");
  EXPECT_EQ(w.tree->GetParent(), w.GetChild(0));
  EXPECT_EQ(w.list->GetParent(), w.GetChild(0));
  EXPECT_EQ(Text(w.tree->id), "tree");
  EXPECT_EQ(Text(w.tree->caption), "Folders");
  EXPECT_EQ(w.tree->captionType, MCaptionType::Small);
  EXPECT_EQ(Text(w.list->id), "listbox");
  EXPECT_EQ(Text(w.list->caption), "Presets");
  EXPECT_EQ(w.list->captionType, MCaptionType::Small);
  EXPECT_EQ(w.list->minimalClientSize.x, 150);
  EXPECT_EQ(w.list->minimalClientSize.y, 300);
  EXPECT_EQ(w.list->itemHeight, 0);
  EXPECT_TRUE(w.list->HasFocus());
  EXPECT_EQ(Text(w.closeButton->id), "closebutton");
  EXPECT_TRUE(w.closeButton->flags.defaultButton);
  // The ids add and delete and their captions occur in both panes, so the parent is what tells
  // those buttons apart.
  const struct {
    MButton* button;
    MControl* parent;
    const char* id;
    const char* caption;
    MStdIcon icon;
  } buttons[] = {
      {w.addFolderButton, w.tree, "add", "Add", MStdIcon::Add},
      {w.renameButton, w.tree, "rename", "Rename", MStdIcon::Process},
      {w.deleteFolderButton, w.tree, "delete", "Delete", MStdIcon::Delete},
      {w.exportButton, w.tree, "export", "Export", MStdIcon::Save},
      {w.importButton, w.tree, "import", "Import", MStdIcon::Load},
      {w.loadButton, w.list, "load", "Load", MStdIcon::Load},
      {w.addPresetButton, w.list, "add", "Add", MStdIcon::Add},
      {w.replaceButton, w.list, "replace", "Replace", MStdIcon::Process},
      {w.deletePresetButton, w.list, "delete", "Delete", MStdIcon::Delete},
  };
  for (const auto& b : buttons) {
    EXPECT_EQ(b.button->GetParent(), b.parent) << b.id;
    EXPECT_EQ(Text(b.button->id), b.id);
    const MContentData& face = b.button->GetContent().GetData();
    EXPECT_EQ(Text(face.GetText()), b.caption) << b.id;
    EXPECT_EQ(face.imageNumber, int32_t(b.icon)) << b.id;
    EXPECT_EQ(face.iconPosition, MContentData::kLeftOfText) << b.id;
    // The buttons are left out of the Tab order.
    EXPECT_FALSE(b.button->flags.tabstop) << b.id;
  }
  EXPECT_FALSE(w.help.IsEmpty());
  EXPECT_FALSE(w.tree->help.IsEmpty());
  EXPECT_FALSE(w.list->help.IsEmpty());
}

TEST_F(PresetWindowTest, TheSelectedFolderSetsWhichCommandsAreOn) {
  WriteFile(Folders());
  PlainWindow& w = Open();
  EXPECT_EQ(TreeRows(w),
            (std::vector<std::string>{"Default", "  Six", "  SixMore", "  Three", "    Deep", "  One", "  Empty"}));
  // The states follow the order of Enabled. Digits 1 and 2, Rename and folder Delete, are off for
  // the root. Digits 6, 8 and 9, Load, Replace and preset Delete, are off when the folder has no
  // presets. Empty therefore gives 111110100 and the root 001111111.
  const struct {
    const char* folder;
    const char* enabled;
    std::vector<std::string> rows;
  } cases[] = {
      {"Empty", "111110100", {}},
      {"One", "111111111", {"only"}},
      {"", "001111111", {"top"}},
      {"Deep", "111111111", {"d1", "d2"}},
  };
  for (const auto& c : cases) {
    // The root is picked by its node, not searched for by name.
    Pick(w, *c.folder ? Folder(w, c.folder) : &w.document.GetRoot());
    EXPECT_EQ(Enabled(w), c.enabled) << c.folder;
    EXPECT_EQ(ListRows(w), c.rows) << c.folder;
    // Selecting a row changes no button.
    w.list->SetSelected(0, true);
    // The row selection's events must have run before the states are compared, or a change they
    // caused would be missed. In the Empty case row 0 was asked of a list without rows, and the
    // states must hold there too.
    Deliver();
    EXPECT_EQ(Enabled(w), c.enabled) << c.folder;
  }
}

// The position is kept, not the preset: row 5 is a6 in Six and becomes c6 in SixMore. Three has
// rows 0 to 2, so row 5 does not exist there and the selection falls back to row 0, b1.
TEST_F(PresetWindowTest, AnotherFolderKeepsTheSelectedRowPositionWhenItHasThatManyRows) {
  WriteFile(Folders());
  PlainWindow& w = Open();
  Pick(w, Folder(w, "Six"));
  w.list->SetSelected(5, true);
  Deliver();
  Pick(w, Folder(w, "SixMore"));
  EXPECT_EQ(w.list->selectedIndex, 5);
  EXPECT_EQ(Text(w.GetSelectedPreset()->GetAttributeOrDefault("name", MString())), "c6");
  Pick(w, Folder(w, "Three"));
  EXPECT_EQ(w.list->selectedIndex, 0);
  EXPECT_EQ(Text(w.GetSelectedPreset()->GetAttributeOrDefault("name", MString())), "b1");
}

TEST_F(PresetWindowTest, ARowShowsThePresetNameAndAPresetWithoutOneHasNoRow) {
  WriteFile(
      "<Fakepresets><preset name=\"\" v=\"1\"/><preset v=\"2\"/><preset name=\"Lead\" v=\"3\"/><other name=\"x\"/>"
      "<Preset name=\"Upper\"/></Fakepresets>");
  PlainWindow& w = Open();
  // Of five elements three get rows. An empty name shows a placeholder, a missing name attribute
  // gives no row, the element called other is no preset, and Preset with a capital counts as one.
  EXPECT_EQ(ListRows(w), (std::vector<std::string>{"Unnamed preset", "Lead", "Upper"}));
  for (int32_t i = 0; i < w.list->GetCount(); ++i)
    EXPECT_NE((*w.list->items)[i]->content.GetData().textFlags & MTextLayout::kSingleLine, 0) << i;
}

TEST_F(PresetWindowTest, TheColumnsAreAsWideAsTheWidestRowAndTen) {
  WriteFile("<Fakepresets><preset name=\"a\"/><preset name=\"A much longer preset name\"/></Fakepresets>");
  PlainWindow& w = Open();
  // The expected width is measured with a drawer from the window's own style, so it follows the
  // style's font instead of a fixed number.
  MRenderer* renderer = w.GetStyle()->GetRenderer(w);
  MDrawer* drawer = renderer->CreateDrawer(w);
  ASSERT_NE(drawer, nullptr);
  int32_t widest = 0;
  for (int32_t i = 0; i < w.list->GetCount(); ++i) {
    const MContentRef& content = (*w.list->items)[i]->content;
    int32_t width = 0, height = 0;
    content.GetData().ComputeSize(content, *drawer, width, height);
    widest = std::max(widest, width);
  }
  // The drawer is handed back before the checks that follow, none of which needs it.
  renderer->ReleaseDrawer(w, drawer);
  // Guards the next check: if measuring gave nothing, a column width of just the margin would pass
  // for right.
  EXPECT_GT(widest, 20);
  EXPECT_EQ(w.list->columnWidth, widest + 10);
  EXPECT_TRUE(w.list->HasOption(MListBox::kComputeColumnCount));
}

TEST_F(PresetWindowTest, TheCurrentPresetSelectsItsFolderAndRowAlsoOverASavedState) {
  // Forty fillers put Deep below the rows that fit, so the window has to scroll to show it.
  WriteFile(Folders(40));
  {
    // A saved state that selects another folder.
    PlainWindow& first = Open();
    Pick(first, Folder(first, "Six"));
    first.SaveStateFile();
  }
  // The manager holds the window, so this gives up the first one before another is opened. What
  // carries over is the state file, checked next.
  manager.SetPresetWindow(nullptr);
  ASSERT_TRUE(std::filesystem::exists(Text(module->GetOwnDataPath()) + "/Fakepresets.winstate"));

  // Set before opening, since the window takes up the current preset as it opens.
  manager.SetCurrentPreset(17);  // d2
  PlainWindow& w = Open();
  MPresetTree* deep = Folder(w, "Deep");
  EXPECT_EQ(w.tree->selectedItem, deep);
  // A row of 0 or more means the tree was scrolled to Deep; the next line shows that it would lie
  // beyond the visible rows otherwise.
  EXPECT_GE(w.tree->GetVisibleRow(deep), 0);
  EXPECT_GT(w.tree->GetItemRow(deep), w.tree->visibleRowCount);
  EXPECT_EQ(ListRows(w), (std::vector<std::string>{"d1", "d2"}));
  EXPECT_EQ(w.list->selectedIndex, 1);
  // The pending preset is used up by the first restore. If it stayed, it would override the saved
  // folder again in the LoadState below.
  EXPECT_EQ(w.pendingPreset, nullptr);

  // The state restored once more, as at a later layout, no longer carries
  // the current preset: the saved folder comes back.
  MXMLItem saved(MString("state"));
  {
    // Made directly and not through the manager, so w stays the manager's window while this one
    // just produces a state with Six selected.
    PlainWindow other(&manager, nullptr);
    other.tree->SetSelected(Folder(other, "Six"), false);
    other.SaveState(saved);
  }
  w.LoadState(saved);
  Deliver();
  EXPECT_EQ(w.tree->selectedItem, Folder(w, "Six"));
}

TEST_F(PresetWindowTest, ACurrentIndexOutsideThePresetsSelectsNothing) {
  WriteFile(Folders());
  // The 19 presets have indexes 0 to 18, so 19 is the first one past the end and -1 the one before
  // the start. The root and its first row stay selected.
  for (int32_t index : {-1, 19, 1000}) {
    manager.SetCurrentPreset(index);
    PlainWindow& w = Open();
    EXPECT_EQ(w.tree->selectedItem, &w.document.GetRoot()) << index;
    EXPECT_EQ(w.list->selectedIndex, 0) << index;
  }
}

TEST_F(PresetWindowTest, PlainPresetsAreWrittenBackPackedWhenTheWindowOpens) {
  WriteFile(
      "<Fakepresets><preset name=\"p\" v=\"1\"><child/></preset><Directory Name=\"F\"><preset name=\"q\" v=\"2\"/>"
      "</Directory></Fakepresets>");
  PlainWindow& w = Open();
  // The file is read from disk again after opening, so the check sees what was written and not the
  // document in memory.
  auto file = presettest::Parse(ReadPresetsFile());
  EXPECT_EQ(Text(file->GetName()), "Fakepresets");
  MPresetItemList presets;
  CollectPresetItems(*file, presets);
  ASSERT_EQ(presets.GetCount(), 2);
  // Covers the preset at the top and the one inside a folder. A packed preset carries the
  // compressed attribute and has no child elements left, not even p's child.
  for (MXMLItem* preset : presets) {
    EXPECT_TRUE(HasPresetAttribute(*preset, "compressed")) << presettest::Dump(*preset);
    EXPECT_EQ(preset->GetSubItemCount(), 0);
  }
  EXPECT_EQ(ListRows(w), std::vector<std::string>{"p"});
}

TEST_F(PresetWindowTest, AnUnreadableFileShowsOnlyDefaultAndIsNotWrittenOver) {
  const std::string broken = "<?xml version=\"1.0\"?><Fakepresets><preset name=\"p\" v=\"1\"/><Directory";
  // Written without the fixture's WriteFile, which would put a second XML declaration in front;
  // the last check compares the whole text.
  TempHome::WriteFile("presets/Fakepresets.xml", broken);
  PlainWindow& w = Open();
  EXPECT_EQ(TreeRows(w), std::vector<std::string>{"Default"});
  EXPECT_EQ(w.list->GetCount(), 0);
  // Opening can write packed presets back. Doing so after a failed read would replace the user's
  // damaged but perhaps recoverable file with an empty one.
  EXPECT_EQ(ReadPresetsFile(), broken);
}

// Kept at namespace scope because the clock is passed as a plain function, which can carry no
// state of its own.
int gClockReads = 0;

// Gives the same moment at every call, so the count is the one thing that changes.
MDateTime CountedClock() {
  ++gClockReads;
  return MDateTime::FromString(MString("2024-05-01 12:00:00"));
}

TEST_F(PresetWindowTest, OpeningNeverRunsTheOnlineExchange) {
  manager.SetExchangeAddress(MString("http://127.0.0.1:9/monlinepresetexchange.php"));
  MPresetManagerBase::SetClock(&CountedClock);
  // The three roots have no time of a last exchange, one long past and one that is no time at all.
  const char* roots[] = {"<Fakepresets>", "<Fakepresets LastOnlineExchange=\"2001-01-01 00:00:00\">",
                         "<Fakepresets LastOnlineExchange=\"Invalid\">"};
  for (const char* root : roots) {
    gClockReads = 0;
    // The preset is already marked as packed, so packing has no reason to rewrite the file and any
    // difference from before would come from elsewhere.
    WriteFile(std::string(root) + "<preset name=\"p\" compressed=\"1\">00</preset></Fakepresets>");
    const std::string before = ReadPresetsFile();
    PlainWindow& w = Open();
    EXPECT_EQ(ListRows(w), std::vector<std::string>{"p"}) << root;
    EXPECT_EQ(gClockReads, 0) << root;
    EXPECT_EQ(ReadPresetsFile(), before) << root;
  }
  // The clock is set through the class, not on this manager, so without this the counting clock
  // would outlive the test.
  MPresetManagerBase::SetClock(nullptr);
}

TEST_F(PresetWindowTest, AFolderWithoutANameOpensAsUnnamedFolderAndStaysNameless) {
  WriteFile(
      "<Fakepresets><Directory><preset name=\"inside\" v=\"1\"/><Directory Name=\"Sub\"/></Directory>"
      "<Directory Name=\"\"/></Fakepresets>");
  PlainWindow& w = Open();
  // A missing Name shows the placeholder, while an empty Name shows an empty caption, leaving just
  // the two spaces of its level. Presets differ: there an empty name gets the placeholder.
  EXPECT_EQ(TreeRows(w), (std::vector<std::string>{"Default", "  Unnamed folder", "    Sub", "  "}));
  // Picked by position, since Folder searches by the stored name and not by the caption shown.
  Pick(w, w.document.GetRoot().children[0]);
  EXPECT_EQ(ListRows(w), std::vector<std::string>{"inside"});
  // Packing wrote the file back without inventing a name.
  auto file = presettest::Parse(ReadPresetsFile());
  EXPECT_FALSE(HasPresetAttribute(*file->GetSubItemAt(0), "Name"));
}

TEST_F(PresetWindowTest, TwoFoldersOfOneNameRestoreASavedSelectionOfTheSecondAsTheFirst) {
  WriteFile(
      "<Fakepresets><Directory Name=\"Same\"><preset name=\"one\"/></Directory>"
      "<Directory Name=\"Same\"><preset name=\"two\"/></Directory></Fakepresets>");
  PlainWindow& w = Open();
  MPresetTree* first = w.document.GetRoot().children[0];
  MPresetTree* second = w.document.GetRoot().children[1];
  Pick(w, second);
  EXPECT_EQ(ListRows(w), std::vector<std::string>{"two"});
  MXMLItem state(MString("state"));
  w.SaveState(state);
  // The restore finds the folder by name, and the first match in the tree wins, so saving with the
  // second Same selected comes back as the first.
  w.LoadState(state);
  Deliver();
  EXPECT_EQ(w.tree->selectedItem, first);
  EXPECT_EQ(ListRows(w), std::vector<std::string>{"one"});
}

TEST_F(PresetWindowTest, OnlyFoldersWithSubfoldersOpenAndClose) {
  WriteFile(Folders());
  PlainWindow& w = Open();
  // The selected flag is masked out because the root is selected from the start; apart from it
  // every visible node must still have the flags of a new one.
  for (MPresetTree* it = w.tree->GetFirstItem(); it != nullptr; it = w.tree->GetNextVisibleItem(it))
    EXPECT_EQ(it->flags & ~MPresetFolderTree::kSelected, MPresetTree::kNewNodeFlags) << Text(it->name);
  MPresetTree* three = Folder(w, "Three");
  MPresetTree* one = Folder(w, "One");
  // One has no subfolders, so toggling it must leave its flags as they were.
  w.tree->ToggleItemOpen(one);
  EXPECT_EQ(one->flags, MPresetTree::kNewNodeFlags);
  w.tree->ToggleItemOpen(three);
  EXPECT_EQ(three->flags & MPresetFolderTree::kOpen, 0);
  // With Three closed, Deep is no longer among the visible rows, and Folder, which walks those
  // rows, would not find it.
  EXPECT_EQ(TreeRows(w), (std::vector<std::string>{"Default", "  Six", "  SixMore", "  Three", "  One", "  Empty"}));
  w.tree->ToggleItemOpen(three);
  EXPECT_NE(three->flags & MPresetFolderTree::kOpen, 0);
}

TEST_F(PresetWindowTest, AnImportSelectsTheTopFolderOfTheRebuiltTree) {
  WriteFile(Folders());
  PlainWindow& w = Open();
  // Set up before the click, as the import asks it for the file's path and puts its question to
  // it.
  presettest::FakeUserInterface ui;
  ui.chosenPath = Home() + "/in.mpresets";
  TempHome::WriteFile("in.mpresets", "<?xml version=\"1.0\"?><r><preset name=\"new\"/><Directory Name=\"Inner\"/></r>");
  Pick(w, Folder(w, "Deep"));
  w.importButton->onClick.Fire(MOnClickParams{nullptr, w.importButton});
  Deliver();
  EXPECT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(w.tree->selectedItem, &w.document.GetRoot());
  EXPECT_EQ(TreeRows(w), (std::vector<std::string>{"Default", "  Six", "  SixMore", "  Three", "    Deep",
                                                   "      Inner", "  One", "  Empty"}));
  // Looked up again because the import rebuilt the tree; a node pointer taken before it must not
  // be used. The imported preset has replaced d1 and d2.
  Pick(w, Folder(w, "Deep"));
  EXPECT_EQ(ListRows(w), std::vector<std::string>{"new"});
}

// The window services as the product installs them: a question of the
// preset operations is a message box while a window system runs.
TEST_F(PresetWindowTest, PresetQuestionsAreMessageBoxesWhileAWindowSystemRuns) {
  // Answers are queued before the call that opens the box, because that call returns only once the
  // box is answered.
  Answers answers(*system);
  answers.Button(0);
  answers.Start();
  EXPECT_TRUE(MPresetUserInterface::Get().AskQuestion(MString("Really?"), nullptr));
  EXPECT_EQ(answers.seen, std::vector<std::string>{"Really?"});

  answers.Button(-1);
  MPresetUserInterface::Get().ShowError(nullptr, MString("It broke."));
  EXPECT_EQ(answers.seen, (std::vector<std::string>{"Really?", "It broke."}));
  // A question whose default is No: Enter gives No.
  answers.Button(-1);
  EXPECT_FALSE(MPresetUserInterface::Get().AskQuestion(MString("Replace all?"), nullptr, false));
  // Takes the third text off again, so the list is back at two entries and the count at the end
  // shows whether a further box appeared.
  answers.seen.pop_back();

  std::unique_ptr<MPresetProgress> progress = MPresetUserInterface::Get().OpenProgress(MString("Working"), nullptr, 3);
  EXPECT_NE(dynamic_cast<MPresetProgressWindow*>(progress.get()), nullptr);
  // The progress window is closed while the window system still exists, since the context is
  // deleted below.
  progress.reset();
  MButton probe(nullptr, MString("probe"), MContentRef());
  EXPECT_EQ(MPresetUserInterface::Get().GetControl(&probe), &probe);

  // The hook is removed and the context deleted and cleared in this order, so nothing keeps
  // pointing at the deleted context. Without an instance the same question that gave true above
  // gives false and opens no box, so two texts remain.
  system->beforeModalLoop = nullptr;
  delete context;
  MWindows::SetInstance(nullptr);
  context = nullptr;
  EXPECT_FALSE(MPresetUserInterface::Get().AskQuestion(MString("Really?"), nullptr));
  EXPECT_EQ(answers.seen.size(), 2u);
}

}  // namespace
}  // namespace vellisant::test
