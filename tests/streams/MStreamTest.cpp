/*
 * Exercises what MStream builds on a subclass's own read, write and position: line and text
 * reading, forward seeking, string and zero writing, and copying. Mostly a VectorStream is filled
 * with bytes, driven through the base methods, and then asked for its data, position or call
 * counts, which show how the work was split. Refusals go through ExpectFailure, which compares
 * both the exception's code and its message.
 */
#include "streams/MStream.h"
#include "streams/StreamTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

using streams_test::Bytes;
using streams_test::ExpectFailure;
using streams_test::U16;
using streams_test::VectorStream;

struct Line {
  std::string text;
  int32_t status;
};

// Makes exactly count calls and does not stop at the end of the data, so a row of expectations can
// include the end status itself. The 'x' filling makes a missing terminator show up as extra
// characters.
std::vector<Line> ReadLines(MStream& stream, int32_t size, int count) {
  std::vector<Line> lines;
  std::vector<char> buffer(static_cast<size_t>(size) + 1, 'x');
  for (int i = 0; i < count; ++i) {
    int32_t status = stream.ReadLine(buffer.data(), size);
    lines.push_back({std::string(buffer.data()), status});
  }
  return lines;
}

TEST(MStreamTest, BaseReadLineSplitsDropsCarriageReturnsAndReportsTheEnd) {
  struct Case {
    std::string input;
    int32_t size;
    std::vector<Line> expected;
  };
  // Status 0 is a finished line, 1 a full buffer and 2 the end with nothing read. With size 4 one
  // byte goes to the terminator, so "abcdef" comes as "abc" and "def", both 1, and the end is seen
  // on the third call. A zero byte ends a line like a newline does, and a lone carriage return
  // does not count as a line.
  const Case cases[] = {
      {"ab\r\ncd", 256, {{"ab", 0}, {"cd", 0}, {"", 2}}},
      {"abcdef", 4, {{"abc", 1}, {"def", 1}, {"", 2}}},
      {"\r", 256, {{"", 2}}},
      {std::string("a\0b", 3), 256, {{"a", 0}, {"b", 0}, {"", 2}}},
      {"\n", 256, {{"", 0}, {"", 2}}},
  };
  for (const Case& c : cases) {
    VectorStream stream(Bytes(c.input));
    std::vector<Line> got = ReadLines(stream, c.size, static_cast<int>(c.expected.size()));
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(got[i].text, c.expected[i].text) << c.input << " line " << i;
      EXPECT_EQ(got[i].status, c.expected[i].status) << c.input << " line " << i;
    }
  }
}

// One byte has room for the terminator alone. The call must report a full buffer without taking a
// byte from the stream, or that byte would be lost.
TEST(MStreamTest, BaseReadLineWithTinyBufferReadsNothing) {
  VectorStream stream(Bytes("abc"));
  char buffer[1] = {'x'};
  EXPECT_EQ(stream.ReadLine(buffer, 1), 1);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(stream.reads, 0);
}

TEST(MStreamTest, LineTextJoinsPiecesAndFailsOnlyAtTheEnd) {
  std::string longLine(600, 'q');
  VectorStream stream(Bytes(longLine + "\n\n"));
  MString line;
  ASSERT_TRUE(stream.TryReadLineText(line));
  EXPECT_EQ(line.GetLength(), 600);
  EXPECT_EQ(line.GetChar(599), u'q');
  // An empty line is a success with empty text, so callers must tell the end by the false result
  // or the exception, not by an empty string.
  stream.ReadLineText(line);  // the empty line
  EXPECT_TRUE(line.IsEmpty());
  EXPECT_FALSE(stream.TryReadLineText(line));
  ExpectFailure([&] { stream.ReadLineText(line); }, 256, "Could not load a line from stream.");
}

// 0xE9 as a signed char is -23, which widens to 0xFFE9 and not to U+00E9. Line text is therefore
// neither UTF-8 nor Latin-1 decoding above 0x7F.
TEST(MStreamTest, LineTextWidensBytesBySignExtension) {
  VectorStream stream({0x41, 0xE9});
  MString line;
  ASSERT_TRUE(stream.TryReadLineText(line));
  EXPECT_EQ(U16(line), (std::u16string{u'A', 0xFFE9}));
}

TEST(MStreamTest, BaseSeekMovesForwardByReading) {
  VectorStream stream(Bytes(std::string(20, 'z')));
  uint8_t scratch[4];
  stream.Read(scratch, 4);
  // The target is absolute: 4 bytes are already read, so the seek reads 6 more to reach 10. From
  // the end, 20 - 3 gives 17, which still lies ahead of 12.
  stream.Seek(10, MStream::kFromBeginning);
  EXPECT_EQ(stream.GetPosition(), 10);
  stream.Seek(2, MStream::kFromCurrent);
  EXPECT_EQ(stream.GetPosition(), 12);
  stream.Seek(-3, MStream::kFromEnd);
  EXPECT_EQ(stream.GetPosition(), 17);
  stream.Seek(100, MStream::kFromCurrent);  // stops quietly at the end
  EXPECT_EQ(stream.GetPosition(), 20);
  // Position 2 lies behind 20, and reading cannot go back. Both refusals leave the position where
  // it was.
  ExpectFailure([&] { stream.Seek(2, MStream::kFromBeginning); }, 1,
                "Service \"backward seek in a stream\" is not implemented.");
  ExpectFailure([&] { stream.Seek(0, 3); }, 2, "Invalid seek origin.");
  EXPECT_EQ(stream.GetPosition(), 20);
}

TEST(MStreamTest, BaseOperationsNameWhatIsMissing) {
  MStream stream;
  uint8_t byte = 0;
  ExpectFailure([&] { stream.GetSubStream(); }, 1, "Service \"return substream\" is not implemented.");
  ExpectFailure([&] { stream.Write(&byte, 1); }, 1, "Service \"write to stream\" is not implemented.");
  ExpectFailure([&] { stream.Read(&byte, 1); }, 1, "Service \"read from stream\" is not implemented.");
  ExpectFailure([&] { stream.GetPosition(); }, 1, "Service \"get stream position\" is not implemented.");
  ExpectFailure([&] { stream.Flush(); }, 1, "Service \"flush stream\" is not implemented.");
  ExpectFailure([&] { stream.IsEnd(); }, 1, "Service \"end of stream test\" is not implemented.");
  ExpectFailure([&] { stream.Truncate(); }, 1, "Service \"truncate stream\" is not implemented.");
  ExpectFailure([&] { stream.GetSize(); }, 1, "Service \"stream size detection\" is not implemented.");
  // IsOpen is the exception here: the bare base answers true where the other operations throw code
  // 1 with the name of the service.
  EXPECT_TRUE(stream.IsOpen());
  ExpectFailure([] { ThrowStreamReadError(); }, 256, "Could not read required data from stream.");
}

TEST(MStreamTest, WritesStringsAsUtf8AndZerosInPieces) {
  VectorStream stream;
  stream.WriteString(MString(u"\u00E9"));
  // An empty string adds just the line end, a single 0x0A without a carriage return.
  stream.WriteLine(MString());
  EXPECT_EQ(stream.Data(), (std::vector<uint8_t>{0xC3, 0xA9, 0x0A}));

  VectorStream zeros;
  // 2500 is written as 1024 + 1024 + 452. Zero and negative counts make no write call at all, so
  // writeSizes keeps three entries.
  zeros.WriteZeros(2500);
  zeros.WriteZeros(0);
  zeros.WriteZeros(-5);
  EXPECT_EQ(zeros.writeSizes, (std::vector<int32_t>{1024, 1024, 452}));
  EXPECT_EQ(zeros.Data(), std::vector<uint8_t>(2500, 0));
}

TEST(MStreamTest, CopyStreamStopsAfterTheFirstShortRead) {
  std::vector<uint8_t> data(8192);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  VectorStream source(data);
  VectorStream target;
  CopyStream(source, target);
  // The data fills two whole blocks, so the end shows only when a third read returns nothing, and
  // no empty write follows it.
  EXPECT_EQ(source.reads, 3);
  EXPECT_EQ(target.writes, 2);
  EXPECT_EQ(target.Data(), data);
}

TEST(MStreamTest, ReadAllTextKeepsLineStructureAndDropsControls) {
  VectorStream stream({'a', 13, 10, 'b', 0, 'c', 1, 9});
  // The carriage return and the byte 1 vanish, the tab stays, and the zero byte becomes a line
  // break just as the newline does.
  EXPECT_EQ(U16(stream.ReadAllText(false)), u"a\nb\nc\t");
  // With rewind the whole stream comes again.
  VectorStream rewound(Bytes("xyz"));
  uint8_t scratch[3];
  rewound.Read(scratch, 3);
  EXPECT_TRUE(rewound.ReadAllText(false).IsEmpty());
  // VectorStream keeps the base's Seek, so going back from position 3 to the start is refused and
  // ReadAllText passes that failure on.
  ExpectFailure([&] { rewound.ReadAllText(true); }, 1, "Service \"backward seek in a stream\" is not implemented.");
}

}  // namespace
