// The wrapper factory end to end over the flanger, and its walk rules over
// a small effect of our own: running indexes, group names, second lists,
// special blocks, order keys and the wrapper table.

#include "adapter/CreateEffectParameterWrappers.h"
#include "adapter/ParameterMainBase.h"
#include "adapter/ParameterSpecialMainBase.h"
#include "effect/OndrelAudioEffectPlugin.h"
#include "foundation/MException.h"
#include "modulation/MAudioEffectPluginHost.h"
#include "plugin/MPluginSystem.h"
#include "support/MStringPrinting.h"
#include "support/TempHome.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Each test gets a real flanger behind a plugin host, wrapped once by the factory. The same
// wrapper is reached in two ways: table_ finds it by the effect's own parameter index, plugin_ by
// its global host index. IndexOf turns the first into the second.
class FlangerWrappersTest : public vellisant::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    ASSERT_EQ(MAudioEffectPluginHost::Create(&system_, "band", &OndrelAudioEffectPluginInterface, host_), 0);
    MPluginCallArgs args;
    // The effect comes back as the result of a host command and is held as a borrowed pointer; the
    // fixture deletes the host and not the effect.
    effect_ = ResultToPointer<OndrelAudioEffectPlugin>(host_->SendCommand(MPlugin::CommandGetObject, args));
    CreateEffectParameterWrappers(state_, *host_, *effect_, table_, &panel_, MString());
    // Indexing comes after the factory has registered its blocks, because the tests address
    // parameters by global index.
    plugin_.IndexAutomationAdapters();
  }
  void TearDown() override {
    // The wrappers were built over the effect that the host supplied, so they leave plugin_ before
    // the host is deleted.
    plugin_.ClearAutomationAdapters();
    delete host_;
    TempHome::TearDown();
  }
  // The global index of the wrapper of an effect parameter.
  int32_t IndexOf(int32_t parameter) {
    // A parameter without a wrapper, such as a group that has no switch, gives -1 instead of a
    // global index.
    MAudioPlugin::AutomationAdapter* w = table_.Find(parameter);
    return w != nullptr ? w->firstIndex : -1;
  }

  MPluginSystem system_;
  MAudioPlugin plugin_;
  // Constructed over plugin_, so it has to stay declared after it.
  MEffectAdapterState state_{plugin_};
  MEffectWrapperTable table_;
  MObject* panel_ = nullptr;
  MAudioEffectPluginHost* host_ = nullptr;
  OndrelAudioEffectPlugin* effect_ = nullptr;
};

TEST_F(FlangerWrappersTest, SixteenPlainWrappersAnd224ShapeParameters) {
  using E = OndrelAudioEffectPlugin;
  EXPECT_EQ(table_.GetTotal(), 16);
  int32_t plain = 0;
  int32_t shape = 0;
  // One adapter block can cover several host parameters, so block->count is summed instead of
  // counting blocks: 16 plain and 224 shape parameters make the 240 that the plug-in reports.
  for (int32_t b = 0; b < plugin_.GetAutomationAdapterCount(); ++b) {
    MAudioPlugin::AutomationAdapter* block = plugin_.GetAutomationAdapterAt(b);
    if (dynamic_cast<ParameterMainBase*>(block) != nullptr) plain += block->count;
    if (dynamic_cast<ParameterSpecialMainBase*>(block) != nullptr) shape += block->count;
  }
  EXPECT_EQ(plain, 16);
  EXPECT_EQ(shape, 224);
  EXPECT_EQ(plugin_.GetParameterCount(), 240);
  // Groups without a switch are not wrapped; the synchronization group is.
  EXPECT_EQ(table_.Find(E::MainGroup), nullptr);
  EXPECT_EQ(table_.Find(E::AdvancedGroup), nullptr);
  EXPECT_NE(table_.Find(E::SyncGroup), nullptr);
  // The effect now locks with the adapter and reads its ramp state.
  EXPECT_EQ(effect_->lockRef, &state_.shapeLock);
  // The effect now points into state_ for its lock and its ramp state, so state_ has to outlive
  // the effect's use of them. TearDown keeps to this by deleting the host while the fixture's
  // members still exist.
  EXPECT_EQ(&effect_->GetRampState(), &state_.rampState);
  EXPECT_TRUE(state_.hostTimeWanted);
}

TEST_F(FlangerWrappersTest, DefaultsAndValuesThroughTheHostIndexes) {
  using E = OndrelAudioEffectPlugin;
  const int32_t range = IndexOf(E::Range);
  // The normalized value and the effect's value differ here: 0.282842712474619 squared is 0.08,
  // and a hundredth of that is the 0.0008 expected in the effect after the write.
  EXPECT_NEAR(plugin_.GetParameterDefaultValue(range), 0.282842712474619, 1e-15);
  plugin_.SetParameter(range, 0.282842712474619, false);
  EXPECT_NEAR(effect_->parameters[E::Range].asFloat.value.Load(), 0.0008, 1e-17);
  EXPECT_DOUBLE_EQ(plugin_.GetParameterDefaultValue(IndexOf(E::Depth)), 0.75);
  EXPECT_NEAR(plugin_.GetParameterDefaultValue(IndexOf(E::Rate)), 0.3941284984907528, 1e-15);

  const int32_t mode = IndexOf(E::Mode);
  // The two writes lie on either side of one third, which pins the border between index 0 and
  // index 1 to within 0.01.
  plugin_.SetParameter(mode, 0.33, false);
  EXPECT_EQ(effect_->parameters[E::Mode].asEnum.index.Load(), 0);
  plugin_.SetParameter(mode, 0.34, false);
  EXPECT_EQ(effect_->parameters[E::Mode].asEnum.index.Load(), 1);
  EXPECT_EQ(plugin_.GetParameterValueName(mode), MString("Tape"));
}

// An identifier is the group name, " - " and the parameter name. A group's switch counts as a
// member of its own group, hence the doubled "Synchronization - Synchronization". The last check
// reads the same text back to the same index.
TEST_F(FlangerWrappersTest, IdentifiersCarryTheGroupName) {
  using E = OndrelAudioEffectPlugin;
  EXPECT_EQ(plugin_.GetParameterID(IndexOf(E::Depth)), MString("Main parameters - Depth"));
  EXPECT_EQ(plugin_.GetParameterID(IndexOf(E::Delay)), MString("Advanced parameters - Delay"));
  EXPECT_EQ(plugin_.GetParameterID(IndexOf(E::SyncPhase)), MString("Synchronization - Phase"));
  EXPECT_EQ(plugin_.GetParameterID(IndexOf(E::SyncGroup)), MString("Synchronization - Synchronization"));
  EXPECT_EQ(plugin_.FindParameterByExactName("Main parameters - Depth"), IndexOf(E::Depth));
}

TEST_F(FlangerWrappersTest, ShapeWritesReachTheEffectsGenerator) {
  // Order keys are all 0 in the flanger: the plain parameters come first,
  // then the shape's main block, then the later shape blocks.
  const int32_t shape = 16;
  EXPECT_EQ(plugin_.GetParameterName(shape), MString("Shape"));
  EXPECT_EQ(plugin_.GetParameterName(shape + 4), MString("Value 1"));
  // The cast is unchecked and holds as long as the flanger's first special parameter is its signal
  // generator.
  auto* generator = static_cast<MSignalGenerator*>(effect_->specialParameters[0].object);
  // From a host thread that never processed audio: rebuilt there, played
  // from the next block.
  std::thread host([&] { plugin_.SetParameter(shape + 1, 0.4, false); });
  // The join orders the thread's writes before the reads below, which is why they need no lock.
  host.join();
  EXPECT_DOUBLE_EQ(generator->EnvelopeDepth, 0.4);
  EXPECT_FALSE(generator->RecalculatePending.load());
  // No request is pending, since the writing thread did the rebuild itself, yet this first call
  // still returns true because the finished result has not been taken up.
  EXPECT_TRUE(generator->RecalculateIfNeeded());
}

// --- the walk rules over a small effect ----------------------------------------

class WalkEffect : public MPlugin {
 public:
  // Lays out records 0 to 8 so that each exercises a walk rule, with the extra record continuing
  // as index 9. The info structure keeps pointers into this object, so an instance must stay where
  // it was built and not be copied.
  WalkEffect() {
    MPluginParameter* r = records;
    r[0].InitGroup("First", MString(), false, MString(), nullptr);
    r[1].InitFloat("A", "A", MString(), 0.0, 1.0, 0.0, MString(), nullptr);
    r[2].InitFloat("Hidden", "H", MString(), 0.0, 1.0, 0.0, MString(), nullptr);
    // Takes the record out of automation: it gets no wrapper but still uses up index 2.
    r[2].flags.Clear(MPluginParameter::FlagAutomatable);
    r[3].InitFloat("B", "B", MString(), 0.0, 1.0, 0.0, MString(), nullptr);
    r[3].flags.Set(MPluginParameter::FlagEndsGroup);
    // The order key puts B behind the envelope, whose key is 3, although B stands early in the
    // list.
    r[3].hostTag = 5;
    // The pointer to groupOn gives this group a switch and so a wrapper at index 4; group 0 passes
    // null there and gets none.
    r[4].InitGroup("Switched", MString(), false, MString(), &groupOn);
    // A text record is passed over without a wrapper and, unlike the action type used in a later
    // test, does not stop the walk.
    r[5].type = MPluginParameter::TypeText;
    r[6].InitFloat("C", "C", MString(), 0.0, 1.0, 0.0, MString(), nullptr);
    r[7].InitFloat("D", "D", MString(), 0.0, 1.0, 0.0, MString(), nullptr);
    r[8].InitFloat("E", "E", MString(), 0.0, 1.0, 0.0, MString(), nullptr);
    info.parameters = records;
    info.parameterCount = 9;
    extra.InitFloat("Extra", "X", MString(), 0.0, 1.0, 0.0, MString(), nullptr);
    info.extraParameters.Add(&extra);
    adsrRecord.type = MPluginSpecialParameter::TypeADSR;
    adsrRecord.name = "Envelope";
    adsrRecord.namePrefix = "LFO";
    adsrRecord.object = &adsr;
    adsrRecord.hostTag = 3;
    info.specialParameters = &adsrRecord;
    info.specialParameterCount = 1;
  }
  MPluginParameter records[9];
  MPluginParameter extra;
  std::atomic<bool> groupOn{false};
  MPluginSpecialParameter adsrRecord;
  MADSR adsr;
};

class WalkTest : public ::testing::Test {
 protected:
  // Called from the test bodies and not from a SetUp, because the factory reads flags and records
  // when it runs and the tests change them first.
  void Build() {
    // This host was not made through Create, so it is pointed at the effect's description by hand.
    host_.info = &effect_.info;
    CreateEffectParameterWrappers(state_, host_, effect_, table_, nullptr, "Band 2");
    plugin_.IndexAutomationAdapters();
  }
  // Gives null both when the table has no entry and when the entry is of another wrapper type,
  // since a dynamic_cast of null is null.
  ParameterMainBase* Plain(int32_t index) { return dynamic_cast<ParameterMainBase*>(table_.Find(index)); }

  MAudioPlugin plugin_;
  MEffectAdapterState state_{plugin_};
  MEffectWrapperTable table_;
  MAudioEffectPluginHost host_;
  WalkEffect effect_;
};

TEST_F(WalkTest, RunningIndexGroupsAndSecondList) {
  effect_.info.infoFlags.Set(MPluginInfo::InfoFlagExtraParameters);
  Build();
  // Ten indexes, 0 to 9, less the three that get no wrapper: group 0, the hidden record 2 and the
  // text record 5.
  EXPECT_EQ(table_.GetTotal(), 7);  // A, B, the switched group, C, D, E, Extra
  ASSERT_NE(Plain(1), nullptr);
  EXPECT_EQ(Plain(2), nullptr);  // not automatable, but counted
  ASSERT_NE(Plain(3), nullptr);
  EXPECT_EQ(Plain(1)->groupName, MString("First"));
  EXPECT_EQ(Plain(3)->groupName, MString());  // ends the group before it is wrapped
  EXPECT_EQ(Plain(4)->groupName, MString("Switched"));
  EXPECT_EQ(Plain(6)->groupName, MString("Switched"));
  ASSERT_NE(Plain(9), nullptr);  // the second list continues the index
  EXPECT_EQ(Plain(9)->name, MString("Extra"));
  EXPECT_TRUE(Plain(9)->temporary);
  EXPECT_FALSE(Plain(1)->temporary);
  EXPECT_EQ(Plain(1)->blockPrefix, MString("Band 2"));
  EXPECT_EQ(state_.temporaryParameters, MPluginInfo::InfoFlagExtraParameters);
  // Indexes 0 and 8 share a bucket, in index order.
  const MEffectWrapperTable::Bucket& bucket = table_.GetBucket(0);
  // The bucket is the index modulo 8. Index 0 would land here too but has no wrapper, so 8 stands
  // alone, while bucket 1 holds 1 and 9.
  ASSERT_EQ(bucket.count, 1);
  EXPECT_EQ(bucket.entries[0].index, 8);
  EXPECT_EQ(table_.GetBucket(1).entries[0].index, 1);
  EXPECT_EQ(table_.GetBucket(1).entries[1].index, 9);
}

TEST_F(WalkTest, OrderKeysPlaceTheHostParameters) {
  Build();
  // A (0), the switched group (0), C, D, E (0), the ADSR (3), B (5).
  EXPECT_EQ(plugin_.GetParameterName(0), MString("A"));
  // Five parameters with key 0 take indexes 0 to 4. The envelope then fills 5 to 15, which is
  // eleven parameters, and that leaves 16 for B.
  EXPECT_EQ(plugin_.GetParameterName(5), MString("Delay"));
  EXPECT_EQ(plugin_.GetParameterName(16), MString("B"));
  EXPECT_EQ(plugin_.GetParameterID(5), MString("Band 2 - LFO - Envelope - Delay"));
  // Without the flag the second list is left alone.
  EXPECT_EQ(table_.Find(9), nullptr);
}

TEST_F(WalkTest, AnUnknownTypeStopsTheWalkKeepingWhatWasMade) {
  // Record 6 comes after A, B and the switched group, so three wrappers exist when the exception
  // is thrown. They stay in the table and in the plug-in; nothing is rolled back.
  effect_.records[6].type = MPluginParameter::TypeAction;
  host_.info = &effect_.info;
  try {
    CreateEffectParameterWrappers(state_, host_, effect_, table_, nullptr, MString());
    FAIL() << "no exception";
  } catch (const MException& e) {
    EXPECT_EQ(e.GetMessage(), MString("Invalid plugin parameter type."));
  }
  EXPECT_EQ(table_.GetTotal(), 3);
  EXPECT_EQ(plugin_.GetAutomationAdapterCount(), 3);  // no special blocks
}

TEST(WrapperTableTest, InsertsInIndexOrderAndGrowsByPowersOfTwo) {
  MEffectWrapperTable::Bucket bucket;
  EXPECT_EQ(AddWrapperToTable(bucket, {16, nullptr}), 0);
  EXPECT_EQ(AddWrapperToTable(bucket, {0, nullptr}), 0);
  EXPECT_EQ(AddWrapperToTable(bucket, {8, nullptr}), 1);
  EXPECT_EQ(AddWrapperToTable(bucket, {24, nullptr}), 3);
  EXPECT_EQ(bucket.capacity, 4);
  // A duplicate index goes in front of its equal: 0, 8, 16, 24 becomes 0, 8, 8, 16, 24. The fifth
  // entry no longer fits a capacity of 4, which doubles to 8.
  EXPECT_EQ(AddWrapperToTable(bucket, {8, nullptr}), 1);
  EXPECT_EQ(bucket.capacity, 8);
  EXPECT_EQ(bucket.entries[2].index, 8);
  EXPECT_EQ(bucket.entries[4].index, 24);
  // The test releases the bucket's array itself, and with std::free, so the table has to allocate
  // it with the malloc family.
  std::free(bucket.entries);
}

}  // namespace
