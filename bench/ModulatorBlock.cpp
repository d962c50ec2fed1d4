// The adapter's four modulators per block: each drives three targets of a
// plug-in whose parameters store the written value, at 48 kHz in blocks of
// 32 samples (the modulation block size) over two input channels, in one
// mode for all four. The peer, measured in the same run on the same block,
// is one two-channel flanger instance processing it; the counter "ratio"
// is the four modulators' time over the flanger's.
//
// Args: mode (0 Normal, 1 follower, 2 audio envelope, 3 random, 4 pitch).

#include "adapter/MAdapterLFO.h"
#include "adapter/MModulationTargetOwner.h"
#include "effect/OndrelAudioEffectPlugin.h"
#include "foundation/threads/MLock.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MAudioPluginAutomationAdapter.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 32;
constexpr int32_t kTargets = 12;

// Parameters that keep the last value written.
class StoreBlock : public MAudioPlugin::AutomationAdapter {
 public:
  StoreBlock() { count = kTargets; }
  void SetValue(int32_t local, double value01, bool) override { values[local] = value01; }
  double GetValue(int32_t local) override { return values[local]; }
  double values[kTargets] = {};
};

class TargetHost : public MAudioPlugin, public MModulationTargetOwner {
 public:
  TargetHost() {
    block.owned = false;
    RegisterAutomationAdapter(&block);
    IndexAutomationAdapters();
  }
  ~TargetHost() override { ClearAutomationAdapters(); }
  MAudioPlugin& GetTargetPlugin() override { return *this; }
  MSynchronizer& GetSettingsLock() override { return settingsLock; }

  StoreBlock block;
  MLock settingsLock;
};

void BM_FourModulatorsPerBlock(benchmark::State& state) {
  const uint32_t mode = static_cast<uint32_t>(state.range(0));
  TargetHost host;
  auto modulators = std::make_unique<MAdapterLFO[]>(4);
  for (int32_t i = 0; i < 4; ++i) {
    MAdapterLFO& m = modulators[i];
    m.owner = &host;
    m.index = i;
    m.PrepareEngine(kRate, kBlock);
    m.mode = mode;
    m.enabledRecord.asBool.state = 1;
    m.frequency.asFloat.value = 0.2 + 0.1 * i;
    m.autoTuneEnable = 1;
    for (int32_t t = 0; t < 3; ++t) {
      MLFOParameter* target = t == 0 ? &m.GetTarget(0) : new MLFOParameter();
      target->index = i * 3 + t;
      target->enabled = 1;
      target->value.asFloat.value = 0.5;
      target->range.asFloat.value = 0.5;
      if (t > 0) m.AddTarget(target);
    }
  }

  auto flanger = std::make_unique<OndrelAudioEffectPlugin>();
  {
    MPluginCallArgs args;
    const double rate = kRate;
    args.SetValue(0, 2);
    args.SetPointer(1, &rate);
    flanger->Dispatch(MAudioEffectPlugin::CommandPrepare, args);
  }

  // Four seconds of a two-tone signal, cycled.
  std::vector<float> audio[2];
  for (int32_t c = 0; c < 2; ++c) {
    audio[c].resize(size_t(kRate) * 4);
    for (size_t k = 0; k < audio[c].size(); ++k) {
      const double t = double(k) / kRate;
      audio[c][k] = float(0.4 * std::sin(2.0 * M_PI * 220.0 * t) + 0.2 * std::sin(2.0 * M_PI * 660.0 * t + c));
    }
  }
  std::vector<float> out[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
  MPluginProcessingInfo info;
  info.tempo = 120.0;

  size_t at = 0;
  double modulatorTime = 0.0;
  double flangerTime = 0.0;
  for (auto _ : state) {
    if (at + kBlock > audio[0].size()) at = 0;
    float* inputs[16] = {audio[0].data() + at, audio[1].data() + at};
    float* outputs[16] = {out[0].data(), out[1].data()};
    const auto t0 = Clock::now();
    for (int32_t i = 0; i < 4; ++i) modulators[i].ProcessBlock(info, inputs, kBlock, 2);
    const auto t1 = Clock::now();
    flanger->Process(&info, inputs, outputs, kBlock);
    const auto t2 = Clock::now();
    modulatorTime += std::chrono::duration<double>(t1 - t0).count();
    flangerTime += std::chrono::duration<double>(t2 - t1).count();
    benchmark::DoNotOptimize(host.block.values[0]);
    benchmark::DoNotOptimize(out[0][0]);
    at += kBlock;
  }
  const double blocks = double(state.iterations());
  state.counters["modulators_ns"] = modulatorTime / blocks * 1e9;
  state.counters["flanger_ns"] = flangerTime / blocks * 1e9;
  state.counters["ratio"] = flangerTime > 0.0 ? modulatorTime / flangerTime : 0.0;
}

BENCHMARK(BM_FourModulatorsPerBlock)->ArgName("mode")->DenseRange(0, 4);

}  // namespace
