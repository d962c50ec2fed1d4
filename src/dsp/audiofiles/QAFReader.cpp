#include "dsp/audiofiles/QAFReader.h"

#include "dsp/audiofiles/AudioFileSupport.h"
#include "dsp/audiofiles/MAudioData.h"
#include "streams/MStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace audiofiles;

void ReadQAF(MAudioData& audio, MStream& stream) {
  audio.Empty();
  uint8_t header[60];
  if (stream.Read(header, 60) < 60) ThrowInvalidFileContents("No QAF header found.");
  const int32_t rate = static_cast<int32_t>(LoadLE32(header + 36));
  const int32_t channelCount = static_cast<int32_t>(LoadLE32(header + 40));
  const int32_t length = static_cast<int32_t>(LoadLE32(header + 44));
  float amplitude;
  const uint32_t amplitudeBits = LoadLE32(header + 48);
  std::memcpy(&amplitude, &amplitudeBits, sizeof amplitude);
  // More channels than the buffer holds, or an amplitude that would make
  // every sample NaN or infinite, is as impossible as a count below 1.
  if (std::memcmp(header, "QAF1", 4) != 0 || rate < 1 || channelCount < 1 || channelCount > MAudioData::kMaxChannels ||
      length < 1 || !std::isfinite(amplitude)) {
    ThrowInvalidFileContents("Invalid QAF header.");
  }
  // Refused before the buffer is made, so a header cannot ask for memory the
  // file does not back.
  const int64_t sampleBytes = int64_t{channelCount} * length * 4;
  if (sampleBytes > RemainingBytes(stream)) ThrowInvalidFileContents("Could not load samples.");

  audio.sampleRate = static_cast<double>(rate);
  audio.amplitude = amplitude;
  audio.bitsPerSample = 32;
  const double scale = static_cast<double>(amplitude) / 2147483647.0;
  audio.SetSize(channelCount, length);

  uint8_t block[4096];
  for (int32_t c = 0; c < channelCount; ++c) {
    float* out = audio.channels[c];
    for (int32_t done = 0; done < length;) {
      const int32_t n = std::min<int32_t>(length - done, 1024);
      const int32_t got = stream.Read(block, n * 4);
      // Whole samples that did arrive are kept; a partial one is not.
      for (int32_t i = 0; i < got / 4; ++i) {
        out[done + i] = static_cast<float>(static_cast<int32_t>(LoadLE32(block + i * 4)) * scale);
      }
      if (got < n * 4) ThrowInvalidFileContents("Could not load samples.");
      done += n;
    }
  }
}
