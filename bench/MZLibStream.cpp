// The plug-in state's road: compress into a memory stream at level 9, and
// inflate it back.
#include "streams/MZLibStream.h"

#include "streams/MMemoryStream.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// Generates repetitive XML-like text, compresses it through a zlib stream and reads it back in
// fixed pieces. Both benchmarks share the text generator and the compressor, and count
// uncompressed bytes, so their rates compare.
std::string StateLikeText(size_t size) {
  std::string text;
  int i = 0;
  while (text.size() < size) {
    text += "<Parameter Name=\"Band" + std::to_string(i % 6) + "Feedback\" Value=\"" + std::to_string(i * 37 % 1000) +
            "\"/>\n";
    ++i;
  }
  return text;
}

void Compress(MMemoryStream& target, const std::string& text) {
  MZLibStream zlib;
  zlib.Open(&target, true, 100);
  zlib.Write(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
  // Ends the compressed data before the stream closes, while the target is still attached.
  zlib.Terminate();
  zlib.Close();
}

void BM_CompressState(benchmark::State& state) {
  std::string text = StateLikeText(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    MMemoryStream target;
    Compress(target, text);
    benchmark::DoNotOptimize(target.GetSize());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CompressState)->Arg(16 << 10)->Arg(256 << 10);

void BM_InflateState(benchmark::State& state) {
  std::string text = StateLikeText(static_cast<size_t>(state.range(0)));
  MMemoryStream compressed;
  Compress(compressed, text);
  std::string out(4096, '\0');
  for (auto _ : state) {
    // Compressing, and each earlier pass, leaves the position past the start, so rewind before
    // opening.
    compressed.Seek(0, MStream::kFromBeginning);
    MZLibStream zlib;
    zlib.Open(&compressed, false, 0);
    int64_t total = 0;
    for (;;) {
      int32_t n = zlib.Read(reinterpret_cast<uint8_t*>(out.data()), 4096);
      total += n;
      // A short read marks the end; a text of exactly 16384 bytes would take four full reads and a
      // fifth returning 0.
      if (n < 4096) break;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_InflateState)->Arg(16 << 10)->Arg(256 << 10);

}  // namespace
