// The modulator's per-block engine: phase advance, automation read, the
// random curve against the song position and its own 120 BPM clock, the
// table oscillator, target mapping, the signal modes (follower, audio and
// MIDI envelopes, pitch), the auto-tune and the level detector set-up.

#include "adapter/AdapterModelTestSupport.h"
#include "adapter/MAdapterLFO.h"
#include "adapter/ParameterSpecialMainBase.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "foundation/threads/MRandom.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

using vellisant::test::TargetPlugin;

constexpr double kRate = 48000.0;
// At 48 kHz, 1500 blocks of this length make exactly one second.
constexpr int32_t kBlock = 32;

// The hash and curve written out from their definitions.
double Hash(uint64_t j) {
  // The product is meant to wrap modulo 2^64, which unsigned arithmetic guarantees.
  const uint64_t m = j * 0x7f902c850237d73dull;
  const uint64_t a = (m >> 18) ^ m;
  const uint64_t b = (a >> 19) ^ m;
  // The low 16 bits are scaled to 0 to 1 with both ends included; Hash(0) is 0.
  return double(b & 65535u) / 65535.0;
}

// Expected value of the random curve. Speed is a power of two, so speed 2 gives four hash points
// per beat. The curve runs from p1 to p2, so at a whole position k it equals Hash(k + 1). Beats
// must not be negative, since the conversion to an unsigned integer would then be undefined.
double Curve(double beats, double speed, double smoothness) {
  const double s = beats * std::pow(2.0, speed);
  const double i = std::floor(s);
  const double f = s - i;
  const uint64_t k = uint64_t(i);
  const double p0 = Hash(k), p1 = Hash(k + 1), p2 = Hash(k + 2), p3 = Hash(k + 3);
  const double cubic = p1 + f * ((p2 - p0) / 2.0) + f * f * (p0 - 2.5 * p1 + 2.0 * p2 - 0.5 * p3) +
                       f * f * f * ((3.0 * (p1 - p2) - p0 + p3) / 2.0);
  const double linear = (1.0 - f) * p1 + f * p2;
  // The cubic can swing past its points, so the result is held at 0 from below. It is not limited
  // above; the mode test applies that limit itself.
  return std::max(smoothness * cubic + (1.0 - smoothness) * linear, 0.0);
}

class LFOEngineTest : public ::testing::Test {
 protected:
  LFOEngineTest() : lfo_(std::make_unique<MAdapterLFO>()) {
    lfo_->owner = &plugin_;
    lfo_->PrepareEngine(kRate, 512);
    for (auto& channel : audio_) channel.assign(4096, 0.0f);
    // The sixteen slots alternate between two buffers, so even slots share audio_[0] and odd ones
    // audio_[1].
    for (int32_t c = 0; c < 16; ++c) slots_[c] = audio_[c % 2].data();
  }

  // Target 0 on parameter 0: value 0.5 and full range, so the parameter
  // reads 0.5 + 0.5 v.
  void DriveParameterZero() {
    MLFOParameter& t = lfo_->GetTarget(0);
    t.index = 0;
    t.enabled = 1;
    t.value.asFloat.value = 0.5;
    t.range.asFloat.value = 1.0;
    // Mode 0 spreads the range to both sides of the value: v = -1 gives 0 and v = 1 gives 1.
    t.rangeMode = 0;
  }

  void Run(int32_t n = kBlock, int32_t channels = 1) { lfo_->ProcessBlock(info_, slots_, n, channels); }

  TargetPlugin plugin_{"Depth", "Feedback"};
  // Declared after plugin_, which it uses as its owner, and so destroyed before it.
  std::unique_ptr<MAdapterLFO> lfo_;
  MPluginProcessingInfo info_;
  std::vector<float> audio_[2];
  float* slots_[16] = {};
};

TEST_F(LFOEngineTest, PhaseAdvancesByRateOverBlockAndWrapsBelowOne) {
  lfo_->frequency.asFloat.value = 1.0;
  Run();
  EXPECT_DOUBLE_EQ(lfo_->phase, 32.0 / 48000.0);
  // Starts at 1 because one block has already run; 1500 blocks of 32 samples are 48000 samples,
  // one period at 1 Hz.
  for (int32_t k = 1; k < 1500; ++k) Run();
  // 1500 blocks are one period: back near 0, never at or above 1.
  EXPECT_LT(lfo_->phase, 1.0);
  EXPECT_NEAR(lfo_->phase, 0.0, 1e-9);
  lfo_->hiSpeed = 1;
  const double before = lfo_->phase;
  Run();
  // High speed multiplies the advance by ten: 320 / 48000 instead of 32 / 48000.
  EXPECT_NEAR(lfo_->phase, before + 320.0 / 48000.0, 1e-12);
}

TEST_F(LFOEngineTest, NormalModeWritesTheTableValueThroughTheRange) {
  DriveParameterZero();
  lfo_->frequency.asFloat.value = 0.5;
  lfo_->phase = 0.3;
  // The output belongs to the phase at the start of the block; the phase moves on after it, so 0.3
  // is the position to look up.
  const double expected = lfo_->TableValue(0.3);
  Run();
  EXPECT_DOUBLE_EQ(lfo_->GetOutputValue(), expected);
  EXPECT_NEAR(plugin_.Value(0), 0.5 + 0.5 * expected, 1e-12);
}

TEST_F(LFOEngineTest, AutomationReadHoldsThePhaseAndFollowsTheRecord) {
  DriveParameterZero();
  lfo_->automationR = 1;
  lfo_->automatedValue.asFloat.value = 0.75;
  lfo_->phase = 0.2;
  Run();
  EXPECT_EQ(lfo_->phase, 0.2);
  // The record runs from 0 to 1 and the output from -1 to 1: 2 x 0.75 - 1 = 0.5. The target then
  // turns this back into 0.5 + 0.5 x 0.5 = 0.75.
  EXPECT_DOUBLE_EQ(lfo_->GetOutputValue(), 0.5);
  EXPECT_DOUBLE_EQ(plugin_.Value(0), 0.75);
  // Write wins over read: the engine computes and writes the record.
  lfo_->automationW = 1;
  lfo_->frequency.asFloat.value = 1.0;
  Run();
  EXPECT_NE(lfo_->phase, 0.2);
  EXPECT_DOUBLE_EQ(lfo_->automatedValue.asFloat.value.Load(), (lfo_->GetOutputValue() + 1.0) / 2.0);
}

TEST(LFOEngineAutomation, WrittenValueReachesTheHostOnlyThroughTheFlush) {
  class RelayPlugin : public TargetPlugin {
   public:
    RelayPlugin() : TargetPlugin({"Depth"}) {}
    // Notes the call before passing it on, so the test can tell which step reaches the host.
    void SendAutomation(int32_t index, double value01) override {
      relayed = true;
      TargetPlugin::SendAutomation(index, value01);
    }
    bool relayed = false;
  } plugin;
  MAdapterLFO lfo;
  lfo.owner = &plugin;
  lfo.PrepareEngine(kRate, kBlock);
  lfo.automationW = 1;
  lfo.automatedValueWrapper = plugin.blocks[0].get();
  plugin.blocks[0]->plugin = &plugin;
  MPluginProcessingInfo info;
  float* slots[16] = {};
  lfo.ProcessBlock(info, slots, kBlock, 0);
  // Two blocks go by without a relay: processing stores the value in the record and leaves telling
  // the host to FlushAutomation.
  lfo.ProcessBlock(info, slots, kBlock, 0);
  EXPECT_FALSE(plugin.relayed);
  EXPECT_DOUBLE_EQ(lfo.automatedValue.asFloat.value.Load(), (lfo.GetOutputValue() + 1.0) / 2.0);
  lfo.FlushAutomation();
  EXPECT_TRUE(plugin.relayed);
  plugin.relayed = false;
  lfo.FlushAutomation();  // nothing new
  EXPECT_FALSE(plugin.relayed);
}

TEST_F(LFOEngineTest, TargetsSkipWhileTheGuiHoldsTheModulatorsLock) {
  DriveParameterZero();
  MSynchronizer& lock = GetModulatorsGlobalLock();
  ASSERT_EQ(lock.Lock(MSynchronizer::kWaitForever), 0);
  // The engine runs on a second thread because this one owns the lock. If the engine waited for
  // it, the join below would hang, as the lock is released after the join.
  std::thread audio([&] { Run(); });
  audio.join();  // it returns without waiting for the lock
  lock.Unlock();
  EXPECT_EQ(plugin_.Writes(0), 0u);
  Run();
  // Exactly one write: the one skipped under the lock was dropped and not queued.
  EXPECT_EQ(plugin_.Writes(0), 1u);
}

TEST_F(LFOEngineTest, SecondTargetWithFirstRangeKeepsItsOwnInvert) {
  DriveParameterZero();
  lfo_->GetTarget(0).rangeMode = 2;  // up only
  lfo_->GetTarget(0).range.asFloat.value = 0.4;
  lfo_->GetTarget(0).value.asFloat.value = 0.2;
  auto* second = new MLFOParameter();
  second->index = 1;
  second->enabled = 1;
  second->useFirstRange = 1;
  second->invert = 1;
  second->value.asFloat.value = 0.9;  // ignored
  // The target is made with new and not deleted here; the modulator takes it over.
  lfo_->AddTarget(second);
  lfo_->automationR = 1;
  lfo_->automatedValue.asFloat.value = 1.0;  // v = 1
  Run();
  EXPECT_NEAR(plugin_.Value(0), 0.2 + 1.0 * 0.4, 1e-12);
  // Value, range and mode come from target 0, the inversion from the second target. With v = 1 the
  // first target gets its full share, 0.2 + 0.4 = 0.6, while the second is turned round to a share
  // of 0 and stays at 0.2.
  EXPECT_NEAR(plugin_.Value(1), 0.2 + 0.0 * 0.4, 1e-12);
}

TEST_F(LFOEngineTest, BlocksOfEveryModeAllocateNothing) {
  DriveParameterZero();
  auto* second = new MLFOParameter();
  second->index = 1;
  second->enabled = 1;
  second->shapeEnabled = 1;
  second->shape.AddEndPoints(0.0, 1.0);
  second->shapeComputer.SetEnvelope(second->shape);
  lfo_->AddTarget(second);
  for (size_t k = 0; k < audio_[0].size(); ++k) audio_[0][k] = float(0.4 * std::sin(0.07 * double(k)));
  lfo_->followerBandPassMin.asFloat.value = 2.0;  // the band-pass runs
  lfo_->autoTuneEnable = 1;
  lfo_->automationW = 1;
  info_.tempo = 120.0;
  // The test parameters log every write: room for all of them first.
  for (auto& block : plugin_.blocks) block->setCalls.reserve(10000);
  // Relies on the modes being numbered without gaps and ModePitch being the last.
  for (uint32_t mode = 0; mode <= MAdapterLFO::ModePitch; ++mode) {
    lfo_->mode = mode;
    lfo_->envelopeTrigger = MAdapterLFO::TriggerAudio;
    Run(kBlock, 2);  // settings handed on once
    // Made anew for each mode and after the first block, so the count covers steady running and
    // not the change of settings.
    vellisant::test::AllocationCounter counter;
    for (int32_t k = 0; k < 200; ++k) Run(kBlock, 2);
    // 4000 samples exceed the 512 the engine was prepared for, yet fit the 4096 in the test's
    // buffers.
    lfo_->ProcessBlock(info_, slots_, 4000, 2);  // longer than the prepared block
    EXPECT_EQ(counter.Allocations(), 0) << mode;
  }
}

TEST_F(LFOEngineTest, TableValueInterpolatesTheWaveTable) {
  const float* table = lfo_->shapeGenerator.GetWaveTable();
  EXPECT_FLOAT_EQ(float(lfo_->TableValue(0.0)), table[0]);
  EXPECT_FLOAT_EQ(float(lfo_->TableValue(0.5)), table[4096]);
  // The largest phase below 1 reads between entries 8191 and 8192, so the table needs one entry
  // beyond its 8192 steps.
  const double x = std::nextafter(1.0, 0.0);
  const double t = x * 8192.0;
  const float f = float(t - 8191.0);
  EXPECT_FLOAT_EQ(float(lfo_->TableValue(x)), (1.0f - f) * table[8191] + f * table[8192]);
}

TEST_F(LFOEngineTest, RandomCurveMatchesHashAndCatmullRom) {
  const struct {
    double beats, speed, smoothness;
  } cases[] = {{0.0, 0.0, 1.0}, {10.3, 0.0, 1.0}, {10.3, 2.0, 0.0}, {3.75, -1.0, 0.5}, {123.456, 1.5, 0.25}};
  for (const auto& c : cases)
    EXPECT_NEAR(MAdapterLFO::RandomCurve(c.beats, c.speed, c.smoothness), Curve(c.beats, c.speed, c.smoothness), 1e-12)
        << c.beats << " " << c.speed;
  // Smoothness 0 is linear between the hash points 1 / rate beats apart.
  EXPECT_NEAR(MAdapterLFO::RandomCurve(2.0, 0.0, 0.0), Hash(3), 1e-12);
  // One beat at speed 1 is position 2, the same as two beats at speed 0 above, so both give
  // Hash(3).
  EXPECT_NEAR(MAdapterLFO::RandomCurve(1.0, 1.0, 0.0), Hash(3), 1e-12);
  EXPECT_NEAR(MAdapterLFO::RandomCurve(2.25, 0.0, 0.0), 0.75 * Hash(3) + 0.25 * Hash(4), 1e-12);
}

TEST_F(LFOEngineTest, RandomModeDependsOnlyOnSongPositionAndRunsAt120BpmWhenStopped) {
  lfo_->mode = MAdapterLFO::ModeRandom;
  lfo_->randomizerProject = 0;
  lfo_->randomizer.smoothness.asFloat.value = 1.0;
  lfo_->randomizer.speed.asFloat.value = 1.0;
  // Stopped: its own clock from 0, n / (rate / 2) beats per block.
  for (int32_t k = 0; k < 5; ++k) {
    Run();
    // At 120 BPM and 48 kHz a beat lasts 24000 samples, so block k begins at k x 32 / 24000 beats.
    const double beats = k * 32.0 / 24000.0;
    // The curve's 0 to 1 is stretched to -1 to 1, and an overshoot of the cubic is cut at 1.
    EXPECT_NEAR(lfo_->GetOutputValue(), std::min(2.0 * Curve(beats, 1.0, 1.0) - 1.0, 1.0), 1e-12) << k;
  }
  // Playing: the song position alone decides, whatever ran before.
  info_.tempo = 97.0;
  info_.position = 17.3;
  Run();
  const double first = lfo_->GetOutputValue();
  // Differs in its clock position and block length, neither of which may change the result. Its
  // smoothness is left at the default, so the equality also depends on that default being 1.
  MAdapterLFO other;
  other.PrepareEngine(kRate, 512);
  other.mode = MAdapterLFO::ModeRandom;
  other.randomizerProject = 0;
  other.randomizer.speed.asFloat.value = 1.0;
  other.randomizerPosition = 55.0;
  other.ProcessBlock(info_, slots_, 7, 1);
  EXPECT_DOUBLE_EQ(other.GetOutputValue(), first);
  EXPECT_NEAR(first, 2.0 * Curve(17.3, 1.0, 1.0) - 1.0, 1e-12);
}

TEST_F(LFOEngineTest, PhaseSyncGroupFollowsTheLeader) {
  MIncrementTrack tracks[kIncrementTrackCount];
  MAdapterLFO follower;
  follower.PrepareEngine(kRate, 512);
  for (MAdapterLFO* m : {lfo_.get(), &follower}) {
    m->phaseGroups = &tracks;
    m->phaseSyncGroup = 2;
    m->frequency.asFloat.value = 0.5;
  }
  lfo_->phase = 0.25;
  follower.phase = 0.8;
  for (int32_t block = 0; block < 3; ++block) {
    // Done before each block, so what the first modulator leaves in the tracks belongs to the
    // current block.
    ResetFourRamps(tracks);
    // The order of the two calls decides who leads: the modulator processed first keeps its phase
    // and the second one, started at 0.8, takes it over.
    lfo_->ProcessBlock(info_, slots_, kBlock, 1);
    follower.ProcessBlock(info_, slots_, kBlock, 1);
  }
  EXPECT_NEAR(follower.phase, lfo_->phase, 1e-12);
}

TEST_F(LFOEngineTest, HostSyncTakesRateAndPhaseUnlessTheMidiResetOwnsThePhase) {
  lfo_->syncGroup.asBool.state = 1;
  lfo_->hostSync.enabled = true;
  info_.tempo = 120.0;
  info_.position = 3.0;
  Run();
  lfo_->hostSync.UpdateSyncRate();
  const double factor = lfo_->hostSync.factor.Load();
  // Three beats are 3 / 4 of a bar, and factor counts the periods in a bar; fmod keeps the part
  // within the current period.
  const double synced = std::fmod(lfo_->hostSync.GetSyncPhase() + 3.0 * factor / 4.0, 1.0);
  // A bar of four beats lasts 240 / tempo seconds, so at 120 BPM a sample advances by 1 / 96000 of
  // a bar, times factor.
  const double inc = 120.0 / (kRate * 240.0) * factor;
  EXPECT_NEAR(lfo_->phase, std::fmod(synced + 32 * inc, 1.0), 1e-12);
  lfo_->midiReset.resetEnabled = true;
  lfo_->phase = 0.1;
  Run();
  // With the MIDI reset on, the host still sets the speed but no longer the position: the phase
  // goes on from 0.1.
  EXPECT_NEAR(lfo_->phase, 0.1 + 32 * inc, 1e-12);
}

// A note that passes the reset's filters moves the phase of a modulator that
// is on to the reset's phase, and leaves a modulator that is off where it
// was.
TEST_F(LFOEngineTest, AMidiResetMovesThePhaseOnlyOfAModulatorThatIsOn) {
  lfo_->midiReset.resetEnabled = true;
  lfo_->midiReset.phase = 0.25;
  MMIDIProcessorBase::NoteEvent note;
  note.on = true;
  note.note = 60;
  note.velocity = 0.5;
  note.noteCount = 1;
  note.channelCount = 1;

  lfo_->enabledRecord.asBool.state = 1;
  lfo_->phase = 0.6;
  lfo_->midiReset.ProcessNote(note);
  EXPECT_DOUBLE_EQ(lfo_->phase, 0.25);

  lfo_->enabledRecord.asBool.state = 0;
  lfo_->phase = 0.6;
  lfo_->midiReset.ProcessNote(note);
  EXPECT_DOUBLE_EQ(lfo_->phase, 0.6);
}

TEST_F(LFOEngineTest, FollowerLagsOneBlockAndUsesLevelMinPlusOneAsTop) {
  lfo_->mode = MAdapterLFO::ModeEnvelope;
  lfo_->followerProject = 0;
  lfo_->followerMode = MAdapterLFO::FollowerDirect;
  lfo_->followerLevelMin.asFloat.value = -6.0;
  lfo_->followerLevelMax.asFloat.value = -20.0;  // below the minimum
  audio_[0].assign(4096, 0.5f);
  Run();
  EXPECT_DOUBLE_EQ(lfo_->GetOutputValue(), -1.0);  // the level before any block
  // A block puts out the level measured in the block before it, so the constant 0.5 shows up in
  // the second output.
  Run();
  const double lo = std::pow(10.0, -6.0 / 20.0);
  // The maximum of -20 dB lies below the minimum of -6 dB, so minimum plus one, -5 dB, becomes the
  // top.
  const double hi = std::pow(10.0, -5.0 / 20.0);
  EXPECT_NEAR(lfo_->GetOutputValue(), 2.0 * ((0.5 + lo) / (hi + lo)) - 1.0, 1e-6);
}

TEST_F(LFOEngineTest, FollowerWorksThroughBlocksLongerThanItsRoomWithoutGrowing) {
  lfo_->mode = MAdapterLFO::ModeEnvelope;
  lfo_->followerMode = MAdapterLFO::FollowerLinear;
  std::vector<float> longBlock(5000, 0.25f);
  float* slots[16] = {longBlock.data()};
  const int32_t room = lfo_->powerBuffer.capacity;
  lfo_->ProcessBlock(info_, slots, 5000, 1);
  // The buffer keeps its prepared size for 5000 samples, and the level above 0 shows that audio
  // was nevertheless measured.
  EXPECT_EQ(lfo_->powerBuffer.capacity, room);
  EXPECT_GT(lfo_->followerLevel, 0.0);
}

TEST_F(LFOEngineTest, AudioGateThatOpensAndClosesInOneBlockDoesNotTrigger) {
  lfo_->mode = MAdapterLFO::ModeMIDIEnvelope;
  lfo_->envelopeTrigger = MAdapterLFO::TriggerAudio;
  lfo_->envelope.rmsLength.asFloat.value = 0.0;  // the power itself
  lfo_->envelope.thresholdOn.asFloat.value = 0.1;
  lfo_->envelope.thresholdOff.asFloat.value = 0.05;
  audio_[0].assign(4096, 0.0f);
  // Five loud samples exceed 0.1 and the silence after them falls below 0.05, so the gate is
  // closed again by the end of the block and the envelope stays past its release.
  for (int32_t k = 5; k < 10; ++k) audio_[0][k] = 1.0f;
  Run();
  EXPECT_EQ(lfo_->envelope.playback.gate, 0);
  EXPECT_GE(lfo_->envelope.playback.position, lfo_->envelope.adsr.ReleaseEnd);
  // Open at the end of the block: triggered at that offset.
  for (int32_t k = 20; k < 32; ++k) audio_[0][k] = 1.0f;
  Run();
  EXPECT_EQ(lfo_->envelope.playback.gate, 1);
  EXPECT_LT(lfo_->envelope.playback.position, lfo_->envelope.adsr.ReleaseEnd);
}

TEST_F(LFOEngineTest, MidiEnvelopeStartsWithTheFirstNoteAndReleasesAfterTheLast) {
  lfo_->mode = MAdapterLFO::ModeMIDIEnvelope;
  lfo_->envelopeTrigger = MAdapterLFO::TriggerMIDI;
  MMIDIProcessorBase::NoteEvent note;
  note.on = true;
  note.channelCount = 1;
  // The count is of notes held after the event: 1 on a note-on means the first note, 0 on a
  // note-off means the last one is gone. Counts in between neither restart nor release the
  // envelope.
  lfo_->midiReset.ProcessNote(note);
  EXPECT_EQ(lfo_->envelope.playback.position, 0.0);
  for (int32_t k = 0; k < 10; ++k) Run();
  const double position = lfo_->envelope.playback.position;
  note.channelCount = 2;  // a second note while one is held
  lfo_->midiReset.ProcessNote(note);
  EXPECT_EQ(lfo_->envelope.playback.position, position);
  note.on = false;
  note.channelCount = 1;
  lfo_->midiReset.ProcessNote(note);
  // The unset position shows that no release has been scheduled while one note is still held.
  EXPECT_EQ(lfo_->envelope.playback.releasePosition, MLFO::kUnsetPosition);
  note.channelCount = 0;
  lfo_->midiReset.ProcessNote(note);
  EXPECT_EQ(lfo_->envelope.playback.gate, 0);
  // Released during the attack: it goes on to the sustain start and
  // releases there.
  const MADSR& adsr = lfo_->envelope.adsr;
  ASSERT_LT(lfo_->envelope.playback.position, adsr.DecayEnd);
  // The limit of 200 blocks, about 133 ms, ends the loop if the envelope gets stuck; the block
  // after it carries out the jump into the release.
  for (int32_t k = 0; k < 200 && lfo_->envelope.playback.position < adsr.DecayEnd; ++k) Run();
  Run();
  EXPECT_GE(lfo_->envelope.playback.position, adsr.SustainEnd);
}

TEST_F(LFOEngineTest, EnvelopeHoldsItsLevelWhileTheGuiRebuildsIt) {
  lfo_->mode = MAdapterLFO::ModeMIDIEnvelope;
  lfo_->envelopeTrigger = MAdapterLFO::TriggerMIDI;
  MMIDIProcessorBase::NoteEvent note;
  note.on = true;
  note.channelCount = 1;
  lfo_->midiReset.ProcessNote(note);
  for (int32_t k = 0; k < 5; ++k) Run();
  const double level = lfo_->envelopeLevel;
  // A level of 0 would make the held and the freshly computed result look alike.
  ASSERT_GT(level, 0.0);
  MSynchronizer& lock = plugin_.GetSettingsLock();
  ASSERT_EQ(lock.Lock(MSynchronizer::kWaitForever), 0);
  // As in the target test, the lock belongs to this thread, so the engine must run on another and
  // come back without waiting.
  std::thread audio([&] { Run(); });
  audio.join();
  lock.Unlock();
  EXPECT_EQ(lfo_->envelopeLevel, level);
  Run();
  EXPECT_NE(lfo_->envelopeLevel, level);
}

TEST_F(LFOEngineTest, RetriggerInDecayRestartsTheAttackFromTheLevelReached) {
  MADSR& adsr = lfo_->envelope.adsr;
  lfo_->TriggerEnvelope(0);
  // Halfway through the decay the level is below the peak. The retrigger looks for the place in
  // the attack with the same level, so the output goes on without a jump.
  lfo_->envelope.playback.position = 0.5 * (adsr.HoldEnd + adsr.DecayEnd);
  const double level = lfo_->EnvelopeValueAt(lfo_->envelope.playback.position);
  lfo_->TriggerEnvelope(0);
  EXPECT_NEAR(lfo_->EnvelopeValueAt(lfo_->envelope.playback.position), level, 1e-9);
  EXPECT_LT(lfo_->envelope.playback.position, adsr.AttackEnd);
}

TEST_F(LFOEngineTest, PitchMapsTheSpanAndHoldsBelowTwentyHertz) {
  lfo_->mode = MAdapterLFO::ModePitch;
  lfo_->pitch.speed.asFloat.value = 1.0;
  lfo_->pitch.stabilization.asFloat.value = 0.0;
  // Equal limits leave no span to map.
  lfo_->pitch.maxFrequency.asFloat.value = lfo_->pitch.minFrequency.asFloat.value;  // falls back to 20 Hz - 20 kHz
  std::vector<float> tone(48000);
  for (size_t k = 0; k < tone.size(); ++k) tone[k] = 0.5f * float(std::sin(2.0 * M_PI * 440.0 * double(k) / kRate));
  // 16384 samples are 512 blocks, which give the detector time to settle on the tone.
  for (int32_t done = 0; done + kBlock <= 16384; done += kBlock) {
    float* slots[16] = {tone.data() + done};
    lfo_->ProcessBlock(info_, slots, kBlock, 1);
  }
  const double f = lfo_->pitch.detector.pitch;
  ASSERT_NEAR(f, 440.0, 5.0);
  // Uses the detected pitch and not 440, so the detector's tolerance of 5 Hz does not blur the
  // check of the mapping. From 20 Hz to 20 kHz are three decades: at 440 Hz, 2 x 1.342 / 3 - 1 is
  // about -0.105.
  const double expected = 2.0 * (std::log10(f) - std::log10(20.0)) / 3.0 - 1.0;
  EXPECT_NEAR(lfo_->GetOutputValue(), expected, 1e-9);
  // No pitch: the last value stays.
  lfo_->pitch.detector.pitch = 0.0;
  std::vector<float> silence(kBlock, 0.0f);
  float* quiet[16] = {silence.data()};
  lfo_->ProcessBlock(info_, quiet, kBlock, 1);
  EXPECT_NEAR(lfo_->GetOutputValue(), expected, 1e-9);
}

TEST(AutoTune, PullsToTheNearestEnabledNote) {
  MLFO::AutoTuneState tune;
  for (uint8_t& n : tune.notes) n = 0;
  tune.notes[0] = 1;  // C only
  tune.speed = 1.0;
  tune.depth = 1.0;
  tune.rate = 48000.0;
  tune.Recalculate();
  EXPECT_DOUBLE_EQ(tune.Process(61.2, 32), 61.2);  // no correction before the first block
  EXPECT_EQ(tune.targetNote, 60);                  // 62 tried, then 60
  // The output uses the correction worked out in the block before, so the pull from 61.2 to 60
  // arrives one block late.
  EXPECT_DOUBLE_EQ(tune.Process(61.2, 32), 60.0);  // full correction after it
  // -0.6 rounds to -1, below the lowest note, so the pitch passes unchanged and the target is -1.
  // -0.4 rounds to 0, which is a C and therefore enabled.
  EXPECT_DOUBLE_EQ(tune.Process(-0.6, 32), -0.6);
  EXPECT_EQ(tune.targetNote, -1);
  tune.Process(-0.4, 32);
  EXPECT_EQ(tune.targetNote, 0);
  for (uint8_t& n : tune.notes) n = 0;
  EXPECT_DOUBLE_EQ(tune.Process(64.0, 32), 64.0);  // nothing enabled
  EXPECT_EQ(tune.targetNote, -1);
}

TEST(LevelDetector, WeightingBandsAboveNyquistPassAndAllPassesStayStable) {
  MDynamicsProcessorSideChain detector;
  // At 12 kHz the Nyquist frequency is 6000 Hz and the fourth band lies above it. Its filter
  // becomes a plain pass, b0 = 1 and the rest 0, while the lower three stay active.
  MAdapterLFO::PrepareLevelDetector(detector, 12000.0);
  const MAudioFilters::Filter<double>& top = detector.prefilter[3];
  EXPECT_EQ(top.b0, 1.0);
  EXPECT_EQ(top.b1, 0.0);
  EXPECT_EQ(top.minusA1, 0.0);
  for (int32_t k = 0; k < 3; ++k) EXPECT_NE(detector.prefilter[k].minusA1, 0.0) << k;
  // Nyquist is now 6397 Hz, enough for the fourth band to be computed again.
  MAdapterLFO::PrepareLevelDetector(detector, 12794.0);
  EXPECT_NE(detector.prefilter[3].b1, 0.0);
  for (double rate : {8000.0, 22050.0, 32000.0, 44100.0, 96000.0}) {
    MAdapterLFO::PrepareLevelDetector(detector, rate);
    for (const auto& f : detector.quadrature) {
      const double a1 = f.a1(), a2 = f.a2();
      // For a second-order filter, |a2| < 1 together with |a1| < 1 + a2 keeps both poles inside
      // the unit circle.
      EXPECT_LT(std::fabs(a2), 1.0) << rate;
      EXPECT_LT(std::fabs(a1), 1.0 + a2) << rate;
    }
  }
  MDynamicsProcessorSideChain again;
  MAdapterLFO::PrepareLevelDetector(again, 96000.0);
  // The loop left the first detector at 96 kHz, so equality with a new one shows that the earlier
  // rates leave nothing behind.
  for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(again.quadrature[k].b0, detector.quadrature[k].b0);
}

TEST(HarmonicsRandomizer, JitterKeepsTheSeedAndFullDrawsFollowTheGenerator) {
  // The generator's state is shared, so it is saved here and put back at the end to leave other
  // tests as they were.
  const uint32_t saved = MRandom::GetState();
  MSignalGenerator g;
  g.Harmonics.Seed = 77;
  g.Harmonics.Harmonicity = 0.99;
  MRandom::SetState(12345);
  RandomizeSignalGeneratorHarmonics(g, 0.5);
  EXPECT_EQ(g.Harmonics.Seed, 77u);
  // Jitter around 0.99 could pass 1, so the result has to be limited.
  EXPECT_LE(g.Harmonics.Harmonicity, 1.0);
  // Full draws: the generator's draws replayed in their order.
  MRandom::SetState(999);
  uint32_t s = 999;
  // Repeats the generator by hand: one step, then bits 16 to 30 scaled to 0 to 1 with both ends
  // included. The calls below must follow the order in which the function draws.
  auto draw = [&s]() {
    s = s * 214013u + 2531011u;
    return double((s >> 16) & 32767u) / 32767.0;
  };
  RandomizeSignalGeneratorHarmonics(g, 1.0);
  EXPECT_DOUBLE_EQ(g.Harmonics.Harmonicity, 2.0 * std::sqrt(draw()) - 1.0);
  // Drawn once into a variable because it is squared; two calls would use up two draws and shift
  // all that follow.
  const double slope = draw();
  EXPECT_DOUBLE_EQ(g.Harmonics.Slope, 2.0 * slope * slope - 1.0);
  EXPECT_DOUBLE_EQ(g.Harmonics.Fullness, draw());
  EXPECT_DOUBLE_EQ(g.Harmonics.FundamentalMinimum, std::sqrt(draw()));
  const double first = draw();
  // The number of draws depends on the first: above 0.5 the value is -1 and no second draw is
  // made, otherwise a second one sets it.
  EXPECT_DOUBLE_EQ(g.Harmonics.PostProcessSharpen, first > 0.5 ? -1.0 : 2.0 * draw() - 1.0);
  int zeros = 0;
  for (int k = 0; k < 400; ++k) {
    RandomizeSignalGeneratorHarmonics(g, 1.0);
    zeros += g.Harmonics.PostProcessNoise == 0.0;
  }
  // The noise should be 0 in about half of 400 runs. The bounds lie 50 either side of 200, five
  // standard deviations, and the fixed start state makes the count repeatable.
  EXPECT_GT(zeros, 150);
  EXPECT_LT(zeros, 250);
  MRandom::SetState(saved);
}

}  // namespace
