// Feeds arbitrary bytes to the plug-in bundle's VST 3 setState, as a host
// restoring a project does, in stream pieces of a size the first byte
// picks (a large state's at least 1/65536 of it), and large states that short inputs stand for (StateBytes). A
// refused state must leave the state as it was; an accepted one must give
// a state that processes to finite output.

#include "FuzzHome.h"
#include "StateFuzz.h"
#include "host/Vst3Host.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vst3 = vellisant::platform::vst3;

namespace {

vellisant::tools::Vst3Host* host = nullptr;
std::vector<unsigned char> current;
unsigned refusals = 0;

void EndPlugin() {
  delete host;
  host = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseTemporaryHome();
  host = new vellisant::tools::Vst3Host;
  if (!host->Open(VELLISANT_VST3_BUNDLE) || !host->Create() || !host->Start(48000.0, 64)) std::abort();
  current = host->GetState();
  // The plug-in ends before the process does: its update thread, left
  // running, would wake into the library's statics while the exit destroys
  // them and the leak check stops and scans every thread.
  std::atexit(EndPlugin);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<unsigned char> state = StateBytes(data + 1, size - 1);
  // Large states come in at most 65536 pieces: read a byte at a time, an
  // 8 MiB state alone outlasts the run's timeout under the sanitizers.
  const std::int32_t piece = std::max<std::int32_t>(1 + data[0] * 16, std::int32_t(state.size() >> 16));
  if (host->SetState(state, piece) != vst3::kResultOk) {
    // Saving the whole document costs far more than a refusal: checked on
    // every 256th refusal only (VELLISANT_FUZZ_CHECK_EVERY=1 to replay one
    // input). A change a refusal made stays until the next accepted state,
    // so it is still found, only later.
    if (++refusals % CheckEvery() == 0 && host->GetState() != current) __builtin_trap();
    return 0;
  }
  float in[64] = {}, outL[64], outR[64];
  in[0] = 1.0f;
  float* ins[2] = {in, in};
  float* outs[2] = {outL, outR};
  vst3::AudioBusBuffers inBus{2, 0, {}}, outBus{2, 0, {}};
  inBus.channelBuffers32 = ins;
  outBus.channelBuffers32 = outs;
  vst3::ProcessData process{};
  process.symbolicSampleSize = vst3::kSample32;
  process.numSamples = 64;
  process.numInputs = 1;
  process.numOutputs = 1;
  process.inputs = &inBus;
  process.outputs = &outBus;
  host->Process(process);
  for (int i = 0; i < 64; ++i)
    if (!std::isfinite(outL[i]) || !std::isfinite(outR[i])) __builtin_trap();
  // Taken after the block: processing may bring a loaded state in line
  // (bands that follow the first band's oscillator take its rate).
  current = host->GetState();
  return 0;
}
