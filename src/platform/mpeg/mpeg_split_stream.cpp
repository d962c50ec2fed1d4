/*
 * Extracts the payload of one stream id from an MPEG program stream. Source bytes arrive in blocks
 * in input_; the parser finds start codes there and appends matching payload to payload_, from
 * which read and peek copy. Both buffers keep a position that marks what is already used. Parsing
 * happens on demand through fill, and once it meets the end, at_end_ stays set until the splitter
 * is opened again.
 */
#include "platform/mpeg/mpeg_split_stream.h"

#include <algorithm>
#include <cstring>

namespace vellisant::platform {

namespace {
constexpr std::size_t kInputBlock = 65536;
constexpr uint8_t kPackStart = 0xBA;
constexpr uint8_t kProgramEnd = 0xB9;
constexpr uint8_t kSystemHeader = 0xBB;
}  // namespace

// The pack start code is matched byte by byte instead of searched for, so leading junk makes this
// fail. Even a failed open has consumed bytes of the source.
bool mpeg_split_stream::open(bin_file& source, int stream_id) {
  close();
  source_ = &source;
  stream_id_ = stream_id;
  at_end_ = false;
  input_.resize(kInputBlock);
  uint8_t code[4];
  for (uint8_t& b : code) {
    if (!next_byte(b)) {
      close();
      return false;
    }
  }
  if (code[0] != 0 || code[1] != 0 || code[2] != 1 || code[3] != kPackStart || !read_pack_header()) {
    close();
    return false;
  }
  bin_file::open(can_read, -1);
  // Parses up to the first payload byte, which proves that the stream is present; those bytes stay
  // buffered for the first read.
  fill(1);
  if (payload_.size() - payload_position_ == 0) {
    close();
    return false;
  }
  return true;
}

void mpeg_split_stream::close() {
  source_ = nullptr;
  at_end_ = true;
  delivered_ = 0;
  input_.clear();
  input_position_ = input_length_ = 0;
  payload_.clear();
  payload_position_ = 0;
  bin_file::open(0, -1);
}

// Refills the block only when it is used up. An end and a failed read of the source both give
// false.
bool mpeg_split_stream::next_byte(uint8_t& value) {
  if (input_position_ == input_length_) {
    if (source_ == nullptr) return false;
    const int64_t got = source_->read(input_.data(), static_cast<int64_t>(input_.size()));
    if (got <= 0) return false;
    input_length_ = static_cast<std::size_t>(got);
    input_position_ = 0;
  }
  value = input_[input_position_++];
  return true;
}

bool mpeg_split_stream::skip_bytes(int64_t count) {
  uint8_t b;
  while (count > 0) {
    const std::size_t waiting = input_length_ - input_position_;
    if (waiting > 0) {
      const std::size_t step = static_cast<std::size_t>(std::min<int64_t>(count, static_cast<int64_t>(waiting)));
      input_position_ += step;
      count -= static_cast<int64_t>(step);
    } else {
      // The block is empty here, so next_byte loads a new one and consumes its first byte; the
      // next round skips within it in one step.
      if (!next_byte(b)) return false;
      --count;
    }
  }
  return true;
}

bool mpeg_split_stream::next_start_code(uint8_t& id) {
  // Starting with all ones keeps the window from matching before three real bytes are in. For 00
  // 00 01 C0 it matches at 01, and id becomes C0.
  uint32_t window = 0xFFFFFFFF;
  uint8_t b;
  while (next_byte(b)) {
    window = window << 8 | b;
    if ((window & 0xFFFFFF) == 0x000001) return next_byte(id);
  }
  return false;
}

bool mpeg_split_stream::read_pack_header() {
  uint8_t first;
  if (!next_byte(first)) return false;
  // The top two bits are 01 in the MPEG-2 form. Eight more bytes precede the one whose low three
  // bits give 0 to 7 stuffing bytes.
  if ((first >> 6) == 1) {  // MPEG-2: SCR, mux rate, then stuffing
    if (!skip_bytes(8)) return false;
    uint8_t stuffing;
    if (!next_byte(stuffing)) return false;
    return skip_bytes(stuffing & 7);
  }
  if ((first >> 4) == 2) return skip_bytes(7);  // MPEG-1: SCR and mux rate
  return false;
}

// Returning early on a damaged header is harmless to the parse position: the next start-code
// search resumes from wherever this stopped.
void mpeg_split_stream::take_packet(int64_t length) {
  // The header of a packet in either syntax, bounded by the packet length.
  int64_t left = length;
  auto get = [&](uint8_t& b) { return left-- > 0 && next_byte(b); };
  uint8_t b;
  if (!get(b)) return;
  // The top bits 10 mark the MPEG-2 header. With a length of 100 and header_length 5, the payload
  // is 100 - 3 - 5 = 92 bytes.
  if ((b & 0xC0) == 0x80) {
    uint8_t flags, header_length;
    if (!get(flags) || !get(header_length)) return;
    if (header_length > left) {
      skip_bytes(std::max<int64_t>(left, 0));
      return;
    }
    if (!skip_bytes(header_length)) return;
    left -= header_length;
  } else {
    // MPEG-1 allows up to 16 stuffing bytes of 0xFF; a 17th abandons the packet.
    for (int stuffing = 0; b == 0xFF; ++stuffing) {
      if (stuffing == 16 || !get(b)) return;
    }
    if ((b & 0xC0) == 0x40) {  // buffer scale and size
      uint8_t ignored;
      if (!get(ignored) || !get(b)) return;
    }
    int64_t stamps = 0;
    // The byte in b already begins the time stamp, so 4 bytes remain of one 5-byte stamp, or 9 of
    // two.
    if ((b & 0xF0) == 0x20) {
      stamps = 4;
    } else if ((b & 0xF0) == 0x30) {
      stamps = 9;
    } else if (b != 0x0F) {
      skip_bytes(std::max<int64_t>(left, 0));
      return;
    }
    if (stamps > left) {
      skip_bytes(std::max<int64_t>(left, 0));
      return;
    }
    if (!skip_bytes(stamps)) return;
    left -= stamps;
  }
  if (left <= 0) return;
  // Drops used bytes once they make up half the buffer or more, so the bytes moved never outnumber
  // those dropped and the buffer does not grow with the whole stream.
  if (payload_position_ > 0 && payload_position_ * 2 >= payload_.size()) {
    payload_.erase(payload_.begin(), payload_.begin() + static_cast<std::ptrdiff_t>(payload_position_));
    payload_position_ = 0;
  }
  while (left > 0) {
    if (input_position_ == input_length_) {
      uint8_t first;
      if (!next_byte(first)) return;
      payload_.push_back(first);
      --left;
      continue;
    }
    const std::size_t step =
        static_cast<std::size_t>(std::min<int64_t>(left, static_cast<int64_t>(input_length_ - input_position_)));
    payload_.insert(payload_.end(), input_.begin() + static_cast<std::ptrdiff_t>(input_position_),
                    input_.begin() + static_cast<std::ptrdiff_t>(input_position_ + step));
    input_position_ += step;
    left -= static_cast<int64_t>(step);
  }
}

bool mpeg_split_stream::handle_unit(uint8_t id) {
  if (id == kProgramEnd) return false;
  if (id == kPackStart) {
    read_pack_header();  // a damaged one is left to the start-code search
    return true;
  }
  // Ids below this one carry no length field, so reading one would misplace the parser.
  if (id < kSystemHeader) return true;  // not a unit of a program stream
  uint16_t length = 0;
  uint8_t hi, lo;
  if (!next_byte(hi) || !next_byte(lo)) return false;
  length = static_cast<uint16_t>(hi << 8 | lo);
  if (id == stream_id_) {
    take_packet(length);
  } else {
    // A skip cut short by the end of the data needs no check, as the next start-code search then
    // fails.
    skip_bytes(length);
  }
  return true;
}

// Units without matching payload simply lead to another round. Payload gathered before the end
// remains available after at_end_ is set.
void mpeg_split_stream::fill(int64_t wanted) {
  while (!at_end_ && static_cast<int64_t>(payload_.size() - payload_position_) < wanted) {
    uint8_t id;
    if (!next_start_code(id) || !handle_unit(id)) at_end_ = true;
  }
}

int64_t mpeg_split_stream::read(void* buffer, int64_t size) {
  if (size <= 0) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < size) {
    // Asks for one byte only, so at most about a packet is buffered at a time, whatever the size
    // requested.
    fill(1);
    const std::size_t waiting = payload_.size() - payload_position_;
    if (waiting == 0) break;
    const std::size_t step = static_cast<std::size_t>(std::min<int64_t>(size - done, static_cast<int64_t>(waiting)));
    std::memcpy(out + done, payload_.data() + payload_position_, step);
    payload_position_ += step;
    done += static_cast<int64_t>(step);
  }
  delivered_ += done;
  return done;
}

int64_t mpeg_split_stream::peek(void* buffer, int64_t size) {
  if (size <= 0) return 0;
  // Unlike read, this needs all the bytes at once, so payload_ may grow to the size peeked.
  // Neither the position nor delivered_ moves.
  fill(size);
  const std::size_t step =
      static_cast<std::size_t>(std::min<int64_t>(size, static_cast<int64_t>(payload_.size() - payload_position_)));
  std::memcpy(buffer, payload_.data() + payload_position_, step);
  return static_cast<int64_t>(step);
}

}  // namespace vellisant::platform
