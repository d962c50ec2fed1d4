#pragma once
// The VST 2.4 test plug-in with what the VST 3 tests watch besides: the
// MIDI controllers and pitch bends it is handed, and automation it sends
// from processing (while "Mode" is on, the third parameter goes to 0.75
// each block); its latency changes reach the host adapter.

#include "host/vst2/Vst2TestPlugin.h"

#include <atomic>

namespace vellisant::test {

class Vst3TestPlugin : public Vst2TestPlugin {
 public:
  Vst3TestPlugin();
  ~Vst3TestPlugin() override;

  void Process(float** inputs, float** outputs, int32_t samples) override;
  // Reports a changed latency, as the product's layers do.
  void InitProcessing() override;
  bool ProcessMIDIController(int32_t offset, double position, uint8_t channel, uint8_t controller,
                             double value) override;
  void ProcessPitchBend(int32_t offset, double position, uint8_t channel, double bend) override;
  // The channel counts the host adapter gave last (SetChannels).
  int32_t HostInputs() const noexcept { return hostInputCount; }
  int32_t HostOutputs() const noexcept { return hostOutputCount; }

  std::atomic<int32_t> lastController{-1};
  std::atomic<double> lastControllerValue{-1.0};
  std::atomic<double> lastPitchBend{-2.0};
  std::atomic<int32_t> blocks{0};

  // The plug-in made last in this library (null when it is gone).
  static std::atomic<Vst3TestPlugin*> latest;
};

}  // namespace vellisant::test
