// Automation stress: one thread processes 10^5 blocks of 64 samples at
// 48 kHz through the processing core and a hosted flanger while another
// changes a parameter every millisecond, as a knob drag does. The figure
// is the share of blocks that went silent because a lock was busy (the
// core's single try failed, so the effect never ran).
//
// Args: path, paced.
//   path 0: the product's path: the change goes through the parameter's
//           wrapper, which writes the record and flags a recalculation for
//           the audio thread (no lock on the changing thread);
//   path 1: the effect's command path: the changing thread sends "parameter
//           changed" (command 4), which recalculates there, storing the
//           result under the effect's lock (the processing lock).
//   paced 1: blocks at the real 48 kHz pace (about 133 s per run); 0: as
//           fast as they go.

#include "effect/OndrelAudioEffectPlugin.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MAudioPluginAutomationAdapter.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using P = OndrelAudioEffectPlugin;
using Clock = std::chrono::steady_clock;

constexpr int32_t kBlocks = 100000;
constexpr int32_t kBlock = 64;
constexpr double kRate = 48000.0;

// The flanger hosted as the product hosts it: lockRef at the processing
// lock, prepared for the longest block, a pending recalculation run before
// every block.
class HostedFlanger : public MAudioPlugin {
 public:
  HostedFlanger() {
    inputChannelNames.Add(MString("In L"));
    inputChannelNames.Add(MString("In R"));
    outputChannelNames.Add(MString("Out L"));
    outputChannelNames.Add(MString("Out R"));
    MPluginCallArgs none;
    effect = static_cast<P*>(
        ResultToPointer<void>(OndrelAudioEffectPluginInterface(nullptr, MPlugin::CommandGetObject, none)));
    effect->lockRef = &processingLock;
  }
  ~HostedFlanger() override {
    MPluginCallArgs none;
    OndrelAudioEffectPluginInterface(effect, MPlugin::CommandDestroy, none);
  }
  void InitProcessing() override {
    MAudioPlugin::InitProcessing();
    MLockGuard guard(processingLock);
    const double rate = sampleRate;
    MPluginCallArgs args;
    args.SetValue(0, 2);
    args.SetPointer(1, &rate);
    args.SetValue(2, GetMaximumProcessBlock());
    effect->Dispatch(MAudioEffectPlugin::CommandPrepare, args);
  }
  void Process(float** in, float** out, int32_t n) override {
    RecalculateIfNeeded(*effect);
    effect->Process(nullptr, in, out, n);
    processed.fetch_add(1, std::memory_order_relaxed);
  }
  P* effect = nullptr;
  std::atomic<int64_t> processed{0};
};

// The wrapper of one float record, as the adapter's factory makes it: the
// value through the record's range, then the recalculation flag.
class RecordWrapper : public MAudioPlugin::AutomationAdapter {
 public:
  RecordWrapper(P& effect, int32_t index) : effect_(effect), record_(effect.parameters[index]) {
    count = 1;
    owned = false;
  }
  void SetValue(int32_t, double value01, bool silent) override {
    const double low = record_.asFloat.minimum;
    record_.asFloat.value = low + value01 * (record_.asFloat.maximum - low);
    if (!silent && record_.HasFlag(MPluginParameter::FlagRecalculateOnChange)) effect_.info.RaiseRecalculation();
  }
  double GetValue(int32_t) override {
    const double low = record_.asFloat.minimum;
    return (record_.asFloat.value.Load() - low) / (record_.asFloat.maximum - low);
  }

 private:
  P& effect_;
  MPluginParameter& record_;
};

void BM_AutomationStress(benchmark::State& state) {
  const bool commandPath = state.range(0) != 0;
  const bool paced = state.range(1) != 0;
  int64_t silent = 0;
  for (auto _ : state) {
    HostedFlanger plugin;
    RecordWrapper wrapper(*plugin.effect, P::Range);
    plugin.RegisterAutomationAdapter(&wrapper);
    plugin.IndexAutomationAdapters();
    plugin.SetSampleRate(kRate);
    plugin.SetBlockSize(kBlock);
    plugin.SetChannels(2, 2);

    std::atomic<bool> done{false};
    std::thread knob([&] {
      const Clock::time_point start = Clock::now();
      for (int64_t k = 1; !done.load(std::memory_order_relaxed); ++k) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(k));
        // A drag back and forth over the whole range.
        const double value = double(k % 200) / 200.0;
        if (commandPath) {
          wrapper.SetValue(0, value, true);
          MPluginCallArgs args;
          args.SetValue(0, P::Range);
          plugin.effect->Dispatch(MPlugin::CommandParameterChanged, args);
        } else {
          plugin.SetParameter(0, value, false);
        }
      }
    });

    std::vector<float> l(kBlock), r(kBlock), ol(kBlock), orr(kBlock);
    float* in[16] = {l.data(), r.data()};
    float* out[16] = {ol.data(), orr.data()};
    const Clock::time_point start = Clock::now();
    const auto period = std::chrono::duration<double>(kBlock / kRate);
    for (int32_t b = 0; b < kBlocks; ++b) {
      if (paced) std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(period * b));
      for (int32_t i = 0; i < kBlock; ++i) l[size_t(i)] = r[size_t(i)] = float((b * kBlock + i) % 97) / 97.0f - 0.5f;
      plugin.ProcessAudio(in, out, kBlock, true);
    }
    done = true;
    knob.join();
    silent = kBlocks - plugin.processed.load();
    plugin.ClearAutomationAdapters();
  }
  state.counters["blocks"] = kBlocks;
  state.counters["silent_blocks"] = double(silent);
  state.counters["silent_share"] = double(silent) / kBlocks;
}
BENCHMARK(BM_AutomationStress)
    ->ArgNames({"command_path", "paced"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
