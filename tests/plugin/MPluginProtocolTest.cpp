/*
 * Drives the command protocol between a host and a plug-in in both directions. TestHost sends a
 * command number and an argument block through LoggingEntry to a LoggingEffect, whose overrides
 * record what arrives; the effect's own commands travel back through the forwarding callback to
 * the host's callback table, where CallbackLog notes them. The fixture creates one attached effect
 * for each test, empties its log and leaves its destruction to the host. The last tests work
 * without the fixture and check the argument block, the default info block, the pending
 * recalculation, the atomic flags and the ramp state.
 */
#include "PluginTestSupport.h"
#include "plugin/MAudioEffectPlugin.h"
#include "plugin/MAudioPluginHostSync.h"
#include "plugin/MPlugin.h"
#include "plugin/MPluginHost.h"
#include "plugin/MPluginSystem.h"
#include "streams/xml/MXMLItem.h"
#include "support/AllocationCounter.h"
#include "support/MStringPrinting.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using vellisant::test::CountedObject;
using vellisant::test::LcgModel;
using P = MPluginParameter;

// An audio effect that logs what reaches its operations.
class LoggingEffect : public MAudioEffectPlugin {
 public:
  // Counts the live effects, so a test can see a creation or destruction made by the entry without
  // touching an object that may be gone.
  static int instances;
  static bool throwOnAttach;

  LoggingEffect() {
    ++instances;
    // The tests rely on this layout: records 0 and 2 keep the default recalculation flag, record 1
    // has it cleared, and all three start at 5 in a range of 0 to 10, the position 0.5.
    records[0].InitFloat("Depth", "Depth", "", 0.0, 10.0, 5.0, "", nullptr);
    records[1].InitFloat("Feedback", "Feedback", "", 0.0, 10.0, 5.0, "", nullptr);
    records[1].flags.Clear(P::FlagRecalculateOnChange);
    records[2].type = P::TypeInteger;
    records[2].asInteger.maximum = 10;
    records[2].asInteger.value = 5;
    // The info block points at this object's own arrays, so what a command changes through it can
    // be read directly from the records.
    info.parameters = records;
    info.parameterCount = 3;
    // The function gets its target through the object pointer, not through a capture.
    special.presetRandomizer = [](void* object) { ++*static_cast<int*>(object); };
    special.object = &specialRandomized;
    info.specialParameters = &special;
    info.specialParameterCount = 1;
  }
  ~LoggingEffect() override { --instances; }

  MPlugin* SetHost(void* hostObject, MPluginHostCallback callback) override {
    // Throws after the constructor has finished and before the base class stores the host, so the
    // entry is left with a complete object that was not attached.
    if (throwOnAttach) throw std::runtime_error("attach");
    return MPlugin::SetHost(hostObject, callback);
  }
  void Initialize() override { log.push_back("initialize"); }
  void ParameterChanged(int32_t index) override { log.push_back("changed " + std::to_string(index)); }
  void Recalculate() override {
    ++recalculations;
    if (!quiet) log.push_back("recalculate");
    // Stands in for another thread that asks for a recalculation while one is running.
    if (raiseDuringRecalculation) info.RaiseRecalculation();
  }
  void ResetParameterRamps() override {
    log.push_back("reset ramps");
    // The base call has to stay: it brings previousValue level with value, which the audio command
    // test checks.
    MPlugin::ResetParameterRamps();
  }
  void CreateEditorPanel(MPluginEditorAreas& areas) override { openedAreas = &areas; }
  void ReleaseEditorPanel(MPluginEditorAreas& areas) override {
    if (openedAreas == &areas) openedAreas = nullptr;
  }
  int32_t Prepare(int32_t channels, double rate) override {
    log.push_back("prepare");
    MAudioEffectPlugin::Prepare(channels, rate);
    // An arbitrary answer that lets a test see the result of Prepare passed back unchanged. The
    // base call before it stores the channel count and rate.
    return 7;
  }
  void Process(const MPluginProcessingInfo* time, float* const* inputs, float* const* outputs,
               int32_t samples) override {
    processedTime = time;
    processedInputs = inputs;
    processedOutputs = outputs;
    processedSamples = samples;
  }
  int32_t IsSilent() override { return 1; }
  int32_t GetLatency() override { return 64; }
  int32_t GetTailSize() override { return -1; }
  void AdvancePosition(int32_t samples) override { advanced += samples; }
  void ProcessUpdate() override { log.push_back("update"); }
  void InitProcessingGUI() override { log.push_back("gui"); }

  P records[3];
  MPluginSpecialParameter special;
  int specialRandomized = 0;
  std::vector<std::string> log;
  MPluginEditorAreas* openedAreas = nullptr;
  const MPluginProcessingInfo* processedTime = nullptr;
  float* const* processedInputs = nullptr;
  float* const* processedOutputs = nullptr;
  int32_t processedSamples = -99;
  int32_t advanced = 0;
  bool raiseDuringRecalculation = false;
  bool quiet = false;  // no logging (which allocates)
  int recalculations = 0;
};
int LoggingEffect::instances = 0;
bool LoggingEffect::throwOnAttach = false;

int64_t LoggingEntry(void* object, int32_t command, MPluginCallArgs& args) {
  return MPluginEntryFor<LoggingEffect>(object, command, args);
}

// A host in the form the adapters use: creates its effect through the
// entry with command 0 and hands out the forwarding callback.
class TestHost : public MPluginHost {
 public:
  // Returns true on failure, which is why the callers use ASSERT_FALSE. The entry gets a null
  // object together with the attach command and so creates the effect itself; a result of 0
  // becomes a null plug-in.
  bool CreatePlugin() override {
    MPluginCallArgs args;
    args.SetPointer(0, this);
    args.SetFunction(1, &MPluginHost::ForwardToDispatch);
    args.SetValue(2, 0);
    args.SetValue(3, 0);
    plugin = ResultToPointer<void>(entry(nullptr, MPlugin::CommandAttachHost, args));
    return plugin == nullptr;
  }
  int64_t HostQuery(int64_t argument) override { return argument; }
  // The stored void pointer was made from an MPlugin pointer, so it has to go back to that type
  // before the step down to LoggingEffect. A direct cast would be wrong if the base did not sit at
  // the start of the object.
  LoggingEffect* Effect() const { return static_cast<LoggingEffect*>(static_cast<MPlugin*>(plugin)); }
};

struct CallbackLog {
  static std::vector<std::pair<int32_t, int32_t>> calls;  // (command, second argument)
  // The callback is not told which command it serves, so each table slot gets its own
  // instantiation with the number built in.
  template <int Command>
  static int64_t Record(MPluginHost*, int32_t second, MPluginCallArgs&) {
    calls.emplace_back(Command, second);
    // A value other than 0, so that the tests see the dispatcher drop a callback's result and
    // answer 0 instead.
    return 99;
  }
};
std::vector<std::pair<int32_t, int32_t>> CallbackLog::calls;

class MPluginProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static counters outlive each test and have to be reset before the host creates its
    // effect, or that effect would be missing from the count.
    LoggingEffect::instances = 0;
    LoggingEffect::throwOnAttach = false;
    CallbackLog::calls.clear();
    host.entry = &LoggingEntry;
    ASSERT_FALSE(host.CreatePlugin());
    effect = host.Effect();
    effect->log.clear();
  }
  void TearDown() override {
    host.owner = &system;  // completed: the destructor destroys the effect
  }

  // Slot 0 carries plain numbers as well as pointers turned into numbers with PointerToResult.
  // Slot 1 stays empty unless a pointer is given.
  int64_t Send(int32_t command, int64_t value0 = 0, const void* pointer1 = nullptr) {
    MPluginCallArgs args;
    args.SetValue(0, value0);
    if (pointer1 != nullptr) args.SetPointer(1, pointer1);
    return host.SendCommand(command, args);
  }

  // Declared before the host and therefore destroyed after it, so the owner set in TearDown still
  // exists while the host's destructor runs.
  MPluginSystem system;
  TestHost host;
  LoggingEffect* effect = nullptr;
};

TEST_F(MPluginProtocolTest, TheEntryCreatesAttachesAndHandsBackTheObject) {
  EXPECT_EQ(LoggingEffect::instances, 1);
  EXPECT_EQ(effect->host, &host);
  EXPECT_EQ(effect->hostCallback, &MPluginHost::ForwardToDispatch);
  // The answer is the address of the MPlugin base, the form in which the entry expects the object
  // back.
  EXPECT_EQ(Send(MPlugin::CommandGetObject), PointerToResult(static_cast<MPlugin*>(effect)));
  EXPECT_EQ(Send(MPlugin::CommandGetInfo), PointerToResult(&effect->info));
  EXPECT_EQ(Send(MPlugin::CommandInitialize), 0);
  EXPECT_EQ(effect->log, std::vector<std::string>{"initialize"});

  // A null object creates only for the commands that return it.
  MPluginCallArgs args;
  EXPECT_EQ(LoggingEntry(nullptr, MPlugin::CommandGetInfo, args), -1);
  EXPECT_EQ(LoggingEffect::instances, 1);
  const int64_t created = LoggingEntry(nullptr, MPlugin::CommandGetObject, args);
  EXPECT_NE(created, 0);
  EXPECT_EQ(LoggingEffect::instances, 2);
  // This effect has no host that would destroy it, so the command goes straight to the entry.
  EXPECT_EQ(LoggingEntry(ResultToPointer<void>(created), MPlugin::CommandDestroy, args), 0);
  EXPECT_EQ(LoggingEffect::instances, 1);
}

TEST_F(MPluginProtocolTest, CommandsOutsideTheTablesAnswerMinusOne) {
  for (int32_t command : {-1, 7, 8, 9, 10, 16, 17, 18, 19, 21, 50, 99, 108, 1000}) {
    MPluginCallArgs args;
    EXPECT_EQ(effect->Dispatch(command, args), -1) << command;
  }
  MPluginCallArgs args;
  // Of the three reserved commands, this one is accepted and answers 0; the other two are refused
  // like unknown numbers.
  EXPECT_EQ(effect->Dispatch(MPlugin::CommandReserved13, args), 0);
  EXPECT_EQ(effect->Dispatch(MPlugin::CommandReserved14, args), -1);
  EXPECT_EQ(effect->Dispatch(MPlugin::CommandReserved20, args), -1);
  // Arguments that must point somewhere.
  for (int32_t command : {5, 6, 11, 12, 15}) EXPECT_EQ(effect->Dispatch(command, args), -1) << command;
  EXPECT_TRUE(effect->log.empty());
}

// An index outside the array still reaches ParameterChanged as it was sent, here -1 and 3 with
// three records, so an override has to check it before indexing.
TEST_F(MPluginProtocolTest, ParameterChangedRecalculatesOutsideTheArrayOrWhenTheRecordAsks) {
  struct Case {
    int32_t index;
    bool recalculates;
  } cases[] = {{-1, true}, {3, true}, {0, true}, {1, false}, {2, true}};
  for (const Case& c : cases) {
    effect->log.clear();
    EXPECT_EQ(Send(MPlugin::CommandParameterChanged, c.index), 0);
    std::vector<std::string> expected{"changed " + std::to_string(c.index)};
    if (c.recalculates) expected.push_back("recalculate");
    EXPECT_EQ(effect->log, expected) << c.index;
  }
}

TEST_F(MPluginProtocolTest, RandomizeIsPartialBelowOneAndReachesTheSpecialRecordsAtOne) {
  const uint32_t saved = MRandom::GetState();
  MRandom::SetState(77u);
  LcgModel model{77u};
  // The amount travels as the address of a double, so the variable has to live until the command
  // returns.
  double amount = 0.5;
  EXPECT_EQ(Send(MPlugin::CommandRandomize, PointerToResult(&amount)), 0);
  // Records 0 and 1: partial floats; record 2: a partial integer.
  for (int i = 0; i < 2; ++i) {
    double t = 0.5;
    t += 2.0 * 0.5 * model.Unit() - 0.5;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    EXPECT_DOUBLE_EQ(effect->records[i].asFloat.value.Load(), 10.0 * t) << i;
  }
  // The reach is 0.5 * 10 = 5. A draw of 0.9 gives the offset 4 and the value 9.
  EXPECT_EQ(effect->records[2].asInteger.value.Load(),
            std::clamp(5.0 + vellisant::test::RoundHalfUp(10.0 * model.Unit() - 5.0), 0.0, 10.0));
  EXPECT_EQ(effect->specialRandomized, 0);
  EXPECT_EQ(MRandom::GetState(), model.state);
  // One recalculation covers the whole batch, and no ParameterChanged call is made for the single
  // records.
  EXPECT_EQ(effect->log, std::vector<std::string>{"recalculate"});

  amount = 1.0;
  Send(MPlugin::CommandRandomize, PointerToResult(&amount));
  // The steps are made in the order of the command: one for each of the three records, then one
  // for the special record.
  for (int i = 0; i < 3; ++i) model.Step();
  model.Step();  // the special record's step
  EXPECT_EQ(effect->specialRandomized, 1);
  EXPECT_EQ(MRandom::GetState(), model.state);

  // A divisor the step does not divide leaves the record alone.
  effect->special.randomDivisor = 2;
  // The generator is placed so that its next step gives an odd number, which 2 does not divide;
  // the count of 1 is still that of the full run above.
  const uint32_t odd = LcgModel::Before(0x00010000u);
  MRandom::SetState(odd);
  effect->RandomizeSpecialParameters();
  EXPECT_EQ(effect->specialRandomized, 1);
  // This fixture does not restore the generator, so it is done by hand. A fatal assertion added
  // further up would return early and leave the seeded state to later tests.
  MRandom::SetState(saved);
}

TEST_F(MPluginProtocolTest, GroupsRandomizeThroughTheirAttachments) {
  static int deletions = 0;  // outlives the effect, which deletes the attachment
  int randomized = 0;
  // The randomizers capture nothing and reach the local count through this static pointer, which
  // is set again on each run.
  static int* counter;
  counter = &randomized;
  effect->records[0].attachment = new CountedObject(&deletions);
  effect->records[0].attachmentRandomizer = [](MObject*) { ++*counter; };
  // A randomizer without an attachment is skipped, so the count below is 1 and not 2.
  effect->records[1].attachmentRandomizer = [](MObject*) { ++*counter; };  // no attachment
  effect->RandomizeGroupsFromPresets();
  EXPECT_EQ(randomized, 1);
}

TEST_F(MPluginProtocolTest, SaveLoadAndEditorPanelsGoThroughTheirPointers) {
  MXMLItem item("settings");
  effect->records[0].asFloat.value = 2.5;
  EXPECT_EQ(Send(MPlugin::CommandSave, PointerToResult(&item)), 0);
  // The attribute's name is the word parameter followed by the record's key.
  EXPECT_EQ(item.GetAttributeOrDefault(MString("parameterDepth"), MString()), MString("2.5"));
  // Overwritten so that the 2.5 found after the load can have come only from the item.
  effect->records[0].asFloat.value = 0.0;
  EXPECT_EQ(Send(MPlugin::CommandLoad, PointerToResult(&item)), 0);
  EXPECT_EQ(effect->records[0].asFloat.value.Load(), 2.5);

  MPluginEditorAreas areas;
  EXPECT_EQ(host.OpenEditorPanel(areas), 0);
  EXPECT_EQ(host.editorPanelOpen, 1);
  EXPECT_EQ(effect->openedAreas, &areas);
  EXPECT_EQ(host.CloseEditorPanel(areas), 0);
  EXPECT_EQ(host.editorPanelOpen, 0);
  EXPECT_EQ(effect->openedAreas, nullptr);
}

TEST_F(MPluginProtocolTest, AudioCommandsReachTheirOperations) {
  const double rate = 48000.0;
  // Moved away from the value 5.0, so that the ramp reset done by the prepare command becomes
  // visible.
  effect->records[0].asFloat.previousValue = 1.0;
  EXPECT_EQ(Send(MAudioEffectPlugin::CommandPrepare, 2, &rate), 7);
  // The ramps are reset last, after the recalculation, so they start from the values that are in
  // force by then.
  EXPECT_EQ(effect->log, (std::vector<std::string>{"prepare", "recalculate", "reset ramps"}));
  EXPECT_EQ(effect->channelCount, 2);
  EXPECT_EQ(effect->sampleRate, 48000.0);
  EXPECT_EQ(effect->records[0].asFloat.previousValue.Load(), 5.0);

  MPluginProcessingInfo time;
  // The effect merely stores these pointers, so null channels do no harm here. The shifted address
  // tells the outputs from the inputs.
  float* channels[8] = {};
  MPluginCallArgs process;
  process.SetPointer(0, &time);
  process.SetPointer(1, channels);
  process.SetPointer(2, channels + 1);
  process.SetValue(3, 256);
  EXPECT_EQ(host.SendCommand(MAudioEffectPlugin::CommandProcess, process), 0);
  EXPECT_EQ(effect->processedTime, &time);
  EXPECT_EQ(effect->processedInputs, channels);
  EXPECT_EQ(effect->processedOutputs, channels + 1);
  EXPECT_EQ(effect->processedSamples, 256);
  process.SetValue(3, -1);
  EXPECT_EQ(host.SendCommand(MAudioEffectPlugin::CommandProcess, process), -1);
  // The negative count was refused before Process was reached, so the count of the previous call
  // still stands.
  EXPECT_EQ(effect->processedSamples, 256);

  EXPECT_EQ(Send(MAudioEffectPlugin::CommandIsSilent), 1);
  EXPECT_EQ(Send(MAudioEffectPlugin::CommandGetLatency), 64);
  // Here -1 is the effect's own answer, although it is the same number as a refusal; a caller
  // cannot tell the two apart by the value.
  EXPECT_EQ(Send(MAudioEffectPlugin::CommandGetTailSize), -1);
  EXPECT_EQ(Send(MAudioEffectPlugin::CommandAdvancePosition, 300), 0);
  EXPECT_EQ(effect->advanced, 300);
  effect->log.clear();
  EXPECT_EQ(Send(MAudioEffectPlugin::CommandProcessUpdate), 0);
  EXPECT_EQ(Send(MAudioEffectPlugin::CommandInitProcessingGUI), 0);
  EXPECT_EQ(effect->log, (std::vector<std::string>{"update", "gui"}));
  EXPECT_EQ(Send(99), -1);
}

// Audio thread: the block commands, the pending recalculation and the host
// time allocate nothing.
TEST_F(MPluginProtocolTest, TheAudioThreadsCallsAllocateNothing) {
  const double rate = 48000.0;
  // Sent before the counter starts, since the effect still writes to its log here, and that
  // allocates.
  Send(MAudioEffectPlugin::CommandPrepare, 2, &rate);
  MAudioPluginHostSync sync;
  sync.enabled = true;
  sync.UpdateSyncRate();
  MPluginProcessingInfo time;
  time.tempo = 128.0;
  time.position = 16.5;
  float* channels[8] = {};
  double phase = 0.0;
  double increment = 0.0;
  effect->quiet = true;
  vellisant::test::AllocationCounter counter;
  for (int block = 0; block < 16; ++block) {
    effect->info.RaiseRecalculation();
    RecalculateIfNeeded(*effect);
    sync.ApplyHostTime(time, phase, increment, rate);
    // The argument blocks are built inside the counted loop, so filling and destroying them must
    // not allocate either.
    MPluginCallArgs process;
    process.SetPointer(0, &time);
    process.SetPointer(1, channels);
    process.SetPointer(2, channels);
    process.SetValue(3, 64);
    host.SendCommand(MAudioEffectPlugin::CommandProcess, process);
    MPluginCallArgs empty;
    host.SendCommand(MAudioEffectPlugin::CommandIsSilent, empty);
    host.SendCommand(MAudioEffectPlugin::CommandGetTailSize, empty);
  }
  EXPECT_EQ(counter.Allocations(), 0);
  // One recalculation comes from the prepare command, the other 16 from the flag raised in each
  // block.
  EXPECT_EQ(effect->recalculations, 1 + 16);
  EXPECT_EQ(effect->processedSamples, 64);
}

TEST_F(MPluginProtocolTest, PrepareRefusesCountsAndRatesItCannotUse) {
  const double good = 44100.0;
  const double zero = 0.0;
  const double notANumber = std::nan("");
  const double infinite = INFINITY;
  // Each row pairs one unusable argument with one that is accepted elsewhere, so the refusal can
  // be traced to a single cause.
  struct Case {
    int64_t channels;
    const double* rate;
  } cases[] = {{9, &good}, {-1, &good}, {2, nullptr}, {2, &zero}, {2, &notANumber}, {2, &infinite}};
  for (const Case& c : cases) {
    MPluginCallArgs args;
    args.SetValue(0, c.channels);
    // Set directly, because Send would leave the slot empty for a null rate instead of storing a
    // null pointer.
    args.SetPointer(1, c.rate);
    EXPECT_EQ(host.SendCommand(MAudioEffectPlugin::CommandPrepare, args), -1) << c.channels;
  }
  EXPECT_TRUE(effect->log.empty());
  EXPECT_EQ(effect->sampleRate, 0.0);
}

TEST_F(MPluginProtocolTest, HostCommandsCallTheirCallbacksAndAnswerZero) {
  // The slot is the command number less one: slot 2 serves command 3 and slot 3 serves command 4.
  host.callbacks[2] = &CallbackLog::Record<3>;
  host.callbacks[3] = &CallbackLog::Record<4>;
  EXPECT_EQ(effect->NotifyParameterChanged(5), 0);
  MPluginCallArgs args;
  EXPECT_EQ(effect->SendCommand(4, args), 0);
  EXPECT_EQ(effect->SendCommand(2, args), 0);  // no callback: still 0
  EXPECT_EQ(effect->SendCommand(8, args), -1);
  EXPECT_EQ(CallbackLog::calls, (std::vector<std::pair<int32_t, int32_t>>{{3, 5}, {4, 4}}));

  // Command 0 asks HostQuery, its answer sign-extended from 32 bits.
  args.SetValue(0, 0xFFFFFFFFll);
  // This -1 is the echoed argument, 0xFFFFFFFF read as a signed 32-bit number, and not a refusal.
  EXPECT_EQ(effect->SendCommand(MPlugin::HostCommandQuery, args), -1);
  // The upper half is dropped: the low 32 bits of 0x100000002 are 2.
  args.SetValue(0, 0x100000002ll);
  EXPECT_EQ(effect->SendCommand(MPlugin::HostCommandQuery, args), 2);

  // A plug-in without a host, or a host without an entry, answers -1.
  effect->hostCallback = nullptr;
  EXPECT_EQ(effect->NotifyParameterChanged(1), -1);
  TestHost empty;
  EXPECT_EQ(empty.SendCommand(MPlugin::CommandGetInfo, args), -1);
}

TEST_F(MPluginProtocolTest, OnlyACompletedHostDestroysItsPlugin) {
  {
    TestHost incomplete;
    incomplete.entry = &LoggingEntry;
    ASSERT_FALSE(incomplete.CreatePlugin());
    EXPECT_EQ(LoggingEffect::instances, 2);
    MPluginCallArgs args;
    // Without an owner the host's destructor leaves the effect alone, so it would otherwise stay
    // allocated and the count below would remain 2.
    incomplete.SendCommand(MPlugin::CommandDestroy, args);  // cleaned up by hand
  }
  EXPECT_EQ(LoggingEffect::instances, 1);
  {
    TestHost complete;
    complete.entry = &LoggingEntry;
    ASSERT_FALSE(complete.CreatePlugin());
    // The owner is what marks a host as completed; with it set, the destructor sends the destroy
    // command itself.
    complete.owner = &system;
    EXPECT_EQ(LoggingEffect::instances, 2);
  }
  EXPECT_EQ(LoggingEffect::instances, 1);
}

// Threads: the destroying GUI thread waits while the audio thread holds the
// plug-in lock; nothing is deleted under it.
TEST_F(MPluginProtocolTest, DestroyWaitsForTheLockAndFailsWhenItCannotBeHad) {
  MPluginCallArgs args;
  vellisant::test::RefusingLock refusing;
  effect->lockRef = &refusing;
  EXPECT_EQ(host.SendCommand(MPlugin::CommandDestroy, args), -1);
  EXPECT_EQ(LoggingEffect::instances, 1);
  // The effect's own lock has to be back before the threads start, or the destroying thread would
  // wait on a different lock from the one the audio thread holds.
  effect->lockRef = &effect->lock;

  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::atomic<bool> audioInside{false};
  std::thread audio([&] {
    effect->lock.Lock();
    held = true;
    while (!release.load()) std::this_thread::yield();
    // Cleared while the lock is still held, so whoever takes the lock next is bound to see false.
    audioInside = false;
    effect->lock.Unlock();
  });
  while (!held.load()) std::this_thread::yield();
  // Set while the audio thread waits for release, so its later false cannot be overwritten by this
  // true.
  audioInside = true;
  std::thread gui([&] {
    MPluginCallArgs destroy;
    host.SendCommand(MPlugin::CommandDestroy, destroy);
    // Checked after the command has returned. If the destruction had not waited for the lock, the
    // flag could still be true here.
    EXPECT_FALSE(audioInside.load());
  });
  // May come before or after the other thread reaches the lock; the test holds in both orders.
  release = true;
  audio.join();
  gui.join();
  EXPECT_EQ(LoggingEffect::instances, 0);
  // TearDown still sets an owner, and with an entry in place the host's destructor would send a
  // destroy command to the deleted effect.
  host.entry = nullptr;  // nothing left to destroy
}

TEST_F(MPluginProtocolTest, ExceptionsStopAtTheEntryAndAFailedCreationLeavesNothing) {
  MString reported;
  static MString* sink;
  sink = &reported;
  // The sink writes to a local string, so the previous sink has to be back in place before this
  // test returns.
  MSystemExceptionSink previous = SetSystemExceptionSink([](const MString& text) { *sink = text; });
  LoggingEffect::throwOnAttach = true;
  MPluginCallArgs args;
  // A failed creation answers 0, which a host reads as a null plug-in, while a failure on an
  // existing object answers -1.
  EXPECT_EQ(LoggingEntry(nullptr, MPlugin::CommandAttachHost, args), 0);
  // Just the fixture's effect is left: the entry deleted the one whose attachment threw.
  EXPECT_EQ(LoggingEffect::instances, 1);
  EXPECT_EQ(reported, MString("SYSTEM EXCEPTION! MPluginEntry"));
  // The exception does not cost an existing object its life; the fixture's host still destroys it
  // afterwards.
  EXPECT_EQ(LoggingEntry(static_cast<MPlugin*>(effect), MPlugin::CommandAttachHost, args), -1);
  LoggingEffect::throwOnAttach = false;
  SetSystemExceptionSink(previous);
}

TEST(MPluginCallArgsTest, OwnedObjectsAreDeletedLastEntryFirst) {
  int deletions = 0;
  int order = 0;
  {
    MPluginCallArgs args;
    // The identifiers 1 to 4 go into slots 0 to 3, so the order 4321 means that slot 3 was deleted
    // first and slot 0 last.
    for (int i = 0; i < 4; ++i) args.SetOwned(i, new CountedObject(&deletions, i + 1, &order));
    args.SetValue(7, 5);  // outside: ignored
    EXPECT_EQ(args.GetKind(0), MTaggedValue::KindOwned);
    EXPECT_EQ(args.GetKind(7), MTaggedValue::KindEmpty);
  }
  EXPECT_EQ(deletions, 4);
  EXPECT_EQ(order, 4321);

  MPluginCallArgs args;
  args.SetOwned(0, new CountedObject(&deletions));
  args.SetValue(0, -3);  // replacing deletes the owned object
  EXPECT_EQ(deletions, 5);
  EXPECT_EQ(args.GetInt32(0), -3);
  double value = 0.5;
  // A plain pointer is borrowed: Reset empties the slot without deleting the target, here a local
  // variable.
  args.SetPointer(1, &value);
  EXPECT_EQ(*args.GetPointerAs<const double>(1), 0.5);
  args.Reset();
  EXPECT_EQ(args.GetKind(1), MTaggedValue::KindEmpty);
}

TEST(MPluginInfoTest, APluginStartsWithTheDefaultInfoBlockAndItsOwnLockAndRamps) {
  int deletions = 0;
  {
    LoggingEffect effect;
    const MPluginInfo& info = effect.info;
    EXPECT_EQ(info.infoFlags.Load(), (1u << 1) | (1u << 5));
    for (int32_t word : info.words) EXPECT_EQ(word, 1);
    EXPECT_EQ(info.phaseGroup, -1);
    EXPECT_EQ(info.phaseWords[0], 0);
    EXPECT_EQ(info.phaseWords[1], 0x7FFFFFFF);
    for (double value : info.extraValues) EXPECT_EQ(value, 1.0);
    EXPECT_EQ(info.rampStateRef, &info.rampState);
    EXPECT_EQ(effect.lockRef, &effect.lock);
    EXPECT_EQ(effect.channelCount, 0);
    // The ramp state takes ownership of this object and deletes it together with the effect at the
    // end of the scope.
    effect.info.rampState.ownedObject = new CountedObject(&deletions);
  }
  EXPECT_EQ(deletions, 1);
  EXPECT_EQ(InitDll(), 1);
  EXPECT_EQ(ExitDll(), 1);
}

TEST(MPluginInfoTest, APendingRecalculationRunsOnceAndARaiseDuringItIsKept) {
  LoggingEffect effect;
  RecalculateIfNeeded(effect);
  EXPECT_TRUE(effect.log.empty());
  effect.info.RaiseRecalculation();
  effect.raiseDuringRecalculation = true;
  RecalculateIfNeeded(effect);
  // The raise made during the run does not start a second one within the same call; it waits for
  // the next.
  EXPECT_EQ(effect.log.size(), 1u);
  // The bit has to be cleared before Recalculate runs. Clearing it afterwards would wipe out a
  // request made in the meantime, and that change would stay uncalculated.
  EXPECT_TRUE(effect.info.infoFlags.Has(MPluginInfo::InfoFlagRecalculationPending));
  effect.raiseDuringRecalculation = false;
  RecalculateIfNeeded(effect);
  // Finds the bit cleared by the call before it and does nothing, so the log stays at 2 entries.
  RecalculateIfNeeded(effect);
  EXPECT_EQ(effect.log.size(), 2u);
}

// Threads: a host thread raising the pending bit and a GUI thread switching
// other bits of the same word never lose one another's change.
TEST(MPluginInfoTest, ConcurrentFlagChangesAreNeverLost) {
  // Each change has to be one atomic read-modify-write. With a separate load and store, a thread
  // could write back a stale copy of the other's bit.
  MAtomicFlags flags;
  constexpr int kRounds = 20000;
  std::thread raiser([&] {
    for (int i = 0; i < kRounds; ++i) {
      flags.Set(1u << 10);
      flags.Clear(1u << 10);
    }
    // Both threads finish by setting their bit, so the expected word does not depend on how the
    // loops interleave.
    flags.Set(1u << 10);
  });
  std::thread switcher([&] {
    for (int i = 0; i < kRounds; ++i) flags.Assign(1u << 4, (i & 1) == 0);
    flags.Set(1u << 4);
  });
  raiser.join();
  switcher.join();
  EXPECT_EQ(flags.Load(), (1u << 10) | (1u << 4));
}

TEST(MBlockRampStateTest, ConstructionZeroesTheRampsAndResetsCompleteThem) {
  MBlockRampState state;
  EXPECT_EQ(state.sinc.Load(), 0);
  EXPECT_EQ(state.synchronizePhase.Load(), 0);
  EXPECT_EQ(state.ownedObject, nullptr);
  EXPECT_EQ(state.byte2, 1);
  EXPECT_EQ(state.declick.Load(), 1);
  EXPECT_EQ(state.GetEditorMode(), 0);
  for (const MIncrementTrack& ramp : state.ramps) {
    EXPECT_FALSE(ramp.transitionRunning);
    EXPECT_EQ(ramp.callCount, 0u);
    EXPECT_EQ(ramp.increment, 0.0);
  }
  for (double gain : state.channelGains) EXPECT_EQ(gain, 1.0);

  // A new increment in group 1 starts a transition towards a target phase.
  double phase = 0.25;
  double increment = 0.001;
  TrackIncrementChange(state.ramps, 1, phase, increment, 100.0);
  EXPECT_TRUE(state.ramps[1].transitionRunning);
  state.ResetFourRamps();
  // The saved phase lies one block ahead: 0.25 + 0.001 * 100 = 0.35.
  EXPECT_DOUBLE_EQ(state.ramps[1].savedPhase, 0.35);
  // The calls are counted afresh in each block, so the first caller of the next one is number 0
  // again.
  EXPECT_EQ(state.ramps[1].callCount, 0u);
  EXPECT_TRUE(state.ramps[1].transitionRunning);  // runs on into the next block

  // A transition begun by a block's second caller ends with the first block
  // that has no call; a call after blocks without any is reset again.
  for (int32_t block = 0; block < 2; ++block) state.ResetFourRamps();
  double first = 0.5, same = 0.0, second = 0.5, other = 0.002;
  // An increment of 0.0 equals the one the ramp already holds, so this call starts nothing. The
  // next call brings 0.002 and starts the transition as caller 1, counted from 0.
  TrackIncrementChange(state.ramps, 2, first, same, 100.0);
  TrackIncrementChange(state.ramps, 2, second, other, 100.0);
  ASSERT_EQ(state.ramps[2].transitionStart, 1u);
  // Closes the block that had the two calls, so the transition runs on; the next reset closes a
  // block without calls and ends it.
  state.ResetFourRamps();
  EXPECT_TRUE(state.ramps[2].transitionRunning);
  state.ResetFourRamps();
  EXPECT_FALSE(state.ramps[2].transitionRunning);
  state.ResetFourRamps();
  double third = 0.5, kept = 0.002;
  TrackIncrementChange(state.ramps, 2, third, kept, 100.0);
  state.ResetFourRamps();
  EXPECT_EQ(state.ramps[2].callCount, 0u);
  // Computed from the new call alone, 0.5 + 0.002 * 100 = 0.7, in spite of the blocks without
  // calls before it.
  EXPECT_DOUBLE_EQ(state.ramps[2].savedPhase, 0.7);

  state.channelGains[3] = 0.5;
  state.ResetEightGains();
  EXPECT_EQ(state.channelGains[3].Load(), 1.0);
  const int32_t knobs = 1;
  // The mode is read through a pointer, so the number behind it has to live as long as the state
  // is asked for it.
  state.editorMode = &knobs;
  EXPECT_EQ(state.GetEditorMode(), 1);
}

}  // namespace
