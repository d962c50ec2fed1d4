// Raw interleaved samples into float channels, per width and channel count;
// items are samples (frames times channels).
#include "dsp/audiofiles/RawSampleConversion.h"

#include "dsp/audiofiles/MAudioData.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

// The buffer holds 65536 frames, so 24-bit stereo needs 65536 * 2 * 24 / 8 = 393216 bytes. Filling
// it happens before the loop and is not timed.
void BM_ConvertRawSamples(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const int channels = static_cast<int>(state.range(1));
  const int frames = 1 << 16;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(frames) * channels * bits / 8);
  // The cast wraps modulo 256, and since 131 is odd the pattern runs through all 256 byte values
  // before it repeats.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131);
  MAudioData audio;
  for (auto _ : state) {
    ConvertRawSamples(audio, bytes.data(), static_cast<int64_t>(bytes.size()), bits, channels, false);
    benchmark::DoNotOptimize(audio.channels[0]);
  }
  state.SetItemsProcessed(state.iterations() * frames * channels);
}
BENCHMARK(BM_ConvertRawSamples)->Args({16, 1})->Args({16, 2})->Args({24, 2})->Args({32, 1})->Args({32, 6});

}  // namespace
