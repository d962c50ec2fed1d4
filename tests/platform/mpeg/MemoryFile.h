/*
 * Reads copy from an owned vector at a single position that read and seek both move. A test can
 * make reads fail from a chosen position on, and can count the reads that returned.
 */
#pragma once
// A bin_file over bytes in memory, seekable or not, for the MPEG layer tests.

#include "platform/mpeg/bin_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vellisant::test {

class MemoryFile : public platform::bin_file {
 public:
  explicit MemoryFile(std::vector<uint8_t> data, bool seekable = true) : data_(std::move(data)) {
    // A stream passes -1 in place of its length, so code under test cannot rely on a size.
    open(can_read | (seekable ? can_seek : 0), seekable ? static_cast<int64_t>(data_.size()) : -1);
  }
  int64_t read(void* buffer, int64_t size) override {
    // Only the start position is checked: a read that begins before throwAt_ may still return
    // bytes beyond it.
    if (throwAt_ >= 0 && position_ >= throwAt_) throw std::runtime_error("read failed");
    const int64_t count = std::max<int64_t>(0, std::min<int64_t>(size, static_cast<int64_t>(data_.size()) - position_));
    if (count > 0) std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(count));
    position_ += count;
    ++reads_;
    return count;
  }
  int64_t seek(int64_t position) override {
    // On a stream the position stays put, and the caller learns that from the returned value.
    if (seekable()) position_ = std::clamp<int64_t>(position, 0, static_cast<int64_t>(data_.size()));
    return position_;
  }
  int64_t tell() override { return position_; }

  // Reads at or after this position throw.
  void ThrowFrom(int64_t position) { throwAt_ = position; }
  int Reads() const { return reads_; }

 private:
  std::vector<uint8_t> data_;
  int64_t position_ = 0;
  int64_t throwAt_ = -1;
  int reads_ = 0;
};

}  // namespace vellisant::test
