/*
 * Supplies the default behaviour of streams and the text helpers built on it. A subclass overrides
 * the operations it supports; most of the others throw a not-implemented error naming the
 * operation. Line reading, forward seeking, zero filling and whole-text reading work on top of the
 * virtual Read, Write, GetPosition and GetSize, so they serve a subclass as soon as it has those.
 * Text is written as UTF-8 but read back byte by byte with sign extension, without decoding.
 */
#include "streams/MStream.h"

#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "streams/MEncoding.h"

#include <cstring>
#include <string>

namespace {

// Appends 8-bit text the way all 8-bit text is widened: by sign extension.
void AppendWidened(std::u16string& text, const char* bytes, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    // Byte 0x41 stays 0x0041, while 0xE9 becomes 0xFFE9.
    text.push_back(static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(bytes[i]))));
  }
}

void WriteEncoded(MStream& stream, const MString& text, bool lineEnd) {
  // The caller owns the returned buffer, so it is released both after a normal write and when
  // Write throws.
  MSharedBuffer* bytes = EncodeStringUTF8(text, false);
  try {
    if (bytes->GetSize() > 0) {
      stream.Write(bytes->GetData(), static_cast<int32_t>(bytes->GetSize()));
    }
  } catch (...) {
    bytes->Release();
    throw;
  }
  bytes->Release();
  if (lineEnd) {
    const uint8_t lf = 10;
    stream.Write(&lf, 1);
  }
}

}  // namespace

void ThrowStreamError(const MString& message, int32_t code) { throw MException(message, code); }

void ThrowStreamOutOfMemory() { ThrowStreamError(TranslateText(MString("Out of memory.")), MException::CodeGeneral); }

void ThrowStreamReadError() {
  ThrowStreamError("Could not read required data from stream.", MException::CodeDataReadWrite);
}

void ThrowNotImplemented(const char* operation) {
  ThrowStreamError(MStringFormatter::Create("Service \"{0}\" is not implemented.").AddArgument(operation).GetResult(),
                   MException::CodeNotImplemented);
}

MStream::~MStream() = default;

MStream* MStream::GetSubStream() { ThrowNotImplemented("return substream"); }

void MStream::Write(const uint8_t*, int32_t) { ThrowNotImplemented("write to stream"); }

void MStream::WriteZeros(int32_t count) {
  static const uint8_t kZeros[1024] = {};
  while (count > 0) {
    int32_t piece = count < 1024 ? count : 1024;
    Write(kZeros, piece);
    count -= piece;
  }
}

int32_t MStream::Read(uint8_t*, int32_t) { ThrowNotImplemented("read from stream"); }

int32_t MStream::ReadLine(char* buffer, int32_t size) {
  if (size <= 1) {
    if (size == 1) {
      buffer[0] = 0;
    }
    return kLineCut;
  }
  int32_t result = kLineAtEnd;
  int32_t stored = 0;
  // Stops when only the terminator's place is left. A line that exactly fills the buffer is
  // reported as cut, and its line end is consumed by the next call as an empty, complete piece. If
  // the input ends after some characters, they count as a complete line; kLineAtEnd means that
  // nothing was stored.
  while (size - stored > 1) {
    uint8_t byte = 0;
    if (Read(&byte, 1) < 1) {
      buffer[stored] = 0;
      return result;
    }
    if (byte == 0 || byte == 10) {
      buffer[stored] = 0;
      return kLineComplete;
    }
    if (byte == 13) {
      continue;
    }
    buffer[stored++] = static_cast<char>(byte);
    result = kLineComplete;
  }
  buffer[stored] = 0;
  return kLineCut;
}

void MStream::WriteString(const MString& text) { WriteEncoded(*this, text, false); }

void MStream::WriteLine(const MString& text) { WriteEncoded(*this, text, true); }

void MStream::Seek(int64_t offset, int32_t origin) {
  int64_t distance;
  switch (origin) {
    case kFromBeginning:
      distance = offset - GetPosition();
      break;
    case kFromCurrent:
      distance = offset;
      break;
    case kFromEnd:
      // All origins are turned into a distance from the current position. With size 100, position
      // 30 and offset -10 this gives 60, which leads to position 90.
      distance = offset - GetPosition() + GetSize();
      break;
    default:
      ThrowStreamError("Invalid seek origin.", MException::CodeInvalidSeekOrigin);
  }
  if (distance < 0) {
    ThrowNotImplemented("backward seek in a stream");
  }
  uint8_t scratch[1024];
  while (distance > 0) {
    int32_t piece = distance < 1024 ? static_cast<int32_t>(distance) : 1024;
    // Skipping works by reading and discarding, so a seek beyond the end stops quietly at the end.
    if (Read(scratch, piece) < piece) {
      return;
    }
    distance -= piece;
  }
}

int64_t MStream::GetPosition() { ThrowNotImplemented("get stream position"); }

void MStream::Flush() { ThrowNotImplemented("flush stream"); }

bool MStream::IsEnd() { ThrowNotImplemented("end of stream test"); }

void MStream::Truncate() { ThrowNotImplemented("truncate stream"); }

int64_t MStream::GetSize() { ThrowNotImplemented("stream size detection"); }

bool MStream::IsOpen() { return true; }

bool MStream::TryReadLineText(MString& line) {
  std::u16string text;
  char piece[256];
  int32_t status;
  // Long lines arrive in pieces of up to 255 characters, joined until a piece is not marked as
  // cut.
  do {
    status = ReadLine(piece, sizeof(piece));
    AppendWidened(text, piece, static_cast<int32_t>(std::strlen(piece)));
  } while (status == kLineCut);
  line = MString(text.c_str(), static_cast<int32_t>(text.size()));
  // The end of input may be noticed only after a cut piece: a last line of 255 characters without
  // a line end gives kLineCut, then kLineAtEnd. The gathered text still counts as a line.
  return !(status == kLineAtEnd && text.empty());
}

void MStream::ReadLineText(MString& line) {
  if (!TryReadLineText(line)) {
    ThrowStreamError("Could not load a line from stream.", MException::CodeDataReadWrite);
  }
}

MString MStream::ReadAllText(bool rewind) {
  if (rewind) {
    Seek(0, kFromBeginning);
  }
  std::u16string text;
  uint8_t piece[256];
  for (;;) {
    int32_t n = Read(piece, sizeof(piece));
    if (n < 1) {
      break;
    }
    for (int32_t i = 0; i < n; ++i) {
      // Bytes from 0x80 up become 0xFF80 or more and so pass the control character test below.
      // Zero bytes turn into line feeds, tabs and line feeds stay, and other control characters,
      // including CR, are dropped.
      char16_t c = static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(piece[i])));
      if (c == 0) {
        c = 10;
      }
      if (c < 32 && c != 10 && c != 9) {
        continue;
      }
      text.push_back(c);
    }
  }
  return MString(text.c_str(), static_cast<int32_t>(text.size()));
}

void CopyStream(MStream& source, MStream& target) {
  uint8_t piece[4096];
  for (;;) {
    int32_t n = source.Read(piece, sizeof(piece));
    if (n > 0) {
      target.Write(piece, n);
    }
    // A short read is taken as the end, which saves a further call, so the source has to fill each
    // request while it still has data. Copying starts at its current position.
    if (n < static_cast<int32_t>(sizeof(piece))) {
      return;
    }
  }
}
