// TGA images: true-colour of 8, 16, 24 or 32 bits and colour-mapped images
// with map entries of 24 or 32 bits, raw or run-length encoded. Sizes are
// the bitmap's limits and byte counts are 64-bit, so no header can make
// the reader write past its image.

#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "graphics/MBitmap.h"
#include "streams/MStream.h"

#include <algorithm>
#include <cstring>

namespace {

[[noreturn]] void ThrowInvalidTga(const char* message) {
  throw MException(TranslateText(MString("Invalid file contents. ")) + TranslateText(MString(message)),
                   MException::CodeDataReadWrite);
}

void ReadChecked(MStream& stream, uint8_t* buffer, int32_t count) {
  if (stream.Read(buffer, count) != count) ThrowStreamReadError();
}

int32_t ReadI16(const uint8_t* p) noexcept { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// One element in the encoding of its depth.
MColor Decode(const uint8_t* p, int32_t depth) noexcept {
  switch (depth) {
    case 32:
      return {p[0], p[1], p[2], p[3]};
    case 24:
      return {p[0], p[1], p[2], 255};
    case 16: {
      const uint32_t v = p[0] | (p[1] << 8);
      return {static_cast<uint8_t>((v & 31) << 3), static_cast<uint8_t>(((v >> 5) & 31) << 3),
              static_cast<uint8_t>(((v >> 10) & 31) << 3), static_cast<uint8_t>((v >> 15) << 7)};
    }
    default:
      return {p[0], p[0], p[0], 255};
  }
}

// Reads n elements of `size` bytes each into store(index, bytes), raw or in
// run-length packets; a packet running past element n is cut there.
template <typename Store>
void ReadElements(MStream& stream, int64_t n, int32_t size, bool rle, Store store) {
  if (!rle) {
    constexpr int32_t kChunk = 4096;
    uint8_t buffer[kChunk * 4];
    for (int64_t done = 0; done < n;) {
      const int32_t count = static_cast<int32_t>(std::min<int64_t>(kChunk, n - done));
      ReadChecked(stream, buffer, count * size);
      for (int32_t i = 0; i < count; ++i) store(done + i, buffer + i * size);
      done += count;
    }
    return;
  }
  uint8_t element[4];
  for (int64_t done = 0; done < n;) {
    uint8_t c = 0;
    ReadChecked(stream, &c, 1);
    const int64_t count = std::min<int64_t>((c & 0x7F) + 1, n - done);
    if ((c & 0x80) != 0) {
      ReadChecked(stream, element, size);
      for (int64_t i = 0; i < count; ++i) store(done + i, element);
    } else {
      for (int64_t i = 0; i < count; ++i) {
        ReadChecked(stream, element, size);
        store(done + i, element);
      }
    }
    done += count;
  }
}

// Refuses, before any pixel is made, data too short for n elements of
// `size` bytes: raw they need n x size bytes, run-length encoded at least
// one packet for every 128. A header alone may claim the largest bitmap.
void CheckEnoughData(MStream& stream, int64_t n, int32_t size, bool rle) {
  int64_t remaining = -1;
  try {
    remaining = stream.GetSize() - stream.GetPosition();
  } catch (const MException&) {
    return;  // an inflated resource tells no size: it meets its end while read
  }
  const int64_t least = rle ? (n + 127) / 128 * (1 + size) : n * size;
  if (remaining < least) ThrowStreamReadError();
}

}  // namespace

void MBitmap::LoadTGA(MBitmap& bitmap, MStream& stream, bool system) {
  bitmap.Destroy();
  uint8_t header[18];
  if (stream.Read(header, 18) != 18) ThrowInvalidTga("No TGA header present.");
  stream.Seek(header[0], MStream::kFromCurrent);
  const bool mapped = header[1] != 0;
  const bool rle = (header[2] & 8) != 0;
  const int32_t mapLength = ReadI16(header + 5);
  const int32_t entrySize = static_cast<int8_t>(header[7]);
  const int32_t width = ReadI16(header + 12);
  const int32_t height = ReadI16(header + 14);
  const int32_t depth = header[16];
  const bool topDown = (header[17] & 0x20) != 0;
  // Other map entries and depths would leave pixels unset.
  if (mapped && (mapLength > 256 || (entrySize != 24 && entrySize != 32))) ThrowInvalidTga("Invalid TGA header.");
  if (width <= 0 || height <= 0) return;
  if (!mapped && depth != 8 && depth != 16 && depth != 24 && depth != 32) ThrowInvalidTga("Invalid TGA header.");
  const int64_t n = int64_t{width} * height;
  if (!mapped) {
    CheckEnoughData(stream, n, depth / 8, rle);
    bitmap.Create({width, height}, system);
    MColor* pixels = bitmap.GetPixels();
    ReadElements(stream, n, depth / 8, rle, [&](int64_t i, const uint8_t* p) { pixels[i] = Decode(p, depth); });
  } else {
    MColor palette[256];
    for (MColor& entry : palette) entry = {0, 0, 0, 255};
    const int32_t entryBytes = entrySize / 8;
    for (int32_t i = 0; i < mapLength; ++i) {
      uint8_t p[4];
      ReadChecked(stream, p, entryBytes);
      palette[i] = Decode(p, entrySize);
    }
    CheckEnoughData(stream, n, 1, rle);
    bitmap.CreatePalettised({width, height}, palette);
    uint8_t* indices = bitmap.GetIndices();
    ReadElements(stream, n, 1, rle, [&](int64_t i, const uint8_t* p) { indices[i] = p[0]; });
  }
  if (!topDown) bitmap.FlipVertical();
  bitmap.SetClipRect({0, 0, width - 1, height - 1});
}

void MBitmap::LoadTGAResource(MBitmap& bitmap, MResourcePack::Entry& entry, bool system) {
  LoadTGA(bitmap, entry.OpenForReading(), system);
}
