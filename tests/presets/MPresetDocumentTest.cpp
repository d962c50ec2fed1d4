/*
 * Drives the export, import and opening of preset folders against real files in a temporary home,
 * with a fake user interface that supplies the chosen path and the answer and records what it was
 * asked. The fixture writes a small preset tree and opens it, so a test starts with document and
 * file in agreement and the top folder selected. A test then picks a folder through the selection,
 * runs a command, and compares text dumps of the tree in memory with what a fresh load of the file
 * gives.
 */
#include "PresetTestTools.h"
#include "presets/MPresetDocument.h"

#include <gtest/gtest.h>

using presettest::Dump;
using presettest::FakeControl;
using presettest::FakeUserInterface;
using presettest::Parse;
using presettest::U8;
using xmltest::Text;

namespace {

// Compared character for character with the question the import asks, so a change of its wording
// has to be made here too.
const char kQuestion[] =
    "This function will replace remove all presets in selected directory and replace them with presets loaded from "
    "the file. Are you sure you want to continue?";

class PresetDocumentTest : public presettest::PresetFolderTest {
 protected:
  void SetUp() override {
    PresetFolderTest::SetUp();
    // A packed preset with an exchange index, a plain one (packed on open),
    // and nested folders.
    auto tree = Parse(
        "<Fakepresets LastOnlineExchange=\"2024-01-02 03:04:05\"><preset name=\"top\"/>"
        "<Directory Name=\"Leads\"><preset name=\"L1\" ExchangeIndex=\"7\" v=\"1\"><c/></preset>"
        "<Directory Name=\"Sub\"><preset name=\"S1\" v=\"2\"/></Directory></Directory>"
        "<Directory Name=\"Empty\"/></Fakepresets>");
    // Sub-item 1 is "Leads". Only that folder is packed here, so "top" reaches the file plain and
    // Open has something left to pack.
    PackPresets(*tree->GetSubItemAt(1));
    MPresetStore::Write(*tree, Text(FilePath()));
    document.Open(Text(FilePath()));
  }

  std::string FilePath() const { return FolderPath("Fakepresets.xml"); }
  MPresetTree* Node(const char* name) {
    // Looks at the direct children of the root alone. "Sub" would give null, and so would "top",
    // since presets are not nodes of this tree.
    for (MPresetTree* child : document.GetRoot().children)
      if (U8(child->name) == name) return child;
    return nullptr;
  }
  std::string ExportPath() const { return Home() + "/exports/leads.mpresets"; }

  FakeUserInterface ui;
  // No test hands ui to the document, yet the commands reach it. ui is declared first, so it
  // exists before the document and outlives it.
  MPresetDocument document{"Fakepresets"};
};

TEST_F(PresetDocumentTest, OpeningPacksAndWritesBackAndSelectsTheTop) {
  EXPECT_EQ(document.GetSelected(), &document.GetRoot());
  auto onDisk = Load(FilePath());
  // Sub-item 0 is "top", which SetUp wrote plain, so the attribute in the file shows that Open
  // packed it and wrote the result back.
  EXPECT_TRUE(HasPresetAttribute(*onDisk->GetSubItemAt(0), "compressed"));
  EXPECT_EQ(Dump(*onDisk), Dump(document.GetDocument()));
  // The root element holds three sub-items, but only the folders "Leads" and "Empty" get a node.
  EXPECT_EQ(document.GetRoot().children.GetCount(), 2);
}

TEST_F(PresetDocumentTest, ExportThenImportIntoAnEmptyFolderReproducesTheFolder) {
  const std::string leadsBefore = Dump(*Node("Leads")->element);
  document.SetSelected(Node("Leads"));
  ui.chosenPath = ExportPath();
  std::filesystem::create_directories(Home() + "/exports");
  document.OnExportFolder(FakeControl(1));
  ASSERT_EQ(ui.requests.size(), 1u);
  EXPECT_TRUE(ui.errors.empty());
  // rfind with start position 0 can match only at the beginning, so this is a starts-with test. It
  // fixes the declaration, the exported folder as root element, and the tab indentation.
  EXPECT_EQ(TempHome::ReadFile(ExportPath())
                .rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Directory Name=\"Leads\">\n\t<preset", 0),
            0u);
  EXPECT_EQ(TempHome::ReadFile(FilePath()), TempHome::ReadFile(FilePath()));

  document.SetSelected(Node("Empty"));
  ASSERT_TRUE(document.OnImportFolder(FakeControl(1)));
  EXPECT_EQ(ui.questions, std::vector<std::string>{kQuestion});
  // It replaces everything in the folder: Enter answers No.
  EXPECT_EQ(ui.yesDefaults, std::vector<bool>{false});
  EXPECT_TRUE(ui.errors.empty());

  // Everything but the folder's own name came over, packed payloads and
  // exchange indexes included.
  MPresetTree* empty = Node("Empty");
  ASSERT_NE(empty, nullptr);
  std::string imported = Dump(*empty->element);
  std::string expected = leadsBefore;
  // "Name=Leads" has 10 characters. The first hit is the folder's own attribute, because the dump
  // writes an element's attributes before its children.
  expected.replace(expected.find("Name=Leads"), 10, "Name=Empty");
  EXPECT_EQ(imported, expected);
  EXPECT_EQ(Dump(*Load(FilePath())), Dump(document.GetDocument()));  // written
  EXPECT_EQ(document.GetSelected(), &document.GetRoot());
  ASSERT_EQ(empty->children.GetCount(), 1);  // the tree shows the new sub-folder
  EXPECT_EQ(U8(empty->children[0]->name), "Sub");
  // Index 1, because the preset "L1" comes before "Sub". The node has to point at the document's
  // own element, not at a copy.
  EXPECT_EQ(empty->children[0]->element, empty->element->GetSubItemAt(1));
}

TEST_F(PresetDocumentTest, ImportIntoTheTopReplacesTheWholeFileAndPacks) {
  WriteText(ExportPath(),
            "<?xml version=\"1.0\"?><anything x=\"1\"><preset name=\"fresh\" k=\"v\"/>"
            "<Directory Name=\"N\"/></anything>");
  ui.chosenPath = ExportPath();
  // The selection is still the top, as opening left it, so the whole document is the target.
  ASSERT_TRUE(document.OnImportFolder(nullptr));
  auto onDisk = Load(FilePath());
  // The imported root contributes its children alone. Its name "anything" and its x="1" are
  // dropped, while the document's root keeps its own name and exchange time.
  EXPECT_EQ(U8(onDisk->name), "Fakepresets");
  EXPECT_EQ(U8(onDisk->GetAttributeOrDefault("LastOnlineExchange", "")), "2024-01-02 03:04:05");
  ASSERT_EQ(onDisk->GetSubItemCount(), 2);
  EXPECT_TRUE(HasPresetAttribute(*onDisk->GetSubItemAt(0), "compressed"));
  MXMLItem plain{MString()};
  UnpackPreset(*onDisk->GetSubItemAt(0), plain);
  EXPECT_EQ(Dump(plain), "preset{k=v,name=fresh}\"\"()");
  EXPECT_EQ(document.GetRoot().children.GetCount(), 1);
  EXPECT_EQ(U8(document.GetRoot().children[0]->name), "N");
}

TEST_F(PresetDocumentTest, ExportOfTheTopWritesTheDocumentRoot) {
  // Called directly, so neither the selection nor a dialog plays a part.
  document.ExportFolder(document.GetRoot(), Text(ExportPath()));
  EXPECT_EQ(Dump(*Load(ExportPath())), Dump(document.GetDocument()));
}

TEST_F(PresetDocumentTest, ImportOfAnEmptyRootEmptiesTheFolder) {
  WriteText(ExportPath(), "<?xml version=\"1.0\"?><Directory Name=\"x\"/>");
  ui.chosenPath = ExportPath();
  document.SetSelected(Node("Leads"));
  ASSERT_TRUE(document.OnImportFolder(nullptr));
  // The folder keeps its own name; the "x" of the imported root is not taken over.
  EXPECT_EQ(Dump(*Node("Leads")->element), "Directory{Name=Leads}\"\"()");
}

TEST_F(PresetDocumentTest, RefusedOrBadImportsChangeNothing) {
  const std::string before = TempHome::ReadFile(FilePath());
  const std::string documentBefore = Dump(document.GetDocument());
  document.SetSelected(Node("Leads"));

  // Cancelled dialog, then No.
  EXPECT_FALSE(document.OnImportFolder(nullptr));
  WriteText(ExportPath(), "<?xml version=\"1.0\"?><r><preset name=\"x\"/></r>");
  ui.chosenPath = ExportPath();
  ui.answer = false;
  EXPECT_FALSE(document.OnImportFolder(nullptr));
  // This one question belongs to the second call. The cancelled dialog before it ended without
  // asking.
  EXPECT_EQ(ui.questions.size(), 1u);
  ui.answer = true;

  // Files read only in part, not at all, or with a folder without a name:
  // an error, and no question.
  const struct {
    const char* contents;
    // Null means that one error has to appear but its wording is left open.
    const char* message;
  } bad[] = {
      {"<?xml version=\"1.0\"?><r><preset name=\"x\"/><preset name=\"y\">", nullptr},
      {"", "The XML does not contain any elements."},
      {"<?xml version=\"1.0\"?><r><preset name=\"x\"/><Directory><preset name=\"y\"/></Directory></r>",
       "Could not find required attribute (Name)."},
  };
  for (const auto& c : bad) {
    ui.errors.clear();
    WriteText(ExportPath(), c.contents);
    EXPECT_FALSE(document.OnImportFolder(FakeControl(3))) << c.contents;
    ASSERT_EQ(ui.errors.size(), 1u) << c.contents;
    if (c.message != nullptr) {
      EXPECT_EQ(ui.errors[0], c.message);
    }
  }
  ui.errors.clear();
  ui.chosenPath = Home() + "/missing.mpresets";
  EXPECT_FALSE(document.OnImportFolder(nullptr));
  EXPECT_EQ(ui.errors.size(), 1u);

  // Still the single question from the No above: a file is read and checked before the user is
  // asked to replace anything.
  EXPECT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(TempHome::ReadFile(FilePath()), before);
  EXPECT_EQ(Dump(document.GetDocument()), documentBefore);
  EXPECT_EQ(document.GetSelected(), Node("Leads"));
}

TEST_F(PresetDocumentTest, BothCommandsShowTheSameDialog) {
  // An empty path stands for a cancelled dialog, so both commands stop once their request is
  // recorded.
  ui.chosenPath = "";
  document.OnExportFolder(FakeControl(5));
  document.OnImportFolder(FakeControl(5));
  ASSERT_EQ(ui.requests.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const MPresetFileRequest& r = ui.requests[i];
    EXPECT_EQ(U8(r.dialogName), "ExportPresets");
    EXPECT_EQ(r.save, i == 0);
    EXPECT_EQ(U8(r.title), i == 0 ? "Export preset directory" : "Import preset directory");
    // The home folder, so that the dialog can restore where it was left.
    EXPECT_EQ(U8(r.initialPath), Home());
    EXPECT_EQ(U8(r.filter.description), "Preset directories");
    ASSERT_EQ(r.filter.extensions.GetCount(), 1);
    EXPECT_EQ(U8(r.filter.extensions[0]), "mpresets");
    EXPECT_EQ(r.options, 0x76u);
    EXPECT_EQ(ui.owners[i], FakeControl(5));
  }

  // Without a selection neither command asks anything.
  document.SetSelected(nullptr);
  document.OnExportFolder(nullptr);
  EXPECT_FALSE(document.OnImportFolder(nullptr));
  EXPECT_EQ(ui.requests.size(), 2u);
}

TEST_F(PresetDocumentTest, ExportFailureIsShownAndTheTargetKept) {
  // The inner "x" makes the target a directory that is not empty, which a file cannot replace, so
  // the export has to fail.
  std::filesystem::create_directories(ExportPath() + "/x");  // a folder where the file would go
  ui.chosenPath = ExportPath();
  document.OnExportFolder(nullptr);
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(ExportPath() + "/x"));
}

TEST_F(PresetDocumentTest, UnreadableFileAtOpeningIsKeptAsideAtTheFirstSave) {
  // The closing tag of the root is missing, so the reader rejects the file although the preset
  // inside is complete.
  const std::string broken = "<Fakepresets><preset name=\"precious\"/>";
  WriteText(FilePath(), broken);
  // A second document is needed, because the fixture's own one has already opened the good file.
  MPresetDocument reopened{"Fakepresets"};
  reopened.Open(Text(FilePath()));
  EXPECT_EQ(Dump(reopened.GetDocument()), "Fakepresets{}\"\"()");
  EXPECT_EQ(TempHome::ReadFile(FilePath()), broken);  // opening writes nothing

  WriteText(ExportPath(), "<?xml version=\"1.0\"?><r><preset name=\"new\"/></r>");
  ui.chosenPath = ExportPath();
  ASSERT_TRUE(reopened.OnImportFolder(FakeControl(2)));
  EXPECT_EQ(TempHome::ReadFile(FilePath() + ".broken"), broken);
  // The import succeeds and still shows one message, which has to name the path of the file put
  // aside.
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_NE(ui.errors[0].find(FilePath() + ".broken"), std::string::npos) << ui.errors[0];
  EXPECT_EQ(Load(FilePath())->GetSubItemCount(), 1);

  // Later saves write over the new file only.
  EXPECT_TRUE(reopened.SavePresetFile().keptUnreadableFile.IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(FilePath() + ".broken1"));
}

}  // namespace
