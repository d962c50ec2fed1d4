/*
 * Checks the folder tree control against real folders: how it lists, selects, reopens and reroots,
 * and how a window description creates it. The fixture builds folders under a fresh home and keeps
 * one parent window; Tree makes a control in it, and Place adds the backend window and layout for
 * tests that work on a laid-out tree. Items list their folder on demand, so a test calls
 * EnsureChildren, opens an item or selects a path before it reads children. Notifications are
 * posted, so listener counts are read only after the event processor has run.
 */
#include "controls/core/MXmlLoader.h"
#include "dialogs/MDialogCreators.h"
#include "dialogs/MDirectoryTreeControl.h"
#include "lists/TreeFixture.h"
#include "streams/MEncoding.h"
#include "streams/MMemoryStream.h"
#include "support/TempHome.h"
#include "windowing/layout/MLayoutGrid.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vellisant::test {
namespace {

using Item = MDirectoryTreeDynamic;
namespace fs = std::filesystem;

std::string Text(const MString& text) { return ToUTF8String(text); }

// Rows 12 high unless icons ask for more.
class LowRowStyle : public TreeStyle {
 public:
  // Only the item height is replaced. 12 lies below the 18 that icons ask for, which lets the row
  // height test tell the two cases apart.
  int32_t GetMetric(MStdMetric metric) override {
    if (metric == MStdMetric::DefaultTreeItemHeight) return 12;
    return TreeStyle::GetMetric(metric);
  }
};

// Counts the two events apart, since a new root is expected to post one of each. The counts stay
// unchanged until the pending events are processed.
class SelectionListener : public MEventTarget {
 public:
  void OnSelection(MOnNotifyParams&) { ++selections; }
  void OnChanged(MOnNotifyParams&) { ++changes; }
  int32_t selections = 0, changes = 0;
};

// Folder trees built by each test under a fresh home; the tree's window on
// the off-screen backend.
class DirectoryTreeTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // The pointer is kept for the tests' use only; the unique_ptr handed to the window system on
    // the next line owns the backend.
    backend = new platform::offscreen_backend;
    system = new RecordingWindowSystem(std::unique_ptr<platform::window_backend>(backend));
    MWindows::CreateInstance(nullptr, new LowRowStyle, system);
    window = std::make_unique<MControl>(nullptr, MString("window"));
    window->size = {400, 300};
  }
  // The order matters: posted events are delivered while the window and its trees still exist, and
  // the window is destroyed while the MWindows instance it was set up under is still there.
  void TearDown() override {
    GetGlobalEventProcessor().ProcessPendingEvents();
    window.reset();
    delete MWindows::GetInstance();
    MWindows::SetInstance(nullptr);
    TempHome::TearDown();
  }

  std::string Path(const std::string& relative) const { return Home() + "/" + relative; }
  void Folder(const std::string& relative) const { fs::create_directories(Path(relative)); }
  void File(const std::string& relative) const { WriteFile(relative, "x"); }

  MDirectoryTreeControl* Tree(const std::string& root, bool showFiles = false, bool loadIcons = false) {
    // An empty root becomes a null MString, which the control takes as the whole file system.
    return new MDirectoryTreeControl(window.get(), MString("dirs"), root.empty() ? MString() : FromUTF8String(root),
                                     showFiles, loadIcons);
  }
  // Lays the window out with the tree's client area 200 x `height`.
  MDirectoryTreeControl* Place(MDirectoryTreeControl* tree, int32_t height = 240) {
    tree->position = {0, 0};
    // The extra thickness makes room for the scroll bar, so that 200 pixels remain for the client
    // area.
    tree->size = {200 + ArrangeStyle::kThickness, height};
    tree->flags.autodetectminimalsize = false;
    // The window is never shown in the ordinary way. Its lock, backend window and state flags are
    // set by hand, so that UpdateStyleRecursive finds a window that counts as created and laid
    // out. The rectangle from (10, 20) to (410, 320) matches the 400 x 300 given in SetUp.
    window->windowLock = new MERWLock;
    platform::window_create_params params;
    params.rect = {10, 20, 410, 320};
    system->BindWindow(*window, backend->create_window(params));
    window->flags.windowCreated = true;
    window->coreFlags.minimalSizeDetected = true;
    window->coreFlags.sizesAdapted = true;
    window->flags.laidOut = true;
    window->UpdateStyleRecursive();
    tree->Refresh();
    return tree;
  }
  // Reads only what the item has already listed; it does not list the folder itself, so an
  // unlisted item gives an empty result.
  static std::vector<std::string> Names(Item* item) {
    std::vector<std::string> names;
    for (Item* child : item->children) names.push_back(Text(child->name));
    return names;
  }
  // Compares with case and gives null when no listed child has the name.
  static Item* Child(Item* item, const char* name) {
    for (Item* child : item->children)
      if (Text(child->name) == name) return child;
    return nullptr;
  }
  static MInputEvent Key(uint32_t key) {
    MInputEvent event;
    event.type = kInputKeyDown;
    event.key = key;
    return event;
  }

  platform::offscreen_backend* backend = nullptr;
  RecordingWindowSystem* system = nullptr;
  std::unique_ptr<MControl> window;
};

// With an empty root path the root item stands above the file system and has "/" as its single
// child. The test relies on the machine having a /usr folder.
TEST_F(DirectoryTreeTest, TheWholeFileSystemStartsAtTheSlashFolder) {
  MDirectoryTreeControl* tree = Tree("");
  EXPECT_EQ(tree->GetRootPath(), MString());
  EXPECT_EQ(tree->GetSelectedPath(), MString());
  tree->rootItem->EnsureChildren();
  ASSERT_EQ(Names(tree->rootItem), std::vector<std::string>{"/"});
  EXPECT_EQ(Text(tree->rootItem->children[0]->GetPath()), "/");
  tree->SelectPath(MString("/usr"), false);
  ASSERT_NE(tree->selectedItem, nullptr);
  EXPECT_EQ(Text(tree->selectedItem->name), "usr");
  EXPECT_TRUE(tree->selectedItem->parent->IsOpen());
  EXPECT_EQ(Text(tree->GetSelectedPath()), "/usr");
  // There is no root path to cut off, so the relative path equals the full one.
  EXPECT_EQ(Text(tree->GetSelectedRelativePath()), "/usr");
}

TEST_F(DirectoryTreeTest, APathWhoseTailIsMissingSelectsTheDeepestFolderItReaches) {
  Folder("root/Music/Live");
  Folder("root/Other");
  MDirectoryTreeControl* tree = Place(Tree(Path("root")));
  SelectionListener listener;
  tree->onSelectionChange.AddHandler(&listener, &SelectionListener::OnSelection);
  // Music exists and Missing does not, so the walk ends at Music. The root is opened to show it,
  // while Music itself stays closed.
  tree->SelectPath(MString("Music/Missing"), true);
  GetGlobalEventProcessor().ProcessPendingEvents();
  ASSERT_NE(tree->selectedItem, nullptr);
  EXPECT_EQ(Text(tree->selectedItem->name), "Music");
  EXPECT_FALSE(tree->selectedItem->IsOpen());
  EXPECT_TRUE(tree->rootItem->IsOpen());
  // One notification for the whole selection, not one for each folder passed on the way.
  EXPECT_EQ(listener.selections, 1);
  EXPECT_EQ(Text(tree->GetSelectedPath()), Path("root/Music"));
  EXPECT_EQ(Text(tree->GetSelectedRelativePath()), "Music");
  // Unlike SelectPath, the search gives null when part of the path is missing; an empty path means
  // the root item.
  EXPECT_EQ(tree->FindItemByRelativePath(MString("Music/Missing"), false), nullptr);
  EXPECT_EQ(tree->FindItemByRelativePath(MString(""), false), tree->rootItem);
  tree->SelectPath(MString("Music/Live"), false);
  EXPECT_EQ(Text(tree->selectedItem->name), "Live");
  EXPECT_TRUE(tree->selectedItem->parent->IsOpen());
}

// With Music alone, "music" falls back to it. With both folders present, the exact name must win
// whichever is listed first, so both spellings are asked for.
TEST_F(DirectoryTreeTest, NamesMatchExactlyFirstAndOtherwiseWithoutCase) {
  struct Case {
    std::vector<const char*> folders;
    const char* path;
    const char* want;
  } cases[] = {
      {{"Music"}, "music", "Music"},
      {{"Music", "music"}, "music", "music"},
      {{"Music", "music"}, "Music", "Music"},
  };
  int32_t n = 0;
  for (const Case& test : cases) {
    // Each case gets a root of its own, case0 to case2, so that folders of one case cannot answer
    // for another.
    const std::string root = "case" + std::to_string(n++);
    for (const char* folder : test.folders) Folder(root + "/" + folder);
    MDirectoryTreeControl* tree = Tree(Path(root));
    tree->SelectPath(MString(test.path), false);
    ASSERT_NE(tree->selectedItem, nullptr) << test.path;
    EXPECT_EQ(Text(tree->selectedItem->name), test.want) << test.path;
    delete tree;
  }
}

TEST_F(DirectoryTreeTest, ListingsPutFoldersFirstInFoldedOrderAndLeaveDotNamesOut) {
  for (const char* name : {"b", "A", "a", "B", "c", ".hidden", "link"}) {
    // The name link is left out here because it is created below as a symbolic link to a folder
    // outside the root.
    if (std::string(name) != "link") Folder(std::string("root/") + name);
  }
  Folder("outside/inner");
  fs::create_directory_symlink(Path("outside"), Path("root/link"));
  File("root/zfile.txt");
  File("root/Afile.txt");
  File("root/.dotfile");
  for (bool showFiles : {false, true}) {
    MDirectoryTreeControl* tree = Tree(Path("root"), showFiles);
    tree->rootItem->EnsureChildren();
    std::vector<std::string> names = Names(tree->rootItem);
    // Six folders remain, b, A, a, B, c and link, as .hidden is left out; with files shown,
    // Afile.txt and zfile.txt make eight and .dotfile is left out too.
    ASSERT_EQ(names.size(), showFiles ? 8u : 6u);
    // Equal but for case: next to each other, in folded order.
    std::string folded;
    // Only the folded first letters are compared, because the order within a pair such as "A" and
    // "a" is left open.
    for (size_t i = 0; i < 6; ++i) folded += char(std::tolower(names[i][0]));
    EXPECT_EQ(folded, "aabbcl") << showFiles;
    if (showFiles) {
      EXPECT_EQ(names[6], "Afile.txt");
      EXPECT_EQ(names[7], "zfile.txt");
      // Index 6 is the first entry after the six folders. Asking a file for its children must be
      // harmless and give none.
      Item* file = tree->rootItem->children[6];
      EXPECT_TRUE(file->isFile);
      EXPECT_TRUE(file->HasNoSubfolders());
      file->EnsureChildren();
      EXPECT_TRUE(file->children.IsEmpty());
    }
    // The link is a folder and is browsed like one.
    Item* link = Child(tree->rootItem, "link");
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->isFile);
    EXPECT_FALSE(link->HasNoSubfolders());
    link->EnsureChildren();
    EXPECT_EQ(Names(link), std::vector<std::string>{"inner"});
    // The path goes through the link's own name and is not resolved to outside/inner.
    EXPECT_EQ(Text(link->children[0]->GetPath()), Path("root/link/inner"));
    delete tree;
  }
}

// Neither the file a.wav nor the dot folder .git counts as a subfolder, so both of their parents
// report none; only withSub does.
TEST_F(DirectoryTreeTest, TheProbeLooksAtFoldersOnlyAndIsAskedOncePerFolder) {
  Folder("root/filesOnly");
  File("root/filesOnly/a.wav");
  Folder("root/withSub/sub");
  Folder("root/dotOnly/.git");
  MDirectoryTreeControl* tree = Tree(Path("root"));
  tree->rootItem->EnsureChildren();
  Item* filesOnly = Child(tree->rootItem, "filesOnly");
  Item* withSub = Child(tree->rootItem, "withSub");
  Item* dotOnly = Child(tree->rootItem, "dotOnly");
  EXPECT_TRUE(filesOnly->HasNoSubfolders());
  EXPECT_FALSE(withSub->HasNoSubfolders());
  EXPECT_TRUE(dotOnly->HasNoSubfolders());
  // Answered without listing, and kept: a folder made since is not seen
  // until the folder is listed.
  EXPECT_FALSE(filesOnly->ChildrenAvailable());
  Folder("root/filesOnly/new");
  EXPECT_TRUE(filesOnly->HasNoSubfolders());
  // Listing the folder replaces the kept answer, so the folder made in between now counts.
  filesOnly->EnsureChildren();
  EXPECT_FALSE(filesOnly->HasNoSubfolders());
  delete tree;
}

TEST_F(DirectoryTreeTest, ClosingAndReopeningAFolderListsItAgain) {
  Folder("root/Music/Old");
  MDirectoryTreeControl* tree = Place(Tree(Path("root")));
  Item* music = Child(tree->rootItem, "Music");
  ASSERT_NE(music, nullptr);
  tree->ToggleItemOpen(music);
  EXPECT_EQ(Names(music), std::vector<std::string>{"Old"});
  // The selection is put on a child that closing the folder will drop, so it has to move up to
  // Music instead of pointing at an item that is gone.
  tree->SetSelected(music->children[0], false);
  Folder("root/Music/New");
  tree->ToggleItemOpen(music);
  EXPECT_TRUE(music->children.IsEmpty());
  EXPECT_EQ(tree->selectedItem, music);
  // Closing emptied the children, so opening reads the disk again and finds New beside Old.
  tree->ToggleItemOpen(music);
  EXPECT_EQ(Names(music), (std::vector<std::string>{"New", "Old"}));
}

// The checks run in a child process, so giving up root there does not touch the other tests. The
// group is dropped before the user, as an ordinary user could no longer change it. The exit code
// names the step that failed: 3 for the user change, 4 for the box, 5 for the opening and 6 for
// the Down key.
TEST_F(DirectoryTreeTest, AFolderThatCannotBeReadKeepsItsBoxAndIsPassedOnceOpened) {
  Folder("root/a");
  Folder("root/locked/inside");
  // Sorted after locked, so this is the row the Down key must reach once the failed opening is
  // over.
  Folder("root/z");
  ::chmod(Path("root/locked").c_str(), 0);
  ::chmod(Home().c_str(), 0755);
  // Root reads everything: the check runs as an ordinary user.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
        MDirectoryTreeControl* tree = Place(Tree(Path("root")));
        Item* locked = Child(tree->rootItem, "locked");
        if (!locked || locked->HasNoSubfolders()) std::_Exit(4);
        bool thrown = false;
        try {
          // Listing the unreadable folder throws out of the toggle; the tree must stay usable,
          // with no children under locked.
          tree->ToggleItemOpen(locked);
        } catch (const MException&) {
          thrown = true;
        }
        if (!thrown || !locked->children.IsEmpty()) std::_Exit(5);
        tree->SetSelected(locked, false);
        tree->HandleEvent(Key(kKeyDown));
        if (!tree->selectedItem || Text(tree->selectedItem->name) != "z") std::_Exit(6);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  ::chmod(Path("root/locked").c_str(), 0755);
}

TEST_F(DirectoryTreeTest, IconsAskForRowsAtLeastEighteenHigh) {
  Folder("root/a");
  struct Case {
    bool icons;
    int32_t rowHeight;
  } cases[] = {{false, 12}, {true, 18}};
  for (const Case& test : cases) {
    MDirectoryTreeControl* tree = Tree(Path("root"), false, test.icons);
    // The height is read without Place, so it does not depend on a layout.
    EXPECT_EQ(tree->GetRowHeight(), test.rowHeight) << test.icons;
    delete tree;
  }
}

TEST_F(DirectoryTreeTest, ANewRootDropsEveryItemAndPostsASelectionWithoutItem) {
  Folder("root/a/b/c");
  Folder("other/x");
  MDirectoryTreeControl* tree = Tree(Path("root"), true, false);
  // Builds items three levels deep, so that the new root has a selection and nested items to drop.
  tree->SelectPath(MString("a/b/c"), false);
  ASSERT_NE(tree->selectedItem, nullptr);
  SelectionListener listener;
  tree->onSelectionChange.AddHandler(&listener, &SelectionListener::OnSelection);
  tree->changed.AddHandler(&listener, &SelectionListener::OnChanged);
  tree->SetRootPath(FromUTF8String(Path("other")), true);
  GetGlobalEventProcessor().ProcessPendingEvents();
  // Both pointers would otherwise refer to items of the old root.
  EXPECT_EQ(tree->selectedItem, nullptr);
  EXPECT_EQ(tree->firstVisibleItem, nullptr);
  EXPECT_EQ(listener.selections, 1);
  EXPECT_EQ(listener.changes, 1);
  EXPECT_EQ(Text(tree->GetRootPath()), Path("other"));
  // With no item selected, the selected path is that of the root.
  EXPECT_EQ(Text(tree->GetSelectedPath()), Path("other"));
  EXPECT_TRUE(tree->rootItem->IsOpen());
  // The options of the old root go on.
  EXPECT_EQ(tree->rootItem->options, Item::kShowFiles);
  EXPECT_EQ(Text(tree->rootItem->GetContent().GetData().GetText()), "Root");
  EXPECT_EQ(tree->rootItem->GetContent().GetData().font, int32_t(MStdFont::Italic));
  // A root that does not exist shows no children.
  tree->SetRootPath(FromUTF8String(Path("missing")), false);
  // A missing root gives an empty list without an exception, unlike the unreadable folder above.
  tree->rootItem->EnsureChildren();
  EXPECT_TRUE(tree->rootItem->children.IsEmpty());
}

TEST_F(DirectoryTreeTest, ThePlaceButtonsGiveTheStandardFolders) {
  // The desktop as the home folder gives it when no folder is configured.
  const char* desktop = std::getenv("XDG_DESKTOP_DIR");
  // The value is copied because the pointer from getenv need not stay valid after unsetenv. The
  // pointer itself is used later only to tell whether the variable was set, so an unset one is not
  // restored as empty.
  const std::string savedDesktop = desktop ? desktop : "";
  ::unsetenv("XDG_DESKTOP_DIR");
  MDirectoryTreeControl* tree = Tree(Path(""));
  struct Case {
    int32_t place;
    std::string want;
  } cases[] = {{2, Home()}, {4, Home() + "/Documents"}, {12, Home() + "/Desktop"}, {-1, ""}};
  for (const Case& test : cases) {
    MControl button(nullptr, MString("place"));
    // The handler learns the place from the clicked button, which carries the number in slot 0 of
    // its attached data.
    button.attachedData.Set(0, MTaggedValue::FromValue(test.place));
    MOnClickParams params;
    params.source = &button;
    tree->OnSpecialFolder(params);
    EXPECT_EQ(Text(tree->GetRootPath()), test.want) << test.place;
  }
  tree->drivePaths.Add(FromUTF8String(Path("drive")));
  // The last case already left the root path empty, and -1 must leave it so; index 0 then picks
  // the path just added.
  tree->OnDriveChosen(-1);
  EXPECT_EQ(Text(tree->GetRootPath()), "");
  tree->OnDriveChosen(0);
  EXPECT_EQ(Text(tree->GetRootPath()), Path("drive"));
  if (desktop) ::setenv("XDG_DESKTOP_DIR", savedDesktop.c_str(), 1);
}

TEST_F(DirectoryTreeTest, TheDescriptionNameBuildsAnIconTreeOfTheWholeFileSystem) {
  // Installs the dialog creators first, so that the loader can turn the directorytree element into
  // a control.
  MDialogCreators::Install();
  MMemoryStream stream;
  const std::string text = "<window><grid><directorytree id=\"folders\" showroot=\"0\"/></grid></window>";
  stream.Write(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
  // Writing left the position at the end of the stream; loading has to start from the beginning.
  stream.Seek(0, 0);
  MXMLItem description(MString("document"));
  description.Load(stream);
  MControl::MXmlLoader::LoadControls(window.get(), &description, false);
  // The grid becomes a layout and not a control, so the tree is the window's only child and refers
  // to the window's first layout.
  ASSERT_EQ(window->children.GetCount(), 1);
  auto* tree = dynamic_cast<MDirectoryTreeControl*>(window->children[0]);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Text(tree->id), "folders");
  EXPECT_EQ(tree->GetRootPath(), MString());
  // The description mentions neither icons nor files, so this is the default of a tree made by
  // name: icons on, files off.
  EXPECT_EQ(tree->rootItem->options, Item::kLoadIcons);
  EXPECT_FALSE(tree->HasOption(MDirectoryTreeControl::kShowRoot));
  EXPECT_EQ(tree->layout, MLayout::LayoutAt(*window, 0));
}

}  // namespace
}  // namespace vellisant::test
