#pragma once
// The growable byte stream in memory. Its bytes live in a reference-counted
// MSharedBuffer, so they can be handed out without copying and a stream can
// read a block that belongs to someone else.

#include "foundation/MSharedBuffer.h"
#include "streams/MStream.h"

#include <cstdint>

class MMemoryStream : public MStream {
 public:
  MMemoryStream();
  ~MMemoryStream() override;
  MMemoryStream(const MMemoryStream&) = delete;
  MMemoryStream& operator=(const MMemoryStream&) = delete;

  // Copies in at the position; the capacity grows to exactly what the first
  // write needs, then doubles.
  void Write(const uint8_t* data, int32_t count) override;
  int32_t Read(uint8_t* buffer, int32_t count) override;
  // Unlike the base reader, a 0 byte is stored, not a line end.
  int32_t ReadLine(char* buffer, int32_t size) override;
  void Seek(int64_t offset, int32_t origin) override;  // clamped to [0, size]
  int64_t GetPosition() override;
  void Flush() override;
  bool IsEnd() override;
  int64_t GetSize() override;
  bool IsOpen() override;
  // Data byte at the position, for reading in place.
  virtual uint8_t* GetCurrentData();

  // Drops the buffer and takes a new empty one.
  void Clear();
  // Reads (and writes within) bytes the caller keeps alive; the stream never
  // frees them. A write past their end moves the data to an owned block.
  void AttachBuffer(uint8_t* data, int32_t size);
  // Takes a reference on buffer; the data are all of its bytes.
  void SetSharedBuffer(MSharedBuffer* buffer);
  // The buffer with one more reference, owned by the caller. Its size is the
  // capacity; call Compact first to make it the data length.
  MSharedBuffer* GetSharedBuffer();
  // Drops one reference and nulls the pointer; null is left alone.
  static void ReleaseSharedBuffer(MSharedBuffer*& buffer);
  // Makes the capacity equal to the size.
  void Compact();

  int32_t GetCapacity() const { return static_cast<int32_t>(buffer_->GetSize()); }

 private:
  void MakePrivate();
  void TakeEmptyBuffer();

  MSharedBuffer* buffer_ = nullptr;
  int32_t size_ = 0;
  int32_t position_ = 0;
};
