/*
 * Runs a hosted effect inside a plug-in and surrounds it with modulators, multiparameters, meters
 * and presets. For a block, UpdateProcessingBlockSize first decides how finely it must be cut and
 * whether anything is active. PrepareForProcessingOnce and Process then use that result to skip
 * idle work. On the audio thread the shared locks are tried once, and work that finds one busy
 * waits for a later block. Preset steps read files, so the audio side only leaves a request, which
 * deferred work, the editor's idle or a posted call carries out. InitProcessing sets up the effect
 * under all plug-in locks and posts the GUI half.
 */
#include "adapter/MEffectAdapterLayer.h"

#include "adapter/CreateEffectParameterWrappers.h"
#include "adapter/MAllPluginLocks.h"
#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/MTargetWriteGuard.h"
#include "foundation/MException.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "foundation/threads/MGuiWakeup.h"
#include "modulation/MAudioEffectPluginHost.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MLockOrder.h"
#include "plugin/MPluginEditorView.h"
#include "plugin/MPluginWindowSystem.h"
#include "presets/MPresetUserInterface.h"
#include "streams/MHexaStream.h"
#include "streams/MMemoryStream.h"
#include "streams/module/MFile.h"
#include "streams/module/MPath.h"
#include "streams/xml/MXMLBoundedLoad.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int32_t kNoLimit = std::numeric_limits<int32_t>::max();

// Mono, Stereo and Mono + Stereo work on mid and side.
const bool kMidSideModes[MAudioPlugin::kChannelModeCount] = {false, false, false, true, true, true, false, false};

// The lengths are compared first because the range comparison covers only the length of a: without
// that test "pre" would equal "preset".
bool EqualNoCase(const MString& a, const MString& b) {
  return a.GetLength() == b.GetLength() && MString::CompareRange(a, 0, b, 0, a.GetLength()) == 0;
}

// Switch and Trigger: the modes whose value glides from one end to the other.
bool IsGlideMode(uint32_t mode) noexcept {
  return mode == uint32_t(MMultiParameter::Mode::Switch) || mode == uint32_t(MMultiParameter::Mode::Trigger);
}

// Whether the trigger rose through the trigger level since the last block;
// its value is kept for the next.
[[gnu::always_inline]] inline bool TriggerRose(MPluginParameter& trigger) noexcept {
  const double value = trigger.asFloat.value.Load();
  // Mostly the value stands still: the same bits as the previous one
  // neither rise nor need keeping.
  const double previous = trigger.asFloat.previousValue.Load();
  // Comparing bits and not values means a NaN that stays the same counts as unchanged, where ==
  // would report a change for every block.
  if (std::memcmp(&value, &previous, sizeof(double)) == 0) return false;
  // The value first: mostly it is below the level, and one test decides.
  const bool rose = !(MEffectAdapterLayer::kTriggerLevel > value) && previous < MEffectAdapterLayer::kTriggerLevel;
  // Keeping the value is what makes a rise count once: held at the top, the trigger equals its
  // previous value in the next block. It has to fall below the level before it can rise again.
  if (trigger.type == MPluginParameter::TypeFloat) trigger.asFloat.previousValue = value;
  return rose;
}

// The peak magnitude of a block (0 for an empty one).
double PeakOf(const float* samples, int32_t count) noexcept {
  // One infinite sample makes the whole block report 0, so no infinite level reaches a meter.
  float peak = 0.0f;
  if (samples == nullptr) return 0.0;
  for (int32_t i = 0; i < count; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return std::isfinite(peak) ? double(peak) : 0.0;
}

}  // namespace

// --- construction and destruction ------------------------------------------------------

MEffectAdapterLayer::MEffectAdapterLayer() {
  receivesMIDI = true;
  EnableDeferredWork();
  pluginPresets.SetOwner(this);
  pluginPresets.SetId("Vellisant");

  for (MPluginParameter* trigger : {&presetTriggerPrevious, &presetTriggerNext}) {
    const bool next = trigger == &presetTriggerNext;
    trigger->InitFloat(next ? "Preset trigger - next" : "Preset trigger - previous", MString(), MString(), 0.0, 1.0,
                       0.0, MString(), nullptr);
    // TriggerRose keeps the previous value only for a record of this type. With another type the
    // same rise would be reported again for each block.
    trigger->type = MPluginParameter::TypeFloat;
    trigger->asFloat.value = 0.0;
    // Value and previous value start out equal, so the first block sees no rise and requests no
    // preset step.
    trigger->asFloat.previousValue = 0.0;
    trigger->flags.Clear(MPluginParameter::FlagRandomizable);
  }
}

// The update thread is stopped and the posted calls are cancelled before anything is taken apart,
// since RunPresetStep and RunInitProcessingGUI work on a bare pointer to this layer. The editor
// and the automation adapters go before the host that is deleted after them.
MEffectAdapterLayer::~MEffectAdapterLayer() {
  StopUpdateThread();
  activePresetsEditShow_.Cancel();
  presetStep_.Cancel();
  initProcessingGUI_.Cancel();
  CallGuarded("MEffectAdapterLayer::~MEffectAdapterLayer", [&] {
    if (effectHost_ != nullptr) DestroyEditor();
    ClearAutomationAdapters();
    delete effectHost_;
  });
  effectHost_ = nullptr;
  effect_ = nullptr;
}

MAudioEffectPluginToAudioPluginAdapter& MEffectAdapterLayer::Self() noexcept {
  return static_cast<MAudioEffectPluginToAudioPluginAdapter&>(*this);
}

// The layer owns the host: a different one replaces and deletes the old one, while passing the
// same one again keeps it. The effect is only referred to and not deleted here. It is given the
// address of this layer's processing lock, so it must not use that lock after the layer is gone.
void MEffectAdapterLayer::SetEffectHost(MAudioEffectPluginHost* host, MAudioEffectPlugin* hostedEffect) {
  if (effectHost_ != nullptr && effectHost_ != host) delete effectHost_;
  effectHost_ = host;
  effect_ = hostedEffect;
  if (effect_ != nullptr) {
    effect_->lockRef = &processingLock;
    effect_->lockHeldRef = &processingHeld;
  }
}

// Does nothing until SetEffectHost has supplied both a host and an effect. The wrappers land in
// the adapter's wrapperTable, where SendParameterAutomation later looks them up by parameter
// index.
void MEffectAdapterLayer::CreateEffectParameters() {
  if (effectHost_ == nullptr || effect_ == nullptr) return;
  MAudioEffectPluginToAudioPluginAdapter& self = Self();
  CreateEffectParameterWrappers(self.effectState, *effectHost_, *effect_, self.wrapperTable, &parameterPanel,
                                MString());
  // What the effect locks on the audio thread it takes inside the core's try.
  effect_->lockRef = &processingLock;
  effect_->lockHeldRef = &processingHeld;
}

// --- channel counts, latency, tail -------------------------------------------------------

int32_t MEffectAdapterLayer::GetInputChannelCount() { return std::max(1, MAudioPlugin::GetInputChannelCount()); }
// The meter window and effect_->Prepare are sized from this count, so a configuration without
// channels is treated there as one channel.
int32_t MEffectAdapterLayer::GetProcessChannelCount() { return std::max(1, MAudioPlugin::GetProcessChannelCount()); }
int32_t MEffectAdapterLayer::GetOutputChannelCount() { return std::max(1, MAudioPlugin::GetOutputChannelCount()); }
int32_t MEffectAdapterLayer::GetMaxOutputChannelCount() {
  return std::max(1, MAudioPlugin::GetMaxOutputChannelCount());
}

int32_t MEffectAdapterLayer::GetInputBusCount() {
  // Without an effect host's declaration the plug-in's count stands (a tail
  // call: the bus count is asked for every block).
  if (effectHost_ == nullptr || effectHost_->info == nullptr) return MAudioPlugin::GetInputBusCount();
  // The effect can only narrow the count: with two buses on the plug-in and one declared by the
  // effect the answer is 1. PrepareBusyProcessing compares this with the plug-in's own count to
  // tell whether the side chain is in use.
  return std::min(MAudioPlugin::GetInputBusCount(), effectHost_->info->words[1]);
}

int32_t MEffectAdapterLayer::GetLatency() { return effect_ != nullptr ? effect_->GetLatency() : 0; }
int32_t MEffectAdapterLayer::GetTailSize() { return effect_ != nullptr ? effect_->GetTailSize() : 0; }

void MEffectAdapterLayer::UpdateEffectParameters() {
  if (effect_ != nullptr) effect_->Recalculate();
}

void MEffectAdapterLayer::UpdateEditorLayout() {
  if (GetEditor() != nullptr) GetEditor()->Update();
}

bool MEffectAdapterLayer::UpdateMaxBufferSize() {
  return CallGuarded("MEffectAdapterLayer::UpdateMaxBufferSize", false, [&] {
    // An effect that declares no largest block leaves maxBlockSize at the largest int32_t, which
    // amounts to no limit in SetSubBlockLimits.
    const int32_t largest =
        effectHost_ != nullptr && effectHost_->info != nullptr ? effectHost_->info->phaseWords[1] : kNoLimit;
    maxBlockSize = std::max(1, largest);
    return true;
  });
}

// --- block processing (audio thread) ---------------------------------------------------

bool MEffectAdapterLayer::MetersActive() const noexcept {
  return topPanel != nullptr && GetPluginWindowSystem() != nullptr;
}

// Pushes the switch when its state and its value disagree. A moving switch counts as being where
// it is heading, so it is not pushed again on the way. With value 0.8 and a resting switchPosition
// of 0.0, state and below are both false, and the switch is pushed. A Trigger has no on state, so
// a value of 0.5 or more pushes it.
void MEffectAdapterLayer::SyncSwitch(int32_t number) {
  MMultiParameter& mp = Self().multiParameters[number];
  const bool below = mp.GetCurrentValue() < 0.5;
  bool state = false;
  if (mp.mode == uint32_t(MMultiParameter::Mode::Switch))
    state = mp.moving != 0 ? mp.direction > 0.0 : mp.switchPosition >= 0.5;
  if ((!state) != below) mp.PushSwitch();
}

void MEffectAdapterLayer::UpdateProcessingBlockSize(float**, float**, int32_t, bool) {
  MAudioEffectPluginToAudioPluginAdapter& self = Self();
  // Every modulator off and seen off, and no switch or trigger: the block's
  // first preparations have nothing to look at in their loops. Most blocks
  // find nothing on: the looks are flat, and anything on goes out of line.
  bool seen = false;
  if (modulationEnabled) {
    uint8_t on = 0;
#pragma GCC unroll 4
    // appliedEnabled is looked at as well, since a modulator that was just switched off still has
    // target values to restore in ApplyModulatorSwitches.
    for (MAdapterLFO& m : self.modulators) on |= m.enabledRecord.asBool.state.Load() | m.appliedEnabled.Load();
    seen = on != 0;
  }
  bool glides = false;
#pragma GCC unroll 4
  for (const MMultiParameter& mp : self.multiParameters) glides |= IsGlideMode(mp.mode);
  if (seen || glides) {
    UpdateBusyBlockSize();
    return;
  }
  subBlocksNeeded = false;
  SetSubBlockLimits();
  // Two copies of one answer, because each has its own consumer that clears it: quietOnce_ belongs
  // to PrepareForProcessingOnce and quietPrepare_ to PrepareForProcessing.
  quietOnce_ = quietPrepare_ = true;
}

// The full look, taken when UpdateProcessingBlockSize found something on. It answers two separate
// questions: subBlocksNeeded says whether the block must be cut for moving values, and quiet says
// whether the later steps may skip their loops.
void MEffectAdapterLayer::UpdateBusyBlockSize() {
  MAudioEffectPluginToAudioPluginAdapter& self = Self();
  subBlocksNeeded = false;
  bool quiet = true;
  if (modulationEnabled) {
    for (MAdapterLFO& m : self.modulators) {
      const uint8_t enabled = m.enabledRecord.asBool.state.Load();
      // A modulator that is learning is not run, so it needs no cutting. It still clears quiet
      // below.
      if (enabled != 0 && m.learning == 0) subBlocksNeeded = true;
      if ((enabled | m.appliedEnabled.Load()) != 0) quiet = false;
    }
  }
  for (int32_t i = 0; i < MAudioEffectPluginToAudioPluginAdapter::kMultiParameterCount; ++i) {
    MMultiParameter& mp = self.multiParameters[i];
    if (!IsGlideMode(mp.mode)) continue;
    quiet = false;
    // One try: a multiparameter the GUI is changing is looked at next block.
    MSynchronizer& lock = GetMultiParametersGlobalLock();
    // The order checker is told before the attempt, and told of the release whether or not the
    // lock was obtained, so its records stay balanced on both paths.
    MLockOrder::NoteAcquire(&lock, MLockLevel::MultiParameters, false);
    if (lock.Lock(MSynchronizer::kNoWait) == 0) {
      CallGuarded("MEffectAdapterLayer::UpdateBusyBlockSize", [&] { SyncSwitch(i); });
      lock.Unlock();
    }
    MLockOrder::NoteRelease(&lock);
    // Looked at after SyncSwitch, so a switch pushed a moment ago can already count in this block.
    // One moving multiparameter is enough to settle the answer.
    if (mp.moving != 0 && mp.learning == 0) {
      subBlocksNeeded = true;
      break;
    }
  }
  SetSubBlockLimits();
  quietOnce_ = quietPrepare_ = quiet;
}

// Cuts the block only while something moves. With a modulation block of 64 and maxBlockSize 1024
// the limit is 64 when subBlocksNeeded is set and 1024 when it is not. A maxBlockSize of 0 or less
// sets no limit of its own.
void MEffectAdapterLayer::SetSubBlockLimits() noexcept {
  const int32_t blockSize = modulationBlockSize.Load();
  const int32_t limit = subBlocksNeeded ? blockSize : kNoLimit;
  maximumSubBlock = maxBlockSize > 0 ? std::min(maxBlockSize, limit) : limit;
  interpolationSubBlock = blockSize;
}

void MEffectAdapterLayer::PrepareForProcessing(float** inputs, int32_t samples) {
  MAudioEffectPluginToAudioPluginAdapter& self = Self();
  if (self.effectState.hostTimeWanted) {
    processingInfo.tempo = tempo;
    if (playing) {
      processingInfo.position = ppqPosition;
      processingInfo.barStart = barStart;
      processingInfo.numerator = timeSignatureNumerator;
      processingInfo.denominator = timeSignatureDenominator;
    } else {
      // While the host is stopped its old position must not be taken for a running one, so all
      // four fields get -1. The tempo stays valid either way.
      processingInfo.position = -1.0;
      processingInfo.barStart = -1.0;
      processingInfo.numerator = -1;
      processingInfo.denominator = -1;
    }
  }
  // Taken once: a later sub-block, or a call of its own, looks again.
  const bool quiet = quietPrepare_;
  quietPrepare_ = false;
  // The usual block: nothing to run or glide, and no top panel for meters.
  // Both looks are inline and throw nothing.
  if (quiet && topPanel == nullptr) {
    self.ApplyPendingMultiParameters();
    self.ApplyDeferredWrites();
    return;
  }
  PrepareBusyProcessing(inputs, samples, quiet);
}

// The order matters. Modulators run first, then pending multiparameter changes and deferred writes
// are applied, and only then do the glides advance. The meters come last and measure the inputs
// before the effect runs.
void MEffectAdapterLayer::PrepareBusyProcessing(float** inputs, int32_t samples, bool quiet) {
  CallGuarded("MEffectAdapterLayer::PrepareBusyProcessing", [&] {
    MAudioEffectPluginToAudioPluginAdapter& self = Self();
    if (modulationEnabled && !quiet) {
      for (int32_t i = 0; i < MAudioEffectPluginToAudioPluginAdapter::kModulatorCount; ++i) {
        MAdapterLFO& m = self.modulators[i];
        if (m.enabledRecord.asBool.state.Load() != 0 && m.learning == 0)
          RunModulator(i, processingInfo, inputs, samples, GetInputChannelCount());
      }
    }
    self.ApplyPendingMultiParameters();
    self.ApplyDeferredWrites();
    for (MMultiParameter& mp : self.multiParameters) {
      if (quiet) break;  // no switch or trigger
      if (!IsGlideMode(mp.mode) || mp.learning != 0) continue;
      // The glide writes targets: the locks those writes can take, then the
      // multiparameters' lock, each tried once. Busy: the glide waits a block.
      MTargetWriteGuard writes(&self, true);
      if (!writes.IsHeld()) continue;
      MSynchronizer& lock = GetMultiParametersGlobalLock();
      MLockOrder::NoteAcquire(&lock, MLockLevel::MultiParameters, false);
      if (lock.Lock(MSynchronizer::kNoWait) != 0) {
        MLockOrder::NoteRelease(&lock);
        continue;
      }
      mp.ProcessSwitch(samples);
      lock.Unlock();
      MLockOrder::NoteRelease(&lock);
    }
    // Everything above must run without an editor too. Only the metering below depends on one.
    if (!MetersActive()) return;
    const int32_t channels = GetInputChannelCount();
    MAdapterPeakMeter* input = meters[InputMeter];
    for (int32_t c = 0; c < channels && c < kChannelSlots; ++c) {
      // Meters number their channels from the start of the visible window: with meterFirst at 4,
      // input channel 5 feeds meter channel 1.
      if (c < meterFirst || c >= meterFirst + meterShown || input == nullptr) continue;
      input->AddLevel(c - meterFirst, samples > 0 ? PeakOf(inputs[c], samples) : 0.0, samples);
    }
    // The plug-in's own bus count decides whether the side-chain meter is fed at all, and the
    // narrowed count decides with what. If the effect does not take the second bus the meter gets
    // 0, so it does not stay at an old level.
    if (MAudioPlugin::GetInputBusCount() == 2 && meters[SideChainMeter] != nullptr) {
      const bool sideChain = GetInputBusCount() == 2;
      for (int32_t c = meterFirst; c < meterFirst + meterShown && c + kMeterChannels < kChannelSlots; ++c) {
        const double peak = sideChain && samples > 0 ? PeakOf(inputs[kMeterChannels + c], samples) : 0.0;
        meters[SideChainMeter]->AddLevel(c - meterFirst, peak, samples);
      }
    }
  });
}

void MEffectAdapterLayer::Process(float** inputs, float** outputs, int32_t samples) {
  CallGuarded("MEffectAdapterLayer::Process", [&] {
    PrepareForProcessing(inputs, samples);
    // Tested after the preparation, so pending and deferred parameter writes are applied even
    // while no effect is set.
    if (effect_ == nullptr) return;
    // A configuration without buses hands no buffers: the effect would read
    // through null channels.
    for (int32_t c = 0; c < effect_->channelCount && c < kChannelSlots; ++c)
      if (inputs[c] == nullptr || outputs[c] == nullptr) return;
    // Parameter changes made up to here, including those of the preparation just above, have to
    // reach the effect's derived values before it processes the samples.
    RecalculateIfNeeded(*effect_);
    effect_->Process(&processingInfo, inputs, outputs, samples);
    UpdateOutputMeters(outputs, samples);
  });
}

void MEffectAdapterLayer::UpdateOutputMeters(float** outputs, int32_t samples) {
  // No top panel: the meters are inactive, and only the ramps are reset.
  if (topPanel == nullptr) {
    Self().effectState.rampState.ResetFourRamps();
    return;
  }
  UpdateBoundOutputMeters(outputs, samples);
}

void MEffectAdapterLayer::UpdateBoundOutputMeters(float** outputs, int32_t samples) {
  CallGuarded("MEffectAdapterLayer::UpdateBoundOutputMeters", [&] {
    MBlockRampState& state = Self().effectState.rampState;
    // Reset before the meter test, so the ramps start afresh for each block whether or not the
    // meters are active, just as in the path without a top panel.
    state.ResetFourRamps();
    if (!MetersActive()) return;
    const int32_t channels = GetInputChannelCount();
    for (int32_t c = meterFirst; c < meterFirst + meterShown && c < channels && c < kChannelSlots; ++c) {
      if (meters[OutputMeter] != nullptr && outputs[c] != nullptr)
        meters[OutputMeter]->AddSamples(c - meterFirst, outputs[c], samples);
      // The gain meter shows gains and not signal, so it takes one level per channel, and only for
      // channels that have a gain entry in the ramp state.
      if (gainMeterFollowsGains && meters[GainMeter] != nullptr && c < MBlockRampState::kGainCount)
        meters[GainMeter]->AddLevel(c - meterFirst, state.channelGains[c].Load(), samples);
    }
  });
}

void MEffectAdapterLayer::ResetMeters(float**, float**, int32_t, bool) {
  if (!MetersActive()) return;
  for (MAdapterPeakMeter* meter : meters)
    if (meter != nullptr) meter->UpdateDisplay();
  topPanel->InvalidateMeters();
  Self().effectState.rampState.ResetEightGains();
}

void MEffectAdapterLayer::PrepareForProcessingOnce(float**, float**, int32_t) {
  CallGuarded("MEffectAdapterLayer::PrepareForProcessingOnce", [&] {
    // The step itself reads the presets file: ServicePendingPresetStep does
    // it off this thread.
    if (TriggerRose(presetTriggerPrevious)) RequestPresetStep(-1);
    // Tested second, so if both triggers rise in one block this request replaces the one for the
    // previous preset, unless that one has already been taken.
    if (TriggerRose(presetTriggerNext)) RequestPresetStep(1);
    const bool quiet = quietOnce_;
    quietOnce_ = false;
    if (modulationEnabled && !quiet) ApplyModulatorSwitches();
  });
}

// Brings appliedEnabled in line with the switch. Turning a modulator off first writes back the
// values its targets had. If a lock is busy, appliedEnabled keeps its old value, so the difference
// is still there and the next block tries again.
void MEffectAdapterLayer::ApplyModulatorSwitches() {
  CallGuarded("MEffectAdapterLayer::ApplyModulatorSwitches", [&] {
    MAudioEffectPluginToAudioPluginAdapter& self = Self();
    for (MAdapterLFO& m : self.modulators) {
      const uint8_t enabled = m.enabledRecord.asBool.state.Load();
      const uint8_t applied = m.appliedEnabled.Load();
      // Mostly nothing was switched since the last block.
      if (enabled == applied) continue;
      if (enabled == 0 && m.restoreWhenDisabled != 0) {
        // The writes may take the shape lock: one try, else the next block.
        MTargetWriteGuard writes(&self, true);
        if (!writes.IsHeld()) continue;
        MSynchronizer& lock = GetModulatorsGlobalLock();
        MLockOrder::NoteAcquire(&lock, MLockLevel::Modulators, false);
        if (lock.Lock(MSynchronizer::kNoWait) != 0) {
          MLockOrder::NoteRelease(&lock);
          continue;
        }
        // Targets that are disabled, have no stored value (a negative backup) or point to no
        // parameter are left as they are.
        for (MLFOParameter* target : m.targets)
          if (target->enabled != 0 && target->valueBackup >= 0.0 && target->index >= 0)
            SetParameter(target->index, target->valueBackup, false);
        lock.Unlock();
        MLockOrder::NoteRelease(&lock);
      }
      m.appliedEnabled = enabled;
    }
  });
}

// Turns a linear factor into decibels and adds it to the first parameter that carries the output
// gain flag. A factor of 0.5 is about -6.02 dB, so -3 becomes about -9.02, held to the parameter's
// limits. Written as !(factor > 0.0), the test also refuses a NaN. The result is false when
// nothing was changed.
bool MEffectAdapterLayer::ApplyOutputGainCorrection(double factor) {
  if (effect_ == nullptr || effect_->info.parameterCount <= 0 || !(factor > 0.0) || !std::isfinite(factor))
    return false;
  for (int32_t i = 0; i < effect_->info.parameterCount; ++i) {
    MPluginParameter& record = effect_->info.parameters[i];
    if (!record.HasFlag(kOutputGainFlag)) continue;
    const double value = record.asFloat.value.Load() + 20.0 * std::log10(factor);
    record.asFloat.value = std::clamp(value, record.asFloat.minimum, record.asFloat.maximum);
    if (GetEditor() != nullptr) GetEditor()->Update();
    return true;
  }
  return false;
}

void MEffectAdapterLayer::ProcessUpdate() {
  CallGuarded("MEffectAdapterLayer::ProcessUpdate", [&] {
    // The editor's idle is one of the places the GUI thread empties its
    // mailbox: what a load on another thread left runs here at the latest.
    if (IsEditorThread()) DrainGuiMailbox();
    // Done before the editor test, so a requested preset step and the MIDI reports do not depend
    // on an open editor.
    ServicePendingPresetStep();
    DeliverMIDIReports();
    if (GetEditor() != nullptr && effect_ != nullptr) effect_->ProcessUpdate();
  });
}

// The part of ProcessUpdate that needs no editor. Both may find the same preset step, and the
// exchange in ServicePendingPresetStep hands it to one of them.
void MEffectAdapterLayer::ServiceDeferredWork() {
  CallGuarded("MEffectAdapterLayer::ServiceDeferredWork", [&] {
    ServicePendingPresetStep();
    DeliverMIDIReports();
  });
}

// Takes the processing lock and waits for it, unlike ApplyModulatorSwitches, which tries once. It
// therefore does not belong in block processing.
void MEffectAdapterLayer::RestoreModulatorTargets() {
  MOrderedLockGuard guard(processingLock, MLockLevel::Processing);
  for (MAdapterLFO& m : Self().modulators) m.RestoreTargetValues();
}

// --- re-initialisation ---------------------------------------------------------------------

void MEffectAdapterLayer::ReinitialiseAfterLoad() {
  // The flags hold for exactly one InitProcessing. Clearing them in a destructor makes sure they
  // are dropped however that call ends, so a later plain initialisation does not keep the
  // upsampler history.
  struct Keep {
    MEffectAdapterLayer& layer;
    explicit Keep(MEffectAdapterLayer& l) : layer(l) {
      layer.keepUpsamplerHistory = layer.reinitialisingAfterLoad_ = true;
    }
    ~Keep() { layer.keepUpsamplerHistory = layer.reinitialisingAfterLoad_ = false; }
  } keep(*this);
  InitProcessing();
}

void MEffectAdapterLayer::InitProcessing() {
  CallGuarded("MEffectAdapterLayer::InitProcessing", [&] {
    {
      // The inner scope releases all plug-in locks before the unlocked part, the latency update
      // and the GUI post run. Work that must not happen under those locks belongs after the brace.
      MAllPluginLocks locks(*this);
      InitProcessingLocked();
    }
    CallGuarded("MEffectAdapterLayer::InitProcessing_UnLockedPart", [&] { InitProcessing_UnLockedPart(); });
    UpdateLatency();
    if (editorAttached) initProcessingGUI_.Post();
    if (MGuiWakeup* wakeup = GetGuiWakeup()) wakeup->RequestEventPump();
  });
}

void MEffectAdapterLayer::InitProcessingLocked() {
  CallGuarded("MEffectAdapterLayer::InitProcessingLocked", [&] { InitProcessing_LockedPart(); });
  InitProcessingActivePresets();
}

// Expects the caller to hold the plug-in locks, as InitProcessing does. The effect is prepared
// with channel count and sample rate first, then recalculated from its parameters, and only then
// are its ramps reset, so they start from the new values.
void MEffectAdapterLayer::InitProcessing_LockedPart() {
  MAudioPlugin::InitProcessing();
  heldNotes = 0;
  MAudioEffectPluginToAudioPluginAdapter& self = Self();
  MBlockRampState& state = self.effectState.rampState;
  // The range test protects the table lookup: a mode of -1 or one past the end counts as not mid
  // and side.
  midSide = activeChannelMode >= 0 && activeChannelMode < kChannelModeCount && kMidSideModes[activeChannelMode];
  state.byte1 = midSide ? 1 : 0;
  // The ramp state gets the address and not a copy, so it sees a later SetEditorMode without being
  // set up again.
  state.editorMode = &editorMode;
  if (effect_ != nullptr) {
    effect_->Prepare(std::clamp(GetProcessChannelCount(), 0, MAudioEffectPlugin::kMaxChannels), sampleRate);
    effect_->Recalculate();
    effect_->ResetParameterRamps();
    UpdateMaxBufferSize();
  }
  for (MAdapterLFO& m : self.modulators) m.PrepareProcessing(sampleRate);
  for (MMultiParameter& mp : self.multiParameters) mp.sampleRate = sampleRate;
}

// Keeps the visible channels inside the available ones. Taking kMeterChannels as 8: 16 channels
// with meterFirst at 12 move it back to 8 and show 8 channels, while 6 channels give a first of 0
// and show 6.
void MEffectAdapterLayer::UpdateMeterChannelWindow() {
  meterTotal = GetProcessChannelCount();
  meterFirst = std::max(0, std::min(meterFirst, meterTotal - kMeterChannels));
  meterShown = std::min(meterTotal, kMeterChannels);
}

// The window is computed first, since the meters take their channel count from it. The levels are
// reset at the end, so peaks from before the change do not stay on display.
void MEffectAdapterLayer::InitProcessingActivePresets() {
  CallGuarded("MEffectAdapterLayer::InitProcessingActivePresets", [&] {
    UpdateMeterChannelWindow();
    for (MAdapterPeakMeter* meter : meters)
      if (meter != nullptr) meter->SetChannelCount(meterShown);
    if (topPanel != nullptr) topPanel->InvalidateMeters();
    for (MAdapterPeakMeter* meter : meters)
      if (meter != nullptr) meter->SetSampleRate(&meterSampleRate);
    if (std::fabs(sampleRate - meterSampleRate) >= 1e-50) {
      meterSampleRate = sampleRate;
      for (MAdapterPeakMeter* meter : meters)
        if (meter != nullptr) meter->SetSampleRate(&meterSampleRate);
    }
    for (MAdapterPeakMeter* meter : meters)
      if (meter != nullptr) meter->ResetLevels();
    if (topPanel != nullptr) topPanel->InvalidateMeters();
  });
}

// A plain function taking a void pointer, so it can serve as a posted call. The pointer must be a
// live layer, which is why the destructor cancels the post. The notification record is empty
// because InitProcessingGUI does not use it.
void MEffectAdapterLayer::RunInitProcessingGUI(void* layer, uintptr_t) {
  MOnNotifyParams params;
  static_cast<MEffectAdapterLayer*>(layer)->InitProcessingGUI(params);
}

void MEffectAdapterLayer::InitProcessingGUI(MOnNotifyParams&) {
  CallGuarded("MEffectAdapterLayer::InitProcessingGUI", [&] {
    if (effect_ != nullptr) effect_->InitProcessingGUI();
    InitProcessingActivePresetsGUI();
  });
}

void MEffectAdapterLayer::InitProcessingActivePresetsGUI() {
  CallGuarded("MEffectAdapterLayer::InitProcessingActivePresetsGUI", [&] {
    if (!MetersActive()) return;
    for (MAdapterPeakMeter* meter : meters)
      if (meter != nullptr) meter->InitGUI();
    topPanel->UpdateMeterLayout();
  });
}

// --- editor hooks (GUI thread) -----------------------------------------------------------

void MEffectAdapterLayer::CreateEditorContents() {
  CallGuarded("MEffectAdapterLayer::CreateEditorContents", [&] {
    if (MAdapterEditorContents* builder = MAdapterEditorContents::Installed()) builder->Build(Self());
  });
}

// Holds what the editor's layout depends on, so a change in one of them gives another key. Mode 1,
// no preset editing and 2 channels append "|m1|p0|c2" to the base key.
MString MEffectAdapterLayer::GetEditorLayoutKey() {
  return MAudioPlugin::GetEditorLayoutKey() +
         MString::FromFormat("|m%d|p%d|c%d", int(editorMode), int(activePresetsEdit), int(GetProcessChannelCount()));
}

// The mode switch rebuilds the open editor, which reads editorMode: taken
// before the file is written, so that a configuration that cannot be saved
// still switches this editor.
void MEffectAdapterLayer::SetEditorMode(int32_t mode) {
  editorMode = mode;
  MAudioPlugin::SetEditorMode(mode);
}

void MEffectAdapterLayer::SendParameterAutomation(int32_t index) {
  if (AutomationAdapter* wrapper = Self().wrapperTable.Find(index)) wrapper->SendAllAutomation();
}

// Forgets the editor's controls without deleting them. The builder releases its part first, while
// the pointers it may need are still set. The meters and the top panel are cleared together,
// because the audio side reads both.
void MEffectAdapterLayer::ReleaseEditorControls() {
  if (parameterPanel != nullptr)
    if (MAdapterEditorContents* builder = MAdapterEditorContents::Installed()) builder->Release(Self());
  if (topPanel != nullptr) {
    // No block is feeding the meters while they go.
    MLockGuard guard(Self().processingLock);
    for (MAdapterPeakMeter*& meter : meters) meter = nullptr;
    topPanel = nullptr;
  }
  bypassButton = nullptr;
  panicButton = nullptr;
  toolbarBody = nullptr;
  userControls = nullptr;
  parameterPanel = nullptr;
  multiParameterButtons = nullptr;
  modulatorButtons = nullptr;
  Self().ReleaseMultiParameterRow();
  for (auto& button : Self().modulatorButtonControls) button = nullptr;
  // A preset loaded later (a preset step, the host) updates no deleted
  // editor.
  pluginPresets.SetView(nullptr);
}

// The ramp state learns of both opening and closing. Only closing goes on to release the
// modulator, multiparameter and controller editors.
void MEffectAdapterLayer::SetEditorOpened(bool opened) {
  MAudioPlugin::SetEditorOpened(opened);
  MAudioEffectPluginToAudioPluginAdapter& self = Self();
  self.effectState.rampState.byte2 = opened ? 1 : 0;
  if (opened) return;
  for (int32_t n = 0; n < MAudioEffectPluginToAudioPluginAdapter::kModulatorCount; ++n) self.ReleaseModulatorEditor(n);
  for (int32_t n = 0; n < MAudioEffectPluginToAudioPluginAdapter::kMultiParameterCount; ++n)
    self.ReleaseMultiParameterEditor(n);
  self.ReleaseControllerEditor();
}

// --- automation relay and learning -------------------------------------------------------

namespace {

// Widens the learned range of one target to take in v, adding the target if the owner lacks it and
// has room. A learnedMinimum of -1 means nothing was learned yet: the first value only fills both
// ends, and a different second one sets the range. Values 0.3 and then 0.7 give value 0.3,
// maxValue 0.7 and range 0.4. Repeating a single value changes nothing.
template <class Container, class Record>
void Learn(Container& owner, MSynchronizer& lock, MLockLevel level, MAudioPlugin& plugin, int32_t index, double v) {
  if (owner.learning == 0) return;
  MOrderedLockGuard guard(lock, level);
  Record* found = nullptr;
  for (int32_t i = 0; i < owner.GetTargetCount(); ++i)
    if (owner.GetTarget(i).index == index) {
      found = &owner.GetTarget(i);
      break;
    }
  if (found == nullptr) {
    if (owner.GetTargetCount() >= Container::kMaxTargets) return;
    auto* record = new Record();
    record->index = index;
    record->name = plugin.GetParameterID(index);
    // The current value is kept as the backup, the same field ApplyModulatorSwitches writes back
    // when a modulator is switched off.
    record->valueBackup = plugin.GetParameter(index);
    record->value.asFloat.value = 0.5;
    record->maxValue.asFloat.value = 0.5;
    record->learnedMinimum = -1.0;
    record->learnedMaximum = -1.0;
    owner.AddTarget(record);
    found = record;
  }
  if (found->learnedMinimum < -0.5) {
    found->learnedMinimum = found->learnedMaximum = v;
  } else if (!(std::fabs(found->learnedMinimum - v) < 1e-50 && std::fabs(found->learnedMaximum - v) < 1e-50)) {
    found->learnedMinimum = std::min(found->learnedMinimum, v);
    found->learnedMaximum = std::max(found->learnedMaximum, v);
    found->value.asFloat.value = found->learnedMinimum;
    found->maxValue.asFloat.value = found->learnedMaximum;
    found->range.asFloat.value = found->learnedMaximum - found->learnedMinimum;
    found->rangeMode = uint32_t(MAdapterRangeMode::Interval);
  }
}

// Offers the value to every modulator and multiparameter. Those that are not learning return
// before taking a lock, so this costs little when nothing learns.
void LearnEverywhere(MAudioEffectPluginToAudioPluginAdapter& self, MAudioPlugin& plugin, int32_t index, double v) {
  for (MAdapterLFO& m : self.modulators)
    Learn<MLFO, MLFOParameter>(m, GetModulatorsGlobalLock(), MLockLevel::Modulators, plugin, index, v);
  for (MMultiParameter& mp : self.multiParameters)
    Learn<MMultiParameter, MMultiParameterParameter>(mp, GetMultiParametersGlobalLock(), MLockLevel::MultiParameters,
                                                     plugin, index, v);
}

}  // namespace

void MEffectAdapterLayer::SendAutomation(int32_t index, double value01) {
  MAudioPlugin::SendAutomation(index, value01);
  LearnEverywhere(Self(), *this, index, value01);
}

void MEffectAdapterLayer::LearnParameterRange(int32_t index, double low, double high) {
  const double lowest = std::min(low, high), highest = std::max(low, high);
  if (!(lowest >= 0.0 && highest <= 1.0)) return;
  LearnEverywhere(Self(), *this, index, lowest);
  LearnEverywhere(Self(), *this, index, highest);
}

// --- preset steps ----------------------------------------------------------------------------

void MEffectAdapterLayer::RequestPresetStep(int32_t delta) noexcept {
  pendingPresetStep.store(delta, std::memory_order_release);
  presetStep_.Post();
}

bool MEffectAdapterLayer::ServicePendingPresetStep() {
  // Withdrawn before the take: a request after it posts anew.
  presetStep_.Withdraw();
  // Taking and clearing in one operation lets several threads call this while only one of them
  // carries out the step. 0 means that none is pending.
  const int32_t step = pendingPresetStep.exchange(0, std::memory_order_acq_rel);
  if (step == 0) return false;
  pluginPresets.StepPreset(step, nullptr);
  return true;
}

void MEffectAdapterLayer::RunPresetStep(void* layer, uintptr_t) {
  auto& self = *static_cast<MEffectAdapterLayer*>(layer);
  CallGuarded("MEffectAdapterLayer::RunPresetStep", [&] { self.ServicePendingPresetStep(); });
}

// --- plug-in presets --------------------------------------------------------------------------

bool MEffectAdapterLayer::GetPresetName(const MXMLItem& element, MContentRef& caption) {
  return GetPresetCaption(element, caption);
}

bool MEffectAdapterLayer::SavePreset(MXMLItem& element, uint32_t presetCount, MObject* parent, bool skipQuestion) {
  // Without an accepted name the settings are not stored, and the false result tells the caller
  // so.
  if (!AskNewPresetName(element, presetCount, parent, skipQuestion)) return false;
  MXMLStoreContext context(1, &element);
  StoreSettings(context);
  return true;
}

bool MEffectAdapterLayer::LoadPreset(MXMLItem& element) {
  MXMLStoreContext context(0, &element);
  StoreSettings(context);
  // The load changed the parameters behind the host's back, so all of them are reported once
  // everything is in place.
  SendAllParametersToHost();
  return true;
}

// --- active presets file -----------------------------------------------------------------------

MString MEffectAdapterLayer::GetActivePresetsPath() const {
  return JoinPath(MFile::GetSystemPath(MFile::kUserData), MString("Vellisant") + MString("presets.active"));
}

void MEffectAdapterLayer::ReadActivePresets(bool loadFirst) {
  ReadActivePresetsFrom(GetActivePresetsPath(), loadFirst);
}

// Reads the list of active presets and, with loadFirst, also applies its first entry. Preset
// editing is switched off beforehand in that case. The read entries are added to activePresets, so
// the indexes of entries already there stay valid.
void MEffectAdapterLayer::ReadActivePresetsFrom(const MString& path, bool loadFirst) {
  if (loadFirst) {
    activePresetsEdit = false;
    appliedActivePresetsEdit = false;
  }
  MXMLItem document{MString()};
  // A list of names and values: a few kilobytes in use.
  LoadFileWithin(document, path, int64_t{4} << 20);
  const MString prefix = document.GetAttributeOrDefault("NamePrefix", MString());
  activePresetNamePrefix = prefix;
  for (int32_t i = 0; i < document.GetSubItemCount(); ++i) {
    MXMLItem& child = *document.GetSubItemAt(i);
    // Elements with other names are passed over. For a preset the file's prefix goes in front of
    // its name: prefix "A " and name "Lead" give "A Lead". The element's own text is the encoded
    // body that LoadActivePreset decodes.
    if (!EqualNoCase(child.GetName(), MString("preset"))) continue;
    activePresets.Add(MAttribute(prefix + child.GetAttributeOrDefault("Name", MString()), child.GetValue()));
  }
  if (loadFirst) {
    currentActivePreset = 0;
    LoadActivePreset();
  }
}

void MEffectAdapterLayer::LoadActivePreset() {
  CallGuarded("MEffectAdapterLayer::LoadActivePreset", [&] {
    const int32_t index = currentActivePreset;
    // An empty list or an index outside it leaves the current settings as they are.
    if (index < 0 || index >= activePresets.GetCount()) return;
    const MString body = activePresets.GetAt(index).value;
    // The whole body is decoded before anything is loaded, so a damaged one
    // changes nothing.
    MMemoryStream bytes;
    bytes.WriteString(body);
    // Writing left the position at the end. Without going back to the start the decoder would find
    // nothing to read.
    bytes.Seek(0, MStream::kFromBeginning);
    MHexaStream hex(&bytes);
    MXMLItem document{MString()};
    document.LoadCompressed(hex);
    MXMLStoreContext context(0, &document);
    StoreSettings(context);
    SetDefaultMultiParameterControllers();
    // Written back from the local copy, so the entry just loaded is the current one whatever the
    // load did to this field.
    currentActivePreset = index;
    activePresetsEdit = false;
    if (topPanel != nullptr && GetEditor() != nullptr) {
      topPanel->ApplyActivePresetsEdit(false);
      appliedActivePresetsEdit = false;
    }
  });
}

// Assigns the multiparameters to controller records that are not enabled, without enabling them.
// Record 0 gets MultiParameter 1 and keeps its controller number. Records from 1 on follow the
// multiparameters that have a name. With only 1 and 3 named, record 1 gets MultiParameter 1 on
// controller 21 and record 2 gets MultiParameter 3 on controller 22.
void MEffectAdapterLayer::SetDefaultMultiParameterControllers() {
  MAudioEffectPluginToAudioPluginAdapter& self = Self();
  auto assign = [&](MController& slot, int32_t k, int32_t controller) {
    slot.name = MString("MultiParameter ") + IntegerToString(k);
    slot.valueRecord.asFloat.value = 0.0;
    slot.maxValueRecord.asFloat.value = 1.0;
    slot.rangeMode = uint32_t(MAdapterRangeMode::Interval);
    if (controller >= 0) slot.controller = controller;
    // Set last, so processing drives the new target only once its range is complete.
    slot.index = FindParameterByName(slot.name);
  };
  if (self.controllers[0].enabledRecord.asBool.state.Load() == 0) assign(self.controllers[0], 1, -1);
  int32_t s = 1;
  for (int32_t k = 1; k <= MAudioEffectPluginToAudioPluginAdapter::kMultiParameterCount && s < MController::kCount;
       ++k) {
    if (self.multiParameters[k - 1].name.IsEmpty()) continue;
    if (self.controllers[s].enabledRecord.asBool.state.Load() == 0) assign(self.controllers[s], k, 20 + s);
    // Moves on even when the record was enabled and left alone, so the place of a multiparameter
    // does not depend on which records are in use. In the example above, an enabled record 1 still
    // leaves MultiParameter 3 on record 2.
    ++s;
  }
}
