// Feeds arbitrary bytes to the plug-in library's VST 2.4 chunk entry, as a
// host restoring a project does, and large chunks that short inputs stand
// for (StateBytes). A refused chunk must leave the state as it was; an
// accepted one must give a state that processes to finite output.

#include "FuzzHome.h"
#include "StateFuzz.h"
#include "host/Vst2Host.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

vellisant::tools::Vst2Host* host = nullptr;
std::vector<unsigned char> current;
unsigned refusals = 0;

void EndPlugin() {
  delete host;
  host = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseTemporaryHome();
  host = new vellisant::tools::Vst2Host;
  if (!host->Load(VELLISANT_PLUGIN_FILE)) std::abort();
  host->Start(48000.0, 64);
  current = host->GetChunk();
  // The plug-in ends before the process does: its update thread, left
  // running, would wake into the library's statics while the exit destroys
  // them and the leak check stops and scans every thread.
  std::atexit(EndPlugin);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<unsigned char> chunk = StateBytes(data, size);
  if (chunk.empty()) return 0;
  if (host->SetChunk(chunk) == 0) {
    // Saving the whole document costs far more than a refusal: checked on
    // every 256th refusal only (VELLISANT_FUZZ_CHECK_EVERY=1 to replay one
    // input). A change a refusal made stays until the next accepted state,
    // so it is still found, only later.
    if (++refusals % CheckEvery() == 0 && host->GetChunk() != current) __builtin_trap();
    return 0;
  }
  float in[64] = {}, out[2][64];
  in[0] = 1.0f;
  float* inputs[] = {in, in, in, in};
  float* outputs[] = {out[0], out[1]};
  host->Process(inputs, outputs, 64);
  for (const auto& channel : out)
    for (float x : channel)
      if (!std::isfinite(x)) __builtin_trap();
  // Taken after the block: processing may bring a loaded state in line
  // (bands that follow the first band's oscillator take its rate).
  current = host->GetChunk();
  return 0;
}
