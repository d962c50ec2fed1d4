#include "host/WavFile.h"

#include <cstring>
#include <fstream>
#include <limits>

namespace vellisant::tools {

namespace {

constexpr std::uint16_t kFormatPCM = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// A limit far above any rendering job, so a lying header cannot make the
// reader allocate without bound.
constexpr std::uint64_t kMaxDataBytes = std::uint64_t{1} << 32;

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

void Put32(std::ofstream& out, std::uint32_t v) {
  const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  out.write(reinterpret_cast<const char*>(b), 4);
}
void Put16(std::ofstream& out, std::uint16_t v) {
  const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
  out.write(reinterpret_cast<const char*>(b), 2);
}

}  // namespace

bool ReadWav(const std::string& path, WavAudio& audio, std::string& error) {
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
  std::uint16_t format = 0, channels = 0, bits = 0;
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
      format = U16(fmt);
      channels = U16(fmt + 2);
      rate = U32(fmt + 4);
      bits = U16(fmt + 14);
      if (format == kFormatExtensible && size >= 26) format = U16(fmt + 24);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) {
        error = path + " has its data before its format";
        return false;
      }
      const bool pcm = format == kFormatPCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
      const bool flt = format == kFormatFloat && (bits == 32 || bits == 64);
      if ((!pcm && !flt) || channels == 0 || channels > 64 || rate == 0) {
        error = path + ": unsupported sample format";
        return false;
      }
      const std::uint32_t frameBytes = channels * (bits / 8u);
      if (size > kMaxDataBytes) {
        error = path + " is too large";
        return false;
      }
      std::vector<unsigned char> data(size);
      in.read(reinterpret_cast<char*>(data.data()), size);
      // A truncated file gives what it holds.
      const std::size_t frames = static_cast<std::size_t>(in.gcount()) / frameBytes;
      audio.sampleRate = rate;
      audio.channels.assign(channels, std::vector<float>(frames));
      for (std::size_t f = 0; f < frames; ++f) {
        for (std::uint16_t c = 0; c < channels; ++c) {
          audio.channels[c][f] = Sample(data.data() + f * frameBytes + c * (bits / 8u), format, bits);
        }
      }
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
  if (channels == 0 || dataBytes + 36 > std::numeric_limits<std::uint32_t>::max()) {
    error = "nothing to write, or too much for one WAV file";
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  out.write("RIFF", 4);
  Put32(out, static_cast<std::uint32_t>(36 + dataBytes));
  out.write("WAVEfmt ", 8);
  Put32(out, 16);
  Put16(out, kFormatFloat);
  Put16(out, channels);
  Put32(out, static_cast<std::uint32_t>(audio.sampleRate));
  Put32(out, static_cast<std::uint32_t>(audio.sampleRate) * channels * 4u);
  Put16(out, static_cast<std::uint16_t>(channels * 4u));
  Put16(out, 32);
  out.write("data", 4);
  Put32(out, static_cast<std::uint32_t>(dataBytes));
  std::vector<float> frame(channels);
  for (std::uint64_t f = 0; f < frames; ++f) {
    for (std::uint16_t c = 0; c < channels; ++c) frame[c] = audio.channels[c][f];
    out.write(reinterpret_cast<const char*>(frame.data()), channels * 4);
  }
  out.flush();
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace vellisant::tools
