#pragma once
// WAV files for the host tools: reads PCM (8, 16, 24, 32 bits) and IEEE
// float (32, 64 bits), plain or with the extensible header, into float
// channels; writes 32-bit float. Enough for rendering, not a general
// audio-file library.

#include <cstdint>
#include <string>
#include <vector>

namespace vellisant::tools {

struct WavAudio {
  double sampleRate = 44100.0;
  std::vector<std::vector<float>> channels;  // equal lengths

  std::size_t Frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// False with `error` set for a missing, unreadable or unsupported file.
bool ReadWav(const std::string& path, WavAudio& audio, std::string& error);
bool WriteWav(const std::string& path, const WavAudio& audio, std::string& error);

}  // namespace vellisant::tools
