// MXMLText's quick name comparison against the framework's comparison.

#include "foundation/MString.h"
#include "streams/xml/MXMLText.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The quick comparison gives what MString::CompareRange gives for the whole
// strings, for every pairing of the two forms (literals and UTF-16 copies):
// texts that share more than eight units, that differ in case or only in
// length, 8-bit bytes above 0x7F (sign-extended), accented and embedded
// zero units.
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
  std::vector<MString> texts;
  for (const char* t : narrow) {
    texts.push_back(MString(t));
    texts.push_back(MString::CreateCopy(t));
  }
  texts.push_back(MString(u"caf\u00E9 name "));
  texts.push_back(MString(u"CAFE NAME "));
  texts.push_back(MString(u"abcdefgh\0ijk", 12));
  texts.push_back(MString(u"abcdefgh\0xyz", 12));
  texts.push_back(MString(u"\uFF80\uFF81\uFF82\uFF83\uFF84\uFF85\uFF86\uFF87\uFF88"));
  for (const MString& a : texts) {
    for (const MString& b : texts) {
      const int32_t expected = MString::CompareRange(a, 0, b, 0, MString::kWholeLength);
      const int32_t quick = MXMLText::CompareNamesQuickly(a, b);
      EXPECT_EQ(quick, expected) << vellisant::test::ToUtf8(a) << " | " << vellisant::test::ToUtf8(b);
    }
  }
}

}  // namespace
