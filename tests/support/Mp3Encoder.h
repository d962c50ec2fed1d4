#pragma once
// MPEG Layer III test files made at test time with the LAME encoder.

#include <cstdint>
#include <vector>

namespace vellisant::test {

struct Mp3Options {
  int sampleRate = 44100;
  int channels = 2;       // 1 or 2
  int bitrate = 128;      // kbit/s for constant bit rate
  bool variable = false;  // variable bit rate at `quality` instead
  int quality = 4;        // 0 best .. 9 smallest, for variable bit rate
  bool infoTag = true;    // the leading Info/Xing frame (gapless lengths)
};

// Encodes interleaved 16-bit samples; the bytes of a complete MP3 stream.
std::vector<uint8_t> EncodeMp3(const std::vector<int16_t>& interleaved, const Mp3Options& options);

// A sine of `frequency` Hz at `amplitude` (of full scale), `frames` long,
// the same in every channel.
std::vector<int16_t> MakeSine(int frames, int channels, double frequency, double sampleRate, double amplitude);

}  // namespace vellisant::test
