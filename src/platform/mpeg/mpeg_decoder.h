#pragma once
// MPEG-1/2/2.5 audio, Layers I to III: the frame-header probe and the decoder
// (over libmpg123), both reading a bin_file. The decoder is itself a file:
// reading it gives interleaved 16-bit samples in the machine's byte order.

#include "platform/mpeg/bin_file.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <sys/types.h>

struct mpg123_handle_struct;

namespace vellisant::platform {

// One frame header, taken apart.
struct mpeg_frame_header {
  int version = 0;       // 1 MPEG-1, 2 MPEG-2, 25 MPEG-2.5
  int layer = 0;         // 1 to 3
  int bitrate = 0;       // bits per second; 0 for a free-format stream
  int sample_rate = 0;   // Hz
  int channel_mode = 0;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
  int frame_length = 0;  // bytes, padding included; 0 for free format
};

// False for anything that is not a valid header (no sync, reserved version,
// layer, bit-rate or sample-rate codes).
bool parse_mpeg_frame_header(uint32_t header, mpeg_frame_header& out);

// What the probe reports of a stream.
struct mpeg_stream_info {
  int sample_rate = 0;  // Hz
  bool stereo = false;  // any mode but mono
  int bitrate = 0;      // bits per second of the first frame; 0 for free format
  int layer = 0;
  int version = 0;
};

// Bytes the probe looks ahead and the decoder resyncs over.
constexpr int64_t mpeg_probe_window = 65536;

// Looks (with peek, so the position stays) for the first frame header within
// the window whose successor sits where its length says, or that ends the
// data. False when there is none.
bool probe_mpeg_stream(bin_file& source, mpeg_stream_info& info);

class mpeg_decoder : public bin_file {
 public:
  mpeg_decoder() = default;
  ~mpeg_decoder() override;

  // Opens over source (which must outlive the decoder) for 16-bit output at
  // sample_rate, two channels when stereo, one otherwise; frames of another
  // shape are converted to it. Reads up to the first decoded frame; false
  // when there is none. What the source throws passes on.
  bool open(bin_file& source, int sample_rate, bool stereo);
  void close();

  // Decoded bytes, fewer only at the end of the stream; -1 when the decoder
  // failed (what it decoded before that has been delivered). A source that
  // threw rethrows here.
  int64_t read(void* buffer, int64_t size) override;
  int64_t tell() override { return delivered_; }

  // Of the first frame, in bits per second (0 for free format).
  int bitrate() const { return bitrate_; }

 private:
  static ssize_t read_callback(void* self, void* buffer, std::size_t size);
  static off_t seek_callback(void* self, off_t offset, int whence);
  void rethrow_source_error();

  mpg123_handle_struct* handle_ = nullptr;
  bin_file* source_ = nullptr;
  std::exception_ptr source_error_;
  int64_t delivered_ = 0;
  int bitrate_ = 0;
  bool at_end_ = true;
  bool failed_ = false;
};

}  // namespace vellisant::platform
