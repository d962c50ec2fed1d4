// Feeds arbitrary bytes as the settings document of the multiband adapter
// (bands, crossovers and each band's flanger settings), as a preset or a
// host's state brings it.

#include "FuzzHome.h"
#include "SettingsFuzz.h"
#include "effect/OndrelAudioEffectPlugin.h"
#include "multiband/MAudioEffectPluginToAudioPluginMultiBandAdapter.h"
#include "streams/module/MModuleInstance.h"

namespace {

const int32_t kEditorSize[2] = {650, 0};
MAudioEffectPluginToAudioPluginMultiBandAdapter* adapter = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseTemporaryHome();
  MCreateModuleInstance();
  GetModuleInstance()->SetName("Vellisant");
  adapter = new MAudioEffectPluginToAudioPluginMultiBandAdapter;
  adapter->Initialize("Vellisant", "Quorvane", &OndrelAudioEffectPluginInterface, kEditorSize);
  adapter->SetSampleRate(48000.0);
  adapter->SetBlockSize(64);
  adapter->SetChannels(2, 2);
  adapter->InitProcessing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzSettings(*adapter, data, size); }
