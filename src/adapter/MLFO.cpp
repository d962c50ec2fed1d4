/*
 * Prepares a modulator for a sample rate, edits, restores and stores its target list, and pulls
 * tracked notes towards a scale. PrepareProcessing copies the follower records into the follower
 * and hands the rate to the input filter, the envelope and the pitch mode. AutoTuneState::Process
 * uses coefficients that Recalculate derives from speed, depth and rate, so Recalculate has to
 * follow a change to one of these. Restoring, syncing and randomizing take the modulators' lock
 * themselves; StoreTargets takes none and works on the list it is handed.
 */
#include "adapter/MLFO.h"

#include "adapter/MTargetWriteGuard.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "foundation/threads/MRandom.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MLockOrder.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <cmath>

// The two coefficients, about 0.0039 and 0.9961, add up to 1, so a smoother that weights new input
// and old level with them settles on a constant input unchanged.
MLFO::EnvelopeSettings::EnvelopeSettings()
    : levelInputCoefficient(1.0 - std::exp(-1.0 / 256.0)), levelFeedbackCoefficient(std::exp(-1.0 / 256.0)) {}

// With every semitone enabled the target is simply the nearest whole note.
MLFO::AutoTuneState::AutoTuneState() {
  for (uint8_t& note : notes) note = 1;
}

// The fourth powers give fine control near 1. At speed 0.5 and rate 48000 the glide is 1 / 3001
// per sample, so a full correction takes 3001 samples; at speed 1 it is 1, a single sample.
void MLFO::AutoTuneState::Recalculate() noexcept {
  const double s = 1.0 - speed;
  const double d = 1.0 - depth;
  glideCoefficient = 1.0 / (s * s * s * s * rate + 1.0);
  depthFactor = d * d * d * d * rate;
}

double MLFO::AutoTuneState::Process(double note, int32_t n) noexcept {
  inputPitch = note;
  const double rounded = std::floor(note + 0.5);
  // Written as a negated range test so that NaN also ends up here, before the cast to int32_t
  // could be undefined.
  if (!(rounded >= 0.0 && rounded < 2147483647.0)) {
    outputPitch = note;
    targetNote = -1;
    return outputPitch;
  }
  const int32_t c = static_cast<int32_t>(rounded);
  int32_t found = c;
  if (notes[c % 12] == 0) {
    // Nearest enabled note, on the side the input leans to first.
    const int32_t d = note > c ? 1 : -1;
    found = -1;
    // Eleven tries reach each other semitone class once: six steps on the leaning side, five on
    // the other. For 61.3 with note 61 off, the order is 62, 60, 63, 59 and so on.
    for (int32_t t = 0; t < 11; ++t) {
      const int32_t step = t / 2 + 1;
      const int32_t candidate = (t % 2 == 0) ? c + d * step : c - d * step;
      // The added 12 keeps the index valid for candidates below 0, where % gives a negative
      // remainder.
      if (notes[((candidate % 12) + 12) % 12] != 0) {
        found = candidate;
        break;
      }
    }
  }
  if (found < 0) {
    outputPitch = note;
    targetNote = -1;
    return outputPitch;
  }
  // A new target restarts the glide from the uncorrected input. Passing a note through sets the
  // target to -1, so the next note found restarts it too.
  if (found != targetNote) {
    correctionAmount = 0.0;
    smoothedDeviation = 0.0;
  }
  targetNote = found;
  const double blocks = n > 0 ? static_cast<double>(n) : 0.0;
  // The weight of the old deviation: a depth factor of 3000 and 300 samples give exp(-0.1), about
  // 0.905. At depth 1 the factor is 0, so the weight is 0 and the new deviation counts in full.
  const double e = (blocks > 0.0 && depthFactor / blocks != 0.0) ? std::exp(-blocks / depthFactor) : 0.0;
  smoothedDeviation = (1.0 - e) * (note - found) + e * smoothedDeviation;
  // The block uses the progress reached before it; its own samples count from the next block on.
  const double progress = correctionAmount;
  outputPitch = note - progress * smoothedDeviation;
  correctionAmount = std::min(1.0, progress + blocks * glideCoefficient);
  return outputPitch;
}

MLFO::MLFO() {
  enabledRecord.type = MPluginParameter::TypeBool;
  enabledRecord.name = "Enabled";
  enabledRecord.asBool.defaultState = 0;
  enabledRecord.asBool.state = 0;
  follower.state.window.SetLength(1);
  auto* target = new MLFOParameter();
  // A negative backup means there is no value to restore, and RestoreTargetValues skips it.
  target->valueBackup = -1.0;
  target->enabled = 0;
  AddTarget(target);
}

// --- set-up thread ----------------------------------------------------------------

void MLFO::PrepareProcessing(double rate) {
  sampleRate = rate;
  MSynchronizer* settingsLock = owner != nullptr ? &owner->GetSettingsLock() : nullptr;
  // The shape keeps a lock of its own, which only its rebuilds, loads and
  // editors hold, so that no write of another setting on the audio thread
  // meets them. Host automation reads the envelope's rate under the lock:
  // the pointers are only written when they change, the rate under the lock.
  if (shapeGenerator.LockTarget != &shapeGenerator.GeneratorLock)
    shapeGenerator.LockTarget = &shapeGenerator.GeneratorLock;

  MDynamicsProcessorFollower::ResetState(follower.state);
  follower.settings.sampleRate = rate;
  follower.settings.attack = followerAttack.asFloat.value.Load();
  follower.settings.release = followerRelease.asFloat.value.Load();
  follower.settings.rmsLength = followerRMSLength.asFloat.value.Load();
  follower.settings.peakHold = followerHold.asFloat.value.Load();
  follower.processor.Setup(follower.settings);
  MDynamicsProcessorFollower::AttachSettings(follower.processor, follower.state);

  inputFilter.SetSampleRate(rate);
  for (MModulatorChannelState& channel : channelStates) channel.Release();

  if (envelope.adsr.LockTarget != settingsLock) envelope.adsr.LockTarget = settingsLock;
  envelope.adsr.Recalculate(rate);
  envelope.ResetPlayback();
  envelope.level = 0.0;

  randomizerPosition = 0.0;

  pitch.detector.SetSampleRate(rate);
  pitch.autoTune.rate = rate;
  pitch.autoTune.Recalculate();
  // Counted last, so a changed count means the steps above have completed.
  ++preparations;
}

// --- targets (under the modulators' lock) ------------------------------------------

void MLFO::RestoreTargetValues() {
  // The writes may take the effects' and the shape lock: those first.
  MTargetWriteGuard writes(owner);
  MOrderedLockGuard guard(GetModulatorsGlobalLock(), MLockLevel::Modulators);
  MAudioPlugin* plugin = GetPlugin();
  if (enabledRecord.asBool.state.Load() != 0 && plugin != nullptr) {
    for (MLFOParameter* target : targets) {
      // A parameter that was not found has no index to write back to.
      if (target->enabled != 0 && target->valueBackup >= 0.0 && target->index >= 0)
        plugin->SetParameter(target->index, target->valueBackup, false);
    }
  }
  // Cleared even when the modulator was off or there is no plugin, so both states agree
  // afterwards.
  appliedEnabled = 0;
  enabledRecord.asBool.state = 0;
}

void MLFO::SyncTargetRanges() {
  MOrderedLockGuard guard(GetModulatorsGlobalLock(), MLockLevel::Modulators);
  CopyChangedExtraRecords();
}

void MLFO::GenerateRandomTargets(MAudioPlugin& plugin) {
  MOrderedLockGuard guard(GetModulatorsGlobalLock(), MLockLevel::Modulators);
  if (targets.GetCount() == 0) AddTarget(new MLFOParameter());
  KeepFirstTargetOnly();
  targets.GetAt(0)->PickRandomTarget(plugin);
  const uint32_t state = MRandom::NextState();
  // The fourth root maps 0 to 255 onto 0 to 3, favouring high counts: 20 gives 2, 100 gives 3.
  // Results 0 and 1 both leave just the first target.
  const int32_t n = static_cast<int32_t>(std::pow(static_cast<double>((state >> 16) & 255u), 0.25));
  for (int32_t k = 1; k < n; ++k) {
    auto* target = new MLFOParameter();
    targets.Add(target);
    target->PickRandomTarget(plugin);
    for (int32_t i = 0; i + 1 < targets.GetCount(); ++i) {
      // A duplicate is dropped without another draw, so fewer than n targets may remain.
      if (targets.GetAt(i)->index == target->index) {
        targets.RemoveAt(targets.GetCount() - 1);
        break;
      }
    }
  }
}

// --- storage (GUI thread) --------------------------------------------------------------

void MLFO::StoreTargets(MXMLStoreContext& context, MOwnedList<MLFOParameter, 2>& list, const MString& elementName,
                        bool clearFirst, MAudioPlugin* plugin) {
  MXMLItem& item = *context.current;
  if (context.mode != 0) {
    for (MLFOParameter* target : list) {
      MXMLStoreContext child(context.mode, new MXMLItem(&item, elementName));
      target->Store(child, plugin);
    }
    return;
  }
  if (clearFirst) list.Clear();
  // Targets past the most a driver takes are dropped.
  for (int32_t i = 0, loaded = 0; i < item.GetSubItemCount() && loaded < kMaxTargets; ++i) {
    MXMLItem* element = item.GetSubItemAt(i);
    if (!(element->name == elementName)) continue;
    ++loaded;
    auto* target = new MLFOParameter();
    try {
      MXMLStoreContext child(0, element);
      target->Store(child, plugin);
    } catch (...) {
      // The list takes the target over only at Add, so a failed load must free it here; targets
      // added earlier stay in the list.
      delete target;
      throw;
    }
    list.Add(target);
  }
}
