// Buses, channel counts per channel mode, and the repair of a block's bus
// tables.

#include "plugin/AudioPluginTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Checks how channel names, the channel mode and the host's channel counts turn into bus and
// channel counts, and how gaps in a block's pointer table are filled. The subclass builds the name
// lists, counts the runs of InitProcessing and opens internal state for comparison. The requested
// mode and surround switches are set before SetChannels or InitProcessing, which put them into
// effect. The table tests share one flat layout in which channel c of bus b sits in slot b * 8 +
// c.
class ChannelPlugin : public MAudioPlugin {
 public:
  ChannelPlugin(int32_t inputs = 2, int32_t outputs = 2) {
    for (int32_t i = 0; i < inputs; ++i) inputChannelNames.Add(MString("In"));
    for (int32_t i = 0; i < outputs; ++i) outputChannelNames.Add(MString("Out"));
  }
  void InitProcessing() override {
    ++initCount;
    MAudioPlugin::InitProcessing();
  }
  int32_t InputLimit() const { return inputLimit; }
  int32_t CachedOutput() const { return cachedOutputChannelCount; }
  float* Silence() { return silenceBuffer.GetData(); }
  float* Discard() { return discardBuffer.GetData(); }

  int initCount = 0;
};

TEST(Channels, BusCountsComeFromTheChannelNames) {
  ChannelPlugin plugin(8, 8);
  EXPECT_EQ(plugin.GetInputBusCount(), 4);
  EXPECT_EQ(plugin.GetOutputBusCount(), 4);
  // A bus takes two names, so five names give 5 / 2 = 2 buses and the fifth adds none.
  ChannelPlugin odd(5, 0);
  EXPECT_EQ(odd.GetInputBusCount(), 2);
  EXPECT_EQ(odd.GetOutputBusCount(), 0);
}

TEST(Channels, CountsFollowTheModeLimits) {
  struct Case {
    int32_t mode;
    int32_t hostChannels;  // -1: not set yet
    int32_t input, process, output, maxOutput;
  };
  // The last two rows both have eight host channels: mode 7 uses all of them, while mode 0 stops
  // at two.
  const Case cases[] = {
      {0, -1, 2, 2, 2, 2},  // before the host sets channels: channels per bus
      {1, -1, 1, 1, 2, 2}, {0, 2, 2, 2, 2, 2}, {0, 1, 1, 1, 1, 1},
      {3, 2, 1, 1, 2, 2},  // mid/side with two outputs processes the mid only
      {4, 1, 1, 1, 1, 1},  // ... with one output, the whole count
      {5, 2, 2, 2, 2, 2},  {7, 8, 8, 8, 8, 8}, {0, 8, 2, 2, 2, 2},
  };
  for (const Case& c : cases) {
    ChannelPlugin plugin;
    plugin.requestedChannelMode = c.mode;
    // Rows with -1 skip this call to keep the host counts unset, which is why InitProcessing is
    // also called directly below.
    if (c.hostChannels >= 0) plugin.SetChannels(c.hostChannels, c.hostChannels);
    plugin.InitProcessing();
    EXPECT_EQ(plugin.GetInputChannelCount(), c.input) << "mode " << c.mode;
    EXPECT_EQ(plugin.GetProcessChannelCount(), c.process) << "mode " << c.mode;
    EXPECT_EQ(plugin.GetOutputChannelCount(), c.output) << "mode " << c.mode;
    EXPECT_EQ(plugin.GetMaxOutputChannelCount(), c.maxOutput) << "mode " << c.mode;
  }
}

TEST(Channels, SurroundModeLimitsInputsToTheActiveChannels) {
  ChannelPlugin plugin(8, 8);
  plugin.requestedChannelMode = 7;
  // Switches all channels off first, so that the result does not depend on the defaults. The limit
  // is the number of channels switched on, 3, and not the highest one plus one, which would be 7.
  for (bool& on : plugin.requestedSurroundChannels) on = false;
  plugin.requestedSurroundChannels[0] = plugin.requestedSurroundChannels[3] = plugin.requestedSurroundChannels[6] =
      true;
  plugin.SetChannels(8, 8);
  EXPECT_EQ(plugin.InputLimit(), 3);
  EXPECT_EQ(plugin.GetInputChannelCount(), 3);
  EXPECT_EQ(plugin.GetMaxOutputChannelCount(), 8);
}

TEST(Channels, WithoutInputNamesNoInputOrOutputChannelsAreInUse) {
  ChannelPlugin plugin(0, 2);
  plugin.InitProcessing();
  EXPECT_EQ(plugin.GetInputChannelCount(), 0);
  // The output count drops to 0 with the inputs although two output names exist; only the maximum
  // still shows them.
  EXPECT_EQ(plugin.GetOutputChannelCount(), 0);
  EXPECT_EQ(plugin.GetMaxOutputChannelCount(), 2);
}

TEST(Channels, OnlyAChangeOfTheLargerCountReinitialises) {
  ChannelPlugin plugin;
  plugin.SetChannels(2, 2);
  EXPECT_EQ(plugin.initCount, 1);
  // The larger of the two counts is 2 in both calls, as before, so neither initialises again. With
  // -1 and 1 the larger count falls to 1, and that does.
  plugin.SetChannels(1, 2);
  plugin.SetChannels(2, 1);
  EXPECT_EQ(plugin.initCount, 1);
  plugin.SetChannels(-1, 1);
  EXPECT_EQ(plugin.initCount, 2);
}

TEST(Channels, ModeTextsAndUnknownModes) {
  EXPECT_EQ(MAudioPlugin::GetChannelModeText(5, MAudioPlugin::ModeName), MString("Mono + Stereo"));
  EXPECT_EQ(MAudioPlugin::GetChannelModeText(5, MAudioPlugin::ModeAlternativeName), MString("Mid + Side"));
  EXPECT_EQ(MAudioPlugin::GetChannelModeText(6, MAudioPlugin::ModeShortName), MString("L+R-"));
  EXPECT_EQ(MAudioPlugin::GetChannelModeText(7, MAudioPlugin::ModeHelp),
            MString("Surround processing of up to 8 channels."));
  EXPECT_TRUE(MAudioPlugin::GetChannelModeText(8, MAudioPlugin::ModeName).IsEmpty());

  // A stored mode outside the table runs as the default one.
  ChannelPlugin plugin;
  plugin.requestedChannelMode = 42;
  plugin.SetChannels(2, 2);
  EXPECT_EQ(plugin.GetInputChannelCount(), 2);
}

// A table of 16 buses of 8 slots, the way block processing hands them over.
struct BusTable {
  std::vector<float*> slots = std::vector<float*>(MAudioPlugin::kChannelSlots, nullptr);
  float** Get() { return slots.data(); }
};

TEST(FixAudioBuffers, MonoInputFeedsBothChannelsWithoutTouchingTheSilence) {
  ChannelPlugin plugin;
  std::vector<float> left = {0.5f, -0.25f, 1.0f, 0.0f};
  BusTable inputs;
  inputs.slots[0] = left.data();
  inputs.slots[8] = nullptr;  // the side-chain bus is missing
  // One channel on two buses. The right channel must be a buffer of its own: copying the mono
  // input into the shared silence would make it sound on the missing second bus too, whose slots
  // point there.
  plugin.FixAudioBuffers(inputs.Get(), 1, 2, true, 4);

  ASSERT_NE(inputs.slots[1], nullptr);
  EXPECT_NE(inputs.slots[1], left.data());
  EXPECT_NE(inputs.slots[1], plugin.Silence());
  EXPECT_EQ(std::vector<float>(inputs.slots[1], inputs.slots[1] + 4), left);
  EXPECT_EQ(inputs.slots[8], plugin.Silence());
  EXPECT_EQ(inputs.slots[9], plugin.Silence());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(plugin.Silence()[i], 0.0f);
}

TEST(FixAudioBuffers, MissingChannelsGetFillBuffersOrTheirNeighbour) {
  ChannelPlugin plugin;
  std::vector<float> a(8, 1.0f);

  BusTable outputs;
  // With no output pointers at all, both slots may share one buffer, since what is written there
  // is thrown away.
  plugin.FixAudioBuffers(outputs.Get(), 2, 1, false, 8);
  EXPECT_EQ(outputs.slots[0], plugin.Discard());
  EXPECT_EQ(outputs.slots[1], plugin.Discard());

  BusTable gap;
  gap.slots[0] = a.data();
  // With two channels announced, the missing one takes the very pointer of its neighbour, not a
  // copy as for mono input.
  plugin.FixAudioBuffers(gap.Get(), 2, 1, true, 8);
  EXPECT_EQ(gap.slots[1], a.data());

  BusTable negative;
  negative.slots[0] = a.data();
  // A count of -1 is handled like two channels here, whereas the count of 0 below leaves the table
  // as it is.
  plugin.FixAudioBuffers(negative.Get(), -1, 1, false, 8);
  EXPECT_EQ(negative.slots[1], a.data());

  BusTable untouched;
  plugin.FixAudioBuffers(untouched.Get(), 0, 1, true, 8);
  EXPECT_EQ(untouched.slots[0], nullptr);

  // Whatever a stage wrote into the silence, the next block reads zeros.
  BusTable silent;
  plugin.FixAudioBuffers(silent.Get(), 2, 1, true, 8);
  silent.slots[0][3] = 0.7f;
  plugin.FixAudioBuffers(silent.Get(), 2, 1, true, 8);
  EXPECT_EQ(plugin.Silence()[3], 0.0f);

  // A longer block grows the buffer; a bus count beyond the table is held.
  BusTable many;
  // Only 16 buses fit, so the last one starts at slot 120. Taken literally, bus 99 would be
  // written at slot 792 of a table of 128.
  plugin.FixAudioBuffers(many.Get(), 2, 100, true, 4096);
  EXPECT_EQ(many.slots[15 * 8], plugin.Silence());
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(plugin.Silence()[i], 0.0f);
}

TEST(ProcessingBuffers, GrowForEverySlotInUse) {
  ChannelPlugin plugin(4, 4);
  plugin.SetChannels(2, 2);
  plugin.UpdateProcessingBuffers(300);
  // Four names make two buses and the host uses two channels, so slots 0, 1, 8 and 9 get buffers.
  // Slot 2 is past the channels in use and slot 16 past the buses.
  for (int32_t bus = 0; bus < 2; ++bus)
    for (int32_t c = 0; c < 2; ++c) EXPECT_NE(plugin.GetProcessingTable()[bus * 8 + c], nullptr);
  EXPECT_EQ(plugin.GetProcessingTable()[2], nullptr);
  EXPECT_EQ(plugin.GetProcessingTable()[16], nullptr);
  float* before = plugin.GetProcessingTable()[0];
  before[299] = 3.0f;
  // A smaller block must neither move nor clear the buffers: sample 299, the last of the earlier
  // 300, keeps its value.
  plugin.UpdateProcessingBuffers(100);
  EXPECT_EQ(plugin.GetProcessingTable()[0], before);
  EXPECT_EQ(plugin.GetProcessingTable()[0][299], 3.0f);
}

}  // namespace
