#include "controls/core/MXmlLoader.h"
#include "dialogs/MDialogCreators.h"
#include "dialogs/MFileListBox.h"
#include "lists/ListFixture.h"
#include "streams/MEncoding.h"
#include "streams/MMemoryStream.h"
#include "support/TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

namespace fs = std::filesystem;

std::string Text(const MString& text) { return ToUTF8String(text); }

// List rows 12 high unless icons ask for more.
class LowListStyle : public ListStyle {
 public:
  int32_t GetMetric(MStdMetric metric) override {
    if (metric == MStdMetric::DefaultListBoxItemHeight) return 12;
    return ListStyle::GetMetric(metric);
  }
};

class FileListTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    backend = new platform::offscreen_backend;
    system = new RecordingWindowSystem(std::unique_ptr<platform::window_backend>(backend));
    MWindows::CreateInstance(nullptr, new LowListStyle, system);
    window = std::make_unique<MControl>(nullptr, MString("window"));
  }
  void TearDown() override {
    GetGlobalEventProcessor().ProcessPendingEvents();
    window.reset();
    filters.Clear();
    delete MWindows::GetInstance();
    MWindows::SetInstance(nullptr);
    TempHome::TearDown();
  }
  void Files(std::initializer_list<const char*> names) const {
    for (const char* name : names) WriteFile(std::string("music/") + name, "x");
  }
  MString Folder() const { return FromUTF8String(Home() + "/music"); }
  // The filters of the extension texts, e.g. {"wav"} or {"wav;mp3"} or
  // {"wav", ""}.
  const MFileFilterList* Filters(std::initializer_list<const char*> texts) {
    for (const char* text : texts) {
      records.push_back(std::make_unique<MFileFilter>(MFileFilter::Build(MString("kind"), MString(text))));
      filters.Add(records.back().get());
    }
    return &filters;
  }
  static std::vector<std::string> Shown(MFileListBox& list) {
    std::vector<std::string> shown;
    for (int32_t i = 0; i < list.GetCount(); ++i) shown.push_back(Text(list.GetItemPointer(i)->displayText));
    return shown;
  }

  platform::offscreen_backend* backend = nullptr;
  RecordingWindowSystem* system = nullptr;
  std::unique_ptr<MControl> window;
  std::vector<std::unique_ptr<MFileFilter>> records;
  MFileFilterList filters;
};

TEST_F(FileListTest, ASingleExtensionIsHiddenAndTheShownTextSorts) {
  Files({"Kick.wav", "a.b.wav", "a.wav", "notes.txt"});
  auto* list = new MFileListBox(window.get(), MString("files"), false, false);
  list->SetFolder(Folder(), Filters({"wav"}));
  // By name "a.b.wav" would come before "a.wav".
  EXPECT_EQ(Shown(*list), (std::vector<std::string>{"a", "a.b", "Kick"}));
  EXPECT_EQ(Text(list->GetItemPointer(2)->name), "Kick.wav");
  EXPECT_EQ(Text(list->GetSelectedName()), "a");
  EXPECT_EQ(Text(list->GetCurrentItemPath()), Home() + "/music/a.wav");
  EXPECT_EQ(list->FindItemByName(MString("KICK.WAV")), 2);
}

TEST_F(FileListTest, TheExtensionCountOfAllFiltersDecidesWhatIsShown) {
  Files({"Kick.wav", "Loop.mp3", "notes.txt"});
  struct Case {
    std::vector<const char*> filters;
    std::vector<std::string> shown;
  } cases[] = {
      {{"wav;mp3"}, {"Kick.wav", "Loop.mp3"}},
      {{"wav", "mp3"}, {"Kick.wav", "Loop.mp3"}},
      // A record without extensions admits every file; one extension in
      // all still hides the extensions.
      {{"wav", ""}, {"Kick", "Loop", "notes"}},
      {{}, {"Kick.wav", "Loop.mp3", "notes.txt"}},
  };
  for (const Case& test : cases) {
    filters.Clear();
    records.clear();
    for (const char* text : test.filters) Filters({text});
    auto* list = new MFileListBox(window.get(), MString("files"), false, false);
    list->SetFolder(Folder(), test.filters.empty() ? nullptr : &filters);
    EXPECT_EQ(Shown(*list), test.shown);
    delete list;
  }
}

TEST_F(FileListTest, FoldersFollowTheFilesAndDotNamesAreLeftOut) {
  Files({"b.txt", "a.txt", ".hidden.txt"});
  fs::create_directories(Home() + "/music/A folder");
  fs::create_directories(Home() + "/music/b folder");
  fs::create_directories(Home() + "/music/.git");
  for (bool folders : {false, true}) {
    auto* list = new MFileListBox(window.get(), MString("files"), folders, false);
    list->SetFolder(Folder(), nullptr);
    std::vector<std::string> want = {"a.txt", "b.txt"};
    if (folders) want.insert(want.end(), {"A folder", "b folder"});
    EXPECT_EQ(Shown(*list), want) << folders;
    if (folders) {
      EXPECT_TRUE(list->GetItemPointer(2)->isFolder);
      // No icon of its own: the standard folder icon.
      MContentRef content = list->GetItemPointer(2)->GetContent(false);
      EXPECT_EQ(content.GetData().imageMode, MContentData::kIconImage);
      EXPECT_EQ(content.GetData().imageNumber, 26);
    }
    delete list;
  }
}

TEST_F(FileListTest, ANewFolderReplacesEveryItem) {
  Files({"one.wav"});
  WriteFile("other/two.wav", "x");
  auto* list = new MFileListBox(window.get(), MString("files"), false, false);
  list->SetFolder(Folder(), nullptr);
  list->SetFolder(FromUTF8String(Home() + "/other"), nullptr);
  EXPECT_EQ(Shown(*list), std::vector<std::string>{"two.wav"});
  list->SetFolder(FromUTF8String(Home() + "/missing"), nullptr);
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_TRUE(list->GetSelectedName().IsEmpty());
  EXPECT_TRUE(list->GetCurrentItemPath().IsEmpty());
}

TEST_F(FileListTest, RemovingAndResortingKeepTheOrder) {
  Files({"a.txt", "c.txt", "e.txt"});
  auto* list = new MFileListBox(window.get(), MString("files"), false, false);
  list->SetFolder(Folder(), nullptr);
  // A rename leaves the list nearly sorted.
  list->GetItemPointer(0)->name = list->GetItemPointer(0)->displayText = MString("d.txt");
  list->ResortItems();
  EXPECT_EQ(Shown(*list), (std::vector<std::string>{"c.txt", "d.txt", "e.txt"}));
  EXPECT_THROW(list->RemoveItemAt(3, false), MException);
  EXPECT_THROW(list->RemoveItemAt(-1, false), MException);
  EXPECT_EQ(list->GetCount(), 3);
  MFileListBoxItem* kept = list->GetItemPointer(1);
  list->RemoveItemAt(1, true);
  EXPECT_EQ(Shown(*list), (std::vector<std::string>{"c.txt", "e.txt"}));
  delete kept;
  list->RemoveItemAt(0, false);
  list->RemoveItemAt(0, false);
  EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(FileListTest, IconsAskForRowsAtLeastEighteenHigh) {
  struct Case {
    bool icons;
    int32_t itemHeight;
  } cases[] = {{false, 12}, {true, 18}};
  for (const Case& test : cases) {
    auto* list = new MFileListBox(window.get(), MString("files"), false, test.icons);
    EXPECT_EQ(list->itemHeight, test.itemHeight) << test.icons;
    EXPECT_TRUE(list->HasOption(MFileListBox::kOwnsItems));
    delete list;
  }
}

TEST_F(FileListTest, TheDescriptionNameBuildsAFileListWithIcons) {
  MDialogCreators::Install();
  MMemoryStream stream;
  const std::string text = "<window><filelistbox id=\"files\" multiselect=\"1\"/></window>";
  stream.Write(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
  stream.Seek(0, 0);
  MXMLItem description(MString("document"));
  description.Load(stream);
  MControl::MXmlLoader::LoadControls(window.get(), &description, false);
  ASSERT_EQ(window->children.GetCount(), 1);
  auto* list = dynamic_cast<MFileListBox*>(window->children[0]);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Text(list->id), "files");
  EXPECT_FALSE(list->showFolders);
  EXPECT_TRUE(list->loadIcons);
  EXPECT_TRUE(list->HasOption(MFileListBox::kMultiSelect));
}

}  // namespace
}  // namespace vellisant::test
