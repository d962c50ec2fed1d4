#pragma once
// The adapter over one hosted flanger with its editor on the off-screen
// backend, the toolbar, contents and editor services installed as the
// product installs them, and a host adapter that records what it is told.

#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/editor/MAdapterEditorContentsHalf.h"
#include "controls/buttons/MCaptionButton.h"
#include "display/offscreen/offscreen_backend.h"
#include "effect/OndrelAudioEffectPlugin.h"
#include "graphics/base/TestStyle.h"
#include "modulation/MAudioEffectPluginHost.h"
#include "plugin/MAudioPluginAdapter.h"
#include "plugin/MPluginSystem.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "presets/MPresetStore.h"
#include "streams/MEncoding.h"
#include "streams/module/MModuleInstance.h"
#include "support/TempHome.h"
#include "windowing/MWindowsModule.h"
#include "windowing/WindowSystemFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vellisant::test {

// Records the bypass edits and latency reports the plug-in sends.
class BypassRecordingHost : public MAudioPluginAdapter {
 public:
  void SendAutomation(int32_t index, double) override { automated.push_back(index); }
  void SendBypassAutomation(bool on) override { bypassEdits.push_back(on); }
  void GenerateMIDIEvent(int32_t, const uint8_t (&)[4]) override {}
  void ReportLatency() override { ++latencyReports; }
  bool ChangeEditorSize(const MVector2DT<int32_t>&) override { return true; }

  std::vector<int32_t> automated;
  std::vector<bool> bypassEdits;
  int latencyReports = 0;
};

// The plug-in system outlives the adapter, whose last layer deletes the
// effect's host.
struct PluginSystemHolder {
  MPluginSystem system;
};

class HostedFlangerAdapter : private PluginSystemHolder, public MAudioEffectPluginToAudioPluginAdapter {
 public:
  HostedFlangerAdapter() {
    MAudioEffectPluginHost* host = nullptr;
    MAudioEffectPluginHost::Create(&system, "band", &OndrelAudioEffectPluginInterface, host);
    MPluginCallArgs args;
    auto* effect = ResultToPointer<OndrelAudioEffectPlugin>(host->SendCommand(MPlugin::CommandGetObject, args));
    SetEffectHost(host, effect);
    CreateEffectParameters();
    CreateModulatorParameters();
    CreateMultiParameterParameters();
    CreateControllerParameters();
    IndexAutomationAdapters();
    for (const char* name : {"In L", "In R"}) inputChannelNames.Add(name);
    for (const char* name : {"Out L", "Out R"}) outputChannelNames.Add(name);
  }
  ~HostedFlangerAdapter() override { ClearAutomationAdapters(); }

  // A test may put another lock in place of the second settings lock.
  MSynchronizer& GetSettingsLock() override {
    return settingsLockOverride != nullptr ? *settingsLockOverride
                                           : MAudioEffectPluginToAudioPluginAdapter::GetSettingsLock();
  }
  // Counts the re-initialisations and notes whether one is under way.
  void InitProcessing_LockedPart() override {
    initialising.store(true);
    ++initialisations;
    MAudioEffectPluginToAudioPluginAdapter::InitProcessing_LockedPart();
    initialising.store(false);
  }
  // Counts the calls of the processing per (sub-)block, and those that ran
  // while a re-initialisation was under way.
  void Process(float** inputs, float** outputs, int32_t samples) override {
    ++processCalls;
    if (initialising.load()) ++overlaps;
    MAudioEffectPluginToAudioPluginAdapter::Process(inputs, outputs, samples);
  }

  MSynchronizer* settingsLockOverride = nullptr;
  std::atomic<bool> initialising{false};
  std::atomic<int32_t> initialisations{0};
  std::atomic<int32_t> processCalls{0};
  std::atomic<int32_t> overlaps{0};
};

inline void MakeOffscreenEditorContext(MModule* module) {
  auto* system = new DispatchRecordingWindowSystem(new vellisant::platform::offscreen_backend);
  MWindows::CreateInstance(module, new TestStyle, system);
}

class AdapterEditorFixture : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    InstallPluginEditor();
    InstallAdapterEditorContents();
    SetModuleFactory([]() -> MModule* { return new MWindowsModule; });
    MCreateModuleInstance();
    ASSERT_NE(GetModuleInstance(), nullptr);
    GetModuleInstance()->SetName("Vellisant");
    MPluginEditorHalf::SetContextMaker(&MakeOffscreenEditorContext);
    MPresetStore::SetFolder(MString::CreateCopy((Home() + "/presets").c_str()));
    adapter = std::make_unique<HostedFlangerAdapter>();
    adapter->pluginName = "Vellisant";
    adapter->SetSampleRate(48000.0);
    adapter->SetChannels(2, 2);
    adapter->InitProcessing();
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

  MAudioPlugin::MEditor* OpenEditor() {
    EXPECT_TRUE(adapter->CreateEditor());
    return GetPluginEditor(*adapter);
  }
  static std::vector<MCaptionButton*> Buttons(MControl& control) {
    std::vector<MCaptionButton*> buttons;
    for (int32_t i = 0; i < control.ownedObjects.GetCount(); ++i)
      if (auto* b = dynamic_cast<MCaptionButton*>(control.ownedObjects.GetAt(i))) buttons.push_back(b);
    return buttons;
  }
  static MCaptionButton* Button(MControl& control, const char* name) {
    for (MCaptionButton* b : Buttons(control))
      if (ToUTF8String(b->name) == name) return b;
    return nullptr;
  }
  // A click as the caption delivers it: the button's new state goes to its
  // record first, then the handlers run.
  static void Click(MCaptionButton& button) {
    if (button.IsSwitchable()) button.SetSwitchedOn(!button.IsSwitchedOn());
    button.onClick.Fire(MOnItemParams<MCaptionButton*>{nullptr, nullptr, &button});
  }
  static std::vector<std::string> ChildIds(const MControl& control) {
    std::vector<std::string> ids;
    for (int32_t i = 0; i < control.children.GetCount(); ++i)
      ids.push_back(ToUTF8String(control.children.GetAt(i)->id));
    return ids;
  }

  std::unique_ptr<HostedFlangerAdapter> adapter;
};

}  // namespace vellisant::test
