/*
 * Checks the UTF-8 encoder and decoder, which take one unit per Feed call and return how many
 * units they put into the caller's array. Encode and Decode run a whole text through one object,
 * so its state carries over between units; nothing is flushed after the last one.
 */
#include "streams/MUTF8.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::u16string Decode(const std::vector<uint8_t>& bytes) {
  MUTF8Decoder decoder;
  std::u16string text;
  for (uint8_t b : bytes) {
    char16_t out[2];
    int n = decoder.Feed(b, out);
    text.append(out, out + n);
  }
  return text;
}

std::vector<uint8_t> Encode(const std::u16string& text) {
  MUTF8Encoder encoder;
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    uint8_t out[4];
    int n = encoder.Feed(c, out);
    bytes.insert(bytes.end(), out, out + n);
  }
  return bytes;
}

TEST(MUTF8Test, EncodesEveryLength) {
  EXPECT_EQ(Encode(u"A"), (std::vector<uint8_t>{0x41}));
  EXPECT_EQ(Encode(u"\u00E9"), (std::vector<uint8_t>{0xC3, 0xA9}));
  EXPECT_EQ(Encode(u"\u20AC"), (std::vector<uint8_t>{0xE2, 0x82, 0xAC}));
  // The pair gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600, hence four bytes. The first half
  // alone yields none.
  EXPECT_EQ(Encode(u"\xD83D\xDE00"), (std::vector<uint8_t>{0xF0, 0x9F, 0x98, 0x80}));
  // The literal is split because a hex escape would swallow the 'A' as another digit.
  EXPECT_EQ(Encode(u"\xD83D\xDE00"
                   u"A"),
            (std::vector<uint8_t>{0xF0, 0x9F, 0x98, 0x80, 0x41}));
}

TEST(MUTF8Test, DropsUnpairedSurrogatesButKeepsTheirNeighbours) {
  EXPECT_TRUE(Encode(u"\xDC00").empty());
  EXPECT_TRUE(Encode(u"\xD800").empty());
  EXPECT_EQ(Encode(u"\xD800"
                   u"A"),
            (std::vector<uint8_t>{0x41}));
  // A second high surrogate replaces the waiting one, which is dropped.
  EXPECT_EQ(Encode(u"\xD800\xD83D\xDE00"), (std::vector<uint8_t>{0xF0, 0x9F, 0x98, 0x80}));
}

TEST(MUTF8Test, DecodesAndMarksBrokenSequences) {
  EXPECT_EQ(Decode({0xC3, 0xA9}), u"\u00E9");
  // The byte order mark decodes to nothing.
  EXPECT_EQ(Decode({0xEF, 0xBB, 0xBF, 0x41}), u"A");
  EXPECT_EQ(Decode({0xF0, 0x9F, 0x98, 0x80}), u"\xD83D\xDE00");
  // The byte that breaks a sequence is read again, not lost.
  EXPECT_EQ(Decode({0xC3, 0x41}),
            u"\x0001"
            u"A");
  // C3 breaks the open sequence, giving the mark U+0001, and then starts the next character.
  EXPECT_EQ(Decode({0xE2, 0x82, 0xC3, 0xA9}), u"\x0001\u00E9");
  // Stray continuation bytes and bytes F8..FF are skipped.
  EXPECT_EQ(Decode({0x80, 0x41, 0xFF, 0x42}), u"AB");
  // Beyond U+10FFFF counts as broken.
  EXPECT_EQ(Decode({0xF7, 0xBF, 0xBF, 0xBF}), u"\x0001");
  // Overlong forms are taken as they come.
  EXPECT_EQ(Decode({0xC1, 0x81}), u"A");
}

TEST(MUTF8Test, CutSequenceStaysOpenForTheCaller) {
  MUTF8Decoder decoder;
  char16_t out[2];
  EXPECT_EQ(decoder.Feed(0xE2, out), 0);
  EXPECT_TRUE(decoder.InSequence());
  decoder.Reset();
  EXPECT_FALSE(decoder.InSequence());
}

}  // namespace
