#include "foundation/MCharFilter.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(MCharFilter, AcceptsExactlyItsCharacters) {
  struct Case {
    const MCharFilter::Interface* filter;
    const char* name;
    uint8_t classes;
    std::u16string accepted;
    std::u16string refused;
  };
  const Case cases[] = {
      {&MCharFilter::AllFilter::Instance(), "All", 23, u"aZ0-. ,\u0141\uffff\0", u""},
      {&MCharFilter::LettersFilter::Instance(), "Letters", 1, u"azAZ", u"09-. @[`{\u00e9\u0161"},
      {&MCharFilter::AlphaFilter::Instance(), "Alpha", 7, u"azAZ09-. ", u",_+\t\u00e9"},
      {&MCharFilter::AlphaStrictFilter::Instance(), "AlphaStrict", 3, u"azAZ09", u"-. _\u0161"},
      {&MCharFilter::IntegerFilter::Instance(), "Integer", 2, u"0123456789-", u"+.a \u0130"},
      {&MCharFilter::FloatFilter::Instance(), "Float", 6, u"09-.", u",e+ "},
      {&MCharFilter::IntegerHexaFilter::Instance(), "IntegerHexa", 10, u"09afAF", u"gG-x\u0141\u0161"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.filter->GetClasses(), c.classes) << c.name;
    for (char16_t ch : c.accepted) EXPECT_TRUE(c.filter->Accepts(ch)) << c.name << " " << int(ch);
    for (char16_t ch : c.refused) EXPECT_FALSE(c.filter->Accepts(ch)) << c.name << " " << int(ch);
  }
  // One instance per filter class.
  EXPECT_EQ(&MCharFilter::FloatFilter::Instance(), &MCharFilter::FloatFilter::Instance());
}

}  // namespace
