/*
 * Checks the texts made from integers: sign, base, fill and minimum width, and the exceptions for
 * arguments out of range.
 */
#include "controls/content/NumberTexts.h"
#include "foundation/ExpectMException.h"
#include "support/MStringPrinting.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

TEST(NumberTexts, PortNumbersAreBareDecimals) {
  for (const auto& [value, text] : {std::pair<uint16_t, const char*>{0, "0"}, {7, "7"}, {65535, "65535"}})
    EXPECT_EQ(UInt16ToString(value), MString(text)) << value;
}

TEST(NumberTexts, SignStandsBeforeTheFillAndNothingIsCut) {
  struct Case {
    int32_t value;
    uint8_t base;
    int8_t width;
    char16_t fill;
    const char* text;
  };
  // The width counts digits without the sign, so -5 at width 3 is "-005", four characters. Zero
  // and negative widths add no fill. INT32_MIN is included because its magnitude, 2147483648, does
  // not fit in an int32_t.
  const Case cases[] = {
      {0, 10, 2, u'0', "00"},
      {7, 10, 2, u'0', "07"},
      {99, 10, 2, u'0', "99"},
      {100, 10, 2, u'0', "100"},
      {-5, 10, 3, u'0', "-005"},
      {-5, 10, 3, u' ', "-  5"},
      {-1, 16, 0, u'0', "-1"},
      {255, 16, 0, u'0', "FF"},
      {5, 2, -4, u'0', "101"},
      {INT32_MIN, 10, 0, u'0', "-2147483648"},
      {INT32_MIN, 16, 0, u'0', "-80000000"},
      {INT32_MAX, 2, 0, u'0', "1111111111111111111111111111111"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Int32ToString(c.value, c.base, c.width, c.fill), MString(c.text))
        << c.value << " base " << int(c.base) << " width " << int(c.width);
  EXPECT_EQ(Int32ToString(3, 10, 62, u'0').GetLength(), 62);
}

TEST(NumberTexts, BasesAndWidthsOutsideTheFormatterThrow) {
  // These values lie one step outside the limits: bases 2 and 16 and a width of 62 are accepted
  // above.
  EXPECT_MEXCEPTION(Int32ToString(5, 1, 0, u'0'), "Invalid base of a number text.");
  EXPECT_MEXCEPTION(Int32ToString(5, 17, 0, u'0'), "Invalid base of a number text.");
  EXPECT_MEXCEPTION(Int32ToString(5, 10, 63, u'0'), "Minimum width of a number text above 62.");
}

}  // namespace
