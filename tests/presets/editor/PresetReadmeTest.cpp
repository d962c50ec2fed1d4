// The README's Presets section against what the preset window offers: its
// table names exactly the buttons of the window's two panes, and the
// section gives the preset file's extension the export and import dialog
// filters by, the presets files of the whole plug-in and of a band, and the
// Ctrl click of the Presets button.

#include "PresetWindowFixture.h"
#include "presets/MPresetDocument.h"
#include "presets/MPresetIds.h"
#include "presets/editor/MPresetBar.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>

namespace vellisant::test {
namespace {

// The section from its heading to the next one.
std::string ReadmePresetsSection() {
  std::ifstream readme(VELLISANT_README_FILE);
  std::string section;
  bool inside = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("## ", 0) == 0) {
      if (inside) break;
      inside = line == "## Presets";
    }
    if (inside) section += line + "\n";
  }
  return section;
}

// Each table row "| Pane: Caption | ..." between the section's markers.
std::set<std::pair<std::string, std::string>> ReadmeButtons(const std::string& section) {
  std::set<std::pair<std::string, std::string>> buttons;
  const std::size_t begin = section.find("<!-- The preset window's buttons");
  const std::size_t end = section.find("<!-- End of the preset window's buttons. -->");
  if (begin == std::string::npos || end == std::string::npos) return buttons;
  std::size_t at = section.find('\n', begin);
  while (at != std::string::npos && at < end) {
    const std::size_t next = section.find('\n', at + 1);
    const std::string line = section.substr(at + 1, next - at - 1);
    at = next;
    if (line.rfind("| ", 0) != 0) continue;
    const std::size_t colon = line.find(": "), bar = line.find(" |", 2);
    if (colon == std::string::npos || bar == std::string::npos || colon > bar) continue;
    buttons.emplace(line.substr(2, colon - 2), line.substr(colon + 2, bar - colon - 2));
  }
  return buttons;
}

TEST_F(PresetWindowTest, TheReadmesPresetsSectionNamesWhatTheWindowOffers) {
  const std::string section = ReadmePresetsSection();
  ASSERT_FALSE(section.empty()) << "no \"## Presets\" section in " << VELLISANT_README_FILE;

  PlainWindow& w = Open();
  std::set<std::pair<std::string, std::string>> offered;
  for (MButton* button : {w.addFolderButton, w.renameButton, w.deleteFolderButton, w.exportButton, w.importButton})
    offered.emplace(Text(w.tree->caption), Text(button->GetContent().GetData().GetText()));
  for (MButton* button : {w.loadButton, w.addPresetButton, w.replaceButton, w.deletePresetButton})
    offered.emplace(Text(w.list->caption), Text(button->GetContent().GetData().GetText()));
  EXPECT_EQ(ReadmeButtons(section), offered);

  const MPresetFileRequest request = MPresetDocument::GetFolderFileRequest(true);
  const std::string extension = Text(request.filter.GetDefaultExtension());
  ASSERT_FALSE(extension.empty());
  EXPECT_NE(section.find("`." + extension + "`"), std::string::npos) << section;
  for (const char* id : {MPresetIds::kPlugin, MPresetIds::kBandSettings})
    EXPECT_NE(section.find("`" + std::string(id) + "presets.xml`"), std::string::npos) << id;
  // The Presets button's help: Ctrl loads a random preset.
  ASSERT_NE(Text(preset_bar::PresetsButtonHelp()).find("<control>Ctrl</control>"), std::string::npos);
  EXPECT_NE(section.find("Ctrl"), std::string::npos);
}

}  // namespace
}  // namespace vellisant::test
