/*
 * Checks how presets files are found, written, read and set aside, using real files in a temporary
 * home. The fixture sets the presets folder before each test and clears it afterwards, since that
 * setting is shared by all users of MPresetStore. Results are compared as whole file contents,
 * dumps or folder listings, so leftovers of a failed or finished write would show.
 */
#include "PresetTestTools.h"
#include "presets/MPresetStore.h"

#include <gtest/gtest.h>

using presettest::Dump;
using presettest::Parse;
using presettest::U8;
using xmltest::Text;

namespace {

class MPresetStoreTest : public presettest::PresetFolderTest {};

TEST_F(MPresetStoreTest, FolderIsTheMakersUserFolderUnlessSet) {
  EXPECT_EQ(U8(MPresetStore::GetFolder()), folder_);
  // An empty string takes the setting back, after which the folder is worked out from the home
  // folder.
  MPresetStore::SetFolder(MString());
  EXPECT_EQ(U8(MPresetStore::GetFolder()), Home() + "/.config/Quorvane");
}

TEST_F(MPresetStoreTest, WritesWholeFilesInTheirFolderAndLeavesNoTemporary) {
  auto root = Parse("<Xpresets><preset name=\"a\"/></Xpresets>");
  const std::string path = Home() + "/new/folder/Xpresets.xml";  // folders made on the way
  MPresetStore::Write(*root, Text(path));
  EXPECT_EQ(TempHome::ReadFile(path),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Xpresets>\n\t<preset name=\"a\"/>\n</Xpresets>\n");

  auto other = Parse("<Xpresets/>");
  MPresetStore::Write(*other, Text(path));  // replaces the old file
  // The new document is shorter than the old one, so comparing the whole contents also shows that
  // no tail of the old file remains.
  EXPECT_EQ(TempHome::ReadFile(path), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Xpresets/>\n");
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Home() + "/new/folder")) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

TEST_F(MPresetStoreTest, FailedWriteLeavesTheTargetAndNoTemporary) {
  // A folder in the file's place cannot be replaced by a file.
  const std::string path = FolderPath("Ypresets.xml");
  // The inner folder makes the target non-empty, and finding it again afterwards proves that the
  // failed write removed nothing.
  std::filesystem::create_directories(path + "/keep");
  auto root = Parse("<Ypresets/>");
  try {
    MPresetStore::Write(*root, Text(path));
    ADD_FAILURE() << "no exception";
  } catch (const MException& e) {
    EXPECT_EQ(e.GetCode(), 257);
    // Only the start of the message is fixed; more text may follow it.
    EXPECT_EQ(U8(e.GetMessage()).rfind("File \"" + path + "\" could not be created.", 0), 0u) << U8(e.GetMessage());
  }
  EXPECT_TRUE(std::filesystem::is_directory(path + "/keep"));
  EXPECT_EQ(Entries(), std::vector<std::string>{"Ypresets.xml"});
}

TEST_F(MPresetStoreTest, ReadTellsMissingFromUnreadable) {
  MXMLItem root(MString("Zpresets"));
  EXPECT_EQ(MPresetStore::Read(Text(FolderPath("none.xml")), root), MPresetStore::ReadResult::kMissing);

  const struct {
    const char* contents;
  } unreadable[] = {{""}, {"not xml"}, {"<r><preset name=\"a\"/>"}, {"<r><preset name=\"a\"></r>"}};
  for (const auto& c : unreadable) {
    WriteText(FolderPath("bad.xml"), c.contents);
    EXPECT_EQ(MPresetStore::Read(Text(FolderPath("bad.xml")), root), MPresetStore::ReadResult::kUnreadable)
        << c.contents;
    // The last two cases contain a preset before the error, so an empty root shows that nothing
    // half read is handed out. The same root goes through all the rounds.
    EXPECT_EQ(Dump(root), "Zpresets{}\"\"()") << c.contents;  // empty, named as before
  }

  WriteText(FolderPath("good.xml"), "<?xml version=\"1.0\"?><Other a=\"1\"><preset name=\"a\"/></Other>");
  EXPECT_EQ(MPresetStore::Read(Text(FolderPath("good.xml")), root), MPresetStore::ReadResult::kLoaded);
  EXPECT_EQ(Dump(root), "Other{a=1}\"\"(preset{name=a}\"\"())");  // the file's root name is kept
}

TEST_F(MPresetStoreTest, SetAsideKeepsTheBytesUnderFreeNames) {
  const std::string path = FolderPath("Wpresets.xml");
  WriteText(path, "first broken");
  // The first free name is taken: ".broken", then ".broken1" once the former exists, so an earlier
  // broken file is not overwritten.
  EXPECT_EQ(U8(MPresetStore::SetAside(Text(path))), path + ".broken");
  WriteText(path, "second broken");
  EXPECT_EQ(U8(MPresetStore::SetAside(Text(path))), path + ".broken1");
  EXPECT_EQ(TempHome::ReadFile(path + ".broken"), "first broken");
  EXPECT_EQ(TempHome::ReadFile(path + ".broken1"), "second broken");
  // The file was moved, not copied, which leaves its old place free for a new one.
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
