// The flanger's share of the real-time promise. The lock behind lockRef is
// only ever tried on the audio thread: a block that finds it held elsewhere
// is silent at once and the oscillator catches up at the next block; an
// advance, a reset or a recalculation that finds it busy waits for the next
// block. Blocks allocate nothing from the first one on, also longer than
// prepared. Hosted as in the product (lockRef pointed at the processing
// lock of an MAudioPlugin), the effect's locking happens inside the
// processing core's single try and a parameter change takes no lock.

#include "effect/FlangerTestSupport.h"
#include "plugin/MAudioPlugin.h"
#include "support/AllocationCounter.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using P = OndrelAudioEffectPlugin;
using vellisant::test::FlangerHarness;
using Clock = std::chrono::steady_clock;

// Holds a lock on a thread of its own from construction until Release (at
// the latest ten seconds later, so a call that wrongly waits ends).
class LockHolder {
 public:
  explicit LockHolder(MSynchronizer& lock)
      : thread_([this, &lock] {
          lock.Lock(MSynchronizer::kWaitForever);
          {
            std::lock_guard<std::mutex> g(m_);
            held_ = true;
          }
          cv_.notify_all();
          {
            std::unique_lock<std::mutex> g(m_);
            cv_.wait_for(g, std::chrono::seconds(10), [this] { return release_; });
          }
          lock.Unlock();
        }) {
    std::unique_lock<std::mutex> g(m_);
    cv_.wait(g, [this] { return held_; });
  }
  ~LockHolder() { Release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  void Release() {
    {
      std::lock_guard<std::mutex> g(m_);
      release_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool held_ = false;
  bool release_ = false;
  std::thread thread_;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::vector<std::vector<float>> Ones(int32_t channels, int32_t n) {
  return std::vector<std::vector<float>>(size_t(channels), std::vector<float>(size_t(n), 1.0f));
}

TEST(FlangerRealTimeTest, ABusyLockGivesASilentBlockAtOnceAndTheOscillatorCatchesUp) {
  FlangerHarness flanger;
  ASSERT_EQ(flanger.Prepare(2, 48000.0), 0);
  const double increment = flanger->increment;
  ASSERT_GT(increment, 0.0);
  auto audio = Ones(2, 256);
  {
    LockHolder holder(flanger->lock);
    const Clock::time_point start = Clock::now();
    flanger.Process(audio, 0, 256);
    EXPECT_LT(Seconds(Clock::now() - start), 1.0);
    EXPECT_EQ(flanger->phase, 0.0);
  }
  for (const auto& channel : audio)
    for (float v : channel) ASSERT_EQ(v, 0.0f);
  // The silent block's samples count at the next one.
  audio = Ones(2, 256);
  flanger.Process(audio, 0, 256);
  EXPECT_NEAR(flanger->phase, 512 * increment, 1e-12);
  EXPECT_NE(audio[0][100], 0.0f);
}

TEST(FlangerRealTimeTest, AnAdvanceOrResetWhileBusyTakesEffectAtTheNextBlock) {
  FlangerHarness flanger;
  flanger.Prepare(1, 48000.0);
  flanger->increment = 0.001;
  flanger->midiReset.phase = 0.25;
  auto audio = Ones(1, 100);
  {
    LockHolder holder(flanger->lock);
    const Clock::time_point start = Clock::now();
    flanger->AdvancePosition(300);
    flanger->ResetPhase();
    flanger->AdvancePosition(50);
    EXPECT_LT(Seconds(Clock::now() - start), 1.0);
    EXPECT_EQ(flanger->phase, 0.0);
  }
  // Advances first, then the reset; the block itself moves on by 100.
  flanger->Recalculate();
  flanger->increment = 0.001;
  flanger.Process(audio, 0, 100);
  EXPECT_NEAR(flanger->phase, 0.25 + 100 * 0.001, 1e-12);
  // With the lock free they act at once.
  flanger->AdvancePosition(250);
  EXPECT_NEAR(flanger->phase, 0.25 + 350 * 0.001, 1e-12);
}

TEST(FlangerRealTimeTest, ARecalculationThatFindsTheLockBusyWaitsForTheNextBlock) {
  FlangerHarness flanger;
  flanger.Prepare(2, 48000.0);
  const double before = flanger->targetRangeSamples;
  flanger.Set(P::Range, 0.001);
  flanger->info.RaiseRecalculation();
  {
    LockHolder holder(flanger->lock);
    const Clock::time_point start = Clock::now();
    RecalculateIfNeeded(*flanger);
    EXPECT_LT(Seconds(Clock::now() - start), 1.0);
    EXPECT_EQ(flanger->targetRangeSamples, before);
    EXPECT_TRUE(flanger->info.infoFlags.Has(MPluginInfo::InfoFlagRecalculationPending));
  }
  RecalculateIfNeeded(*flanger);
  EXPECT_DOUBLE_EQ(flanger->targetRangeSamples, 48.0);
  EXPECT_FALSE(flanger->info.infoFlags.Has(MPluginInfo::InfoFlagRecalculationPending));
}

TEST(FlangerRealTimeTest, IsSilentWhileTheLockIsBusyAnswersNotSilent) {
  FlangerHarness flanger;
  flanger.Prepare(2, 48000.0);
  ASSERT_EQ(flanger->IsSilent(), 1);
  LockHolder holder(flanger->lock);
  EXPECT_EQ(flanger->IsSilent(), 0);
}

TEST(FlangerRealTimeTest, BlocksUpToAndPastThePreparedSizeAllocateNothing) {
  const double rate = 48000.0;
  auto prepare = [&](FlangerHarness& f, int32_t longest) {
    f.SetSteady(P::Feedback, 0.5);
    f.SetSteady(P::Saturation, 0.3);
    f.SetSteady(P::Jet, 0.4);
    MPluginCallArgs args;
    args.SetValue(0, 2);
    args.SetPointer(1, &rate);
    args.SetValue(2, longest);
    return OndrelAudioEffectPluginInterface(f.plugin, MAudioEffectPlugin::CommandPrepare, args);
  };
  FlangerHarness whole;
  FlangerHarness pieces;
  ASSERT_EQ(prepare(whole, 256), 0);
  ASSERT_EQ(prepare(pieces, 256), 0);
  EXPECT_EQ(whole->maximumBlockSize, 256);
  std::vector<std::vector<float>> a(2, std::vector<float>(1321)), b;
  for (int32_t i = 0; i < 1321; ++i) a[0][size_t(i)] = a[1][size_t(i)] = float(std::sin(0.01 * i));
  b = a;
  {
    // No warm-up: the first blocks after Prepare count.
    vellisant::test::AllocationCounter counter;
    whole.Process(a, 0, 1);
    whole.Process(a, 1, 64);
    whole.Process(a, 65, 256);
    whole.Process(a, 321, 1000);
    EXPECT_EQ(counter.Allocations(), 0);
  }
  // The long block is exactly its pieces of the prepared size.
  pieces.Process(b, 0, 1);
  pieces.Process(b, 1, 64);
  pieces.Process(b, 65, 256);
  for (int32_t offset : {321, 577, 833, 1089}) pieces.Process(b, offset, std::min(256, 1321 - offset));
  EXPECT_EQ(a, b);
}

TEST(FlangerRealTimeTest, LoadsAndRecalculationsWhileBlocksFlow) {
  // The real shape: its loads build a table.
  MPluginCallArgs none;
  auto* flanger = static_cast<P*>(
      ResultToPointer<void>(OndrelAudioEffectPluginInterface(nullptr, MPlugin::CommandGetObject, none)));
  const double rate = 48000.0;
  MPluginCallArgs prepare;
  prepare.SetValue(0, 2);
  prepare.SetPointer(1, &rate);
  ASSERT_EQ(flanger->Dispatch(MAudioEffectPlugin::CommandPrepare, prepare), 0);
  MXMLItem settings(MString("settings"));
  flanger->parameters[P::Range].asFloat.value = 0.003;
  flanger->Save(settings);

  std::atomic<bool> done{false};
  std::atomic<int32_t> blocks{0};
  std::atomic<bool> finite{true};
  std::thread audio([&] {
    auto channels = Ones(2, 64);
    float* pointers[2] = {channels[0].data(), channels[1].data()};
    while (!done.load() || blocks.load() < 200) {
      flanger->Process(nullptr, pointers, pointers, 64);
      for (const auto& c : channels)
        for (float v : c)
          if (!std::isfinite(v)) finite = false;
      std::fill(channels[0].begin(), channels[0].end(), 0.5f);
      std::fill(channels[1].begin(), channels[1].end(), -0.5f);
      blocks.fetch_add(1);
    }
  });
  for (int32_t round = 0; round < 30; ++round) {
    flanger->Load(settings);
    flanger->parameters[P::Range].asFloat.value = 0.001 * (round % 9);
    MPluginCallArgs changed;
    changed.SetValue(0, P::Range);
    flanger->Dispatch(MPlugin::CommandParameterChanged, changed);
  }
  done = true;
  audio.join();
  EXPECT_TRUE(finite.load());
  MPluginCallArgs destroy;
  OndrelAudioEffectPluginInterface(flanger, MPlugin::CommandDestroy, destroy);
}

// The effect as the product hosts it: the wrapper factory points lockRef at
// the plug-in's processing lock, the adapter prepares the effect for the
// longest block the core hands it, and runs a pending recalculation before
// every block.
class HostedFlanger : public MAudioPlugin {
 public:
  HostedFlanger() {
    inputChannelNames.Add(MString("In L"));
    inputChannelNames.Add(MString("In R"));
    outputChannelNames.Add(MString("Out L"));
    outputChannelNames.Add(MString("Out R"));
    effect->lockRef = &processingLock;
    effect->lockHeldRef = &processingHeld;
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
    ++processed;
  }
  FlangerHarness effect;
  int32_t processed = 0;
};

struct StereoBlock {
  explicit StereoBlock(int32_t n) : l(size_t(n), 1.0f), r(size_t(n), 1.0f), ol(size_t(n)), orr(size_t(n)) {
    in[0] = l.data();
    in[1] = r.data();
    out[0] = ol.data();
    out[1] = orr.data();
  }
  std::vector<float> l, r, ol, orr;
  float* in[16] = {};
  float* out[16] = {};
};

TEST(FlangerRealTimeTest, HostedTheEffectLocksInsideTheCoresSingleTry) {
  HostedFlanger plugin;
  plugin.SetSampleRate(48000.0);
  plugin.SetBlockSize(512);
  plugin.SetChannels(2, 2);
  ASSERT_EQ(plugin.effect->maximumBlockSize, 512);
  StereoBlock block(2000);
  {
    vellisant::test::AllocationCounter counter;
    plugin.ProcessAudio(block.in, block.out, 512, true);
    plugin.ProcessAudio(block.in, block.out, 2000, true);
    EXPECT_EQ(counter.Allocations(), 0);
  }
  EXPECT_EQ(plugin.processed, 1 + 4);
  EXPECT_NE(block.ol[300], 0.0f);

  // Another thread in a configuration change: the block is silent at once
  // and the effect untouched.
  const double phase = plugin.effect->phase;
  {
    LockHolder holder(plugin.pluginLock);
    const Clock::time_point start = Clock::now();
    plugin.ProcessAudio(block.in, block.out, 512, true);
    EXPECT_LT(Seconds(Clock::now() - start), 1.0);
  }
  EXPECT_EQ(plugin.processed, 5);
  EXPECT_EQ(plugin.effect->phase, phase);
  EXPECT_EQ(block.ol[0], 0.0f);
  EXPECT_EQ(block.ol[511], 0.0f);
}

TEST(FlangerRealTimeTest, HostedAParameterChangeTakesNoLockAndActsAtTheNextBlock) {
  HostedFlanger plugin;
  plugin.SetSampleRate(48000.0);
  plugin.SetChannels(2, 2);
  StereoBlock block(256);
  plugin.ProcessAudio(block.in, block.out, 256, true);
  {
    // As if the audio thread were inside a block: the change, as a
    // wrapper makes it, still goes through at once.
    MLockGuard processing(plugin.processingLock);
    std::thread gui([&] {
      plugin.effect.Set(P::Range, 0.001);
      plugin.effect->info.RaiseRecalculation();
    });
    gui.join();
  }
  plugin.ProcessAudio(block.in, block.out, 256, true);
  EXPECT_DOUBLE_EQ(plugin.effect->targetRangeSamples, 48.0);
}

// Counts the calls that reach a lock it passes on to.
class CountingLock final : public MSynchronizer {
 public:
  explicit CountingLock(MSynchronizer& inner) : inner_(inner) {}
  int32_t Lock(int32_t timeoutMs) override {
    ++locks;
    return inner_.Lock(timeoutMs);
  }
  void Unlock() override { inner_.Unlock(); }
  int32_t locks = 0;

 private:
  MSynchronizer& inner_;
};

TEST(FlangerRealTimeTest, HostedTheBlockMakesNoTryOfTheLockTheCoreHolds) {
  HostedFlanger plugin;
  plugin.SetSampleRate(48000.0);
  plugin.SetBlockSize(256);
  plugin.SetChannels(2, 2);
  CountingLock counting(plugin.processingLock);
  plugin.effect->lockRef = &counting;
  StereoBlock block(256);
  plugin.ProcessAudio(block.in, block.out, 256, true);
  EXPECT_EQ(counting.locks, 0);
  EXPECT_EQ(plugin.processed, 1);
  EXPECT_NE(block.ol[200], 0.0f);
  // Outside the core's block the mark is down again: the effect tries.
  EXPECT_FALSE(plugin.processingHeld.Load());
  plugin.effect->Process(nullptr, block.in, block.out, 256);
  EXPECT_EQ(counting.locks, 1);
}

}  // namespace
