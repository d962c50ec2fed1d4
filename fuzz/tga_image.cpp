// Arbitrary bytes into LoadTGA, as the style's images and cursors arrive,
// both as a plain bitmap and as a system one (the first byte picks): it
// either fails with an MException or gives a bitmap whose pixels are all
// inside it.

#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool system = (data[0] & 1) != 0;
  return FuzzImageReader(data + 1, size - 1,
                         [system](MBitmap& bitmap, MStream& stream) { MBitmap::LoadTGA(bitmap, stream, system); });
}
