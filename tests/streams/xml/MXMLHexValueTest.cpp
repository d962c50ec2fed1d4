// Binary blocks as element text.

#include "XMLTestTools.h"
#include "streams/xml/MXMLItem.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

using xmltest::Bytes;
using xmltest::Fill;
using xmltest::MessageOf;
using xmltest::U8;

namespace {

// Byte i is i * 7 + i / 13 modulo 256, so byte 13 is 91 + 1 = 92. The division keeps the data from
// repeating every 256 bytes: byte 0 is 0 but byte 256 is 19, which lets a shifted block show.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = uint8_t((i * 7 + i / 13) & 0xFF);
  return data;
}

// Takes two digits at a time, so "00ABFF" gives 0, 171, 255. An odd last digit is left out.
std::vector<uint8_t> Hex(const std::string& digits) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) out.push_back(uint8_t(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(MXMLHexValue, PlainDigits) {
  MXMLItem item(MString("block"));
  const uint8_t bytes[] = {0x00, 0xAB, 0xFF};
  item.WriteHexValue(bytes, 3, false);
  EXPECT_EQ(U8(item.value), "00ABFF");
  // A count of zero empties the value that the write before it left.
  item.WriteHexValue(bytes, 0, false);
  EXPECT_EQ(U8(item.value), "");

  item.value = MString("00abff");
  // The nines mark what lies past the value: three bytes are decoded and the last two must stay 9.
  uint8_t read[5] = {9, 9, 9, 9, 9};
  item.ReadHexValueToBuffer(read, 5, false);
  EXPECT_EQ(std::vector<uint8_t>(read, read + 5), (std::vector<uint8_t>{0x00, 0xAB, 0xFF, 9, 9}));
  // Five digits are two bytes; a longer value is cut at the buffer's size.
  item.value = MString("0102030");
  // The value's seven digits are three whole pairs, 01 02 03, and the last 0 is dropped.
  MMemoryStream two;
  item.ReadHexValue(two, false);
  EXPECT_EQ(Bytes(two), std::string("\x01\x02\x03", 3));
  uint8_t one = 0;
  item.ReadHexValueToBuffer(&one, 1, false);
  EXPECT_EQ(one, 1);

  item.value = MString("G0");
  EXPECT_EQ(MessageOf([&] { item.ReadHexValueToBuffer(read, 1, false); }),
            "Invalid character to be converted to a number.");
}

TEST(MXMLHexValue, StreamsAreReadWholeAndWrittenInPlace) {
  const std::vector<uint8_t> data = Pattern(1000);
  MMemoryStream source;
  source.Write(data.data(), int32_t(data.size()));  // left at its end: the store rewinds
  MXMLItem item(MString("block"));
  item.StoreAsHexValue(source, false);
  ASSERT_EQ(item.value.GetLength(), 2000);
  EXPECT_EQ(Hex(U8(item.value)), data);

  // Written over what the target holds from its position, then rewound there.
  MMemoryStream target;
  // 1000 bytes written from position 4 run over the six x's left there and end at 1004.
  xmltest::Fill(target, std::string(10, 'x'));
  target.Seek(4, MStream::kFromBeginning);
  item.ReadHexValue(target, false);
  EXPECT_EQ(target.GetPosition(), 4);
  EXPECT_EQ(target.GetSize(), 1004);
  const std::string all = Bytes(target);
  EXPECT_EQ(all.substr(0, 4), "xxxx");
  EXPECT_EQ(std::vector<uint8_t>(all.begin() + 4, all.end()), data);

  MXMLItem empty(MString("e"));
  MMemoryStream untouched;
  empty.ReadHexValue(untouched, false);
  EXPECT_EQ(untouched.GetSize(), 0);
}

TEST(MXMLHexValue, CompressedDigitsAreOneZlibStream) {
  const std::vector<uint8_t> data = Pattern(20000);
  MXMLItem item(MString("block"));
  item.WriteHexValue(data.data(), int32_t(data.size()), true);
  const std::vector<uint8_t> packed = Hex(U8(item.value));
  ASSERT_GE(packed.size(), 6u);
  // uncompress would also take streams made with other settings, so the two header bytes are
  // compared by themselves.
  EXPECT_EQ(packed[0], 0x78);
  EXPECT_EQ(packed[1], 0xDA);
  // One spare byte lets a stream that inflates to one byte too many show up in the comparison of
  // the data. The size goes in as the room there is and comes out as the length.
  std::vector<uint8_t> inflated(data.size() + 1);
  uLongf size = uLongf(inflated.size());
  ASSERT_EQ(uncompress(inflated.data(), &size, packed.data(), uLong(packed.size())), Z_OK);
  inflated.resize(size);
  EXPECT_EQ(inflated, data);

  std::vector<uint8_t> back(data.size());
  item.ReadHexValueToBuffer(back.data(), int32_t(back.size()), true);
  EXPECT_EQ(back, data);
  MMemoryStream stream;
  item.ReadHexValue(stream, true);
  EXPECT_EQ(stream.GetPosition(), 0);
  const std::string bytes = Bytes(stream);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), data);

  // The block must come out at exactly the size asked for.
  for (size_t wrong : {data.size() - 1, data.size() + 1}) {
    // A buffer one byte short and one a byte long fail with the same message, so a caller has to
    // know the exact size.
    std::vector<uint8_t> buffer(wrong);
    EXPECT_EQ(MessageOf([&] { item.ReadHexValueToBuffer(buffer.data(), int32_t(wrong), true); }),
              "Value doesn't have correct format.");
  }

  MMemoryStream source;
  Fill(source, std::string(data.begin(), data.end()));
  MXMLItem stored(MString("s"));
  stored.StoreAsHexValue(source, true);
  EXPECT_EQ(stored.value, item.value);

  MXMLItem none(MString("n"));
  // A null pointer is accepted with a count of zero, and what is stored reads back as nothing.
  none.WriteHexValue(nullptr, 0, true);
  MMemoryStream nothing;
  none.ReadHexValue(nothing, true);
  EXPECT_EQ(nothing.GetSize(), 0);
}

TEST(MXMLHexValue, DamagedCompressedValuesFail) {
  MXMLItem item(MString("block"));
  // These are proper hex digits but no zlib stream, so it is the inflating that has to fail. The
  // tests ask only that there is a message, not which.
  item.value = MString("0011223344");
  uint8_t buffer[4];
  EXPECT_NE(MessageOf([&] { item.ReadHexValueToBuffer(buffer, 4, true); }), "");
  MMemoryStream stream;
  EXPECT_NE(MessageOf([&] { item.ReadHexValue(stream, true); }), "");
}

}  // namespace
