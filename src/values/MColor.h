#pragma once
// A colour: four bytes in memory order blue, green, red, alpha (alpha 255 is
// opaque), and its text form of eight hexadecimal digits RRGGBBAA used by
// style definitions, presets, settings and the clipboard.
//
// Hue, saturation and value are bytes: the hue runs on a circle of 256
// steps (0 red, 85 green, 170 blue), value is the largest channel. All
// conversions are integer and exact to the bit: drawn looks depend on them.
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

  // The text form of the colour clipboard: ToHexString's eight digits.
  static MString ToHexText(const MColor& color) { return ToHexString(color); }

  // Sets blue, green and red from hue, saturation and value; alpha stays.
  constexpr void SetHSV(uint8_t hue, uint8_t saturation, uint8_t value) noexcept {
    const int32_t s = saturation;
    const int32_t v = value;
    if (s == 0) {
      blue = green = red = value;
      return;
    }
    const int32_t q = 6 * hue;
    const int32_t sector = q >> 8;
    const int32_t f = q & 255;
    const auto p = static_cast<uint8_t>(((255 - s) * (v + 1)) >> 8);
    const int32_t ramp = (sector & 1) ? f : 255 - f;
    const auto m = static_cast<uint8_t>(((255 - (((s + 1) * ramp) >> 8)) * (v + 1)) >> 8);
    switch (sector) {
      case 0:
        red = value, green = m, blue = p;
        break;
      case 1:
        red = m, green = value, blue = p;
        break;
      case 2:
        red = p, green = value, blue = m;
        break;
      case 3:
        red = p, green = m, blue = value;
        break;
      case 4:
        red = m, green = p, blue = value;
        break;
      default:
        red = value, green = p, blue = m;
        break;
    }
  }

  // The largest channel.
  static constexpr uint8_t ValueOf(const MColor& c) noexcept {
    uint8_t v = c.red > c.green ? c.red : c.green;
    return v > c.blue ? v : c.blue;
  }
  // 0 for grey, otherwise floor((max - min) * 255 / max).
  static constexpr uint8_t SaturationOf(const MColor& c) noexcept {
    const int32_t v = ValueOf(c);
    int32_t p = c.red < c.green ? c.red : c.green;
    p = p < c.blue ? p : c.blue;
    const int32_t d = v - p;
    return d == 0 ? 0 : static_cast<uint8_t>(d * 255 / v);
  }
  // 0 for grey; red is tested first, then green. The quotient is truncated
  // toward zero before the hue is taken modulo 256.
  static constexpr uint8_t HueOf(const MColor& c) noexcept {
    const int32_t r = c.red, g = c.green, b = c.blue;
    const int32_t v = ValueOf(c);
    int32_t p = r < g ? r : g;
    p = p < b ? p : b;
    const int32_t d = v - p;
    if (d == 0) return 0;
    int32_t h;
    if (r == v) {
      h = (g - b) * 255 / (6 * d);
    } else if (g == v) {
      h = (b - r) * 255 / (6 * d) + 85;
    } else {
      h = (r - g) * 255 / (6 * d) + 170;
    }
    return static_cast<uint8_t>(h & 255);
  }

  friend bool operator==(const MColor&, const MColor&) = default;
};
