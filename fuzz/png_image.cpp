// Arbitrary bytes into LoadPNG, as the style's images and the pictures of
// help pages arrive: it either fails with an MException or gives a bitmap
// whose pixels are all inside it.

#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzImageReader(data, size, [](MBitmap& bitmap, MStream& stream) { MBitmap::LoadPNG(bitmap, stream); });
}
