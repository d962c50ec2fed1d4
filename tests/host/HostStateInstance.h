#pragma once
// A product instance as a host adapter holds it for its state calls: its
// fresh values taken before anything is set, the update thread stopped (the
// tests do the deferred work themselves), and a fixture with a fresh home
// and the module the product names itself in.

#include "adapter/ParameterSpecialMainBase.h"
#include "host/MHostParameterValues.h"
#include "host/MHostStateDocument.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "streams/MMemoryStream.h"
#include "streams/module/MModuleInstance.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vellisant::test {

struct HostStateInstance {
  using Product = MQuorvaneAudioEffectPlugin;

  HostStateInstance() {
    plugin.reset(static_cast<Product*>(Product::CreateProductPluginObject()));
    plugin->GetUpdateThread().RequestStop();
    plugin->GetUpdateThread().WaitForEnd(MSynchronizer::kWaitForever);
    plugin->SetSampleRate(48000.0);
    plugin->SetBlockSize(256);
    plugin->SetChannels(2, 2);
    plugin->InitProcessing();
    values.TakeFresh(*plugin);
  }

  int32_t Index(const char* name) {
    const int32_t index = plugin->FindParameterByExactName(MString(name));
    EXPECT_GE(index, 0) << name;
    return index;
  }
  // The generator of a harmonics setting's block; null for another block.
  MSignalGenerator* HarmonicsGenerator(int32_t index) {
    int32_t local = 0;
    auto* block =
        dynamic_cast<ParameterSignalGeneratorHarmonicsT<ParameterSGBase>*>(plugin->FindAutomationAdapter(index, local));
    return block != nullptr ? block->object : nullptr;
  }
  std::vector<double> Values() {
    std::vector<double> all(size_t(plugin->GetParameterCount()));
    for (size_t i = 0; i < all.size(); ++i) all[i] = plugin->GetParameter(int32_t(i));
    return all;
  }
  std::vector<unsigned char> Save(bool withValues = true) {
    MMemoryStream stream;
    SaveStateDocument(*plugin, stream, withValues ? &values : nullptr);
    std::vector<unsigned char> bytes(size_t(stream.GetSize()));
    stream.Seek(0, MStream::kFromBeginning);
    stream.Read(bytes.data(), int32_t(bytes.size()));
    return bytes;
  }
  // withValues false: the load of a reader that knows no host values.
  bool Load(const std::vector<unsigned char>& bytes, bool withValues = true) {
    MMemoryStream stream;
    stream.Write(bytes.data(), int32_t(bytes.size()));
    stream.Seek(0, MStream::kFromBeginning);
    return LoadStateDocument(*plugin, stream, withValues ? &values : nullptr);
  }
  // The preset step a block asks for after the load.
  int32_t PresetStepOfNextBlock() {
    plugin->PrepareForProcessingOnce(nullptr, nullptr, 64);
    return plugin->pendingPresetStep.exchange(0);
  }

  std::unique_ptr<Product> plugin;
  MHostParameterValues values;
};

class HostStateTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    MCreateModuleInstance();
    GetModuleInstance()->SetName("Vellisant");
  }
  void TearDown() override {
    DeleteModuleInstance();
    TempHome::TearDown();
  }
};

}  // namespace vellisant::test
