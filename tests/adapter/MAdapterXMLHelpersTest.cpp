// The adapter's XML helpers and the typed texts of its value converters.

#include "adapter/MAdapterConverters.h"
#include "adapter/MAdapterXMLHelpers.h"
#include "adapter/MController.h"
#include "plugin/MPluginParameter.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

TEST(AdapterXMLHelpersTest, RemovingChildrenByNameTakesEveryOneAndKeepsTheOrder) {
  MXMLItem root(MString("Controllers"));
  // Six children go in and three match without regard to case. "Controller31" only shares the
  // beginning, so a prefix compare would wrongly take it and leave two.
  for (const char* name : {"Controller3", "Other", "controller3", "Controller31", "CONTROLLER3", "Last"})
    new MXMLItem(&root, name);
  RemoveSubItemsByName(root, "Controller3");
  ASSERT_EQ(root.GetSubItemCount(), 3);
  EXPECT_EQ(root.GetSubItemAt(0)->GetName(), MString("Other"));
  EXPECT_EQ(root.GetSubItemAt(1)->GetName(), MString("Controller31"));
  EXPECT_EQ(root.GetSubItemAt(2)->GetName(), MString("Last"));
}

// The child found is the one HasSubItem finds: names compare without case,
// accents or what follows a zero unit, so some of another length match.
TEST(AdapterXMLHelpersTest, FindingAChildByNameFindsWhatHasSubItemFinds) {
  // The explicit lengths keep the zero unit and what follows it: L, F, O, s, zero, x makes 6.
  // Without a length the text would end at the zero and the case would test nothing.
  const MString zeroTail(u"LFOs\0x", 6);
  const MString zeroInside(u"LF\0s", 4);
  const struct {
    const char* label;
    std::vector<MString> children;
    MString name;
    int32_t expected;  // index of the child found, -1: none
  } cases[] = {
      {"first of two", {MString("a"), MString("LFOs"), MString("lfos")}, MString("lfos"), 1},
      {"other lengths only", {MString("LFO"), MString("LFOs1"), MString("LFOsx")}, MString("LFOs"), -1},
      {"accents fold", {MString("Band0"), MString(u"L\u00c9OS")}, MString("leos"), 1},
      {"a zero unit where the name ends", {MString("LFOsy"), zeroTail}, MString("LFOs"), 1},
      {"a zero unit in the name", {MString("LFOs"), MString("LF")}, zeroInside, 1},
      {"no children", {}, MString("LFOs"), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MXMLItem root(MString("settings"));
    for (const MString& name : c.children) new MXMLItem(&root, name);
    MXMLItem* found = FindSubItemByName(root, c.name);
    EXPECT_EQ(found, c.expected < 0 ? nullptr : root.GetSubItemAt(c.expected));
    // HasSubItem leaves the child it found for GetSubItem, so it has to run first; the condition
    // of the ternary guarantees that order.
    EXPECT_EQ(found, root.HasSubItem(c.name) ? root.GetSubItem() : nullptr);
  }
}

TEST(AdapterXMLHelpersTest, UnsignedAttributesInAllTheirDigits) {
  MXMLItem item(MString("Generator"));
  const struct {
    uint64_t value;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {std::numeric_limits<uint64_t>::max(), "18446744073709551615"}};
  for (const auto& c : cases) {
    // Each pass overwrites the same attribute. The largest value has 20 digits and would come out
    // as -1 if it went through a signed 64-bit conversion.
    SetAttributeU64(item, "Seed", c.value);
    EXPECT_EQ(item.GetAttributeOrDefault("Seed", ""), MString(c.text));
  }
}

TEST(AdapterConvertersTest, TypedPercentages) {
  MController record;  // its Value record converts in percent
  MPluginParameter& value = record.valueRecord;
  MString out;
  const struct {
    const char* typed;
    double expected;
  } cases[] = {{"50", 0.5}, {"12.5 %", 0.125}, {"abc", 0.0}};
  for (const auto& c : cases) {
    // The value starts at 0.9 so that the 0.0 expected for "abc" proves a write and not a value
    // left alone. "12.5 %" gives 12.5 / 100 = 0.125.
    value.asFloat.value = 0.9;
    value.converter(out, value, MString(c.typed));
    EXPECT_DOUBLE_EQ(value.asFloat.value.Load(), c.expected) << c.typed;
    // With a typed text the converter writes the record only; the output text stays empty.
    EXPECT_TRUE(out.IsEmpty());
  }
}

}  // namespace
