/*
 * Tests the number reads, skip and peek that bin_file offers on top of a derived class's read,
 * seek and tell, and the sub_range_file view that confines reads to a byte range of a parent.
 * Files are mostly filled by Counting, so a byte read back shows the position it came from.
 * Several cases use a non-seekable parent as well, because peeking and placing a view depend on
 * seeking.
 */
#include "platform/mpeg/MemoryFile.h"
#include "platform/mpeg/bin_file.h"

#include <gtest/gtest.h>
#include <numeric>

namespace vellisant::platform {
namespace {

using test::MemoryFile;

std::vector<uint8_t> Counting(int n) {
  std::vector<uint8_t> bytes(n);
  // The counter wraps after 255, so byte 5000 holds 5000 - 19 * 256 = 136.
  std::iota(bytes.begin(), bytes.end(), uint8_t{0});
  return bytes;
}

TEST(BinFile, NumberReadsTakeTheirByteOrder) {
  MemoryFile file({0x12, 0x34, 0x56, 0x78, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE});
  uint32_t be32 = 0, le32 = 0;
  uint16_t be16 = 0, le16 = 0;
  uint8_t b = 0;
  ASSERT_TRUE(file.get32_be(be32));
  ASSERT_TRUE(file.get32_le(le32));
  ASSERT_TRUE(file.get16_be(be16));
  EXPECT_EQ(be32, 0x12345678u);
  EXPECT_EQ(le32, 0x78563412u);
  EXPECT_EQ(be16, 0x9ABCu);
  ASSERT_TRUE(file.get8(b));
  EXPECT_EQ(b, 0xDE);
  // The reads so far took 4 + 4 + 2 + 1 = 11 bytes, the whole file.
  EXPECT_FALSE(file.get16_le(le16));
  EXPECT_FALSE(file.get8(b));
}

TEST(BinFile, SkipStopsAtTheEndEitherWay) {
  for (bool seekable : {true, false}) {
    SCOPED_TRACE(seekable);
    MemoryFile file(Counting(10000), seekable);
    ASSERT_TRUE(file.skip(5000));
    uint8_t b = 0;
    ASSERT_TRUE(file.get8(b));
    EXPECT_EQ(b, 5000 % 256);
    EXPECT_TRUE(file.skip(0));
    EXPECT_FALSE(file.skip(-1));
    // Position 5001 leaves 4999 bytes, so a skip of 5000 is one too many.
    EXPECT_FALSE(file.skip(4999 + 1));
  }
}

TEST(BinFile, DefaultPeekLeavesThePosition) {
  MemoryFile file(Counting(8));
  file.skip(2);
  uint8_t bytes[4] = {};
  EXPECT_EQ(file.peek(bytes, 4), 4);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(file.tell(), 2);
  MemoryFile stream(Counting(8), false);
  EXPECT_EQ(stream.peek(bytes, 4), 0);  // needs seeking
}

TEST(SubRangeFile, ReadsOnlyItsRangeCutAtTheParentsEnd) {
  MemoryFile parent(Counting(100));
  sub_range_file view(parent, 10, 20);
  EXPECT_EQ(view.length(), 20);
  std::vector<uint8_t> out(64);
  parent.seek(90);  // the view places the parent itself
  EXPECT_EQ(view.read(out.data(), 64), 20);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[19], 29);
  EXPECT_EQ(view.read(out.data(), 64), 0);

  sub_range_file tail(parent, 95, 1000);
  // The range would end at 1095; the parent's 100 bytes cut it to 100 - 95 = 5.
  EXPECT_EQ(tail.length(), 5);
  EXPECT_EQ(tail.read(out.data(), 64), 5);
  sub_range_file beyond(parent, 500, 10);
  EXPECT_EQ(beyond.length(), 0);
  EXPECT_EQ(beyond.read(out.data(), 64), 0);
}

TEST(SubRangeFile, PeekAndSeekStayInside) {
  MemoryFile parent(Counting(100));
  sub_range_file view(parent, 40, 10);
  uint8_t b[4] = {};
  EXPECT_EQ(view.peek(b, 4), 4);
  EXPECT_EQ(b[0], 40);
  EXPECT_EQ(view.tell(), 0);
  EXPECT_EQ(view.seek(8), 8);
  EXPECT_EQ(view.peek(b, 4), 2);
  // Seeks outside the range are clamped to 0 or the length, and the return value is the position
  // reached.
  EXPECT_EQ(view.seek(-5), 0);
  EXPECT_EQ(view.seek(50), 10);
  EXPECT_FALSE(view.skip(1));
}

TEST(SubRangeFile, OverAStreamReadsFromWhereTheParentIs) {
  MemoryFile parent(Counting(100), false);
  // The view cannot move a stream, so the parent has to stand at the range's start already.
  parent.skip(30);
  sub_range_file view(parent, 30, 5);
  std::vector<uint8_t> out(10);
  EXPECT_EQ(view.read(out.data(), 10), 5);
  EXPECT_EQ(out[0], 30);
  sub_range_file misplaced(parent, 0, 5);  // the stream cannot go back
  EXPECT_EQ(misplaced.read(out.data(), 10), 0);
}

}  // namespace
}  // namespace vellisant::platform
