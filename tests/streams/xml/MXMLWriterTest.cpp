// MXMLItem::Save and EncodeXMLEntities.

#include "XMLTestTools.h"
#include "streams/xml/MXMLCompactASCII.h"
#include "streams/xml/MXMLItem.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using xmltest::Bytes;
using xmltest::Dump;
using xmltest::LoadText;
using xmltest::MessageOf;
using xmltest::SaveText;
using xmltest::Text;
using xmltest::U8;

namespace {

// Item trees are built in memory, saved through MXMLItem::Save and checked against exact bytes,
// against the tree read back, or against a second way of producing the same document. SaveText and
// LoadText carry the round trips, Dump compares whole trees, and MessageOf turns a refusal into
// text that can be compared. BuildSample's small tree serves the layout, written element and ASCII
// tests, so a change to it changes their expected texts too. The later tests set two routes side
// by side: a written form against a copied tree, and SaveCompactASCII against Save.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// settings version=1 (a x=1, b "hello", c (d))
void BuildSample(MXMLItem& root) {
  // The new items are kept in no variable: passing the parent to the constructor makes them its
  // sub-items, in order of construction, and the expected texts depend on that order.
  root.SetAttribute(MString("version"), MString("1"));
  (new MXMLItem(&root, MString("a")))->SetAttribute(MString("x"), MString("1"));
  (new MXMLItem(&root, MString("b")))->value = MString("hello");
  // The inner new runs first, because its result is the parent argument of the outer one: c is
  // placed under root, then d under c.
  new MXMLItem(new MXMLItem(&root, MString("c")), MString("d"));
}

// Depth sets the number of tabs, and a value stands on a line of its own one level deeper than its
// element, so "hello" has two tabs while its tag b has one. Elements with neither value nor
// sub-items close themselves.
TEST(MXMLWriter, IndentedLayout) {
  MXMLItem root(MString("settings"));
  BuildSample(root);
  EXPECT_EQ(SaveText(root, false), std::string(kDeclaration) +
                                       "<settings version=\"1\">\n"
                                       "\t<a x=\"1\"/>\n"
                                       "\t<b>\n"
                                       "\t\thello\n"
                                       "\t</b>\n"
                                       "\t<c>\n"
                                       "\t\t<d/>\n"
                                       "\t</c>\n"
                                       "</settings>\n");
}

TEST(MXMLWriter, CompactLayoutBreaksLinesOnlyAfterTheDocumentElementsChildren) {
  MXMLItem root(MString("settings"));
  BuildSample(root);
  // The root's start tag and its first child share a line, and d, one level deeper, gets no break
  // after it. Only a, b and c are followed by one.
  EXPECT_EQ(SaveText(root, true), std::string(kDeclaration) +
                                      "<settings version=\"1\"><a x=\"1\"/>\n"
                                      "<b>hello</b>\n"
                                      "<c><d/></c>\n"
                                      "</settings>\n");
  MXMLItem empty(MString("settings"));
  // Without children there is nothing to break after or to indent, so both layouts must give the
  // same text.
  EXPECT_EQ(SaveText(empty, true), std::string(kDeclaration) + "<settings/>\n");
  EXPECT_EQ(SaveText(empty, false), std::string(kDeclaration) + "<settings/>\n");
}

TEST(MXMLWriter, AttributesInNameOrderAndValuesSurviveExactly) {
  MXMLItem root(MString("r"));
  // LF and CR must go out as references, since XML readers turn a literal line break in an
  // attribute into a space. The tab is written as it is, and this reader has to give it back
  // unchanged, as it must the double and the trailing space.
  const MString tricky = Text("a&b<c>d'e\"f\ng\rh\ti  j ");
  // Set in the order c, b, A but expected as A, b, c, so the output cannot simply follow the order
  // of the calls.
  root.SetAttribute(MString("c"), tricky);
  root.SetAttribute(MString("b"), MString(" lead"));
  root.SetAttribute(MString("A"), MString("trail "));
  const std::string compact = SaveText(root, true);
  EXPECT_EQ(compact, std::string(kDeclaration) +
                         "<r A=\"trail \" b=\" lead\" c=\"a&amp;b&lt;c&gt;d&apos;e&quot;f&#10;g&#13;h\ti  j \"/>\n");
  // The indented layout must leave attribute values alone as well: its added white space belongs
  // between tags, not inside them.
  for (bool layout : {true, false}) {
    MXMLItem back(MString(""));
    ASSERT_TRUE(LoadText(back, SaveText(root, layout)));
    EXPECT_EQ(back.GetAttributeOrDefault(MString("c"), MString()), tricky);
    EXPECT_EQ(Dump(back), Dump(root));
  }
}

// XML 1.0 has no form for these, not even a reference: a name holding one
// (an imported preset's) is stored with U+FFFD in its place, so the file
// stays well-formed. TAB, LF and CR are characters it carries.
TEST(MXMLWriter, ControlCharactersAreReplacedSoTheDocumentStaysWellFormed) {
  // The closing 0 ends the string for the constructor, which is given no length, so the name has
  // ten units: a, seven controls less one, z, tab and line feed.
  const char16_t controls[] = {u'a', 1, 8, 11, 12, 14, 31, u'z', u'\t', u'\n', 0};
  const char16_t stored[] = {u'a', 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, u'z', u'\t', u'\n', 0};
  for (const MString& name : {MString(controls), Text("ascii\x01\x1F")}) {
    MXMLItem root(MString("presets"));
    (new MXMLItem(&root, MString("preset")))->SetAttribute(MString("name"), name);
    (new MXMLItem(&root, MString("value")))->value = name;
    // The same name stands in an attribute and in an element's text, so both ways of writing are
    // checked for stray control bytes.
    for (bool compact : {true, false}) {
      const std::string saved = SaveText(root, compact);
      // The cast matters where char is signed: the UTF-8 bytes of U+FFFD are above 0x7F and would
      // otherwise be negative, thus below 32.
      for (char c : saved) EXPECT_FALSE(static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\n') << saved;
      MXMLItem back(MString(""));
      ASSERT_TRUE(LoadText(back, saved));
      const MString backName = back.GetSubItemAt(0)->GetAttributeOrDefault(MString("name"), MString());
      // The length tells the two names apart: the UTF-16 one has 10 units, the 8-bit one 7
      // ("ascii" and two controls). Replacement is unit for unit, so neither length changes.
      if (name.GetLength() == 10) {
        EXPECT_EQ(backName, MString(stored));
      } else {
        EXPECT_EQ(backName, MString(u"ascii\uFFFD\uFFFD"));
      }
    }
  }
}

// Element text, unlike attribute values, does not come back exactly. The indented layout puts line
// breaks and tabs of its own around it, so runs of white space are read as one space and the ends
// are dropped, in the compact layout too.
TEST(MXMLWriter, TextValuesReadBackCollapsedAndTrimmed) {
  MXMLItem root(MString("r"));
  root.value = Text("  two  spaces\tand < & > entities ");
  for (bool layout : {true, false}) {
    MXMLItem back(MString(""));
    ASSERT_TRUE(LoadText(back, SaveText(root, layout)));
    EXPECT_EQ(U8(back.value), "two spaces and < & > entities");
  }
}

TEST(MXMLWriter, LongTextIsWrappedAtTheFirstSpaceFromColumnSixty) {
  std::string words;
  for (int i = 0; i < 15; ++i) words += (i ? " " : "") + std::string("abcdefghi");
  // Fifteen words of nine letters and fourteen spaces: 135 + 14 = 149.
  ASSERT_EQ(words.size(), 149u);
  MXMLItem root(MString("r"));
  new MXMLItem(&root, MString("t"));
  root.GetSubItemAt(0)->value = Text(words);
  // Seven words take 7 * 9 + 6 = 69 columns. The spaces stand at columns 9, 19, up to 59 and then
  // 69; 59 is still below sixty, so the break falls at 69. Fifteen words therefore make lines of
  // 7, 7 and 1.
  const std::string seven = "abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi";
  EXPECT_EQ(SaveText(root, false), std::string(kDeclaration) + "<r>\n\t<t>\n\t\t" + seven + "\n\t\t" + seven +
                                       "\n\t\tabcdefghi\n\t</t>\n</r>\n");
  MXMLItem back(MString(""));
  ASSERT_TRUE(LoadText(back, SaveText(root, false)));
  // Each break replaced one space, and reading collapses the line break and its tabs into one
  // space again, so the original words return.
  EXPECT_EQ(U8(back.GetSubItemAt(0)->value), words);
}

TEST(MXMLWriter, IndentationStopsAtThirtyTwoTabs) {
  MXMLItem root(MString("r"));
  MXMLItem* item = &root;
  // Each new item becomes the parent of the next, giving a chain 40 deep, well past the limit of
  // 32 tabs.
  for (int i = 0; i < 40; ++i) item = new MXMLItem(item, MString("n"));
  const std::string text = SaveText(root, false);
  size_t most = 0;
  // Walks the text line by line; the distance from a line's start to its first other character is
  // its number of leading tabs. The loop needs the document to end in a line break, because a
  // failed find gives npos and end + 1 would then wrap to 0.
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    most = std::max(most, text.find_first_not_of('\t', start) - start);
    start = end + 1;
  }
  EXPECT_EQ(most, 32u);
  MXMLItem back(MString(""));
  ASSERT_TRUE(LoadText(back, text));
  // Elements deeper than 32 share one indentation, so the nesting must be carried by the tags
  // alone.
  EXPECT_EQ(Dump(back), Dump(root));
}

// An empty element name has a message of its own, while an empty attribute name gets the general
// one with nothing between the brackets.
TEST(MXMLWriter, NamesThatAreNotXMLNamesAreRefusedBeforeWriting) {
  const struct {
    const char* element;
    const char* attribute;
    const char* message;
  } cases[] = {
      {"", "ok", "XML entity cannot have empty name."},
      {"a b", "ok", "Invalid XML name (a b)."},
      {"a<b", "ok", "Invalid XML name (a<b)."},
      {"1st", "ok", "Invalid XML name (1st)."},
      {"?pi", "ok", "Invalid XML name (?pi)."},
      {"ok", "x=y", "Invalid XML name (x=y)."},
      {"ok", "", "Invalid XML name ()."},
      {"ok", "Band 1", "Invalid XML name (Band 1)."},
  };
  for (const auto& c : cases) {
    MXMLItem root(MString("root"));
    // The bad name sits in a child, not in the root. A writer that checked names as it went would
    // already have put out the declaration and the root's tag, which the size check after Save
    // would show.
    MXMLItem* child = new MXMLItem(&root, MString(c.element));
    child->SetAttribute(MString(c.attribute), MString("v"));
    MMemoryStream stream;
    EXPECT_EQ(MessageOf([&] { root.Save(stream, false, MString("utf-8")); }), c.message);
    EXPECT_EQ(stream.GetSize(), 0) << "nothing is written";
  }
  // Long names, as literals and as copies: the unit that is no name
  // character anywhere along them, and the neighbours of the letters' and
  // digits' ranges.
  const char* longNames[] = {"abcdefgh<ijklmnop", "parametersync length", "abcd@fghijk", "abcd[fghijk",
                             "abcd`fghijk",       "abcd{fghijk",          "abcd/fghijk", "param\x01terDelay"};
  for (const char* name : longNames) {
    // The literal and the copy hold the same characters in different forms, so the name check is
    // run over both.
    for (const MString& text : {MString(name), MString::CreateCopy(name)}) {
      MXMLItem root(MString("root"));
      root.SetAttribute(text, MString("v"));
      MMemoryStream stream;
      EXPECT_EQ(MessageOf([&] { root.Save(stream, false, MString("utf-8")); }),
                "Invalid XML name (" + std::string(name) + ").");
    }
  }
  // Names of other scripts, digits after the first character, '-', '.', ':'.
  MXMLItem fine(MString(u"\u00C9l\u00E9ment-1.x:y_z"));
  // These names must pass: letters beyond ASCII, the full ends of the ASCII letter and digit
  // ranges, and an accented unit in the middle of a long ASCII name.
  fine.SetAttribute(MString(u"\u4E2D\u6587"), MString("v"));
  fine.SetAttribute(MString("AZaz09-.:_Zyx0123456789"), MString("v"));
  fine.SetAttribute(MString::CreateCopy("parameterDelay0123456789"), MString("v"));
  fine.SetAttribute(MString(u"parameter\u00E9\u4E2DDelay9"), MString("v"));
  MXMLItem back(MString(""));
  ASSERT_TRUE(LoadText(back, SaveText(fine, true)));
  EXPECT_EQ(Dump(back), Dump(fine));
}

TEST(MXMLWriter, EncodeXMLEntities) {
  // Both kinds of quote are replaced, so the result fits an attribute whichever quote encloses it.
  // LF and CR become decimal references.
  EXPECT_EQ(U8(EncodeXMLEntities(Text("<a href='x'>&\"\n\r"))), "&lt;a href=&apos;x&apos;&gt;&amp;&quot;&#10;&#13;");
  // Characters above ASCII pass through untouched; turning them into bytes is left to the encoding
  // of the document.
  EXPECT_EQ(EncodeXMLEntities(MString(u"\u00E9\u4E2D plain")), MString(u"\u00E9\u4E2D plain"));
}

TEST(MXMLWriter, OtherEncodingsNameTheirCodec) {
  MXMLItem root(MString("r"));
  root.SetAttribute(MString("v"), MString(u"caf\u00E9"));
  MMemoryStream stream;
  root.Save(stream, true, MString("windows-1252"));
  // The accented letter is the single byte E9 in windows-1252, where UTF-8 would take two.
  EXPECT_EQ(Bytes(stream), "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<r v=\"caf\xE9\"/>\n");
  MXMLItem back(MString(""));
  // Save leaves the stream at the end of what it wrote, so it has to be rewound before Load. Load
  // is told no encoding and has only the document to go by.
  stream.Seek(0, MStream::kFromBeginning);
  ASSERT_TRUE(back.Load(stream));
  EXPECT_EQ(Dump(back), Dump(root));
}

}  // namespace

// An element written before stands in a compact document exactly as a copy
// of its tree under that name would, wherever it stands below the root.
TEST(MXMLWriter, WrittenElementsWriteWhatACopyWould) {
  MXMLItem source(MString("settings"));
  BuildSample(source);
  source.SetAttribute(MString("q"), Text("a&b\"c"));
  // An element with no content takes the self-closing form, the other shape a written element can
  // have.
  MXMLItem empty(MString("settings"));
  for (const MXMLItem* from : {&source, &empty}) {
    // The form is made under the name Preset3, not the source's own name, and one form is shared
    // by both places below.
    auto form = std::make_shared<MXMLWrittenElement>(*from, MString("Preset3"), MString("utf-8"));
    MXMLItem withForms(MString("settings")), withCopies(MString("settings"));
    // Both trees get the same shape and differ only in how their two Preset3 items are filled.
    for (MXMLItem* root : {&withForms, &withCopies}) {
      root->SetAttribute(MString("v"), MString("1"));
      new MXMLItem(root, MString("before"));
      // One Preset3 lies inside outer, where no line break follows, and the other directly below
      // the root, where one does. The same form has to suit both places.
      MXMLItem* deep = new MXMLItem(new MXMLItem(root, MString("outer")), MString("Preset3"));
      MXMLItem* top = new MXMLItem(root, MString("Preset3"));
      new MXMLItem(root, MString("after"));
      if (root == &withForms) {
        // What the items hold themselves is not written.
        top->SetAttribute(MString("ignored"), MString("1"));
        top->SetWrittenForm(form);
        deep->SetWrittenForm(form);
      } else {
        top->Assign(*from);
        // Set after Assign, so the name is Preset3 whatever Assign has put there.
        top->name = MString("Preset3");
        deep->Assign(*from);
        deep->name = MString("Preset3");
      }
    }
    EXPECT_EQ(SaveText(withForms, true), SaveText(withCopies, true));
    // Copies of the tree write the same.
    MXMLItem copy(MString("settings"));
    // The copy has to take the written forms along: the items' own content, with the attribute
    // "ignored", would give a different text.
    copy.Assign(withForms);
    EXPECT_EQ(SaveText(copy, true), SaveText(withCopies, true));
    // A document in another encoding writes the element's text in its own.
    MMemoryStream formed, copied;
    withForms.Save(formed, true, MString("utf-16"));
    withCopies.Save(copied, true, MString("utf-16"));
    EXPECT_EQ(Bytes(formed), Bytes(copied));
  }
  // The name is checked when the written element is made; no Save is involved here.
  EXPECT_EQ(MessageOf([] { MXMLWrittenElement(MXMLItem(MString("r")), MString("a b"), MString("utf-8")); }),
            "Invalid XML name (a b).");
}

TEST(MXMLWriter, WrittenElementsStandOnlyBelowTheRootOfACompactDocument) {
  auto form = std::make_shared<MXMLWrittenElement>(MXMLItem(MString("r")), MString("x"), MString("utf-8"));
  MXMLItem root(MString("settings"));
  (new MXMLItem(&root, MString("x")))->SetWrittenForm(form);
  MMemoryStream indented;
  EXPECT_EQ(MessageOf([&] { root.Save(indented, false, MString("utf-8")); }),
            "A written element stands only below the root of a compact document.");
  // Passing nullptr takes the form away, and the item is written from its own content again, which
  // the indented layout accepts.
  root.GetSubItemAt(0)->SetWrittenForm(nullptr);
  EXPECT_EQ(SaveText(root, false), std::string(kDeclaration) + "<settings>\n\t<x/>\n</settings>\n");
  // The other refused place: the layout is compact now, but the form stands on the root itself.
  root.SetWrittenForm(form);
  MMemoryStream compact;
  EXPECT_EQ(MessageOf([&] { root.Save(compact, true, MString("utf-8")); }),
            "A written element stands only below the root of a compact document.");
}

// Documents far longer than the writer's buffer, with characters outside
// the basic plane wherever the buffer's pieces end.
TEST(MXMLWriter, LongDocumentsKeepEveryCharacterWhole) {
  const std::string face = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair
  // The lead moves all that follows by 0 to 3 characters, so the pairs meet the ends of the
  // buffer's pieces at different offsets.
  for (size_t lead : {0u, 1u, 2u, 3u}) {
    MXMLItem root(MString("r"));
    std::string expected = std::string(kDeclaration) + "<r>";
    for (int i = 0; i < 12; ++i) {
      // The children start with lead, lead + 4090 or lead + 8180 letters in turn.
      std::string value(lead + 4090 * size_t(i % 3), 'a');
      // The "b" makes each repeat three UTF-16 units (five UTF-8 bytes) long, so successive pairs
      // start at odd and even offsets by turns.
      for (int k = 0; k < 700; ++k) value += face + "b";
      MXMLItem* child = new MXMLItem(&root, MString("c"));
      child->SetAttribute(MString("v"), Text(value));
      expected += "<c v=\"" + value + "\"/>\n";
    }
    expected += "</r>\n";
    EXPECT_EQ(SaveText(root, true), expected) << lead;
  }
}

namespace {

// What the ASCII writer makes of a tree: its bytes after a prefix it must
// leave alone, or "refused" with the prefix as it was.
std::string AsciiSave(const MXMLItem& item, const char* encoding = "utf-8") {
  // The "#" stands for output already in the buffer: the writer must append after it, and on
  // refusal must take back whatever it had added.
  std::vector<uint8_t> bytes{'#'};
  const bool written = SaveCompactASCII(item, MString(encoding), bytes);
  EXPECT_EQ(bytes.front(), '#');
  if (!written) {
    EXPECT_EQ(bytes.size(), 1u);
    return "refused";
  }
  return std::string(bytes.begin() + 1, bytes.end());
}

// The ASCII writer writes what the general writer writes, byte for byte,
// and refuses every tree it cannot write so: units above ASCII or zero,
// names no table of ASCII name characters passes (the general writer
// takes some and refuses others), written elements of another encoding or
// in the root's place, and other encodings.
TEST(MXMLWriter, TheAsciiWriterWritesWhatTheGeneralWriterWritesOrRefuses) {
  MXMLItem sample(MString("settings"));
  BuildSample(sample);
  EXPECT_EQ(AsciiSave(sample), std::string(kDeclaration) +
                                   "<settings version=\"1\"><a x=\"1\"/>\n"
                                   "<b>hello</b>\n"
                                   "<c><d/></c>\n"
                                   "</settings>\n");
  EXPECT_EQ(AsciiSave(sample, "utf-16"), "refused");
  // Makes a written element in the given encoding; a form can go into the ASCII output only if its
  // encoding matches the document's.
  const auto formOf = [](const MXMLItem& from, const char* encoding) {
    return std::make_shared<MXMLWrittenElement>(from, MString("Preset3"), MString(encoding));
  };
  // build adds to a root that already has the attribute v, and written says whether the ASCII
  // writer must accept the result.
  struct Case {
    const char* what;
    std::function<void(MXMLItem&)> build;
    bool written;
  };
  const Case cases[] = {
      {"entities in values and text",
       [](MXMLItem& r) {
         r.SetAttribute(MString("q"), Text("a&b<c>d'e\"f\ng\rh\ti  j "));
         (new MXMLItem(&r, MString("t")))->value = Text("x<y & \"z\"\n");
       },
       true},
      {"names of every ASCII name character",
       [](MXMLItem& r) { (new MXMLItem(&r, MString("_a:b-c.9Z")))->SetAttribute(MString(":x_1-.Q"), MString("")); },
       true},
      {"literal and copied texts", [](MXMLItem& r) { r.SetAttribute(MString::CreateCopy("k"), MString("v")); }, true},
      {"long values, entities across pieces and a document of many buffers",
       [](MXMLItem& r) {
         std::string text;
         // The test for 7 comes first, so 0, 7 and 77 give "&", 11 and 22 give a quote, and the
         // rest give letters: 1 is "b".
         for (int i = 0; i < 3000; ++i) text += i % 7 == 0 ? '&' : i % 11 == 0 ? '"' : char('a' + i % 26);
         r.SetAttribute(MString("long"), Text(text));
         // 300 elements with names of 600 letters make at least 180000 characters, in names alone.
         std::string name(600, 'n');
         for (int i = 0; i < 300; ++i)
           (new MXMLItem(&r, Text(name)))->SetAttribute(MString("i"), MString::FromInteger(i, 10, 0, u' '));
         (new MXMLItem(&r, MString("t")))->value = Text(text);
       },
       true},
      {"deep elements",
       [](MXMLItem& r) { new MXMLItem(new MXMLItem(new MXMLItem(&r, MString("a")), MString("b")), MString("c")); },
       true},
      {"a written element below the root",
       [&](MXMLItem& r) {
         MXMLItem from(MString("x"));
         BuildSample(from);
         new MXMLItem(&r, MString("before"));
         (new MXMLItem(&r, MString("Preset3")))->SetWrittenForm(formOf(from, "utf-8"));
         (new MXMLItem(new MXMLItem(&r, MString("outer")), MString("Preset3")))->SetWrittenForm(formOf(from, "utf-8"));
       },
       true},
      {"an accented value", [](MXMLItem& r) { r.SetAttribute(MString("q"), MString(u"caf\u00E9")); }, false},
      {"an accented element text", [](MXMLItem& r) { (new MXMLItem(&r, MString("t")))->value = MString(u"\u00E9"); },
       false},
      {"an 8-bit literal value", [](MXMLItem& r) { r.SetAttribute(MString("q"), MString("\xC3\xA9")); }, false},
      {"a zero unit", [](MXMLItem& r) { r.SetAttribute(MString("q"), MString(u"a\0b", 3)); }, false},
      {"an accented name", [](MXMLItem& r) { new MXMLItem(&r, MString(u"caf\u00E9")); }, false},
      {"a name with a blank", [](MXMLItem& r) { new MXMLItem(&r, MString("a b")); }, false},
      {"a name starting with a digit", [](MXMLItem& r) { r.SetAttribute(MString("1a"), MString("v")); }, false},
      {"an empty element name", [](MXMLItem& r) { new MXMLItem(&r, MString()); }, false},
      {"a written element in another encoding",
       [&](MXMLItem& r) {
         (new MXMLItem(&r, MString("Preset3")))->SetWrittenForm(formOf(MXMLItem(MString("x")), "utf-16"));
       },
       false},
      {"a written element as the root", [&](MXMLItem& r) { r.SetWrittenForm(formOf(MXMLItem(MString("x")), "utf-8")); },
       false},
  };
  for (const Case& c : cases) {
    MXMLItem root(MString("settings"));
    root.SetAttribute(MString("v"), MString("1"));
    c.build(root);
    std::string general;
    // The general writer throws for some of these trees, such as the name with a blank, and
    // accepts others, such as the accented name.
    try {
      general = SaveText(root, true);
    } catch (const MException&) {
      general = "refused";
    }
    // Where written is false the general writer's result plays no part: the ASCII writer has to
    // refuse even trees the other one can save.
    EXPECT_EQ(AsciiSave(root), c.written ? general : "refused") << c.what;
    if (c.written) {
      // Without this, a case that both writers refuse would compare equal and pass as written.
      EXPECT_NE(general, "refused") << c.what;
    }
  }
}

}  // namespace
