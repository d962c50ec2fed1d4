#pragma once
// Builders of the test files (our own WAVE, AIFF and framework-format
// writers, FLAC through libFLAC's encoder) and small checks for the reader
// tests.

#include "foundation/MException.h"
#include "streams/MMemoryStream.h"
#include "support/MStringPrinting.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace audiofile_test {

using Bytes = std::vector<uint8_t>;

struct ByteWriter {
  Bytes bytes;
  ByteWriter& U8(uint32_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  ByteWriter& LE16(uint32_t v) { return U8(v).U8(v >> 8); }
  ByteWriter& LE32(uint32_t v) { return LE16(v).LE16(v >> 16); }
  ByteWriter& BE16(uint32_t v) { return U8(v >> 8).U8(v); }
  ByteWriter& BE32(uint32_t v) { return BE16(v >> 16).BE16(v); }
  ByteWriter& Id(const char* id) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(id[i]));
    return *this;
  }
  ByteWriter& Append(const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
  ByteWriter& Zeros(std::size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
};

// A RIFF chunk: identifier, little-endian size, body and the pad byte of an
// odd size (unless told otherwise).
Bytes RiffChunk(const char* id, const Bytes& body, bool pad = true);
// "fmt " with the 16 standard bytes and `extra` bytes after them.
Bytes FmtChunk(int tag, int channels, uint32_t rate, int bits, int extra = 0);
// A data chunk whose size field says `declared` (default: the body's size).
Bytes DataChunk(const Bytes& body, int64_t declared = -1);
Bytes RiffWave(const std::vector<Bytes>& chunks);

// AIFF chunks are big-endian.
Bytes AiffChunk(const char* id, const Bytes& body, bool pad = true);
Bytes CommChunk(int channels, uint32_t frames, int bits, const std::array<uint8_t, 10>& rate, int extra = 0);
Bytes SsndChunk(uint32_t offset, const Bytes& samples);
Bytes AiffForm(const std::vector<Bytes>& chunks, const char* formType = "AIFF");
// The 80-bit extended float of a (finite, non-zero) value, written here
// from frexp independently of the reader.
std::array<uint8_t, 10> Extended(double value);

// The framework's format: header, then the planar 32-bit samples.
Bytes QafFile(int32_t rate, int32_t channels, int32_t length, float amplitude, const std::vector<int32_t>& planar);

// FLAC through libFLAC's encoder; interleaved samples of `bits` bits.
Bytes EncodeFlac(const std::vector<int32_t>& interleaved, int channels, int bits, uint32_t rate);

// A memory stream holding the bytes, at position 0.
std::unique_ptr<MMemoryStream> StreamOf(const Bytes& bytes);

// The message of the MException the call throws (code in *code), or
// "<no exception>".
std::string MessageOf(const std::function<void()>& call, int32_t* code = nullptr);

inline std::string Invalid(const std::string& detail) { return "Invalid file contents. " + detail; }

// Little-endian interleaved 16-bit samples as bytes.
Bytes Pcm16(const std::vector<int16_t>& samples);

}  // namespace audiofile_test
