#pragma once
// The plug-in's channels as buses, whichever the format: its channel names
// make buses of channelsPerBus channels each (the first the main bus; with
// two input buses the second is the side-chain), and the host's channels
// of bus b go into the processing core's group of kSlotsPerBus slots
// starting at b * kSlotsPerBus, at most MAudioPlugin::kMaxBuses buses.
//
// Threads: the bus descriptions on the host thread; the packing on the
// audio thread (no allocation).

#include <cstdint>
#include <vector>

class MAudioPlugin;

class MHostBusLayout {
 public:
  static constexpr int32_t kSlotsPerBus = 8;

  enum class Kind : int32_t { kMain, kSideChain };
  struct Bus {
    Kind kind = Kind::kMain;
    int32_t firstChannel = 0;  // in the plug-in's channel names
    int32_t channels = 0;
    // 1-based among buses of their direction and kind; 0 for the only one.
    int32_t number = 0;
  };

  // The buses `names` channel names make (channelsPerBus taken as at
  // least 1).
  static int32_t BusCount(int32_t names, int32_t channelsPerBus) noexcept;
  // The plug-in's audio buses: inputs with one or two input buses (a main
  // bus, then the side-chain), none with more; one output per output bus.
  static void Describe(const MAudioPlugin& plugin, std::vector<Bus>& inputs, std::vector<Bus>& outputs);

  // A flat list of `hostCount` host channels into `slots`: bus b of the
  // `names` / channelsPerBus buses (channelsPerBus clamped to 1..8) takes the
  // host channels from b * channelsPerBus on. A bus whose first channel the
  // host did not give (past hostCount, or null) stays empty; the slots past
  // a bus's channels repeat its last one, since the core may read them.
  // The slots of max(buses, clearBuses) buses are emptied first. Answers
  // the buses packed.
  static int32_t PackChannels(float* const* host, int32_t hostCount, int32_t names, int32_t channelsPerBus,
                              float** slots, int32_t clearBuses) noexcept;
  // One host bus of `count` channels (clamped to 0..kSlotsPerBus) into bus
  // `bus`'s slots; the slots past them are left as they are.
  static void PackBus(int32_t bus, float* const* channels, int32_t count, float** slots) noexcept;
};
