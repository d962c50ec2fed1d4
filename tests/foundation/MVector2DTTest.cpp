// The text forms of integer and double pairs.

#include "foundation/MVector2DT.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>

namespace {

TEST(MVector2DT, WritesPlainDecimalsWithAComma) {
  EXPECT_EQ(MVector2DT<int32_t>(640, 480).ToString(), MString("640,480"));
  EXPECT_EQ(MVector2DT<int32_t>(-5, 10).ToString(), MString("-5,10"));
  // INT32_MIN has no positive counterpart in int32_t, so a conversion that negates first and then
  // writes digits would overflow here.
  EXPECT_EQ(MVector2DT<int32_t>(INT32_MIN, 0).ToString(), MString("-2147483648,0"));
}

TEST(MVector2DT, ReadsCommaOrSemicolonAndNeverFails) {
  struct Case {
    const char* text;
    int32_t x, y;
    bool complete;
  };
  // Reading stops at the first character that does not fit, and the numbers read so far are kept.
  // "3, 4" gives 3 and 0 because the blank after the comma is not skipped, "800x600" stops at the
  // x, and "1,2,3" is complete after two numbers with the rest ignored.
  const Case cases[] = {
      {"640,480", 640, 480, true}, {"640;480", 640, 480, true}, {"7", 7, 0, false},
      {"", 0, 0, false},           {"a,b", 0, 0, false},        {"3, 4", 3, 0, false},
      {"-5,10", -5, 10, true},     {"800x600", 800, 0, false},  {"1,2,3", 1, 2, true},
  };
  for (const Case& c : cases) {
    // Starting from the opposite of the expected answer proves that the call writes the flag in
    // both outcomes.
    bool complete = !c.complete;
    EXPECT_EQ(MVector2DT<int32_t>::FromString(c.text, complete), (MVector2DT<int32_t>{c.x, c.y})) << c.text;
    EXPECT_EQ(complete, c.complete) << c.text;
    EXPECT_EQ(MVector2DT<int32_t>::FromString(c.text), (MVector2DT<int32_t>{c.x, c.y})) << c.text;
  }
  const MVector2DT<int32_t> pair(-123, 456);
  EXPECT_EQ(MVector2DT<int32_t>::FromString(pair.ToString()), pair);
}

TEST(MVector2DT, ReadsDoublePairsWithACommaOrASemicolon) {
  struct Case {
    const char* text;
    double x, y;
    bool complete;
  };
  const Case cases[] = {
      {"1,2", 1.0, 2.0, true},
      {"1;2", 1.0, 2.0, true},
      {"-0.25,1e3", -0.25, 1000.0, true},
      {"-0.25;1e3", -0.25, 1000.0, true},
      {"7.5", 7.5, 0.0, false},
      {"", 0.0, 0.0, false},
  };
  for (const Case& c : cases) {
    bool complete = !c.complete;
    const MVector2DT<double> point = MVector2DT<double>::FromString(c.text, complete);
    // Exact comparison is sound because values such as -0.25, 7.5 and 1000 have exact binary
    // representations.
    EXPECT_EQ(point.x, c.x) << c.text;
    EXPECT_EQ(point.y, c.y) << c.text;
    EXPECT_EQ(complete, c.complete) << c.text;
    EXPECT_EQ(MVector2DT<double>::FromString(c.text), point) << c.text;
  }
}

}  // namespace
