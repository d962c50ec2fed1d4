// Binary blocks kept as the hexadecimal text of an element, optionally
// compressed first.

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/MException.h"
#include "streams/MHexaStream.h"
#include "streams/MMemoryStream.h"
#include "streams/MZLibStream.h"
#include "streams/xml/MXMLItem.h"
#include "streams/xml/MXMLText.h"

namespace {

constexpr int32_t kPlainBlock = 128;
constexpr int32_t kCompressedBlock = 4096;
constexpr int32_t kBestQuality = 100;

const char kDigits[] = "0123456789ABCDEF";

// The collected digits (ASCII) as the element's text.
MString DigitsOf(MMemoryStream& digits) {
  std::u16string text(size_t(digits.GetSize()), u'0');
  digits.Seek(0, MStream::kFromBeginning);
  std::vector<uint8_t> bytes(text.size());
  if (!bytes.empty()) digits.Read(bytes.data(), int32_t(bytes.size()));
  for (size_t i = 0; i < bytes.size(); ++i) text[i] = char16_t(bytes[i]);
  return MXMLText::FromU16(text);
}

void WriteDigits(MStream& target, const uint8_t* data, int32_t count) {
  uint8_t digits[2 * kPlainBlock];
  while (count > 0) {
    const int32_t n = count < kPlainBlock ? count : kPlainBlock;
    for (int32_t i = 0; i < n; ++i) {
      digits[2 * i] = uint8_t(kDigits[data[i] >> 4]);
      digits[2 * i + 1] = uint8_t(kDigits[data[i] & 15]);
    }
    target.Write(digits, 2 * n);
    data += n;
    count -= n;
  }
}

// Feeds a whole block or stream to a compressor writing digits.
class CompressedDigits {
 public:
  CompressedDigits() : hex_(&digits_) { zlib_.Open(&hex_, true, kBestQuality); }
  MStream& Input() { return zlib_; }
  MString Finish() {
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
  for (size_t i = 0; i < text.size(); ++i) raw[i] = text[i] < 128 ? uint8_t(text[i]) : uint8_t('?');
  if (!raw.empty()) bytes.Write(raw.data(), int32_t(raw.size()));
  bytes.Seek(0, MStream::kFromBeginning);
}

}  // namespace

void MXMLItem::WriteHexValue(const uint8_t* data, int32_t length, bool compress) {
  if (compress) {
    CompressedDigits compressed;
    if (length > 0) compressed.Input().Write(data, length);
    value = compressed.Finish();
    return;
  }
  MMemoryStream digits;
  if (length > 0) WriteDigits(digits, data, length);
  value = DigitsOf(digits);
}

void MXMLItem::StoreAsHexValue(MStream& stream, bool compress) {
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
  MMemoryStream digits;
  uint8_t block[kPlainBlock];
  for (;;) {
    const int32_t got = stream.Read(block, kPlainBlock);
    if (got > 0) WriteDigits(digits, block, got);
    if (got < kPlainBlock) break;
  }
  value = DigitsOf(digits);
}

void MXMLItem::ReadHexValue(MStream& stream, bool compressed) const {
  const int64_t start = stream.GetPosition();
  if (compressed) {
    MMemoryStream bytes;
    ValueBytes(value, bytes);
    MHexaStream hex(&bytes);
    MZLibStream zlib;
    zlib.Open(&hex, false, kBestQuality);
    std::vector<uint8_t> block(kCompressedBlock);
    for (;;) {
      const int32_t got = zlib.Read(block.data(), kCompressedBlock);
      if (got > 0) stream.Write(block.data(), got);
      if (got < kCompressedBlock) break;
    }
  } else {
    const std::u16string text = MXMLText::ToU16(value);
    uint8_t block[kPlainBlock];
    int32_t fill = 0;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
      block[fill++] = uint8_t(HexDigitValue(text[i]) * 16 + HexDigitValue(text[i + 1]));
      if (fill == kPlainBlock) {
        stream.Write(block, fill);
        fill = 0;
      }
    }
    if (fill > 0) stream.Write(block, fill);
  }
  stream.Seek(start, MStream::kFromBeginning);
}

void MXMLItem::ReadHexValueToBuffer(uint8_t* buffer, int32_t size, bool compressed) const {
  if (!compressed) {
    const std::u16string text = MXMLText::ToU16(value);
    const int32_t available = int32_t(text.size() / 2);
    const int32_t n = available < size ? available : size;
    for (int32_t i = 0; i < n; ++i)
      buffer[i] = uint8_t(HexDigitValue(text[2 * i]) * 16 + HexDigitValue(text[2 * i + 1]));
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
  if (got != size) throw MException(MString(), MString("Value doesn't have correct format."), 0);
  std::copy(block.begin(), block.begin() + size, buffer);
}
