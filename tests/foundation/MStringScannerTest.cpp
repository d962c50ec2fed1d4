/*
 * Checks a scanner that matches an input with a pattern, captures the text of each field and then
 * reads the fields as numbers. Each read takes the next field by index and returns the scanner, so
 * calls can be chained. A read with no field left keeps its target as it was, so the value set
 * beforehand serves as the default.
 */
#include "ExpectMException.h"
#include "foundation/MStringScanner.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kTime = "{0:02}:{1:02}:{2:02}.{3}";

TEST(MStringScanner, CapturesFieldsUpToTheNextPatternCharacter) {
  MStringScanner full(kTime, "12:30:45.5");
  EXPECT_EQ(full.GetCapturedCount(), 4);
  EXPECT_EQ(full.GetField(0), MString("12"));
  EXPECT_EQ(full.GetField(1), MString("30"));
  EXPECT_EQ(full.GetField(2), MString("45"));
  EXPECT_EQ(full.GetField(3), MString("5"));
  int32_t h = 0, m = 0, s = 0, f = 0;
  full.ReadInt(h).ReadInt(m).ReadInt(s).ReadInt(f);
  EXPECT_EQ(h, 12);
  EXPECT_EQ(m, 30);
  EXPECT_EQ(s, 45);
  EXPECT_EQ(f, 5);

  MStringScanner shorter(kTime, "12:30:45");
  EXPECT_EQ(shorter.GetCapturedCount(), 3);
  int32_t fourth = -9;
  // The input ends before the point, so there is no fourth field and the -9 stays.
  shorter.ReadInt(h).ReadInt(m).ReadInt(s).ReadInt(fourth);
  EXPECT_EQ(fourth, -9);
}

TEST(MStringScanner, EndOfInputLeavesLaterFieldsUnread) {
  int16_t year = 0;
  int8_t month = 0, day = 99;
  MStringScanner("{0:04}-{1:02}-{2:02}", "2013-07").ReadInt16(year).ReadInt8(month).ReadInt8(day);
  EXPECT_EQ(year, 2013);
  EXPECT_EQ(month, 7);
  EXPECT_EQ(day, 99);

  // The input ends where field 1 would begin, so that field is not captured. An empty field in
  // front of its separator is captured, as the next test shows.
  MStringScanner cut("{0}:{1}", "ab:");
  EXPECT_EQ(cut.GetCapturedCount(), 1);
  EXPECT_EQ(cut.GetField(0), MString("ab"));
  int64_t first = 0;
  int32_t second = 7;
  cut.ReadInt64(first).ReadInt(second);
  EXPECT_EQ(second, 7);
}

TEST(MStringScanner, AnEmptyFieldStoresZeroAndEndsTheReading) {
  MStringScanner scanner("{0}:{1}", ":5");
  EXPECT_EQ(scanner.GetCapturedCount(), 2);
  EXPECT_EQ(scanner.GetField(1), MString("5"));
  int32_t a = 3, b = 3;
  // ReadInt finds no digit, stores 0 and stops the reads after it, so b stays 3 although field 1
  // holds 5.
  scanner.ReadInt(a).ReadInt(b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 3);

  // The 64-bit read moves on regardless.
  int64_t x = 3;
  int32_t y = 3;
  MStringScanner("{0}:{1}", ":5").ReadInt64(x).ReadInt(y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 5);
}

TEST(MStringScanner, NumberForms) {
  int32_t hex = 0, negative = 0, wrapped = 0;
  int8_t narrow = 0;
  // The x in the pattern makes the first field hexadecimal. 300 is 256 + 44, so 8 bits keep 44;
  // 4294967297 is 2^32 + 1, so 32 bits keep 1.
  MStringScanner("{0x} {1} {2} {3}", "ff -42 300 4294967297")
      .ReadInt(hex)
      .ReadInt(negative)
      .ReadInt8(narrow)
      .ReadInt(wrapped);
  EXPECT_EQ(hex, 255);
  EXPECT_EQ(negative, -42);
  EXPECT_EQ(narrow, static_cast<int8_t>(300 & 0xFF));  // truncated to the target's width
  EXPECT_EQ(wrapped, 1);

  int32_t sign = 5;
  int32_t after = 5;
  MStringScanner("{0}/{1}", "-/8").ReadInt(sign).ReadInt(after);  // a lone sign counts as read
  EXPECT_EQ(sign, 0);
  EXPECT_EQ(after, 8);

  double d = 0;
  float f = 0;
  // The exponent is read as part of the number, and the trailing x ends the second one without
  // spoiling it.
  MStringScanner("{0};{1}", "2.5e3;-0.25x").ReadDouble(d).ReadFloat(f);
  EXPECT_DOUBLE_EQ(d, 2500.0);
  EXPECT_FLOAT_EQ(f, -0.25f);
}

TEST(MStringScanner, WhiteSpaceAndBraces) {
  // A blank run in the pattern takes a whole blank run of the input.
  MStringScanner spaced("{0} {1}", "7 \t  9");
  EXPECT_EQ(spaced.GetField(1), MString("9"));
  // ... but needs at least one blank.
  EXPECT_EQ(MStringScanner("a {0}", "ab").GetCapturedCount(), 0);
  // A field before a blank or the pattern's end stops at the input's next blank.
  EXPECT_EQ(MStringScanner("{0}", "abc def").GetField(0), MString("abc"));

  // A doubled brace stands for one literal brace, so this pattern is a brace, field 0 and a
  // closing brace.
  MStringScanner braces("{{{0}}}", "{42}");
  EXPECT_EQ(braces.GetCapturedCount(), 1);
  EXPECT_EQ(braces.GetField(0), MString("42"));
  // The input lacks the literal brace, so matching ends before the field.
  EXPECT_EQ(MStringScanner("{{{0}", "x1").GetCapturedCount(), 0);

  // Fields are read in index order, whatever their order in the pattern.
  int32_t zero = 0, one = 0;
  MStringScanner("{1}-{0}", "10-20").ReadInt(zero).ReadInt(one);
  EXPECT_EQ(zero, 20);
  EXPECT_EQ(one, 10);
}

TEST(MStringScanner, PatternEndingInAPlaceholderThrows) {
  // The constructor throws, so no read is needed to see the error.
  EXPECT_MEXCEPTION(MStringScanner("{0", "12"), "Formatting string ends in an argument specification.");
  EXPECT_MEXCEPTION(MStringScanner("x{0:0", "x12"), "Formatting string ends in an argument specification.");
}

}  // namespace
