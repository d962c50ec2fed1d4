// Contrast and brightness of a bitmap's pixels inside its clip rectangle.

#include "graphics/MBitmap.h"

namespace {

uint8_t Adjust(int32_t c, int32_t contrast, int32_t brightness) noexcept {
  // 64 bits: any contrast factor, no overflow.
  int64_t n = (int64_t{c} - 127) * contrast / 255 + brightness + 127;
  return static_cast<uint8_t>(n < 0 ? 0 : n > 255 ? 255 : n);
}

}  // namespace

void MBitmap::ChangeContrastAndBrightness(int32_t contrast, int32_t brightness) {
  MColor* pixels = GetPixels();
  if (pixels == nullptr) return;
  const MRect& clip = GetClipRect();
  for (int32_t y = clip.top; y <= clip.bottom; ++y) {
    MColor* row = pixels + static_cast<int64_t>(y) * GetWidth();
    for (int32_t x = clip.left; x <= clip.right; ++x) {
      MColor& p = row[x];
      p.red = Adjust(p.red, contrast, brightness);
      p.green = Adjust(p.green, contrast, brightness);
      p.blue = Adjust(p.blue, contrast, brightness);
    }
  }
}
