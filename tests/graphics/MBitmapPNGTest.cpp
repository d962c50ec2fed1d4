/*
 * Checks PNG saving and loading of bitmaps in both pixel forms, 32-bit colours and palette
 * indices. Round trips go through memory streams, with helpers that save to bytes, load from bytes
 * and look up a chunk's length. Other PNG forms are written directly with libpng, so the loader
 * also meets files that the bitmap's own saver did not make. The rest covers damaged input and
 * failing saves, where message and code must match exactly.
 */
#include "GraphicsTestSupport.h"
#include "graphics/MBitmap.h"
#include "streams/MMemoryStream.h"

#include <cstring>
#include <gtest/gtest.h>
#include <png.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes a PNG of any form with libpng itself, from rows of raw samples.
Bytes EncodePng(uint32_t width, uint32_t height, int depth, int type, int interlace, const std::vector<Bytes>& rows,
                const std::vector<png_color>& palette = {}, const Bytes& alphas = {}) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, so this has to be set before the writing calls
  // below.
  if (setjmp(png_jmpbuf(png))) {
    ADD_FAILURE() << "libpng could not write the test image";
    png_destroy_write_struct(&png, &info);
    return {};
  }
  // The output vector travels as the io pointer, since a plain C callback cannot capture it.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, size_t n) {
        auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, depth, type, interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Palette and alphas must be set before png_write_info, which writes their chunks.
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  // libpng wants non-const row pointers but only reads through them here. It checks no lengths, so
  // there must be as many rows as the height, each with its full packed length.
  for (const Bytes& r : rows) pointers.push_back(const_cast<png_bytep>(r.data()));
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

void Load(MBitmap& bitmap, Bytes& bytes) {
  MMemoryStream stream;
  stream.AttachBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  MBitmap::LoadPNG(bitmap, stream);
}

Bytes Save(const MBitmap& bitmap) {
  MMemoryStream stream;
  MBitmap::SavePNG(bitmap, stream);
  Bytes bytes(static_cast<size_t>(stream.GetSize()));
  // Saving leaves the position at the end, so the bytes are read back from the start.
  stream.Seek(0, MStream::kFromBeginning);
  stream.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
  return bytes;
}

// The length field of a chunk, or -1 when the file has none of that type.
int64_t ChunkLength(const Bytes& png, const char* type) {
  // Starts after the 8-byte signature. A chunk is length, type, data and checksum, so one with 13
  // data bytes moves the walk on by 12 + 13 = 25.
  for (size_t i = 8; i + 8 <= png.size();) {
    const uint32_t length = (png[i] << 24) | (png[i + 1] << 16) | (png[i + 2] << 8) | png[i + 3];
    if (std::memcmp(&png[i + 4], type, 4) == 0) return length;
    i += 12 + length;
  }
  return -1;
}

// Throws on the first write, so the saver has to carry a C++ exception past libpng's C code.
class FailingStream : public MMemoryStream {
 public:
  void Write(const uint8_t*, int32_t) override { throw MException(MString("disk full")); }
};

}  // namespace

TEST(MBitmapPNGTest, ThirtyTwoBitImagesSaveAndLoadBackIdentical) {
  MBitmap source({5, 3}, false);
  for (int y = 0; y < 3; ++y) {
    // The channels vary differently with x and y, so a swapped channel, row or column shows up.
    for (int x = 0; x < 5; ++x) At(source, x, y) = Bgra(x * 50, y * 80, x + y, 255 - x * 40 - y);
  }
  Bytes bytes = Save(source);
  MBitmap loaded;
  Load(loaded, bytes);
  ASSERT_EQ(loaded.GetWidth(), 5);
  ASSERT_EQ(loaded.GetHeight(), 3);
  EXPECT_FALSE(loaded.IsPalettised());
  EXPECT_TRUE(loaded.HasSysBitmap());
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(At(loaded, x, y), At(source, x, y)) << x << "," << y;
  }
}

TEST(MBitmapPNGTest, PalettisedImagesStoreAlphasOnlyWhenOneIsNotOpaque) {
  MColor palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = Bgra(i, 255 - i, i / 2, 255);
  MBitmap source;
  source.CreatePalettised({3, 2}, palette);
  for (int i = 0; i < 6; ++i) source.GetIndices()[i] = static_cast<uint8_t>(i * 40);
  EXPECT_EQ(ChunkLength(Save(source), "tRNS"), -1);

  // One entry just below opaque is enough to store all 256 alphas, one byte each. The colours take
  // 256 * 3 = 768 bytes.
  source.GetPalette()[7].alpha = 254;
  Bytes bytes = Save(source);
  EXPECT_EQ(ChunkLength(bytes, "tRNS"), 256);
  EXPECT_EQ(ChunkLength(bytes, "PLTE"), 768);
  MBitmap loaded;
  Load(loaded, bytes);
  ASSERT_TRUE(loaded.IsPalettised());
  EXPECT_EQ(std::memcmp(loaded.GetIndices(), source.GetIndices(), 6), 0);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(loaded.GetPalette()[i], source.GetPalette()[i]) << i;
}

TEST(MBitmapPNGTest, ForeignForms) {
  MBitmap b;
  // RGB: opaque.
  Bytes rgb = EncodePng(2, 1, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, {{10, 20, 30, 40, 50, 60}});
  Load(b, rgb);
  EXPECT_EQ(At(b, 1, 0), Bgra(60, 50, 40, 255));

  // Palette of 3 with one transparency value; entries past the file's are opaque black.
  Bytes pal = EncodePng(3, 1, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, {{0, 1, 2}},
                        {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {100});
  Load(b, pal);
  ASSERT_TRUE(b.IsPalettised());
  EXPECT_EQ(b.GetPalette()[0], Bgra(3, 2, 1, 100));
  EXPECT_EQ(b.GetPalette()[2], Bgra(9, 8, 7, 255));
  EXPECT_EQ(b.GetPalette()[3], Bgra(0, 0, 0, 255));

  // 1-bit grey: samples scaled to 0 and 255 over the grey ramp.
  Bytes grey1 = EncodePng(3, 1, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, {{0xA0}});
  Load(b, grey1);
  ASSERT_TRUE(b.IsPalettised());
  EXPECT_EQ(Bytes(b.GetIndices(), b.GetIndices() + 3), (Bytes{255, 0, 255}));
  EXPECT_EQ(b.GetPalette()[77], Bgra(77, 77, 77, 255));

  // 2-bit palette: unpacked to one index a pixel.
  Bytes pal2 = EncodePng(4, 1, 2, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, {{0x1B}},
                         {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
  Load(b, pal2);
  EXPECT_EQ(Bytes(b.GetIndices(), b.GetIndices() + 4), (Bytes{0, 1, 2, 3}));

  // 16-bit RGBA: the high bytes.
  Bytes deep = EncodePng(1, 1, 16, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, {{1, 0, 2, 0, 3, 0, 4, 0}});
  Load(b, deep);
  EXPECT_EQ(At(b, 0, 0), Bgra(3, 2, 1, 4));

  // Grey with alpha: grey to colour.
  Bytes greyAlpha = EncodePng(1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE, {{90, 33}});
  Load(b, greyAlpha);
  EXPECT_FALSE(b.IsPalettised());
  EXPECT_EQ(At(b, 0, 0), Bgra(90, 90, 90, 33));

  // Interlaced: every pass lands in its rows.
  std::vector<Bytes> rows;
  // 9 x 9 is one more each way than the 8 x 8 interlace pattern, so the passes also meet a partly
  // filled pattern.
  for (int y = 0; y < 9; ++y) {
    Bytes row;
    for (int x = 0; x < 9; ++x) row.insert(row.end(), {uint8_t(x * 20), uint8_t(y * 20), uint8_t(x + y)});
    rows.push_back(row);
  }
  Bytes adam7 = EncodePng(9, 9, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7, rows);
  Load(b, adam7);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) ASSERT_EQ(At(b, x, y), Bgra(x + y, y * 20, x * 20, 255)) << x << "," << y;
  }
}

TEST(MBitmapPNGTest, BrokenFilesFailWithOneMessage) {
  MBitmap source({8, 8}, false);
  Fill(source, Bgra(1, 2, 3, 4));
  Bytes whole = Save(source);
  Bytes truncated(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
  MBitmap b;
  EXPECT_MEXCEPTION_CODE(Load(b, truncated), "Error loading a PNG file.", 0);

  // A header of 100000 x 100000 and nothing after it: refused before any pixel store.
  Bytes huge = {0x89, 'P', 'N', 'G',  0x0D, 0x0A, 0x1A, 0x0A, 0,    0, 0, 13, 'I', 'H', 'D',
                'R',  0,   1,   0x86, 0xA0, 0,    1,    0x86, 0xA0, 8, 6, 0,  0,   0};
  // The checksum covers the chunk type and its 13 data bytes, starting at offset 12 after the
  // signature and length. It has to be right, or the file would fail on the checksum and the size
  // would go untested.
  const uLong crc = crc32(0, huge.data() + 12, 17);
  for (int shift = 24; shift >= 0; shift -= 8) huge.push_back(static_cast<uint8_t>(crc >> shift));
  EXPECT_MEXCEPTION_CODE(Load(b, huge), "Error loading a PNG file.", 0);
  EXPECT_TRUE(b.IsEmpty());

  Bytes notPng(64, 'x');
  EXPECT_MEXCEPTION_CODE(Load(b, notPng), "Error loading a PNG file.", 0);
}

TEST(MBitmapPNGTest, SavingFailures) {
  MBitmap empty;
  MMemoryStream stream;
  EXPECT_MEXCEPTION_CODE(MBitmap::SavePNG(empty, stream), "Empty image cannot be saved to PNG.", 0);
  // A stream that fails to write: reported, not unwound through libpng.
  MBitmap source({2, 2}, false);
  Fill(source, Bgra(1, 2, 3, 4));
  FailingStream failing;
  // The stream's own text does not reach the caller; saving reports the same message as loading.
  EXPECT_MEXCEPTION_CODE(MBitmap::SavePNG(source, failing), "Error loading a PNG file.", 0);
}
