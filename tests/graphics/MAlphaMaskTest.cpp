/*
 * Checks the alpha mask, a grid of 16 x 16 sectors that hold either one uniform value or a block
 * of 256 coverage bytes. A byte builder composes mask streams, which the tests load and then read
 * back through the mask's accessors. Other tests fill a mask pixel by pixel or from a bitmap's
 * alpha, then turn it into a bitmap, a region or a run list. Failures are matched by message and
 * code, so a changed text breaks them.
 */
#include "GraphicsTestSupport.h"
#include "graphics/MAlphaMask.h"
#include "graphics/native/MNativeObject.h"
#include "streams/MMemoryStream.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Builds mask streams field by field.
class MaskStream {
 public:
  // Writes the low byte first, so U32(1) becomes 1, 0, 0, 0. Returning the builder lets fields be
  // chained in stream order.
  MaskStream& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  MaskStream& U16(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  // Appends 20 bytes: two 32-bit sizes, two 16-bit sector counts and two 32-bit zeros. The counts
  // may stay 0 because the loader derives them from the size.
  MaskStream& Header(uint32_t width, uint32_t height, uint16_t perRow = 0, uint16_t rows = 0) {
    return U32(width).U32(height).U16(perRow).U16(rows).U32(0).U32(0);
  }
  MaskStream& Uniform(uint32_t value) { return U32(0).U32(value); }
  // Sector kind 1, then 256 bytes counting up from start and wrapping past 255. The byte at (x, y)
  // of the sector is start + 16 * y + x, which lets a test tell rows from columns.
  MaskStream& Block(uint8_t start) {
    U32(1);
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<uint8_t>(start + i));
    return *this;
  }
  MaskStream& Text(const char* text) {
    bytes.insert(bytes.end(), text, text + std::strlen(text));
    return *this;
  }
  std::vector<uint8_t> bytes;
};

TEST(MAlphaMaskTest, CreateCutsTheMaskIntoSectors) {
  MAlphaMask mask;
  mask.Create(0, 0);
  EXPECT_EQ(mask.GetSectors(), nullptr);
  EXPECT_EQ(mask.GetClipRect(), MRect::Empty());
  // 17 columns need a second sector while 16 rows fit in one. The clip rectangle's right and
  // bottom are inclusive.
  mask.Create(17, 16);
  EXPECT_EQ(mask.GetSectorsPerRow(), 2);
  EXPECT_EQ(mask.GetSectorRows(), 1);
  EXPECT_EQ(mask.GetClipRect(), (MRect{0, 0, 16, 15}));
  // Pixel (16, 15) is sector 1, block offset 240.
  mask.SetCoverage(16, 15, 9);
  EXPECT_EQ(mask.GetSectors()[1].block[240], 9);
  EXPECT_EQ(mask.GetSectors()[0].block, nullptr);
  // A refused size also drops the earlier 17 x 16 mask, so the width reads 0.
  EXPECT_MEXCEPTION_CODE(mask.Create(16385, 1), "Out of memory.", 0);
  EXPECT_EQ(mask.GetWidth(), 0);
}

TEST(MAlphaMaskTest, SectorRuleAllocatesOnlyForADifferentValue) {
  MAlphaMask mask;
  mask.Create(16, 16);
  // Writing the value the sector already has must not cost a block.
  mask.SetCoverage(3, 4, 0);
  EXPECT_EQ(mask.GetSectors()[0].block, nullptr);
  mask.SetCoverage(3, 4, 1);
  ASSERT_NE(mask.GetSectors()[0].block, nullptr);
  EXPECT_EQ(mask.GetCoverage(3, 4), 1);
  // The new block starts out filled with the old uniform value, so the neighbours still read 0.
  EXPECT_EQ(mask.GetCoverage(4, 4), 0);
  EXPECT_EQ(mask.GetSectors()[0].uniform, 0);
}

TEST(MAlphaMaskTest, BitmapAlphaGivesBlocksOnlyWhereItDiffersFromZero) {
  MBitmap bitmap({40, 20}, false);
  Fill(bitmap, Bgra(1, 2, 3, 0));
  MAlphaMask mask;
  bitmap.GetAlphaMask(mask);
  ASSERT_EQ(mask.GetSectorsPerRow() * mask.GetSectorRows(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(mask.GetSectors()[i].block, nullptr);
  Fill(bitmap, Bgra(1, 2, 3, 255));
  bitmap.GetAlphaMask(mask);
  for (int i = 0; i < 6; ++i) EXPECT_NE(mask.GetSectors()[i].block, nullptr);
  EXPECT_EQ(mask.GetCoverage(39, 19), 255);
}

TEST(MAlphaMaskTest, ReadsTheStreamFormat) {
  // 24 x 12: 2 x 1 sectors whatever the stored counts say.
  MaskStream s;
  s.Header(24, 12, 7, 9).Block(0).Block(100).Text("MASK");
  // 20 header bytes, two sectors of 4 + 256 and 4 for the terminator.
  ASSERT_EQ(s.bytes.size(), 544u);
  MAlphaMask mask;
  mask.LoadFromMemory(s.bytes.data(), static_cast<uint32_t>(s.bytes.size()));
  EXPECT_EQ(mask.GetWidth(), 24);
  EXPECT_EQ(mask.GetHeight(), 12);
  EXPECT_EQ(mask.GetCoverage(1, 0), 1);
  EXPECT_EQ(mask.GetCoverage(0, 1), 16);
  EXPECT_EQ(mask.GetCoverage(16, 0), 100);
  EXPECT_EQ(mask.GetRunList(), nullptr);

  MaskStream u;
  // Only the low byte of the stored value counts: 0x1FF gives 255.
  u.Header(16, 16).Uniform(0x1FF).Text("MASK");
  MMemoryStream stream;
  stream.Write(u.bytes.data(), static_cast<int32_t>(u.bytes.size()));
  stream.Seek(0, MStream::kFromBeginning);
  mask.Load(stream);
  EXPECT_EQ(mask.GetSectors()[0].block, nullptr);
  EXPECT_EQ(mask.GetCoverage(15, 15), 255);
}

TEST(MAlphaMaskTest, RefusesBadStreams) {
  MAlphaMask mask;
  MaskStream kind;
  kind.Header(16, 16).U32(2).Text("MASK");
  EXPECT_MEXCEPTION_CODE(mask.LoadFromMemory(kind.bytes.data(), static_cast<uint32_t>(kind.bytes.size())),
                         "Invalid file contents. Invalid sector state.", 256);
  MaskStream terminator;
  terminator.Header(16, 16).Uniform(3).Text("KSAM");
  EXPECT_MEXCEPTION_CODE(mask.LoadFromMemory(terminator.bytes.data(), static_cast<uint32_t>(terminator.bytes.size())),
                         "Invalid file contents. No alpha mask terminator found.", 256);
  // The mask keeps the header's size and the sectors read so far.
  EXPECT_EQ(mask.GetWidth(), 16);
  EXPECT_EQ(mask.GetCoverage(0, 0), 3);
  // The last two are negative when taken as signed 32-bit numbers. A refused size empties the
  // mask, unlike the bad terminator above.
  for (uint32_t side : {16385u, 0x80000000u, 0xFFFFFFFFu}) {
    MaskStream huge;
    huge.Header(side, 16).Text("MASK");
    EXPECT_MEXCEPTION_CODE(mask.LoadFromMemory(huge.bytes.data(), static_cast<uint32_t>(huge.bytes.size())),
                           "Invalid file contents. Invalid alpha mask size.", 256);
    EXPECT_EQ(mask.GetWidth(), 0);
    EXPECT_EQ(mask.GetSectors(), nullptr);
  }
  MaskStream pixels;
  pixels.Header(16384, 16384).Text("MASK");  // 2^28 pixels
  EXPECT_MEXCEPTION_CODE(mask.LoadFromMemory(pixels.bytes.data(), static_cast<uint32_t>(pixels.bytes.size())),
                         "Invalid file contents. Invalid alpha mask size.", 256);
}

TEST(MAlphaMaskTest, ShortReadsFail) {
  MAlphaMask mask;
  MaskStream s;
  s.Header(16, 16).Block(0).Text("MASK");
  // Every cut, in the header, a kind, inside the block or in the terminator.
  for (size_t cut : {size_t{3}, size_t{18}, size_t{22}, size_t{100}, s.bytes.size() - 1}) {
    EXPECT_MEXCEPTION_CODE(mask.LoadFromMemory(s.bytes.data(), static_cast<uint32_t>(cut)),
                           "Could not read required data from stream.", 256);
  }
}

TEST(MAlphaMaskTest, ToBitmapWeighsTheColoursAlpha) {
  MAlphaMask mask;
  mask.Create(2, 1);
  mask.SetCoverage(0, 0, 128);
  mask.SetCoverage(1, 0, 255);
  MBitmap bitmap;
  mask.ToBitmap(bitmap, Bgra(10, 20, 30, 255));
  EXPECT_TRUE(bitmap.HasSysBitmap());
  EXPECT_EQ(At(bitmap, 0, 0), Bgra(10, 20, 30, 128));
  EXPECT_EQ(At(bitmap, 1, 0), Bgra(10, 20, 30, 255));
  mask.ToBitmap(bitmap, Bgra(10, 20, 30, 127));
  EXPECT_EQ(At(bitmap, 1, 0).alpha, 127);
  // 128 * 127 / 255 is 63.75 and must come out as 64; plain truncation would give 63.
  EXPECT_EQ(At(bitmap, 0, 0).alpha, 64);
}

TEST(MAlphaMaskTest, RegionKeepsThePixelsAtOrAboveTheThreshold) {
  MAlphaMask mask;
  mask.Create(4, 2);
  mask.SetCoverage(1, 0, 0);
  mask.SetCoverage(2, 0, 5);
  for (int u = 0; u < 4; ++u) mask.SetCoverage(u, 1, u == 1 ? 0 : 200);
  mask.SetCoverage(0, 0, 200);
  mask.SetCoverage(3, 0, 200);
  MNativeRegion region;
  mask.CreateRegion(region, 0);
  ASSERT_EQ(region.GetRectangleCount(), 2);  // nothing cut: one run per row
  EXPECT_EQ(region.GetRectangle(0), (MRect{0, 0, 3, 0}));
  // The zero at column 1 now splits both rows. Equal spans in neighbouring rows stay separate
  // rectangles, hence four.
  mask.CreateRegion(region, 1);
  ASSERT_EQ(region.GetRectangleCount(), 4);
  EXPECT_EQ(region.GetRectangle(0), (MRect{0, 0, 0, 0}));
  EXPECT_EQ(region.GetRectangle(1), (MRect{2, 0, 3, 0}));
  EXPECT_EQ(region.GetRectangle(3), (MRect{2, 1, 3, 1}));
}

TEST(MAlphaMaskTest, RunListHoldsTheStretchesOfNonZeroCoverage) {
  MAlphaMask mask;
  mask.Create(20, 3);
  // The run 15 to 16 crosses a sector edge and must still come out as one stretch. Row 1 stays
  // empty and gives no run.
  for (int u : {1, 2, 3, 15, 16, 19}) mask.SetCoverage(u, 0, 9);
  mask.SetCoverage(0, 2, 1);
  mask.BuildRunList();
  const MAlphaMaskRunList* list = mask.GetRunList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 4);
  EXPECT_EQ(list->capacity, 4u);
  const int expected[4][3] = {{0, 1, 3}, {0, 15, 16}, {0, 19, 19}, {2, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list->runs[i].row, expected[i][0]);
    EXPECT_EQ(list->runs[i].first, expected[i][1]);
    EXPECT_EQ(list->runs[i].last, expected[i][2]);
  }
  // Creating the mask anew discards the list, which described the old pixels.
  mask.Create(4, 4);
  EXPECT_EQ(mask.GetRunList(), nullptr);
}

}  // namespace
