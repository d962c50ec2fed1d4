/*
 * Checks the accent table, the comparison that ignores ASCII case and accents, and the matching
 * hash against fixed values. The comparison is reached two ways: through the free function on
 * zero-terminated text of either width, and through MString::CompareRange with start indices. Both
 * have to give the same sign for the same pair. Characters first lose their accents through the
 * table, then ASCII letters lose their case, so a wrong table row would also show up as a wrong
 * comparison.
 */
#include "foundation/BaseCharacterTable.h"
#include "foundation/CompareNoCase.h"
#include "foundation/MString.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(BaseCharacterTable, HasItsRowsSortedWithTheKnownPairs) {
  EXPECT_EQ(kBaseCharacterTableSize, 988);
  EXPECT_EQ(sizeof(BaseCharacterTable) / sizeof(BaseCharacterTable[0]), 988u);
  // Strictly ascending order rules out duplicate characters as well as misplaced rows.
  for (int32_t i = 1; i < kBaseCharacterTableSize; ++i)
    ASSERT_LT(BaseCharacterTable[i - 1].character, BaseCharacterTable[i].character) << i;
  EXPECT_EQ(BaseCharacterTable[0].character, 0x00C0);
  EXPECT_EQ(BaseCharacterTable[kBaseCharacterTableSize - 1].character, 0xFB4E);
  EXPECT_EQ(BaseCharacterTable[kBaseCharacterTableSize - 1].base, 0x05E4);

  struct Row {
    char16_t character, base;
  };
  // Characters with several marks go straight to the bare letter: U+1ED0, an O with circumflex and
  // acute, gives O and not the circumflexed O.
  const Row rows[] = {
      {0x00C0, 0x0041}, {0x00C5, 0x0041}, {0x00C7, 0x0043}, {0x00E4, 0x0061}, {0x0136, 0x004B}, {0x04D7, 0x0435},
      {0x1E67, 0x0073}, {0x1ED0, 0x004F}, {0x1F3E, 0x0399}, {0x1FB3, 0x03B1}, {0x3054, 0x3053}, {0xFB4E, 0x05E4},
  };
  for (const Row& r : rows) EXPECT_EQ(FindBaseCharacter(r.character), r.base) << std::hex << int(r.character);

  // Characters without a row map to themselves: one-character decompositions
  // (U+212B ANGSTROM SIGN), U+0344, Hangul, letters without decomposition and
  // characters added after Unicode 3.2 (U+1B06).
  for (char16_t c : {u'\u212b', u'\u0344', u'\uac00', u'\u00c6', u'\u0141', u'\u1b06', u'A', u'\u00bf', u'\uffe9'})
    EXPECT_EQ(FindBaseCharacter(c), c) << std::hex << int(c);
}

TEST(CompareNoCase, FoldsAsciiCaseAndAccents) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int sign;
  };
  // "[" and "{" differ by just 0x20, as letter cases do, and must stay different because they are
  // not letters. U+00C6 has no table row, so 0xC6 is compared with 'a' (0x61) and comes out
  // greater.
  const Case cases[] = {
      {u"\u00c9clair", u"eclair", 0}, {u"abc", u"abd", -1}, {u"ab", u"abc", -1},  {u"B", u"a", 1},
      {u"\u0419", u"\u0439", -1},     {u"ABC", u"abc", 0},  {u"", u"", 0},        {u"a", u"", 1},
      {u"\u1ed0", u"o", 0},           {u"[", u"{", -1},     {u"\u00e4", u"a", 0}, {u"\u00c6", u"ae", 1},
  };
  auto sign = [](int32_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
  for (const Case& c : cases) {
    MString a(c.a), b(c.b);
    EXPECT_EQ(sign(MString::CompareRange(a, 0, b, 0, MString::kWholeLength)), c.sign)
        << vellisant::test::ToUtf8(a) << " / " << vellisant::test::ToUtf8(b);
    // The limit of 1000 is longer than every text here, so the comparison has to stop at the
    // terminating zero.
    EXPECT_EQ(sign(CompareNoCase(c.a, c.b, 1000)), c.sign);
  }
  // The result is the difference of the folded units.
  EXPECT_EQ(CompareNoCase("abc", "abd", 10), 'c' - 'd');
  // Cyrillic case is not folded, which leaves a difference of -32.
  EXPECT_EQ(CompareNoCase(u"\u0419", u"\u0439", 10), 0x0419 - 0x0439);
}

TEST(CompareNoCase, EveryWidthPairAgrees) {
  struct Case {
    const char* a;
    const char* b;
    int32_t n;
    int sign;
  };
  // A count of 2 stops before the differing X and y, while 3 reaches them. Zero and negative
  // counts compare nothing and so report equality.
  const Case cases[] = {
      {"abX", "ABy", 2, 0},
      {"abX", "ABy", 3, -1},
      {"abc", "xyz", 0, 0},
      {"abc", "xyz", -5, 0},
      {"Name", "name", MString::kWholeLength, 0},
      {"name", "names", MString::kWholeLength, -1},
      {"zeta", "Alpha", MString::kWholeLength, 1},
  };
  auto sign = [](int32_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
  for (const Case& c : cases) {
    std::u16string wa(c.a, c.a + std::char_traits<char>::length(c.a));
    std::u16string wb(c.b, c.b + std::char_traits<char>::length(c.b));
    EXPECT_EQ(sign(CompareNoCase(c.a, c.b, c.n)), c.sign) << c.a << " " << c.b << " " << c.n;
    EXPECT_EQ(sign(CompareNoCase(c.a, wb.c_str(), c.n)), c.sign);
    EXPECT_EQ(sign(CompareNoCase(wa.c_str(), c.b, c.n)), c.sign);
    EXPECT_EQ(sign(CompareNoCase(wa.c_str(), wb.c_str(), c.n)), c.sign);
  }
}

TEST(CompareNoCase, WidenedBytesAreNotLatin1) {
  // The byte 0xE9 widens to U+FFE9, which is not U+00E9.
  EXPECT_NE(CompareNoCase("\xE9", u"\u00e9", 10), 0);
  EXPECT_NE(MString::CompareRange(MString("\xE9"), 0, MString(u"\u00e9"), 0, MString::kWholeLength), 0);
  // The signed byte is -23, which is 0xFFE9 in 16 bits; that character has no base, so it equals
  // itself.
  EXPECT_EQ(CompareNoCase("\xE9", u"\uffe9", 10), 0);
}

TEST(CompareRange, ComparesFromTheStartIndices) {
  MString a("prefix:Value");
  MString b(u"VALUE");
  // Index 7 is the first character after "prefix:", while index 6 still includes the colon.
  EXPECT_EQ(MString::CompareRange(a, 7, b, 0, MString::kWholeLength), 0);
  EXPECT_EQ(MString::CompareRange(a, 7, b, 0, 3), 0);
  EXPECT_NE(MString::CompareRange(a, 6, b, 0, MString::kWholeLength), 0);
  EXPECT_EQ(MString::CompareRange(a, 0, MString("PREFIX"), 0, 6), 0);
  // Starts beyond the text compare its end.
  EXPECT_EQ(MString::CompareRange(a, 99, MString(), 0, MString::kWholeLength), 0);
}

TEST(HashNoCase, FollowsTheCaseFoldingHash) {
  EXPECT_EQ(MString("ABC").HashNoCase(), MString(u"abc").HashNoCase());
  // Each character is shifted by its index: 0x61 ^ 0xC4 ^ 0x18C = 0x129.
  EXPECT_EQ(MString("abc").HashNoCase(), 0x61 ^ (0x62 << 1) ^ (0x63 << 2));
  EXPECT_EQ(MString().HashNoCase(), 0);
  EXPECT_EQ(MString(("a" + std::string(16, 'q')).c_str()).HashNoCase(), 0x61);  // 17 characters: the first only
  EXPECT_EQ(MString::CreateCopy(("abcde" + std::string(15, 'z')).c_str()).HashNoCase(), 0x61 ^ (0x65 << 4));
  EXPECT_EQ(MString(std::string(40, 'A').c_str()).HashNoCase(), 0x61 ^ (0x61 << 4));
  // Low bytes are taken as signed: U+00E9 gives 0xE9 -> -23.
  EXPECT_EQ(MString(u"\u00e9").HashNoCase(), -23);
  // The low byte alone counts, so this hashes like U+00E9 although the comparison tells the two
  // apart. Accents are kept: a plain e would give 0x65.
  EXPECT_EQ(MString("\xE9").HashNoCase(), -23);
  // The shift is done unsigned because shifting a negative signed value left is undefined before
  // C++20.
  EXPECT_EQ(MString(u"x\u00e9").HashNoCase(), static_cast<int32_t>(0x78u ^ (static_cast<uint32_t>(-23) << 1)));
}

}  // namespace
