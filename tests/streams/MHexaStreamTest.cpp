/*
 * Checks a stream that stores bytes as pairs of hex digits in an inner stream and decodes them
 * again on reading. VectorStream shows the digits and the sizes of the inner writes, while
 * MMemoryStream lets positions be compared on both sides, where one outer byte is two inner ones.
 * Single-digit conversion and the helper that turns a whole stream into hex text are covered too.
 */
#include "streams/MHexaStream.h"
#include "streams/MMemoryStream.h"
#include "streams/StreamTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using streams_test::Bytes;
using streams_test::ExpectFailure;
using streams_test::U16;
using streams_test::VectorStream;

TEST(MHexaStreamTest, WritesUpperCaseDigitPairsInPiecesOf128Bytes) {
  VectorStream inner;
  MHexaStream hex(&inner);
  const uint8_t bytes[] = {0x00, 0xAB, 0x7F};
  hex.Write(bytes, 3);
  EXPECT_EQ(inner.Text(), "00AB7F");

  VectorStream big;
  MHexaStream bigHex(&big);
  std::vector<uint8_t> data(300, 0x5C);
  bigHex.Write(data.data(), 300);
  // 300 bytes become 600 digits: two pieces of 128 bytes give 256 digits each, and the remaining
  // 44 bytes give 88.
  EXPECT_EQ(big.writeSizes, (std::vector<int32_t>{256, 256, 88}));
  bigHex.WriteZeros(2);
  EXPECT_EQ(big.Text().substr(600), "0000");
}

TEST(MHexaStreamTest, ReadsEitherCaseAndDropsAnOddDigit) {
  VectorStream inner(Bytes("00ab7F"));
  MHexaStream hex(&inner);
  uint8_t out[8] = {};
  // The result counts decoded bytes, not digits, and is short when the inner stream runs out.
  EXPECT_EQ(hex.Read(out, 8), 3);
  EXPECT_EQ(out[0], 0x00);
  EXPECT_EQ(out[1], 0xAB);
  EXPECT_EQ(out[2], 0x7F);

  VectorStream odd(Bytes("ABC"));
  MHexaStream oddHex(&odd);
  // "AB" makes one byte; the lone "C" has no partner and is dropped without an error, so the next
  // read returns 0.
  EXPECT_EQ(oddHex.Read(out, 8), 1);
  EXPECT_EQ(out[0], 0xAB);
  EXPECT_EQ(oddHex.Read(out, 8), 0);

  // More than one piece.
  std::string digits;
  for (int i = 0; i < 300; ++i) digits += "1f";
  VectorStream many(Bytes(digits));
  MHexaStream manyHex(&many);
  std::vector<uint8_t> buffer(400);
  EXPECT_EQ(manyHex.Read(buffer.data(), 400), 300);
  EXPECT_EQ(buffer[299], 0x1F);
}

TEST(MHexaStreamTest, BadDigitFails) {
  VectorStream inner(Bytes("G0"));
  MHexaStream hex(&inner);
  uint8_t out[2];
  ExpectFailure([&] { hex.Read(out, 1); }, 0, "Invalid character to be converted to a number.");
  // 'g' is the first letter past the valid range.
  ExpectFailure([] { HexDigitValue(u'g'); }, 0, "Invalid character to be converted to a number.");
  EXPECT_EQ(HexDigitValue(u'0'), 0);
  EXPECT_EQ(HexDigitValue(u'9'), 9);
  EXPECT_EQ(HexDigitValue(u'A'), 10);
  EXPECT_EQ(HexDigitValue(u'f'), 15);
  // Only whole 16-bit characters count: U+0141 is not 'A'.
  ExpectFailure([] { HexDigitValue(0x0141); }, 0, "Invalid character to be converted to a number.");
}

TEST(MHexaStreamTest, PositionsAndSizesAreInBytes) {
  MMemoryStream memory;
  MHexaStream hex(&memory);
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  hex.Write(bytes, 5);
  EXPECT_EQ(memory.GetSize(), 10);
  EXPECT_EQ(hex.GetPosition(), 5);
  EXPECT_EQ(hex.GetSize(), 5);
  // Byte 2 starts at digit 4 of "0102030405", so the read below decodes "03".
  hex.Seek(2, MStream::kFromBeginning);
  EXPECT_EQ(memory.GetPosition(), 4);
  uint8_t out = 0;
  EXPECT_EQ(hex.Read(&out, 1), 1);
  EXPECT_EQ(out, 3);
  EXPECT_FALSE(hex.IsEnd());
  EXPECT_TRUE(hex.IsOpen());
  // With no inner stream attached it counts as closed.
  EXPECT_FALSE(MHexaStream().IsOpen());
  ExpectFailure([&] { hex.Truncate(); }, 1, "Service \"truncate stream\" is not implemented.");
}

TEST(MHexaStreamTest, ReadHexTextOfAWholeStream) {
  MMemoryStream memory;
  memory.WriteString("Hi");
  // Writing left the position at the end, yet true gives the whole content: 'H' is 48 and 'i' is
  // 69. With false the text starts at the current position, which is the end again, so it is
  // empty.
  EXPECT_EQ(U16(MStream::ReadHexText(memory, true)), u"4869");
  EXPECT_TRUE(MStream::ReadHexText(memory, false).IsEmpty());
}

}  // namespace
