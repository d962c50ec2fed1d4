/*
 * Checks the string class: its two forms, editing, searching, numbers, byte views, operators and
 * use from several threads. A string either refers to 8-bit text that it does not own (static
 * form) or holds a reference-counted block of 16-bit units (shared form). Copies share a block,
 * and a writer that is not its only owner first moves to a block of its own. Many tests therefore
 * check pointers, form and reference count besides the text. Text behind a static string must
 * outlive it.
 */
#include "foundation/MString.h"
#include "platform/c_locale.h"
#include "support/MStringPrinting.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

// Room of the block behind a private string, in code units without the
// terminator: SetLength clamps to it.
int32_t RoomAfterReserve(int32_t n) {
  MString s;
  EXPECT_TRUE(s.Reserve(n));
  // The length asked for is far above the room of the cases below, so the length that comes back
  // is the room itself.
  s.SetLength(1 << 30);
  return s.GetLength();
}

TEST(MStringForms, ConstructionGivesTheDocumentedForm) {
  static const char kLiteral[] = "abc";
  MString literal(kLiteral);
  EXPECT_TRUE(literal.IsStatic());
  EXPECT_EQ(literal.GetStaticText(), kLiteral);  // refers, never copies
  EXPECT_EQ(literal.GetLength(), 3);

  MString empty;
  // A null pointer gives the empty string.
  MString null(static_cast<const char*>(nullptr));
  MString cleared(u"xyz");
  cleared.Clear();
  for (const MString* s : {&empty, &null, &cleared}) {
    EXPECT_TRUE(s->IsStatic());
    EXPECT_EQ(s->GetLength(), 0);
    EXPECT_EQ(s->GetChar(0), 0);
    EXPECT_EQ(s->GetText(), empty.GetText());  // the one shared empty text
  }

  MString wide(u"h\u00e9");
  EXPECT_FALSE(wide.IsStatic());
  EXPECT_EQ(wide.GetRefCount(), 1);
  EXPECT_EQ(wide.GetLength(), 2);
  EXPECT_EQ(wide.GetChar(1), u'\u00e9');
  EXPECT_EQ(wide.GetWideText()[2], 0);

  MString one(u'Q');
  EXPECT_FALSE(one.IsStatic());
  EXPECT_EQ(one, "Q");
  // A single character gets a block even when it is the terminator, so an empty string is not
  // necessarily in static form.
  MString zero(u'\0');
  EXPECT_FALSE(zero.IsStatic());
  EXPECT_EQ(zero.GetLength(), 0);

  // CreateCopy puts 8-bit text into a block at once. The byte 0xE9 is -23 as a signed value, and
  // -23 in 16 bits is 0xFFE9.
  MString copy = MString::CreateCopy("a\xE9");
  EXPECT_FALSE(copy.IsStatic());
  EXPECT_EQ(copy.GetChar(1), 0xFFE9);  // sign-extended
}

TEST(MStringForms, BlocksAreSizedToThePowerOfTwoOfTheirBytes) {
  // n units need 2n + 8 bytes, rounded up to a power of two.
  struct Case {
    int32_t n;
    int32_t room;
  };
  // The terminator counts among the n. 4 units take 16 bytes, and the 8 left beside the header
  // hold three characters and the terminator. 5 units take 18 bytes, rounded up to 32, which
  // leaves 12 units or 11 characters.
  const Case cases[] = {{1, 3}, {4, 3}, {5, 11}, {12, 11}, {13, 27}, {28, 27}, {29, 59}, {1000, 1019}};
  for (const Case& c : cases) EXPECT_EQ(RoomAfterReserve(c.n), c.room) << "n=" << c.n;
}

TEST(MStringForms, CopiesShareAndWritersCopyFirst) {
  MString original(u"shared");
  MString copy(original);
  EXPECT_EQ(copy.GetText(), original.GetText());
  EXPECT_EQ(original.GetRefCount(), 2);
  MString assigned;
  assigned = original;
  EXPECT_EQ(original.GetRefCount(), 3);

  // The block has three owners here, so Append must give copy a block of its own. The old one
  // keeps two: original and assigned.
  copy.Append("!");
  EXPECT_EQ(copy, "shared!");
  EXPECT_EQ(original, "shared");
  EXPECT_NE(copy.GetText(), original.GetText());
  EXPECT_EQ(copy.GetRefCount(), 1);
  EXPECT_EQ(original.GetRefCount(), 2);

  const void* before = original.GetText();
  original = original;  // self-assignment changes nothing
  EXPECT_EQ(original.GetText(), before);
  EXPECT_EQ(original.GetRefCount(), 2);
  // Release gives up this string's share and leaves original as the only owner.
  assigned.Release();
  EXPECT_EQ(original.GetRefCount(), 1);
}

TEST(MStringForms, WritingAStaticStringLeavesTheStaticTextAlone) {
  // This is a writable array, so a write through the string would show up in it.
  char text[] = "abc";
  MString s(text);
  s.Append("def");
  EXPECT_FALSE(s.IsStatic());
  EXPECT_EQ(s, "abcdef");
  EXPECT_STREQ(text, "abc");

  // A private block with room left is written in place.
  s.Reserve(64);
  // The block has one owner and room for 64 units, and the final text needs only 10 and a
  // terminator, so both appends must keep the address.
  const void* block = s.GetText();
  s.Append("ghi").AppendNewLine();
  EXPECT_EQ(s.GetText(), block);
  EXPECT_EQ(s, "abcdefghi\n");
}

TEST(MStringForms, AppendingItselfWorks) {
  MString s(u"ab");
  s.Append(s);
  EXPECT_EQ(s, "abab");
  // What goes in is the text as it stood before the call: "a", then "abab", then "bab". Reading
  // the source while the same block is being shifted would give something else.
  s.Insert(1, s);
  EXPECT_EQ(s, "aababbab");
}

TEST(MStringForms, EightBitBytesWidenBySignExtensionAndComeBack) {
  MString s(u"x");
  s.Append("\xE9");
  EXPECT_EQ(s.GetChar(1), 0xFFE9);
  // Passing true includes the terminator, so two characters give a size of 3. Narrowing 0xFFE9 to
  // its low 8 bits brings back the byte 0xE9.
  MSharedBuffer* bytes = s.ToCharBuffer(true);
  ASSERT_NE(bytes, nullptr);
  ASSERT_EQ(bytes->GetSize(), 3u);
  EXPECT_EQ(bytes->GetData()[1], 0xE9);
  EXPECT_EQ(bytes->GetData()[2], 0);
  // The caller holds a reference to the buffer and has to release it.
  bytes->Release();
}

TEST(MStringForms, ReserveThatCannotBeHadLeavesTheStringUnchanged) {
  MString s(u"keep");
  MString copy(s);
  // That many units need more than 4 GB. The refusal comes back as false, and the string keeps
  // both its text and its share of the block, as the count of 2 shows.
  EXPECT_FALSE(s.Reserve(std::numeric_limits<int32_t>::max()));
  EXPECT_EQ(s, "keep");
  EXPECT_EQ(s.GetRefCount(), 2);
  MString literal("lit");
  EXPECT_FALSE(literal.Reserve(std::numeric_limits<int32_t>::max()));
  EXPECT_TRUE(literal.IsStatic());
}

// --- editing ------------------------------------------------------------------

TEST(MStringEditing, Mid) {
  struct Case {
    const char* text;
    int32_t start, count;
    const char* expected;
  };
  // A negative start, or one at or past the end, gives an empty text. A count that is too large is
  // cut to what is left.
  const Case cases[] = {
      {"abc", -1, 5, ""}, {"abc", 2, 0, ""},  {"abc", 1, 100, "bc"}, {"abc", 3, 1, ""},
      {"abc", 5, 1, ""},  {"abc", 1, 1, "b"}, {"abc", 0, 3, "abc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MString(c.text).Mid(c.start, c.count), c.expected) << c.text << " " << c.start << " " << c.count;
    EXPECT_EQ(MString::CreateCopy(c.text).Mid(c.start, c.count), c.expected);
  }
  MString shared(u"abc");
  // The whole range gives the same block with one more reference instead of a copy.
  MString whole = shared.Mid(0, 3);
  EXPECT_EQ(whole.GetText(), shared.GetText());
  EXPECT_EQ(shared.GetRefCount(), 2);
  static const char kText[] = "abc";
  // In static form the whole range still refers to the literal. A part that ends before the
  // literal's terminator needs a block, while an empty part is static again.
  EXPECT_EQ(MString(kText).Mid(0, 3).GetStaticText(), kText);
  EXPECT_FALSE(MString(kText).Mid(1, 1).IsStatic());
  EXPECT_TRUE(MString(kText).Mid(1, 0).IsStatic());
}

TEST(MStringEditing, DeleteAndInsert) {
  struct DeleteCase {
    int32_t position, count;
    const char* expected;
  };
  // A position outside the text changes nothing, and a count past the end is cut: {1, 10} removes
  // "bc".
  const DeleteCase deletes[] = {{1, 10, "a"}, {-1, 1, "abc"}, {3, 1, "abc"}, {0, 0, "abc"}, {1, 1, "ac"}, {0, 3, ""}};
  for (const DeleteCase& c : deletes) {
    MString s("abc");
    s.Delete(c.position, c.count);
    EXPECT_EQ(s, c.expected) << c.position << " " << c.count;
  }
  struct InsertCase {
    int32_t position;
    const char* expected;
  };
  // A position past the end is taken as the end, so 99 acts like 3.
  const InsertCase inserts[] = {{0, "XYabc"}, {1, "aXYbc"}, {3, "abcXY"}, {99, "abcXY"}};
  for (const InsertCase& c : inserts) {
    MString s("abc");
    s.Insert(c.position, "XY");
    EXPECT_EQ(s, c.expected) << c.position;
  }
}

TEST(MStringEditing, ReplaceAndReplaceChar) {
  MString s("aXbxc");
  // The search ignores letter case, so both X and x are replaced. The return value is the number
  // of replacements.
  EXPECT_EQ(s.Replace("x", "-"), 2);
  EXPECT_EQ(s, "a-b-c");
  // An empty search text is never found, so the call returns 0 and leaves the string alone.
  EXPECT_EQ(s.Replace("", "-"), 0);
  EXPECT_EQ(s, "a-b-c");

  MString grow("aa");
  EXPECT_EQ(grow.Replace("a", "aa"), 2);  // replacements are not searched again
  EXPECT_EQ(grow, "aaaa");

  MString dots("a.b");
  // One character is exchanged for a text of any length; an empty one, as further down, deletes
  // the character.
  EXPECT_EQ(dots.ReplaceChar(u'.', ".."), 1);
  EXPECT_EQ(dots, "a..b");
  MString none("abc");
  EXPECT_EQ(none.ReplaceChar(u'.', "-"), 0);
  MString gone("a.b.");
  EXPECT_EQ(gone.ReplaceChar(u'.', ""), 2);
  EXPECT_EQ(gone, "ab");
}

TEST(MStringEditing, CaseCopiesTouchOnlyAsciiLetters) {
  MString s(u"aZ\u00e9\u00c9-1");
  EXPECT_EQ(s.ToUpperCopy(), MString(u"AZ\u00e9\u00c9-1"));
  EXPECT_EQ(s.ToLowerCopy(), MString(u"az\u00e9\u00c9-1"));
  // The case copies leave their source as it was.
  EXPECT_EQ(s, MString(u"aZ\u00e9\u00c9-1"));
  EXPECT_FALSE(MString("ab").ToUpperCopy().IsStatic());
}

TEST(MStringEditing, TrimBlanks) {
  struct Case {
    const char16_t* text;
    const char16_t* expected;
  };
  // Units up to U+0020 count as blank, control characters such as U+0001 and U+001F included.
  // Blanks inside the text stay.
  const Case cases[] = {
      {u"\t  a b\n", u"a b"}, {u"   ", u""},        {u"", u""},
      {u"ab", u"ab"},         {u"\x01x\x1f", u"x"}, {u" \u00a0 ", u"\u00a0"},  // U+00A0 is above U+0020
  };
  for (const Case& c : cases) {
    MString s(c.text);
    TrimBlanks(s);
    EXPECT_EQ(s, MString(c.expected));
    EXPECT_FALSE(s.IsStatic());
  }
  // There is nothing to trim here, yet the string ends up in shared form. Code that keeps a
  // pointer to its text must fetch it again after the call.
  MString literal("abc");
  TrimBlanks(literal);
  EXPECT_FALSE(literal.IsStatic());
  EXPECT_EQ(literal, "abc");
}

// --- searching ----------------------------------------------------------------

TEST(MStringSearching, FindAndFindLast) {
  // The a's stand at 1, 3 and 5. A start equal to the length, 6, is allowed and finds nothing.
  MString banana("banana");
  EXPECT_EQ(banana.Find(u'a'), 1);
  EXPECT_EQ(banana.Find(u'a', 2), 3);
  EXPECT_EQ(banana.Find(u'a', 6), -1);
  EXPECT_EQ(banana.Find(u'z'), -1);
  // FindLast searches backwards from the start given. One past the end is taken as the end, and a
  // negative one finds nothing.
  EXPECT_EQ(banana.FindLast(u'a', 100), 5);
  EXPECT_EQ(banana.FindLast(u'a', 4), 3);
  EXPECT_EQ(banana.FindLast(u'a', -1), -1);
  EXPECT_EQ(banana.FindLast(u'b', 0), 0);
  EXPECT_EQ(banana.FindLast(u'z'), -1);
}

TEST(MStringSearching, FindNoCase) {
  struct Case {
    const char* text;
    const char* needle;
    int32_t start, expected;
  };
  // The start is an index into the text, and so is the result: from 1, "abc" is found in "abcABC"
  // at 3. An empty search text and a start past the end both give -1.
  const Case cases[] = {
      {"Hello World", "WORLD", 0, 6},
      {"Hello World", "o", 5, 7},
      {"Hello World", "", 0, -1},
      {"abc", "c", 4, -1},
      {"abc", "c", 3, -1},
      {"abc", "abcd", 0, -1},
      {"abcABC", "abc", 1, 3},
      {"[x]", "[X]", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MString(c.text).FindNoCase(c.needle, c.start), c.expected) << c.text << " / " << c.needle;
    EXPECT_EQ(MString::CreateCopy(c.text).FindNoCase(MString::CreateCopy(c.needle), c.start), c.expected);
  }
  // Only A-Z fold: '[' (0x5B) is not '{' (0x7B).
  EXPECT_EQ(MString("{").FindNoCase("["), -1);
}

// --- numbers --------------------------------------------------------------------

TEST(MStringNumbers, IntegerTexts) {
  struct Case {
    int64_t value;
    int base;
    uint8_t width;
    char16_t fill;
    const char* expected;
  };
  // The width counts digits only, so -5 at width 3 becomes -005, and a longer number is not cut.
  // The lowest int64_t has no positive counterpart in its type, so its digits have to be formed
  // from an unsigned magnitude.
  const Case cases[] = {
      {0, 10, 0, u' ', "0"},
      {-5, 10, 3, u'0', "-005"},
      {255, 16, 4, u'0', "00FF"},
      {7, 10, 3, u' ', "  7"},
      {123, 10, 2, u'0', "123"},
      {-1, 2, 0, u' ', "-1"},
      {10, 2, 0, u' ', "1010"},
      {std::numeric_limits<int64_t>::max(), 10, 0, u' ', "9223372036854775807"},
      {std::numeric_limits<int64_t>::min(), 10, 0, u' ', "-9223372036854775808"},
      {std::numeric_limits<int64_t>::min(), 16, 0, u' ', "-8000000000000000"},
  };
  for (const Case& c : cases) {
    MString text = MString::FromInteger(c.value, c.base, c.width, c.fill);
    EXPECT_EQ(text, c.expected) << c.value;
    EXPECT_FALSE(text.IsStatic());
    EXPECT_EQ(IntegerToString(c.value, c.base, c.width, c.fill), c.expected);
  }
  EXPECT_EQ(MString::FromUnsignedInteger(std::numeric_limits<uint64_t>::max(), 16), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(UnsignedToString(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(MString::FromUnsignedInteger(5, 10, 3, u'*'), "**5");
  // Widths beyond the 87-character buffer stop at 86.
  EXPECT_EQ(MString::FromInteger(-1, 10, 200, u'0').GetLength(), 87);
}

TEST(MStringNumbers, DoubleTexts) {
  struct Case {
    double value;
    int digits;
    const char* expected;
  };
  // Up to 9 the number means decimals, kept even when they are zeros: 100.0 at 9 gives nine of
  // them. In the rows from 10 up it means significant digits in the manner of %g, so 1.5 at 12
  // stays 1.5 and large or small values get an exponent.
  const Case cases[] = {
      {1.5, 4, "1.5000"},
      {1.5, 12, "1.5"},
      {1.26, 1, "1.3"},
      {-0.5, 0, "-0"},
      {2.5, 0, "2"},
      {1e21, 10, "1e+21"},
      {0.1, 17, "0.10000000000000001"},
      {100.0, 9, "100.000000000"},
      {1.0 / 3.0, 12, "0.333333333333"},
      // Ties of the binary value round to even, as printf does.
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      {2.30102999566398, 12, "2.30102999566"},
      {-0.698970004336019, 12, "-0.698970004336"},
      {1e-5, 12, "1e-05"},
      {123456789012345.0, 12, "1.23456789012e+14"},
      {-0.0, 12, "-0"},
      {0.0, 12, "0"},
      {std::numeric_limits<double>::infinity(), 12, "inf"},
      {-std::numeric_limits<double>::infinity(), 3, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), 12, "nan"},
  };
  for (const Case& c : cases) EXPECT_EQ(DoubleToString(c.value, c.digits), c.expected) << c.value << " " << c.digits;
  // Texts longer than any short buffer: all of printf's digits.
  char printed[400];
  // 1e300 has 301 digits before the point; with the point and nine decimals that makes 311
  // characters, which fit into printed.
  std::snprintf(printed, sizeof printed, "%.9f", 1e300);
  EXPECT_EQ(DoubleToString(1e300, 9), printed);
  // The double nearest to 0.1 has 55 significant digits and %g drops trailing zeros, so 99 and 150
  // digits give the same text.
  std::snprintf(printed, sizeof printed, "%.99g", 0.1);
  EXPECT_EQ(DoubleToString(0.1, 150), printed);
  EXPECT_EQ(MString::FromFormat("%s=%d;%.2f", "x", 42, 0.125), "x=42;0.12");
  std::string longText(9000, 'z');
  // FromFormat cuts a longer result to 8191 characters without reporting it.
  EXPECT_EQ(MString::FromFormat("%s", longText.c_str()).GetLength(), 8191);
}

TEST(MStringNumbers, ToInteger) {
  struct Case {
    const char* text;
    int base;
    int64_t value;
    int32_t consumed;
  };
  // Reading stops at the first character that is no digit of the base: "19" in base 8 gives 1. A
  // minus counts as consumed even when no digit follows. A plus or a leading blank is not
  // accepted, so nothing is consumed.
  const Case cases[] = {
      {"12ab", 10, 12, 2},
      {"-ff", 16, -255, 3},
      {"19", 8, 1, 1},
      {"x", 10, 0, 0},
      {"", 10, 0, 0},
      {"-", 10, 0, 1},
      {"+5", 10, 0, 0},
      {" 5", 10, 0, 0},
      {"aF", 16, 175, 2},
      {"ff", 10, 0, 0},
      {"9223372036854775807", 10, std::numeric_limits<int64_t>::max(), 19},
      {"18446744073709551617", 10, 1, 20},  // wraps modulo 2^64
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that the count is written even when it is 0.
    int32_t consumed = -1;
    EXPECT_EQ(MString::ToInteger(c.text, c.base, &consumed), c.value) << c.text;
    EXPECT_EQ(consumed, c.consumed) << c.text;
  }
  EXPECT_EQ(MString::ToInteger(MString(u"42")), 42);
}

TEST(MStringNumbers, ToDouble) {
  struct Case {
    const char16_t* text;
    double value;
  };
  // Unlike ToInteger, this accepts leading blanks and a plus. The comma is no decimal point, so
  // "1,5" reads as 1.
  const Case cases[] = {
      {u"1.5", 1.5},
      {u"  -2.25e1x", -22.5},
      {u"abc", 0.0},
      {u"", 0.0},
      {u"+.5", 0.5},
      {u"1,5", 1.0},
      {u"\u00c93", 0.0},
      // Shared form keeps the low 8 bits of a character without a base
      // (U+0131 -> '1'), also after the plain digits.
      {u"1.5\u0131", 1.51},
      {u"\u0131.5", 1.5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(MString::ToDouble(MString(c.text)), c.value);
  EXPECT_DOUBLE_EQ(MString::ToDouble("0.125"), 0.125);
}

// Every text reads, bit for bit, as the C library's strtod under the "C"
// locale reads it: hard roundings, the ends of the range, prefixes, forms
// other than plain decimals, and random numbers, in both string forms.
TEST(MStringNumbers, ToDoubleReadsAsTheCLibraryDoes) {
  // Several texts sit where rounding is hardest: 9007199254740993 is 2^53 + 1, which no double can
  // hold, and 1.7976931348623159e308 lies just beyond the largest double.
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "1.5",
                                    "0.1",
                                    "-.5",
                                    ".",
                                    "-",
                                    "1e",
                                    "1e+",
                                    "1.5e-3x",
                                    "1,5",
                                    "0x1A",
                                    "-0X1p3",
                                    "+2",
                                    " 3",
                                    "inf",
                                    "-nan",
                                    "1e400",
                                    "-1e400",
                                    "1e-400",
                                    "4.9e-324",
                                    "2.4703282292062327e-324",
                                    "2.2250738585072011e-308",
                                    "2.2250738585072014e-308",
                                    "1.7976931348623157e308",
                                    "1.7976931348623159e308",
                                    "9007199254740993",
                                    "9007199254740992.5",
                                    "0.30102999566398119521373889472449302676818988146210854131",
                                    "4.30102999566",
                                    "-0.698970004336",
                                    "123456789012345678901234567890e-30",
                                    "00000000000000000000000000001.25",
                                    "1..2",
                                    "5e1.5",
                                    "9007199254740992",
                                    "9007199254740993.0",
                                    "900719925474099.3",
                                    "900719925474099.5",
                                    "-9007199254740991",
                                    "0.0000000000000000000001",
                                    "0.00000000000000000000001",
                                    "1.0000000000000000000001",
                                    "1234567890123456789",
                                    "12345678901234567890",
                                    "0.1234567890123456789",
                                    "-0.000",
                                    "2.5x",
                                    "7.",
                                    "1.5.3",
                                    "1E2",
                                    "0.3"};
  uint32_t state = 7;
  // The fixed start value gives the same texts in each run. The shift drops the low 8 bits, which
  // in a generator modulo 2^32 repeat after at most 256 steps.
  auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
  for (int i = 0; i < 2000; ++i) {
    std::string t = next() % 4 == 0 ? "-" : "";
    // This adds 1 to 18 digits, and the fraction below adds up to 17 more, so many texts have more
    // digits than a double can hold.
    for (uint32_t d = next() % 18 + 1; d > 0; --d) t += char('0' + next() % 10);
    if (next() % 2) {
      t += '.';
      for (uint32_t d = next() % 18; d > 0; --d) t += char('0' + next() % 10);
    }
    // Exponents run from -350 to 349 and so pass both ends of the range of double.
    if (next() % 2) t += "e" + std::to_string(int(next() % 700) - 350);
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    const double expected = vellisant::platform::parse_double_c_locale(t.c_str());
    for (const MString& text : {MString(t.c_str()), MString::CreateCopy(t.c_str())}) {
      const double read = MString::ToDouble(text);
      // Comparing bytes tells -0 from 0 and lets equal NaN bits match; == would do neither.
      EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << t << " " << read << " " << expected;
    }
  }
}

// --- byte views -------------------------------------------------------------------

TEST(MStringByteViews, CharBuffer) {
  static const char kText[] = "abc";
  // The literal already has the wanted bytes, so the view points straight at it and owns nothing.
  // The size of 4 includes the terminator.
  MSharedBuffer* view = MString(kText).ToCharBuffer(true);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetData(), reinterpret_cast<const uint8_t*>(kText));
  EXPECT_FALSE(view->OwnsData());
  EXPECT_EQ(view->GetSize(), 4u);
  EXPECT_EQ(view->GetRefCount(), 1);
  view->Release();

  // 16-bit units have to be narrowed, so here the buffer owns new bytes. Passing false leaves the
  // terminator out, hence 3.
  MSharedBuffer* bytes = MString(u"\u00c4b\u0141").ToCharBuffer(false);
  ASSERT_NE(bytes, nullptr);
  EXPECT_TRUE(bytes->OwnsData());
  ASSERT_EQ(bytes->GetSize(), 3u);
  EXPECT_EQ(bytes->GetData()[0], 'A');  // base character of U+00C4
  EXPECT_EQ(bytes->GetData()[1], 'b');
  EXPECT_EQ(bytes->GetData()[2], 0x41);  // U+0141 has no row: low 8 bits
  bytes->Release();
}

TEST(MStringByteViews, WideBuffer) {
  MString shared(u"ab");
  // Two units and the terminator take 6 bytes. Since the view holds no reference, the string must
  // stay alive and unchanged while it is in use.
  MSharedBuffer* view = shared.GetWideBuffer(true);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetData(), shared.GetText());
  EXPECT_FALSE(view->OwnsData());
  EXPECT_EQ(view->GetSize(), 6u);
  EXPECT_EQ(shared.GetRefCount(), 1);  // the view takes no reference
  view->Release();

  // 8-bit text has to be widened into new memory, and without the terminator two units take 4
  // bytes.
  MSharedBuffer* copy = MString("a\xE9").GetWideBuffer(false);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->OwnsData());
  ASSERT_EQ(copy->GetSize(), 4u);
  char16_t units[2];
  // memcpy reads the units without assuming that the byte data is aligned for char16_t.
  std::memcpy(units, copy->GetData(), sizeof units);
  EXPECT_EQ(units[0], u'a');
  EXPECT_EQ(units[1], 0xFFE9);
  copy->Release();
}

TEST(MStringOperators, ConcatenationAndEquality) {
  MString a("ab");
  MString b(u"cd");
  EXPECT_EQ(a + b, "abcd");
  EXPECT_EQ("x" + b, "xcd");
  EXPECT_EQ(b + "y", "cdy");
  // The sum is in shared form even when one side is empty. IsTextComparesByContent uses this to
  // get a shared string.
  EXPECT_FALSE((a + MString()).IsStatic());
  EXPECT_TRUE(MString("abc") == MString(u"abc"));
  EXPECT_FALSE(MString("abc") == MString("ABC"));
  EXPECT_FALSE(MString("ab") == MString("abc"));
  // The move passes on the one reference, so the count stays 1.
  MString moved(std::move(b));
  EXPECT_EQ(moved, "cd");
  EXPECT_EQ(moved.GetRefCount(), 1);
}

// Equality compares every code unit, whichever forms the two sides have
// (8-bit text widened by sign extension); a difference at the first, a
// middle or the last unit is seen.
TEST(MStringOperators, EqualityReadsEveryUnitInEachPairOfForms) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"", "", true},
      {"a", "a", true},
      {"a", "b", false},
      {"abcdefgh", "abcdefgh", true},
      {"abcdefgh", "xbcdefgh", false},
      {"abcdefgh", "abcdxfgh", false},
      {"abcdefgh", "abcdefgx", false},
      {"R\xe9te", "R\xe9te", true},
      {"R\xe9te", "R\xeate", false},
      {"abcdefghijklmnopq", "abcdefghijklmnopQ", false},
      {"abcdefghijklmnopq", "abcdefghijklmnopq", true},
  };
  // Each side in static form (its own copy of the bytes, so the pointers
  // differ) or in shared form.
  auto make = [](const char* text, bool shared, std::string& storage) {
    // The static form only refers to these bytes, so the storage must outlive the string made from
    // it. The loop declares sa and sb before a and b for that reason.
    storage = text;
    return shared ? MString::CreateCopy(storage.c_str()) : MString(storage.c_str());
  };
  for (const Case& c : cases) {
    // Bit 0 puts a in shared form and bit 1 does the same for b, so 0 to 3 cover the four pairs.
    for (int forms = 0; forms < 4; ++forms) {
      std::string sa, sb;
      const MString a = make(c.a, forms & 1, sa);
      const MString b = make(c.b, forms & 2, sb);
      EXPECT_EQ(a == b, c.equal) << '"' << c.a << "\" == \"" << c.b << "\" forms " << forms;
      EXPECT_EQ(b == a, c.equal) << '"' << c.b << "\" == \"" << c.a << "\" forms " << forms;
    }
  }
  // Widening is by sign extension: the byte 0xE9 is U+FFE9, not U+00E9.
  EXPECT_TRUE(MString("\xe9") == MString(u"\uffe9"));
  EXPECT_FALSE(MString("\xe9") == MString(u"\u00e9"));
  EXPECT_FALSE(MString(u"\u00e9") == MString("\xe9"));
}

// A text is the literal's by content, whichever form either side has.
TEST(MStringOperators, IsTextComparesByContent) {
  static const char kLiteral[] = "Rate";
  // This array has the same letters at another address, so comparing pointers alone would miss the
  // match.
  const char other[] = "Rate";
  const char accented[] = "R\xe9te";
  EXPECT_TRUE(MString(kLiteral).IsText(kLiteral));
  EXPECT_TRUE(MString(kLiteral).IsText(other));
  EXPECT_TRUE(MString(u"Rate").IsText(kLiteral));
  EXPECT_TRUE(MString(accented).IsText(accented));
  EXPECT_TRUE((MString(accented) + MString()).IsText(accented));  // shared form
  EXPECT_TRUE(MString().IsText(""));
  EXPECT_FALSE(MString(u"rate").IsText(kLiteral));
  // A text that is one letter short or one letter long does not match; the end has to agree too.
  EXPECT_FALSE(MString("Rat").IsText(kLiteral));
  EXPECT_FALSE(MString(u"Rates").IsText(kLiteral));
  EXPECT_FALSE(MString(u"R\u00e9te").IsText(accented));  // 8-bit text widens by sign extension
}

// Copies of one text are handed to several threads, which copy them on and
// write their own; the original never changes and every block is freed once
// (the sanitizer presets check the last part).
TEST(MStringThreads, CopiesOfOneTextAreIndependentAcrossThreads) {
  const MString original(u"shared text");
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it. The references stay valid
    // because the threads are joined before the test ends.
    threads.emplace_back([&original, &failures, t] {
      for (int i = 0; i < kRounds; ++i) {
        MString mine(original);
        MString again = mine;
        // mine shares its block with original and again, so Append has to leave it before writing.
        // The 11 letters and one digit, 0 to 7, give the length of 12 checked below.
        mine.Append(MString::FromInteger(t));
        // Odd rounds drop this share here and even rounds at the end of the body, so blocks are
        // given up at varying moments.
        if (i % 2) again = MString();
        // The whole range shares the block of original, which adds one more count that several
        // threads change at once.
        MString tail = original.Mid(0, original.GetLength());
        if (!(tail == "shared text") || mine.GetLength() != 12) failures.fetch_add(1);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(original, "shared text");
  // The copies are gone after the joins, so a count other than 1 would mean that an increment or
  // decrement was lost.
  EXPECT_EQ(original.GetRefCount(), 1);
}

}  // namespace
