// Feeds arbitrary bytes as the settings document of the adapter over one
// flanger (modulators, multi-parameters, controllers), as a preset or a
// host's state brings it.

#include "FuzzHome.h"
#include "SettingsFuzz.h"
#include "adapter/CreateEffectParameterWrappers.h"
#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "effect/OndrelAudioEffectPlugin.h"
#include "modulation/MAudioEffectPluginHost.h"
#include "plugin/MPluginSystem.h"

namespace {

// The adapter over one flanger, as a single-band product builds it.
class FlangerAdapter : public MAudioEffectPluginToAudioPluginAdapter {
 public:
  FlangerAdapter() {
    MAudioEffectPluginHost::Create(&system, "band", &OndrelAudioEffectPluginInterface, host);
    MPluginCallArgs args;
    effect = ResultToPointer<OndrelAudioEffectPlugin>(host->SendCommand(MPlugin::CommandGetObject, args));
    CreateEffectParameters();
    CreateModulatorParameters();
    CreateMultiParameterParameters();
    CreateControllerParameters();
    IndexAutomationAdapters();
  }
  ~FlangerAdapter() override {
    ClearAutomationAdapters();
    delete host;
  }
  void CreateEffectParameters() override {
    CreateEffectParameterWrappers(effectState, *host, *effect, wrapperTable, &panel, MString());
  }

  MPluginSystem system;
  MAudioEffectPluginHost* host = nullptr;
  OndrelAudioEffectPlugin* effect = nullptr;
  MObject* panel = nullptr;
};

FlangerAdapter* adapter = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseTemporaryHome();
  adapter = new FlangerAdapter;
  adapter->SetSampleRate(48000.0);
  adapter->SetBlockSize(64);
  adapter->SetChannels(2, 2);
  adapter->InitProcessing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzSettings(*adapter, data, size); }
