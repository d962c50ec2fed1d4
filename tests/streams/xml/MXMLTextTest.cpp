// MXMLText's quick name comparison against the framework's comparison.

#include "foundation/MString.h"
#include "streams/xml/MXMLText.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>
#include <list>
#include <string>
#include <vector>

namespace {

// The quick comparison gives what MString::CompareRange gives for the whole
// strings, for every pairing of the two forms (literals and UTF-16 copies):
// texts that share more than eight units, that differ in case or only in
// length, 8-bit bytes above 0x7F (sign-extended), accented and embedded
// zero units (in texts of equal and of other lengths). The names are
// compared a group of units at a time: every place of the first difference
// (case only, or a letter) and of a zero, across the groups, is among them.
// A search key gives the same, and the same equality.
TEST(MXMLText, QuickNameComparisonIsTheFrameworksComparison) {
  const char* narrow[] = {"",
                          "a",
                          "parameterDelay",
                          "parameterDepth",
                          "PARAMETERDELAY",
                          "parameterDela",
                          "parameterDelayX",
                          "parametersynclength__Enum",
                          "parametersynclength__enuM",
                          "parametersyncphase",
                          "abcdefgh",
                          "abcdefgi",
                          "abcdefghijklmnopq",
                          "abcdefghijklmnopQ",
                          "abcdefghijklmnopr",
                          "Bypass5",
                          "caf\xC3\xA9 name ",
                          "\x80\x81\x82\x83\x84\x85\x86\x87\x88",
                          "\x80\x81\x82\x83\x84\x85\x86\x87\x89"};
  std::list<std::string> literals;  // the 8-bit texts below point into these
  std::vector<MString> texts;
  for (const char* t : narrow) {
    texts.push_back(MString(t));
    texts.push_back(MString::CreateCopy(t));
  }
  texts.push_back(MString(u"caf\u00E9 name "));
  texts.push_back(MString(u"CAFE NAME "));
  texts.push_back(MString(u"abcdefgh\0ijk", 12));
  texts.push_back(MString(u"abcdefgh\0xyz", 12));
  // The same up to a zero, in texts of other lengths.
  texts.push_back(MString(u"abcdefgh\0xyzw", 13));
  texts.push_back(MString(u"abcdefgh\0", 9));
  texts.push_back(MString(u"ab\0c", 4));
  texts.push_back(MString(u"Ab\0cd", 5));
  texts.push_back(MString(u"\u00C9tat", 4));
  texts.push_back(MString(u"\u00E9TAT1", 5));
  const std::string base = "parametersyncdelayt";
  for (size_t k = 0; k < base.size(); ++k) {
    std::string upper = base;
    upper[k] = char(upper[k] - 32);
    std::string other = base;
    other[k] = char(other[k] + 1);
    for (const std::string& t : {upper, other}) {
      texts.push_back(MString(literals.emplace_back(t).c_str()));
      texts.push_back(MString(std::u16string(t.begin(), t.end()).c_str()));
    }
    std::u16string zero(base.begin(), base.end());
    zero[k] = u'\0';
    texts.push_back(MString(zero.data(), int32_t(zero.size())));
    zero.back() = u'z';  // the same up to the zero, not after it
    texts.push_back(MString(zero.data(), int32_t(zero.size())));
  }
  texts.push_back(MString(u"\uFF80\uFF81\uFF82\uFF83\uFF84\uFF85\uFF86\uFF87\uFF88"));
  texts.push_back(MString("etat"));
  texts.push_back(MString("ab"));
  texts.push_back(MString("Ab"));
  for (const MString& a : texts) {
    for (const MString& b : texts) {
      const int32_t expected = MString::CompareRange(a, 0, b, 0, MString::kWholeLength);
      const int32_t quick = MXMLText::CompareNamesQuickly(a, b);
      EXPECT_EQ(quick, expected) << vellisant::test::ToUtf8(a) << " | " << vellisant::test::ToUtf8(b);
      // The searches' key, which decides most names on their first unit
      // or their length.
      const MXMLText::NameKey key(b);
      EXPECT_EQ(key.CompareWith(a), expected) << vellisant::test::ToUtf8(a) << " | " << vellisant::test::ToUtf8(b);
      EXPECT_EQ(key.IsSameAs(a), expected == 0) << vellisant::test::ToUtf8(a) << " | " << vellisant::test::ToUtf8(b);
    }
  }
}

}  // namespace
