/*
 * Checks TGA loading from files built in memory: a helper makes the 18 header bytes, and
 * concatenation adds the ID, colour map and pixel data. A load helper runs the loader and records
 * where the stream stopped, and the pixels are compared as a flat list, row by row from the top.
 * The cases cover row order, encodings, empty sizes, refused headers and data shorter than the
 * header promises. The last test loads one image through resource entries, deflated and plain.
 */
#include "GraphicsTestSupport.h"
#include "graphics/MBitmap.h"
#include "streams/MMemoryStream.h"
#include "streams/MZLibStream.h"
#include "streams/module/MResourcePack.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Two-byte fields go low byte first and values are cut to their field. The defaults describe an
// uncompressed colour image without ID or colour map.
Bytes Header(int width, int height, int depth, int descriptor, int imageType = 2, int mapType = 0, int mapLength = 0,
             int entrySize = 0, int idLength = 0) {
  return {uint8_t(idLength),
          uint8_t(mapType),
          uint8_t(imageType),
          0,
          0,
          uint8_t(mapLength),
          uint8_t(mapLength >> 8),
          uint8_t(entrySize),
          0,
          0,
          0,
          0,
          uint8_t(width),
          uint8_t(width >> 8),
          uint8_t(height),
          uint8_t(height >> 8),
          uint8_t(depth),
          uint8_t(descriptor)};
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Loaded {
  MBitmap bitmap;
  int64_t position = 0;
};

// The bytes are passed by value, so the attached buffer belongs to this call and lasts until
// loading is done.
void Load(Loaded& out, Bytes bytes, bool system = false) {
  MMemoryStream stream;
  stream.AttachBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  MBitmap::LoadTGA(out.bitmap, stream, system);
  out.position = stream.GetPosition();
}

std::vector<MColor> Pixels(MBitmap& b) {
  std::vector<MColor> p;
  for (int y = 0; y < b.GetHeight(); ++y) {
    // GetColorAt also resolves palette indices, so colour-mapped images compare the same way.
    for (int x = 0; x < b.GetWidth(); ++x) p.push_back(b.GetColorAt(x, y));
  }
  return p;
}

const Bytes kFourPixels24 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

}  // namespace

TEST(MBitmapTGATest, RowOrderFollowsTheDescriptor) {
  Loaded bottomUp;
  // Descriptor 0 means the bottom row comes first, so file bytes 7 to 12 become the top row.
  Load(bottomUp, Header(2, 2, 24, 0) + kFourPixels24);
  EXPECT_EQ(Pixels(bottomUp.bitmap),
            (std::vector<MColor>{Bgra(7, 8, 9, 255), Bgra(10, 11, 12, 255), Bgra(1, 2, 3, 255), Bgra(4, 5, 6, 255)}));
  EXPECT_EQ(bottomUp.bitmap.GetClipRect(), (MRect{0, 0, 1, 1}));
  Loaded topDown;
  // Bit 0x20 says that the top row comes first.
  Load(topDown, Header(2, 2, 24, 0x20) + kFourPixels24, true);
  EXPECT_TRUE(topDown.bitmap.HasSysBitmap());
  EXPECT_EQ(Pixels(topDown.bitmap),
            (std::vector<MColor>{Bgra(1, 2, 3, 255), Bgra(4, 5, 6, 255), Bgra(7, 8, 9, 255), Bgra(10, 11, 12, 255)}));
}

TEST(MBitmapTGATest, PixelEncodings) {
  // In a packet byte the high bit marks a repetition and the low seven bits hold the count less
  // one: 0x83 is one pixel four times, 0x02 is three raw pixels. 0x85 claims six pixels and is cut
  // to the two the image has. The 16-bit value 0xFFFF gives 31 * 8 = 248 per channel and alpha 128
  // for its top bit. Index 5, past the one-entry map, reads as opaque black.
  struct Case {
    const char* what;
    Bytes file;
    std::vector<MColor> pixels;
  } cases[] = {
      {"32-bit RLE repetition", Header(2, 2, 32, 0x20, 10) + Bytes{0x83, 1, 2, 3, 4},
       std::vector<MColor>(4, Bgra(1, 2, 3, 4))},
      {"32-bit RLE raw",
       Header(3, 1, 32, 0x20, 10) + Bytes{0x02, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3},
       {Bgra(1, 1, 1, 1), Bgra(2, 2, 2, 2), Bgra(3, 3, 3, 3)}},
      {"packet cut at the image end",
       Header(2, 1, 32, 0x20, 10) + Bytes{0x85, 9, 8, 7, 6},
       {Bgra(9, 8, 7, 6), Bgra(9, 8, 7, 6)}},
      {"16-bit",
       Header(2, 1, 16, 0x20) + Bytes{0xFF, 0xFF, 0xFF, 0x7F},
       {Bgra(248, 248, 248, 128), Bgra(248, 248, 248, 0)}},
      {"8-bit grey", Header(1, 1, 8, 0x20) + Bytes{77}, {Bgra(77, 77, 77, 255)}},
      {"ID skipped", Header(1, 1, 24, 0x20, 2, 0, 0, 0, 200) + Bytes(200, 0xEE) + Bytes{5, 6, 7}, {Bgra(5, 6, 7, 255)}},
      {"colour map of 24 bits, RLE indices",
       Header(3, 1, 8, 0x20, 9, 1, 2, 24) + Bytes{10, 20, 30, 40, 50, 60} + Bytes{0x81, 1, 0x00, 0},
       {Bgra(40, 50, 60, 255), Bgra(40, 50, 60, 255), Bgra(10, 20, 30, 255)}},
      {"colour map of 32 bits",
       Header(2, 1, 8, 0x20, 1, 1, 1, 32) + Bytes{1, 2, 3, 4} + Bytes{0, 5},
       {Bgra(1, 2, 3, 4), Bgra(0, 0, 0, 255)}},
  };
  for (const Case& c : cases) {
    Loaded l;
    Load(l, c.file);
    EXPECT_EQ(Pixels(l.bitmap), c.pixels) << c.what;
  }
}

TEST(MBitmapTGATest, EmptySizesReadNothingPastTheHeaderAndId) {
  Loaded l;
  // 18 header bytes and 7 ID bytes put the position at 25; the 12 pixel bytes stay unread.
  Load(l, Header(0, 5, 24, 0, 2, 0, 0, 0, 7) + Bytes(7, 0) + kFourPixels24);
  EXPECT_TRUE(l.bitmap.IsEmpty());
  EXPECT_EQ(l.position, 25);
  // The width is stored as 0xFFFD and read as signed, so it counts as empty instead of too large.
  Load(l, Header(-3, 5, 24, 0));
  EXPECT_TRUE(l.bitmap.IsEmpty());
}

TEST(MBitmapTGATest, RefusedHeadersAndShortData) {
  // 17 bytes is one short of a header, and 300 map entries are more than a palette of 256 can
  // hold. The short cases have acceptable headers: 2 x 2 at 24 bits needs 12 bytes but gets 3, and
  // the packet 0x81 lacks its pixel.
  struct Case {
    const char* what;
    Bytes file;
    const char* message;
  } cases[] = {
      {"17 bytes", Bytes(17, 0), "Invalid file contents. No TGA header present."},
      {"300 map entries", Header(1, 1, 8, 0, 1, 1, 300, 24), "Invalid file contents. Invalid TGA header."},
      {"16-bit map entries", Header(1, 1, 8, 0, 1, 1, 2, 16), "Invalid file contents. Invalid TGA header."},
      {"15-bit pixels", Header(1, 1, 15, 0), "Invalid file contents. Invalid TGA header."},
      {"short pixels", Header(2, 2, 24, 0) + Bytes{1, 2, 3}, "Could not read required data from stream."},
      {"short indices", Header(4, 1, 8, 0, 1, 1, 1, 24) + Bytes{1, 2, 3, 0},
       "Could not read required data from stream."},
      {"short RLE", Header(4, 1, 32, 0, 10) + Bytes{0x81}, "Could not read required data from stream."},
  };
  for (const Case& c : cases) {
    Loaded l;
    EXPECT_MEXCEPTION_CODE(Load(l, c.file), c.message, 256);
  }
}

TEST(MBitmapTGATest, AHeaderClaimingMoreThanItsDataMakesNoImage) {
  // The largest bitmap the limits allow, over data that can fill only a
  // part of it: refused before any pixel is made.
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"raw", Header(16384, 4096, 32, 0) + Bytes(4096, 7)},
      {"run-length", Header(16384, 4096, 32, 0, 10) + Bytes(5 * 1000, 0xFF)},
      {"colour-mapped", Header(16384, 4096, 8, 0, 1, 1, 1, 24) + Bytes{1, 2, 3} + Bytes(4096, 0)},
  };
  for (const auto& c : cases) {
    Loaded l;
    EXPECT_MEXCEPTION_CODE(Load(l, c.file), "Could not read required data from stream.", 256);
    EXPECT_TRUE(l.bitmap.IsEmpty()) << c.what;
  }
}

TEST(MBitmapTGATest, CompressedResourceLoadsAsItsPlainForm) {
  const Bytes plain = Header(2, 2, 24, 0) + kFourPixels24;
  MMemoryStream packed;
  {
    MZLibStream deflater;
    deflater.Open(&packed, true, 100);
    deflater.Write(plain.data(), static_cast<int32_t>(plain.size()));
    // Deflate holds data back until it is finished, so this must come before the packed size is
    // taken.
    deflater.Terminate();
    deflater.Close();
  }
  Bytes deflated(static_cast<size_t>(packed.GetSize()));
  packed.Seek(0, MStream::kFromBeginning);
  packed.Read(deflated.data(), static_cast<int32_t>(deflated.size()));

  MResourcePack::Entry compressed;
  compressed.data.AttachBuffer(deflated.data(), static_cast<int32_t>(deflated.size()));
  compressed.compressed = true;
  MBitmap fromCompressed;
  MBitmap::LoadTGAResource(fromCompressed, compressed, false);

  Bytes plainCopy = plain;
  MResourcePack::Entry uncompressed;
  uncompressed.data.AttachBuffer(plainCopy.data(), static_cast<int32_t>(plainCopy.size()));
  uncompressed.data.Seek(5, MStream::kFromBeginning);  // read from the start whatever the position
  MBitmap fromPlain;
  MBitmap::LoadTGAResource(fromPlain, uncompressed, false);

  Loaded direct;
  Load(direct, plain);
  EXPECT_EQ(Pixels(fromCompressed), Pixels(direct.bitmap));
  EXPECT_EQ(Pixels(fromPlain), Pixels(direct.bitmap));
}
