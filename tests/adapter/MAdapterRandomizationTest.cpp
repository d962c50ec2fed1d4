// The adapter's randomisers and the all-modulators preset, on an adapter
// over one flanger with seeded draws.

#include "adapter/AdapterModelTestSupport.h"
#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/MLFOsPresetBase.h"
#include "effect/OndrelAudioEffectPlugin.h"
#include "foundation/threads/MRandom.h"
#include "modulation/MAudioEffectPluginHost.h"
#include "plugin/MPluginSystem.h"
#include "streams/xml/MXMLItem.h"
#include "support/TempHome.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using vellisant::test::PreviousLcgState;

// An adapter with a real flanger behind it but no processing set up, enough for tests that change
// settings. It builds the host, takes the effect from it, wraps the effect's parameters and then
// adds those of the modulators, multiparameters and controllers. The index is made last because it
// has to cover all of them.
class FlangerAdapter : public MAudioEffectPluginToAudioPluginAdapter {
 public:
  FlangerAdapter() {
    MAudioEffectPluginHost::Create(&system, "band", &OndrelAudioEffectPluginInterface, host);
    MPluginCallArgs args;
    effect = ResultToPointer<OndrelAudioEffectPlugin>(host->SendCommand(MPlugin::CommandGetObject, args));
    CreateEffectParameterWrappers(effectState, *host, *effect, wrapperTable, &panel, MString());
    CreateModulatorParameters();
    CreateMultiParameterParameters();
    CreateControllerParameters();
    IndexAutomationAdapters();
  }
  ~FlangerAdapter() override {
    // The wrappers refer to the host and its effect, so they go first. The effect came from the
    // host and is not deleted separately; system is a member and outlives this body.
    ClearAutomationAdapters();
    delete host;
  }

  MPluginSystem system;
  MAudioEffectPluginHost* host = nullptr;
  OndrelAudioEffectPlugin* effect = nullptr;
  MObject* panel = nullptr;
};

// Keeps the random generator's shared state from leaking between tests: it is saved before the
// adapter is built and put back after the adapter is gone, so draws made during either do not
// count.
class RandomizationTest : public vellisant::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    saved_ = MRandom::GetState();
    adapter_ = std::make_unique<FlangerAdapter>();
  }
  void TearDown() override {
    adapter_.reset();
    MRandom::SetState(saved_);
    TempHome::TearDown();
  }
  // Modulator i on, driving parameter `parameter` with a saved value.
  void Running(int32_t i, int32_t parameter, double saved) {
    MAdapterLFO& m = adapter_->modulators[i];
    m.enabledRecord.asBool.state = 1;
    m.GetTarget(0).index = parameter;
    m.GetTarget(0).name = adapter_->GetParameterID(parameter);
    m.GetTarget(0).enabled = 1;
    // The saved value is what the parameter returns to when the modulator is switched off, so
    // tests choose one that differs from the current value.
    m.GetTarget(0).valueBackup = saved;
  }
  // A parameter that keeps any value written to it, from `from` on.
  int32_t ContinuousParameter(int32_t from) {
    for (int32_t i = from; i < adapter_->GetTotalParameterCount(); ++i) {
      adapter_->SetParameter(i, 0.3125, true);
      if (std::fabs(adapter_->GetParameter(i) - 0.3125) < 1e-9) return i;
    }
    return -1;
  }
  // The generator set so that the next draw has (state >> 16) & 3 == bits.
  static void NextDrawBits(uint32_t bits) { MRandom::SetState(PreviousLcgState(bits << 16)); }

  uint32_t saved_ = 0;
  std::unique_ptr<FlangerAdapter> adapter_;
};

TEST_F(RandomizationTest, DrawOfZeroSwitchesEveryModulatorOffAfterRestoringTargets) {
  const int32_t a = ContinuousParameter(0);
  const int32_t b = ContinuousParameter(a + 1);
  // Checking b covers a as well: if the first search found nothing, a is -1, the second starts at
  // 0 again and also ends with -1.
  ASSERT_GE(b, 0);
  Running(0, a, 0.125);
  // Modulators 0 and 2 run with 1 off between them, so the restoring must go through the whole
  // array. Both parameters still hold 0.3125 from the search, which neither saved value equals.
  Running(2, b, 0.875);
  NextDrawBits(0);
  adapter_->RandomizeModulators();
  for (const MAdapterLFO& m : adapter_->modulators) EXPECT_EQ(m.enabledRecord.asBool.state.Load(), 0);
  EXPECT_NEAR(adapter_->GetParameter(a), 0.125, 1e-9);
  EXPECT_NEAR(adapter_->GetParameter(b), 0.875, 1e-9);
}

TEST_F(RandomizationTest, DrawOfTwoRunsTheFirstTwoWithResolvedTargets) {
  NextDrawBits(2);
  adapter_->RandomizeModulators();
  for (int32_t i = 0; i < 4; ++i) {
    const MAdapterLFO& m = adapter_->modulators[i];
    EXPECT_EQ(m.enabledRecord.asBool.state.Load(), i < 2 ? 1 : 0) << i;
    ASSERT_GE(m.GetTargetCount(), 1);
  }
  for (int32_t i = 0; i < 2; ++i) {
    MAdapterLFO& m = adapter_->modulators[i];
    for (int32_t t = 0; t < m.GetTargetCount(); ++t) {
      const MLFOParameter& target = m.GetTarget(t);
      ASSERT_GE(target.index, 0);
      // No block is processed in between, so the parameter still has the value the modulator saved
      // for its later return.
      EXPECT_DOUBLE_EQ(target.valueBackup, adapter_->GetParameter(target.index));
    }
  }
}

TEST_F(RandomizationTest, PartialAmountLeavesTheModulatorsAlone) {
  Running(1, 0, 0.5);
  adapter_->GenerateRandomSettings(0.5);
  EXPECT_EQ(adapter_->modulators[1].enabledRecord.asBool.state.Load(), 1);
  EXPECT_EQ(adapter_->modulators[1].GetTarget(0).index, 0);
}

TEST_F(RandomizationTest, UnnamedMultiparameterKeepsItsValue) {
  MMultiParameter& named = adapter_->multiParameters[0];
  MMultiParameter& unnamed = adapter_->multiParameters[1];
  named.name = "Sweep";
  named.valueRecord.asFloat.value = 0.5;
  unnamed.valueRecord.asFloat.value = 0.5;
  // A fixed seed makes the draw the same on each run, so the named one cannot land on 0.5 by
  // chance now and then. The unnamed one is compared exactly, as it must not be written at all.
  MRandom::SetState(4711);
  adapter_->GenerateRandomSettingsForMultiParameters(1.0);
  EXPECT_EQ(unnamed.valueRecord.asFloat.value.Load(), 0.5);
  EXPECT_NE(named.valueRecord.asFloat.value.Load(), 0.5);
}

TEST_F(RandomizationTest, AllModulatorsPresetResetsAModulatorWithoutChild) {
  MAdapterLFO& third = adapter_->modulators[2];
  adapter_->modulators[0].mode = MAdapterLFO::ModeRandom;
  MLFOsPresetBase presets(*adapter_);
  MXMLItem element(MString("preset"));
  ASSERT_TRUE(presets.SaveNewPreset(element));
  for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(element.HasSubItem(MString("LFO") + IntegerToString(i)));
  MXMLItem::Delete(element.GetSubItem());  // HasSubItem left LFO3 current
  // HasSubItem also makes the item it finds the current one, which GetSubItem then returns. This
  // call is therefore needed to choose what the next line deletes.
  ASSERT_TRUE(element.HasSubItem("LFO2"));
  MXMLItem::Delete(element.GetSubItem());
  third.mode = MAdapterLFO::ModePitch;
  third.frequency.asFloat.value = 0.9;
  // Changed after saving, so that ModeRandom below has to come from the preset. The third
  // modulator has no element any more and goes back to its defaults, mode normal and frequency
  // 0.1, instead of keeping 0.9.
  adapter_->modulators[0].mode = MAdapterLFO::ModeNormal;
  ASSERT_TRUE(presets.LoadPreset(element));
  EXPECT_EQ(adapter_->modulators[0].mode, uint32_t(MAdapterLFO::ModeRandom));
  EXPECT_EQ(third.mode, uint32_t(MAdapterLFO::ModeNormal));
  EXPECT_DOUBLE_EQ(third.frequency.asFloat.value.Load(), 0.1);
}

// The processing path: the adapter prepares the engines and runs them per
// block, and a running modulator moves its target.
class ModulatorProcessingPath : public vellisant::test::TempHome {};

// Builds the adapter through its public setup calls, including channels and InitProcessing,
// because the modulators need their sample rate, index and ramps before they can run. One block of
// 256 samples is then enough to check both the phase and the value that reached the target.
TEST_F(ModulatorProcessingPath, ARunningModulatorDrivesItsTargetInEachBlock) {
  {
    MPluginSystem system;
    auto adapter = std::make_unique<MAudioEffectPluginToAudioPluginAdapter>();
    MAudioEffectPluginHost* host = nullptr;
    ASSERT_EQ(MAudioEffectPluginHost::Create(&system, "band", &OndrelAudioEffectPluginInterface, host), 0);
    MPluginCallArgs args;
    auto* effect = ResultToPointer<OndrelAudioEffectPlugin>(host->SendCommand(MPlugin::CommandGetObject, args));
    adapter->SetEffectHost(host, effect);
    adapter->CreateEffectParameters();
    adapter->CreateModulatorParameters();
    adapter->CreateMultiParameterParameters();
    adapter->CreateControllerParameters();
    adapter->IndexAutomationAdapters();
    for (const char* name : {"In L", "In R"}) adapter->inputChannelNames.Add(name);
    for (const char* name : {"Out L", "Out R"}) adapter->outputChannelNames.Add(name);
    adapter->SetSampleRate(48000.0);
    adapter->SetChannels(2, 2);
    adapter->InitProcessing();

    MAdapterLFO& m = adapter->modulators[1];
    EXPECT_EQ(m.sampleRate, 48000.0);
    EXPECT_EQ(m.index, 1);
    EXPECT_EQ(m.phaseGroups, &adapter->effectState.rampState.ramps);
    int32_t target = -1;
    // Looks for a parameter that takes 0.3125 unchanged, so that rounding to steps cannot disturb
    // the comparison at the end.
    for (int32_t i = 0; i < adapter->GetTotalParameterCount() && target < 0; ++i) {
      adapter->SetParameter(i, 0.3125, true);
      if (std::fabs(adapter->GetParameter(i) - 0.3125) < 1e-9) target = i;
    }
    ASSERT_GE(target, 0);
    m.GetTarget(0).index = target;
    m.GetTarget(0).enabled = 1;
    m.GetTarget(0).value.asFloat.value = 0.5;
    m.GetTarget(0).range.asFloat.value = 1.0;
    m.frequency.asFloat.value = 1.0;
    m.enabledRecord.asBool.state = 1;
    std::vector<float> l(256), r(256), outL(256), outR(256);
    float* in[MAudioPlugin::kChannelSlots] = {l.data(), r.data()};
    float* out[MAudioPlugin::kChannelSlots] = {outL.data(), outR.data()};
    adapter->ProcessAudio(in, out, 256, true);
    // Eight sub-blocks of 32 samples: the phase moved by 256 samples.
    EXPECT_NEAR(m.phase, 256.0 / 48000.0, 1e-12);
    // The target is updated at the start of each sub-block, so its final value belongs to sample 7
    // * 32 = 224, not to the phase reached after 256.
    const double last = m.TableValue(224.0 / 48000.0);
    // A value of 0.5 with a range of 1.0 swings half the range to either side: a table value of 1
    // gives 1.0 and -1 gives 0.0.
    EXPECT_NEAR(adapter->GetParameter(target), 0.5 + 0.5 * last, 1e-6);
    adapter.reset();
  }
}

}  // namespace
