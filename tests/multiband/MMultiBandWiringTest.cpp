/*
 * Checks two static services of MMultiBandWiring. InitChannelNames fills two name lists and a
 * per-bus channel count from a surround flag and a number of input buses, and a table of six cases
 * compares the whole result. InstallBandHostCallbacks joins a band effect's host to an
 * MMultiBandHostListener, after which commands 4 to 7 dispatched on the host arrive as listener
 * calls. The second test depends on order, since it dispatches once before the installation to see
 * what the bare host answers.
 */
#include "effect/OndrelAudioEffectPlugin.h"
#include "modulation/MAudioEffectPluginHost.h"
#include "multiband/MMultiBandWiring.h"
#include "plugin/MPluginSystem.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(const MStringList& list) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.GetCount(); ++i) names.push_back(vellisant::test::ToUtf8(list[i]));
  return names;
}

// Counts from zero, so Numbered("In ", 8) gives "In 0" to "In 7". The surround cases thus expect
// zero-based channels, although the sidechain buses count from 1.
std::vector<std::string> Numbered(const std::string& prefix, int count) {
  std::vector<std::string> names;
  for (int c = 0; c < count; ++c) names.push_back(prefix + std::to_string(c));
  return names;
}

// Each override logs the number of the command meant to trigger it, so one vector shows which
// calls came and in what order.
struct Listener : MMultiBandHostListener {
  void OnBandEffectClearUpdates() override { calls.push_back(4); }
  void OnBandEffectParametersChanged() override { calls.push_back(5); }
  void OnBandEffectAttachEditor() override { calls.push_back(6); }
  void OnBandEffectMaxBufferSize() override { calls.push_back(7); }
  std::vector<int> calls;
};

}  // namespace

TEST(MMultiBandWiringTest, ChannelNamesByInputBusesAndSurround) {
  const auto main8 = Numbered("In ", 8);
  // The main bus comes first and the sidechains follow in bus order: 16 names for two buses, 24
  // for three, while perBus stays 8.
  auto surround2 = main8;
  for (const auto& name : Numbered("Sidechain ", 8)) surround2.push_back(name);
  auto surround3 = main8;
  for (const auto& name : Numbered("Sidechain 1 ", 8)) surround3.push_back(name);
  for (const auto& name : Numbered("Sidechain 2 ", 8)) surround3.push_back(name);
  struct Case {
    bool surround;
    int32_t buses;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    int32_t perBus;
  };
  const Case cases[] = {
      {false, 1, {"In L", "In R"}, {"Out L", "Out R"}, 2},
      {false, 2, {"In L", "In R", "Sidechain L", "Sidechain R"}, {"Out L", "Out R"}, 2},
      {false,
       3,
       {"In L", "In R", "Sidechain L 1", "Sidechain R 1", "Sidechain L 2", "Sidechain R 2"},
       {"Out L", "Out R"},
       2},
      {true, 1, main8, Numbered("Out ", 8), 8},
      {true, 2, surround2, Numbered("Out ", 8), 8},
      {true, 3, surround3, Numbered("Out ", 8), 8},
  };
  for (const Case& c : cases) {
    MStringList inputs, outputs;
    int32_t perBus = 0;
    MMultiBandWiring::InitChannelNames(inputs, outputs, perBus, c.surround, c.buses);
    EXPECT_EQ(Names(inputs), c.inputs) << c.surround << " " << c.buses;
    EXPECT_EQ(Names(outputs), c.outputs);
    EXPECT_EQ(perBus, c.perBus);
  }
}

TEST(MMultiBandWiringTest, TheBandEffectsHostCommandsFourToSevenReachThePlugIn) {
  MPluginSystem system;
  MAudioEffectPluginHost* host = nullptr;
  ASSERT_EQ(MAudioEffectPluginHost::Create(&system, "Band 1", &OndrelAudioEffectPluginInterface, host), 0);
  MPluginCallArgs args;
  // Without callbacks a request answers 0 and does nothing.
  EXPECT_EQ(host->Dispatch(5, args), 0);
  Listener listener;
  ASSERT_TRUE(MMultiBandWiring::InstallBandHostCallbacks(*host, &listener));
  EXPECT_EQ(MMultiBandWiring::FindListener(*host), &listener);
  for (int32_t command : {4, 5, 6, 7}) EXPECT_EQ(host->Dispatch(command, args), 0);
  // The comparison of calls below also shows that this refused command reached no listener method.
  EXPECT_EQ(host->Dispatch(8, args), -1);
  EXPECT_EQ(listener.calls, (std::vector<int>{4, 5, 6, 7}));
  delete host;
}
