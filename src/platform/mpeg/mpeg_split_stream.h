#pragma once
// Takes one elementary stream out of an MPEG program stream (MPEG-1 system or
// MPEG-2 program stream): the payload of every packet with the chosen stream
// id, in order, as a plain file. Pack headers, system headers and packets of
// other streams are stepped over; damaged data is skipped up to the next
// start code.

#include "platform/mpeg/bin_file.h"

#include <cstdint>
#include <vector>

namespace vellisant::platform {

class mpeg_split_stream : public bin_file {
 public:
  // The first MPEG audio stream.
  static constexpr int first_audio_stream = 0xC0;

  mpeg_split_stream() = default;

  // The source must sit on a pack header and outlive the splitter, which
  // reads it ahead. False when it does not start with a pack header or holds
  // no packet of the stream.
  bool open(bin_file& source, int stream_id);
  void close();

  int64_t read(void* buffer, int64_t size) override;
  int64_t peek(void* buffer, int64_t size) override;
  // Payload bytes delivered so far.
  int64_t tell() override { return delivered_; }

 private:
  bool next_byte(uint8_t& value);
  bool skip_bytes(int64_t count);
  bool next_start_code(uint8_t& id);
  bool read_pack_header();
  // Demultiplexes until at least `wanted` payload bytes wait or the data end.
  void fill(int64_t wanted);
  // One unit after a start code; false at the end of the data.
  bool handle_unit(uint8_t id);
  void take_packet(int64_t length);

  bin_file* source_ = nullptr;
  int stream_id_ = 0;
  bool at_end_ = true;
  int64_t delivered_ = 0;

  std::vector<uint8_t> input_;
  std::size_t input_position_ = 0;
  std::size_t input_length_ = 0;

  std::vector<uint8_t> payload_;
  std::size_t payload_position_ = 0;
};

}  // namespace vellisant::platform
