#pragma once
// Fixtures of the flanger suites: a shape with a table the test chooses, and
// helpers that prepare a flanger and run blocks through its commands.

#include "effect/OndrelAudioEffectPlugin.h"
#include "modulation/MModulationShape.h"
#include "plugin/MPluginCallArgs.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace vellisant::test {

// A shape whose table is f(x) over one cycle, x in [0, 1).
class FixtureShape final : public MModulationShape {
 public:
  explicit FixtureShape(const std::function<double(double)>& f) { Fill(f); }

  void Fill(const std::function<double(double)>& f) {
    for (int i = 0; i < MShapeTableView::kTableLength; ++i)
      table[i] = static_cast<float>(f(static_cast<double>(i) / MShapeTableView::kTableLength));
    table[MShapeTableView::kTableLength] = table[0];
  }

  MShapeTableView GetTable() const override { return MShapeTableView{table, lookupScale}; }
  bool RecalculateIfNeeded() override {
    const bool was = pending;
    pending = false;
    return was;
  }
  void SetLockTarget(MSynchronizer* target) override { lock = target; }
  void Save(MXMLItem& /*item*/) override { ++saves; }
  void Load(MXMLItem& /*item*/) override { ++loads; }
  double GetShapePosition() const override { return position; }
  void SetLegacyShape(double value) override {
    position = value;
    envelopeDepth = 0.0;
  }
  void* GetObject() override { return this; }

  float table[MShapeTableView::kTableLength + 1];
  double lookupScale = MShapeTableView::kTableLength;
  bool pending = false;
  MSynchronizer* lock = nullptr;
  double position = 5.0;
  double envelopeDepth = 1.0;
  int saves = 0;
  int loads = 0;
};

inline double FixtureWave(double x) {
  // Beyond +-1 in places, so the modulator block's clamp matters.
  return 1.15 * std::sin(2 * std::numbers::pi * x) + 0.2 * std::sin(6 * std::numbers::pi * x + 0.3);
}

// A flanger made through its entry function, with the fixture shape.
struct FlangerHarness {
  OndrelAudioEffectPlugin* plugin = nullptr;
  FixtureShape* shape = nullptr;

  FlangerHarness() {
    MPluginCallArgs args;
    plugin = static_cast<OndrelAudioEffectPlugin*>(
        ResultToPointer<void>(OndrelAudioEffectPluginInterface(nullptr, MPlugin::CommandGetObject, args)));
    auto owned = std::make_unique<FixtureShape>(&FixtureWave);
    shape = owned.get();
    plugin->SetShape(std::move(owned));
  }
  ~FlangerHarness() {
    MPluginCallArgs args;
    OndrelAudioEffectPluginInterface(plugin, MPlugin::CommandDestroy, args);
  }
  FlangerHarness(const FlangerHarness&) = delete;
  FlangerHarness& operator=(const FlangerHarness&) = delete;

  OndrelAudioEffectPlugin& operator*() const { return *plugin; }
  OndrelAudioEffectPlugin* operator->() const { return plugin; }

  int64_t Prepare(int32_t channels, double rate, bool sinc = false) {
    plugin->info.rampState.sinc = sinc ? 1 : 0;
    MPluginCallArgs args;
    args.SetValue(0, channels);
    args.SetPointer(1, &rate);
    return OndrelAudioEffectPluginInterface(plugin, MAudioEffectPlugin::CommandPrepare, args);
  }
  void Set(int32_t index, double value) { plugin->parameters[index].asFloat.value = value; }
  // Values in force at once, no ramp in the next block.
  void SetSteady(int32_t index, double value) {
    Set(index, value);
    plugin->parameters[index].asFloat.previousValue = value;
  }
  void SetMode(int32_t mode) { plugin->parameters[OndrelAudioEffectPlugin::Mode].asEnum.index = mode; }

  // Processes channel buffers in place.
  void Process(std::vector<std::vector<float>>& channels, int32_t offset, int32_t n,
               const MPluginProcessingInfo* time = nullptr) {
    float* pointers[8] = {};
    for (size_t c = 0; c < channels.size(); ++c) pointers[c] = channels[c].data() + offset;
    plugin->Process(time, pointers, pointers, n);
  }
};

}  // namespace vellisant::test
