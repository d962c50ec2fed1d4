/*
 * Recognises MPEG audio by its frame headers and decodes it through libmpg123 into 16-bit samples.
 * The probe only peeks at the source, so decoding can start from the same position afterwards.
 * Decoding is driven by the reader: read asks the library for output, and the library calls back
 * for compressed bytes from the source. An exception from the source is held in the object while
 * the library unwinds. A failed open or a source exception leaves the decoder closed.
 */
#include "platform/mpeg/mpeg_decoder.h"

#include <algorithm>
#include <mpg123.h>
#include <mutex>
#include <vector>

namespace vellisant::platform {

namespace {

// Indexed by version group, layer less one and the header's four-bit code. Code 0 marks free
// format; code 15 must be refused before the lookup, because the rows end at 14.
constexpr int kBitrates[2][3][15] = {
    // MPEG-1, Layers I, II, III (kbit/s)
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    // MPEG-2 and 2.5
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
constexpr int kSampleRates[3] = {44100, 48000, 32000};

// The longest frame of any layer and rate (Layer II, MPEG-2.5, 160 kbit/s at
// 8 kHz) with its padding slot, and the header after it.
constexpr int64_t kLongestFrame = 2881 + 4;

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Bit rate, padding and channel mode are left out, since they may change between frames of one
// stream.
bool SameStream(const mpeg_frame_header& a, const mpeg_frame_header& b) {
  return a.version == b.version && a.layer == b.layer && a.sample_rate == b.sample_rate;
}

void InitialiseLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

}  // namespace

// Writes out only on success. For example, 0xFFFB9064 gives MPEG-1, Layer III, bit-rate code 9
// (128 kbit/s), 44100 Hz and joint stereo; 144 * 128000 / 44100 truncates to a frame of 417 bytes.
bool parse_mpeg_frame_header(uint32_t header, mpeg_frame_header& out) {
  if ((header & 0xFFE00000u) != 0xFFE00000u) return false;
  const unsigned version_bits = header >> 19 & 3;
  const unsigned layer_bits = header >> 17 & 3;
  const unsigned bitrate_index = header >> 12 & 15;
  const unsigned rate_index = header >> 10 & 3;
  if (version_bits == 1 || layer_bits == 0 || bitrate_index == 15 || rate_index == 3) return false;
  mpeg_frame_header h;
  h.version = version_bits == 3 ? 1 : version_bits == 2 ? 2 : 25;
  h.layer = 4 - static_cast<int>(layer_bits);
  h.bitrate = kBitrates[h.version == 1 ? 0 : 1][h.layer - 1][bitrate_index] * 1000;
  // MPEG-2 halves the MPEG-1 rates and MPEG-2.5 quarters them: 44100 becomes 22050 or 11025.
  h.sample_rate = kSampleRates[rate_index] >> (h.version == 1 ? 0 : h.version == 2 ? 1 : 2);
  h.channel_mode = static_cast<int>(header >> 6 & 3);
  const int padding = static_cast<int>(header >> 9 & 1);
  if (h.bitrate > 0) {
    if (h.layer == 1) {
      h.frame_length = (12 * h.bitrate / h.sample_rate + padding) * 4;
    } else {
      // Layer III frames of MPEG-2 and 2.5 hold half as many samples, hence half the factor.
      const int factor = h.layer == 3 && h.version != 1 ? 72 : 144;
      h.frame_length = factor * h.bitrate / h.sample_rate + padding;
    }
  }
  out = h;
  return true;
}

bool probe_mpeg_stream(bin_file& source, mpeg_stream_info& info) {
  // The extra room lets a header at the very last offset be checked too: 65536 + 2881 + 4 is
  // exactly the buffer size.
  std::vector<uint8_t> data(static_cast<std::size_t>(mpeg_probe_window + kLongestFrame));
  const int64_t wanted = static_cast<int64_t>(data.size());
  const int64_t got = std::max<int64_t>(source.peek(data.data(), wanted), 0);
  const bool data_ended = got < wanted;
  // With fewer than four bytes this is negative and the loop never runs, so no header is read past
  // the data.
  const int64_t last = std::min(got - 4, mpeg_probe_window);
  for (int64_t at = 0; at <= last; ++at) {
    mpeg_frame_header h;
    if (!parse_mpeg_frame_header(BigEndian32(&data[static_cast<std::size_t>(at)]), h)) continue;
    bool confirmed = false;
    if (h.frame_length > 0) {
      const int64_t next = at + h.frame_length;
      mpeg_frame_header n;
      if (next + 4 <= got) {
        confirmed = parse_mpeg_frame_header(BigEndian32(&data[static_cast<std::size_t>(next)]), n) && SameStream(h, n);
      } else {
        // The successor would lie beyond the bytes peeked, which is accepted only when the source
        // itself ran out there.
        confirmed = data_ended;
      }
    } else {
      // Free format: the next header of the same stream, wherever it is.
      for (int64_t next = at + 4; next + 4 <= got && !confirmed; ++next) {
        mpeg_frame_header n;
        confirmed = parse_mpeg_frame_header(BigEndian32(&data[static_cast<std::size_t>(next)]), n) &&
                    SameStream(h, n) && n.bitrate == 0;
      }
    }
    if (!confirmed) continue;
    info.sample_rate = h.sample_rate;
    info.stereo = h.channel_mode != 3;
    info.bitrate = h.bitrate;
    info.layer = h.layer;
    info.version = h.version;
    return true;
  }
  return false;
}

mpeg_decoder::~mpeg_decoder() { close(); }

ssize_t mpeg_decoder::read_callback(void* self, void* buffer, std::size_t size) {
  auto* decoder = static_cast<mpeg_decoder*>(self);
  // No exception may cross the library; it is kept and thrown again once the
  // library has returned.
  try {
    const int64_t got = decoder->source_->read(buffer, static_cast<int64_t>(size));
    return static_cast<ssize_t>(std::max<int64_t>(got, 0));
  } catch (...) {
    decoder->source_error_ = std::current_exception();
    return -1;
  }
}

off_t mpeg_decoder::seek_callback(void* /*self*/, off_t /*offset*/, int /*whence*/) {
  return -1;  // decoded as a stream, front to back
}

// Must run after each library call that can read the source. The exception is copied out first
// because close() clears the member.
void mpeg_decoder::rethrow_source_error() {
  if (source_error_) {
    std::exception_ptr error = source_error_;
    source_error_ = nullptr;
    close();
    std::rethrow_exception(error);
  }
}

bool mpeg_decoder::open(bin_file& source, int sample_rate, bool stereo) {
  close();
  if (sample_rate <= 0) return false;
  InitialiseLibrary();
  int error = MPG123_OK;
  handle_ = mpg123_new(nullptr, &error);
  if (handle_ == nullptr) return false;
  source_ = &source;
  const long flags = MPG123_QUIET | (stereo ? MPG123_FORCE_STEREO : MPG123_MONO_MIX);
  const int channels = stereo ? MPG123_STEREO : MPG123_MONO;
  // Clearing the format list and then allowing a single format makes that the only output the
  // library may choose. The reader callbacks have to be in place before the handle is opened.
  bool ready = mpg123_param(handle_, MPG123_ADD_FLAGS, flags, 0) == MPG123_OK &&
               mpg123_param(handle_, MPG123_RESYNC_LIMIT, static_cast<long>(mpeg_probe_window), 0) == MPG123_OK &&
               mpg123_format_none(handle_) == MPG123_OK &&
               mpg123_format(handle_, sample_rate, channels, MPG123_ENC_SIGNED_16) == MPG123_OK &&
               mpg123_replace_reader_handle(handle_, &read_callback, &seek_callback, nullptr) == MPG123_OK &&
               mpg123_open_handle(handle_, this) == MPG123_OK;
  long rate = 0;
  int channel_count = 0, encoding = 0;
  ready = ready && mpg123_getformat(handle_, &rate, &channel_count, &encoding) == MPG123_OK;
  // Comes before the check below, whose close() would discard the exception and turn it into a
  // plain false.
  rethrow_source_error();
  if (!ready || rate != sample_rate || channel_count != (stereo ? 2 : 1) || encoding != MPG123_ENC_SIGNED_16) {
    close();
    return false;
  }
  mpg123_frameinfo2 frame{};
  if (mpg123_info2(handle_, &frame) == MPG123_OK) bitrate_ = frame.bitrate * 1000;
  at_end_ = false;
  // Capabilities without can_seek and a length of -1 tell users that this file only runs forward.
  bin_file::open(can_read, -1);
  return true;
}

void mpeg_decoder::close() {
  if (handle_ != nullptr) {
    mpg123_close(handle_);
    mpg123_delete(handle_);
    handle_ = nullptr;
  }
  source_ = nullptr;
  source_error_ = nullptr;
  delivered_ = 0;
  bitrate_ = 0;
  at_end_ = true;
  failed_ = false;
  bin_file::open(0, -1);
}

int64_t mpeg_decoder::read(void* buffer, int64_t size) {
  if (failed_) return -1;
  if (handle_ == nullptr || at_end_ || size <= 0) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  int64_t done = 0;
  while (done < size && !at_end_) {
    std::size_t got = 0;
    const int result = mpg123_read(handle_, out + done, static_cast<std::size_t>(size - done), &got);
    // Counted before the result is looked at, because the library can hand over bytes together
    // with an end or error code.
    done += static_cast<int64_t>(got);
    rethrow_source_error();
    if (result == MPG123_OK || result == MPG123_NEW_FORMAT) continue;
    at_end_ = true;
    // Junk longer than the resync window after the audio ends it, as it ends
    // a player; any other failure is the decoder's.
    if (result != MPG123_DONE && mpg123_errcode(handle_) != MPG123_RESYNC_FAIL) failed_ = true;
  }
  delivered_ += done;
  // A failure after some output is reported by the next call, so the decoded bytes reach the
  // caller first.
  if (done == 0 && failed_) return -1;
  return done;
}

}  // namespace vellisant::platform
