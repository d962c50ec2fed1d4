#pragma once
// A colour: four bytes in memory order blue, green, red, alpha (alpha 255 is
// opaque), and its text form of eight hexadecimal digits RRGGBBAA used by
// style definitions, presets, settings and the clipboard.
//
// Header-only so that settings code below the graphics layer can store
// colours without linking it.

#include "foundation/MString.h"
#include "foundation/MStringFormatter.h"

#include <cstdint>

struct MColor {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  uint8_t alpha = 0;

  static constexpr MColor FromRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a) noexcept { return {b, g, r, a}; }

  // An optional '-', then hexadecimal digits (either case) up to the first
  // other character. A text of exactly eight characters is RRGGBBAA; any
  // other length RRGGBB with alpha 255. Nothing readable gives 0.
  static MColor FromHexString(const MString& text) noexcept {
    const int32_t length = text.GetLength();
    int32_t i = 0;
    bool negative = false;
    if (length > 0 && text[0] == u'-') {
      negative = true;
      i = 1;
    }
    uint64_t n = 0;
    for (; i < length; ++i) {
      const char16_t c = text[i];
      uint32_t digit;
      if (c >= u'0' && c <= u'9') {
        digit = c - u'0';
      } else if (c >= u'A' && c <= u'F') {
        digit = c - u'A' + 10;
      } else if (c >= u'a' && c <= u'f') {
        digit = c - u'a' + 10;
      } else {
        break;
      }
      n = n * 16 + digit;
    }
    if (negative) n = 0 - n;
    if (length == 8) {
      return FromRGBA(static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                      static_cast<uint8_t>(n));
    }
    return FromRGBA(static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n), 255);
  }

  // Eight upper-case hexadecimal digits: red, green, blue, alpha.
  static MString ToHexString(const MColor& color) {
    return MStringFormatter::Create(MString("{0x;02}{1x;02}{2x;02}{3x;02}"))
        .AddArgument(static_cast<int64_t>(color.red))
        .AddArgument(static_cast<int64_t>(color.green))
        .AddArgument(static_cast<int64_t>(color.blue))
        .AddArgument(static_cast<int64_t>(color.alpha))
        .GetResult();
  }

  friend bool operator==(const MColor&, const MColor&) = default;
};
