/*
 * Adds recording to a base plug-in: each override notes what it was handed or triggers an extra
 * effect, and leaves the real work to the base class. `latest` links the plug-in to probes that
 * have no pointer to it, and the recorded values are atomics because threads other than the writer
 * may read them.
 */
#include "host/vst3/Vst3TestPlugin.h"

namespace vellisant::test {

std::atomic<Vst3TestPlugin*> Vst3TestPlugin::latest{nullptr};

Vst3TestPlugin::Vst3TestPlugin() { latest.store(this); }

Vst3TestPlugin::~Vst3TestPlugin() {
  Vst3TestPlugin* self = this;
  // Clears `latest` only while it still points here. With A made before B, destroying A leaves B
  // in place. The local copy is needed because a failed exchange overwrites its first argument.
  latest.compare_exchange_strong(self, nullptr);
}

void Vst3TestPlugin::Process(float** inputs, float** outputs, int32_t samples) {
  Vst2TestPlugin::Process(inputs, outputs, samples);
  blocks.fetch_add(1, std::memory_order_relaxed);
  if (parameters->values[3].load(std::memory_order_relaxed) > 0.5) SendAutomation(2, 0.75);
}

void Vst3TestPlugin::InitProcessing() {
  Vst2TestPlugin::InitProcessing();
  UpdateLatency();
}

bool Vst3TestPlugin::ProcessMIDIController(int32_t offset, double position, uint8_t channel, uint8_t controller,
                                           double value) {
  lastController.store(controller);
  lastControllerValue.store(value);
  return Vst2TestPlugin::ProcessMIDIController(offset, position, channel, controller, value);
}

void Vst3TestPlugin::ProcessPitchBend(int32_t offset, double position, uint8_t channel, double bend) {
  lastPitchBend.store(bend);
  Vst2TestPlugin::ProcessPitchBend(offset, position, channel, bend);
}

}  // namespace vellisant::test
