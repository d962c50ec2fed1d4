// Parameter blocks: numbering, routing of the parameter operations,
// randomising, sending to the host and removal.

#include "foundation/MStringList.h"
#include "foundation/threads/MRandom.h"
#include "plugin/AudioPluginTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

using vellisant::test::LcgDraw15;
using vellisant::test::NextLcgState;
using vellisant::test::RecordingBlock;
using vellisant::test::RecordingHostAdapter;
using vellisant::test::ReportCollector;

// Drives MAudioPlugin through recording blocks and a recording host, and compares what they
// received with indices and values worked out by hand. Blocks are registered first, and
// IndexAutomationAdapters must then run before a global index can reach them. After that, a call
// on the plug-in is turned into a block and a local index, while sends from a block travel the
// other way to the host adapter under the global index. Tests that depend on exact random numbers
// set the MRandom state first and compute the same draws themselves. This subclass opens the two
// interpolation lists for reading.
class InspectablePlugin : public MAudioPlugin {
 public:
  const MList<InterpolationRecord, 2>& Records() const { return interpolationRecords; }
  const MList<int32_t, 2>& Interpolated() const { return interpolatedParameters; }
};

// Registers not-owned blocks of the given counts and numbers them.
class BlocksTest : public ::testing::Test {
 protected:
  // Clears owned because blocks_ holds the object: a plug-in that deleted it as well would free it
  // twice. The block has no place in the numbering yet, so tests call IndexAutomationAdapters once
  // their blocks are added. The returned reference stays valid when blocks_ grows, since only the
  // unique_ptr moves and not the block.
  RecordingBlock& Add(int32_t count, int32_t order = 0, bool temporary = false) {
    blocks_.push_back(std::make_unique<RecordingBlock>(count, order));
    RecordingBlock& block = *blocks_.back();
    block.owned = false;
    block.temporary = temporary;
    block.plugin = &plugin_;
    plugin_.RegisterAutomationAdapter(&block);
    return block;
  }

  // Blocks outlive the plug-in's list: the plug-in owns none of them.
  std::vector<std::unique_ptr<RecordingBlock>> blocks_;
  // Declared after blocks_ and therefore destroyed before it, while the block pointers it was
  // given still point to live objects.
  InspectablePlugin plugin_;
  RecordingHostAdapter host_;
};

TEST_F(BlocksTest, NumbersBlocksInOrderAndRoutesEachIndexToItsBlock) {
  RecordingBlock& a = Add(3);
  RecordingBlock& b = Add(1);
  RecordingBlock& c = Add(4);
  plugin_.IndexAutomationAdapters();

  // A first index is the sum of the counts before the block: 0, then 3, then 3 + 1 = 4. Index 7
  // below thus lands on the third block at local index 7 - 4 = 3.
  EXPECT_EQ(a.firstIndex, 0);
  EXPECT_EQ(b.firstIndex, 3);
  EXPECT_EQ(c.firstIndex, 4);
  EXPECT_EQ(plugin_.GetParameterCount(), 8);

  plugin_.SetParameter(3, 0.5, false);
  ASSERT_EQ(b.setCalls.size(), 1u);
  EXPECT_EQ(b.setCalls[0].local, 0);
  plugin_.SetParameter(7, 0.75, true);
  ASSERT_EQ(c.setCalls.size(), 1u);
  EXPECT_EQ(c.setCalls[0].local, 3);
  EXPECT_TRUE(c.setCalls[0].silent);
  EXPECT_EQ(plugin_.GetParameter(7), 0.75);
}

// Every index of many blocks of uneven sizes reaches the block with the
// greatest first index not above it, found here by a plain scan.
TEST_F(BlocksTest, BisectionAgreesWithAScanForEveryIndex) {
  const int32_t counts[] = {2, 1, 5, 1, 1, 3, 7, 1, 2, 4, 1};
  for (int32_t count : counts) Add(count);
  plugin_.IndexAutomationAdapters();
  const int32_t total = plugin_.GetTotalParameterCount();
  ASSERT_EQ(total, 28);
  for (int32_t index = 0; index < total; ++index) {
    RecordingBlock* expected = nullptr;
    // All order keys are 0, so blocks_ is also the order of the numbering and the first indices
    // rise along the scan; the last match is the greatest. For index 12 the scan stops changing at
    // the block that starts at 10, which gives local index 2.
    for (auto& block : blocks_)
      if (block->firstIndex <= index) expected = block.get();
    int32_t local = -1;
    MAudioPlugin::AutomationAdapter* found = plugin_.FindAutomationAdapter(index, local);
    EXPECT_EQ(found, expected) << "index " << index;
    EXPECT_EQ(local, index - expected->firstIndex) << "index " << index;
  }
}

TEST_F(BlocksTest, TemporaryBlocksCountForTheTotalButNotForTheHost) {
  Add(2);
  Add(5, 0, true);
  RecordingBlock& last = Add(2);
  plugin_.IndexAutomationAdapters();
  // The temporary block takes indices 2 to 6, so the total is 2 + 5 + 2 = 9 and the last block
  // starts at 7. The count for the host leaves those five out and gives 4.
  EXPECT_EQ(plugin_.GetTotalParameterCount(), 9);
  EXPECT_EQ(plugin_.GetParameterCount(), 4);
  EXPECT_EQ(last.firstIndex, 7);
}

TEST_F(BlocksTest, SortsByOrderKeepingEqualKeysInRegistrationOrder) {
  RecordingBlock& first2 = Add(1, 2);
  RecordingBlock& second2 = Add(1, 2);
  RecordingBlock& one = Add(1, 1);
  // The extreme keys catch a comparison that subtracts one key from another, because INT32_MIN - 1
  // does not fit in 32 bits.
  RecordingBlock& minimum = Add(1, INT32_MIN);
  RecordingBlock& maximum = Add(1, INT32_MAX);
  plugin_.IndexAutomationAdapters();
  EXPECT_EQ(minimum.firstIndex, 0);
  EXPECT_EQ(one.firstIndex, 1);
  EXPECT_EQ(first2.firstIndex, 2);
  EXPECT_EQ(second2.firstIndex, 3);
  EXPECT_EQ(maximum.firstIndex, 4);

  RecordingBlock x(1, 5), y(1, 1);  // outlive the plug-in, which owns neither
  InspectablePlugin unsorted;
  x.owned = y.owned = false;
  // With sorting off only the order of registration counts, so key 5 stays ahead of key 1.
  unsorted.sortBlocksByOrder = false;
  unsorted.RegisterAutomationAdapter(&x);
  unsorted.RegisterAutomationAdapter(&y);
  unsorted.IndexAutomationAdapters();
  EXPECT_EQ(x.firstIndex, 0);
  EXPECT_EQ(y.firstIndex, 1);
}

TEST_F(BlocksTest, IndicesOutsideTheParametersGetNeutralAnswers) {
  RecordingBlock& block = Add(2);
  RecordingBlock& late = Add(3);
  plugin_.IndexAutomationAdapters();
  // There are 2 + 3 parameters, so 5 is the first index past the end and -1 the last one before
  // the start. The limits of the type also show up arithmetic on an index that has not been
  // checked yet.
  for (int32_t index : {-1, 5, 1000, INT32_MIN, INT32_MAX}) {
    plugin_.SetParameter(index, 0.5, false);
    plugin_.SetParameterIfChanged(index, 0.5, false);
    EXPECT_EQ(plugin_.GetParameter(index), 0.0);
    EXPECT_TRUE(plugin_.GetParameterName(index).IsEmpty());
    EXPECT_TRUE(plugin_.GetParameterID(index).IsEmpty());
    EXPECT_TRUE(plugin_.GetParameterValueName(index).IsEmpty());
    EXPECT_EQ(plugin_.ParseParameterValueName(index, "0.3"), 0.0);
    // The neutral type 1 and default value 0.5 differ from the 3 and 0.25 that a RecordingBlock
    // gives, so an answer that came from a block by mistake would be noticed.
    EXPECT_EQ(plugin_.GetParameterType(index), 1);
    EXPECT_EQ(plugin_.GetParameterDefaultValue(index), 0.5);
    EXPECT_FALSE(plugin_.IsParameterRandomizable(index));
  }
  EXPECT_TRUE(block.setCalls.empty());
  EXPECT_TRUE(late.setCalls.empty());

  // A block registered after the numbering is not reachable yet.
  RecordingBlock& unnumbered = Add(1);
  // Index 0 still belongs to the first numbered block, and the new one must not receive the call
  // before the next numbering.
  plugin_.SetParameter(0, 0.5, false);
  EXPECT_TRUE(unnumbered.setCalls.empty());
}

TEST_F(BlocksTest, SetParameterIfChangedNeedsMoreThanTheTolerance) {
  RecordingBlock& block = Add(1);
  plugin_.IndexAutomationAdapters();
  block.values[0] = 0.5;
  // The tolerance lies between the two steps: a difference of 1e-8 is dropped, while 1e-6 passes
  // and reaches the block as the full value, not rounded.
  plugin_.SetParameterIfChanged(0, 0.5 + 1e-8, false);
  EXPECT_TRUE(block.setCalls.empty());
  plugin_.SetParameterIfChanged(0, 0.5 + 1e-6, false);
  ASSERT_EQ(block.setCalls.size(), 1u);
  EXPECT_EQ(block.setCalls[0].value, 0.5 + 1e-6);
}

TEST_F(BlocksTest, ValuesThatAreNotNumbersNeverReachABlock) {
  RecordingBlock& block = Add(1);
  plugin_.IndexAutomationAdapters();
  plugin_.SetParameter(0, std::nan(""), false);
  // Infinity differs from the stored 0.0 by more than the tolerance, so the test for a change
  // would let it through; it has to be refused for not being finite.
  plugin_.SetParameterIfChanged(0, INFINITY, false);
  EXPECT_TRUE(block.setCalls.empty());
}

TEST_F(BlocksTest, IdentifiersJoinPrefixIdentifierAndNameSkippingEmptyParts) {
  struct Case {
    const char* prefix;
    const char* identifier;
    const char* expected;
  };
  // The name part is P0 in each row, because a RecordingBlock without given names makes one from
  // its local index. A separator appears only between two parts that are present.
  const Case cases[] = {
      {"", "", "P0"},
      {"Band 2", "", "Band 2 - P0"},
      {"", "Rate", "Rate - P0"},
      {"Band 2", "LFO 1", "Band 2 - LFO 1 - P0"},
  };
  for (const Case& c : cases) {
    RecordingBlock block(1);
    InspectablePlugin plugin;
    block.owned = false;
    block.blockPrefix = c.prefix;
    block.identifier = c.identifier;
    plugin.RegisterAutomationAdapter(&block);
    plugin.IndexAutomationAdapters();
    EXPECT_EQ(plugin.GetParameterID(0), MString(c.expected)) << c.prefix << "|" << c.identifier;
  }
}

TEST_F(BlocksTest, FailingBlocksGiveNeutralAnswersAndOnlyUnexpectedFailuresAreReported) {
  RecordingBlock& block = Add(2);
  plugin_.IndexAutomationAdapters();
  ReportCollector reports;

  // An MException counts as an ordinary failure: the caller gets the neutral answer and nothing
  // goes to the report sink.
  block.failure = RecordingBlock::Failure::Framework;
  EXPECT_EQ(plugin_.GetParameter(1), 0.0);
  EXPECT_TRUE(plugin_.GetParameterID(1).IsEmpty());
  EXPECT_EQ(plugin_.GetParameterType(1), 1);
  EXPECT_TRUE(ReportCollector::Reports().empty());

  // A std::runtime_error gives the same neutral answers but is reported, once per failing call and
  // with the name of the plug-in method, so two calls leave two reports.
  block.failure = RecordingBlock::Failure::Other;
  EXPECT_TRUE(plugin_.GetParameterID(0).IsEmpty());
  plugin_.SetParameterIfChanged(0, 0.5, false);
  ASSERT_EQ(ReportCollector::Reports().size(), 2u);
  EXPECT_EQ(ReportCollector::Reports()[0], "SYSTEM EXCEPTION! MAudioPlugin::GetParameterID");
  EXPECT_EQ(ReportCollector::Reports()[1], "SYSTEM EXCEPTION! MAudioPlugin::SetParameterIfChanged");
}

TEST_F(BlocksTest, RandomizeMovesAroundTheValueOrAnywhereFromAmountOne) {
  RecordingBlock& block = Add(3);
  plugin_.IndexAutomationAdapters();
  block.values = {0.2, 0.5, 0.9};

  // Amount 0 still writes each parameter once, silently and in local order, but the values stay as
  // they were because the random offset is multiplied by 0.
  block.Randomize(0.0);
  ASSERT_EQ(block.setCalls.size(), 3u);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(block.setCalls[size_t(i)].local, i);
    EXPECT_TRUE(block.setCalls[size_t(i)].silent);
  }
  EXPECT_EQ(block.values, (std::vector<double>{0.2, 0.5, 0.9}));

  const uint32_t seed = 12345u;
  // Fixing the state makes the draws repeatable, one per parameter in local order. Seed 12345
  // gives 7584 as the first 15-bit number, so the first value becomes 7584 / 32767, about 0.231.
  // Dividing by 32767 lets both 0 and 1 occur.
  MRandom::SetState(seed);
  block.setCalls.clear();
  block.Randomize(1.0);
  uint32_t state = seed;
  for (int32_t i = 0; i < 3; ++i) {
    state = NextLcgState(state);
    EXPECT_DOUBLE_EQ(block.values[size_t(i)], LcgDraw15(state) / 32767.0);
  }

  // Amount 0.5: value + (r - 0.5) x 2 x 0.5, held inside 0..1.
  block.values = {0.0, 0.5, 1.0};
  // The same seed gives the same draws again. The first value becomes 0.0 + (0.231 - 0.5) x 2 x
  // 0.5, about -0.269, and is held at 0.
  MRandom::SetState(seed);
  block.Randomize(0.5);
  state = seed;
  const double before[] = {0.0, 0.5, 1.0};
  for (int32_t i = 0; i < 3; ++i) {
    state = NextLcgState(state);
    const double expected = std::clamp(before[i] + (LcgDraw15(state) / 32767.0 - 0.5) * 2.0 * 0.5, 0.0, 1.0);
    EXPECT_DOUBLE_EQ(block.values[size_t(i)], expected);
  }

  block.randomizable = false;
  block.setCalls.clear();
  block.Randomize(1.0);
  EXPECT_TRUE(block.setCalls.empty());
}

TEST_F(BlocksTest, SendOperationsReachTheHostUnderGlobalIndices) {
  Add(2);
  RecordingBlock& block = Add(3);
  plugin_.IndexAutomationAdapters();
  plugin_.hostAdapter = &host_;
  block.values = {0.1, 0.2, 0.3};

  // The block starts at global index 2, so local index 1 goes out as 3 with the stored 0.2.
  // SendAutomationValue sends the value it is given and does not store it: the last entry for
  // index 4 is again the stored 0.3, not 0.6.
  block.SendAutomation(1);
  block.SendAutomationValue(2, 0.6);
  // A value sent with change goes out twice, first moved by 1e-10 and then exactly. The move
  // points into the range, so 0.0 is preceded by 1e-10 and 1.0 by 1.0 - 1e-10, and neither leaves
  // 0..1.
  block.SendAutomationValueWithChange(0, 0.0);
  block.SendAutomationValueWithChange(0, 1.0);
  block.SendAllAutomation();

  const std::vector<RecordingHostAdapter::Automation> expected = {
      {3, 0.2}, {4, 0.6}, {2, 1e-10}, {2, 0.0}, {2, 1.0 - 1e-10}, {2, 1.0}, {2, 0.1}, {3, 0.2}, {4, 0.3}};
  ASSERT_EQ(host_.automation.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(host_.automation[i].index, expected[i].index) << i;
    EXPECT_DOUBLE_EQ(host_.automation[i].value, expected[i].value) << i;
  }

  host_.automation.clear();
  plugin_.SendAllParametersToHost();
  EXPECT_EQ(host_.automation.size(), 5u);

  RecordingBlock orphan(1);
  orphan.owned = false;
  orphan.SendAllAutomation();  // no plug-in: nothing, no failure
}

TEST_F(BlocksTest, RandomParameterIndexSkipsExcludedUnusedAndFixedParameters) {
  RecordingBlock& controllers = Add(2);
  controllers.identifier = "MIDI controllers";
  RecordingBlock& fixed = Add(1);
  fixed.randomizable = false;
  Add(3);  // indices 3 to 5 are the only candidates
  plugin_.IndexAutomationAdapters();

  MStringList excluded;
  excluded.Add(MString("MIDI controllers"));
  // This entry must exclude nothing: the expected index below still lies among the last three
  // parameters.
  excluded.Add(MString());
  const uint32_t seed = 777u;
  MRandom::SetState(seed);
  const int32_t index = plugin_.GetRandomParameterIndex(excluded);
  // One draw is taken modulo the number of candidates. Seed 777 moves the state to 168819112,
  // whose upper 16 bits are 2575; 2575 % 3 is 1, so the result is index 4.
  EXPECT_EQ(index, 3 + int32_t((NextLcgState(seed) >> 16) % 3u));

  // The substring test keeps case.
  MStringList lowerCase;
  lowerCase.Add(MString("midi controllers"));
  controllers.randomizable = true;
  // Indices 0 and 1 belong to the controllers block and could not be drawn if the lower-case text
  // excluded it. They are two of five candidates, so 200 draws leave ample room for a hit, and the
  // state carried on from the seed makes the run repeatable.
  bool sawController = false;
  for (int i = 0; i < 200 && !sawController; ++i) sawController = plugin_.GetRandomParameterIndex(lowerCase) < 2;
  EXPECT_TRUE(sawController);

  MStringList everything;
  // Every parameter here has a P in its name, so no candidate is left and the answer is -1 instead
  // of an index.
  everything.Add(MString("P"));
  EXPECT_EQ(plugin_.GetRandomParameterIndex(everything), -1);
}

TEST_F(BlocksTest, InterpolationRecordsCoverEveryParameterOnceAnyIsInterpolated) {
  RecordingBlock& a = Add(2);
  RecordingBlock& b = Add(3);
  plugin_.IndexAutomationAdapters();
  EXPECT_EQ(plugin_.Records().GetCount(), 0);

  // Local indices 1 and 2 of the second block are the global indices 3 and 4. The records still
  // cover all 2 + 3 parameters, so they can be looked up by global index, and previous starts at
  // the current value, 0.4 for index 3.
  b.interpolated = {false, true, true};
  b.values = {0.0, 0.4, 0.7};
  plugin_.IndexAutomationAdapters();
  ASSERT_EQ(plugin_.Records().GetCount(), 5);
  EXPECT_EQ(plugin_.Records()[3].block, 1);
  EXPECT_EQ(plugin_.Records()[3].local, 1);
  EXPECT_TRUE(plugin_.Records()[3].interpolated);
  EXPECT_EQ(plugin_.Records()[3].previous, 0.4);
  EXPECT_FALSE(plugin_.Records()[0].interpolated);
  ASSERT_EQ(plugin_.Interpolated().GetCount(), 2);
  EXPECT_EQ(plugin_.Interpolated()[0], 3);
  EXPECT_EQ(plugin_.Interpolated()[1], 4);
  (void)a;
}

TEST(AutomationRemoval, TemporaryBlocksGoAndOwnedOnesAreDeleted) {
  int destroyed = 0;
  MAudioPlugin plugin;
  auto* normal = new RecordingBlock(2);
  auto* temporaryOwned = new RecordingBlock(3);
  temporaryOwned->temporary = true;
  temporaryOwned->destroyed = &destroyed;
  // Lives on the stack, so owned must be false. It is also destroyed before the plug-in, which has
  // dropped it from its list by then.
  RecordingBlock temporaryBorrowed(1);
  temporaryBorrowed.temporary = true;
  temporaryBorrowed.owned = false;
  plugin.RegisterAutomationAdapter(normal);
  plugin.RegisterAutomationAdapter(temporaryOwned);
  plugin.RegisterAutomationAdapter(&temporaryBorrowed);
  plugin.IndexAutomationAdapters();
  plugin.NeedUpdateEditor(temporaryOwned);
  ASSERT_EQ(plugin.GetPendingUpdateCount(), 1);

  // Both temporary blocks leave the list, but only the owned one is deleted, so the counter stands
  // at 1. Its pending editor update has to go too, or the plug-in would keep a pointer to a
  // deleted block.
  plugin.DestroyTemporaryAutomationAdapters();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(plugin.GetPendingUpdateCount(), 0);
  ASSERT_EQ(plugin.GetAutomationAdapterCount(), 1);
  EXPECT_EQ(plugin.GetAutomationAdapterAt(0), normal);

  // Attached only now, so that the count of 1 above can come from the temporary block alone.
  normal->destroyed = &destroyed;
  plugin.ClearAutomationAdapters();
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(plugin.GetAutomationAdapterCount(), 0);
  EXPECT_EQ(plugin.GetParameter(0), 0.0);
}

TEST(AudioPluginBase, NewPluginAnswersNeutrally) {
  MAudioPlugin plugin;
  EXPECT_EQ(plugin.GetParameterCount(), 0);
  EXPECT_EQ(plugin.GetLatency(), 0);
  EXPECT_EQ(plugin.GetTailSize(), -1);
  EXPECT_EQ(plugin.GetOutputClipLevel(), -1.0);
  EXPECT_FALSE(plugin.ApplyOutputGainCorrection(2.0));
  // Unlike IsParameterRandomizable, this answers yes even for indices that have no parameter
  // behind them.
  for (int32_t index : {-1, 0, 5, 1 << 20}) EXPECT_TRUE(plugin.IsParameterUsed(index));
  EXPECT_EQ(plugin.defaultPresets.GetCount(), 0);
  EXPECT_EQ(plugin.makerName, MString("Quorvane"));
  EXPECT_EQ(plugin.hostSampleRate, 44100.0);
}

class LatencyPlugin : public MAudioPlugin {
 public:
  int32_t GetLatency() override { return latency; }
  int32_t latency = 0;
};

TEST(AudioPluginBase, LatencyIsReportedOnlyWhenItChanges) {
  LatencyPlugin plugin;
  RecordingHostAdapter host;
  plugin.hostAdapter = &host;
  plugin.latency = 100;
  plugin.UpdateLatency();
  // The latency is still 100, so this second call must stay silent.
  plugin.UpdateLatency();
  EXPECT_EQ(host.latencyReports, 1);
  plugin.latency = 50;
  plugin.UpdateLatency();
  EXPECT_EQ(host.latencyReports, 2);
  // The host is told in host samples.
  plugin.upsamplingFactor = 2;
  // At twice the host's rate, 50 samples last as long as 50 / 2 = 25 host samples.
  EXPECT_EQ(plugin.GetTotalLatency(), 25);
}

}  // namespace
