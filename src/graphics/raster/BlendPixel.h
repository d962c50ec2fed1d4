#pragma once
// The per-pixel colour operations of the software rasteriser. Each
// operation combines an operand colour o and a weight a (0..255) with the
// destination pixel d, in integer arithmetic reproduced to the bit:
// blend(n) = (n * a + d * (255 - a)) >> 8, so even weight 0 lowers each
// channel from 1 up by one in the blending operations.
//
// BlendPixel<Op> draws a solid colour at a coverage (weight ((colour alpha
// + 1) * coverage) >> 8); BlendSourcePixel<Op> draws a source pixel with a
// transfer's constant alpha, given as the alpha byte of a colour (weight
// ((source alpha + 1) * constant alpha) >> 8). Both go through
// MPixelOperation<Op>::Apply, which kernels may also call in loops of their
// own. Neither checks the position: kernels pass pixels inside the clip
// rectangle of a 32-bit target.

#include "graphics/MBitmap.h"
#include "values/MColor.h"
#include "values/MColorOp.h"

#include <cstdint>

namespace pixelop {

constexpr int32_t Blend(int32_t n, int32_t d, int32_t a) noexcept { return (n * a + d * (255 - a)) >> 8; }
constexpr int32_t Clamp(int32_t n) noexcept { return n < 0 ? 0 : n > 255 ? 255 : n; }
constexpr int32_t Min3(const MColor& c) noexcept {
  int32_t m = c.red < c.green ? c.red : c.green;
  return m < c.blue ? m : c.blue;
}

// Applies a per-channel rule to blue, green and red; alpha stays.
template <typename Rule>
constexpr void EachChannel(MColor& d, const MColor& o, Rule rule) noexcept {
  d.blue = static_cast<uint8_t>(rule(d.blue, o.blue));
  d.green = static_cast<uint8_t>(rule(d.green, o.green));
  d.red = static_cast<uint8_t>(rule(d.red, o.red));
}

// The brightness rescale of Lighten and Darken: the largest channel
// becomes v, the ratios between channels stay.
constexpr void Rescale(MColor& d, int32_t v) noexcept {
  const int32_t top = MColor::ValueOf(d);
  if (top == 0) {
    d.blue = d.green = d.red = static_cast<uint8_t>(v);
    return;
  }
  d.blue = static_cast<uint8_t>(d.blue * v / top);
  d.green = static_cast<uint8_t>(d.green * v / top);
  d.red = static_cast<uint8_t>(d.red * v / top);
}

}  // namespace pixelop

template <MColorOp Op>
struct MPixelOperation;

template <>
struct MPixelOperation<MColorOp::Alphablend> {
  static constexpr void Apply(MColor& d, const MColor& o, int32_t a) noexcept {
    pixelop::EachChannel(d, o, [a](int32_t dx, int32_t ox) { return pixelop::Blend(ox, dx, a); });
  }
};

template <>
struct MPixelOperation<MColorOp::Modulate> {
  static constexpr void Apply(MColor& d, const MColor& o, int32_t a) noexcept {
    pixelop::EachChannel(d, o, [a](int32_t dx, int32_t ox) { return pixelop::Blend(((dx + 1) * ox) >> 8, dx, a); });
  }
};

template <>
struct MPixelOperation<MColorOp::Copy> {
  static constexpr void Apply(MColor& d, const MColor& o, int32_t a) noexcept {
    d = {o.blue, o.green, o.red, static_cast<uint8_t>(a)};
  }
};

template <>
struct MPixelOperation<MColorOp::Overlay> {
  static constexpr void Apply(MColor& d, const MColor& o, int32_t a) noexcept {
    if (d.alpha == 0) {
      d = {o.blue, o.green, o.red, static_cast<uint8_t>(a)};
      return;
    }
    MPixelOperation<MColorOp::Alphablend>::Apply(d, o, a);
    const int32_t alpha = d.alpha + a;
    d.alpha = static_cast<uint8_t>(alpha > 255 ? 255 : alpha);
  }
};

template <>
struct MPixelOperation<MColorOp::Color> {
  // The hue of the operand with the saturation and value of the pixel.
  static constexpr MColor Target(const MColor& d, const MColor& o) noexcept {
    MColor t = d;
    t.SetHSV(MColor::HueOf(o), MColor::SaturationOf(d), MColor::ValueOf(d));
    return t;
  }
  static constexpr void Apply(MColor& d, const MColor& o, int32_t a) noexcept {
    const MColor t = Target(d, o);
    pixelop::EachChannel(d, t, [a](int32_t dx, int32_t tx) { return pixelop::Blend(tx, dx, a); });
  }
};

template <>
struct MPixelOperation<MColorOp::Invert> {
  static constexpr void Apply(MColor& d, const MColor& o, int32_t a) noexcept {
    pixelop::EachChannel(d, o, [a](int32_t dx, int32_t) { return pixelop::Blend(255 - dx, dx, a); });
  }
};

template <>
struct MPixelOperation<MColorOp::Add> {
  static constexpr void Apply(MColor& d, const MColor& o, int32_t a) noexcept {
    pixelop::EachChannel(d, o, [a](int32_t dx, int32_t ox) {
      const int32_t n = dx + (((ox + 1) * a) >> 8);
      return n > 255 ? 255 : n;
    });
  }
};

template <>
struct MPixelOperation<MColorOp::Subtract> {
  static constexpr void Apply(MColor& d, const MColor& o, int32_t a) noexcept {
    pixelop::EachChannel(d, o, [a](int32_t dx, int32_t ox) {
      const int32_t n = dx - (((ox + 1) * a) >> 8);
      return n < 0 ? 0 : n;
    });
  }
};

template <>
struct MPixelOperation<MColorOp::Lighten> {
  static constexpr void Apply(MColor& d, const MColor& o, int32_t a) noexcept {
    const int32_t v = MColor::ValueOf(d) + (((MColor::ValueOf(o) + 1) * a) >> 8);
    pixelop::Rescale(d, v > 255 ? 255 : v);
  }
};

template <>
struct MPixelOperation<MColorOp::Darken> {
  static constexpr void Apply(MColor& d, const MColor& o, int32_t a) noexcept {
    const int32_t v = MColor::ValueOf(d) - (((256 - MColor::ValueOf(o)) * a) >> 8);
    pixelop::Rescale(d, v < 0 ? 0 : v);
  }
};

template <>
struct MPixelOperation<MColorOp::Difference> {
  static constexpr void Apply(MColor& d, const MColor& o, int32_t a) noexcept {
    pixelop::EachChannel(d, o, [a](int32_t dx, int32_t ox) { return pixelop::Blend(ox > dx ? ox - dx : 0, dx, a); });
  }
};

template <>
struct MPixelOperation<MColorOp::IncContrast> {
  // The channel before blending: its distance from 127 scaled by
  // (4335 - 16 o) / 255, truncated toward zero.
  static constexpr int32_t Target(int32_t dx, int32_t ox) noexcept {
    return pixelop::Clamp((dx - 127) * (4335 - 16 * ox) / 255 + 127);
  }
  static constexpr void Apply(MColor& d, const MColor& o, int32_t a) noexcept {
    pixelop::EachChannel(d, o, [a](int32_t dx, int32_t ox) { return pixelop::Blend(Target(dx, ox), dx, a); });
  }
};

template <>
struct MPixelOperation<MColorOp::DecContrast> {
  static constexpr int32_t Target(int32_t dx, int32_t ox) noexcept {
    return pixelop::Clamp((dx - 127) * ox / 255 + 127);
  }
  static constexpr void Apply(MColor& d, const MColor& o, int32_t a) noexcept {
    pixelop::EachChannel(d, o, [a](int32_t dx, int32_t ox) { return pixelop::Blend(Target(dx, ox), dx, a); });
  }
};

template <>
struct MPixelOperation<MColorOp::LightenByContrast> {
  static constexpr void Apply(MColor& d, const MColor& o, int32_t a) noexcept {
    pixelop::EachChannel(d, o, [a](int32_t dx, int32_t ox) {
      const int32_t e = ((ox + 1) * a) >> 8;
      if (e == 255) return 255;
      const int32_t n = dx * 255 / (255 - e);
      return n > 255 ? 255 : n;
    });
  }
};

template <>
struct MPixelOperation<MColorOp::DarkenByContrast> {
  static constexpr void Apply(MColor& d, const MColor& o, int32_t a) noexcept {
    pixelop::EachChannel(d, o, [a](int32_t dx, int32_t ox) {
      const int32_t e = ((256 - ox) * a) >> 8;
      if (e == 255) return 0;
      return pixelop::Clamp((dx - e) * 255 / (255 - e));
    });
  }
};

template <>
struct MPixelOperation<MColorOp::AddAndOverflow> {
  static constexpr void Apply(MColor& d, const MColor& o, int32_t) noexcept {
    pixelop::EachChannel(d, o, [](int32_t dx, int32_t ox) { return (dx + ox) & 255; });
  }
};

// The weight of a solid colour at a coverage.
constexpr int32_t SolidWeight(const MColor& color, uint8_t coverage) noexcept {
  return ((color.alpha + 1) * coverage) >> 8;
}
// The weight of a source pixel at a transfer's constant alpha.
constexpr int32_t SourceWeight(const MColor& source, uint8_t constantAlpha) noexcept {
  return ((source.alpha + 1) * constantAlpha) >> 8;
}

template <MColorOp Op>
inline void BlendPixel(const MColor& color, MBitmap& bitmap, int32_t x, int32_t y, uint8_t coverage) noexcept {
  MPixelOperation<Op>::Apply(bitmap.GetPixels()[y * bitmap.GetWidth() + x], color, SolidWeight(color, coverage));
}

template <MColorOp Op>
inline void BlendSourcePixel(const MColor& color, MBitmap& bitmap, int32_t x, int32_t y,
                             const MColor& source) noexcept {
  MPixelOperation<Op>::Apply(bitmap.GetPixels()[y * bitmap.GetWidth() + x], source, SourceWeight(source, color.alpha));
}
