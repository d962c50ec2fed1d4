/*
 * Checks how an effect host is created from an entry function, what it owns and how it answers
 * commands. CountingEffect reports each construction, destruction and initialisation to one global
 * record, so an effect that outlives its host shows as a number. Creation is tried with no entry,
 * one that answers nothing, one that withholds the info block and working ones, the last of them
 * the flanger's.
 */
#include "effect/OndrelAudioEffectPlugin.h"
#include "modulation/MAudioEffectPluginHost.h"
#include "plugin/MAudioEffectPlugin.h"
#include "plugin/MPluginSystem.h"
#include "support/MStringPrinting.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

// An effect that counts its lives and initialisations; `withoutInfo` makes
// it answer command 2 with nothing.
struct Counts {
  int alive = 0;
  int initialized = 0;
  bool withoutInfo = false;
};
// Global because the entry function makes the effects and has no way to pass them a test's own
// record.
Counts counts;

class CountingEffect : public MAudioEffectPlugin {
 public:
  CountingEffect() { ++counts.alive; }
  ~CountingEffect() override { --counts.alive; }
  void Initialize() override { ++counts.initialized; }
  int64_t Dispatch(int32_t command, MPluginCallArgs& args) override {
    // Only the info is withheld; creation still works, so Create fails with a live effect to
    // dispose of.
    if (command == CommandGetInfo && counts.withoutInfo) return 0;
    if (command == CommandGetTailSize) return -1;
    return MAudioEffectPlugin::Dispatch(command, args);
  }
  void Process(const MPluginProcessingInfo*, float* const*, float* const*, int32_t) override {}
};

int64_t CountingEntry(void* object, int32_t command, MPluginCallArgs& args) {
  return MPluginEntryFor<CountingEffect>(object, command, args);
}
// Answers 0 to creation as well, so the host gets no object.
int64_t FailingEntry(void*, int32_t, MPluginCallArgs&) { return 0; }

class EffectHostTest : public vellisant::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // Without this, withoutInfo set by one test would carry over to the next in the same process.
    counts = Counts{};
  }
  MPluginSystem system;
};

TEST_F(EffectHostTest, CreationFailures) {
  // A marker that is never dereferenced. Starting from null would not show whether a failed Create
  // had written null to it.
  MAudioEffectPluginHost* untouched = reinterpret_cast<MAudioEffectPluginHost*>(0x10);
  EXPECT_EQ(MAudioEffectPluginHost::Create(&system, "band", nullptr, untouched), MAudioEffectPluginHost::StatusNoEntry);
  EXPECT_EQ(MAudioEffectPluginHost::Create(&system, "band", &FailingEntry, untouched),
            MAudioEffectPluginHost::StatusCreateFailed);
  EXPECT_EQ(untouched, reinterpret_cast<MAudioEffectPluginHost*>(0x10));

  // No info block: the effect made by command 0 does not outlive the host.
  counts.withoutInfo = true;
  EXPECT_EQ(MAudioEffectPluginHost::Create(&system, "band", &CountingEntry, untouched),
            MAudioEffectPluginHost::StatusNoInfo);
  EXPECT_EQ(counts.alive, 0);
  EXPECT_EQ(untouched, reinterpret_cast<MAudioEffectPluginHost*>(0x10));
}

TEST_F(EffectHostTest, CreatedHostOwnsItsEffect) {
  MAudioEffectPluginHost* host = nullptr;
  ASSERT_EQ(MAudioEffectPluginHost::Create(&system, "Band 1", &CountingEntry, host), 0);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(counts.alive, 1);
  EXPECT_EQ(counts.initialized, 1);
  EXPECT_EQ(host->owner, &system);
  EXPECT_EQ(host->name, MString("Band 1"));
  // The cast holds because CountingEntry makes no other type.
  auto* effect = static_cast<CountingEffect*>(host->plugin);
  EXPECT_EQ(host->info, &effect->info);
  EXPECT_EQ(effect->host, host);
  EXPECT_EQ(host->GetTailSize(), -1);
  // Nothing is expected of the result; the call just has to return.
  host->SendCommand106();
  delete host;
  EXPECT_EQ(counts.alive, 0);
}

TEST_F(EffectHostTest, FlangerThroughItsHost) {
  MAudioEffectPluginHost* host = nullptr;
  ASSERT_EQ(MAudioEffectPluginHost::Create(&system, "Band", &OndrelAudioEffectPluginInterface, host), 0);
  EXPECT_EQ(host->GetTailSize(), -1);
  MPluginCallArgs args;
  // The effect is reached through a command whose result carries its address, not through the
  // host's plugin field.
  auto* flanger = ResultToPointer<OndrelAudioEffectPlugin>(host->SendCommand(MPlugin::CommandGetObject, args));
  EXPECT_EQ(host->info, &flanger->info);
  EXPECT_EQ(host->info->parameterCount, 18);
  // Host commands from the effect reach the host's Dispatch.
  EXPECT_EQ(flanger->NotifyParameterChanged(3), 0);
  delete host;
}

TEST_F(EffectHostTest, WithoutEntryTheTailIsEndless) {
  // No effect exists to ask, so -1 is the host's own answer.
  MAudioEffectPluginHost host;
  EXPECT_EQ(host.GetTailSize(), -1);
}

}  // namespace
