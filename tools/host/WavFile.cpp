#include "host/WavFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

namespace vellisant::tools {

namespace {

constexpr std::uint16_t kFormatPCM = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The data chunk is read and converted this many frames at a time.
constexpr std::size_t kFramesPerRead = 4096;

std::uint32_t U32(const unsigned char* p) {
  return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

float Sample(const unsigned char* p, std::uint16_t format, std::uint16_t bits) {
  if (format == kFormatFloat) {
    if (bits == 32) {
      float value;
      std::memcpy(&value, p, 4);
      return value;
    }
    double value;
    std::memcpy(&value, p, 8);
    return static_cast<float>(value);
  }
  switch (bits) {
    case 8:
      return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
      return static_cast<std::int16_t>(U16(p)) / 32768.0f;
    case 24: {
      std::int32_t value = static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16);
      if (value & 0x800000) value -= 0x1000000;
      return static_cast<float>(value / 8388608.0);
    }
    default:
      return static_cast<float>(static_cast<std::int32_t>(U32(p)) / 2147483648.0);
  }
}

void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(v >> shift));
}
void Put16(std::vector<unsigned char>& out, std::uint16_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
void PutTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

std::string CannotWrite(const std::string& path, int code) {
  return "cannot write " + path + ": " + std::strerror(code);
}

}  // namespace

bool ReadWav(const std::string& path, WavAudio& audio, std::string& error, WavFileInfo* info) {
  WavFileInfo found;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  unsigned char head[12];
  if (!in.read(reinterpret_cast<char*>(head), 12) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0) {
    error = path + " is not a WAV file";
    return false;
  }
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  bool haveFormat = false;
  for (;;) {
    unsigned char chunk[8];
    if (!in.read(reinterpret_cast<char*>(chunk), 8)) {
      error = path + " has no audio data";
      return false;
    }
    const std::uint32_t size = U32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || size > 64) {
        error = path + " has a damaged format chunk";
        return false;
      }
      unsigned char fmt[64];
      if (!in.read(reinterpret_cast<char*>(fmt), size)) {
        error = path + " is truncated";
        return false;
      }
      if (size & 1) in.ignore(1);
      found.formatBytes = size;
      found.formatTag = U16(fmt);
      found.encoding = found.formatTag;
      channels = U16(fmt + 2);
      rate = U32(fmt + 4);
      found.bits = U16(fmt + 14);
      if (found.formatTag == kFormatExtensible && size >= 26) found.encoding = U16(fmt + 24);
      haveFormat = true;
    } else if (std::memcmp(chunk, "fact", 4) == 0 && size >= 4) {
      unsigned char fact[4];
      if (!in.read(reinterpret_cast<char*>(fact), 4)) {
        error = path + " is truncated";
        return false;
      }
      found.hasFact = true;
      found.factFrames = U32(fact);
      in.ignore(static_cast<std::streamsize>(size - 4) + (size & 1));
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) {
        error = path + " has its data before its format";
        return false;
      }
      const std::uint16_t format = found.encoding, bits = found.bits;
      const bool pcm = format == kFormatPCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
      const bool flt = format == kFormatFloat && (bits == 32 || bits == 64);
      if ((!pcm && !flt) || channels == 0 || channels > 64 || rate == 0) {
        error = path + ": unsupported sample format";
        return false;
      }
      const std::size_t sampleBytes = bits / 8u;
      const std::size_t frameBytes = channels * sampleBytes;
      const std::uint64_t claimedFrames = size / frameBytes;
      found.claimedDataBytes = size;
      // Room for what the file holds after this header, whatever the header
      // claims; the reads below stop at the file's end either way, and a
      // stream of unknown size (a pipe) grows the channels as it comes.
      audio.sampleRate = rate;
      audio.channels.assign(channels, std::vector<float>());
      const std::streamoff at = in.tellg();
      std::error_code sizeError;
      const std::uintmax_t fileBytes = std::filesystem::file_size(path, sizeError);
      if (!sizeError && at >= 0) {
        const std::uint64_t held = fileBytes > static_cast<std::uintmax_t>(at) ? fileBytes - at : 0;
        const auto frames = static_cast<std::size_t>(std::min<std::uint64_t>(claimedFrames, held / frameBytes));
        for (auto& channel : audio.channels) channel.reserve(frames);
      }
      std::vector<unsigned char> buffer(kFramesPerRead * frameBytes);
      std::uint64_t left = claimedFrames;
      while (left > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kFramesPerRead));
        in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(want * frameBytes));
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        found.dataBytes += got;
        const std::size_t gotFrames = got / frameBytes;
        for (std::size_t f = 0; f < gotFrames; ++f) {
          for (std::uint16_t c = 0; c < channels; ++c) {
            audio.channels[c].push_back(Sample(buffer.data() + f * frameBytes + c * sampleBytes, format, bits));
          }
        }
        if (got < want * frameBytes) break;
        left -= want;
      }
      if (found.dataBytes < claimedFrames * frameBytes) {
        found.warnings.push_back(path + " is shorter than its header says: " + std::to_string(found.dataBytes) +
                                 " bytes of audio data of the " + std::to_string(size) + " announced (" +
                                 std::to_string(audio.Frames()) + " of " + std::to_string(claimedFrames) +
                                 " frames read)");
      }
      if (info != nullptr) *info = std::move(found);
      return true;
    } else {
      in.ignore(static_cast<std::streamsize>(size) + (size & 1));
    }
  }
}

bool WriteWav(const std::string& path, const WavAudio& audio, std::string& error) {
  const std::uint64_t frames = audio.Frames();
  const std::uint16_t channels = static_cast<std::uint16_t>(audio.channels.size());
  const std::uint64_t dataBytes = frames * channels * 4u;
  // RIFF size: "WAVE", fmt (8 + 18), fact (8 + 4) and the data chunk's header.
  constexpr std::uint32_t kHeaderBytes = 4 + 26 + 12 + 8;
  if (channels == 0 || audio.channels.size() > 64 ||
      dataBytes + kHeaderBytes > std::numeric_limits<std::uint32_t>::max()) {
    error = "nothing to write, or too much for one WAV file";
    return false;
  }
  std::vector<unsigned char> header;
  PutTag(header, "RIFF");
  Put32(header, static_cast<std::uint32_t>(kHeaderBytes + dataBytes));
  PutTag(header, "WAVE");
  PutTag(header, "fmt ");
  Put32(header, 18);
  Put16(header, kFormatFloat);
  Put16(header, channels);
  Put32(header, static_cast<std::uint32_t>(audio.sampleRate));
  Put32(header, static_cast<std::uint32_t>(audio.sampleRate) * channels * 4u);
  Put16(header, static_cast<std::uint16_t>(channels * 4u));
  Put16(header, 32);
  Put16(header, 0);  // no extension
  PutTag(header, "fact");
  Put32(header, 4);
  Put32(header, static_cast<std::uint32_t>(frames));
  PutTag(header, "data");
  Put32(header, static_cast<std::uint32_t>(dataBytes));

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = CannotWrite(path, errno);
    return false;
  }
  int code = 0;
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) code = errno;
  std::vector<float> block;
  block.reserve(kFramesPerRead * channels);
  for (std::uint64_t f = 0; f < frames && code == 0; f += kFramesPerRead) {
    const std::uint64_t end = std::min<std::uint64_t>(frames, f + kFramesPerRead);
    block.clear();
    for (std::uint64_t i = f; i < end; ++i) {
      for (std::uint16_t c = 0; c < channels; ++c) block.push_back(audio.channels[c][i]);
    }
    if (std::fwrite(block.data(), sizeof(float), block.size(), file) != block.size()) code = errno;
  }
  // A full disk often shows only when the last buffer goes out.
  if (code == 0 && std::fflush(file) != 0) code = errno;
  if (std::fclose(file) != 0 && code == 0) code = errno;
  if (code != 0) {
    error = CannotWrite(path, code);
    return false;
  }
  return true;
}

WavPeak MeasurePeak(const WavAudio& audio) {
  WavPeak result;
  for (const auto& channel : audio.channels) {
    for (float sample : channel) {
      const float magnitude = std::fabs(sample);
      result.peak = std::max(result.peak, magnitude);
      if (magnitude > 1.0f) ++result.overFullScale;
    }
    result.samples += channel.size();
  }
  return result;
}

std::string PeakText(const WavPeak& peak) {
  if (!(peak.peak > 0.0f)) return "silence: every sample is 0";
  char level[32];
  std::snprintf(level, sizeof level, "%+.1f", 20.0 * std::log10(static_cast<double>(peak.peak)));
  std::string text = std::string("peak ") + level + " dBFS, ";
  if (peak.overFullScale == 0) return text + "no sample above 0 dBFS";
  return text + std::to_string(peak.overFullScale) + " of " + std::to_string(peak.samples) +
         " samples above 0 dBFS (kept as they are, not clipped)";
}

}  // namespace vellisant::tools
