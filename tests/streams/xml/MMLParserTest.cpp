#include "XMLTestTools.h"
#include "streams/xml/MMLParser.h"
#include "streams/xml/MXMLText.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using xmltest::Text;
using xmltest::U8;

namespace {

// Lines of a document, as the stream reader hands them over.
class LineSource : public MMLParserInput::Source {
 public:
  explicit LineSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool ReadLine(MString& line) override {
    if (next_ >= lines_.size()) return false;
    line = Text(lines_[next_++]);
    return true;
  }
  void SetEncoding(const MString& name) override { encodings.push_back(U8(name) + "@" + std::to_string(next_)); }

  std::vector<std::string> encodings;  // name@lines read so far

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

// The same lines handed over in pieces of `piece` units, as sources over
// outside data hand over long lines.
class PieceSource : public MMLParserInput::Source {
 public:
  PieceSource(const std::vector<std::string>& lines, size_t piece) : piece_(piece) {
    for (const std::string& line : lines) lines_.push_back(MXMLText::ToU16(Text(line)));
  }
  bool ReadLine(MString&) override { return false; }
  bool ReadUnits(std::u16string& units) override {
    if (!inLine_) {
      if (next_ >= lines_.size()) return false;
      inLine_ = true;
      offset_ = 0;
    }
    const std::u16string& line = lines_[next_];
    units = line.substr(offset_, piece_);
    offset_ += units.size();
    if (offset_ >= line.size()) {
      inLine_ = false;
      ++next_;
    }
    return true;
  }
  bool LineContinues() const override { return inLine_; }
  void SetEncoding(const MString&) override {}

 private:
  std::vector<std::u16string> lines_;
  size_t piece_;
  size_t next_ = 0;
  size_t offset_ = 0;
  bool inLine_ = false;
};

// Records every callback as one line of text.
class Recorder : public MMLParser<> {
 public:
  bool Element(const MString& name, MXMLAttributeList& attributes, bool closing) override {
    std::string event = (closing ? "end " : "start ") + U8(name) + " [";
    for (int32_t i = 0; i < attributes.GetCount(); ++i)
      event += (i ? "," : "") + U8(attributes.GetAt(i)->name) + "=" + U8(attributes.GetAt(i)->value);
    events.push_back(event + "]");
    if (takeAttributes) {
      for (int32_t i = 0; i < attributes.GetCount(); ++i) delete attributes.GetAt(i);
      attributes.Clear(true);
    }
    return stopAt == events.size();
  }
  bool Text(const MString& text) override {
    events.push_back("text '" + U8(text) + "'");
    return stopAt == events.size();
  }

  std::vector<std::string> events;
  bool takeAttributes = false;
  size_t stopAt = 0;  // 1-based index of the event that asks to stop
};

struct ParseRun {
  bool result;
  std::vector<std::string> events;
};

ParseRun ParseLines(const std::vector<std::string>& lines, Recorder recorder = Recorder()) {
  LineSource source(lines);
  MMLParserInput input(&source);
  const bool result = recorder.Parse(input);
  return {result, recorder.events};
}

ParseRun ParseWhole(const std::string& text) {
  Recorder recorder;
  MMLParserInput input(Text(text));
  const bool result = recorder.Parse(input);
  return {result, recorder.events};
}

using Events = std::vector<std::string>;

TEST(MMLParserTags, SelfClosingTagReportsStartAndEndWithWhatTheStartLeft) {
  EXPECT_EQ(ParseWhole("<a x=\"1\"/>").events, (Events{"start a [x=1]", "end a [x=1]"}));
  Recorder taking;
  taking.takeAttributes = true;
  EXPECT_EQ(ParseLines({"<a x=\"1\"/>"}, taking).events, (Events{"start a [x=1]", "end a []"}));
}

TEST(MMLParserTags, AttributesArriveInNameOrderWithRepeatsLaterFirst) {
  EXPECT_EQ(ParseWhole("<t y=\"1\" X=\"2\">").events, (Events{"start t [X=2,y=1]"}));
  EXPECT_EQ(ParseWhole("<t b=\"1\" a=\"2\" B=\"3\" c=\"4\" b=\"5\">").events,
            (Events{"start t [a=2,b=5,B=3,b=1,c=4]"}));
}

// Two names written in this order; they go out in name order, without regard
// to case or accents, the later of equal names first.
TEST(MMLParserTags, NamePairsFollowTheFoldedOrder) {
  const struct {
    const char* first;
    const char* second;
    bool swapped;
  } cases[] = {
      {"Zeta", "alpha", true},                          // capitals fold before they compare
      {"axb", "Axc", false},                            // a case difference alone decides nothing
      {"parameterRange2", "parameterphasediff", true},  // past a long common prefix
      {"abcdEFGHx", "ABCDefghY", false},                // equal once folded up to the last unit
      {"Name", "NAME", true},                           // equal names: the later first
      {"abcdefgh", "abcdefg", true},                    // a name after its prefix
      {"abcd", "abcde", false},
      {"\xc3\xa9t\xc3\xa9", "etf", false},  // accents fold to their base letters
      {"etf", "\xc3\xa9t\xc3\xa9", true},
      {"\xc3\xa9t\xc3\xa9", "ETE", true},  // accents and capitals at once: equal
  };
  for (const auto& c : cases) {
    const std::string a = std::string(c.first) + "=1";
    const std::string b = std::string(c.second) + "=2";
    const std::string expected = "start t [" + (c.swapped ? b + "," + a : a + "," + b) + "]";
    EXPECT_EQ(ParseWhole("<t " + a + " " + b + ">").events, (Events{expected})) << c.first << " " << c.second;
  }
}

// More distinct short names and values than the parse shares: those past
// the shared ones arrive as they are too, and so do the repeats.
TEST(MMLParserTags, ManyDistinctShortStringsAllArrive) {
  std::string tag = "<t";
  std::string expected;
  for (int i = 0; i < 700; ++i) {
    char name[8];
    std::snprintf(name, sizeof(name), "n%03d", i);
    const std::string value = "v" + std::to_string(i % 300);
    tag += std::string(" ") + name + "=\"" + value + "\"";
    expected += (i ? "," : "") + std::string(name) + "=" + value;
  }
  EXPECT_EQ(ParseWhole(tag + ">" + tag + "/>").events,
            (Events{"start t [" + expected + "]", "start t [" + expected + "]", "end t [" + expected + "]"}));
}

// Names and unquoted values of every length up to a few groups of units,
// with units beyond ASCII whose low bytes are tag characters (U+013C, U+FF1D,
// U+2F22), end at each kind of character that ends a token.
TEST(MMLParserTags, TokensOfEveryLengthEndWhereTheyShould) {
  const std::vector<std::string> units = {"a", "\xc4\xbc",     "B", "\xef\xbc\x9d", "\xe9\xbe\x8d",
                                          "z", "\xe2\xbc\xa2", "0"};
  std::string token;
  for (size_t length = 1; length <= 20; ++length) {
    token += units[(length - 1) % units.size()];
    const std::string& n = token;
    const struct {
      std::vector<std::string> lines;
      Events events;
    } cases[] = {
        {{"<" + n + ">"}, {"start " + n + " []"}},
        {{"<" + n + " x=1>"}, {"start " + n + " [x=1]"}},
        {{"<" + n + "\t/>"}, {"start " + n + " []", "end " + n + " []"}},
        {{"<" + n + "/>"}, {"start " + n + " []", "end " + n + " []"}},
        {{"<t " + n + "=1>"}, {"start t [" + n + "=1]"}},
        {{"<t \t " + n + "   =   1   \t/>"}, {"start t [" + n + "=1]", "end t [" + n + "=1]"}},
        {{"<t a=" + n + ">"}, {"start t [a=" + n + "]"}},
        {{"<" + n, ">"}, {"start " + n + " []"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseLines(c.lines).events, c.events) << c.lines[0];
    // '!', '"' and '<' end the value too, and then stand where no attribute may.
    for (const char* after : {"!>", "\"\">", "<b>"}) {
      try {
        ParseWhole("<t a=" + n + after);
        ADD_FAILURE() << n << after << ": no error";
      } catch (const MException& e) {
        EXPECT_EQ(U8(e.GetMessage()), "Invalid file contents. Special character found where attribute expected.")
            << n << after;
      }
    }
  }
}

TEST(MMLParserTags, ValueForms) {
  // Unquoted, in apostrophes, a tab kept in quotes, a quoted value over two
  // lines joined without anything between.
  EXPECT_EQ(ParseWhole("<t x=1 y='2' z=\"a\tb\">").events, (Events{"start t [x=1,y=2,z=a\tb]"}));
  EXPECT_EQ(ParseLines({"<t v=\"first", "second\" w = \"3\" >"}).events, (Events{"start t [v=firstsecond,w=3]"}));
  EXPECT_EQ(ParseWhole("<t v=\"  two  spaces \"/>").events[0], "start t [v=  two  spaces ]");
}

// A value in apostrophes reads as one in double quotes does, on one line or
// over lines; each quote may stand inside the other, and an apostrophe
// inside an unquoted value is part of it.
TEST(MMLParserTags, ApostrophesQuoteValuesToo) {
  const struct {
    std::vector<std::string> lines;
    const char* event;
  } cases[] = {
      {{"<t a='1' b=\"2\">"}, "start t [a=1,b=2]"},
      {{"<t a = 'x y'>"}, "start t [a=x y]"},
      {{"<t a='say \"hi\"' b=\"it's\">"}, "start t [a=say \"hi\",b=it's]"},
      {{"<t a='' b=''/>"}, "start t [a=,b=]"},
      {{"<t a='&lt;&apos;&amp;'>"}, "start t [a=<'&]"},
      {{"<t a='first", "second' b='3'>"}, "start t [a=firstsecond,b=3]"},
      {{"<t a=it's b=x'>"}, "start t [a=it's,b=x']"},
      {{"<t a='x'/>"}, "start t [a=x]"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseLines(c.lines).events[0], c.event) << c.lines[0];
  // The declaration's encoding in apostrophes switches the codec.
  LineSource source({"<?xml version='1.0' encoding='latin1'?>", "<a/>"});
  Recorder recorder;
  MMLParserInput input(&source);
  EXPECT_TRUE(recorder.Parse(input));
  EXPECT_EQ(source.encodings, (std::vector<std::string>{"latin1@1"}));
}

TEST(MMLParserTags, EndTagsAndStrayCharacters) {
  EXPECT_EQ(ParseWhole("<a></a ><b/>").events, (Events{"start a []", "end a []", "start b []", "end b []"}));
  // "<>", "<=" and friends count as constructs but report nothing.
  const ParseRun stray = ParseWhole("<><=");
  EXPECT_TRUE(stray.result);
  EXPECT_TRUE(stray.events.empty());
}

TEST(MMLParserText, RunsAreCollapsedNotTrimmed) {
  const ParseRun run = ParseLines({"<a>  one \t", "\t two  </a>"});
  EXPECT_EQ(run.events, (Events{"start a []", "text ' one two '", "end a []"}));
  EXPECT_EQ(ParseWhole("<a>x &lt;y&GT; z</a>").events[1], "text 'x <y> z'");
}

TEST(MMLParserText, EntityDecoding) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"&amp;&lt;&gt;&apos;&quot;", "&<>'\""},
      {"&AMP;&Lt;", "&<"},   // names ignore case
      {"a&#10;b", "a\nb"},   // line feed
      {"a&#13;b", "a\rb"},   // carriage return, as the writer writes it
      {"&#65;", "&#65;"},    // other numeric references stay
      {"&ampx", "&"},        // the character after the name goes with it
      {"&amp;lt;", "&lt;"},  // an inserted ampersand is not decoded again
      {"& &unknown; &am", "& &unknown; &am"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(MMLParser<>::DecodeEntities(Text(c.in))), c.out) << c.in;
  // Attribute values are decoded the same, quoted on one line or over two,
  // or unquoted; values without entities come through as they are.
  for (const auto& c : cases) {
    if (std::string(c.in).find(' ') != std::string::npos) continue;  // no blanks in unquoted values
    for (const std::string& form : {"\"" + std::string(c.in) + "\"", std::string(c.in)})
      EXPECT_EQ(ParseWhole("<t a=" + form + " b=\"1&\" c=\"plain\">").events,
                (Events{"start t [a=" + std::string(c.out) + ",b=1&,c=plain]"}))
          << form;
    EXPECT_EQ(ParseLines({"<t a=\"x", std::string(c.in) + "\">"}).events,
              (Events{"start t [a=x" + std::string(c.out) + "]"}))
        << c.in;
  }
}

TEST(MMLParserText, CDataIsCollapsedTrimmedAndNotDecoded) {
  EXPECT_EQ(ParseWhole("<a><![CDATA[ two  <b>&amp; ]]></a>").events,
            (Events{"start a []", "text 'two <b>&amp;'", "end a []"}));
  // Another kind of bracketed section is dropped.
  EXPECT_EQ(ParseWhole("<a><![OTHER[ x ]]></a>").events, (Events{"start a []", "end a []"}));
  // A section opened at the very end of the input is no error and no text.
  EXPECT_EQ(ParseWhole("<a><![CDATA[").events, (Events{"start a []"}));
}

TEST(MMLParserText, CommentsDeclarationsAndInstructionsReportNothing) {
  LineSource source({"<?xml version=\"1.0\" encoding=\"latin1\"?>", "<!DOCTYPE x [y]>", "<!-- a -->b-->", "<a/>"});
  Recorder recorder;
  MMLParserInput input(&source);
  EXPECT_TRUE(recorder.Parse(input));
  // Line ends between tags are blank runs (one space each); the comment ends
  // at its first "-->" and what follows on its line is text.
  EXPECT_EQ(recorder.events, (Events{"text ' '", "text ' '", "text 'b--> '", "start a []", "end a []"}));
  // The codec is switched right after the declaration's line was read.
  EXPECT_EQ(source.encodings, (std::vector<std::string>{"latin1@1"}));
}

// A line handed over in pieces reads as the whole line does, wherever the
// pieces end: inside names, values, text, entities, comments and sections,
// and at blanks.
TEST(MMLParserText, PiecesOfALineReadAsTheWholeLine) {
  const std::vector<std::string> lines = {
      "<?xml version='1.0'?>",
      "<document name=\"value with  spaces\" other='single &amp; quoted' bare=unquoted_value >",
      "  text run   with words &lt;and&gt; entities <child a=\"1\"/><child b='2'></child >",
      "<!-- a comment -- with dashes --->tail words<![CDATA[ cdata  <words> ]]x ]]>",
      "<longerElementName attributeNameThatIsLong=\"a value that spans\" x=y/>",
      "<multi v=\"over",
      "lines\" w='and",
      "more'/><!DOCTYPE declaration [inner] >",
      "caf\xc3\xa9 \xe2\xbc\xa2<e \xc4\xbc='\xef\xbc\x9d'/></document>",
  };
  const ParseRun whole = ParseLines(lines);
  ASSERT_EQ(whole.events.size(), 20u);
  for (size_t piece = 1; piece <= 12; ++piece) {
    PieceSource source(lines, piece);
    Recorder recorder;
    MMLParserInput input(&source);
    EXPECT_EQ(recorder.Parse(input), whole.result) << piece;
    EXPECT_EQ(recorder.events, whole.events) << piece;
  }
}

// Names and values up to the longest taken over pieces of a line are read;
// one unit more is refused. So is a quoted value over lines that long.
TEST(MMLParserErrors, NamesAndValuesLongerThanTheBoundAreRefused) {
  const size_t most = size_t(MMLParserInput::kMaxTokenUnits);
  const struct {
    const char* form;
    std::vector<std::string> (*make)(const std::string& token);
  } forms[] = {
      {"element name", [](const std::string& t) -> std::vector<std::string> { return {"<" + t + "/>"}; }},
      {"attribute name", [](const std::string& t) -> std::vector<std::string> { return {"<a " + t + "=\"1\"/>"}; }},
      {"quoted value", [](const std::string& t) -> std::vector<std::string> { return {"<a v=\"" + t + "\"/>"}; }},
      {"value in apostrophes", [](const std::string& t) -> std::vector<std::string> { return {"<a v='" + t + "'/>"}; }},
      {"unquoted value", [](const std::string& t) -> std::vector<std::string> { return {"<a v=" + t + " />"}; }},
      {"quoted value over lines",
       [](const std::string& t) -> std::vector<std::string> {
         return {"<a v=\"" + t.substr(0, t.size() / 2), t.substr(t.size() / 2) + "\"/>"};
       }},
  };
  for (const auto& f : forms)
    for (const size_t length : {most, most + 1}) {
      std::vector<std::string> lines = f.make(std::string(length, 'x'));
      lines.push_back("<b/>");
      std::string error;
      Recorder recorder;
      try {
        PieceSource pieces(lines, size_t(MMLParserInput::kLinePieceUnits));
        MMLParserInput input(&pieces);
        recorder.Parse(input);
      } catch (const MException& e) {
        error = U8(e.GetMessage());
      }
      if (length == most) {
        EXPECT_EQ(error, "") << f.form;
        EXPECT_EQ(recorder.events.size(), 5u) << f.form;
      } else {
        EXPECT_EQ(error, "Invalid file contents. A name or value is longer than 1048576 characters.") << f.form;
      }
    }
}

TEST(MMLParserResult, TagsFoundAndStops) {
  EXPECT_FALSE(ParseWhole("just text").result);
  EXPECT_FALSE(ParseWhole("").result);
  EXPECT_TRUE(ParseWhole("<!-- only a comment -->").result);
  Recorder stopping;
  stopping.stopAt = 2;
  const ParseRun stopped = ParseLines({"<a><b/><c/>"}, stopping);
  EXPECT_TRUE(stopped.result);
  EXPECT_EQ(stopped.events, (Events{"start a []", "start b []"}));
}

TEST(MMLParserErrors, EachMalformedConstructHasItsMessage) {
  const struct {
    std::vector<std::string> lines;
    const char* detail;
  } cases[] = {
      {{"<a>text<"}, "No element name found."},
      {{"<a /x>"}, "Invalid element finishing sequence."},
      {{"<a <b>"}, "Special character found where attribute expected."},
      {{"<a =1>"}, "Special character found where attribute expected."},
      {{"<?a ? x>"}, "Invalid special element sequence."},
      {{"<a x y=1>"}, "Invalid character found where attribute expected."},
      {{"<a x=\"1\""}, "Invalid character found where attribute expected."},
      {{"<a x"}, "Invalid character found where attribute expected."},
      {{"<a></a b>"}, "Invalid closing element syntax."},
      {{"<a x=\"open", "still open"}, "No ending delimiter found."},
      {{"<a x='open", "still open\">"}, "No ending delimiter found."},
      {{"<a><!-- never", "closed"}, "No ending delimiter found."},
      {{"<a><![CDATA[ never"}, "No ending delimiter found."},
      {{"<!DOCTYPE never"}, "No ending delimiter found."},
  };
  for (const auto& c : cases) {
    LineSource source(c.lines);
    Recorder recorder;
    MMLParserInput input(&source);
    try {
      recorder.Parse(input);
      ADD_FAILURE() << c.lines[0] << ": no error";
    } catch (const MException& e) {
      EXPECT_EQ(U8(e.GetMessage()), std::string("Invalid file contents. ") + c.detail) << c.lines[0];
      EXPECT_EQ(e.GetCode(), 256);
    }
  }
}

}  // namespace
