/*
 * Supplies the readers with translated errors, reads that complete or fail, byte-order loads and a
 * growable heap buffer. ReadRequired builds on ReadFully and turns a short read into an exception,
 * while ReadFully leaves the choice of error to its caller.
 */
#include "dsp/audiofiles/AudioFileSupport.h"

#include "foundation/MException.h"
#include "foundation/MMemoryFunctions.h"
#include "foundation/MTranslationTable.h"
#include "streams/MStream.h"

#include <algorithm>
#include <limits>

namespace audiofiles {

void ThrowInvalidFileContents(const char* detail) {
  throw MException(TranslateText("Invalid file contents. ") + TranslateText(detail), MException::CodeDataReadWrite);
}

void ThrowAudioFileError(const char* detail) { throw MException(TranslateText(detail), MException::CodeDataReadWrite); }

bool ReadFully(MStream& stream, void* buffer, int64_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    // MStream::Read takes a 32-bit count, so larger requests are split into pieces.
    const int32_t piece = static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
    const int32_t got = stream.Read(out, piece);
    if (got <= 0) return false;
    out += got;
    count -= got;
  }
  return true;
}

void ReadRequired(MStream& stream, void* buffer, int64_t count) {
  if (!ReadFully(stream, buffer, count)) ThrowStreamReadError();
}

int64_t RemainingBytes(MStream& stream) {
  try {
    return std::max<int64_t>(stream.GetSize() - stream.GetPosition(), 0);
  } catch (const MException&) {
    // The largest value lets a caller's size check pass, leaving the read itself to find the end.
    return std::numeric_limits<int64_t>::max();
  }
}

uint16_t LoadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t LoadLE32(const uint8_t* p) {
  // Widening each byte before the shift keeps a top byte of 0x80 or more out of the sign bit of an
  // int.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t LoadBE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t LoadBE32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

void RawBuffer::Resize(std::size_t size) {
  if (size == size_) return;
  if (size == 0) {
    Free();
    return;
  }
  // If this throws, data_ and size_ still describe the old block.
  data_ = static_cast<uint8_t*>(MMemoryFunctions::Realloc(data_, size));
  size_ = size;
}

void RawBuffer::Free() noexcept {
  if (data_ != nullptr) {
    // Free runs in the destructor and is noexcept, so an escaping exception would end the program.
    try {
      MMemoryFunctions::Free(data_);
    } catch (...) {
    }
  }
  data_ = nullptr;
  size_ = 0;
}

}  // namespace audiofiles
