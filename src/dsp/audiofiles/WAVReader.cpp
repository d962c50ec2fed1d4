/*
 * Loads a RIFF WAVE stream into a sample buffer in two steps that share one WAVFormatInfo.
 * ParseWAVHeader walks the chunks, records the format and stops with the stream at the first
 * sample byte. ReadWAVSamples continues from that very position, so the stream must still stand
 * there when it is called. ReadWAV joins the two and sizes the buffer between them, because the
 * sample step takes its frame count from audio.length. Failures leave as exceptions at the point
 * where they are found.
 */
#include "dsp/audiofiles/WAVReader.h"

#include "dsp/audiofiles/MAudioData.h"
#include "dsp/audiofiles/RawSampleConversion.h"
#include "streams/MStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

using namespace audiofiles;

namespace {

bool IsId(const uint8_t* bytes, const char* id) { return std::memcmp(bytes, id, 4) == 0; }

// A format the buffer and the conversion can take; anything else would
// divide by a zero frame size or index past the eight channels.
void CheckFormat(const WAVFormatInfo& info) {
  // Tested first, since without a format chunk the other fields still hold their defaults and
  // would give a misleading message.
  if (!info.hasFormat) ThrowInvalidFileContents("No format chunk found.");
  if (info.channelCount < 1 || info.channelCount > MAudioData::kMaxChannels) {
    ThrowInvalidFileContents("Unsupported channel count.");
  }
  // The rate is unsigned, so the lower test catches 0 and the upper one rejects what would not fit
  // a signed 32-bit rate.
  if (info.sampleRate < 1 || info.sampleRate > uint32_t{std::numeric_limits<int32_t>::max()}) {
    ThrowInvalidFileContents("Invalid sample rate.");
  }
  const int32_t bits = info.bitsPerSample;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) ThrowAudioFileError("Invalid source bitrate.");
}

}  // namespace

void ParseWAVHeader(WAVFormatInfo& info, MStream& stream) {
  info.buffer.Free();
  info.hasFormat = false;
  uint8_t riff[12];
  if (!ReadFully(stream, riff, 12)) ThrowInvalidFileContents("No WAVe header found.");
  if (!IsId(riff, "RIFF")) ThrowInvalidFileContents("The stream is not a RIFF standard file.");
  if (!IsId(riff + 8, "WAVE")) ThrowInvalidFileContents("Note a WAVe file.");

  uint8_t id[4];
  if (!ReadFully(stream, id, 4)) ThrowInvalidFileContents("No chunk identifier found.");
  for (;;) {
    if (IsId(id, "fmt ")) {
      // Holds the 4-byte chunk size and the 16 format bytes after it, so format offset n is at
      // body + 4 + n; the bits per sample, at offset 14, are read from body + 18.
      uint8_t body[20];
      if (!ReadFully(stream, body, 20)) ThrowInvalidFileContents("No format chunk found.");
      const uint32_t size = LoadLE32(body);
      if (size < 16) ThrowInvalidFileContents("Invalid chunk size.");
      const uint16_t tag = LoadLE16(body + 4);
      if (tag == 1) {
        info.format = 0;
      } else if (tag == 3) {
        info.format = 1;
      } else {
        ThrowInvalidFileContents("Invalid WAVe file format tag contents.");
      }
      // Read as signed: a stored 0xFFFF becomes -1 and is refused by CheckFormat.
      info.channelCount = static_cast<int16_t>(LoadLE16(body + 6));
      info.sampleRate = LoadLE32(body + 8);
      info.bitsPerSample = static_cast<int16_t>(LoadLE16(body + 18));
      info.isFloat = info.format == 1;
      info.hasFormat = true;
      // Skips any extension of the format: a size of 18 leaves 2 bytes to pass, a size of 16 none.
      stream.Seek(int64_t{size} - 16, MStream::kFromCurrent);
    } else if (IsId(id, "data")) {
      uint8_t size[4];
      if (!ReadFully(stream, size, 4)) ThrowInvalidFileContents("No data chunk length found.");
      // Lengths of 2^31 and above turn negative in the cast and are refused together with zero.
      const int32_t length = static_cast<int32_t>(LoadLE32(size));
      if (length < 1) ThrowInvalidFileContents("Invalid data chunk length.");
      // Checked only on reaching the data, so a format chunk may follow other chunks but has to
      // come before this one.
      CheckFormat(info);
      info.dataLength = info.remaining = length;
      info.stream = &stream;
      return;
    } else {
      uint8_t size[4];
      if (!ReadFully(stream, size, 4)) ThrowInvalidFileContents("No unknown chunk length found.");
      // Odd sizes are followed by a pad byte.
      stream.Seek((int64_t{LoadLE32(size)} + 1) / 2 * 2, MStream::kFromCurrent);
    }
    if (!ReadFully(stream, id, 4)) ThrowInvalidFileContents("No chunk identifier found.");
  }
}

void ReadWAVSamples(WAVFormatInfo& info, MAudioData& audio) {
  if (info.remaining == 0) {
    audio.Empty();
    return;
  }
  MStream& stream = *info.stream;
  const int64_t frameBytes = int64_t{info.bitsPerSample / 8} * info.channelCount;
  // The frames the buffer holds, in bytes, but never more than the chunk still has.
  const int64_t toRead = std::min<int64_t>(int64_t{audio.length} * frameBytes, info.remaining);
  const bool floatData = info.isFloat && info.bitsPerSample == 32;
  if (floatData && info.channelCount == 1) {
    if (!ReadFully(stream, audio.channels[0], toRead)) ThrowInvalidFileContents("Could not load WAV samples.");
  } else if (floatData && info.channelCount == 2 && audio.channelCount == 2) {
    // The block size is a multiple of the 8-byte stereo frame, so each full block ends on a frame
    // boundary and done / 8 is an exact frame index.
    uint8_t block[4096];
    for (int64_t done = 0; done < toRead;) {
      const int64_t n = std::min<int64_t>(toRead - done, sizeof block);
      if (!ReadFully(stream, block, n)) ThrowInvalidFileContents("Could not load WAV samples.");
      const int64_t frame = done / 8;
      DeinterleaveStereo(audio.channels[0] + frame, audio.channels[1] + frame, block, static_cast<int32_t>(n / 4));
      done += n;
    }
  } else {
    // Formats that need conversion, or more than two channels, are read whole into the raw buffer
    // first and converted from there.
    info.buffer.Resize(static_cast<std::size_t>(toRead));
    if (!ReadFully(stream, info.buffer.Data(), toRead)) ThrowInvalidFileContents("Could not load WAV samples.");
    ConvertRawSamples(audio, info.buffer.Data(), toRead, info.bitsPerSample, info.channelCount, info.isFloat);
  }
  // A partial last frame stays counted: 10 bytes of 16-bit stereo give 2 frames, 8 bytes are read
  // and 2 remain.
  info.remaining -= static_cast<int32_t>(toRead);
}

void ReadWAV(MAudioData& audio, MStream& stream) {
  audio.Empty();
  WAVFormatInfo info;
  ParseWAVHeader(info, stream);
  audio.bitsPerSample = info.bitsPerSample;
  audio.floatingPoint = info.isFloat ? 1 : 0;
  // A data chunk longer than the file is refused before its buffer is made.
  if (info.dataLength > RemainingBytes(stream)) ThrowInvalidFileContents("Could not load WAV samples.");
  const int32_t frameBytes = info.bitsPerSample / 8 * info.channelCount;
  // The integer division drops a partial last frame; a chunk shorter than one frame gives a length
  // of 0.
  audio.Set(info.channelCount, static_cast<double>(info.sampleRate), info.dataLength / frameBytes, false);
  ReadWAVSamples(info, audio);
  info.buffer.Free();
}
