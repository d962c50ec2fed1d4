// UTF-8 text in and out: whole blocks and lines through a 1024-byte channel,
// as the XML reader and writer use them.
#include "streams/MEncoding.h"

#include "streams/MMemoryStream.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

MString MixedText(size_t units) {
  std::u16string text;
  // The characters take one, two, three and four bytes in UTF-8, the last as a surrogate pair, and
  // the newline ends a line. One pattern is 26 UTF-16 units.
  const char16_t pattern[] = u"Preset \u00E9t\u00E9 \u20AC \xD83D\xDE00 value=0.5\n";
  while (text.size() < units) text += pattern;
  // Whole patterns are appended, so no surrogate pair is cut: asking for 65536 units gives 2521 *
  // 26 = 65546.
  return MString(text.data(), static_cast<int32_t>(text.size()));
}

void BM_EncodeUTF8(benchmark::State& state) {
  MString text = MixedText(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    MSharedBuffer* bytes = EncodeStringUTF8(text, false);
    benchmark::DoNotOptimize(bytes->GetSize());
    // Each call hands back a buffer to be released here; otherwise memory would grow with the
    // iterations.
    bytes->Release();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * text.GetLength());
}
BENCHMARK(BM_EncodeUTF8)->Arg(64 << 10);

void BM_ReadUTF8Lines(benchmark::State& state) {
  MString text = MixedText(static_cast<size_t>(state.range(0)));
  MMemoryStream stream;
  stream.WriteString(text);
  const MEncoding::Codec& utf8 = MEncoding::GetUTF8Codec();
  for (auto _ : state) {
    // The previous pass left the stream at its end. The buffer is also made anew, so nothing read
    // ahead carries over.
    stream.Seek(0, MStream::kFromBeginning);
    MEncoding::CodecBuffer input(&utf8, &stream, 1024);
    MString line;
    int lines = 0;
    while (utf8.ReadText(input, line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * text.GetLength());
}
BENCHMARK(BM_ReadUTF8Lines)->Arg(64 << 10);

}  // namespace
