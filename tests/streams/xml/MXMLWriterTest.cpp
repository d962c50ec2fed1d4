// MXMLItem::Save and EncodeXMLEntities.

#include "XMLTestTools.h"
#include "streams/xml/MXMLItem.h"

#include <gtest/gtest.h>
#include <string>

using xmltest::Bytes;
using xmltest::Dump;
using xmltest::LoadText;
using xmltest::MessageOf;
using xmltest::SaveText;
using xmltest::Text;
using xmltest::U8;

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// settings version=1 (a x=1, b "hello", c (d))
void BuildSample(MXMLItem& root) {
  root.SetAttribute(MString("version"), MString("1"));
  (new MXMLItem(&root, MString("a")))->SetAttribute(MString("x"), MString("1"));
  (new MXMLItem(&root, MString("b")))->value = MString("hello");
  new MXMLItem(new MXMLItem(&root, MString("c")), MString("d"));
}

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
  EXPECT_EQ(SaveText(root, true), std::string(kDeclaration) +
                                      "<settings version=\"1\"><a x=\"1\"/>\n"
                                      "<b>hello</b>\n"
                                      "<c><d/></c>\n"
                                      "</settings>\n");
  MXMLItem empty(MString("settings"));
  EXPECT_EQ(SaveText(empty, true), std::string(kDeclaration) + "<settings/>\n");
  EXPECT_EQ(SaveText(empty, false), std::string(kDeclaration) + "<settings/>\n");
}

TEST(MXMLWriter, AttributesInNameOrderAndValuesSurviveExactly) {
  MXMLItem root(MString("r"));
  const MString tricky = Text("a&b<c>d'e\"f\ng\rh\ti  j ");
  root.SetAttribute(MString("c"), tricky);
  root.SetAttribute(MString("b"), MString(" lead"));
  root.SetAttribute(MString("A"), MString("trail "));
  const std::string compact = SaveText(root, true);
  EXPECT_EQ(compact, std::string(kDeclaration) +
                         "<r A=\"trail \" b=\" lead\" c=\"a&amp;b&lt;c&gt;d&apos;e&quot;f&#10;g&#13;h\ti  j \"/>\n");
  for (bool layout : {true, false}) {
    MXMLItem back(MString(""));
    ASSERT_TRUE(LoadText(back, SaveText(root, layout)));
    EXPECT_EQ(back.GetAttributeOrDefault(MString("c"), MString()), tricky);
    EXPECT_EQ(Dump(back), Dump(root));
  }
}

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
  ASSERT_EQ(words.size(), 149u);
  MXMLItem root(MString("r"));
  new MXMLItem(&root, MString("t"));
  root.GetSubItemAt(0)->value = Text(words);
  const std::string seven = "abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi";
  EXPECT_EQ(SaveText(root, false), std::string(kDeclaration) + "<r>\n\t<t>\n\t\t" + seven + "\n\t\t" + seven +
                                       "\n\t\tabcdefghi\n\t</t>\n</r>\n");
  MXMLItem back(MString(""));
  ASSERT_TRUE(LoadText(back, SaveText(root, false)));
  EXPECT_EQ(U8(back.GetSubItemAt(0)->value), words);
}

TEST(MXMLWriter, IndentationStopsAtThirtyTwoTabs) {
  MXMLItem root(MString("r"));
  MXMLItem* item = &root;
  for (int i = 0; i < 40; ++i) item = new MXMLItem(item, MString("n"));
  const std::string text = SaveText(root, false);
  size_t most = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    most = std::max(most, text.find_first_not_of('\t', start) - start);
    start = end + 1;
  }
  EXPECT_EQ(most, 32u);
  MXMLItem back(MString(""));
  ASSERT_TRUE(LoadText(back, text));
  EXPECT_EQ(Dump(back), Dump(root));
}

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
    MXMLItem* child = new MXMLItem(&root, MString(c.element));
    child->SetAttribute(MString(c.attribute), MString("v"));
    MMemoryStream stream;
    EXPECT_EQ(MessageOf([&] { root.Save(stream, false, MString("utf-8")); }), c.message);
    EXPECT_EQ(stream.GetSize(), 0) << "nothing is written";
  }
  // Names of other scripts, digits after the first character, '-', '.', ':'.
  MXMLItem fine(MString(u"\u00C9l\u00E9ment-1.x:y_z"));
  fine.SetAttribute(MString(u"\u4E2D\u6587"), MString("v"));
  MXMLItem back(MString(""));
  ASSERT_TRUE(LoadText(back, SaveText(fine, true)));
  EXPECT_EQ(Dump(back), Dump(fine));
}

TEST(MXMLWriter, EncodeXMLEntities) {
  EXPECT_EQ(U8(EncodeXMLEntities(Text("<a href='x'>&\"\n\r"))), "&lt;a href=&apos;x&apos;&gt;&amp;&quot;&#10;&#13;");
  EXPECT_EQ(EncodeXMLEntities(MString(u"\u00E9\u4E2D plain")), MString(u"\u00E9\u4E2D plain"));
}

TEST(MXMLWriter, OtherEncodingsNameTheirCodec) {
  MXMLItem root(MString("r"));
  root.SetAttribute(MString("v"), MString(u"caf\u00E9"));
  MMemoryStream stream;
  root.Save(stream, true, MString("windows-1252"));
  EXPECT_EQ(Bytes(stream), "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<r v=\"caf\xE9\"/>\n");
  MXMLItem back(MString(""));
  stream.Seek(0, MStream::kFromBeginning);
  ASSERT_TRUE(back.Load(stream));
  EXPECT_EQ(Dump(back), Dump(root));
}

}  // namespace
