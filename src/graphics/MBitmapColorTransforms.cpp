// The colour transforms of MBitmap: all pixels, or the palette of a
// palettised bitmap; the clip rectangle plays no part.

#include "graphics/MBitmap.h"

#include <cstddef>

namespace {

template <typename Change>
void ForEachColor(MBitmap& bitmap, Change change) {
  if (bitmap.IsPalettised()) {
    MColor* palette = bitmap.GetPalette();
    for (int i = 0; i < 256; ++i) change(palette[i]);
    return;
  }
  MColor* pixels = bitmap.GetPixels();
  if (pixels == nullptr) return;
  const size_t count = static_cast<size_t>(bitmap.GetWidth()) * static_cast<size_t>(bitmap.GetHeight());
  for (size_t i = 0; i < count; ++i) change(pixels[i]);
}

// Mixes the target colour into the pixel by the colour's alpha; the pixel's
// alpha stays.
void Mix(MColor& pixel, const MColor& target, uint32_t a) noexcept {
  pixel.red = static_cast<uint8_t>((pixel.red * (255 - a) + target.red * a) >> 8);
  pixel.green = static_cast<uint8_t>((pixel.green * (255 - a) + target.green * a) >> 8);
  pixel.blue = static_cast<uint8_t>((pixel.blue * (255 - a) + target.blue * a) >> 8);
}

}  // namespace

void MBitmap::Colorize(const MColor& color) {
  const uint8_t hue = MColor::HueOf(color);
  ForEachColor(*this, [&](MColor& pixel) {
    MColor t = color;
    t.SetHSV(hue, MColor::SaturationOf(pixel), MColor::ValueOf(pixel));
    Mix(pixel, t, color.alpha);
  });
}

void MBitmap::ColorizeHueAndSaturation(const MColor& color) {
  const uint8_t hue = MColor::HueOf(color);
  const uint8_t saturation = MColor::SaturationOf(color);
  ForEachColor(*this, [&](MColor& pixel) {
    MColor t = color;
    t.SetHSV(hue, saturation, MColor::ValueOf(pixel));
    Mix(pixel, t, color.alpha);
  });
}

void MBitmap::AdjustSaturation(int32_t offset, float factor) {
  ForEachColor(*this, [&](MColor& pixel) {
    const float scaled = static_cast<float>(MColor::SaturationOf(pixel)) * factor;
    // Saturated before the conversion: a huge or non-finite factor gives
    // the ends of the range.
    int64_t s;
    if (!(scaled == scaled)) {
      s = 0;
    } else if (scaled >= 1e9f) {
      s = 1000000000;
    } else if (scaled <= -1e9f) {
      s = -1000000000;
    } else {
      s = static_cast<int64_t>(scaled);
    }
    s += offset;
    s = s < 0 ? 0 : s > 255 ? 255 : s;
    pixel.SetHSV(MColor::HueOf(pixel), static_cast<uint8_t>(s), MColor::ValueOf(pixel));
  });
}
