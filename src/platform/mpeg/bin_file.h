#pragma once
// A readable (and optionally seekable) byte file as the MPEG layer sees it:
// the program's own stream adapter derives from it, and so do the sub-range
// view, the program-stream splitter and the decoder, so each of them can be
// the source of the next.
//
// Sizes and positions are 64-bit byte counts. read returns fewer bytes than
// asked for only at the end of the data; the helpers below answer false
// when they cannot get every byte they need. A subclass may throw from its
// operations; the layer passes the exception on unchanged.

#include <cstdint>

namespace vellisant::platform {

class bin_file {
 public:
  // Capabilities given to open().
  static constexpr int can_read = 1;
  static constexpr int can_seek = 2;

  bin_file() = default;
  bin_file(const bin_file&) = delete;
  bin_file& operator=(const bin_file&) = delete;
  virtual ~bin_file();

  // Up to size bytes at the position; the count read (0 at the end).
  virtual int64_t read(void* buffer, int64_t size) = 0;
  // Like read, but the position stays where it was. The default peeks by
  // reading and seeking back, so it needs can_seek.
  virtual int64_t peek(void* buffer, int64_t size);
  // Moves to an absolute position; returns the position afterwards (the old
  // one when the file cannot seek).
  virtual int64_t seek(int64_t position);
  // The position, counted from the start of the file.
  virtual int64_t tell() = 0;
  // The length given to open (or the subclass's own); -1 when unknown.
  virtual int64_t length() const { return length_; }

  void open(int capabilities, int64_t length) {
    capabilities_ = capabilities;
    length_ = length;
  }
  bool seekable() const { return (capabilities_ & can_seek) != 0; }

  // All of size bytes, or false.
  bool read_exact(void* buffer, int64_t size);
  // Moves forward by count bytes (count >= 0): by seeking when the file can,
  // by reading otherwise. False when the data end first.
  bool skip(int64_t count);
  bool get8(uint8_t& value);
  bool get16_be(uint16_t& value);
  bool get32_be(uint32_t& value);
  bool get16_le(uint16_t& value);
  bool get32_le(uint32_t& value);

 protected:
  int capabilities_ = 0;
  int64_t length_ = -1;
};

// The bytes [start, start + length) of a parent file as a file of their own,
// positions counted from start. The range is cut at the parent's end when
// the parent knows its length. The parent must outlive the view; the view
// seeks the parent before it reads when the parent can seek, otherwise it
// expects the parent to sit at start when it is first read.
class sub_range_file : public bin_file {
 public:
  sub_range_file(bin_file& parent, int64_t start, int64_t length);

  int64_t read(void* buffer, int64_t size) override;
  int64_t peek(void* buffer, int64_t size) override;
  int64_t seek(int64_t position) override;
  int64_t tell() override { return position_; }

 private:
  bool place_parent();

  bin_file& parent_;
  int64_t start_;
  int64_t position_ = 0;
};

}  // namespace vellisant::platform
