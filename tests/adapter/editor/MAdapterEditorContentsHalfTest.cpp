// The adapter's editor contents as the product installs them: the moment
// the plug-in's editor is made, its caption shows the preset bar of the
// whole plug-in's presets, whose arrows step those presets; on the
// off-screen backend in a fresh home.

#include "adapter/FlangerAdapterFixture.h"
#include "adapter/editor/MAdapterEditorContentsHalf.h"
#include "controls/buttons/MCaptionButton.h"
#include "display/offscreen/offscreen_backend.h"
#include "graphics/base/TestStyle.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "presets/MPresetStore.h"
#include "streams/MEncoding.h"
#include "streams/module/MModuleInstance.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/MWindowsModule.h"
#include "windowing/WindowSystemFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace vellisant::test;

void MakeOffscreenContext(MModule* module) {
  auto* system = new DispatchRecordingWindowSystem(new vellisant::platform::offscreen_backend);
  MWindows::CreateInstance(module, new TestStyle, system);
}

class AdapterEditorContentsTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    InstallPluginEditor();
    InstallAdapterEditorContents();
    SetModuleFactory([]() -> MModule* { return new MWindowsModule; });
    MCreateModuleInstance();
    ASSERT_NE(GetModuleInstance(), nullptr);
    GetModuleInstance()->SetName("Vellisant");
    MPluginEditorHalf::SetContextMaker(&MakeOffscreenContext);
    MPresetStore::SetFolder(MString::CreateCopy((Home() + "/presets").c_str()));
    adapter = std::make_unique<FlangerAdapter>();
  }
  void TearDown() override {
    adapter.reset();
    DeleteModuleInstance();
    if (MWindows::GetInstance() != nullptr) {
      delete MWindows::GetInstance();
      MWindows::SetInstance(nullptr);
    }
    MPresetStore::SetFolder(MString());
    MPluginEditorHalf::SetContextMaker(nullptr);
    SetModuleFactory(nullptr);
    TempHome::TearDown();
  }

  std::vector<MCaptionButton*> Buttons(MControl& control) const {
    std::vector<MCaptionButton*> buttons;
    for (int32_t i = 0; i < control.ownedObjects.GetCount(); ++i)
      if (auto* b = dynamic_cast<MCaptionButton*>(control.ownedObjects.GetAt(i))) buttons.push_back(b);
    return buttons;
  }

  std::unique_ptr<FlangerAdapter> adapter;
};

TEST_F(AdapterEditorContentsTest, TheMadeEditorsCaptionShowsThePluginsPresetBar) {
  ASSERT_TRUE(adapter->CreateEditor());
  MAudioPlugin::MEditor* editor = GetPluginEditor(*adapter);
  ASSERT_NE(editor, nullptr);
  std::vector<std::string> shown;
  for (MCaptionButton* b : Buttons(*editor))
    shown.push_back(ToUTF8String(b->name) + ((b->flags & MCaptionButton::kGapBefore) != 0 ? ":1" : ":0"));
  EXPECT_EQ(shown, (std::vector<std::string>{"presetbutton:0", "presetprevious:0", "presetnext:1"}));

  // The arrows step the plug-in's own presets.
  MXMLItem root(adapter->pluginPresets.GetRootName());
  for (int i = 0; i < 3; ++i) new MXMLItem(&root, "preset");
  MPresetStore::Write(root, adapter->pluginPresets.GetPresetsFilePath());
  MCaptionButton* next = Buttons(*editor)[2];
  next->onClick.Fire(MOnItemParams<MCaptionButton*>{nullptr, nullptr, next});
  EXPECT_EQ(adapter->pluginPresets.GetCurrentPreset(), 1);

  // A rebuilt editor has the bar once.
  ASSERT_TRUE(adapter->RecreateEditor());
  EXPECT_EQ(Buttons(*GetPluginEditor(*adapter)).size(), 3u);
}

}  // namespace
