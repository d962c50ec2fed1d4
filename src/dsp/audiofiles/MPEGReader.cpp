/*
 * Finds the MPEG audio inside its container, decodes it to 16-bit PCM in a growing buffer and
 * converts that in one go. ReadMPEG looks at the first four bytes without consuming them, then
 * either picks another source (a split program stream or the data chunk of a RIFF file) or moves
 * the file past a leading tag. Probing that source gives the rate and channel layout with which
 * the decoder is opened. The binfileMStream methods adapt MStream to the file interface the
 * platform decoder reads from.
 */
#include "dsp/audiofiles/MPEGReader.h"

#include "dsp/audiofiles/AudioFileSupport.h"
#include "dsp/audiofiles/MAudioData.h"
#include "dsp/audiofiles/RawSampleConversion.h"
#include "platform/mpeg/mpeg_decoder.h"
#include "platform/mpeg/mpeg_split_stream.h"
#include "streams/MStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

using namespace audiofiles;
namespace platform = vellisant::platform;

namespace mp3dec {

// Repeats short reads until size bytes have arrived or the stream has no more, and returns the
// count reached.
int64_t binfileMStream::read(void* buffer, int64_t size) {
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < size) {
    const int32_t piece = static_cast<int32_t>(std::min<int64_t>(size - done, std::numeric_limits<int32_t>::max()));
    const int32_t got = stream_.Read(out + done, piece);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

int64_t binfileMStream::peek(void* buffer, int64_t size) {
  const int64_t got = read(buffer, size);
  // Goes back by the bytes really read, which near the end of the stream may be fewer than size.
  if (got > 0) stream_.Seek(-got, MStream::kFromCurrent);
  return got;
}

int64_t binfileMStream::seek(int64_t position) {
  stream_.Seek(position, MStream::kFromBeginning);
  // Reports where the stream actually is, not the position that was asked for.
  return stream_.GetPosition();
}

int64_t binfileMStream::tell() { return stream_.GetPosition(); }

}  // namespace mp3dec

namespace {

// Packs the id big-endian so that it compares directly with get32_be and LoadBE32: "RIFF" is
// 0x52494646.
constexpr uint32_t FourCC(const char (&id)[5]) {
  return uint32_t{static_cast<uint8_t>(id[0])} << 24 | uint32_t{static_cast<uint8_t>(id[1])} << 16 |
         uint32_t{static_cast<uint8_t>(id[2])} << 8 | uint32_t{static_cast<uint8_t>(id[3])};
}

constexpr const char* kHeaderError = "Invalid MPEG header in WAVe file.";

// The data chunk of a RIFF file holding MPEG audio; the "fmt " chunk is not
// examined and chunks after "data" are not read.
std::unique_ptr<platform::bin_file> FindWaveData(mp3dec::binfileMStream& file) {
  // Passes the "RIFF" id, the file size and the form type, 4 bytes each.
  if (!file.skip(12)) ThrowInvalidFileContents(kHeaderError);
  for (;;) {
    uint32_t id = 0, size = 0;
    if (!file.get32_be(id) || !file.get32_le(size)) ThrowInvalidFileContents(kHeaderError);
    // The range starts right after the chunk header, so the decoder sees only the chunk's bytes.
    if (id == FourCC("data")) return std::make_unique<platform::sub_range_file>(file, file.tell(), size);
    if (!file.skip(size)) ThrowInvalidFileContents(kHeaderError);
  }
}

// Plain audio starts at a frame sync; otherwise up to 1024 bytes are searched
// for one, and the source starts where the search stopped.
void FindFrameSync(mp3dec::binfileMStream& file) {
  // Room for a two-byte test at the last searched offset, 1024.
  uint8_t bytes[1026];
  const int64_t got = file.peek(bytes, sizeof bytes);
  if (got >= 2 && LoadBE16(bytes) >= 0xFFF0) return;
  int64_t at = 0;
  // The offset is raised before the test, so at + 3 <= got keeps both bytes of the next candidate
  // inside what was read.
  while (at < 1024 && at + 3 <= got) {
    ++at;
    const uint16_t v = LoadBE16(bytes + at);
    if (v >= 0xFFF0 && v <= 0xFFFE) break;
  }
  // Without a match this still moves on, to the last offset tested, and leaves the verdict to the
  // probe.
  file.skip(at);
}

}  // namespace

void ReadMPEG(MAudioData& audio, MStream& stream) {
  mp3dec::binfileMStream file(stream);
  const int64_t fileSize = stream.GetSize();
  file.open(platform::bin_file::can_read | platform::bin_file::can_seek, fileSize);

  // Zero-filled, so a file shorter than four bytes is still compared against defined values.
  uint8_t start[4] = {};
  file.peek(start, 4);
  const uint32_t v = LoadBE32(start);
  platform::mpeg_split_stream split;
  // Declared out here because source may point into it until decoding ends.
  std::unique_ptr<platform::bin_file> range;
  platform::bin_file* source = &file;
  // The start code of an MPEG program stream pack, whose audio has to be separated from the other
  // streams.
  if (v == 0x000001BA) {
    if (!split.open(file, platform::mpeg_split_stream::first_audio_stream)) {
      ThrowInvalidFileContents("MPEG stream header error.");
    }
    source = &split;
  } else if (v == FourCC("RIFF")) {
    range = FindWaveData(file);
    source = range.get();
  } else if (v == FourCC("INFO")) {
    // The peek consumed nothing, so the id is read again before the big-endian length that follows
    // it.
    uint32_t id = 0, length = 0;
    if (!file.get32_be(id) || !file.get32_be(length) || !file.skip(length)) ThrowInvalidFileContents(kHeaderError);
  } else if (std::memcmp(start, "ID3", 3) == 0) {
    // The tag size is four 7-bit digits after the 10-byte header's first six.
    uint8_t head[6], digits[4];
    // Digits 0, 0, 2, 1 mean 2 * 128 + 1 = 257 bytes to skip.
    if (!file.read_exact(head, 6) || !file.read_exact(digits, 4) ||
        !file.skip(int64_t{digits[0]} << 21 | int64_t{digits[1]} << 14 | int64_t{digits[2]} << 7 | digits[3])) {
      ThrowInvalidFileContents(kHeaderError);
    }
  } else {
    FindFrameSync(file);
  }

  platform::mpeg_stream_info info;
  if (!platform::probe_mpeg_stream(*source, info)) ThrowInvalidFileContents("Error initializing MPEG decoder.");
  audio.sampleRate = info.sample_rate;
  platform::mpeg_decoder decoder;
  if (!decoder.open(*source, info.sample_rate, info.stereo)) {
    ThrowInvalidFileContents("Error decompressing MPEG stream.");
  }
  audio.bitsPerSample = 16;
  const int32_t channels = info.stereo ? 2 : 1;
  // Two bytes per sample and channel: 4 for stereo, 2 for mono.
  const int64_t frameBytes = 2 * channels;

  // The size estimate from the first frame's bit rate only sets the first
  // capacity: a variable-rate stream is read to its end.
  const int64_t maxBytes = int64_t{std::numeric_limits<int32_t>::max()} * frameBytes;
  int64_t capacity = 1 << 20;
  if (decoder.bitrate() > 0 && fileSize > 0) {
    // With a bitrate() of 128000 and 3840000 bytes this gives 234 + 1 = 235. At 44100 Hz stereo
    // that asks for 41454000 bytes, which the clamp cuts to 8 MiB.
    const int64_t seconds = fileSize * 1000 / (int64_t{decoder.bitrate()} * 128) + 1;
    capacity = std::clamp<int64_t>(seconds * info.sample_rate * frameBytes, capacity, int64_t{8} << 20);
  }
  RawBuffer buffer;
  buffer.Resize(static_cast<std::size_t>(capacity));
  int64_t used = 0;
  for (;;) {
    // Growing a full buffer first keeps the request above 0 bytes; a read of nothing would look
    // like the end of the audio.
    if (used == static_cast<int64_t>(buffer.Size())) {
      if (used >= maxBytes) ThrowInvalidFileContents("Audio data too long.");
      // Doubling keeps the number of copies low. The spare frame beyond maxBytes lets audio of
      // exactly the maximum length reach its end, while longer audio shows up as an excess.
      buffer.Resize(static_cast<std::size_t>(std::min(used * 2, maxBytes + frameBytes)));
    }
    const int64_t got = decoder.read(buffer.Data() + used, static_cast<int64_t>(buffer.Size()) - used);
    if (got < 0) ThrowInvalidFileContents("Error decompressing MPEG stream.");
    if (got == 0) break;
    used += got;
  }
  // Catches audio that ended inside the spare frame.
  if (used > maxBytes) ThrowInvalidFileContents("Audio data too long.");
  // Only the bytes decoded are converted, not the whole capacity.
  ConvertRawSamples(audio, buffer.Data(), used, 16, channels, false);
}
