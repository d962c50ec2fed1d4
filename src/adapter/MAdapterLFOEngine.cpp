// The modulator's per-block engine: oscillator, host and group sync, the
// follower, envelope, random and pitch modes, and the target writes.

#include "adapter/MAdapterLFO.h"
#include "adapter/MTargetWriteGuard.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MLockOrder.h"

#include <algorithm>
#include <cmath>

namespace {

// Used as a test for "has changed" and "is zero". Differences between doubles of ordinary size are
// far larger than this, so a comparison against it is in effect an exact one.
constexpr double kTiny = 1e-50;
// Added to the running mean at each sample in ProcessEnvelopeMode, so that in silence the mean
// settles at a tiny positive value instead of decaying into denormal numbers.
constexpr float kPowerFloor = 1e-15f;
// The two ends of the fallback pitch range as log10 of Hz, about 1.301 and 4.301. ProcessPitch
// uses them when the set range is empty or reversed.
const double kLog20 = std::log10(20.0);
const double kLog20000 = std::log10(20000.0);

double Clamp01(double x) noexcept { return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x); }
double ClampSigned(double x) noexcept { return x < -1.0 ? -1.0 : (x > 1.0 ? 1.0 : x); }

// A non-finite value from a damaged setting or signal becomes `fallback`.
double Finite(double x, double fallback) noexcept { return std::isfinite(x) ? x : fallback; }

// One try of a lock, recorded in the lock order; a null lock counts as held.
class TryGuard {
 public:
  // The attempt is noted before the lock is tried and taken back if it fails. With a null lock,
  // held_ keeps its initial true, so callers need no separate case for a missing lock.
  TryGuard(MSynchronizer* lock, MLockLevel level) : lock_(lock) {
    if (lock_ == nullptr) return;
    MLockOrder::NoteAcquire(lock_, level, false);
    held_ = lock_->Lock(MSynchronizer::kNoWait) == 0;
    if (!held_) {
      MLockOrder::NoteRelease(lock_);
      // Clearing the pointer makes the destructor do nothing, so a lock that was not obtained is
      // neither unlocked nor released twice in the lock order.
      lock_ = nullptr;
    }
  }
  ~TryGuard() {
    if (lock_ == nullptr || !held_) return;
    lock_->Unlock();
    MLockOrder::NoteRelease(lock_);
  }
  TryGuard(const TryGuard&) = delete;
  TryGuard& operator=(const TryGuard&) = delete;
  bool IsHeld() const noexcept { return held_; }

 private:
  MSynchronizer* lock_;
  bool held_ = true;
};

class ModulatorsTry : public TryGuard {
 public:
  ModulatorsTry() : TryGuard(&GetModulatorsGlobalLock(), MLockLevel::Modulators) {}
};

}  // namespace

// About 523.25 Hz, three semitones above 440 Hz. ProcessPitch counts this frequency as note 60, so
// 440 Hz comes out as note 57.
const double MAdapterLFO::kReferenceFrequency = 440.0 * std::pow(2.0, 0.25);

// --- set-up -----------------------------------------------------------------------------

void MAdapterLFO::PrepareLevelDetector(MDynamicsProcessorSideChain& detector, double rate) {
  MDynamicsProcessorSideChain::Prepare(detector, rate);
}

void MAdapterLFO::PrepareEngine(double rate, int32_t maxBlock, bool settleShape, bool processingPrepared) {
  // PrepareProcessing sets everything from the rate and the records alone,
  // so a second run straight after the first changes nothing.
  if (!processingPrepared || sampleRate != rate) PrepareProcessing(rate);
  // The first block plays the shape as it is now, rebuilt or not.
  if (settleShape) shapeGenerator.Settle();
  PrepareLevelDetector(followerBandPass, rate);
  followerBandPass.filtersEnabled = true;
  MDynamicsProcessorSideChain::SetupFilters(followerBandPass, rate);
  for (MDynamicsProcessorSideChain::ChannelState& state : bandPassStates)
    MDynamicsProcessorSideChain::ReleaseChannelState(followerBandPass, state);

  // Blocks longer than this room are still handled: ProcessFollower cuts them into pieces of
  // workBlock samples, which is the smaller of the two buffers' capacities.
  const int32_t room = std::max(maxBlock, kDefaultWorkBlock);
  powerBuffer.GrowAtLeast(room);
  channelBuffer.GrowAtLeast(room);
  workBlock = std::min(powerBuffer.capacity, channelBuffer.capacity);
  inputFilter.Reserve(room);

  // The unset position marks an idle envelope: it reads as silence, AdvanceEnvelope does not move
  // it, and the next trigger starts a new run.
  envelope.playback.position = kUnsetPosition;
  envelope.playback.releasePosition = kUnsetPosition;
  envelope.playback.gate = 0;
  envelope.level = 0.0;
  envelopeLevel = 0.0;
  followerLevel = 0.0;
  lastPitchValue = 0.0;
  previousEnabled = 0;
  pitch.autoTune.targetNote = -1;
  pitch.autoTune.correctionAmount = 0.0;
  pitch.autoTune.smoothedDeviation = 0.0;
  // The overlap computed in ProcessPitch lies between 0.7 and 0.995 for an accuracy of 0 to 1, so
  // -1 can't match it and the first pitch block passes its settings to the detector.
  appliedOverlap = -1.0;
  appliedStabilization = -1.0;
  appliedSpeed = -1.0;
  midiReset.lfo = this;
}

// --- services -----------------------------------------------------------------------------

double MAdapterLFO::RandomHash(uint64_t j) noexcept {
  // A pure function of the index: the same j gives the same value, so the random curve repeats
  // exactly when the song position returns. The unsigned product wraps by definition, and the low
  // 16 bits of the mix are scaled to 0 to 1.
  const uint64_t m = j * kRandomHashMultiplier;
  const uint64_t h = ((((m >> 18) ^ m) >> 19) ^ m) & 65535u;
  return static_cast<double>(h) / 65535.0;
}

// Random points lie on a grid of 2^speed points per beat, and the curve runs between them. With
// speed 0 and beats 2.5, i is 2 and f is 0.5, so the value lies halfway between the points hashed
// from 3 and 4; those from 2 and 5 only shape the slope.
double MAdapterLFO::RandomCurve(double beats, double speed, double smoothness) noexcept {
  const double rate = std::pow(2.0, Finite(speed, 0.0));
  const double s = std::max(Finite(beats, 0.0), 0.0) * rate;
  // Beyond 2^63 steps the index no longer moves: stay on one point.
  const double whole = s < 9.2e18 ? std::floor(s) : 9.2e18;
  const uint64_t i = static_cast<uint64_t>(whole);
  const double f = s < 9.2e18 ? s - whole : 0.0;
  const double p0 = RandomHash(i);
  const double p1 = RandomHash(i + 1);
  const double p2 = RandomHash(i + 2);
  const double p3 = RandomHash(i + 3);
  // Coefficients of a Catmull-Rom cubic: it passes through p1 at f = 0 and p2 at f = 1 and has
  // matching slopes where two steps meet. The linear form shares those end points, so any
  // smoothness meets the same grid values.
  const double a = (3.0 * (p1 - p2) - p0 + p3) * 0.5;
  const double b = p0 - 2.5 * p1 + 2.0 * p2 - 0.5 * p3;
  const double c = (p2 - p0) * 0.5;
  const double cubic = ((a * f + b) * f + c) * f + p1;
  const double linear = (1.0 - f) * p1 + f * p2;
  const double k = Finite(smoothness, 1.0);
  // The cubic can overshoot its points. Only the lower side is cut here; a value above 1 is left
  // for Project, whose one-sided clamp cuts it when the table isn't used.
  return std::max(k * cubic + (1.0 - k) * linear, 0.0);
}

double MAdapterLFO::Project(bool project, double y, const MPluginParameter& phaseShift, const MPluginParameter& size,
                            bool clampBoth) const noexcept {
  // Here y picks a place in the oscillator's shape instead of being the output itself. With a
  // shift of 0.75 and a size of 0.5, y from 0 to 1 reads positions 0.75 to 1.25.
  if (project) return TableValue(size.asFloat.value.Load() * y + phaseShift.asFloat.value.Load());
  const double x = 2.0 * y - 1.0;
  return clampBoth ? ClampSigned(x) : std::min(x, 1.0);
}

// --- envelope run state -------------------------------------------------------------------

double MAdapterLFO::EnvelopeValueAt(double position) noexcept {
  // Outside the envelope (finished, or the unset start) it is silent; the
  // computer is never asked beyond its last item.
  if (!(position >= 0.0) || position >= envelope.adsr.ReleaseEnd) return 0.0;
  // While the envelope is being rebuilt the last level holds.
  if (!envelopeReadable_) return envelopeLevel;
  return envelope.adsr.EnvelopeComputer.GetValueAt(position);
}

// Returns the level at the start of the block and then moves on by n samples, so a trigger or
// release must be applied before this call to count in the same block.
double MAdapterLFO::AdvanceEnvelope(int32_t n) noexcept {
  PlaybackState& run = envelope.playback;
  const double value = EnvelopeValueAt(run.position);
  const MADSR& adsr = envelope.adsr;
  // In sustain the position stands still until releasePosition drops below 1, then jumps to the
  // start of the release. A release that came during attack or decay has left a value below 1 by
  // now, so sustain is passed over at once.
  if (run.position >= adsr.DecayEnd && run.position < adsr.SustainEnd) {
    if (run.releasePosition < 1.0)
      run.position = adsr.SustainEnd;
    else
      run.releasePosition -= 1.0;
  } else if (run.position < kUnsetPosition) {
    run.position += n;
  }
  return value;
}

void MAdapterLFO::TriggerEnvelope(int32_t offset) noexcept {
  PlaybackState& run = envelope.playback;
  const MADSR& adsr = envelope.adsr;
  // A trigger before the end of the hold stage doesn't restart anything. It only cancels a pending
  // release, and the run goes on towards sustain.
  if (run.position < adsr.HoldEnd) {
    run.releasePosition = kUnsetPosition;
    return;
  }
  if (run.position >= adsr.ReleaseEnd) {
    run.position = offset;
    run.releasePosition = kUnsetPosition;
    return;
  }
  // In decay, sustain or release: restart the attack from the level reached.
  const double value = EnvelopeValueAt(run.position);
  const double a0 = adsr.DelayEnd;
  const double a1 = adsr.AttackEnd;
  // A straight attack is inverted directly: with DelayEnd 0, AttackEnd 1000 and a level of 0.4,
  // the run resumes at 400. The same line serves when the envelope can't be read, since
  // EnvelopeValueAt then returns one constant level and a search would find nothing.
  if (!envelopeReadable_ || (adsr.CustomShape == 0 && std::fabs(adsr.AttackShape) < kTiny)) {
    run.position = a0 + (a1 - a0) * value;
  } else {
    double lo = a0;
    double hi = a1;
    // A curved attack is inverted by bisection, which relies on the attack rising from a0 to a1.
    // Twenty halvings leave an interval about a millionth of the attack's length, at a fixed cost
    // per trigger.
    for (int32_t k = 0; k < 20; ++k) {
      const double mid = 0.5 * (lo + hi);
      if (EnvelopeValueAt(mid) < value)
        lo = mid;
      else
        hi = mid;
    }
    run.position = 0.5 * (lo + hi);
  }
  run.releasePosition = kUnsetPosition;
}

void MAdapterLFO::ReleaseEnvelope(int32_t offset) noexcept {
  PlaybackState& run = envelope.playback;
  // A finished or idle envelope ignores the release. Before the end of decay, the samples still to
  // run are subtracted: with DecayEnd 1000, position 400 and offset 0 the result is -600, so
  // attack and decay play out and the release follows directly.
  if (run.position < envelope.adsr.ReleaseEnd)
    run.releasePosition = offset - std::max(envelope.adsr.DecayEnd - run.position, 0.0);
}

// --- MIDI -----------------------------------------------------------------------------------

void MAdapterLFO::MIDIReset::ProcessNote(const NoteEvent& event) {
  MMIDIResetProcessor::ProcessNote(event);
  if (lfo != nullptr) lfo->ProcessNote(event);
}

void MAdapterLFO::MIDIReset::Reset() {
  if (lfo != nullptr) lfo->ResetPhase();
}

void MAdapterLFO::ProcessNote(const MMIDIProcessorBase::NoteEvent& event) {
  if (mode != ModeMIDIEnvelope || envelopeTrigger != TriggerMIDI) return;
  // The envelope is rebuilt under its lock: one try, else it is not read.
  TryGuard access(envelope.adsr.LockTarget, MLockLevel::Shape);
  // If the lock is busy the note still counts and still triggers or releases; only the envelope's
  // curve goes unread. The flag returns to true at the end, because EnvelopeValueAt relies on it
  // between calls.
  envelopeReadable_ = access.IsHeld();
  // In this mode the gate counts channels with sounding notes, not notes. Notes on channels 1 and
  // 2 raise it to 2, and the release comes only when both channels have fallen silent. A second
  // note on a channel that already sounds changes nothing.
  int32_t& held = envelope.playback.gate;
  // The channel's count of sounding notes after the event.
  if (event.on && event.channelCount <= 1) {
    if (held == 0) TriggerEnvelope(0);
    ++held;
  } else if (!event.on && event.channelCount == 0 && held > 0) {
    if (--held == 0) ReleaseEnvelope(0);
  }
  envelopeReadable_ = true;
}

void MAdapterLFO::ResetPhase() noexcept {
  if (enabledRecord.asBool.state.Load() == 0) return;
  const double p = midiReset.phase;
  // Subtracting the floor wraps the phase into one cycle for negative values too: 1.25 becomes
  // 0.25 and -0.25 becomes 0.75.
  phase = std::isfinite(p) ? p - std::floor(p) : 0.0;
}

// --- the block --------------------------------------------------------------------------------

void MAdapterLFO::UpdateTargetAutomationTry() {
  if (GetTargetCount() < 2) return;
  // A busy lock only skips the copy for this block; ProcessBlock tries again at the next one. The
  // audio thread doesn't wait here.
  ModulatorsTry lock;
  if (lock.IsHeld()) CopyChangedExtraRecords();
}

void MAdapterLFO::WriteTargetsTry(double v) {
  MAudioPlugin* plugin = GetPlugin();
  if (plugin == nullptr) return;
  // The writes may take the effects' and the shape lock: those by one try
  // first, in lock order, then the modulators' lock.
  MTargetWriteGuard writes(owner, true);
  // If a lock is busy, the whole write is dropped for this block and the targets keep their last
  // values until a later block succeeds.
  if (!writes.IsHeld()) return;
  ModulatorsTry lock;
  if (!lock.IsHeld()) return;
  // Counted under the modulators' lock, because target edits insert and delete records under the
  // same lock.
  const int32_t count = GetTargetCount();
  if (count == 0) return;
  MLFOParameter& first = GetTarget(0);
  for (int32_t i = 0; i < count; ++i) {
    MLFOParameter& target = GetTarget(i);
    if (target.enabled == 0 || target.index < 0) continue;
    double t = v;
    // Shaped works on 0 to 1 while v runs from -1 to 1, hence the conversion both ways: v = 0 goes
    // in as 0.5, and a shaped 0.8 comes back as 0.6.
    if (target.shapeEnabled != 0) t = 2.0 * target.Shaped((v + 1.0) * 0.5) - 1.0;
    // A target that borrows the first range takes its value, maximum, range and range mode, but
    // keeps its own enabling, shape and inversion.
    const MLFOParameter& range = (i >= 1 && target.useFirstRange != 0) ? first : target;
    const double value = ApplyRangeMode(t, range.value.asFloat.value.Load(), range.maxValue.asFloat.value.Load(),
                                        range.range.asFloat.value.Load(), range.rangeMode, target.invert != 0);
    plugin->SetParameter(target.index, value, false);
  }
}

void MAdapterLFO::ProcessBlock(const MPluginProcessingInfo& info, float* const* inputs, int32_t n, int32_t channels) {
  if (n < 0) n = 0;
  channels = std::clamp(channels, 0, MModulatorChannelState::kChannelSlots);
  UpdateTargetAutomationTry();

  double v = 0.0;
  // When automation is read and not written, the host's value replaces the modulator: 0.75 becomes
  // 0.5. The oscillator's phase, the follower and the envelope stand still meanwhile.
  if (automationR != 0 && automationW == 0) {
    v = ClampSigned(Finite(2.0 * automatedValue.asFloat.value.Load() - 1.0, 0.0));
  } else {
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    // Cycles per sample. The host sync below may replace it, so the phase group is told of the
    // increment as set by the frequency and hiSpeed, before the sync.
    double inc = Finite(frequency.asFloat.value.Load(), 0.0) / rate;
    if (hiSpeed != 0) inc *= 10.0;
    if (phaseGroups != nullptr && phaseSyncGroup >= 1 && phaseSyncGroup <= kIncrementTrackCount)
      TrackIncrementChange(*phaseGroups, phaseSyncGroup - 1, phase, inc, n);
    hostSync.UpdateSyncRate();
    if (midiReset.resetEnabled) {
      // The MIDI reset keeps the phase; only the rate follows the host.
      double scratch = phase;
      hostSync.ApplyHostTime(info, scratch, inc, rate);
    } else {
      hostSync.ApplyHostTime(info, phase, inc, rate);
    }
    if (!std::isfinite(phase) || phase < 0.0) phase = 0.0;

    shapeGenerator.RecalculateIfNeeded();
    // Read before the phase moves, so the output belongs to the start of the block. At 1 Hz and
    // 48000 samples per second, a block of 480 samples then adds 0.01 to the phase.
    const double lfo = TableValue(phase);
    phase += n * Finite(inc, 0.0);
    if (phase >= 1.0) phase = std::fmod(phase, 1.0);
    if (!std::isfinite(phase) || phase < 0.0) phase = 0.0;

    float* const* in = inputs;
    // The side-chain channels follow the main ones in the same pointer array, starting at slot
    // kChannelSlots. Normal and random modes take no input signal, so the switch has no effect on
    // them.
    if (in != nullptr && sideChain.asBool.state.Load() != 0 &&
        (mode == ModeEnvelope || mode == ModeMIDIEnvelope || mode == ModePitch))
      in = inputs + MModulatorChannelState::kChannelSlots;

    switch (mode) {
      case ModeEnvelope:
        v = ProcessFollower(in, n, channels, lfo);
        break;
      case ModeMIDIEnvelope:
        v = ProcessEnvelopeMode(in, n, channels, lfo);
        break;
      case ModeRandom:
        v = ProcessRandom(info, n, lfo);
        break;
      case ModePitch:
        v = ProcessPitch(in, n, lfo);
        break;
      default:
        v = lfo;
        break;
    }
    // The modes mix as (1 - k) * x + k * lfo, which may leave the range or carry a non-finite
    // setting. From here on v is finite and within -1 to 1, as the automation and target writes
    // expect.
    v = ClampSigned(Finite(v, 0.0));
  }
  outputValue = v;

  if (automationW != 0) {
    automatedValue.asFloat.value = (v + 1.0) * 0.5;
    // The host hears of it from the adapter's update off this thread.
    automationPending.store(true, std::memory_order_release);
  }
  WriteTargetsTry(v);
  previousEnabled = enabledRecord.asBool.state.Load();
}

void MAdapterLFO::FlushAutomation() {
  // The flag is cleared before sending, so a block that writes a new value during the send raises
  // it again and that value goes out at the next flush.
  if (!automationPending.exchange(false, std::memory_order_acq_rel)) return;
  if (automatedValueWrapper != nullptr) automatedValueWrapper->SendAllAutomation();
}

// --- signal modes ---------------------------------------------------------------------------

double MAdapterLFO::ProcessFollower(float* const* in, int32_t n, int32_t channels, double lfo) {
  // The output uses the level stored by the previous block, and the level measured below is stored
  // for the next one. The follower therefore answers one block late, and a block without input
  // repeats the last level.
  const double y = followerLevel;
  const double x = Project(followerProject != 0, y, followerPhase, followerIntervalSize, true);
  const double k = followerLFOModulation.asFloat.value.Load();
  const double result = (1.0 - k) * x + k * lfo;

  // The band-pass follows its records.
  MDynamicsProcessorSideChain& bp = followerBandPass;
  // The limits are kept as log10 of Hz: 1.301 gives 20 Hz and 4.301 gives 20000 Hz. The filters
  // are set up again only when a limit or the resonance has changed.
  const double low = std::pow(10.0, followerBandPassMin.asFloat.value.Load());
  const double high = std::pow(10.0, followerBandPassMax.asFloat.value.Load());
  const double q = followerBandPassQ.asFloat.value.Load();
  if (std::fabs(bp.minFrequency - low) >= kTiny || std::fabs(bp.maxFrequency - high) >= kTiny ||
      std::fabs(bp.resonance - q) >= kTiny || std::fabs(bp.maxQ - q) >= kTiny) {
    bp.minFrequency = low;
    bp.maxFrequency = high;
    bp.resonance = q;
    bp.maxQ = q;
    MDynamicsProcessorSideChain::SetupFilters(bp, sampleRate);
  }
  if (in == nullptr || channels <= 0 || n <= 0 || workBlock <= 0) return result;

  const bool filtered = MDynamicsProcessorSideChain::IsActive(bp);
  const bool direct = followerMode == FollowerDirect;
  const bool maximize = followerMaximize != 0;
  const float threshold = static_cast<float>(followerThreshold.asFloat.value.Load());
  const float scale = 1.0f / static_cast<float>(channels);
  float lowest = 0.0f;
  float highest = 0.0f;
  bool any = false;
  float* power = powerBuffer.data;
  float* work = channelBuffer.data;
  for (int32_t done = 0; done < n; done += workBlock) {
    const int32_t m = std::min(workBlock, n - done);
    std::fill(power, power + m, 0.0f);
    for (int32_t c = 0; c < channels; ++c) {
      const float* source = in[c];
      if (source == nullptr) continue;
      source += done;
      // The filter writes to the work buffer, so the caller's input stays untouched for others.
      // Each channel has its own filter state, which runs on from one piece of the block to the
      // next.
      if (filtered) {
        MDynamicsProcessorSideChain::Process(bp, bandPassStates[c], source, work, m);
        source = work;
      }
      if (direct) {
        for (int32_t k2 = 0; k2 < m; ++k2) {
          const float s = std::isfinite(source[k2]) ? source[k2] : 0.0f;
          if (!any) {
            // The first sample seeds both extremes. Starting from 0 instead would pull the
            // midpoint towards 0 for a signal that stays on one side of it.
            lowest = highest = s;
            any = true;
          }
          lowest = std::min(lowest, s);
          highest = std::max(highest, s);
        }
      } else {
        for (int32_t k2 = 0; k2 < m; ++k2) power[k2] += source[k2] * source[k2];
      }
    }
    if (direct) continue;
    if (maximize)
      for (int32_t k2 = 0; k2 < m; ++k2) power[k2] = power[k2] >= threshold ? 1.0f : 0.0f;
    for (int32_t k2 = 0; k2 < m; ++k2) power[k2] *= scale;
    MDynamicsProcessorFollower::Process(follower.processor, follower.state, power, m);
  }
  // Direct mode bypasses the follower and takes the midpoint of the block's extremes over the
  // channels: -0.2 and 0.6 give 0.2.
  const double level = direct ? (any ? 0.5 * (double(lowest) + double(highest)) : 0.0) : follower.state.level;

  const double lmin = followerLevelMin.asFloat.value.Load();
  // Keeping the upper limit at least 1 dB above the lower one means the divisions below can't
  // divide by zero, even if the settings are equal or reversed.
  const double lmax = std::max(followerLevelMax.asFloat.value.Load(), lmin + 1.0);
  const double lo = std::pow(10.0, lmin / 20.0);
  const double hi = std::pow(10.0, lmax / 20.0);
  double stored = 0.0;
  switch (followerMode) {
    case FollowerSquared:
      stored = std::sqrt(Clamp01((level - lo) / (hi - lo)));
      break;
    case FollowerLogarithmic:
      // The level is clamped before the logarithm, so silence doesn't reach log10 of 0. With
      // limits of -50 and 0 dB, a level of 0.1 is -20 dB and gives 0.6; the linear form gives
      // about 0.097 for it.
      stored = Clamp01((20.0 * std::log10(std::clamp(level, lo, hi)) - lmin) / (lmax - lmin));
      break;
    case FollowerDirect:
      stored = Clamp01((level + lo) / (hi + lo));
      break;
    default:
      stored = Clamp01((level - lo) / (hi - lo));
      break;
  }
  followerLevel = Finite(stored, 0.0);
  return result;
}

double MAdapterLFO::ProcessEnvelopeMode(float* const* in, int32_t n, int32_t channels, double lfo) {
  TryGuard access(envelope.adsr.LockTarget, MLockLevel::Shape);
  envelopeReadable_ = access.IsHeld();
  if (envelopeTrigger == TriggerAudio) {
    const double length = envelope.rmsLength.asFloat.value.Load() * sampleRate;
    // One-pole smoothing with rmsLength as its time constant: 0.01 s at 44100 Hz is 441 samples
    // and gives about 0.9977. A length of 0 gives 0, so the mean follows each sample directly.
    const double c = std::fabs(length) < kTiny ? 0.0 : std::exp(-1.0 / length);
    envelope.levelInputCoefficient = 1.0 - c;
    envelope.levelFeedbackCoefficient = c;
    const double on = envelope.thresholdOn.asFloat.value.Load();
    const double off = envelope.thresholdOff.asFloat.value.Load();
    // MIDI notes may have left a count above 1 in the gate; audio needs just open or closed.
    int32_t gate = envelope.playback.gate != 0 ? 1 : 0;
    int32_t changedAt = 0;
    double m = std::isfinite(envelope.level) ? envelope.level : 0.0;
    for (int32_t k = 0; k < n; ++k) {
      double p = 0.0;
      if (in != nullptr)
        for (int32_t ch = 0; ch < channels; ++ch)
          if (in[ch] != nullptr && std::isfinite(in[ch][k])) p += double(in[ch][k]) * in[ch][k];
      m = c * m + (1.0 - c) * p + double(kPowerFloor);
      // The two thresholds apply to mean power summed over the channels, not to amplitude. With
      // the off threshold below the on threshold, a level wavering between them doesn't toggle the
      // gate.
      if (gate == 0 && m > on) {
        gate = 1;
        changedAt = k;
      } else if (gate != 0 && m < off) {
        gate = 0;
        changedAt = k;
      }
    }
    envelope.level = m;
    // Only the state at the end of the block counts: a gate that opens and closes again within one
    // block triggers nothing. changedAt holds the last change.
    if (gate != (envelope.playback.gate != 0 ? 1 : 0)) {
      envelope.playback.gate = gate;
      if (gate != 0)
        TriggerEnvelope(changedAt);
      else
        ReleaseEnvelope(changedAt);
    }
  }
  envelopeLevel = Clamp01(Finite(AdvanceEnvelope(n), 0.0));
  envelopeReadable_ = true;
  const double x = Project(envelopeProject != 0, envelopeLevel, envelope.phase, envelope.intervalSize, true);
  const double k = envelope.lfoModulation.asFloat.value.Load();
  return (1.0 - k) * x + k * lfo;
}

double MAdapterLFO::ProcessRandom(const MPluginProcessingInfo& info, int32_t n, double lfo) {
  double beats = 0.0;
  if (info.position >= 0.0) {
    beats = info.position;
  } else {
    // The own clock is used only while the host gives a negative position, and it resumes from
    // where it last stood.
    beats = std::max(randomizerPosition, 0.0);
    // Stopped: a clock of 120 beats per minute.
    if (sampleRate > 0.0) randomizerPosition = beats + n / (sampleRate * 0.5);
  }
  const double y =
      RandomCurve(beats, randomizer.speed.asFloat.value.Load(), randomizer.smoothness.asFloat.value.Load());
  const double x = Project(randomizerProject != 0, y, randomizer.phase, randomizer.intervalSize, false);
  const double k = randomizer.lfoModulation.asFloat.value.Load();
  return (1.0 - k) * x + k * lfo;
}

double MAdapterLFO::ProcessPitch(float* const* in, int32_t n, double lfo) {
  MPitchDetectorFFT& detector = pitch.detector;
  const double threshold = pitch.threshold.asFloat.value.Load();
  detector.levelThreshold = threshold * threshold;
  detector.minFrequency = std::pow(10.0, pitch.minRecognizedFrequency.GetEffectiveFloat());
  detector.maxFrequency = std::pow(10.0, pitch.maxRecognizedFrequency.GetEffectiveFloat());
  const double accuracy = 1.0 - pitch.detectionAccuracy.GetEffectiveFloat();
  // The overlap rises steeply at first and flattens near full accuracy: 0 gives 0.7, 0.8 gives
  // about 0.983 and 1 gives 0.995.
  const double overlap = 0.995 - accuracy * accuracy * 0.295;
  const double stabilization = pitch.stabilization.GetEffectiveFloat();
  const double speed = pitch.speed.GetEffectiveFloat();
  if (std::fabs(overlap - appliedOverlap) >= kTiny) {
    // The frame length stays, so re-planning allocates nothing.
    appliedOverlap = overlap;
    detector.overlap = overlap;
    detector.stabilisationTime = stabilization;
    detector.speed = speed;
    appliedStabilization = stabilization;
    appliedSpeed = speed;
    detector.UpdateSettings();
  } else if (std::fabs(stabilization - appliedStabilization) >= kTiny || std::fabs(speed - appliedSpeed) >= kTiny) {
    appliedStabilization = stabilization;
    appliedSpeed = speed;
    detector.stabilisationTime = stabilization;
    detector.speed = speed;
    detector.SetSampleRate(sampleRate);
  }
  if (in != nullptr && in[0] != nullptr && n > 0) detector.Process(in[0], n);
  double f = detector.pitch;

  if (autoTuneEnable != 0 && f > 0.0 && std::isfinite(f)) {
    AutoTuneState& tune = pitch.autoTune;
    const double depth = pitch.autoTuneDepth.GetEffectiveFloat();
    const double tuneSpeed = pitch.autoTuneSpeed.GetEffectiveFloat();
    if (std::fabs(depth - tune.depth) >= kTiny || std::fabs(tuneSpeed - tune.speed) >= kTiny) {
      tune.depth = depth;
      tune.speed = tuneSpeed;
      tune.rate = sampleRate;
      tune.Recalculate();
    }
    const double note = 12.0 * std::log2(f / kReferenceFrequency) + 60.0;
    const double out = tune.Process(note, n);
    f = kReferenceFrequency * std::pow(2.0, (out - 60.0) / 12.0);
  }

  double lo = pitch.minFrequency.GetEffectiveFloat();
  double hi = pitch.maxFrequency.GetEffectiveFloat();
  // An empty or reversed range would divide by zero or flip the result below, so the full 20 Hz to
  // 20 kHz takes its place.
  if (hi <= lo + kTiny) {
    lo = kLog20;
    hi = kLog20000;
  }
  // Without a usable pitch the last mapped value holds, so pauses and unvoiced passages don't
  // throw the targets to one end.
  double x = lastPitchValue;
  if (f >= 20.0 && std::isfinite(f)) {
    const double shift =
        std::pow(2.0, pitch.shift.semitones.GetEffectiveInteger() / 12.0 + pitch.shift.octaves.GetEffectiveInteger() +
                          pitch.shift.cents.GetEffectiveFloat() / 1200.0);
    // Mapped on a logarithmic scale, so equal musical intervals move the output equally. With a
    // range of 20 Hz to 20 kHz and no shift, 200 Hz is a third of the way up and gives about
    // -0.333.
    x = 2.0 * Clamp01((std::log10(shift * f) - lo) / (hi - lo)) - 1.0;
    lastPitchValue = x;
  }
  const double k = pitch.lfoModulation.asFloat.value.Load();
  return (1.0 - k) * x + k * lfo;
}
