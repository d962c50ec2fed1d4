// Binary blocks kept as the hexadecimal text of an element, optionally
// compressed first.

#include "foundation/MException.h"
#include "streams/MHexaStream.h"
#include "streams/MMemoryStream.h"
#include "streams/MZLibStream.h"
#include "streams/xml/MXMLItem.h"
#include "streams/xml/MXMLText.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int32_t kPlainBlock = 128;
constexpr int32_t kCompressedBlock = 4096;
constexpr int32_t kBestQuality = 100;

const char kDigits[] = "0123456789ABCDEF";

// Appends behind what the text already holds, growing it once and then writing in place. Each byte
// gives two upper-case digits, the high half first: 63 (0x3F) becomes "3F".
void AppendDigits(std::u16string& text, const uint8_t* data, int32_t count) {
  const size_t start = text.size();
  text.resize(start + 2 * size_t(count));
  char16_t* out = text.data() + start;
  for (int32_t i = 0; i < count; ++i) {
    *out++ = char16_t(kDigits[data[i] >> 4]);
    *out++ = char16_t(kDigits[data[i] & 15]);
  }
}

// The collected digits (ASCII) as the element's text.
MString DigitsOf(MMemoryStream& digits) {
  // The writing left the position at the end, so the stream is rewound before its data is taken;
  // each digit byte then widens to one UTF-16 unit.
  digits.Seek(0, MStream::kFromBeginning);
  const uint8_t* bytes = digits.GetCurrentData();
  const std::u16string text(bytes, bytes + digits.GetSize());
  return MXMLText::FromU16(text);
}

// Decodes pairs of digits; a character that is not a digit throws the digit
// decoder's error.
class DigitReader {
 public:
  // text_ points into the value's own units when it has wide text, else into widened_. The value
  // must therefore outlive the reader and stay unchanged meanwhile.
  explicit DigitReader(const MString& value) : length_(value.GetLength()) {
    text_ = value.GetWideText();
    if (!text_) {
      widened_ = MXMLText::ToU16(value);
      text_ = widened_.c_str();
    }
  }
  // An odd digit at the end is dropped: "ABC" counts as one byte, 0xAB.
  int32_t ByteCount() const { return length_ / 2; }
  uint8_t At(int32_t index) const { return uint8_t(Digit(text_[2 * index]) * 16 + Digit(text_[2 * index + 1])); }

 private:
  static int32_t Digit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return HexDigitValue(c);
  }
  const char16_t* text_;
  int32_t length_;
  std::u16string widened_;
};

// Feeds a whole block or stream to a compressor writing digits.
class CompressedDigits {
 public:
  // Bytes pass from zlib_ through hex_ into digits_. The members are declared in that order of
  // dependence, so each stream exists before the one that writes to it and is destroyed after it.
  CompressedDigits() : hex_(&digits_) { zlib_.Open(&hex_, true, kBestQuality); }
  MStream& Input() { return zlib_; }
  MString Finish() {
    // A compressor may hold output back until it is finished, so the digits are complete only
    // after these two calls.
    zlib_.Terminate();
    zlib_.Close();
    return DigitsOf(digits_);
  }

 private:
  MMemoryStream digits_;
  MHexaStream hex_;
  MZLibStream zlib_;
};

// The value's characters as bytes, for the digit decoder.
void ValueBytes(const MString& value, MMemoryStream& bytes) {
  const std::u16string text = MXMLText::ToU16(value);
  std::vector<uint8_t> raw(text.size());
  // A plain cast would turn some characters into digits: U+0141 would become 0x41, an 'A'. With
  // '?' they stay non-digits, and each unit still gives one byte.
  for (size_t i = 0; i < text.size(); ++i) raw[i] = text[i] < 128 ? uint8_t(text[i]) : uint8_t('?');
  if (!raw.empty()) bytes.Write(raw.data(), int32_t(raw.size()));
  bytes.Seek(0, MStream::kFromBeginning);
}

}  // namespace

// A length of 0 or less stores an empty value in the plain form. The compressed form still
// finishes the compressor, so the value is whatever it writes for no input.
void MXMLItem::WriteHexValue(const uint8_t* data, int32_t length, bool compress) {
  if (compress) {
    CompressedDigits compressed;
    if (length > 0) compressed.Input().Write(data, length);
    value = compressed.Finish();
    return;
  }
  std::u16string text;
  if (length > 0) {
    text.reserve(2 * size_t(length));
    AppendDigits(text, data, length);
  }
  value = MXMLText::FromU16(text);
}

void MXMLItem::StoreAsHexValue(MStream& stream, bool compress) {
  // The whole stream is stored, wherever its position stood; afterwards it stands at its end.
  stream.Seek(0, MStream::kFromBeginning);
  if (compress) {
    CompressedDigits compressed;
    std::vector<uint8_t> block(kCompressedBlock);
    for (;;) {
      const int32_t got = stream.Read(block.data(), kCompressedBlock);
      if (got > 0) compressed.Input().Write(block.data(), got);
      if (got < kCompressedBlock) break;
    }
    value = compressed.Finish();
    return;
  }
  std::u16string text;
  uint8_t block[kPlainBlock];
  for (;;) {
    const int32_t got = stream.Read(block, kPlainBlock);
    if (got > 0) AppendDigits(text, block, got);
    // A read shorter than the block is taken as the end. A stream of 300 bytes gives 128, 128 and
    // 44, and the 44 end the loop; one of 256 bytes needs a third read that gives nothing.
    if (got < kPlainBlock) break;
  }
  value = MXMLText::FromU16(text);
}

void MXMLItem::ReadHexValue(MStream& stream, bool compressed) const {
  // Remembered so that the stream ends up where the decoded bytes begin, ready to be read; writing
  // starts at the current position, not at the stream's beginning.
  const int64_t start = stream.GetPosition();
  if (compressed) {
    MMemoryStream bytes;
    ValueBytes(value, bytes);
    MHexaStream hex(&bytes);
    MZLibStream zlib;
    // The same chain as for writing, run backwards: zlib pulls bytes from hex, which decodes the
    // digits held in bytes.
    zlib.Open(&hex, false, kBestQuality);
    std::vector<uint8_t> block(kCompressedBlock);
    for (;;) {
      const int32_t got = zlib.Read(block.data(), kCompressedBlock);
      if (got > 0) stream.Write(block.data(), got);
      if (got < kCompressedBlock) break;
    }
  } else {
    const DigitReader digits(value);
    std::vector<uint8_t> block(kCompressedBlock);
    int32_t fill = 0;
    for (int32_t i = 0; i < digits.ByteCount(); ++i) {
      block[size_t(fill++)] = digits.At(i);
      if (fill == kCompressedBlock) {
        stream.Write(block.data(), fill);
        fill = 0;
      }
    }
    // The rest that filled no whole block: 5000 decoded bytes go out as 4096 here above and 904
    // now.
    if (fill > 0) stream.Write(block.data(), fill);
  }
  stream.Seek(start, MStream::kFromBeginning);
}

void MXMLItem::ReadHexValueToBuffer(uint8_t* buffer, int32_t size, bool compressed) const {
  if (!compressed) {
    const DigitReader digits(value);
    // The shorter of value and buffer decides. Bytes of the buffer beyond the value are left as
    // they were, and digits beyond the buffer are not looked at, so a bad one there throws
    // nothing.
    const int32_t n = std::min(digits.ByteCount(), size);
    for (int32_t i = 0; i < n; ++i) buffer[i] = digits.At(i);
    return;
  }
  MMemoryStream bytes;
  ValueBytes(value, bytes);
  MHexaStream hex(&bytes);
  MZLibStream zlib;
  zlib.Open(&hex, false, kBestQuality);
  // One byte of room beyond the block shows a value that inflates to more.
  std::vector<uint8_t> block(size_t(size > 0 ? size : 0) + 1);
  const int32_t got = zlib.Read(block.data(), int32_t(block.size()));
  // A value that inflates to fewer bytes is refused as well. The check stands before the copy, so
  // the caller's buffer is untouched when this throws.
  if (got != size) throw MException(MString(), MString("Value doesn't have correct format."), 0);
  std::copy(block.begin(), block.begin() + size, buffer);
}
