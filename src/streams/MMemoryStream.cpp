/*
 * Keeps a growable run of bytes in a reference-counted block and reads and writes it through one
 * shared position. Two rules hold between calls: buffer_ is never null, and 0 <= position_ <=
 * size_ <= capacity. Write first makes the block its own through MakePrivate, then grows it, so
 * holders of a reference from GetSharedBuffer keep seeing the old bytes. Methods that swap the
 * block obtain the new one before releasing the old.
 */
#include "streams/MMemoryStream.h"

#include <cstring>
#include <limits>

namespace {

MSharedBuffer* NewEmptyBuffer() {
  MSharedBuffer* buffer = MSharedBuffer::Create(0);
  if (buffer == nullptr) {
    ThrowStreamOutOfMemory();
  }
  return buffer;
}

}  // namespace

MMemoryStream::MMemoryStream() : buffer_(NewEmptyBuffer()) {}

MMemoryStream::~MMemoryStream() { buffer_->Release(); }

void MMemoryStream::TakeEmptyBuffer() {
  // Creation can throw, so it comes before the release: on failure the stream still has its old
  // buffer, size and position.
  MSharedBuffer* fresh = NewEmptyBuffer();
  buffer_->Release();
  buffer_ = fresh;
  size_ = 0;
  position_ = 0;
}

// Copy on write: a buffer others hold a reference to is never changed.
void MMemoryStream::MakePrivate() {
  if (buffer_->GetRefCount() <= 1) {
    return;
  }
  uint32_t capacity = buffer_->GetSize();
  MSharedBuffer* copy = MSharedBuffer::Create(capacity);
  if (copy == nullptr) {
    ThrowStreamOutOfMemory();
  }
  if (capacity > 0) {
    std::memcpy(copy->GetData(), buffer_->GetData(), capacity);
  }
  buffer_->Release();
  buffer_ = copy;
}

void MMemoryStream::Write(const uint8_t* data, int32_t count) {
  if (count <= 0) {
    return;
  }
  // The sum is taken in 64 bits because position and count can together exceed int32_t, the type
  // that size_ and position_ are kept in.
  int64_t end = int64_t{position_} + count;
  if (end > std::numeric_limits<int32_t>::max()) {
    ThrowStreamOutOfMemory();
  }
  // This has to precede the capacity check and the copy, since both Reallocate and memcpy change
  // the block in place.
  MakePrivate();
  int64_t needed = end > size_ ? end : size_;
  int64_t capacity = buffer_->GetSize();
  if (needed > capacity) {
    if (capacity == 0) {
      capacity = needed;
    } else {
      // With a capacity of 10 and 25 bytes needed this goes 10, 20, 40. If doubling passes the
      // int32_t limit, the exact need is used, which was checked above to fit.
      while (capacity < needed) {
        capacity *= 2;
      }
      if (capacity > std::numeric_limits<int32_t>::max()) {
        capacity = needed;
      }
    }
    if (!buffer_->Reallocate(static_cast<uint32_t>(capacity))) {
      ThrowStreamOutOfMemory();
    }
  }
  std::memcpy(buffer_->GetData() + position_, data, static_cast<size_t>(count));
  position_ = static_cast<int32_t>(end);
  if (position_ > size_) {
    size_ = position_;
  }
}

int32_t MMemoryStream::Read(uint8_t* buffer, int32_t count) {
  if (count <= 0) {
    return 0;
  }
  int32_t n = count;
  // With size 10 and position 8, a request for 5 returns 2. As the position never passes the size,
  // n cannot become negative; at the end it is 0.
  if (int64_t{position_} + count > size_) {
    n = size_ - position_;
  }
  if (n > 0) {
    std::memcpy(buffer, buffer_->GetData() + position_, static_cast<size_t>(n));
    position_ += n;
  }
  return n;
}

int32_t MMemoryStream::ReadLine(char* buffer, int32_t size) {
  if (position_ >= size_) {
    if (size >= 1) {
      buffer[0] = 0;
    }
    return kLineAtEnd;
  }
  if (size <= 1) {
    if (size == 1) {
      buffer[0] = 0;
    }
    return kLineCut;
  }
  const uint8_t* data = buffer_->GetData();
  int32_t stored = 0;
  int32_t at = position_;
  while (at < size_) {
    uint8_t byte = data[at++];
    if (byte == 10) {
      break;
    }
    if (byte == 13) {
      continue;
    }
    buffer[stored++] = static_cast<char>(byte);
    // One place stays reserved for the terminator. With size 4 and the data "abc" LF, this call
    // returns "abc" as cut without looking at the LF; the next call consumes it and returns an
    // empty, complete piece, so joined pieces still form the line.
    if (size - stored == 1) {
      buffer[stored] = 0;
      position_ = at;
      return kLineCut;
    }
  }
  buffer[stored] = 0;
  position_ = at;
  return kLineComplete;
}

void MMemoryStream::Seek(int64_t offset, int32_t origin) {
  int64_t target;
  switch (origin) {
    case kFromBeginning:
      target = offset;
      break;
    case kFromCurrent:
      target = position_ + offset;
      break;
    case kFromEnd:
      target = size_ + offset;
      break;
    default:
      ThrowStreamError("Invalid seek origin.", MException::CodeInvalidSeekOrigin);
  }
  // Clamping keeps the position within the data, which Read, Write and GetCurrentData rely on for
  // their pointer arithmetic.
  position_ = target < 0 ? 0 : (target > size_ ? size_ : static_cast<int32_t>(target));
}

int64_t MMemoryStream::GetPosition() { return position_; }

void MMemoryStream::Flush() {}

bool MMemoryStream::IsEnd() { return position_ >= size_; }

int64_t MMemoryStream::GetSize() { return size_; }

bool MMemoryStream::IsOpen() { return true; }

uint8_t* MMemoryStream::GetCurrentData() { return buffer_->GetData() + position_; }

void MMemoryStream::Clear() { TakeEmptyBuffer(); }

void MMemoryStream::AttachBuffer(uint8_t* data, int32_t size) {
  if (size < 0) {
    size = 0;
  }
  MSharedBuffer* attached = MSharedBuffer::CreateNotOwned(data, static_cast<uint32_t>(size));
  if (attached == nullptr) {
    ThrowStreamOutOfMemory();
  }
  buffer_->Release();
  buffer_ = attached;
  size_ = size;
  position_ = 0;
}

void MMemoryStream::SetSharedBuffer(MSharedBuffer* buffer) {
  if (buffer == nullptr) {
    TakeEmptyBuffer();
    return;
  }
  // The new reference is taken first, so passing the buffer the stream already holds cannot drop
  // its last reference in between.
  buffer->AddRef();
  buffer_->Release();
  buffer_ = buffer;
  uint32_t bytes = buffer->GetSize();
  size_ = bytes > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                             : static_cast<int32_t>(bytes);
  position_ = 0;
}

MSharedBuffer* MMemoryStream::GetSharedBuffer() {
  buffer_->AddRef();
  return buffer_;
}

void MMemoryStream::ReleaseSharedBuffer(MSharedBuffer*& buffer) {
  if (buffer != nullptr) {
    buffer->Release();
    buffer = nullptr;
  }
}

void MMemoryStream::Compact() {
  if (size_ == 0) {
    TakeEmptyBuffer();
    return;
  }
  if (buffer_->GetSize() != static_cast<uint32_t>(size_)) {
    // Other holders must not see their block shrink, so a shared one is copied before it is cut to
    // size.
    MakePrivate();
    if (!buffer_->Reallocate(static_cast<uint32_t>(size_))) {
      ThrowStreamOutOfMemory();
    }
  }
}
