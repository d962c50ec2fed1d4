/*
 * Checks how float arrays, byte arrays and a preset index travel to and from the attributes of an
 * XML item. A store context made with 1 saves and one made with 0 loads, and the same function
 * serves both directions. Most tests save into an item, inspect its text, then load from the same
 * item, so later checks depend on the attributes that earlier steps left there.
 */
#include "foundation/ExpectMException.h"
#include "shapes/generator/StoreArrayElements.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using vellisant::test::ToUtf8;

std::string Attribute(MXMLItem& item, const char* name) {
  // GetAttribute takes no name and reads what HasAttribute has just found, so the check must come
  // first. The marker tells a missing attribute from an empty one.
  return item.HasAttribute(MString(name)) ? ToUtf8(item.GetAttribute()) : "<none>";
}

TEST(StoreFloatArrayElements, SavesSixDecimalsAndLoadsMissingAsZero) {
  MXMLItem item{MString("Step")};
  float values[3] = {0.5f, -1.0f, 0.3f};
  MXMLStoreContext save(1, &item);
  StoreFloatArrayElements(save, values, 3, MString("Item"), 0);
  EXPECT_EQ(Attribute(item, "Item0"), "0.500000");
  EXPECT_EQ(Attribute(item, "Item1"), "-1.000000");
  EXPECT_EQ(Attribute(item, "Item2"), "0.300000");

  // Filled with 9 so that a zero in the last two entries proves the load wrote them, rather than
  // skipping names that are missing.
  float loaded[5] = {9, 9, 9, 9, 9};
  MXMLStoreContext load(0, &item);
  StoreFloatArrayElements(load, loaded, 5, MString("Item"), 0);
  EXPECT_EQ(loaded[0], 0.5f);
  EXPECT_EQ(loaded[2], 0.3f);
  EXPECT_EQ(loaded[3], 0.0f);
  EXPECT_EQ(loaded[4], 0.0f);

  // A first index offsets the names; nothing happens for counts below 1.
  StoreFloatArrayElements(save, values, 2, MString("X"), 4);
  EXPECT_EQ(Attribute(item, "X4"), "0.500000");
  EXPECT_EQ(Attribute(item, "X5"), "-1.000000");
  StoreFloatArrayElements(save, values, 0, MString("Z"), 0);
  StoreFloatArrayElements(save, values, -3, MString("Z"), 0);
  EXPECT_EQ(Attribute(item, "Z0"), "<none>");

  // This overload takes its count from the array type; checking entry 31 shows that the whole
  // array is covered.
  float fixed[32] = {};
  fixed[31] = 2.0f;
  StoreFloatArrayElements(save, fixed, MString("F"), 0);
  EXPECT_EQ(Attribute(item, "F31"), "2.000000");
}

TEST(StoreFloatArrayElements, OlderChildElementsWinAndNeedTheirValue) {
  MXMLItem item{MString("Step")};
  // Item1 exists both as an attribute (0.75) and as a child element (0.25), and the load below
  // must return 0.25.
  item.SetAttribute(MString("Item1"), MString("0.75"));
  (new MXMLItem(&item, MString("Item1")))->SetAttribute(MString("value"), MString("0.25"));
  item.SetAttribute(MString("ITEM0"), MString("-0.5abc"));  // any case, numeric prefix
  float loaded[2] = {};
  MXMLStoreContext load(0, &item);
  StoreFloatArrayElements(load, loaded, 2, MString("Item"), 0);
  EXPECT_EQ(loaded[0], -0.5f);
  EXPECT_EQ(loaded[1], 0.25f);

  // A child element without its value is an error, unlike an entry missing altogether, which loads
  // as zero.
  new MXMLItem(&item, MString("Item2"));  // no "value"
  float three[3] = {7, 7, 7};
  EXPECT_MEXCEPTION(StoreFloatArrayElements(load, three, 3, MString("Item"), 0),
                    "Could not find required attribute (value).");
  EXPECT_EQ(three[1], 0.25f);  // the entries before it are read
}

TEST(StoreIntArrayElements, WritesOnlyWhatDiffersFromTheDefault) {
  MXMLItem item{MString("Step")};
  // Stale values for entries that now equal the default 0: saving has to remove them, or the next
  // load would bring back 5.
  item.SetAttribute(MString("Types0"), MString("5"));
  item.SetAttribute(MString("Types2"), MString("5"));
  int8_t values[4] = {0, 2, 0, -1};
  MXMLStoreContext save(1, &item);
  StoreIntArrayElements(save, values, 4, MString("Types"), 0, 0);
  EXPECT_EQ(Attribute(item, "Types0"), "<none>");
  EXPECT_EQ(Attribute(item, "Types1"), "2");
  EXPECT_EQ(Attribute(item, "Types2"), "<none>");
  EXPECT_EQ(Attribute(item, "Types3"), "-1");

  int8_t loaded[5] = {9, 9, 9, 9, 9};
  MXMLStoreContext load(0, &item);
  StoreIntArrayElements(load, loaded, 5, MString("Types"), 0, 0);
  EXPECT_EQ(loaded[0], 0);
  EXPECT_EQ(loaded[1], 2);
  EXPECT_EQ(loaded[2], 0);
  EXPECT_EQ(loaded[3], -1);
  EXPECT_EQ(loaded[4], 0);

  // A non-zero default: zero entries are the ones written; missing ones
  // take the default; texts read by the digit rule, narrowed to a byte.
  int8_t other[3] = {0, 3, 0};
  MXMLItem flags{MString("Flags")};
  MXMLStoreContext saveFlags(1, &flags);
  StoreIntArrayElements(saveFlags, other, 2, MString("F"), 0, 1);
  EXPECT_EQ(Attribute(flags, "F0"), "0");
  EXPECT_EQ(Attribute(flags, "F1"), "<none>");
  // Digits are read up to the x, giving 258, and narrowing to int8_t leaves 258 - 256 = 2.
  flags.SetAttribute(MString("F2"), MString("258x"));
  MXMLStoreContext loadFlags(0, &flags);
  StoreIntArrayElements(loadFlags, other, 3, MString("F"), 0, 1);
  EXPECT_EQ(other[0], 0);
  // Saving left F1 out because 1 is the default here, so loading restores 1 over the 3 held in the
  // array.
  EXPECT_EQ(other[1], 1);
  EXPECT_EQ(other[2], 2);
}

TEST(StoreCurrentPresetIndex, IntegerRuleAndMissingAttribute) {
  struct Case {
    const char* text;
    int32_t want;
  };
  // A leading minus is accepted and reading stops at the first character that is no digit; a space
  // or plus in front therefore gives 0.
  for (const Case c : {Case{"-3", -3}, Case{"12abc", 12}, Case{"abc", 0}, Case{" 4", 0}, Case{"+4", 0}}) {
    MXMLItem item{MString("x")};
    item.SetAttribute(MString("CurrentPresetIndex"), MString(c.text));
    int32_t index = 99;
    MXMLStoreContext load(0, &item);
    StoreCurrentPresetIndex(load, index);
    EXPECT_EQ(index, c.want) << c.text;
  }
  MXMLItem empty{MString("x")};
  int32_t index = 7;
  MXMLStoreContext load(0, &empty);
  StoreCurrentPresetIndex(load, index);
  // Unlike the array entries, a missing index leaves the caller's value untouched.
  EXPECT_EQ(index, 7);
  MXMLStoreContext save(1, &empty);
  index = -12;
  StoreCurrentPresetIndex(save, index);
  EXPECT_EQ(Attribute(empty, "CurrentPresetIndex"), "-12");
}

}  // namespace
