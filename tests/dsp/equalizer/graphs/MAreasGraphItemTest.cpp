/*
 * Checks how one graph area travels to and from an XML element, and how colours become hex text.
 * StoreGraphRow serves both directions: a context built with mode 1 writes the item into the
 * element, and mode 0 reads the element back into the item. The tests pin the stored text, what a
 * load does when attributes are absent or malformed, and which bits of the state survive it.
 */
#include "dsp/equalizer/graphs/MAreasGraphItem.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

void Store(MAreasGraphItem& item, MXMLItem& e, uint32_t mode) {
  MXMLStoreContext context(mode, &e);
  StoreGraphRow(item, context);
}

MString Attr(MXMLItem& e, const char* name) { return e.GetAttributeOrDefault(MString(name), MString("<none>")); }

// The write leaves the stream at its end, so it is rewound before loading. EXPECT is used because
// the ASSERT macros cannot return from a function with a result.
std::unique_ptr<MXMLItem> Parse(const char* xml) {
  MMemoryStream stream;
  stream.Write(reinterpret_cast<const uint8_t*>(xml), static_cast<int32_t>(std::strlen(xml)));
  stream.Seek(0, 0);
  auto root = std::make_unique<MXMLItem>(MString());
  EXPECT_TRUE(root->Load(stream));
  return root;
}

TEST(MAreasGraphItemTest, ANewItemStoresTheDocumentedForm) {
  MAreasGraphItem item;
  MXMLItem e{MString("Item")};
  Store(item, e, 1);
  const char* names[] = {"Color", "Enabled", "Height", "Name", "Row"};
  const char* values[] = {"FF000064", "3", "1", "Undefined", "0"};
  ASSERT_EQ(e.GetAttributeCount(), 5);
  // Attributes are compared by index, so their order is part of the pinned form as well as their
  // text.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(e.GetAttributeAt(i).name, MString(names[i]));
    EXPECT_EQ(e.GetAttributeAt(i).value, MString(values[i]));
  }
  ASSERT_EQ(e.GetSubItemCount(), 2);
  EXPECT_EQ(e.GetSubItemAt(0)->GetName(), MString("Min"));
  EXPECT_EQ(e.GetSubItemAt(1)->GetName(), MString("Max"));
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(e.GetSubItemAt(i)->GetAttributeCount(), 1);
    EXPECT_EQ(Attr(*e.GetSubItemAt(i), "value"), MString("2"));
  }
}

TEST(MAreasGraphItemTest, AnEmptyElementLoadsTheFormatsDefaults) {
  // Minimum and row get values that differ from a new item's, which shows that an absent value
  // resets the minimum to 2 but leaves the row at 4.
  MAreasGraphItem item;
  item.minimumX = 3.0;
  item.row = 4;
  MXMLItem e{MString("Item")};
  Store(item, e, 0);
  EXPECT_EQ(item.GetEnabledState(), 1);
  // The enabled state sits in the two lowest bits: a new item's 0x27 keeps 0x24 and takes 1,
  // giving 0x25.
  EXPECT_EQ(item.state, 0x25);  // the other bits stay
  EXPECT_EQ(item.color, MColor::FromRGBA(0, 0, 0, 255));
  EXPECT_EQ(item.name, MString("Undefined"));
  EXPECT_EQ(item.row, 4);
  EXPECT_EQ(item.height, 1);
  EXPECT_EQ(item.minimumX, 2.0);  // the value's default
  EXPECT_EQ(item.maximumX, 2.0);
  // Loading adds the Min and Max children to an element that lacked them, but gives Min no
  // attribute.
  ASSERT_EQ(e.GetSubItemCount(), 2);
  EXPECT_EQ(e.GetSubItemAt(0)->GetAttributeCount(), 0);
}

TEST(MAreasGraphItemTest, LoadingReadsOddTextsAndIgnoresCase) {
  struct Case {
    const char* xml;
    int enabled;
    MColor color;
    int row, height;
  };
  // Enabled keeps the low two bits, so both 7 and -1 become 3. Numbers stop at the first foreign
  // character: "3x" reads as 3 and "abc" as 0. Height 4294967298 is 2^32 + 2 and wraps to 2. The
  // leading # makes the colour text read as zero, which is opaque black.
  const Case cases[] = {
      {"<Item Enabled=\"7\" Color=\"00FF00\"/>", 3, MColor::FromRGBA(0, 255, 0, 255), 0, 1},
      {"<Item Enabled=\"-1\" Color=\"00FF0080\" Row=\"-2\" Height=\"3x\"/>", 3, MColor::FromRGBA(0, 255, 0, 128), -2,
       3},
      {"<Item enabled=\"abc\" COLOR=\"#FF8000\" ROW=\"5\"/>", 0, MColor::FromRGBA(0, 0, 0, 255), 5, 1},
      {"<Item Enabled=\"2\" Color=\"-1\" Height=\"4294967298\"/>", 2, MColor::FromRGBA(255, 255, 255, 255), 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    auto e = Parse(c.xml);
    MAreasGraphItem item;
    // Sets the six upper bits and clears the enabled ones, so the enabled result must come from
    // the text.
    item.state = 0xFC;
    Store(item, *e, 0);
    EXPECT_EQ(item.GetEnabledState(), c.enabled);
    EXPECT_EQ(item.state & 0xFC, 0xFC);
    EXPECT_EQ(item.color, c.color);
    EXPECT_EQ(item.row, c.row);
    EXPECT_EQ(item.height, c.height);
  }
}

TEST(MAreasGraphItemTest, StoredItemsComeBack) {
  MAreasGraphItem item;
  item.state = 0x02;
  item.name = MString("Kick");
  item.minimumX = 1.69897000433601886;  // 50 Hz
  item.maximumX = 2.3;
  item.color = MColor::FromRGBA(0x12, 0xAB, 0x0C, 0x80);
  item.row = -3;
  item.height = 2;
  MXMLItem e{MString("Item")};
  Store(item, e, 1);
  EXPECT_EQ(Attr(e, "Color"), MString("12AB0C80"));
  // Twelve significant digits are written, so this minimum returns about 4e-12 off and needs the
  // tolerance below, while 2.3 comes back exactly.
  EXPECT_EQ(Attr(*e.GetSubItemAt(0), "value"), MString("1.69897000434"));

  MAreasGraphItem back;
  Store(back, e, 0);
  EXPECT_EQ(back.GetEnabledState(), 2);
  EXPECT_EQ(back.state, 0x26);  // the new item's other bits
  EXPECT_EQ(back.name, MString("Kick"));
  EXPECT_EQ(back.color, item.color);
  EXPECT_EQ(back.row, -3);
  EXPECT_EQ(back.height, 2);
  EXPECT_NEAR(back.minimumX, item.minimumX, 1e-11);
  EXPECT_EQ(back.maximumX, 2.3);
}

// The members are initialised in the order blue, green, red, alpha, while the text runs red to
// alpha. Eight digits carry their own alpha; the other lengths tried here come out opaque. Of nine
// digits the last six give the colour, so "123456789" yields 45, 67, 89.
TEST(MColorTest, HexTexts) {
  EXPECT_EQ(MColor::ToHexString(MColor{0x0A, 0x0B, 0x0C, 0xFF}), MString("0C0B0AFF"));
  EXPECT_EQ(MColor::FromHexString(MString("FF8000")), MColor::FromRGBA(255, 128, 0, 255));
  EXPECT_EQ(MColor::FromHexString(MString("ff800080")), MColor::FromRGBA(255, 128, 0, 128));
  EXPECT_EQ(MColor::FromHexString(MString("123456789")), MColor::FromRGBA(0x45, 0x67, 0x89, 255));
  EXPECT_EQ(MColor::FromHexString(MString("")), MColor::FromRGBA(0, 0, 0, 255));
}

}  // namespace
