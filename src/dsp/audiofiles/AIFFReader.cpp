/*
 * Parses a big-endian chunk file in a single forward pass and hands its integer samples to the
 * shared raw converter. ReadAIFF checks the FORM and AIFF ids, then walks the chunks: COMM stores
 * the format in the MAudioData itself, SSND reads that format back to convert the samples, and
 * other chunks are skipped. COMM must therefore come before SSND. The chunk loop ends only with
 * SSND or an exception, so a stream without sample data fails when the next read finds nothing.
 */
#include "dsp/audiofiles/AIFFReader.h"

#include "dsp/audiofiles/AudioFileSupport.h"
#include "dsp/audiofiles/MAudioData.h"
#include "dsp/audiofiles/RawSampleConversion.h"
#include "streams/MStream.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace audiofiles;

// The mantissa is taken as two 32-bit halves, each scaled by its own power of two. For 44100 the
// exponent is 16398 and hi is 0xAC440000, so the result is 44100 * 65536 * 2^-16 with lo adding 0.
double ExtendedToDouble(const uint8_t b[10]) {
  const int exponent = (b[0] & 0x7F) << 8 | b[1];
  const uint32_t hi = LoadBE32(b + 2);
  const uint32_t lo = LoadBE32(b + 6);
  double value;
  if (exponent == 0 && hi == 0 && lo == 0) {
    value = 0.0;
  } else if (exponent == 0x7FFF) {
    value = std::numeric_limits<double>::infinity();
  } else {
    // 16414 = 16383 + 31 and 16446 = 16383 + 63.
    value =
        std::ldexp(static_cast<double>(hi), exponent - 16414) + std::ldexp(static_cast<double>(lo), exponent - 16446);
  }
  return (b[0] & 0x80) != 0 ? -value : value;
}

namespace {

bool IsId(const uint8_t* bytes, const char* id) { return std::memcmp(bytes, id, 4) == 0; }

}  // namespace

void ReadAIFF(MAudioData& audio, MStream& stream) {
  audio.Empty();
  uint8_t id[4], size[4];
  ReadRequired(stream, id, 4);
  if (!IsId(id, "FORM")) ThrowInvalidFileContents("The stream is not an AIFF standard file.");
  ReadRequired(stream, size, 4);
  ReadRequired(stream, id, 4);
  if (!IsId(id, "AIFF")) ThrowInvalidFileContents("The stream is not an AIFF standard file.");

  bool haveFormat = false;
  ReadRequired(stream, id, 4);
  for (;;) {
    ReadRequired(stream, size, 4);
    const uint32_t chunkSize = LoadBE32(size);
    if (IsId(id, "COMM")) {
      uint8_t comm[18];
      ReadRequired(stream, comm, 18);
      if (chunkSize < 18) ThrowInvalidFileContents("Invalid chunk size.");
      const int32_t channels = static_cast<int16_t>(LoadBE16(comm));
      const int32_t bits = static_cast<int16_t>(LoadBE16(comm + 6));
      // A fraction of exactly 0.5 rounds up.
      const double rate = std::floor(ExtendedToDouble(comm + 8) + 0.5);
      if (channels < 1 || channels > MAudioData::kMaxChannels) ThrowInvalidFileContents("Unsupported channel count.");
      // Infinity from the rate conversion fails the upper bound, and the negated form would refuse
      // a NaN as well.
      if (!(rate >= 1.0 && rate <= std::numeric_limits<int32_t>::max()))
        ThrowInvalidFileContents("Invalid sample rate.");
      audio.channelCount = channels;
      audio.bitsPerSample = bits;
      audio.floatingPoint = 0;
      audio.sampleRate = rate;
      haveFormat = true;
      // 18 bytes of the chunk are already consumed, so only the rest is skipped.
      stream.Seek(int64_t{chunkSize} - 18, MStream::kFromCurrent);
    } else if (IsId(id, "SSND")) {
      uint8_t fields[8];
      ReadRequired(stream, fields, 8);
      if (chunkSize < 8) ThrowInvalidFileContents("Invalid chunk size.");
      // The conversion needs the shape that only "COMM" gives.
      if (!haveFormat) ThrowInvalidFileContents("No COMM chunk found.");
      const uint32_t offset = LoadBE32(fields);
      stream.Seek(offset, MStream::kFromCurrent);
      // The offset counts filler bytes ahead of the first sample. With nothing left the buffer
      // stays empty at length 0, which LoadAudioFile reports.
      const int64_t n = int64_t{chunkSize} - 8 - offset;
      if (n <= 0) return;
      const int32_t bits = audio.bitsPerSample;
      if (bits != 8 && bits != 16 && bits != 24 && bits != 32) ThrowAudioFileError("Invalid source bitrate.");
      // Refused before the buffer is made when the file cannot hold it.
      if (n > RemainingBytes(stream)) ThrowInvalidFileContents("Could not load AIFF samples.");
      RawBuffer buffer;
      buffer.Resize(static_cast<std::size_t>(n));
      if (!ReadFully(stream, buffer.Data(), n)) ThrowInvalidFileContents("Could not load AIFF samples.");
      // The sample width in bytes is the swap unit, for example 3 for 24 bits.
      ByteSwapSamples(buffer.Data(), n, bits / 8);
      if (bits == 8) {
        // Signed bytes to offset binary.
        for (int64_t i = 0; i < n; ++i) buffer.Data()[i] ^= 0x80;
      }
      ConvertRawSamples(audio, buffer.Data(), n, bits, audio.channelCount, false);
      return;
    } else {
      // Chunks are padded to an even size that the size field leaves out: a size of 5 skips 6
      // bytes.
      stream.Seek(int64_t{chunkSize} + (chunkSize & 1), MStream::kFromCurrent);
    }
    ReadRequired(stream, id, 4);
  }
}
