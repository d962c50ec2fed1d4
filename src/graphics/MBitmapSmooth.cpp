#include "graphics/MBitmap.h"

#include <cmath>
#include <cstring>

void MBitmap::Smooth(float amount) {
  MColor* pixels = GetPixels();
  const int32_t width = GetWidth(), height = GetHeight();
  if (pixels == nullptr || width < 3 || height < 3) return;
  // Out-of-range amounts keep the wrap of the byte mask; one that is not a
  // number counts as 0.
  const double scaled = std::isfinite(amount) ? std::trunc(double{amount * 255.0f}) : 0.0;
  const int32_t a = static_cast<int32_t>(static_cast<int64_t>(std::fmod(scaled, 256.0))) & 255;
  auto quarter = [](const MColor& c) {
    uint32_t v;
    std::memcpy(&v, &c, 4);
    return (v >> 2) & 0x3F3F3F3Fu;
  };
  for (int32_t y = 1; y < height - 1; ++y) {
    MColor* row = pixels + int64_t{y} * width;
    for (int32_t x = 1; x < width - 1; ++x) {
      // Each byte of n is at most 4 * 63: the four quarters add without carry.
      const uint32_t n = quarter(row[x - width]) + quarter(row[x + width]) + quarter(row[x - 1]) + quarter(row[x + 1]);
      uint8_t nb[4], pb[4];
      std::memcpy(nb, &n, 4);
      std::memcpy(pb, &row[x], 4);
      for (int i = 0; i < 4; ++i) pb[i] = static_cast<uint8_t>((nb[i] * a + pb[i] * (255 - a)) >> 8);
      std::memcpy(&row[x], pb, 4);
    }
  }
}
