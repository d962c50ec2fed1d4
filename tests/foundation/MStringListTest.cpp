/*
 * Checks cutting strings into lists at a character or at a text, joining lists, sorting and
 * searching them, and joining parts with a dash. Both ways of cutting add to the list they are
 * given and drop an empty rest after the last separator. Most results are turned into UTF-8
 * strings first, so that a whole list is compared at once.
 */
#include "ExpectMException.h"
#include "foundation/MStringList.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Texts(const MStringList& list) {
  std::vector<std::string> out;
  for (const MString& s : list) out.push_back(vellisant::test::ToUtf8(s));
  return out;
}

TEST(MStringSplit, PartsBetweenSeparators) {
  // Separators at the start are skipped as a run, so ",,," gives no part at all. After the first
  // part two neighbours enclose an empty one: "a,," gives "a" and "".
  struct Case {
    const char16_t* text;
    std::vector<std::string> parts;
  } cases[] = {
      {u",a,,b,", {"a", "", "b"}}, {u",,,", {}},        {u"abc", {"abc"}}, {u"", {}},
      {u"a,b", {"a", "b"}},        {u"a,,", {"a", ""}},
  };
  for (const Case& c : cases) {
    MStringList list;
    MString(c.text).Split(u',', list);
    EXPECT_EQ(Texts(list), c.parts) << vellisant::test::ToUtf8(MString(c.text));
  }
  MStringList list;
  list.Add("kept");
  MString("x;y").Split(u';', list);  // appends, does not empty the list
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"kept", "x", "y"}));
}

TEST(MStringSplitAtText, PiecesBetweenSeparatorTexts) {
  // Unlike the cut at a character, an empty piece before the first separator is kept: " - A" gives
  // "" and "A", and " - " alone gives one empty piece.
  struct Case {
    const char16_t* text;
    const char* separator;
    std::vector<std::string> parts;
  } cases[] = {
      {u"A - B - C", " - ", {"A", "B", "C"}},
      {u" - A", " - ", {"", "A"}},
      {u"A - ", " - ", {"A"}},
      {u"", " - ", {}},
      {u"A -  - B", " - ", {"A", "", "B"}},
      {u" - ", " - ", {""}},
      {u"A-B", " - ", {"A-B"}},
      // Found without regard to letter case.
      {u"Band X Gain x Pan", " x ", {"Band", "Gain", "Pan"}},
      {u"LFO 1 and Depth", " AND ", {"LFO 1", "Depth"}},
      // An empty separator is never found.
      {u"abc", "", {"abc"}},
  };
  for (const Case& c : cases) {
    MStringList list;
    MString(c.text).SplitAtText(MString(c.separator), list);
    EXPECT_EQ(Texts(list), c.parts) << vellisant::test::ToUtf8(MString(c.text)) << " at '" << c.separator << "'";
  }
  MStringList list;
  list.Add("kept");
  MString("x - y").SplitAtText(MString(" - "), list);  // appends, does not empty the list
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"kept", "x", "y"}));
}

TEST(MStringList, JoinRemoveAndCapacity) {
  MStringList list;
  EXPECT_TRUE(list.Join(", ").IsEmpty());
  list.Add("a");
  EXPECT_EQ(list.Join(", "), MString("a"));
  list.Add("b");
  EXPECT_EQ(list.Join(", "), MString("a, b"));

  // Two elements have the indexes 0 and 1, so 2 is the first bad one.
  EXPECT_MEXCEPTION(list.RemoveAt(2), "Index out of range.");
  list.RemoveAt(0);
  EXPECT_EQ(list.GetCapacity(), 1);
  list.RemoveAt(0);
  EXPECT_EQ(list.GetCapacity(), 0);
  EXPECT_EQ(list.GetData(), nullptr);
}

TEST(MStringList, SortAndSearchByTheNoCaseComparison) {
  MStringList list;
  for (const char16_t* s : {u"b", u"A", u"a", u"\u00C1", u"delta", u"Charlie"}) list.Add(MString(s));
  list.Sort();
  // "A", "a" and U+00C1 compare equal to "a", so only their place before "b" is checked, not their
  // order among themselves.
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(MString::CompareRange(list[i], 0, "a", 0, MString::kWholeLength), 0) << i;
  EXPECT_EQ(Texts(list).back(), "delta");
  EXPECT_EQ(list[3], MString("b"));
  // Both bounds are inclusive: 0 to 5 covers the six elements, and 3 to 2 is an empty range that
  // finds nothing although "b" stands at 3.
  EXPECT_EQ(list.BinarySearch(0, 5, "CHARLIE"), 4);
  EXPECT_EQ(list.BinarySearch(0, 5, "echo"), -1);
  EXPECT_EQ(list.BinarySearch(3, 2, "b"), -1);
  // The last valid index is 5, so an upper bound of 6 throws.
  EXPECT_MEXCEPTION(list.Sort(0, 6), "Index out of range.");
}

// The dash appears only between two parts that both have text.
TEST(JoinWithDash, SkipsEmptySides) {
  EXPECT_EQ(JoinWithDash("Preset", ""), MString("Preset"));
  EXPECT_EQ(JoinWithDash("", "Bank"), MString("Bank"));
  EXPECT_EQ(JoinWithDash("A", "B"), MString("A - B"));
  EXPECT_EQ(ConcatenateWithDash("A", "B"), MString("A - B"));
}

TEST(JoinWithDash, ThreeSkipTheirEmptyParts) {
  struct Case {
    const char* a;
    const char* b;
    const char* c;
    const char* joined;
  };
  const Case cases[] = {
      {"Band 1", "Main", "Depth", "Band 1 - Main - Depth"},
      {"", "Main", "Depth", "Main - Depth"},
      {"Band 1", "", "Depth", "Band 1 - Depth"},
      {"Band 1", "Main", "", "Band 1 - Main"},
      {"", "", "Depth", "Depth"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinWithDash(c.a, c.b, c.c), MString(c.joined)) << c.joined;
  // Wide parts keep their characters.
  EXPECT_EQ(JoinWithDash(MString(u"B\u00E9"), "x", MString(u"\u20AC")), MString(u"B\u00E9 - x - \u20AC"));
}

}  // namespace
