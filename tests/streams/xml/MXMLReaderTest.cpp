// MXMLItem::Load.

#include "XMLTestTools.h"
#include "streams/MZLibStream.h"
#include "streams/xml/MMLParser.h"
#include "streams/xml/MXMLBoundedLoad.h"
#include "streams/xml/MXMLItem.h"
#include "support/AllocationCounter.h"

#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <string>

using xmltest::CodeOf;
using xmltest::Dump;
using xmltest::LoadText;
using xmltest::MessageOf;
using xmltest::U8;

namespace {

TEST(MXMLReader, DeclarationBlankLineAndSelfClosingElement) {
  MXMLItem item(MString("old"));
  item.value = MString("stale");
  item.SetAttribute(MString("stale"), MString("1"));
  new MXMLItem(&item, MString("stale"));
  EXPECT_TRUE(LoadText(item, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n\n<Preset Name=\"Lead\" gain=\"0.5\"/>\n"));
  EXPECT_EQ(Dump(item), "Preset{gain=0.5,Name=Lead}\"\"()");
}

TEST(MXMLReader, TextIsTrimmedCollapsedAndJoinedAroundChildren) {
  MXMLItem item(MString(""));
  ASSERT_TRUE(LoadText(item, "<a>\n\t x \n <b> in  side </b> y <!-- c --> z\n</a>"));
  EXPECT_EQ(Dump(item), "a{}\"x y z\"(b{}\"in side\"())");
}

TEST(MXMLReader, EndTagsMatchWithoutCase) {
  MXMLItem item(MString(""));
  EXPECT_TRUE(LoadText(item, "<Band><Gain></GAIN></band>"));
  EXPECT_EQ(Dump(item), "Band{}\"\"(Gain{}\"\"())");
  const std::string wrong = MessageOf([&] { LoadText(item, "<a><b></c></a>"); });
  EXPECT_EQ(wrong, "Invalid file contents. Invalid closing element name.");
  EXPECT_EQ(CodeOf([&] { LoadText(item, "<a><b></c></a>"); }), 256);
}

TEST(MXMLReader, LastLineWithoutLineFeedLoadsWhole) {
  const std::string text(100, 'x');
  MXMLItem item(MString(""));
  ASSERT_TRUE(LoadText(item, "<?xml version=\"1.0\"?>\n<a>\n" + text + "</a>"));
  EXPECT_EQ(U8(item.value), text);
}

TEST(MXMLReader, StopsAtTheEndOfTheDocumentElement) {
  MXMLItem item(MString(""));
  ASSERT_TRUE(LoadText(item, "<a/>\n<b/> trailing text </broken"));
  EXPECT_EQ(Dump(item), "a{}\"\"()");

  // Loading into a subitem fills that item only.
  MXMLItem parent(MString("parent"));
  new MXMLItem(&parent, MString("first"));
  MXMLItem* slot = new MXMLItem(&parent, MString("slot"));
  new MXMLItem(&parent, MString("last"));
  ASSERT_TRUE(LoadText(*slot, "<loaded x=\"1\"><c/></loaded><more/>"));
  EXPECT_EQ(Dump(parent), "parent{}\"\"(first{}\"\"() loaded{x=1}\"\"(c{}\"\"()) last{}\"\"())");
  EXPECT_EQ(slot->GetSubItemAt(0)->GetDepth(), 2);

  // Loading only reads: the bytes after the document element stay as they were.
  const std::string document = "<a/>\n<b/> trailing text";
  MMemoryStream stream;
  xmltest::Fill(stream, document);
  ASSERT_TRUE(item.Load(stream));
  EXPECT_EQ(xmltest::Bytes(stream), document);
}

TEST(MXMLReader, NoTagAtAllIsFalseAndLeavesTheItemEmpty) {
  MXMLItem item(MString("before"));
  item.SetAttribute(MString("x"), MString("1"));
  EXPECT_FALSE(LoadText(item, "  \n\t \n"));
  EXPECT_EQ(Dump(item), "{}\"\"()");
  EXPECT_FALSE(LoadText(item, ""));
}

TEST(MXMLReader, MalformedDocuments) {
  const struct {
    const char* document;
    const char* message;
    int32_t code;
  } cases[] = {
      {"<!-- only a comment -->", "The XML does not contain any elements.", 0},
      {"<?xml version=\"1.0\"?>", "The XML does not contain any elements.", 0},
      {"text first <a/>", "Text outside of any element.", 0},
      {"</a>", "Invalid file contents. Invalid closing element name.", 256},
      // A document cut short is refused rather than loaded in part.
      {"<settings><a/><b", "Invalid file contents. Invalid character found where attribute expected.", 256},
      {"<settings>\n<a/>\n", "Invalid file contents. Document ends inside element (settings).", 256},
      {"<settings><a><b x=\"1\"/>", "Invalid file contents. Document ends inside element (a).", 256},
  };
  for (const auto& c : cases) {
    MXMLItem item(MString(""));
    EXPECT_EQ(MessageOf([&] { LoadText(item, c.document); }), c.message) << c.document;
    EXPECT_EQ(CodeOf([&] { LoadText(item, c.document); }), c.code) << c.document;
  }
}

// Names and values that repeat through a document may share their text:
// each item's copy must still change on its own.
TEST(MXMLReader, RepeatedTextsStayIndependentCopies) {
  MXMLItem item(MString(""));
  ASSERT_TRUE(LoadText(item, "<a v=\"1\"><b v=\"1\" w=\"x\">x</b><b v=\"1\" w=\"x\">x</b></a>"));
  MXMLItem* first = item.GetSubItemAt(0);
  first->SetAttribute(MString("v"), MString("2"));
  first->value.Append(MString("y"));
  first->name.Append(MString("c"));
  EXPECT_EQ(Dump(item), "a{v=1}\"\"(bc{v=2,w=x}\"xy\"() b{v=1,w=x}\"x\"())");
}

// More distinct names than a document usually has, names past the length
// that is shared, and one line far longer than the others.
TEST(MXMLReader, ManyNamesLongNamesAndLongLines) {
  std::string document = "<root>";
  std::string expected = "root{}\"\"(";
  for (int i = 0; i < 600; ++i) {
    const std::string name = "n" + std::to_string(i) + std::string(size_t(i % 40), 'q');
    document += "<" + name + " " + name + "=\"" + std::to_string(i) + "\"/>";
    expected += (i ? " " : "") + name + "{" + name + "=" + std::to_string(i) + "}\"\"()";
  }
  const std::string value(20000, 'v');
  document += "<long x=\"" + value + "\">" + value + "</long></root>";
  expected += " long{x=" + value + "}\"" + value + "\"())";
  MXMLItem item(MString(""));
  ASSERT_TRUE(LoadText(item, document));
  EXPECT_EQ(Dump(item), expected);
}

// Lines far longer than the pieces the reader takes them in, with names and
// values across the pieces' ends, read whole, from a stream and in memory.
TEST(MXMLReader, LinesLongerThanTheReadersPiecesReadWhole) {
  const int32_t piece = MMLParserInput::kLinePieceUnits;
  std::string hex(size_t(3) << 20, '0');
  for (size_t i = 0; i < hex.size(); ++i) hex[i] = "0123456789ABCDEF"[(i * 7 + i / 5) % 16];
  const std::string value(size_t(piece) * 9 + 5, 'v');
  const std::string name = "n" + std::string(size_t(piece) + 3, 'q');
  std::string words;
  for (int i = 0; i < 20000; ++i) words += "w" + std::to_string(i) + " ";
  words.pop_back();
  const std::string document = "<root a=\"" + value + "\" b='" + value + "' c=" + value + "><" + name + " " + name +
                               "=\"1\"/><hex>" + hex + "</hex><!-- " + value + " -->" + words + "</root>";
  const std::string expected = "root{a=" + value + ",b=" + value + ",c=" + value + "}\"" + words + "\"(" + name + "{" +
                               name + "=1}\"\"() hex{}\"" + hex + "\"())";
  MXMLItem item(MString(""));
  ASSERT_TRUE(LoadText(item, document));
  EXPECT_EQ(Dump(item), expected);
  MXMLItem inMemory(MString(""));
  ASSERT_TRUE(inMemory.LoadText(reinterpret_cast<const uint8_t*>(document.data()), document.size()));
  EXPECT_EQ(Dump(inMemory), expected);
}

// A memory stream that counts the bytes read from it.
class CountingStream : public MMemoryStream {
 public:
  int32_t Read(uint8_t* buffer, int32_t count) override {
    const int32_t n = MMemoryStream::Read(buffer, count);
    if (n > 0) bytesRead += n;
    return n;
  }
  int64_t bytesRead = 0;
};

// A name or value of 10 MB is refused once the reader has read a little
// past the longest it takes, not after reading it whole: plain, the stream
// is read no further; compressed, no block near its size is taken.
TEST(MXMLReader, AnOverLongNameOrValueIsRefusedAsSoonAsItIsSeen) {
  const std::string digits(size_t(10) << 20, '7');
  const struct {
    const char* form;
    std::string document;
  } cases[] = {
      {"quoted value", "<settings a=\"" + digits + "\"/>"},
      {"value in apostrophes", "<settings a='" + digits + "'/>"},
      {"unquoted value", "<settings a=" + digits + " />"},
      {"attribute name", "<settings a" + digits + "=\"1\"/>"},
      {"element name", "<?xml version=\"1.0\"?>\n<settings><a" + digits + "/></settings>"},
  };
  const std::string refused = "Invalid file contents. A name or value is longer than 1048576 characters.";
  for (const auto& c : cases) {
    CountingStream plain;
    xmltest::Fill(plain, c.document);
    MXMLItem item(MString(""));
    EXPECT_EQ(MessageOf([&] { item.Load(plain); }), refused) << c.form;
    EXPECT_LT(plain.bytesRead, MMLParserInput::kMaxTokenUnits + 4 * MMLParserInput::kLinePieceUnits) << c.form;

    MMemoryStream packed;
    {
      MZLibStream zlib;
      zlib.Open(&packed, true, 100);
      zlib.Write(reinterpret_cast<const uint8_t*>(c.document.data()), int32_t(c.document.size()));
      zlib.Terminate();
      zlib.Close();
    }
    packed.Seek(0, MStream::kFromBeginning);
    vellisant::test::AllocationCounter allocations;
    EXPECT_EQ(MessageOf([&] { LoadCompressedWithin(item, packed, int64_t{16} << 20); }), refused) << c.form;
    EXPECT_LT(allocations.LargestAllocation(), size_t(8) << 20) << c.form;
  }
}

// Values in apostrophes, the declaration's included, read as values in
// double quotes do.
TEST(MXMLReader, ValuesInApostrophes) {
  MXMLItem item(MString(""));
  ASSERT_TRUE(LoadText(item,
                       "<?xml version='1.0' encoding='utf-8'?>\n<settings ChannelMode='Left' a=\"it's\" "
                       "b='say \"x\"'><c v='1'/></settings>"));
  EXPECT_EQ(Dump(item), "settings{a=it's,b=say \"x\",ChannelMode=Left}\"\"(c{v=1}\"\"())");
  ASSERT_TRUE(LoadText(item, "<?xml version='1.0' encoding='windows-1252'?>\n<a v='caf\xE9'/>"));
  EXPECT_EQ(item.GetAttributeOrDefault(MString("v"), MString()), MString(u"caf\u00E9"));
}

// What ends a comment, a CDATA section or a value is looked for within one
// line: a line end inside "-->" does not close the comment.
TEST(MXMLReader, SectionsOverLines) {
  MXMLItem item(MString(""));
  ASSERT_TRUE(LoadText(item, "<a v=\"x&amp;\ny\"><!-- one -\n-> still --> t <![CDATA[ c\n &amp; d ]]>\n&lt;e&gt;</a>"));
  EXPECT_EQ(Dump(item), "a{v=x&y}\"t c &amp; d <e>\"()");
  EXPECT_EQ(MessageOf([&] { LoadText(item, "<a><!-- open -\n-></a>"); }),
            "Invalid file contents. No ending delimiter found.");
}

std::string Nested(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<e>";
    close += "</e>";
  }
  return open + close;
}

TEST(MXMLReader, NestingIsLimited) {
  MXMLItem item(MString(""));
  EXPECT_TRUE(LoadText(item, Nested(256)));
  EXPECT_EQ(MessageOf([&] { LoadText(item, Nested(257)); }),
            "Invalid file contents. Elements are nested deeper than 256 levels.");
  EXPECT_EQ(MessageOf([&] { LoadText(item, Nested(100000)); }),
            "Invalid file contents. Elements are nested deeper than 256 levels.");
}

TEST(MXMLReader, DeclarationSwitchesTheCodecForTheLinesAfterIt) {
  MXMLItem item(MString(""));
  ASSERT_TRUE(LoadText(item, "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<a v=\"caf\xE9\"/>"));
  EXPECT_EQ(item.GetAttributeOrDefault(MString("v"), MString()), MString(u"caf\u00E9"));
  // UTF-8 by default, with a leading byte-order mark skipped.
  ASSERT_TRUE(LoadText(item, "\xEF\xBB\xBF<a v=\"caf\xC3\xA9\"/>"));
  EXPECT_EQ(item.GetAttributeOrDefault(MString("v"), MString()), MString(u"caf\u00E9"));
  EXPECT_EQ(MessageOf([&] { LoadText(item, "<?xml encoding=\"no-such-codec\"?>\n<a/>"); }),
            "No codec found for encoding no-such-codec.");
}

// Elements written before that a document repeats where the tree written
// before held them (directly below its root, or below elements of the same
// names) are not read but stand there with their forms; read back, the
// tree is the one a plain load gives. Anything else is read as always:
// another text, the same text elsewhere, a form with other than ASCII
// (also at a line's start), the same text inside a comment. A document
// read in place from memory gives the same.
TEST(MXMLReader, ElementsWrittenBeforeThatTheDocumentRepeatsAreNotReadAgain) {
  MXMLItem slot(MString("x"));
  slot.SetAttribute(MString("gain"), MString("0.5"));
  slot.SetAttribute(MString("name"), xmltest::Text("a&b"));
  (new MXMLItem(&slot, MString("shape")))->value = MString("hello");
  MXMLItem accented(MString("x"));
  accented.SetAttribute(MString("name"), MString(u"caf\u00E9"));
  MXMLItem longAccented(MString("x"));
  longAccented.SetAttribute(MString("name"), MString(u"abcdefgh\u00E9ijklmnopqrstuvwxyz"));
  MXMLItem before(MString("settings"));
  const auto form = std::make_shared<MXMLWrittenElement>(slot, MString("Preset3"), MString("utf-8"));
  const auto other = std::make_shared<MXMLWrittenElement>(accented, MString("Preset4"), MString("utf-8"));
  (new MXMLItem(&before, MString("Preset3")))->SetWrittenForm(form);
  (new MXMLItem(&before, MString("Preset4")))->SetWrittenForm(other);
  (new MXMLItem(&before, MString("Preset5")))
      ->SetWrittenForm(std::make_shared<MXMLWrittenElement>(longAccented, MString("Preset5"), MString("utf-8")));
  new MXMLItem(&before, MString("plain"));
  MXMLItem inner(MString("x"));
  inner.SetAttribute(MString("v"), MString("1"));
  const auto deep = std::make_shared<MXMLWrittenElement>(inner, MString("shape"), MString("utf-8"));
  (new MXMLItem(new MXMLItem(&before, MString("band0")), MString("shape")))->SetWrittenForm(deep);
  const std::string repeated = "<Preset3 gain=\"0.5\" name=\"a&amp;b\"><shape>hello</shape></Preset3>";
  const std::string inside = "<shape v=\"1\"/>";
  struct Case {
    std::string document;
    std::string withForms;  // the paths of the items that bear a form
  };
  std::vector<Case> cases = {
      {"<settings v=\"1\">" + repeated + "\n<plain/>\n</settings>", "Preset3"},
      {"<settings>\n" + repeated + repeated + "<b/></settings>", "Preset3 Preset3"},
      {"<settings>" + repeated.substr(0, 29) + "c" + repeated.substr(30) + "</settings>", ""},
      {"<settings><outer>" + repeated + "</outer></settings>", ""},
      {"<settings><Preset4 name=\"caf\xC3\xA9\"/></settings>", ""},
      {"<settings><Preset3 gain=\"0.5\" name=\"a&amp;b\"/></settings>", ""},
      {"<settings><Preset3 gain='0.5' name='a&amp;b'><shape>hello</shape></Preset3></settings>", ""},
      {"<settings>\n<Preset3 gain='0.5' name=\"a&amp;b\"><shape>hello</shape></Preset3>\n</settings>", ""},
      {"<settings>x\n" + repeated + "\ny\n" + repeated + "</settings>", "Preset3 Preset3"},
      {"<settings>\n<Preset4 name=\"caf\xC3\xA9\"/>\n</settings>", ""},
      {"<settings><!-- a\n" + repeated + " -->\n</settings>", ""},
      {"<settings><band0 a=\"1\">" + inside + "<b/></band0>" + repeated + "</settings>", "band0/shape Preset3"},
      {"<settings><band1>" + inside + "</band1><band0><x>" + inside + "</x></band0>" + inside + "</settings>", ""},
      {"<settings><Preset3>" + inside + "</Preset3></settings>", ""},
      // The form's two bytes of U+00E9 read as two units of their own.
      {"<settings><Preset5 name=\"abcdefgh\xC3\x83\xC2\xA9ijklmnopqrstuvwxyz\"/></settings>", ""},
  };
  // One unit other than the form's, wherever it falls: a letter in the other
  // case, or another digit of a value.
  for (size_t at = 1; at < repeated.size(); ++at) {
    std::string changed = repeated;
    const char c = changed[at];
    if (std::isdigit(static_cast<unsigned char>(c)) && !std::isalpha(static_cast<unsigned char>(changed[at - 1])))
      changed[at] = c == '9' ? '0' : char(c + 1);
    else if (std::isalpha(static_cast<unsigned char>(c)))
      changed[at] = char(c ^ 0x20);
    else
      continue;
    cases.push_back({"<settings>" + changed + "</settings>", ""});
    cases.push_back({"<settings>\n" + changed + "\n</settings>", ""});
  }
  for (const Case& c : cases)
    for (const bool inMemory : {false, true}) {
      SCOPED_TRACE(c.document + (inMemory ? " (in memory)" : ""));
      MXMLItem plain(MString(""));
      ASSERT_TRUE(LoadText(plain, c.document));
      MMemoryStream stream;
      xmltest::Fill(stream, c.document);
      MXMLItem read(MString(""));
      if (inMemory) {
        ASSERT_TRUE(read.LoadText(reinterpret_cast<const uint8_t*>(c.document.data()), c.document.size(), &before));
      } else {
        ASSERT_TRUE(read.Load(stream, &before));
      }
      std::string withForms;
      std::function<void(MXMLItem&, const std::string&)> walk = [&](MXMLItem& parent, const std::string& path) {
        for (int32_t i = 0; i < parent.GetSubItemCount(); ++i) {
          MXMLItem* item = parent.GetSubItemAt(i);
          if (item->GetWrittenForm() == nullptr) {
            walk(*item, path + U8(item->name) + "/");
            continue;
          }
          EXPECT_EQ(item->GetWrittenForm(), path.empty() ? form.get() : deep.get());
          EXPECT_EQ(item->GetAttributeCount() + item->GetSubItemCount(), 0);
          withForms += (withForms.empty() ? "" : " ") + path + U8(item->name);
          item->ReadWrittenForm();
          EXPECT_EQ(item->GetWrittenForm(), nullptr);
        }
      };
      walk(read, "");
      EXPECT_EQ(withForms, c.withForms);
      EXPECT_EQ(Dump(read), Dump(plain));
    }
  // The tree being loaded cannot lend its own forms: its content goes first.
  MXMLItem self(MString("settings"));
  self.Assign(before);
  MMemoryStream stream;
  xmltest::Fill(stream, "<settings>" + repeated + "</settings>");
  ASSERT_TRUE(self.Load(stream, &self));
  EXPECT_EQ(Dump(self), "settings{}\"\"(Preset3{gain=0.5,name=a&b}\"\"(shape{}\"hello\"()))");
}

// An element written before that is longer than the pieces a line is read
// in is passed over too, wherever the pieces of its line end.
TEST(MXMLReader, ElementsWrittenBeforeLongerThanAPieceAreNotReadAgainEither) {
  const int32_t piece = MMLParserInput::kLinePieceUnits;
  MXMLItem slot(MString("x"));
  const std::string value(size_t(piece) + 7000, 'v');
  slot.SetAttribute(MString("long"), xmltest::Text(value));
  (new MXMLItem(&slot, MString("shape")))->value = MString("hello");
  MXMLItem before(MString("settings"));
  const auto form = std::make_shared<MXMLWrittenElement>(slot, MString("Preset6"), MString("utf-8"));
  (new MXMLItem(&before, MString("Preset6")))->SetWrittenForm(form);
  const std::string element = "<Preset6 long=\"" + value + "\"><shape>hello</shape></Preset6>";
  for (const int32_t filler : {0, 10, piece - 40, piece - 1, piece + 3, 2 * piece - 20}) {
    // A first child whose end puts the form's '<' that far into the line.
    const std::string first = filler == 0 ? "" : "<f v=\"" + std::string(size_t(filler) - 9, 'f') + "\"/>";
    for (const std::string& document :
         {"<settings>\n" + first + element + "\n</settings>", "<settings>" + first + element + "<after/></settings>"}) {
      SCOPED_TRACE(std::to_string(filler) + (document[10] == '\n' ? " on a line of its own" : " in the root's line"));
      MXMLItem plain(MString(""));
      ASSERT_TRUE(LoadText(plain, document));
      MMemoryStream stream;
      xmltest::Fill(stream, document);
      MXMLItem read(MString(""));
      ASSERT_TRUE(read.Load(stream, &before));
      MXMLItem* loaded = read.HasSubItem(MString("Preset6")) ? read.GetSubItem() : nullptr;
      ASSERT_NE(loaded, nullptr);
      EXPECT_EQ(loaded->GetWrittenForm(), form.get());
      loaded->ReadWrittenForm();
      EXPECT_EQ(Dump(read), Dump(plain));
    }
  }
}

}  // namespace
