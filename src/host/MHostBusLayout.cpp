/*
 * Divides the plug-in's channel names into buses of equal width, describes them for the host, and
 * lays the host's channel pointers out in the core's fixed groups of slots.
 */
#include "host/MHostBusLayout.h"

#include "plugin/MAudioPlugin.h"

#include <algorithm>

// The division drops an incomplete last bus: 5 names at 2 per bus make 2 buses. A width of 0 or
// less counts as 1.
int32_t MHostBusLayout::BusCount(int32_t names, int32_t channelsPerBus) noexcept {
  return names / std::max(1, channelsPerBus);
}

void MHostBusLayout::Describe(const MAudioPlugin& plugin, std::vector<Bus>& inputs, std::vector<Bus>& outputs) {
  const int32_t perBus = std::max(1, plugin.channelsPerBus);
  const int32_t inBuses = BusCount(plugin.inputChannelNames.GetCount(), perBus);
  const int32_t outBuses = BusCount(plugin.outputChannelNames.GetCount(), perBus);
  inputs.clear();
  outputs.clear();
  // With 4 input names at 2 per bus, the main bus starts at channel 0 and the side-chain at
  // channel 2. Each is the only one of its kind, hence number 0.
  if (inBuses == 1 || inBuses == 2) inputs.push_back(Bus{Kind::kMain, 0, perBus, 0});
  if (inBuses == 2) inputs.push_back(Bus{Kind::kSideChain, perBus, perBus, 0});
  for (int32_t b = 0; b < outBuses; ++b)
    outputs.push_back(Bus{Kind::kMain, b * perBus, perBus, outBuses == 1 ? 0 : b + 1});
}

int32_t MHostBusLayout::PackChannels(float* const* host, int32_t hostCount, int32_t names, int32_t channelsPerBus,
                                     float** slots, int32_t clearBuses) noexcept {
  const int32_t perBus = std::clamp(channelsPerBus, 1, kSlotsPerBus);
  const int32_t buses = std::clamp(names / perBus, 0, MAudioPlugin::kMaxBuses);
  // Past the last packing's buses the slots are still empty.
  std::fill(slots, slots + std::clamp(std::max(buses, clearBuses), 0, MAudioPlugin::kMaxBuses) * kSlotsPerBus, nullptr);
  for (int32_t b = 0; b < buses; ++b) {
    const int32_t first = b * perBus;
    // A skipped bus keeps its emptied slots, and the buses after it are still tried and counted in
    // the result.
    if (first >= hostCount || host[first] == nullptr) continue;
    float** group = slots + b * kSlotsPerBus;
    const int32_t present = std::min(perBus, hostCount - first);
    // With 4 names at 2 per bus and 3 host channels, bus 0 takes channels 0 and 1 and repeats
    // channel 1 in slots 2 to 7; bus 1 has only channel 2, which fills slots 8 to 15.
    for (int32_t c = 0; c < present; ++c) group[c] = host[first + c];
    for (int32_t c = present; c < kSlotsPerBus; ++c) group[c] = group[present - 1];
  }
  return buses;
}

// Unlike PackChannels this neither empties nor repeats slots, and a null list or a bus out of
// range changes nothing.
void MHostBusLayout::PackBus(int32_t bus, float* const* channels, int32_t count, float** slots) noexcept {
  if (channels == nullptr || bus < 0 || bus >= MAudioPlugin::kMaxBuses) return;
  const int32_t n = std::clamp(count, 0, kSlotsPerBus);
  for (int32_t c = 0; c < n; ++c) slots[bus * kSlotsPerBus + c] = channels[c];
}
