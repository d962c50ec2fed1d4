// The adapter's editor contents as the product installs them: the moment
// the plug-in's editor is made, its caption shows the preset bar of the
// whole plug-in's presets, whose arrows step those presets; the body holds
// the user controls, the parameter panel over the effect and the rows of
// driver buttons; releasing the controls lets the panel and the meters go.
// On the off-screen backend in a fresh home.

#include "adapter/editor/AdapterEditorFixture.h"
#include "adapter/editor/MAdapterEditorContentsHalf.h"
#include "adapter/editor/MPluginParametersExt.h"
#include "controls/buttons/MCaptionButton.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "presets/MPresetStore.h"
#include "streams/MEncoding.h"
#include "streams/xml/MXMLItem.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace vellisant::test;

class AdapterEditorContentsTest : public AdapterEditorFixture {};

TEST_F(AdapterEditorContentsTest, TheMadeEditorsCaptionShowsThePluginsPresetBar) {
  ASSERT_TRUE(adapter->CreateEditor());
  MAudioPlugin::MEditor* editor = GetPluginEditor(*adapter);
  ASSERT_NE(editor, nullptr);
  std::vector<std::string> shown;
  for (MCaptionButton* b : Buttons(*editor))
    shown.push_back(ToUTF8String(b->name) + ((b->flags & MCaptionButton::kGapBefore) != 0 ? ":1" : ":0"));
  // The toolbar's own buttons follow the preset bar.
  EXPECT_EQ(shown,
            (std::vector<std::string>{"presetbutton:0", "presetprevious:0", "presetnext:1", "Bypass:0", "Panic:0"}));

  // The arrows step the plug-in's own presets.
  MXMLItem root(adapter->pluginPresets.GetRootName());
  for (int i = 0; i < 3; ++i) new MXMLItem(&root, "preset");
  MPresetStore::Write(root, adapter->pluginPresets.GetPresetsFilePath());
  MCaptionButton* next = Buttons(*editor)[2];
  next->onClick.Fire(MOnItemParams<MCaptionButton*>{nullptr, nullptr, next});
  EXPECT_EQ(adapter->pluginPresets.GetCurrentPreset(), 1);

  // A rebuilt editor has the bar and the toolbar once.
  ASSERT_TRUE(adapter->RecreateEditor());
  EXPECT_EQ(Buttons(*GetPluginEditor(*adapter)).size(), 5u);
}

class ContentsTest : public AdapterEditorFixture {};

TEST_F(ContentsTest, TheBodyHoldsTheUserControlsOverTheParameterPanelAndTheDriverRows) {
  MAudioPlugin::MEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(ChildIds(*editor), (std::vector<std::string>{"UserControls", "PluginParametersContainer"}));
  auto* container = static_cast<MControl*>(editor->children.GetAt(1));
  EXPECT_EQ(ChildIds(*container), (std::vector<std::string>{"MainPluginParameters", "MultiParameters", "LFOs"}));
  EXPECT_EQ(adapter->userControls, editor->children.GetAt(0));
  EXPECT_EQ(adapter->multiParameterButtons, container->children.GetAt(1));
  EXPECT_EQ(adapter->modulatorButtons, container->children.GetAt(2));

  auto* panel = dynamic_cast<MPluginParametersExt*>(adapter->parameterPanel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel, container->children.GetAt(0));
  EXPECT_EQ(panel->GetHost(), adapter->GetEffectHost());
  EXPECT_EQ(panel->effect, adapter->GetEffect());
  EXPECT_NE(panel->GetParameterControl(0), nullptr);  // one control per visible parameter

  // The panel's automation goes to the host through the adapter's wrappers.
  BypassRecordingHost host;
  adapter->hostAdapter = &host;
  int32_t wrapped = 0;
  while (wrapped < adapter->GetEffect()->info.parameterCount && adapter->wrapperTable.Find(wrapped) == nullptr)
    ++wrapped;
  ASSERT_LT(wrapped, adapter->GetEffect()->info.parameterCount);
  MAudioPlugin::AutomationAdapter* wrapper = adapter->wrapperTable.Find(wrapped);
  panel->SendParameterAutomation(wrapped);
  std::vector<int32_t> expected;
  for (int32_t local = 0; local < wrapper->count; ++local) expected.push_back(wrapper->firstIndex + local);
  EXPECT_EQ(host.automated, expected);
  host.automated.clear();
  panel->SendParameterAutomation(100000);  // no wrapper
  EXPECT_TRUE(host.automated.empty());
  adapter->hostAdapter = nullptr;
}

class FedMeter : public MAdapterPeakMeter {
 public:
  void SetSampleRate(const double*) override {}
  void SetChannelCount(int32_t) override {}
  void ResetLevels() override {}
  void InitGUI() override {}
  void AddLevel(int32_t, double, int32_t) override { ++feeds; }
  void AddSamples(int32_t, const float*, int32_t) override { ++feeds; }
  void UpdateDisplay() override {}
  int32_t feeds = 0;
};

class BoundPanel : public MAdapterTopPanel {
 public:
  void InvalidateMeters() override {}
  void UpdateMeterLayout() override {}
  void ApplyActivePresetsEdit(bool) override {}
  void RefreshSelector() override {}
};

TEST_F(ContentsTest, ReleasedControlsDetachThePanelAndFeedNoMeter) {
  MAudioPlugin::MEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  auto* panel = dynamic_cast<MPluginParameters*>(adapter->parameterPanel);
  ASSERT_NE(panel, nullptr);
  FedMeter meter;
  BoundPanel top;
  adapter->meters[MEffectAdapterLayer::InputMeter] = &meter;
  adapter->topPanel = &top;
  std::vector<float> l(64, 0.5f), r(64, 0.5f);
  float* in[MAudioPlugin::kChannelSlots] = {l.data(), r.data()};
  adapter->PrepareForProcessing(in, 64);
  ASSERT_GT(meter.feeds, 0);  // bound and fed while the editor lives

  adapter->ReleaseEditorControls();
  EXPECT_EQ(panel->GetHost(), nullptr);
  EXPECT_FALSE(adapter->MetersActive());
  meter.feeds = 0;
  adapter->PrepareForProcessing(in, 64);
  EXPECT_EQ(meter.feeds, 0);
  for (const void* link :
       {static_cast<const void*>(adapter->bypassButton), static_cast<const void*>(adapter->panicButton),
        static_cast<const void*>(adapter->toolbarBody), static_cast<const void*>(adapter->userControls),
        static_cast<const void*>(adapter->parameterPanel), static_cast<const void*>(adapter->multiParameterButtons),
        static_cast<const void*>(adapter->modulatorButtons),
        static_cast<const void*>(adapter->pluginPresets.GetView())})
    EXPECT_EQ(link, nullptr);
  adapter->DestroyEditor();

  // A preset step after the editor went updates nothing that is gone.
  MXMLItem root(adapter->pluginPresets.GetRootName());
  for (int i = 0; i < 2; ++i) new MXMLItem(&root, "preset");
  MPresetStore::Write(root, adapter->pluginPresets.GetPresetsFilePath());
  adapter->RequestPresetStep(1);
  EXPECT_TRUE(adapter->ServicePendingPresetStep());
}

TEST_F(ContentsTest, ClosingTheEditorDeletesAnOpenModulatorWindowAndReopeningStartsWithout) {
  struct Window : MObject {
    explicit Window(int32_t& count) : count(count) { ++count; }
    ~Window() override { --count; }
    int32_t& count;
  };
  ASSERT_NE(OpenEditor(), nullptr);
  adapter->SetEditorOpened(true);
  int32_t alive = 0;
  adapter->modulatorEditorHolders[0].Set(new Window(alive), true);
  adapter->modulatorEditors[0] = adapter->modulatorEditorHolders[0].Get();
  adapter->SetEditorOpened(false);
  adapter->DestroyEditor();
  EXPECT_EQ(alive, 0);
  ASSERT_NE(OpenEditor(), nullptr);
  adapter->SetEditorOpened(true);
  EXPECT_EQ(adapter->modulatorEditors[0], nullptr);
  EXPECT_EQ(adapter->modulatorEditorHolders[0].Get(), nullptr);
}

}  // namespace
