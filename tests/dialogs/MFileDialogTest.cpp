/*
 * Drives an MFileDialog over a small folder tree under Home() and checks the path it yields, the
 * messages it shows and the state it saves. A test builds the dialog with Make, queues its
 * reactions in answers, and then Show starts that script and enters the modal loop. Window
 * callbacks act on the open dialog from inside the loop, while Button entries answer the message
 * boxes, so reactions are queued in the order in which the windows open. Afterwards the asserts
 * read the modal result, answers->seen and the saved state. Handlers that run from the event queue
 * need ProcessPendingEvents before their effect can be read.
 */
#include "DialogAnswers.h"
#include "DialogFixture.h"
#include "dialogs/MDialogCreators.h"
#include "dialogs/MDirectoryTreeControl.h"
#include "dialogs/MFileDialog.h"
#include "dialogs/MFileListBox.h"
#include "dialogs/MFileQuery.h"
#include "dialogs/MFileSelector.h"
#include "foundation/MTaggedValue.h"
#include "foundation/threads/MEventProcessor.h"
#include "streams/module/MFileFilter.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

namespace fs = std::filesystem;

// Compared as whole strings with answers->seen, so a changed wording in the dialog has to be
// changed here too.
const char* const kSelectAFile = "You have to select a file.";
const char* const kNotAccessible = "Sorry, this directory is not accessible.";

// The rewrite question quotes the full path with the extension added, while the refusal below
// quotes the name just as it was typed.
std::string Rewrite(const std::string& path) { return "Are you sure you want to rewrite file \"" + path + "\"?"; }
std::string Refused(const std::string& name) { return "Sorry, the name \"" + name + "\" cannot be used."; }

class FileDialogTest : public DialogTest {
 protected:
  // The base SetUp comes first because Home(), WriteFile and system are used right after it. The
  // tree holds one file at the top, old.mpresets, and one folder with a file of another type,
  // Music/Kick.wav; the tests count on these names.
  void SetUp() override {
    DialogTest::SetUp();
    root = Home() + "/root";
    fs::create_directories(root + "/Music");
    WriteFile("root/old.mpresets", "old");
    WriteFile("root/Music/Kick.wav", "kick");
    answers = std::make_unique<Answers>(*system);
    presets = MFileFilter::Build(MString("Presets"), MString("mpresets"));
    audio = MFileFilter::Build(MString("Audio"), MString("wav"));
    all = MFileFilter::Build(MString("All files"), MString(""));
  }
  // Runs in the reverse order of SetUp: the dialog is destroyed while answers, the filters and the
  // base fixture still exist.
  void TearDown() override {
    system->beforeModalLoop = nullptr;
    dialog.reset();
    answers.reset();
    DialogTest::TearDown();
  }
  // Replaces the fixture's dialog, so a reference from an earlier call dangles after the next one.
  // An empty filter list is passed to the dialog as null, and an empty rootPath stands for the
  // whole file system.
  MFileDialog& Make(bool save, std::vector<const MFileFilter*> list, const std::string& rootPath) {
    filters.Clear();
    for (const MFileFilter* filter : list) filters.Add(filter);
    dialog = std::make_unique<MFileDialog>(MString("FileTest"), save, MString("Choose"), FromUTF8String(rootPath),
                                           list.empty() ? nullptr : &filters, MFileSelector::kDefault);
    return *dialog;
  }
  MFileDialog& Make(bool save, std::vector<const MFileFilter*> list = {}) { return Make(save, list, root); }
  // Blocks until the modal loop ends. The tests expect 1 after OK, 2 after Cancel, and 99 where
  // the script runs out with the dialog still open.
  uint32_t Show() {
    answers->Start();
    return dialog->ShowModal(nullptr);
  }
  // For save dialogs only: in open mode fileNameEdit is null.
  static void TypeName(MFileDialog& d, const char* name) { d.fileNameEdit->SetText(MString::CreateCopy(name)); }
  // Only selects the row. A test that needs the reaction to a click fires clicked or doubleClicked
  // itself afterwards.
  static void Choose(MFileDialog& d, const char* name) {
    MFileListBox& list = *d.selector->list;
    list.SetSelected(list.FindItemByName(MString::CreateCopy(name)), false);
  }
  // The click's handlers run from the queue, as after a real click.
  static void ClickOK(MFileDialog& d) {
    d.okButton->Click(0, 0);
    GetGlobalEventProcessor().ProcessPendingEvents();
  }
  // The file name matches the dialog ID given in Make, which is how the dialog finds this state.
  // Call it before the dialog is shown. The attributes go into the XML as they are, so the caller
  // supplies the quotes.
  void WriteState(const std::string& attributes) {
    const std::string folder = Text(module->GetOwnDataPath());
    fs::create_directories(folder);
    WriteFileAt(folder + "/FileTest.winstate",
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ControlState " + attributes + "/>\n");
  }
  // Takes a full path, unlike WriteFile, whose paths start at Home(). A failed ASSERT leaves only
  // this helper, and the calling test runs on.
  static void WriteFileAt(const std::string& path, const std::string& text) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
  }

  std::string root;
  std::unique_ptr<Answers> answers;
  std::unique_ptr<MFileDialog> dialog;
  MFileFilter presets, audio, all;
  // The dialog gets the address of this list. As a member declared after dialog it would be
  // destroyed first, which is why TearDown resets the dialog explicitly.
  MFileFilterList filters;
};

// The comparison with the extension ignores case, so "Name.MPRESETS" stays as typed. A dot alone
// is not enough: "a.b" does not end with ".mpresets" and becomes "a.b.mpresets".
TEST_F(FileDialogTest, SaveModeAddsTheOnlyExtensionUnlessTheNameEndsWithIt) {
  MFileDialog& d = Make(true, {&presets});
  struct Case {
    const char* typed;
    const char* name;
  } cases[] = {{"name", "name.mpresets"}, {"Name.MPRESETS", "Name.MPRESETS"}, {"a.b", "a.b.mpresets"}};
  for (const Case& test : cases) {
    TypeName(d, test.typed);
    EXPECT_EQ(Text(d.GetFileName()), test.name) << test.typed;
    EXPECT_EQ(Text(d.GetFilePath()), root + "/" + test.name) << test.typed;
  }
  // No filters: nothing is added and there is no filter button.
  MFileDialog& plain = Make(true);
  EXPECT_EQ(plain.filterButton, nullptr);
  TypeName(plain, "name");
  EXPECT_EQ(Text(plain.GetFileName()), "name");
}

// With a single filter there is nothing to choose, so the button only displays the description
// with the extension in parentheses.
TEST_F(FileDialogTest, OneFilterShowsItsCaptionOnADisabledButtonAndSavesNoIndex) {
  MFileDialog& d = Make(true, {&presets});
  ASSERT_NE(d.filterButton, nullptr);
  EXPECT_FALSE(d.filterButton->flags.enabled);
  EXPECT_EQ(Text(d.filterButton->GetContent().GetData().GetText()), "Presets (mpresets)");
  answers->Window<MFileDialog>([](MFileDialog& w) {
    TypeName(w, "fresh");
    ClickOK(w);
  });
  EXPECT_EQ(Show(), 1u);
  // Checked first, so that the missing filterindex below means it was left out of the state, not
  // that no state was written.
  EXPECT_TRUE(fs::exists(Text(module->GetOwnDataPath()) + "/FileTest.winstate"));
  EXPECT_EQ(AllStateFiles().find("filterindex"), std::string::npos);
}

// The click shows "old" without its extension; OK adds ".mpresets" again, finds the existing file
// and asks. The first answer, No, leaves modalResult at 0, so the second OK asks the same question
// once more and the second answer ends the dialog with 1.
TEST_F(FileDialogTest, ChoosingAnExistingFileShowsItsNameAndAsksBeforeRewriting) {
  MFileDialog& d = Make(true, {&presets});
  const std::string old = root + "/old.mpresets";
  answers->Window<MFileDialog>([](MFileDialog& w) {
    Choose(w, "old.mpresets");
    w.selector->list->clicked.Fire(MOnClickParams{nullptr, w.selector->list});
    EXPECT_EQ(Text(w.fileNameEdit->GetText()), "old");
    ClickOK(w);
    EXPECT_EQ(w.modalResult, 0u);  // No keeps the dialog
    ClickOK(w);
  });
  // Used up in order, one for each OK click in the callback: button 1 is No, button 0 agrees to
  // the rewrite.
  answers->Button(1);
  answers->Button(0);
  EXPECT_EQ(Show(), 1u);
  EXPECT_EQ(answers->seen, (std::vector<std::string>{Rewrite(old), Rewrite(old)}));
  EXPECT_EQ(Text(d.GetFilePath()), old);
}

// fs::exists follows links and reports false for a link whose target is missing, so a check of
// that kind alone would skip the question. The link itself occupies the path, and the user has to
// be asked about it.
TEST_F(FileDialogTest, ADanglingLinkAtThePathIsAskedAbout) {
  fs::create_symlink(root + "/nowhere", root + "/link.mpresets");
  Make(true, {&presets});
  answers->Window<MFileDialog>([](MFileDialog& w) {
    TypeName(w, "link");
    ClickOK(w);
  });
  answers->Button(1);
  EXPECT_EQ(Show(), 99u);
  EXPECT_EQ(answers->seen, std::vector<std::string>{Rewrite(root + "/link.mpresets")});
  // Nothing was created through the link either.
  EXPECT_FALSE(fs::exists(root + "/nowhere"));
}

// The first half never clicks OK: the double click alone ends the dialog with 1. In the second
// half the file is removed after its row was selected, so the list still names it and OK has to
// look at the disk.
TEST_F(FileDialogTest, OpenModeEndsOnADoubleClickAndRefusesAFileThatIsGone) {
  Make(false, {&presets});
  answers->Window<MFileDialog>([this](MFileDialog& w) {
    Choose(w, "old.mpresets");
    w.selector->list->doubleClicked.Fire(MOnClickParams{nullptr, w.selector->list});
    GetGlobalEventProcessor().ProcessPendingEvents();
  });
  EXPECT_EQ(Show(), 1u);
  EXPECT_EQ(Text(dialog->GetFilePath()), root + "/old.mpresets");

  Make(false, {&presets});
  answers->Window<MFileDialog>([this](MFileDialog& w) {
    Choose(w, "old.mpresets");
    fs::remove(root + "/old.mpresets");
    ClickOK(w);
  });
  answers->Button(0);
  EXPECT_EQ(Show(), 99u);
  // A single entry for both halves, since the double click showed no message.
  EXPECT_EQ(answers->seen, std::vector<std::string>{kSelectAFile});
}

// Three ways to have no file: an empty name, a name that is an existing folder, and a name typed
// while the tree stands on the row above "/", where there is no folder to put it in.
TEST_F(FileDialogTest, OKWithoutAFileShowsTheSameInformation) {
  struct Case {
    const char* rootPath;  // relative to the home; null: the whole file system
    const char* typed;
  } cases[] = {{"root", ""}, {"root", "Music"}, {nullptr, "name"}};
  for (const Case& test : cases) {
    Make(true, {}, test.rootPath ? Home() + "/" + test.rootPath : std::string());
    const std::string typed = test.typed;
    answers->Window<MFileDialog>([typed](MFileDialog& w) {
      // The whole file system: its top row, above "/".
      if (w.GetRootPath().IsEmpty()) w.selector->tree->SelectPath(MString(), false);
      TypeName(w, typed.c_str());
      ClickOK(w);
    });
    answers->Button(0);
    EXPECT_EQ(Show(), 99u) << typed;
    EXPECT_EQ(answers->seen, std::vector<std::string>{kSelectAFile}) << typed;
    // The fixture's answers serve each round, and seen keeps growing unless it is cleared.
    answers->seen.clear();
  }
}

// A typed name must stay a single entry of the current folder. "a/b" is refused although it would
// remain below the root, and ".." although it has no separator.
TEST_F(FileDialogTest, NamesThatLeaveTheFolderAreRefused) {
  for (const char* typed : {"../x", "a/b", ".."}) {
    Make(true);
    answers->Window<MFileDialog>([typed](MFileDialog& w) {
      TypeName(w, typed);
      ClickOK(w);
    });
    answers->Button(0);
    EXPECT_EQ(Show(), 99u) << typed;
    EXPECT_EQ(answers->seen, std::vector<std::string>{Refused(typed)}) << typed;
    answers->seen.clear();
  }
  // From the root folder, Home()/root, the typed "../x" would land here.
  EXPECT_FALSE(fs::exists(Home() + "/x"));
}

// Entered paths count from the dialog's root. "Music/../.." goes from Music to the root and then
// one level above it, so it is refused like "../", an absolute path outside the root and a folder
// that does not exist. After each refusal the dialog stays in Music.
TEST_F(FileDialogTest, APathThatClimbsOutOfTheRootIsNotAccessible) {
  MFileDialog& d = Make(false);
  d.SetPath(MString("Music"), false);
  EXPECT_EQ(Text(d.pathEdit->GetText()), "Music");
  answers->Window<MFileDialog>([](MFileDialog& w) {
    for (const char* typed : {"../", "Music/../..", "/etc", "missing"}) {
      w.pathEdit->SetText(MString::CreateCopy(typed));
      w.pathEdit->enterPressed.Fire(MOnNotifyParams{nullptr, w.pathEdit});
      EXPECT_EQ(Text(w.GetPath()), "Music") << typed;
    }
  });
  // One answer for each of the four typed paths, queued up front because the boxes open while the
  // callback is still running.
  for (int i = 0; i < 4; ++i) answers->Button(0);
  EXPECT_EQ(Show(), 99u);
  EXPECT_EQ(answers->seen, std::vector<std::string>(4, kNotAccessible));
}

// The state is written on OK only. The saved name is the completed one: index 1 is the audio
// filter, counted from 0, so "beat" is stored as "beat.wav". Path is stored relative to the root,
// as "Music".
TEST_F(FileDialogTest, CancelSavesNothingAndOKSavesPathNameAndFilter) {
  Make(true, {&presets, &audio, &all});
  answers->Window<MFileDialog>([](MFileDialog& w) {
    TypeName(w, "kept");
    w.cancelButton->Click(0, 0);
    GetGlobalEventProcessor().ProcessPendingEvents();
  });
  EXPECT_EQ(Show(), 2u);
  EXPECT_EQ(AllStateFiles(), "");

  MFileDialog& d = Make(true, {&presets, &audio, &all});
  d.SetPath(MString("Music"), false);
  answers->Window<MFileDialog>([](MFileDialog& w) {
    // Sets the index directly and applies it, in place of choosing from the filter button. It
    // comes before OK because the extension is taken from the current filter.
    w.currentFilter = 1;
    w.ApplyFilter();
    TypeName(w, "beat");
    ClickOK(w);
  });
  EXPECT_EQ(Show(), 1u);
  const std::string state = AllStateFiles();
  EXPECT_NE(state.find("filterindex=\"1\""), std::string::npos) << state;
  EXPECT_NE(state.find("Path=\"Music\""), std::string::npos) << state;
  EXPECT_NE(state.find("FileName=\"beat.wav\""), std::string::npos) << state;
}

// Over the whole file system the saved folder is absolute, also after a
// special folder (Home, Documents) became the tree's root: the next dialog
// opens in it.
TEST_F(FileDialogTest, AWholeFileSystemDialogKeepsItsFolderAbsolute) {
  MFileDialog& d = Make(true, {&presets}, "");
  d.SetPath(FromUTF8String(Home()), false);
  answers->Window<MFileDialog>([&](MFileDialog& w) {
    w.selector->tree->SetRootPath(FromUTF8String(root), true);  // as the Home button does
    // The tree's paths now count from its new root, so it selects plain "Music" while the saved
    // Path must still be the absolute folder.
    w.selector->tree->SelectPath(MString("Music"), true);
    GetGlobalEventProcessor().ProcessPendingEvents();
    TypeName(w, "beat");
    ClickOK(w);
  });
  EXPECT_EQ(Show(), 1u);
  const std::string state = AllStateFiles();
  EXPECT_NE(state.find("Path=\"" + root + "/Music\""), std::string::npos) << state;

  MFileDialog& again = Make(true, {&presets}, "");
  // A saved folder is taken up only when the caller has set a path. Home() differs from the saved
  // folder, so the check below can tell which of the two won.
  again.SetPath(FromUTF8String(Home()), false);
  std::string shown;
  answers->Window<MFileDialog>([&](MFileDialog& w) {
    shown = Text(w.selector->GetFolderPath());
    w.CloseWithResult(2);
  });
  Show();
  EXPECT_EQ(shown, root + "/Music");
}

// The folder in Path is a row the tree shows when the dialog opens, also
// far down a long listing; Home and Documents are folders of the whole
// file system there, with their paths in Path.
TEST_F(FileDialogTest, TheTreeShowsTheFolderInPathAndThePlacesAsTheirOwnFolders) {
  // Folders f100 to f159 sort before zz, which pushes the wanted row far below the top and forces
  // the tree to scroll to it.
  for (int i = 0; i < 60; ++i) fs::create_directories(root + "/f" + std::to_string(100 + i));
  fs::create_directories(root + "/zz/deep");
  fs::create_directories(Home() + "/Documents");
  MFileDialog& d = Make(false, {}, "");
  d.SetPath(FromUTF8String(root + "/zz/deep"), false);
  bool shown = false;
  std::string home, documents, homeRoot;
  answers->Window<MFileDialog>([&](MFileDialog& w) {
    MDirectoryTreeControl& tree = *w.selector->tree;
    ASSERT_NE(tree.selectedItem, nullptr);
    EXPECT_EQ(Text(tree.selectedItem->name), "deep");
    const int32_t row = tree.GetVisibleRow(tree.selectedItem);
    // Visible rows run from 0 to visibleRowCount - 1; a row outside that range exists in the tree
    // but is scrolled out of view.
    shown = row >= 0 && row < tree.visibleRowCount;
    // Imitates a click on one of the tree's place buttons. OnSpecialFolder gets the place number
    // from item 0 of the source's attached data; here 2 leads to Home() and 4 to its Documents
    // folder. The queue is emptied before the button goes out of scope and before the path edit is
    // read.
    const auto place = [&](int32_t number) {
      MControl button(nullptr, MString("place"));
      button.attachedData.Set(0, MTaggedValue::FromValue(number));
      MOnClickParams params;
      params.source = &button;
      tree.OnSpecialFolder(params);
      GetGlobalEventProcessor().ProcessPendingEvents();
      const int32_t at = tree.GetVisibleRow(tree.selectedItem);
      EXPECT_TRUE(at >= 0 && at < tree.visibleRowCount) << number;
      // Collects the root after each place, so one comparison with "" at the end proves that
      // neither click moved the tree's root.
      homeRoot += Text(tree.GetRootPath());
      return Text(w.pathEdit->GetText());
    };
    home = place(2);
    documents = place(4);
    w.CloseWithResult(2);
  });
  Show();
  EXPECT_TRUE(shown);
  EXPECT_EQ(home, Home());
  EXPECT_EQ(documents, Home() + "/Documents");
  EXPECT_EQ(homeRoot, "");
}

// With a caller path of "Music", a saved "Other" wins, and a saved "Gone", which does not exist,
// gives an error box and leaves "Music". Without a caller path the saved one is ignored with no
// message. The saved file name is restored in all three cases.
TEST_F(FileDialogTest, ASavedPathIsRestoredOnlyAfterTheCallerChoseOne) {
  fs::create_directories(root + "/Other");
  struct Case {
    const char* saved;
    const char* callerPath;  // null: the caller sets none
    const char* shown;
    bool error;
  } cases[] = {{"Other", "Music", "Other", false}, {"Gone", "Music", "Music", true}, {"Other", nullptr, "", false}};
  for (const Case& test : cases) {
    WriteState(std::string("Path=\"") + test.saved + "\" FileName=\"Kick.wav\"");
    MFileDialog& d = Make(true);
    if (test.callerPath) d.SetPath(MString(test.callerPath), false);
    std::string path;
    // The error box opens while the dialog lays itself out.
    if (test.error) answers->Button(0);
    answers->Window<MFileDialog>([&path](MFileDialog& w) { path = Text(w.GetPath()); });
    answers->Start();
    d.ShowModal(nullptr);
    EXPECT_EQ(path, test.shown) << test.saved;
    EXPECT_EQ(answers->seen, test.error ? std::vector<std::string>{kNotAccessible} : std::vector<std::string>{})
        << test.saved;
    EXPECT_EQ(Text(d.fileNameEdit->GetText()), "Kick.wav") << test.saved;
    answers->seen.clear();
    // Drops steps a round did not use, so that they cannot answer the windows of the next one.
    answers->steps.clear();
  }
}

// The edit follows changes made in the tree and by SetPath. Activating a folder in the list does
// change GetPath to "Music", yet the edit keeps its earlier empty text.
TEST_F(FileDialogTest, TheTreeUpdatesThePathEditAndAFolderActivatedInTheListDoesNot) {
  MFileDialog& d = Make(false);
  // Gives the folder Music a row in the file list, which the double click below needs.
  d.selector->list->showFolders = true;
  d.SetPath(MString(), false);
  d.selector->tree->SelectPath(MString("Music"), true);
  GetGlobalEventProcessor().ProcessPendingEvents();
  EXPECT_EQ(Text(d.pathEdit->GetText()), "Music");
  d.SetPath(MString(), false);
  MFileListBox& list = *d.selector->list;
  list.SetSelected(list.FindItemByName(MString("Music")), false);
  list.doubleClicked.Fire(MOnClickParams{nullptr, &list});
  GetGlobalEventProcessor().ProcessPendingEvents();
  EXPECT_EQ(Text(d.GetPath()), "Music");
  EXPECT_EQ(Text(d.pathEdit->GetText()), "");
}

// --- the fields follow the selector ------------------------------------------------------------

// The file list holds what a test writes into it, not what a folder holds.
struct Entry {
  // With the defaults, an entry written as a name alone is an ordinary file.
  const char* name;
  bool folder = false;
  bool separator = false;
};

// Call it after Make, since each dialog brings its own list. The name doubles as the display text,
// and the rows need not exist on disk.
void ScriptList(MFileDialog& d, std::initializer_list<Entry> entries) {
  MFileListBox& list = *d.selector->list;
  list.DeleteAllItems();
  for (const Entry& entry : entries) {
    auto* item = new MFileListBoxItem;
    item->name = item->displayText = MString::CreateCopy(entry.name);
    item->isFolder = entry.folder;
    // Or-ed in, so that the other status bits of a new item are kept.
    if (entry.separator) item->status |= MFileListBoxItem::kSeparator;
    list.AddItem(item);
  }
}

// The user clicks the entry of the list.
void Pick(MFileDialog& d, int32_t index) {
  MFileListBox& list = *d.selector->list;
  // The selection comes before the click because the handlers look at the current item, not at an
  // index passed to them.
  list.SetSelected(index, false);
  list.clicked.Fire(MOnClickParams{nullptr, &list});
  GetGlobalEventProcessor().ProcessPendingEvents();
}

// The extension is dropped only if the filter has exactly one and the name ends with it, case
// ignored: with "wav", "song.WAV" becomes "song". With "wav;aif" OK could not tell which one to
// add back, so the name stays whole.
TEST_F(FileDialogTest, APickedFileBecomesTheFileNameWithoutTheOnlyExtensionOfTheFilter) {
  struct Case {
    const char* extensions;  // of the one filter; null: no filters
    const char* file;
    const char* name;
  } cases[] = {
      {"wav", "song.WAV", "song"}, {"wav;aif", "song.WAV", "song.WAV"}, {"wav", "song.wav.bak", "song.wav.bak"},
      {"wav", "song", "song"},     {nullptr, "song.WAV", "song.WAV"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << (test.extensions ? test.extensions : "no filter") << ", " << test.file);
    const MFileFilter filter =
        MFileFilter::Build(MString("Audio"), MString::CreateCopy(test.extensions ? test.extensions : ""));
    MFileDialog& d = test.extensions ? Make(true, {&filter}) : Make(true);
    ScriptList(d, {{"other.txt"}, {test.file}});
    // Text that the pick has to replace, so a pick without effect cannot pass.
    TypeName(d, "typed");
    Pick(d, 1);
    const std::string name = Text(d.fileNameEdit->GetText());
    EXPECT_EQ(name, test.name);
    // The whole text is selected, so that typing replaces it.
    ASSERT_TRUE(d.fileNameEdit->HasSelection());
    int32_t first = -1, last = -1;
    d.fileNameEdit->GetSelection(first, last);
    EXPECT_EQ(first, 0);
    // The end of the selection is inclusive: "song" gives 0 to 3.
    EXPECT_EQ(last, int32_t(name.size()) - 1);
    // The filter is local to this round, so the dialog that was given it goes first.
    dialog.reset();
  }
}

// Row 0 shows that picking works at all; the user's own "mine" then has to survive the separator
// in row 1 and the folder in row 2.
TEST_F(FileDialogTest, PickingASeparatorOrAFolderLeavesTheFileNameAsItIs) {
  MFileDialog& d = Make(true, {&audio});
  ScriptList(d, {{"song.wav"}, {"------", false, true}, {"Music", true}});
  Pick(d, 0);
  EXPECT_EQ(Text(d.fileNameEdit->GetText()), "song");
  TypeName(d, "mine");
  for (int32_t index : {1, 2}) {
    SCOPED_TRACE(index);
    Pick(d, index);
    EXPECT_EQ(Text(d.fileNameEdit->GetText()), "mine");
  }
  // A separator names no file.
  d.selector->list->SetSelected(1, false);
  EXPECT_EQ(Text(d.selector->list->GetCurrentItemText()), "");
  // In save mode the name comes from the edit plus the filter's extension, even while a separator
  // is selected in the list.
  EXPECT_EQ(Text(d.GetFileName()), "mine.wav");
}

TEST_F(FileDialogTest, WithoutACurrentFileOrAFileNameFieldAPickChangesNothing) {
  // A list that was never filled, and one emptied, have no current item.
  MFileListBox fresh(nullptr, MString("fresh"), false, false);
  EXPECT_EQ(fresh.GetCurrentItem(), nullptr);
  MFileDialog& save = Make(true, {&audio});
  ScriptList(save, {});
  EXPECT_EQ(save.selector->list->GetCurrentItem(), nullptr);
  TypeName(save, "mine");
  // Index 0 of an empty list: the click still fires, but there is no current item to take a name
  // from.
  Pick(save, 0);
  EXPECT_EQ(Text(save.fileNameEdit->GetText()), "mine");

  // An open dialog has no file-name field.
  MFileDialog& open = Make(false, {&audio});
  ASSERT_EQ(open.fileNameEdit, nullptr);
  const std::string path = Text(open.pathEdit->GetText());
  ScriptList(open, {{"song.wav"}});
  Pick(open, 0);
  EXPECT_EQ(Text(open.pathEdit->GetText()), path);
  // Without the edit, the name is that of the selected row, with its extension unchanged.
  EXPECT_EQ(Text(open.GetFileName()), "song.wav");
}

TEST_F(FileDialogTest, APathChangeWritesTheSelectorsPathIntoThePathEdit) {
  MFileDialog& d = Make(true);
  d.SetPath(MString(), false);
  // Typed but not entered: the selector's path replaces it.
  d.pathEdit->SetText(MString("Mus"));
  d.selector->tree->SelectPath(MString("Music"), true);
  GetGlobalEventProcessor().ProcessPendingEvents();
  EXPECT_EQ(Text(d.pathEdit->GetText()), "Music");
  // The empty path is the root itself, so the edit has to become empty again, not keep "Music".
  d.selector->tree->SelectPath(MString(), true);
  GetGlobalEventProcessor().ProcessPendingEvents();
  EXPECT_EQ(Text(d.pathEdit->GetText()), "");
}

// Install provides the query that GetSaveFileQuery returns. The request's single extension
// completes "doc" to "doc.htm", and the result is a full path in the start folder.
TEST_F(FileDialogTest, TheSaveQueryAsksThroughTheDialogFromTheStartFolder) {
  MDialogCreators::Install();
  MSaveFileQuery* query = GetSaveFileQuery();
  ASSERT_NE(query, nullptr);
  MFileRequest request;
  request.dialogID = MString("savequery");
  request.title = MString("Save");
  request.filterDescription = MString("HTM files");
  request.extensions = MString("htm");
  request.options = 118;
  request.startFolder = FromUTF8String(root + "/Music");
  answers->Window<MFileDialog>([](MFileDialog& w) {
    TypeName(w, "doc");
    ClickOK(w);
  });
  answers->Start();
  MString path;
  EXPECT_TRUE(query->AskSavePath(nullptr, request, path));
  EXPECT_EQ(Text(path), root + "/Music/doc.htm");
  // Cancel: no path.
  answers->Window<MFileDialog>([](MFileDialog& w) { w.CloseWithResult(2); });
  MString none;
  EXPECT_FALSE(query->AskSavePath(nullptr, request, none));
  EXPECT_EQ(Text(none), "");
  // The query is global and would otherwise stay set for the tests that follow.
  SetSaveFileQuery(nullptr);
}

TEST_F(FileDialogTest, TheOpenQueryAnswersWithTheChosenExistingFile) {
  MDialogCreators::Install();
  MOpenFileQuery* query = GetOpenFileQuery();
  ASSERT_NE(query, nullptr);
  MFileRequest request;
  request.dialogID = MString("openquery");
  request.title = MString("Load");
  request.filterDescription = MString("Sounds");
  request.extensions = MString("wav");
  request.startFolder = FromUTF8String(root + "/Music");
  answers->Window<MFileDialog>([](MFileDialog& w) {
    EXPECT_EQ(w.fileNameEdit, nullptr);  // an open dialog
    // The row is looked up without its extension, yet the answer below carries the full name
    // Kick.wav.
    Choose(w, "Kick");
    ClickOK(w);
  });
  answers->Start();
  MString path;
  EXPECT_TRUE(query->AskOpenPath(nullptr, request, path));
  EXPECT_EQ(Text(path), root + "/Music/Kick.wav");
  // Clears the global query again, as the save test does.
  SetOpenFileQuery(nullptr);
}

// Three filters allow the indices 0 to 2. The saved 2 is kept, while 7 and -1 fall back to 0 and
// are not clamped to the nearest valid index.
TEST_F(FileDialogTest, ASavedFilterIndexOutsideTheFiltersSelectsTheFirst) {
  struct Case {
    const char* saved;
    int32_t current;
  } cases[] = {{"2", 2}, {"7", 0}, {"-1", 0}};
  for (const Case& test : cases) {
    WriteState(std::string("filterindex=\"") + test.saved + "\"");
    Make(true, {&presets, &audio, &all});
    // Matches none of the expected indices, so a callback that never ran makes the check fail.
    int32_t seen = -1;
    answers->Window<MFileDialog>([&seen](MFileDialog& w) { seen = w.currentFilter; });
    Show();
    EXPECT_EQ(seen, test.current) << test.saved;
  }
}

}  // namespace
}  // namespace vellisant::test
