#pragma once
// Small helpers for the stream tests: a stream that has only what the base
// class needs (read, write, position, size) and counts its calls, and
// conversions between MString and std types.

#include "foundation/MException.h"
#include "foundation/MString.h"
#include "streams/MEncoding.h"
#include "streams/MStream.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace streams_test {

inline std::u16string U16(const MString& text) {
  std::u16string units;
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    units.push_back(text.GetChar(i));
  }
  return units;
}

inline MString Wide(const std::u16string& units) { return MString(units.data(), static_cast<int32_t>(units.size())); }

inline std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Only the operations a minimal stream provides; the rest is the base's.
class VectorStream : public MStream {
 public:
  explicit VectorStream(std::vector<uint8_t> data = {}) : data_(std::move(data)) {}

  void Write(const uint8_t* data, int32_t count) override {
    ++writes;
    writeSizes.push_back(count);
    data_.insert(data_.end(), data, data + count);
  }
  int32_t Read(uint8_t* buffer, int32_t count) override {
    ++reads;
    int32_t n = 0;
    while (n < count && position_ < data_.size()) {
      buffer[n++] = data_[position_++];
    }
    return n;
  }
  int64_t GetPosition() override { return static_cast<int64_t>(position_); }
  int64_t GetSize() override { return static_cast<int64_t>(data_.size()); }

  const std::vector<uint8_t>& Data() const { return data_; }
  std::string Text() const { return std::string(data_.begin(), data_.end()); }

  int reads = 0;
  int writes = 0;
  std::vector<int32_t> writeSizes;

 private:
  std::vector<uint8_t> data_;
  size_t position_ = 0;
};

// Runs body and expects an MException with this code and message.
template <class Body>
void ExpectFailure(Body&& body, int32_t code, const std::string& message) {
  try {
    body();
    ADD_FAILURE() << "no exception, expected \"" << message << "\"";
  } catch (const MException& e) {
    EXPECT_EQ(e.GetCode(), code) << message;
    EXPECT_EQ(ToUTF8String(e.GetMessage()), message);
  }
}

}  // namespace streams_test
