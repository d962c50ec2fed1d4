// The plug-in's channels as buses for any format: which buses its channel
// names make, and how a host's channels go into the core's eight slots per
// bus.

#include "host/MHostBusLayout.h"
#include "plugin/MAudioPlugin.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Layout = MHostBusLayout;
constexpr int32_t kSlots = MAudioPlugin::kChannelSlots;

TEST(HostBusLayoutTest, ChannelNamesMakeAMainBusASideChainAndOutputs) {
  struct Case {
    int32_t inputs, outputs, perBus;
    std::vector<Layout::Kind> inputKinds;
    std::vector<int32_t> outputNumbers;
  } cases[] = {
      {2, 2, 2, {Layout::Kind::kMain}, {0}},
      {4, 2, 2, {Layout::Kind::kMain, Layout::Kind::kSideChain}, {0}},
      {6, 4, 2, {}, {1, 2}},  // three input buses: none announced
      {0, 8, 2, {}, {1, 2, 3, 4}},
      {1, 1, 1, {Layout::Kind::kMain}, {0}},
      {16, 8, 8, {Layout::Kind::kMain, Layout::Kind::kSideChain}, {0}},
      {3, 2, 0, {}, {1, 2}},  // taken as one channel per bus
  };
  for (const Case& c : cases) {
    MAudioPlugin plugin;
    plugin.inputChannelNames.Clear();
    plugin.outputChannelNames.Clear();
    for (int32_t i = 0; i < c.inputs; ++i) plugin.inputChannelNames.Add(MString("In"));
    for (int32_t i = 0; i < c.outputs; ++i) plugin.outputChannelNames.Add(MString("Out"));
    plugin.channelsPerBus = c.perBus;
    std::vector<Layout::Bus> inputs, outputs;
    Layout::Describe(plugin, inputs, outputs);
    const int32_t perBus = c.perBus < 1 ? 1 : c.perBus;
    ASSERT_EQ(inputs.size(), c.inputKinds.size()) << c.inputs << " " << c.perBus;
    for (size_t b = 0; b < inputs.size(); ++b) {
      EXPECT_EQ(inputs[b].kind, c.inputKinds[b]);
      EXPECT_EQ(inputs[b].firstChannel, int32_t(b) * perBus);
      EXPECT_EQ(inputs[b].channels, perBus);
    }
    ASSERT_EQ(outputs.size(), c.outputNumbers.size()) << c.outputs << " " << c.perBus;
    for (size_t b = 0; b < outputs.size(); ++b) {
      EXPECT_EQ(outputs[b].number, c.outputNumbers[b]);
      EXPECT_EQ(outputs[b].firstChannel, int32_t(b) * perBus);
    }
  }
}

TEST(HostBusLayoutTest, AFlatChannelListFillsEightSlotsPerBus) {
  float samples[16] = {};
  float* host[16];
  for (int32_t i = 0; i < 16; ++i) host[i] = &samples[i];
  float* slots[kSlots] = {};

  // Two stereo buses: each group repeats its last channel.
  EXPECT_EQ(Layout::PackChannels(host, 4, 4, 2, slots, 0), 2);
  for (int32_t c = 0; c < 8; ++c) {
    EXPECT_EQ(slots[c], host[c == 0 ? 0 : 1]) << c;
    EXPECT_EQ(slots[8 + c], host[c == 0 ? 2 : 3]) << c;
  }
  // The host gave only three channels: the second bus has one.
  EXPECT_EQ(Layout::PackChannels(host, 3, 4, 2, slots, 2), 2);
  for (int32_t c = 0; c < 8; ++c) EXPECT_EQ(slots[8 + c], host[2]) << c;
  // Its first channel null: the bus stays empty.
  float* missing[4] = {host[0], host[1], nullptr, host[3]};
  EXPECT_EQ(Layout::PackChannels(missing, 4, 4, 2, slots, 2), 2);
  for (int32_t c = 0; c < 8; ++c) EXPECT_EQ(slots[8 + c], nullptr) << c;
  // Fewer buses than last time: the slots of the ones before are emptied.
  EXPECT_EQ(Layout::PackChannels(host, 4, 2, 2, slots, 2), 1);
  EXPECT_EQ(slots[0], host[0]);
  for (int32_t c = 8; c < 16; ++c) EXPECT_EQ(slots[c], nullptr) << c;
  // More channels per bus than slots: eight of them.
  EXPECT_EQ(Layout::PackChannels(host, 16, 16, 12, slots, 1), 2);
  for (int32_t c = 0; c < 8; ++c) {
    EXPECT_EQ(slots[c], host[c]);
    EXPECT_EQ(slots[8 + c], host[8 + c]);
  }
  // No buses: nothing but the clearing.
  EXPECT_EQ(Layout::PackChannels(host, 16, 1, 2, slots, 2), 0);
  for (int32_t c = 0; c < 16; ++c) EXPECT_EQ(slots[c], nullptr) << c;
}

TEST(HostBusLayoutTest, AHostBusFillsItsOwnSlotsOnly) {
  float samples[10] = {};
  float* channels[10];
  for (int32_t i = 0; i < 10; ++i) channels[i] = &samples[i];
  float* slots[kSlots] = {};
  Layout::PackBus(1, channels, 2, slots);
  EXPECT_EQ(slots[8], channels[0]);
  EXPECT_EQ(slots[9], channels[1]);
  EXPECT_EQ(slots[10], nullptr);
  EXPECT_EQ(slots[0], nullptr);
  Layout::PackBus(0, channels, 10, slots);
  for (int32_t c = 0; c < 8; ++c) EXPECT_EQ(slots[c], channels[c]);
  EXPECT_EQ(slots[8], channels[0]);
  // Nothing from a bus without channels or beyond the core's buses.
  Layout::PackBus(2, nullptr, 2, slots);
  Layout::PackBus(2, channels, -1, slots);
  Layout::PackBus(MAudioPlugin::kMaxBuses, channels, 2, slots);
  Layout::PackBus(-1, channels, 2, slots);
  for (int32_t c = 16; c < kSlots; ++c) EXPECT_EQ(slots[c], nullptr) << c;
}

}  // namespace
