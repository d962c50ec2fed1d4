// The state calls a host repeats: a save of what the last save saved hands
// on its bytes and a load of them sets nothing, but whatever moved since,
// by whichever way, is saved and loaded as any other state.

#include "host/HostStateInstance.h"
#include "host/MHostLastState.h"
#include "support/MStringPrinting.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using vellisant::test::ToUtf8;

using Instance = vellisant::test::HostStateInstance;

class HostLastStateTest : public vellisant::test::HostStateTest {};

// One way a setting moves after a save, and whether the plug-in has it.
struct Change {
  const char* what;
  std::function<void(Instance&)> make;
  std::function<bool(Instance&)> has;
};

// Every way something a state holds can move: a value the document holds,
// one only the element beside it holds, a setting that is no parameter, a
// controller record's field that is no parameter.
std::vector<Change> Changes(Instance& instance) {
  const int32_t depth = instance.Index("Band 1 - Main parameters - Depth");
  const int32_t step20 = instance.Index("Band 1 - Shape - Step sequencer - Value 20");
  return {
      {"a value the document holds", [depth](Instance& i) { i.plugin->SetParameter(depth, 0.25, false); },
       [depth](Instance& i) { return i.plugin->GetParameter(depth) == 0.25; }},
      {"a value held beside the document", [step20](Instance& i) { i.plugin->SetParameter(step20, 0.75, false); },
       [step20](Instance& i) { return i.plugin->GetParameter(step20) == 0.75; }},
      {"a setting that is no parameter", [](Instance& i) { i.plugin->SetUpsamplingFactor(4); },
       [](Instance& i) { return i.plugin->GetUpsamplingFactor() == 4; }},
      {"a controller's channel",
       [](Instance& i) {
         i.plugin->controllers[3].enabledRecord.asBool.state = 1;
         i.plugin->controllers[3].channel = 9;
       },
       [](Instance& i) {
         return i.plugin->controllers[3].enabledRecord.asBool.state.Load() != 0 &&
                i.plugin->controllers[3].channel.Load() == 9;
       }},
  };
}

}  // namespace

// A host that saves after a change gets the change, however it was made,
// and a load of the state from before undoes it, though the bytes are those
// of a save whose settings the plug-in had again and again.
TEST_F(HostLastStateTest, WhatMovedSinceTheLastSaveIsSavedAndALoadOfTheStateBeforeUndoesIt) {
  for (const Change& change : Changes(*std::make_unique<Instance>())) {
    SCOPED_TRACE(change.what);
    Instance instance;
    const std::vector<unsigned char> before = instance.Save();
    ASSERT_EQ(instance.Save(), before);
    ASSERT_TRUE(instance.Load(before));
    ASSERT_EQ(instance.Save(), before);

    change.make(instance);
    const std::vector<unsigned char> after = instance.Save();
    EXPECT_NE(after, before);

    ASSERT_TRUE(instance.Load(before));
    EXPECT_FALSE(change.has(instance));
    EXPECT_EQ(instance.Save(), before);
    ASSERT_TRUE(instance.Load(after));
    EXPECT_TRUE(change.has(instance));
    EXPECT_EQ(instance.Save(), after);
  }
}

// A change and its undoing between two saves: the state is the one saved
// before, byte for byte.
TEST_F(HostLastStateTest, AChangeUndoneBeforeTheNextSaveLeavesTheSameState) {
  Instance instance;
  const int32_t depth = instance.Index("Band 1 - Main parameters - Depth");
  const double was = instance.plugin->GetParameter(depth);
  const std::vector<unsigned char> before = instance.Save();
  instance.plugin->SetParameter(depth, 0.25, false);
  ASSERT_NE(instance.Save(), before);
  instance.plugin->SetParameter(depth, was, false);
  EXPECT_EQ(instance.Save(), before);
}

// A load of the bytes of the last save while the plug-in still has what it
// saved does what any load does beside the settings: a program change a
// MIDI message asked for before it is overtaken.
TEST_F(HostLastStateTest, ALoadOfTheLastSaveOvertakesAProgramChangeAskedForBefore) {
  Instance instance;
  const std::vector<unsigned char> state = instance.Save();
  instance.plugin->ProcessProgramChange(0, 0.0, 0, 3);
  ASSERT_EQ(instance.plugin->GetPendingSlot(), 3);
  ASSERT_TRUE(instance.Load(state));
  EXPECT_EQ(instance.plugin->GetPendingSlot(), -1);
  EXPECT_EQ(instance.Save(), state);
}

// The memory a save compares instead of the values: every host parameter
// whose value moves moves a bit of it, at a fresh instance's settings and at
// random ones (other modes, step counts, modulators and controllers on).
TEST_F(HostLastStateTest, EveryValueThatMovesMovesTheMemoryReadForIt) {
  Instance instance;
  MHostLastState last;
  const int32_t count = instance.plugin->GetParameterCount();
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const bool randomised : {false, true}) {
    SCOPED_TRACE(randomised ? "random settings" : "fresh settings");
    if (randomised)
      for (int32_t i = 0; i < count; ++i) instance.plugin->SetParameter(i, unit(random), false);
    int32_t unseen = 0;
    std::vector<uint64_t> before, after;
    for (int32_t i = 0; i < count; ++i) {
      const double was = instance.plugin->GetParameter(i);
      last.ReadValues(*instance.plugin, before);
      instance.plugin->SetParameter(i, was < 0.5 ? was + 0.3 : was - 0.3, false);
      if (instance.plugin->GetParameter(i) == was) continue;
      last.ReadValues(*instance.plugin, after);
      if (after == before && ++unseen <= 5)
        ADD_FAILURE() << ToUtf8(instance.plugin->GetParameterID(i)) << " moved unseen";
      instance.plugin->SetParameter(i, was, false);
    }
    EXPECT_EQ(unseen, 0);
  }
}
