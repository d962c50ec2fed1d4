/*
 * Turns bytes into hexadecimal text and back, either through a stream layered over an inner one or
 * straight into a string. Write expands bytes into digit pairs in a stack buffer and hands them
 * on; Read pulls digits from the inner stream and folds each pair with HexDigitValue. Offsets,
 * positions and sizes differ by a factor of two between the two levels. The inner stream is
 * borrowed and must be set before data can move.
 */
#include "streams/MHexaStream.h"

#include <string>

namespace {
constexpr int32_t kPiece = 128;
const char kDigits[] = "0123456789ABCDEF";

MStream& Inner(MStream* inner) {
  if (inner == nullptr) {
    ThrowStreamError("Hex stream has no inner stream.", MException::CodeStreamNotSetUp);
  }
  return *inner;
}
}  // namespace

int32_t HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') {
    return c - u'0';
  }
  if (c >= u'A' && c <= u'F') {
    return c - u'A' + 10;
  }
  if (c >= u'a' && c <= u'f') {
    return c - u'a' + 10;
  }
  ThrowStreamError("Invalid character to be converted to a number.", MException::CodeGeneral);
}

void MHexaStream::Write(const uint8_t* data, int32_t count) {
  MStream& inner = Inner(inner_);
  uint8_t digits[2 * kPiece];
  while (count > 0) {
    int32_t piece = count < kPiece ? count : kPiece;
    for (int32_t i = 0; i < piece; ++i) {
      digits[2 * i] = static_cast<uint8_t>(kDigits[data[i] >> 4]);
      digits[2 * i + 1] = static_cast<uint8_t>(kDigits[data[i] & 15]);
    }
    inner.Write(digits, 2 * piece);
    data += piece;
    count -= piece;
  }
}

int32_t MHexaStream::Read(uint8_t* buffer, int32_t count) {
  if (count < 1) {
    return 0;
  }
  MStream& inner = Inner(inner_);
  uint8_t digits[2 * kPiece];
  int32_t done = 0;
  // A request for 300 bytes is served in pieces of 128, 128 and 44. A piece that yields fewer
  // pairs than wanted is taken as the end of the inner data.
  while (done < count) {
    int32_t wanted = count - done < kPiece ? count - done : kPiece;
    int32_t got = inner.Read(digits, 2 * wanted);
    int32_t pairs = got / 2;
    for (int32_t i = 0; i < pairs; ++i) {
      // The pair "7F" gives 7 * 16 + 15 = 127. Nothing is skipped between digits, so a space or
      // line feed makes HexDigitValue throw.
      buffer[done + i] = static_cast<uint8_t>(HexDigitValue(digits[2 * i]) * 16 + HexDigitValue(digits[2 * i + 1]));
    }
    done += pairs;
    if (pairs < wanted) {
      break;
    }
  }
  return done;
}

void MHexaStream::Seek(int64_t offset, int32_t origin) { Inner(inner_).Seek(offset * 2, origin); }

int64_t MHexaStream::GetPosition() { return Inner(inner_).GetPosition() / 2; }

void MHexaStream::Flush() { Inner(inner_).Flush(); }

bool MHexaStream::IsEnd() { return Inner(inner_).IsEnd(); }

int64_t MHexaStream::GetSize() { return Inner(inner_).GetSize() / 2; }

bool MHexaStream::IsOpen() { return inner_ != nullptr; }

MString MStream::ReadHexText(MStream& stream, bool rewind) {
  if (rewind) {
    stream.Seek(0, kFromBeginning);
  }
  std::u16string text;
  uint8_t piece[kPiece];
  for (;;) {
    int32_t n = stream.Read(piece, kPiece);
    if (n < 1) {
      break;
    }
    for (int32_t i = 0; i < n; ++i) {
      text.push_back(static_cast<char16_t>(kDigits[piece[i] >> 4]));
      text.push_back(static_cast<char16_t>(kDigits[piece[i] & 15]));
    }
  }
  return MString(text.c_str(), static_cast<int32_t>(text.size()));
}
