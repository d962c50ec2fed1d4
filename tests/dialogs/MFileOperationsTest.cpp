#include "DialogAnswers.h"
#include "DialogFixture.h"
#include "controls/buttons/MButton.h"
#include "controls/content/MControlContent.h"
#include "controls/edit/MEdit.h"
#include "dialogs/MDirectoryTreeControl.h"
#include "dialogs/MEditTextDialog.h"
#include "dialogs/MFileListBox.h"
#include "dialogs/MMessageDialogWindow.h"
#include "streams/module/MFileFilter.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vellisant::test {
namespace {

namespace fs = std::filesystem;

class FileOperationsTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    editor = std::make_unique<MControl>(nullptr, MString("editor"));
    editor->InitAsWindow(nullptr, MString("Editor"), true, {0, 0}, {800, 500});
    editor->flags.autosavestate = false;
    fs::create_directories(Path("root"));
    tree = new MDirectoryTreeControl(editor.get(), MString("dirs"), FromUTF8String(Path("root")), false, false);
    list = new MFileListBox(editor.get(), MString("files"), true, false);
    editor->OpenWindow();
    answers = std::make_unique<Answers>(*system);
  }
  void TearDown() override {
    system->beforeModalLoop = nullptr;
    answers.reset();
    editor.reset();
    DialogTest::TearDown();
  }
  std::string Path(const std::string& relative) const { return Home() + "/" + relative; }
  bool Exists(const std::string& relative) const { return fs::exists(fs::symlink_status(Path(relative))); }
  void Run(void (MDirectoryTreeControl::*handler)(MOnClickParams&)) {
    answers->Start();
    MOnClickParams params;
    (tree->*handler)(params);
  }
  void Run(void (MFileListBox::*handler)(MOnClickParams&)) {
    answers->Start();
    MOnClickParams params;
    (list->*handler)(params);
  }
  // The tree lists a folder once: a test that builds folders starts the
  // tree afresh before it selects.
  void Select(const char* relative) {
    if (!listed) tree->SetRootPath(tree->GetRootPath(), false);
    listed = true;
    tree->SelectPath(MString(relative), false);
  }
  bool listed = false;
  void ListFolder(const char* relative, const MFileFilterList* filter, const char* current) {
    list->SetFolder(FromUTF8String(Path(relative)), filter);
    list->SetSelected(list->FindItemByName(MString(current)), false);
  }

  std::unique_ptr<MControl> editor;
  MDirectoryTreeControl* tree = nullptr;
  MFileListBox* list = nullptr;
  std::unique_ptr<Answers> answers;
};

const char* const kRefused = "Sorry, the name \"{0}\" cannot be used.";

std::string Refused(const char* name) {
  std::string text = kRefused;
  text.replace(text.find("{0}"), 3, name);
  return text;
}

TEST_F(FileOperationsTest, CreateTrimsTheNameMakesNestedFoldersAndSelectsTheLast) {
  fs::create_directories(Path("root/Music"));
  struct Case {
    const char* typed;
    const char* made;
  } cases[] = {{"  new  ", "root/Music/new"}, {"a/b", "root/Music/a/b"}};
  for (const Case& test : cases) {
    Select("Music");
    answers->Text(test.typed);
    Run(&MDirectoryTreeControl::OnCreate);
    EXPECT_TRUE(fs::is_directory(Path(test.made))) << test.typed;
    EXPECT_EQ(Text(tree->GetSelectedPath()), Path(test.made)) << test.typed;
  }
  EXPECT_EQ(answers->seen, (std::vector<std::string>{"Enter new directory name", "Enter new directory name"}));
  // Spaces only: nothing is made, the folder stays selected.
  Select("Music");
  answers->Text("   ");
  Run(&MDirectoryTreeControl::OnCreate);
  EXPECT_EQ(Text(tree->GetSelectedPath()), Path("root/Music"));
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("root/Music")), fs::directory_iterator()), 2);
}

TEST_F(FileOperationsTest, NamesThatLeaveTheFolderAreRefusedAndNothingChanges) {
  fs::create_directories(Path("root/Music"));
  WriteFile("root/Music/Kick.wav", "kick");
  const char* names[] = {"../x", "a/../b", ".", "a\nb"};
  for (const char* name : names) {
    Select("Music");
    answers->Text(name);
    answers->Button(0);
    Run(&MDirectoryTreeControl::OnCreate);
    ASSERT_EQ(answers->seen.size(), 2u) << name;
    EXPECT_EQ(answers->seen[1], Refused(name)) << name;
    answers->seen.clear();
  }
  EXPECT_FALSE(Exists("root/x"));
  EXPECT_FALSE(Exists("root/b"));
  EXPECT_FALSE(Exists("root/Music/a"));
  // A rename onto ".." or into another folder is refused too.
  ListFolder("root/Music", nullptr, "Kick.wav");
  answers->Text("../Kick.wav");
  answers->Button(0);
  Run(&MFileListBox::OnRename);
  EXPECT_TRUE(Exists("root/Music/Kick.wav"));
  EXPECT_FALSE(Exists("root/Kick.wav"));
}

TEST_F(FileOperationsTest, RenameUnderOneExtensionEditsTheNameWithoutItAndResorts) {
  fs::create_directories(Path("root/Music"));
  for (const char* name : {"Kick.wav", "Hat.wav", "Tom.wav"}) WriteFile(std::string("root/Music/") + name, name);
  MFileFilter wav = MFileFilter::Build(MString("Audio"), MString("wav"));
  MFileFilterList filters;
  filters.Add(&wav);
  ListFolder("root/Music", &filters, "Kick.wav");
  answers->Text("Snare");
  Run(&MFileListBox::OnRename);
  EXPECT_EQ(answers->seen, std::vector<std::string>{"Rename file \"Kick\" to"});
  EXPECT_EQ(answers->proposals, std::vector<std::string>{"Kick"});
  EXPECT_TRUE(Exists("root/Music/Snare.wav"));
  EXPECT_FALSE(Exists("root/Music/Kick.wav"));
  ASSERT_EQ(list->GetCount(), 3);
  EXPECT_EQ(Text(list->GetItemPointer(2)->displayText), "Tom");
  EXPECT_EQ(Text(list->GetItemPointer(1)->name), "Snare.wav");
  EXPECT_EQ(list->selectedIndex, 1);
  filters.Clear();
}

TEST_F(FileOperationsTest, ARenameOntoAnExistingNameShowsTheErrorAndKeepsBothFiles) {
  fs::create_directories(Path("root/Music"));
  WriteFile("root/Music/a.txt", "first");
  WriteFile("root/Music/b.txt", "second");
  ListFolder("root/Music", nullptr, "a.txt");
  answers->Text("b.txt");
  answers->Button(0);
  Run(&MFileListBox::OnRename);
  ASSERT_EQ(answers->seen.size(), 2u);
  EXPECT_NE(answers->seen[1].find("Could not rename file"), std::string::npos) << answers->seen[1];
  EXPECT_EQ(ReadFile(Path("root/Music/a.txt")), "first");
  EXPECT_EQ(ReadFile(Path("root/Music/b.txt")), "second");
  EXPECT_EQ(list->GetCount(), 2);
}

TEST_F(FileOperationsTest, ThePromptsAndQuestionsReadAsWrittenAndNoIsTheDefault) {
  fs::create_directories(Path("root/Music/Sub"));
  WriteFile("root/Music/Kick.wav", "kick");
  Select("Music");
  answers->Text("Songs");
  Run(&MDirectoryTreeControl::OnRename);
  EXPECT_TRUE(fs::is_directory(Path("root/Songs")));
  EXPECT_EQ(Text(tree->selectedItem->name), "Songs");
  answers->Button(-1);
  Run(&MDirectoryTreeControl::OnDelete);
  EXPECT_TRUE(fs::is_directory(Path("root/Songs")));
  ListFolder("root/Songs", nullptr, "Kick.wav");
  answers->Cancel();
  Run(&MFileListBox::OnRename);
  answers->Button(-1);
  Run(&MFileListBox::OnDelete);
  list->SetSelected(list->FindItemByName(MString("Sub")), false);
  answers->Button(1);
  Run(&MFileListBox::OnDelete);
  EXPECT_EQ(answers->seen, (std::vector<std::string>{
                               "Rename directory \"Music\" to",
                               "Are you sure you want to delete directory \"Songs\" and all subdirectories?",
                               "Are you sure you want to delete file \"Kick.wav\"?",
                               "Are you sure you want to delete directory \"Sub\" and all subdirectories?",
                           }));
  EXPECT_TRUE(Exists("root/Songs/Kick.wav"));
  EXPECT_TRUE(Exists("root/Songs/Sub"));
}

TEST_F(FileOperationsTest, DeletingAFolderRemovesItsFilesButNoFolderALinkLeadsTo) {
  fs::create_directories(Path("root/Music/Sub"));
  WriteFile("root/Music/locked.wav", "x");
  ::chmod(Path("root/Music/locked.wav").c_str(), 0444);
  WriteFile("outside/keep.wav", "keep");
  fs::create_directory_symlink(Path("outside"), Path("root/Music/link"));
  Select("Music");
  answers->Button(0);
  Run(&MDirectoryTreeControl::OnDelete);
  EXPECT_FALSE(Exists("root/Music"));
  EXPECT_EQ(ReadFile(Path("outside/keep.wav")), "keep");
  EXPECT_EQ(tree->FindItemByRelativePath(MString("Music"), false), nullptr);
  // A link in the list goes as a file: the link only.
  fs::create_directories(Path("root/Other"));
  fs::create_directory_symlink(Path("outside"), Path("root/Other/link"));
  ListFolder("root/Other", nullptr, "link");
  answers->Button(0);
  Run(&MFileListBox::OnDelete);
  EXPECT_EQ(answers->seen.back(), "Are you sure you want to delete file \"link\"?");
  EXPECT_FALSE(Exists("root/Other/link"));
  EXPECT_EQ(ReadFile(Path("outside/keep.wav")), "keep");
  EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(FileOperationsTest, ADeleteThatFailsHalfWayShowsTheErrorAndListsWhatRemains) {
  fs::create_directories(Path("root/Music/Locked"));
  WriteFile("root/Music/a.wav", "a");
  WriteFile("root/Music/Locked/b.wav", "b");
  ::chmod(Home().c_str(), 0755);
  ::chmod(Path("root/Music").c_str(), 0777);
  ::chmod(Path("root/Music/Locked").c_str(), 0555);
  // Root deletes everything: the delete runs as an ordinary user, who may
  // empty Music but neither Locked nor the folder that holds Music.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
        Select("Music");
        answers->Button(0);
        answers->Button(0);
        Run(&MDirectoryTreeControl::OnDelete);
        if (answers->seen.size() != 2 || answers->seen[1].find("Could not") == std::string::npos) std::_Exit(4);
        if (!fs::is_directory(Path("root/Music/Locked"))) std::_Exit(5);
        // The tree shows what is left, the selection on the folder above.
        if (tree->selectedItem != tree->rootItem) std::_Exit(6);
        if (!tree->FindItemByRelativePath(MString("Music/Locked"), false)) std::_Exit(7);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  ::chmod(Path("root/Music/Locked").c_str(), 0755);
}

TEST_F(FileOperationsTest, TheRootTheTopAndTheHomeFolderAreNeverDeleted) {
  struct Case {
    std::string root;
    const char* select;
  } cases[] = {{Path("root"), ""}, {"", "/"}, {Home(), ""}};
  for (const Case& test : cases) {
    tree->SetRootPath(FromUTF8String(test.root), false);
    Select(test.select);
    if (!tree->selectedItem) tree->SetSelected(tree->rootItem, false);
    answers->seen.clear();
    answers->Button(0);
    Run(&MDirectoryTreeControl::OnDelete);
    EXPECT_EQ(answers->seen, std::vector<std::string>{"Sorry, this folder cannot be deleted."}) << test.root;
  }
  EXPECT_TRUE(fs::is_directory(Path("root")));
  // Home in the list of the folder above it.
  list->SetFolder(FromUTF8String(fs::path(Home()).parent_path().string()), nullptr);
  list->SetSelected(list->FindItemByName(FromUTF8String(fs::path(Home()).filename().string())), false);
  answers->seen.clear();
  answers->Button(0);
  Run(&MFileListBox::OnDelete);
  EXPECT_EQ(answers->seen, std::vector<std::string>{"Sorry, this folder cannot be deleted."});
  EXPECT_TRUE(fs::is_directory(Home()));
}

}  // namespace
}  // namespace vellisant::test
