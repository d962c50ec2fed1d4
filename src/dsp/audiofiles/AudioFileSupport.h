#pragma once
// What the audio-file readers share: their error texts, exact reads and a
// raw byte buffer from the framework's heap (so running out of memory is an
// MException like every other reader failure).

#include <cstddef>
#include <cstdint>

class MStream;

namespace audiofiles {

// "Invalid file contents. " followed by the detail, each translated; code 256.
[[noreturn]] void ThrowInvalidFileContents(const char* detail);
// The detail alone, translated; code 256.
[[noreturn]] void ThrowAudioFileError(const char* detail);

// Reads exactly count bytes in as many reads as the stream needs; false when
// the data end first.
bool ReadFully(MStream& stream, void* buffer, int64_t count);
// The same, failing with the stream's read error.
void ReadRequired(MStream& stream, void* buffer, int64_t count);
// Bytes from the position to the end; INT64_MAX when the stream cannot say.
int64_t RemainingBytes(MStream& stream);

uint16_t LoadLE16(const uint8_t* p);
uint32_t LoadLE32(const uint8_t* p);
uint16_t LoadBE16(const uint8_t* p);
uint32_t LoadBE32(const uint8_t* p);

class RawBuffer {
 public:
  RawBuffer() = default;
  ~RawBuffer() { Free(); }
  RawBuffer(const RawBuffer&) = delete;
  RawBuffer& operator=(const RawBuffer&) = delete;

  // Keeps the first min(old, new) bytes.
  void Resize(std::size_t size);
  void Free() noexcept;
  uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace audiofiles
