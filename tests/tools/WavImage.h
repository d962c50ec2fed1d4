#pragma once
// RIFF WAVE images for the host tools' tests, laid out byte by byte as the
// format defines them, so that the reader is checked against the format and
// not against our writer.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace vellisant::test {

inline void Put16(std::string& bytes, std::uint16_t v) {
  bytes += static_cast<char>(v & 0xFF);
  bytes += static_cast<char>(v >> 8);
}
inline void Put32(std::string& bytes, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((v >> shift) & 0xFF);
}

// Samples as the file holds them: 8-bit unsigned, 16, 24 and 32-bit signed
// little-endian, IEEE float.
inline std::string U8(int v) { return std::string(1, static_cast<char>(v)); }
inline std::string S16(int v) {
  std::string b;
  Put16(b, static_cast<std::uint16_t>(v));
  return b;
}
inline std::string S24(int v) {
  std::string b;
  Put32(b, static_cast<std::uint32_t>(v));
  return b.substr(0, 3);
}
inline std::string F32(float v) {
  std::string b(4, '\0');
  std::memcpy(b.data(), &v, 4);
  return b;
}
inline std::string F64(double v) {
  std::string b(8, '\0');
  std::memcpy(b.data(), &v, 8);
  return b;
}

constexpr std::uint16_t kWavPcm = 1;
constexpr std::uint16_t kWavFloat = 3;
constexpr std::uint16_t kWavExtensible = 0xFFFE;

// "RIFF" <size> "WAVE", a 16-byte fmt chunk (40 bytes with the extensible
// header, whose sub-format GUID starts with `subFormat`), then the data
// chunk, whose size field says `claimed` bytes (by default the size of
// `data`).
inline std::string WavImage(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                            const std::string& data, std::optional<std::uint32_t> claimed = std::nullopt,
                            std::uint16_t subFormat = 0) {
  std::string fmt;
  Put16(fmt, tag);
  Put16(fmt, channels);
  Put32(fmt, rate);
  Put32(fmt, rate * channels * (bits / 8u));
  Put16(fmt, static_cast<std::uint16_t>(channels * (bits / 8u)));
  Put16(fmt, bits);
  if (tag == kWavExtensible) {
    Put16(fmt, 22);  // extension size
    Put16(fmt, bits);
    Put32(fmt, 0);  // channel mask
    Put16(fmt, subFormat);
    fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  std::string image = "RIFF";
  Put32(image, static_cast<std::uint32_t>(4 + 8 + fmt.size() + 8 + data.size()));
  image += "WAVEfmt ";
  Put32(image, static_cast<std::uint32_t>(fmt.size()));
  image += fmt;
  image += "data";
  Put32(image, claimed.value_or(static_cast<std::uint32_t>(data.size())));
  return image + data;
}

}  // namespace vellisant::test
