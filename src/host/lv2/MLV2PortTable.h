#pragma once
// The LV2 plug-in's ports, as its Turtle description announces them (made
// at build time by tools/lv2ttl) and as its adapter reads them: the audio
// and event ports first (MIDI and the host's time in, MIDI out, the time
// alone in), then one control input per host parameter in
// host-parameter order, then the enabled (bypass) input and the latency
// output.
//
// A host parameter's port carries its normalised value when it is
// continuous (0 to 1), and its step (0 to steps, an integer) when it has
// steps, so that hosts show a stepped parameter's named steps as scale
// points. Symbols are the host parameter table's, which stay from version
// to version.
//
// Threads: built on the host thread; read from any thread after.

#include "host/MHostParameterTable.h"

#include <cstdint>
#include <string>
#include <vector>

class MAudioPlugin;

namespace lv2uris {
constexpr const char* kPlugin = "https://quorvane.com/plugins/vellisant";
constexpr const char* kUI = "https://quorvane.com/plugins/vellisant#ui";
// The state's one property: the host state document (MHostStateDocument).
constexpr const char* kStateDocument = "https://quorvane.com/plugins/vellisant#stateDocument";
}  // namespace lv2uris

class MLV2PortTable {
 public:
  enum Port : uint32_t {
    kInputLeft = 0,
    kInputRight,
    kSideChainLeft,
    kSideChainRight,
    kOutputLeft,
    kOutputRight,
    kEventsIn,
    kEventsOut,
    // The host's time alone: hosts that feed a MIDI port only from a MIDI
    // track (Ardour on an audio track) give the time to a port without MIDI.
    kTimeIn,
    kFirstParameter,
  };

  struct ControlPort {
    std::string symbol;
    std::string name;  // the whole name, UTF-8
    double minimum = 0.0;
    double maximum = 1.0;
    double value = 0.0;  // a fresh instance's
    int32_t steps = 0;
    bool toggled = false;
    bool enumeration = false;
    std::vector<std::string> scalePoints;  // by step, with steps and names
    std::string unit;                      // the plug-in's units name; may be empty
    int32_t group = -1;                    // in GetGroups(); -1 for none
  };
  struct Group {
    std::string symbol;
    std::string name;
  };

  // Scale points are listed for stepped parameters of at most this many
  // steps; more are a number, not a list to choose from.
  static constexpr int32_t kMaxScalePoints = 128;

  // From a table built with MHostParameterTable::kAll and a fresh value per
  // parameter; units and types asked of the plug-in.
  void Build(MAudioPlugin& plugin, const MHostParameterTable& table);

  int32_t GetParameterCount() const noexcept { return int32_t(ports_.size()); }
  const ControlPort& GetParameter(int32_t index) const { return ports_[size_t(index)]; }
  const std::vector<Group>& GetGroups() const noexcept { return groups_; }
  uint32_t GetEnabledPort() const noexcept { return kFirstParameter + uint32_t(ports_.size()); }
  uint32_t GetLatencyPort() const noexcept { return GetEnabledPort() + 1; }
  uint32_t GetPortCount() const noexcept { return GetLatencyPort() + 1; }

  // A parameter of `steps` steps (0: continuous): its port value of a
  // normalised value, and the normalised value of a port value (limited to
  // the range, a stepped one rounded to its step). Not finite: NaN.
  static float PortValueOf(int32_t steps, double normalised) noexcept;
  static double NormalisedOf(int32_t steps, float portValue) noexcept;

 private:
  std::vector<ControlPort> ports_;
  std::vector<Group> groups_;
};
