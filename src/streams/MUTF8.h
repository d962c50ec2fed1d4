#pragma once
// Byte-at-a-time UTF-8 steps, shared by the codec's whole-block and line
// forms so that both treat broken input alike.

#include <cstdint>

// Decodes UTF-8 one byte at a time into UTF-16 code units.
// A sequence broken by a byte that is not a continuation byte yields U+0001
// (the mark of a broken sequence) and the breaking byte is decoded afresh, so
// a damaged character never swallows the one after it. Stray continuation
// bytes and 0xF8..0xFF are skipped; U+FEFF is dropped wherever it stands;
// code points above U+10FFFF count as broken.
class MUTF8Decoder {
 public:
  // Writes 0 to 2 code units to out and returns their number. A byte 0
  // outside a sequence gives the unit 0; the caller decides what it ends.
  int Feed(uint8_t byte, char16_t out[2]) {
    int count = 0;
    if (remaining_ > 0) {
      if ((byte & 0xC0) == 0x80) {
        codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
        if (--remaining_ == 0) {
          count = Emit(codePoint_, out);
        }
        return count;
      }
      out[count++] = 0x0001;
      remaining_ = 0;
    }
    if (byte < 0x80) {
      out[count++] = byte;
    } else if ((byte & 0xE0) == 0xC0) {
      Start(byte & 0x1F, 1);
    } else if ((byte & 0xF0) == 0xE0) {
      Start(byte & 0x0F, 2);
    } else if ((byte & 0xF8) == 0xF0) {
      Start(byte & 0x07, 3);
    }
    return count;
  }

  // True while a sequence is open; a block that ends here drops it.
  bool InSequence() const { return remaining_ > 0; }
  void Reset() {
    remaining_ = 0;
    codePoint_ = 0;
  }

 private:
  void Start(uint32_t bits, int continuations) {
    codePoint_ = bits;
    remaining_ = continuations;
  }

  static int Emit(uint32_t cp, char16_t out[2]) {
    if (cp == 0xFEFF) {
      return 0;
    }
    if (cp > 0x10FFFF) {
      out[0] = 0x0001;
      return 1;
    }
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
      out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      return 2;
    }
    out[0] = static_cast<char16_t>(cp);
    return 1;
  }

  uint32_t codePoint_ = 0;
  int remaining_ = 0;
};

// Encodes UTF-16 code units into UTF-8 one unit at a time. Unpaired
// surrogates are dropped; the unit after a lone high surrogate is encoded on
// its own, so no valid character is lost with it.
class MUTF8Encoder {
 public:
  // Writes 0 to 4 bytes to out and returns their number.
  int Feed(char16_t unit, uint8_t out[4]) {
    uint32_t cp = unit;
    if (pendingHigh_ != 0) {
      char16_t high = pendingHigh_;
      pendingHigh_ = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        cp = 0x10000 + (static_cast<uint32_t>(high - 0xD800) << 10) + (unit - 0xDC00);
        return Put(cp, out);
      }
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return 0;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      pendingHigh_ = unit;
      return 0;
    }
    return Put(cp, out);
  }

  // True while a high surrogate waits for the unit after it.
  bool Pending() const { return pendingHigh_ != 0; }

  static int Put(uint32_t cp, uint8_t out[4]) {
    if (cp < 0x80) {
      out[0] = static_cast<uint8_t>(cp);
      return 1;
    }
    if (cp < 0x800) {
      out[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
      out[1] = static_cast<uint8_t>(0x80 | (cp & 63));
      return 2;
    }
    if (cp <= 0xFFFF) {
      out[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
      out[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 63));
      out[2] = static_cast<uint8_t>(0x80 | (cp & 63));
      return 3;
    }
    out[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
    out[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 63));
    out[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 63));
    out[3] = static_cast<uint8_t>(0x80 | (cp & 63));
    return 4;
  }

 private:
  char16_t pendingHigh_ = 0;
};
