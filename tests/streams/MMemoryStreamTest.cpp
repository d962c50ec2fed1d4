/*
 * Checks a stream over a block of memory: how the block grows, how positions are clamped, and who
 * owns the bytes. The block may be the stream's own, a reference-counted buffer shared with
 * others, or caller memory that is attached. WriteText fills a stream and leaves the position
 * after the text, so tests that read back seek first. Contents looks at the bytes through the
 * shared buffer and leaves the position alone.
 */
#include "streams/MMemoryStream.h"
#include "streams/StreamTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using streams_test::ExpectFailure;

void WriteText(MMemoryStream& stream, const std::string& text) {
  stream.Write(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
}

// The length comes from GetSize because the block can be larger than the data, for example 16
// bytes in a block of 20. The reference must be given back after the copy; while it is held, a
// later write would move the stream to a new block.
std::string Contents(MMemoryStream& stream) {
  MSharedBuffer* buffer = stream.GetSharedBuffer();
  std::string text(reinterpret_cast<const char*>(buffer->GetData()), static_cast<size_t>(stream.GetSize()));
  MMemoryStream::ReleaseSharedBuffer(buffer);
  return text;
}

TEST(MMemoryStreamTest, NewStreamIsEmpty) {
  MMemoryStream stream;
  uint8_t byte;
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_EQ(stream.GetPosition(), 0);
  EXPECT_TRUE(stream.IsEnd());
  EXPECT_EQ(stream.Read(&byte, 1), 0);
  EXPECT_EQ(stream.GetCapacity(), 0);
}

// The first 5 bytes get a block of exactly 5. The sixth doubles it to 10, and 16 bytes double it
// to 20.
TEST(MMemoryStreamTest, CapacityStartsExactThenDoubles) {
  MMemoryStream stream;
  WriteText(stream, "12345");
  EXPECT_EQ(stream.GetCapacity(), 5);
  WriteText(stream, "6");
  EXPECT_EQ(stream.GetCapacity(), 10);
  WriteText(stream, "7890123456");
  EXPECT_EQ(stream.GetCapacity(), 20);
  EXPECT_EQ(stream.GetSize(), 16);
  EXPECT_EQ(Contents(stream), "1234567890123456");
}

TEST(MMemoryStreamTest, WritesOverAndPastTheEnd) {
  MMemoryStream stream;
  WriteText(stream, "abcdefghij");
  // Ten bytes written from position 3 replace the last seven and add three, so the size becomes
  // 13, not 20.
  stream.Seek(3, MStream::kFromBeginning);
  WriteText(stream, "0123456789");
  EXPECT_EQ(stream.GetSize(), 13);
  EXPECT_EQ(stream.GetPosition(), 13);
  EXPECT_EQ(Contents(stream), "abc0123456789");
}

TEST(MMemoryStreamTest, SeekClampsToTheData) {
  MMemoryStream stream;
  WriteText(stream, "0123456789");
  // Targets outside the data are moved to the nearer end: -5 becomes 0, 10 + 5 becomes 10, and 1 -
  // 3 becomes 0. A bad origin is an error instead.
  stream.Seek(-5, MStream::kFromBeginning);
  EXPECT_EQ(stream.GetPosition(), 0);
  stream.Seek(5, MStream::kFromEnd);
  EXPECT_EQ(stream.GetPosition(), 10);
  stream.Seek(1, MStream::kFromBeginning);
  stream.Seek(-3, MStream::kFromCurrent);
  EXPECT_EQ(stream.GetPosition(), 0);
  stream.Seek(-4, MStream::kFromEnd);
  EXPECT_EQ(stream.GetPosition(), 6);
  EXPECT_EQ(*stream.GetCurrentData(), '6');
  ExpectFailure([&] { stream.Seek(0, 3); }, 2, "Invalid seek origin.");
  ExpectFailure([&] { stream.Truncate(); }, 1, "Service \"truncate stream\" is not implemented.");
}

TEST(MMemoryStreamTest, ReadStopsAtTheSize) {
  MMemoryStream stream;
  WriteText(stream, "abcd");
  stream.Seek(1, MStream::kFromBeginning);
  uint8_t buffer[10] = {};
  EXPECT_EQ(stream.Read(buffer, 10), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "bcd");
  EXPECT_EQ(stream.Read(buffer, 10), 0);
  EXPECT_EQ(stream.GetPosition(), 4);
}

// The status is 0 for a line ended by a terminator or by the end of the data, 1 when the buffer
// filled up first, and 2 when nothing was left to read. A size of 4 leaves room for three
// characters and the terminating zero.
TEST(MMemoryStreamTest, ReadLineReadsStraightFromTheBuffer) {
  struct Case {
    std::string input;
    int32_t size;
    std::vector<std::pair<std::string, int32_t>> lines;  // text as stored, status
  };
  const Case cases[] = {
      {"a\r\nb", 256, {{"a", 0}, {"b", 0}, {"", 2}}},
      {"\r\r", 256, {{"", 0}, {"", 2}}},  // unlike the base reader
      {std::string("a\0b\n", 4), 256, {{std::string("a\0b", 3), 0}, {"", 2}}},
      {"abcdef", 4, {{"abc", 1}, {"def", 1}, {"", 2}}},  // full again before the end is seen
  };
  for (const Case& c : cases) {
    MMemoryStream stream;
    WriteText(stream, c.input);
    stream.Seek(0, MStream::kFromBeginning);
    for (const auto& [text, status] : c.lines) {
      char buffer[257];
      // Filled with a non-zero value so that the zero checked after the text must have been
      // written by ReadLine.
      std::memset(buffer, 'x', sizeof(buffer));
      EXPECT_EQ(stream.ReadLine(buffer, c.size), status) << c.input;
      // The stored bytes are the line (a 0 byte among them) up to the last
      // terminator the reader wrote.
      EXPECT_EQ(std::string(buffer, text.size()), text) << c.input;
      EXPECT_EQ(buffer[text.size()], 0) << c.input;
    }
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  }
}

TEST(MMemoryStreamTest, HandedOutBufferKeepsItsContentWhenTheStreamWrites) {
  MMemoryStream stream;
  WriteText(stream, "abc");
  MSharedBuffer* shared = stream.GetSharedBuffer();
  // One reference belongs to the stream and one to this test.
  EXPECT_EQ(shared->GetRefCount(), 2);
  stream.Seek(0, MStream::kFromBeginning);
  WriteText(stream, "X");
  // Writing to a shared block makes the stream copy it first and drop its reference. The old block
  // keeps "abc", and the copy carries over the "bc" that was not overwritten.
  EXPECT_EQ(shared->GetRefCount(), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(shared->GetData()), 3), "abc");
  EXPECT_EQ(Contents(stream), "Xbc");
  MMemoryStream::ReleaseSharedBuffer(shared);
  EXPECT_EQ(shared, nullptr);
  MMemoryStream::ReleaseSharedBuffer(shared);  // null is left alone
}

TEST(MMemoryStreamTest, SharedBufferCanBeReadByAnotherStream) {
  MMemoryStream writer;
  WriteText(writer, "payload");
  // SetSharedBuffer is given no length, so the block is first cut to the 7 bytes of data.
  writer.Compact();
  MSharedBuffer* buffer = writer.GetSharedBuffer();
  MMemoryStream reader;
  reader.SetSharedBuffer(buffer);
  // The reader holds a reference of its own, so the buffer outlives this release.
  MMemoryStream::ReleaseSharedBuffer(buffer);
  EXPECT_EQ(reader.GetSize(), 7);
  EXPECT_EQ(reader.GetPosition(), 0);
  EXPECT_EQ(Contents(reader), "payload");
}

TEST(MMemoryStreamTest, AttachedBlockIsReadInPlaceAndNeverFreedOrResized) {
  static const uint8_t kBlock[4] = {1, 2, 3, 4};
  uint8_t copy[4];
  {
    MMemoryStream stream;
    // The cast is acceptable because this stream is only read; writing to a const array would be
    // undefined. The inner scope ends the stream while the block is still attached, so the
    // destructor runs on memory it must not free.
    stream.AttachBuffer(const_cast<uint8_t*>(kBlock), 4);
    EXPECT_EQ(stream.GetSize(), 4);
    EXPECT_EQ(stream.Read(copy, 4), 4);
    EXPECT_EQ(std::memcmp(copy, kBlock, 4), 0);
  }
  uint8_t block[4] = {'a', 'b', 'c', 'd'};
  MMemoryStream stream;
  stream.AttachBuffer(block, 4);
  stream.Seek(0, MStream::kFromEnd);
  WriteText(stream, "efgh");  // past the end: the data move to an owned block
  EXPECT_EQ(Contents(stream), "abcdefgh");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 4), "abcd");
}

TEST(MMemoryStreamTest, CompactAndClear) {
  MMemoryStream target;
  WriteText(target, "x");
  // One doubling from 1 is too little for 3 bytes, so doubling repeats until the data fit.
  WriteText(target, "yz");    // capacity 2 -> 4
  WriteText(target, "0123");  // 7 bytes, capacity 8
  EXPECT_EQ(target.GetCapacity(), 8);
  target.Compact();
  EXPECT_EQ(target.GetCapacity(), 7);
  EXPECT_EQ(Contents(target), "xyz0123");

  MMemoryStream empty;
  // Compact and Clear must also work on a stream that has not been written to.
  empty.Compact();
  EXPECT_EQ(empty.GetCapacity(), 0);
  empty.Clear();
  EXPECT_EQ(empty.GetSize(), 0);
  // Clear gives up the block as well as the data, so the capacity drops to 0 too.
  target.Clear();
  EXPECT_EQ(target.GetSize(), 0);
  EXPECT_EQ(target.GetCapacity(), 0);
}

}  // namespace
