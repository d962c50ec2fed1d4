#include "platform/mpeg/bin_file.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vellisant::platform {

bin_file::~bin_file() = default;

int64_t bin_file::peek(void* buffer, int64_t size) {
  if (!seekable() || size <= 0) return 0;
  const int64_t at = tell();
  const int64_t got = read(buffer, size);
  seek(at);
  return got;
}

int64_t bin_file::seek(int64_t /*position*/) { return tell(); }

bool bin_file::read_exact(void* buffer, int64_t size) {
  if (size < 0) return false;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < size) {
    const int64_t got = read(out + done, size - done);
    if (got <= 0) return false;
    done += got;
  }
  return true;
}

bool bin_file::skip(int64_t count) {
  if (count < 0) return false;
  if (count == 0) return true;
  if (seekable()) {
    const int64_t at = tell();
    if (at < 0 || count > std::numeric_limits<int64_t>::max() - at) return false;
    const int64_t target = at + count;
    if (length_ >= 0 && target > length_) {
      seek(length_);
      return false;
    }
    return seek(target) == target;
  }
  uint8_t scratch[4096];
  while (count > 0) {
    const int64_t piece = std::min<int64_t>(count, sizeof scratch);
    const int64_t got = read(scratch, piece);
    if (got <= 0) return false;
    count -= got;
  }
  return true;
}

bool bin_file::get8(uint8_t& value) { return read_exact(&value, 1); }

bool bin_file::get16_be(uint16_t& value) {
  uint8_t b[2];
  if (!read_exact(b, 2)) return false;
  value = static_cast<uint16_t>(b[0] << 8 | b[1]);
  return true;
}

bool bin_file::get32_be(uint32_t& value) {
  uint8_t b[4];
  if (!read_exact(b, 4)) return false;
  value = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
  return true;
}

bool bin_file::get16_le(uint16_t& value) {
  uint8_t b[2];
  if (!read_exact(b, 2)) return false;
  value = static_cast<uint16_t>(b[1] << 8 | b[0]);
  return true;
}

bool bin_file::get32_le(uint32_t& value) {
  uint8_t b[4];
  if (!read_exact(b, 4)) return false;
  value = uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | b[0];
  return true;
}

sub_range_file::sub_range_file(bin_file& parent, int64_t start, int64_t length)
    : parent_(parent), start_(std::max<int64_t>(start, 0)) {
  int64_t usable = std::max<int64_t>(length, 0);
  const int64_t parent_length = parent.length();
  if (parent_length >= 0) usable = std::min(usable, std::max<int64_t>(parent_length - start_, 0));
  open(can_read | (parent.seekable() ? can_seek : 0), usable);
}

bool sub_range_file::place_parent() {
  const int64_t wanted = start_ + position_;
  if (parent_.tell() == wanted) return true;
  return parent_.seekable() && parent_.seek(wanted) == wanted;
}

int64_t sub_range_file::read(void* buffer, int64_t size) {
  const int64_t count = std::min(size, length_ - position_);
  if (count <= 0 || !place_parent()) return 0;
  const int64_t got = parent_.read(buffer, count);
  if (got > 0) position_ += got;
  return std::max<int64_t>(got, 0);
}

int64_t sub_range_file::peek(void* buffer, int64_t size) {
  const int64_t count = std::min(size, length_ - position_);
  if (count <= 0 || !place_parent()) return 0;
  return std::max<int64_t>(parent_.peek(buffer, count), 0);
}

int64_t sub_range_file::seek(int64_t position) {
  if (seekable()) position_ = std::clamp<int64_t>(position, 0, length_);
  return position_;
}

}  // namespace vellisant::platform
