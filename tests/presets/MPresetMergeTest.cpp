/*
 * Covers bringing presets from one tree or file into another, and the move of an old preset file
 * that relies on it. Merging walks both trees by folder, matches names without regard to case,
 * keeps the local entry on a match and stamps the given exchange index on the presets it adds. The
 * returned number of added presets decides whether a destination file is rewritten. For the move
 * there is no separate call: asking the manager for its file path carries it out.
 */
#include "PresetTestTools.h"
#include "presets/MPresetManagerBase.h"
#include "presets/MPresetMerge.h"

#include <gtest/gtest.h>

using presettest::Dump;
using presettest::Parse;
using presettest::U8;

namespace {

// LEAD and soft meet local presets and are dropped, while the folder "pads" is merged into "Pads".
// A folder without a local match is copied with its subfolders and appended after the existing
// entries.
TEST(MergePresetTrees, AddsWhatIsMissingAndChangesNothingLocal) {
  auto local = Parse(
      "<r><preset name=\"Lead\" v=\"local\"/>"
      "<Directory Name=\"Pads\"><preset name=\"Soft\" v=\"local\"/></Directory></r>");
  auto received = Parse(
      "<presets><preset name=\"LEAD\" v=\"remote\"/><preset name=\"Bass\" v=\"remote\"/>"
      "<Directory Name=\"pads\"><preset name=\"soft\" v=\"remote\"/><preset name=\"Warm\"/></Directory>"
      "<Directory Name=\"New\"><preset name=\"N1\"/><preset name=\"N2\" ExchangeIndex=\"1\"/>"
      "<Directory Name=\"Deep\"><preset name=\"N3\"/></Directory></Directory></presets>");

  // Only presets count, not the folders New and Deep. N2 arrives with index 1 and has it replaced
  // by 12.
  EXPECT_EQ(MergePresetTrees(*local, *received, 12), 5);  // Bass, Warm, N1, N2, N3

  EXPECT_EQ(Dump(*local),
            "r{}\"\"("
            "preset{name=Lead,v=local}\"\"() "
            "Directory{Name=Pads}\"\"(preset{name=Soft,v=local}\"\"() preset{ExchangeIndex=12,name=Warm}\"\"()) "
            "preset{ExchangeIndex=12,name=Bass,v=remote}\"\"() "
            "Directory{Name=New}\"\"(preset{ExchangeIndex=12,name=N1}\"\"() preset{ExchangeIndex=12,name=N2}\"\"() "
            "Directory{Name=Deep}\"\"(preset{ExchangeIndex=12,name=N3}\"\"())))");
}

TEST(MergePresetTrees, ManyNamesInOneFolderAreAllFound) {
  // Enough names that every bucket holds several, in both indexes.
  std::string local = "<r>";
  std::string received = "<r>";
  // Local names carry the even numbers 0 to 198 and received ones run from 0 to 99 in the other
  // case, so 50 of them match and 50 are new.
  for (int i = 0; i < 100; ++i) {
    local += "<preset name=\"p" + std::to_string(i * 2) + "\"/>";
    received += "<preset name=\"P" + std::to_string(i) + "\"/>";
    if (i < 30) {
      local += "<Directory Name=\"d" + std::to_string(i * 2) + "\"/>";
      received += "<Directory Name=\"D" + std::to_string(i) + "\"><preset name=\"x\"/></Directory>";
    }
  }
  auto destination = Parse(local + "</r>");
  auto source = Parse(received + "</r>");
  // 50 odd preset names are new; 15 even folders merge their "x" in, 15
  // odd ones are copied whole.
  EXPECT_EQ(MergePresetTrees(*destination, *source, 0), 50 + 15 + 15);
  // Counts the root's direct children only. The 15 "x" presets merged into existing folders are
  // therefore missing from this sum, though they are in the one above.
  EXPECT_EQ(destination->GetSubItemCount(), 100 + 30 + 50 + 15);
}

// A received preset without a name cannot be matched, so the merge throws instead of adding or
// skipping it.
TEST(MergePresetTrees, MissingNamesThrow) {
  auto local = Parse("<r><preset name=\"a\"/></r>");
  auto received = Parse("<r><preset/></r>");
  EXPECT_EQ(presettest::MessageOf([&] { MergePresetTrees(*local, *received, 0); }),
            "Could not find required attribute (name).");
}

// With false only a and d are stamped, since b already has an index; with true b is overwritten as
// well, making 3. The element "Preset" is passed over both times, because element names, unlike
// preset names in a merge, must match in case.
TEST(SetExchangeIndex, AllOrOnlyThoseWithoutAndExactNames) {
  auto folder = Parse(
      "<Directory Name=\"f\"><preset name=\"a\"/><preset name=\"b\" ExchangeIndex=\"3\"/>"
      "<Preset name=\"c\"/><Directory Name=\"g\"><preset name=\"d\"/></Directory></Directory>");
  EXPECT_EQ(SetExchangeIndex(*folder, false, "9"), 2);
  EXPECT_EQ(U8(folder->GetSubItemAt(0)->GetAttributeOrDefault("ExchangeIndex", "")), "9");
  EXPECT_EQ(U8(folder->GetSubItemAt(1)->GetAttributeOrDefault("ExchangeIndex", "")), "3");
  EXPECT_EQ(U8(folder->GetSubItemAt(2)->GetAttributeOrDefault("ExchangeIndex", "-")), "-");
  EXPECT_EQ(U8(folder->GetSubItemAt(3)->GetSubItemAt(0)->GetAttributeOrDefault("ExchangeIndex", "")), "9");
  EXPECT_EQ(SetExchangeIndex(*folder, true, "5"), 3);
  EXPECT_EQ(U8(folder->GetSubItemAt(1)->GetAttributeOrDefault("ExchangeIndex", "")), "5");
}

class MergePresetFilesTest : public presettest::PresetFolderTest {};

// The hand-written destination lacks the line breaks and indentation the writer produces, so even
// a rewrite with the same content would change its bytes and be noticed.
TEST_F(MergePresetFilesTest, WritesTheDestinationOnlyWhenSomethingWasAdded) {
  const std::string destination = FolderPath("d.xml");
  const std::string source = FolderPath("s.xml");
  WriteText(destination, "<?xml version=\"1.0\"?><dpresets><preset name=\"a\"/></dpresets>");
  WriteText(source, "<?xml version=\"1.0\"?><x><preset name=\"A\"/></x>");
  const std::string before = TempHome::ReadFile(destination);
  EXPECT_EQ(MergePresetFiles(xmltest::Text(destination), xmltest::Text(source), 0), 0);
  EXPECT_EQ(TempHome::ReadFile(destination), before);

  WriteText(source, "<?xml version=\"1.0\"?><x><preset name=\"b\"/></x>");
  // One added preset causes the whole file to be written out. The destination's root name stays
  // and the source's is ignored.
  EXPECT_EQ(MergePresetFiles(xmltest::Text(destination), xmltest::Text(source), 0), 1);
  EXPECT_EQ(TempHome::ReadFile(destination),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<dpresets>\n\t<preset name=\"a\"/>\n"
            "\t<preset ExchangeIndex=\"0\" name=\"b\"/>\n</dpresets>\n");
}

// Uses the base manager, since finding and moving the file needs no subject. The old location is
// the folder above the current one.
class PresetFileMoveTest : public presettest::PresetFolderTest {
 protected:
  MPresetManagerBase manager;
  void SetUp() override {
    PresetFolderTest::SetUp();
    manager.SetId("MModulator");
  }
};

TEST_F(PresetFileMoveTest, OldFileIsMergedIntoTheNewOneAndDeleted) {
  WriteText(AbovePath("MModulatorpresets.xml"),
            "<?xml version=\"1.0\"?><MModulatorpresets><preset name=\"old\"/><preset name=\"both\" v=\"old\"/>"
            "</MModulatorpresets>");
  WriteText(FolderPath("MModulatorpresets.xml"),
            "<?xml version=\"1.0\"?><MModulatorpresets><preset name=\"both\" v=\"new\"/></MModulatorpresets>");

  // This query performs the merge. The file in the new place acts as the local side, so "both"
  // keeps its new value and only "old" is added, with exchange index 0.
  EXPECT_EQ(U8(manager.GetPresetsFilePath()), FolderPath("MModulatorpresets.xml"));
  EXPECT_FALSE(std::filesystem::exists(AbovePath("MModulatorpresets.xml")));
  EXPECT_EQ(Dump(*Load(FolderPath("MModulatorpresets.xml"))),
            "MModulatorpresets{}\"\"(preset{name=both,v=new}\"\"() preset{ExchangeIndex=0,name=old}\"\"())");

  const std::string after = TempHome::ReadFile(FolderPath("MModulatorpresets.xml"));
  // The old file is gone by now, so asking again returns the same path and changes nothing.
  EXPECT_EQ(U8(manager.GetPresetsFilePath()), FolderPath("MModulatorpresets.xml"));
  EXPECT_EQ(TempHome::ReadFile(FolderPath("MModulatorpresets.xml")), after);
}

TEST_F(PresetFileMoveTest, FailedMovesLeaveBothFilesAsTheyWere) {
  // No new file yet: the old one waits.
  WriteText(AbovePath("MModulatorpresets.xml"), "<?xml version=\"1.0\"?><r><preset name=\"old\"/></r>");
  // The new path is returned even though no file exists there yet, and the old file is neither
  // renamed nor copied to it.
  EXPECT_EQ(U8(manager.GetPresetsFilePath()), FolderPath("MModulatorpresets.xml"));
  EXPECT_TRUE(std::filesystem::exists(AbovePath("MModulatorpresets.xml")));
  EXPECT_FALSE(std::filesystem::exists(FolderPath("MModulatorpresets.xml")));

  // An old file that does not parse stays; the new one is unchanged.
  WriteText(AbovePath("MModulatorpresets.xml"), "<r><preset name=");
  WriteText(FolderPath("MModulatorpresets.xml"), "<?xml version=\"1.0\"?><r><preset name=\"new\"/></r>");
  const std::string before = TempHome::ReadFile(FolderPath("MModulatorpresets.xml"));
  EXPECT_EQ(U8(manager.GetPresetsFilePath()), FolderPath("MModulatorpresets.xml"));
  // The old file may be deleted only after a successful merge; otherwise its presets would be
  // lost.
  EXPECT_TRUE(std::filesystem::exists(AbovePath("MModulatorpresets.xml")));
  EXPECT_EQ(TempHome::ReadFile(FolderPath("MModulatorpresets.xml")), before);
}

}  // namespace
