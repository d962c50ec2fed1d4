#include "DialogFixture.h"
#include "controls/arrange/MScroller.h"
#include "controls/arrange/MSplitter.h"
#include "controls/core/MXmlLoader.h"
#include "dialogs/MDialogCreators.h"
#include "dialogs/MDirectoryTreeControl.h"
#include "dialogs/MFileListBox.h"
#include "dialogs/MFileSelector.h"
#include "foundation/threads/MEventProcessor.h"
#include "lists/MListBoxT.h"
#include "lists/MMenu.h"
#include "lists/MMenuServices.h"
#include "lists/MTreeControl.h"
#include "streams/MMemoryStream.h"
#include "streams/module/MFileFilter.h"
#include "streams/xml/MXMLItem.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

namespace fs = std::filesystem;

class FileSelectorTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    window = std::make_unique<MControl>(nullptr, MString("editor"));
    window->InitAsWindow(nullptr, MString("Editor"), true, {0, 0}, {800, 500});
    window->flags.autosavestate = false;
    root = Home() + "/root";
    fs::create_directories(root + "/Music/Drums");
    WriteFile("root/Music/Kick.wav", "kick");
    WriteFile("root/Music/Snare.wav", "snare");
    WriteFile("root/top.txt", "top");
  }
  MFileSelector* Make(const MFileFilterList* filters, uint16_t flags, const std::string& rootPath) {
    auto* selector = new MFileSelector(window.get(), MString("selector"), FromUTF8String(rootPath), filters, flags);
    window->OpenWindow();
    selector->tree->SetRootPath(selector->tree->GetRootPath(), false);
    return selector;
  }
  MFileSelector* Make(uint16_t flags = MFileSelector::kDefault) { return Make(nullptr, flags, root); }
  static std::vector<std::string> Names(MFileListBox& list) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.GetCount(); ++i) names.push_back(Text(list.GetItemPointer(i)->name));
    return names;
  }
  static MControl* Child(MControl& parent, const char* id) {
    for (MControlBase* child : parent.children)
      if (auto* control = dynamic_cast<MControl*>(child); control && Text(control->id) == id) return control;
    return nullptr;
  }

  std::unique_ptr<MControl> window;
  std::string root;
};

// Lists, trees, scrollers and the file selector take what room a window
// gives them, so the window around one may grow both ways.
TEST_F(FileSelectorTest, AWindowAroundAListOrASelectorMayGrowInWidthAndHeight) {
  const std::string path = root;
  struct Case {
    const char* kind;
    std::function<MControl*(MControl&)> make;
  } cases[] = {
      {"list box", [](MControl& w) { return new MListBox(&w, MString("client")); }},
      {"tree control", [](MControl& w) { return new MTreeControl(&w, MString("client")); }},
      {"scroller", [](MControl& w) { return new MScroller(&w, MString("client"), 3, MControlType::Panel); }},
      {"file selector",
       [&](MControl& w) {
         return new MFileSelector(&w, MString("client"), FromUTF8String(path), nullptr, MFileSelector::kDefault);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    MControl frame(nullptr, MString("frame"));
    frame.InitAsWindow(nullptr, MString("Frame"), false, {0, 0}, {340, 230});
    frame.flags.autosavestate = false;
    frame.SetClientControl(c.make(frame));
    frame.OpenWindow();
    EXPECT_TRUE(frame.flags.resizableX);
    EXPECT_TRUE(frame.flags.resizableY);
  }
}

TEST_F(FileSelectorTest, OneExtensionInAllFiltersTurnsTheListIconsOff) {
  MFileFilter wav = MFileFilter::Build(MString("Audio"), MString("wav"));
  MFileFilter none = MFileFilter::Build(MString("All"), MString(""));
  MFileFilter two = MFileFilter::Build(MString("Audio"), MString("wav;aif"));
  struct Case {
    std::vector<const MFileFilter*> filters;
    uint16_t flags;
    bool icons;
  } cases[] = {
      {{&wav}, 118, false},      {{&wav, &none}, 118, false}, {{&two}, 118, true},
      {{&wav, &wav}, 118, true}, {{&wav}, 118 & ~64, true},   {{&two}, 118 & ~32, false},
  };
  for (const Case& test : cases) {
    MFileFilterList filters;
    for (const MFileFilter* filter : test.filters) filters.Add(filter);
    MFileSelector* selector = Make(&filters, test.flags, root);
    EXPECT_EQ(selector->list->loadIcons, test.icons) << test.flags << " " << test.filters.size();
    delete selector;
  }
  // Without a filter list the icons follow their flag.
  MFileSelector* selector = Make(nullptr, 118, root);
  EXPECT_TRUE(selector->list->loadIcons);
}

TEST_F(FileSelectorTest, WithoutSplitterTheListFillsTheSelectorAndThePathStillAnswers) {
  MFileSelector* selector = Make(MFileSelector::kDefault | MFileSelector::kNoSplitter);
  EXPECT_EQ(selector->splitter, nullptr);
  EXPECT_EQ(Child(*selector, "splitter"), nullptr);
  EXPECT_FALSE(selector->tree->flags.visible);
  EXPECT_EQ(selector->clientControl, selector->list);
  selector->SetPath(MString("Music/Drums"), MString());
  EXPECT_EQ(Text(selector->GetPath()), "Music/Drums");
  EXPECT_EQ(Text(selector->GetFolderPath()), root + "/Music/Drums");

  MFileSelector* split = Make();
  ASSERT_NE(split->splitter, nullptr);
  EXPECT_EQ(split->tree->parent, split->splitter);
  EXPECT_EQ(split->list->parent, split->splitter);
  EXPECT_EQ(Text(split->tree->id), "DirectoryTree");
  EXPECT_EQ(Text(split->list->id), "FileList");
  EXPECT_EQ(Text(split->list->iconRoot), root);
}

TEST_F(FileSelectorTest, TheWholeFileSystemGetsThePlacesRowAndDrivesStartWithSlash) {
  MFileSelector* whole = Make(nullptr, MFileSelector::kDefault, "");
  for (const char* id : {"create", "rename", "delete", "Root", "Documents", "Home", "Desktop", "Drives"})
    EXPECT_NE(Child(*whole->tree, id), nullptr) << id;
  MFileSelector* own = Make();
  for (const char* id : {"create", "rename", "delete"}) EXPECT_NE(Child(*own->tree, id), nullptr) << id;
  for (const char* id : {"Root", "Drives"}) EXPECT_EQ(Child(*own->tree, id), nullptr) << id;
  for (const char* id : {"rename", "delete"}) EXPECT_NE(Child(*own->list, id), nullptr) << id;

  MStringList drives;
  ListLogicalDrives(drives);
  ASSERT_GE(drives.GetCount(), 1);
  EXPECT_EQ(Text(drives[0]), "/");
  whole->tree->ShowDrivesMenu();
  ASSERT_NE(whole->tree->drivesMenu, nullptr);
  EXPECT_EQ(whole->tree->drivePaths.GetCount(), drives.GetCount());
}

TEST_F(FileSelectorTest, AChosenDriveBecomesTheRootAndACancelChangesNothing) {
  MFileSelector* whole = Make(nullptr, MFileSelector::kDefault, "");
  MDirectoryTreeControl& tree = *whole->tree;
  tree.ShowDrivesMenu();
  MMenu* menu = AsMenu(tree.drivesMenu);
  ASSERT_NE(menu, nullptr);
  menu->chosenValue = MMenu::kNoValue;
  menu->NotifyClosed();
  EXPECT_EQ(Text(tree.GetRootPath()), "");
  menu->chosenValue = 0;
  menu->NotifyClosed();
  EXPECT_EQ(Text(tree.GetRootPath()), "/");
}

TEST_F(FileSelectorTest, TheDescriptionNameBuildsASelectorOfTheWholeFileSystem) {
  MDialogCreators::Install();
  MMemoryStream stream;
  const std::string text = "<window><fileselector id=\"files\"/></window>";
  stream.Write(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
  stream.Seek(0, 0);
  MXMLItem description(MString("document"));
  description.Load(stream);
  MControl::MXmlLoader::LoadControls(window.get(), &description, false);
  ASSERT_EQ(window->children.GetCount(), 1);
  auto* selector = dynamic_cast<MFileSelector*>(window->children[0]);
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(Text(selector->id), "files");
  EXPECT_EQ(Text(selector->GetRootPath()), "");
  EXPECT_EQ(selector->filters, nullptr);
  EXPECT_TRUE(selector->list->loadIcons);
  EXPECT_NE(Child(*selector->tree, "Drives"), nullptr);
}

TEST_F(FileSelectorTest, MountPointsBelowTheRemovablePlacesInTableOrder) {
  const std::string table =
      "/dev/sda1 / ext4 rw 0 0\n"
      "/dev/sdb1 /media/user/My\\040Disk vfat rw 0 0\n"
      "tmpfs /mnt tmpfs rw 0 0\n"
      "/dev/sdc1 /run/media/ann/stick ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "/dev/sdd1 /mnt/usb ext4 rw 0 0\n"
      "/dev/sde1 /mediafiles ext4 rw 0 0\n";
  MStringList points;
  ParseMountPoints(table, points);
  std::vector<std::string> got;
  for (int32_t i = 0; i < points.GetCount(); ++i) got.push_back(Text(points[i]));
  EXPECT_EQ(got, (std::vector<std::string>{"/media/user/My Disk", "/run/media/ann/stick", "/mnt/usb"}));
}

TEST_F(FileSelectorTest, ActivatingAFolderListsItAndActivatingAFileOnlyPostsActivated) {
  MFileSelector* selector = Make();
  selector->SetPath(MString(), MString());
  EXPECT_EQ(Names(*selector->list), (std::vector<std::string>{"top.txt"}));
  // The list shows no folders; a folder item comes from a list that does.
  selector->list->showFolders = true;
  selector->Refresh(MString());
  const int32_t music = selector->list->FindItemByName(MString("Music"));
  ASSERT_GE(music, 0);
  selector->list->SetSelected(music, false);
  selector->list->doubleClicked.Fire(MOnClickParams{nullptr, selector->list});
  EXPECT_EQ(Text(selector->GetPath()), "Music");
  EXPECT_EQ(Names(*selector->list), (std::vector<std::string>{"Kick.wav", "Snare.wav", "Drums"}));
  // Nothing chosen: the current row is the first.
  EXPECT_EQ(selector->list->GetCurrentItem(), selector->list->GetItemPointer(0));
  EXPECT_EQ(selector->folderChanged.GetPendingCount(), 0);
  EXPECT_EQ(selector->tree->onSelectionChange.GetPendingCount(), 0);
  EXPECT_EQ(selector->activated.GetPendingCount(), 0);

  int activations = 0;
  struct Counter : MEventTarget {
    int* count;
    void Run(MOnNotifyParams&) { ++*count; }
  } counter;
  counter.count = &activations;
  selector->activated.AddHandler(&counter, &Counter::Run);
  selector->list->SetSelected(selector->list->FindItemByName(MString("Kick.wav")), false);
  selector->list->doubleClicked.Fire(MOnClickParams{nullptr, selector->list});
  EXPECT_EQ(selector->activated.GetPendingCount(), 1);
  EXPECT_EQ(selector->folderChanged.GetPendingCount(), 0);
  EXPECT_EQ(Text(selector->GetPath()), "Music");
  EXPECT_EQ(Text(selector->GetCurrentFileName()), "Kick.wav");
  GetGlobalEventProcessor().ProcessPendingEvents();
  EXPECT_EQ(activations, 1);
  selector->activated.RemoveHandler(&counter);
}

TEST_F(FileSelectorTest, RefreshSelectsWithoutCaseAndAGoneFolderDisablesTheList) {
  MFileSelector* selector = Make();
  selector->SetPath(MString("Music"), MString("snare.WAV"));
  EXPECT_EQ(Text(selector->GetCurrentFileName()), "Snare.wav");
  EXPECT_EQ(selector->list->onSelectionChange.GetPendingCount(), 0);
  selector->SelectFile(MString("missing.wav"));
  EXPECT_EQ(Text(selector->GetCurrentFileName()), "Snare.wav");

  fs::remove_all(root + "/Music");
  selector->Refresh(MString());
  EXPECT_FALSE(selector->list->flags.enabled);
  EXPECT_EQ(selector->list->GetCount(), 0);
  fs::create_directories(root + "/Music");
  WriteFile("root/Music/Hat.wav", "hat");
  selector->Refresh(MString());
  EXPECT_TRUE(selector->list->flags.enabled);
  EXPECT_EQ(Names(*selector->list), (std::vector<std::string>{"Hat.wav"}));
}

TEST_F(FileSelectorTest, LoadingStateRestoresTheFolderBeforeTheListSelection) {
  MXMLItem state(MString("Selector"));
  {
    MFileSelector* selector = Make();
    selector->SetPath(MString("Music"), MString("Snare.wav"));
    selector->SaveState(state);
    delete selector;
  }
  MFileSelector* fresh = Make();
  fresh->SetPath(MString(), MString());
  fresh->LoadState(state);
  EXPECT_EQ(Text(fresh->GetPath()), "Music");
  EXPECT_EQ(Names(*fresh->list), (std::vector<std::string>{"Kick.wav", "Snare.wav"}));
  EXPECT_EQ(Text(fresh->GetCurrentFileName()), "Snare.wav");
  EXPECT_TRUE(fresh->list->flags.enablesavestate);
  EXPECT_TRUE(fresh->tree->flags.enablesavestate);
}

TEST_F(FileSelectorTest, HelpNamesTheSelector) {
  MFileSelector* selector = Make();
  MXMLItem help(MString("help"));
  selector->CollectHelpItems(help);
  EXPECT_EQ(Text(help.GetAttributeOrDefault(MString("controlname"), MString())), "File selector");
  EXPECT_EQ(Text(help.GetAttributeOrDefault(MString("control"), MString()))
                .rfind("File selector contains a directory tree", 0),
            0u);
  EXPECT_TRUE(selector->HasHelpPage());
}

}  // namespace
}  // namespace vellisant::test
