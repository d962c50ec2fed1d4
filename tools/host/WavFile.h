#pragma once
// WAV files for the host tools: reads PCM (8, 16, 24, 32 bits) and IEEE
// float (32, 64 bits), plain or with the extensible header, into float
// channels; writes 32-bit float. Enough for rendering, not a general
// audio-file library.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vellisant::tools {

struct WavAudio {
  double sampleRate = 44100.0;
  std::vector<std::vector<float>> channels;  // equal lengths

  std::size_t Frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// What a read found in the file beside its samples.
struct WavFileInfo {
  std::uint16_t formatTag = 0;  // of the fmt chunk: 1 PCM, 3 float, 0xFFFE extensible
  std::uint16_t encoding = 0;   // 1 PCM or 3 float, an extensible header's sub-format
  std::uint16_t bits = 0;
  std::uint32_t formatBytes = 0;  // the fmt chunk's size
  bool hasFact = false;
  std::uint32_t factFrames = 0;
  std::uint64_t claimedDataBytes = 0;  // the data chunk's size as its header gives it
  std::uint64_t dataBytes = 0;         // what the file holds of it
  // For the user: what the file lacks (a data chunk shorter than its header
  // says).
  std::vector<std::string> warnings;
};

// False with `error` set for a missing, unreadable or unsupported file.
// Memory follows the bytes the file holds, not the sizes its header claims.
bool ReadWav(const std::string& path, WavAudio& audio, std::string& error, WavFileInfo* info = nullptr);
// 32-bit float with an 18-byte fmt chunk (its extension size 0) and a fact
// chunk, the form readers expect of non-PCM data. A failure's `error` gives
// the system's reason.
bool WriteWav(const std::string& path, const WavAudio& audio, std::string& error);

// The largest sample magnitude and how many samples lie beyond full scale;
// the float files keep such samples as they are.
struct WavPeak {
  float peak = 0.0f;
  std::size_t samples = 0;
  std::size_t overFullScale = 0;  // |x| > 1
};
WavPeak MeasurePeak(const WavAudio& audio);
// "peak -3.1 dBFS, no sample above 0 dBFS", or with the count of those above.
std::string PeakText(const WavPeak& peak);

}  // namespace vellisant::tools
