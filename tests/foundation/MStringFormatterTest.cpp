/*
 * Checks a formatter that is made from a pattern, fed its arguments one by one and then asked for
 * the text. Arguments go to placeholders by rising index, not by their order in the pattern, so an
 * argument's place in the call decides where it lands. Copied handles fill the same block. The
 * last test covers the appender, which gathers characters and writes them to a target string in
 * batches.
 */
#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>
#include <string>
#include <variant>
#include <vector>

namespace {

using Argument = std::variant<const char*, int64_t, uint64_t, double>;

// std::visit passes each value on in its own type, so the same AddArgument overload is chosen as
// in a direct call.
MString Format(const char* format, const std::vector<Argument>& arguments) {
  MStringFormatter formatter = MStringFormatter::Create(format);
  for (const Argument& a : arguments) std::visit([&formatter](auto v) { formatter.AddArgument(v); }, a);
  return formatter.GetResult();
}

TEST(MStringFormatter, FormatsArgumentsByTheirPlaceholders) {
  struct Case {
    const char* format;
    std::vector<Argument> arguments;
    const char* expected;
  };
  // The number after the index is a width, filled with blanks or, after a leading 0, with zeros.
  // The sign stands outside it: {0;03} with -5 gives -005, four characters. A plus marks positive
  // values only, not zero. A floating value without a precision gets four decimals.
  const Case cases[] = {
      {"Hello {0}!", {"World"}, "Hello World!"},
      {"{1} of {0}", {int64_t{3}, int64_t{7}}, "7 of 3"},
      {"{1}{0}", {"a", "b"}, "ba"},
      {"{0}-{1}-{0}", {"a", "b"}, "-b-a"},  // an index used twice keeps its last position
      {"{0x;02}{1x;02}{2x;02}{3x;02}", {int64_t{255}, int64_t{10}, int64_t{0}, int64_t{1}}, "FF0A0001"},
      {"{0:04}", {int64_t{7}}, "0007"},
      {"{0 4}", {int64_t{7}}, "   7"},
      {"{0x}", {int64_t{-255}}, "-FF"},
      {"{0+}|{1+}|{2+}", {int64_t{5}, int64_t{0}, int64_t{-5}}, "+5|0|-5"},
      {"{+1}", {"a"}, "a"},  // the index comes first: this is placeholder 0
      {"{0;03}", {int64_t{-5}}, "-005"},
      {"{0+}{1+}", {uint64_t{3}, uint64_t{0}}, "+30"},
      {"{0}", {1.5}, "1.5000"},
      {"{0.1}", {1.26}, "1.3"},
      {"{0.12}", {1.5}, "1.5"},
      {"{0;.2}", {-0.125}, "-0.12"},
      {"{+0.2}|{1+.2}", {0.5, 0.0}, "+0.50|0.00"},
      {"{2+}{1}{0}", {"c", "b", int64_t{1}}, "+1bc"},
      {"{}", {"same as {0}"}, "same as {0}"},
      {"{{0}}", {}, "{0}"},
      {"a}}b}c", {}, "a}bc"},
      {"plain text", {}, "plain text"},
      {"[{0}] [{1}]", {"x"}, "[x] []"},  // placeholders without an argument vanish
      {"{0}", {"a", "extra"}, "a"},      // an argument without a placeholder is dropped
      {"{40}{0}", {"a"}, "a"},           // an index outside 0-31 has no slot
      {"{-1}|{0}", {"a"}, "|a"},
      {"{0}{2}", {"a", "skipped", "c"}, "ac"},  // index 1 never used
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.arguments), c.expected) << c.format;
}

TEST(MStringFormatter, TakesEveryIntegerTypeByItsSign) {
  MString text = MStringFormatter::Create("{0} {1} {2} {3}")
                     .AddArgument(-3)
                     .AddArgument(4u)
                     .AddArgument(static_cast<short>(-5))
                     .AddArgument(MString(u"\u00e9"))
                     .GetResult();
  EXPECT_EQ(text, MString(u"-3 4 -5 \u00e9"));
}

TEST(MStringFormatter, LongFormatsKeepEveryLiteral) {
  // The placeholder replaces two letters, leaving 500 literal characters before it and 498 after
  // it, which is why the expected text resumes at 502.
  std::string format(1000, 'a');
  format[500] = '{';
  format[501] = '}';
  std::string expected = format.substr(0, 500) + "X" + format.substr(502);
  MString result = MStringFormatter::Create(format.c_str()).AddArgument("X").GetResult();
  EXPECT_EQ(result, expected.c_str());
}

TEST(MStringFormatter, FormatEndingInsideAPlaceholderThrows) {
  // These stop after the index, inside the width, after the brace, after the point and after the
  // blank. Create itself throws, before an argument is added.
  for (const char* format : {"{0", "abc {1x;0", "{", "{0.", "{0 "}) {
    try {
      MStringFormatter::Create(format);
      ADD_FAILURE() << format << " did not throw";
    } catch (const MException& e) {
      EXPECT_EQ(e.GetMessage(), "Formatting string ends in an argument specification.");
      EXPECT_EQ(e.GetCode(), 0);
      EXPECT_TRUE(e.GetFirstText().IsEmpty());
    }
  }
  // A single '}' at the end is dropped, not an error.
  EXPECT_EQ(MStringFormatter::Create("a}").GetResult(), "a");
}

TEST(MStringFormatter, HandlesShareOneBlock) {
  MStringFormatter first = MStringFormatter::Create("{0}-{1}");
  MStringFormatter second = first;
  first.AddArgument("a");
  second.AddArgument("b");  // same block: fills placeholder 1
  EXPECT_EQ(first.GetResult(), "a-b");
  MString result = second.GetResult();
  first.Release();
  second.Release();
  EXPECT_EQ(result, "a-b");  // the result outlives the formatter
  // A released handle can still be called: its result is empty, and the AddArgument below only has
  // to return.
  EXPECT_EQ(second.GetResult(), "");
  second.AddArgument("ignored");
}

TEST(MStringAppender, AppendsInBatchesOf255) {
  MString target("x");
  {
    MStringAppender appender(&target);
    for (int i = 0; i < 254; ++i) appender.AppendChar(u'a');
    EXPECT_EQ(target.GetLength(), 1);  // still gathered
    // The 255th character fills the batch and writes it out: 1 + 255 = 256, with nothing left
    // gathered.
    appender.AppendChar(u'b');
    EXPECT_EQ(target.GetLength(), 256);
    EXPECT_EQ(appender.GetCount(), 0);
    appender.AppendChar(u'c');
    appender.Flush();
  }
  EXPECT_EQ(target.GetLength(), 257);
  // Index 0 is the x and 1 to 254 are the a's, so the b must stand at 255.
  EXPECT_EQ(target.GetChar(255), u'b');
  EXPECT_EQ(target.GetChar(256), u'c');
}

}  // namespace
