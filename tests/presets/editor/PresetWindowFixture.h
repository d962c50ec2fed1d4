#pragma once
// Preset windows of a plain preset type (the recording subject of the
// preset tests) on the off-screen backend with the textured style, their
// presets file in a temporary folder, the window services registered as
// the product registers them.

#include "controls/buttons/MButton.h"
#include "dialogs/DialogAnswers.h"
#include "dialogs/DialogFixture.h"
#include "foundation/threads/MEventProcessor.h"
#include "presets/MPresetStore.h"
#include "presets/PresetTestTools.h"
#include "presets/editor/MPresetWindowServices.h"
#include "presets/editor/MPresetWindowT.h"
#include "streams/MStdFileStream.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/styles/MTexturedStyle.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellisant::test {

using PlainWindow = MPresetWindowT<presettest::FakeSubject>;

class PresetWindowTest : public DialogTest {
 protected:
  void SetUp() override {
    // Before the context exists, as the product's library does it.
    InstallPresetEditor();
    DialogTest::SetUp();
    backend->advance(50000);
    MPresetStore::SetFolder(MString::CreateCopy((Home() + "/presets").c_str()));
    manager.SetId(MString("Fake"));
    manager.SetOwner(&subject);
  }
  void TearDown() override {
    manager.SetPresetWindow(nullptr);
    MPresetStore::SetFolder(MString());
    DialogTest::TearDown();
  }
  // The style of the product's windows: the build's default definition.
  MStyle* MakeStyle() override {
    auto* style = new MTexturedStyle;
    MStdFileStream file(MString(VELLISANT_STYLE_FILE), MStdFileStream::kRead);
    style->Load(file);
    return style;
  }

  std::string FilePath() const { return Home() + "/presets/Fakepresets.xml"; }
  void WriteFile(const std::string& xml) const {
    TempHome::WriteFile("presets/Fakepresets.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + xml);
  }
  std::string ReadPresetsFile() const { return ReadFile(FilePath()); }

  // A window as the opener makes it: held by the manager, shown modeless
  // and laid out.
  PlainWindow& Open() {
    PlainWindow* window = OpenPresetWindow(manager, nullptr);
    Deliver();
    return *window;
  }
  // The posted events (the tree's selection, the list's activation).
  void Deliver() {
    system->SendForceExecuteEvents();
    system->PumpMessages();
  }

  static std::string Caption(const MContentRef& content) {
    return content.IsNull() ? std::string("(none)") : Text(content.GetData().GetText());
  }
  // The tree's rows in display order, each indented by its level.
  static std::vector<std::string> TreeRows(PlainWindow& w) {
    std::vector<std::string> rows;
    for (MPresetTree* it = w.tree->GetFirstItem(); it != nullptr; it = w.tree->GetNextVisibleItem(it))
      rows.push_back(std::string(size_t(it->depth) * 2, ' ') + Caption(it->GetContent()));
    return rows;
  }
  static std::vector<std::string> ListRows(PlainWindow& w) {
    std::vector<std::string> rows;
    for (int32_t i = 0; i < w.list->GetCount(); ++i) rows.push_back(Caption((*w.list->items)[i]->content));
    return rows;
  }
  // The folder node named so (depth first); null when none is.
  static MPresetTree* Folder(PlainWindow& w, const std::string& name) {
    for (MPresetTree* it = w.tree->GetFirstItem(); it != nullptr; it = w.tree->GetNextVisibleItem(it))
      if (Text(it->name) == name) return it;
    return nullptr;
  }
  // The user picks the folder in the tree.
  void Pick(PlainWindow& w, MPresetTree* folder) {
    ASSERT_NE(folder, nullptr);
    w.tree->SetSelected(folder, true);
    Deliver();
  }
  // "1" for every enabled button of the order Rename, folder Delete,
  // Export, Import, folder Add, Load, preset Add, Replace, preset Delete.
  static std::string Enabled(PlainWindow& w) {
    std::string states;
    for (MButton* b : {w.renameButton, w.deleteFolderButton, w.exportButton, w.importButton, w.addFolderButton,
                       w.loadButton, w.addPresetButton, w.replaceButton, w.deletePresetButton})
      states += b->flags.enabled ? '1' : '0';
    return states;
  }

  presettest::FakeSubject subject;
  MPresetManagerT<presettest::FakeSubject> manager;
};

}  // namespace vellisant::test
