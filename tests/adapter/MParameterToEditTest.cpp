// Modulation targets: the range modes, the XML form of one target (with the
// value backup and the bank values), the owned target list and the texts of
// target values in the first target parameter's units.

#include "adapter/AdapterModelTestSupport.h"
#include "adapter/MLFO.h"
#include "adapter/MMultiParameter.h"
#include "adapter/MParameterToEdit.h"
#include "adapter/MParameterToEditContainer.h"
#include "foundation/MException.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

using vellisant::test::TargetPlugin;
using vellisant::test::ToUtf8;

// The tests feed values through the range mapping, through the XML store of single targets and
// through the container that holds them, and compare the results with worked numbers. A context
// built with 1 makes Store write into the item, and one built with 0 makes it read, so a round
// trip uses one item with two contexts and two targets. For bank values the multiparameter passed
// to Store supplies the mode and the bank count. The container tests then follow how its lists,
// record pointers and text converters keep up as targets come and go. A thrown MException is
// turned into its message, so accepted and rejected input can be compared as plain text.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const MException& e) {
    return ToUtf8(e.GetMessage());
  }
  return "no exception";
}

// --- range modes ------------------------------------------------------------------

TEST(ApplyRangeMode, WorkedValuesOfEveryMode) {
  // v is the target's value, m the other end of the interval, r the range and x the signal in
  // -1..1. The call below takes them in another order: x first, then v, m and r, then the mode.
  struct Case {
    uint32_t mode;
    double v, m, r;
    double x;
    bool invert;
    double expected;
  };
  // In mode 0, v 0.1 with r 1 has a half swing of 0.5, which shrinks to 0.1, the distance to the
  // nearer end, so x runs over 0..0.2. In mode 1, v 0.1 with r 0.5 keeps its half swing of 0.25
  // and the centre moves to 0.25, giving 0..0.5. Modes 2 and 3 start at v for x = -1 and stop at
  // the end of the range: 0.1 - 0.5 gives 0. In mode 4, x = 0 lies midway, so 0.2 and 0.8 give
  // 0.5.
  const Case cases[] = {
      // Up and down: centre v, swing r/2 compressed to stay in 0..1.
      {0, 0.1, 0, 1.0, -1.0, false, 0.0},
      {0, 0.1, 0, 1.0, 1.0, false, 0.2},
      {0, 0.5, 0, 0.5, 1.0, false, 0.75},
      {0, 0.0, 0, 0.7, 1.0, false, 0.0},
      {0, 1.0, 0, 0.7, -1.0, false, 1.0},
      // Full range: the whole swing, centre moved inward.
      {1, 0.1, 0, 0.5, -1.0, false, 0.0},
      {1, 0.1, 0, 0.5, 1.0, false, 0.5},
      {1, 0.5, 0, 0.5, -1.0, false, 0.25},
      {1, 0.5, 0, 0.5, 1.0, false, 0.75},
      {1, 0.9, 0, 1.0, -1.0, false, 0.0},
      {1, 0.9, 0, 1.0, 1.0, false, 1.0},
      // Up only and down only.
      {2, 0.1, 0, 0.5, -1.0, false, 0.1},
      {2, 0.1, 0, 0.5, 1.0, false, 0.6},
      {2, 1.0, 0, 0.5, 1.0, false, 1.0},
      {3, 0.1, 0, 0.5, -1.0, false, 0.1},
      {3, 0.1, 0, 0.5, 1.0, false, 0.0},
      {3, 0.0, 0, 0.5, 1.0, false, 0.0},
      // Interval, rising and falling; invert mirrors the signal.
      {4, 0.2, 0.8, 0, -1.0, false, 0.2},
      {4, 0.2, 0.8, 0, 0.0, false, 0.5},
      {4, 0.2, 0.8, 0, 1.0, false, 0.8},
      {4, 0.8, 0.2, 0, 1.0, false, 0.2},
      {4, 0.2, 0.8, 0, 1.0, true, 0.2},
      {4, 0.3, 0.3, 0, 0.6, false, 0.3},
      // Unknown modes keep v.
      {5, 0.4, 0.9, 1.0, 1.0, false, 0.4},
      {77, 0.4, 0.9, 1.0, -1.0, true, 0.4},
  };
  // The tolerance is needed because decimals such as 0.1 have no exact binary form. The message
  // names the row, since all rows share one assertion.
  for (const Case& c : cases)
    EXPECT_NEAR(ApplyRangeMode(c.x, c.v, c.m, c.r, c.mode, c.invert), c.expected, 1e-12)
        << "mode " << c.mode << " v " << c.v << " x " << c.x;
}

// A half swing of 0.5 fits into 0..1 only around the centre 0.5, so v must drop out of the result.
// With v = 0.2 the centre moves up by 0.3, with v = 0.8 it moves down by 0.3.
TEST(ApplyRangeMode, FullRangeWithWholeRangeSpansZeroToOneForAnyValue) {
  for (double v : {0.0, 0.2, 0.5, 0.8, 1.0}) {
    EXPECT_NEAR(ApplyRangeMode(-1.0, v, 0, 1.0, 1, false), 0.0, 1e-12);
    EXPECT_NEAR(ApplyRangeMode(1.0, v, 0, 1.0, 1, false), 1.0, 1e-12);
  }
}

// --- XML of one target -------------------------------------------------------------

class TargetStoreTest : public ::testing::Test {
 protected:
  // GetAttribute takes no name and returns the attribute that HasAttribute has just found, so the
  // two calls must stay in this order. The marker for a missing attribute keeps it apart from one
  // that is present but empty.
  static std::string Attr(MXMLItem& item, const char* name) {
    return item.HasAttribute(name) ? ToUtf8(item.GetAttribute()) : std::string("<absent>");
  }

  // The positions are the parameter indexes the tests expect, so "Depth" must stay third to be
  // found as 2.
  TargetPlugin plugin_{"Input gain", "Feedback", "Depth"};
};

// The constructor's values and the defaults assumed for missing attributes are two different sets.
// MaxValue shows why this matters: left out, the constructor's 0.5 would come back as 1.
TEST_F(TargetStoreTest, NewTargetWritesOnlyWhatDiffersFromTheStoredDefaults) {
  MParameterToEdit target;
  target.name = "Feedback";
  MXMLItem item("Parameter");
  MXMLStoreContext context(1, &item);
  target.Store(context, &plugin_);

  EXPECT_EQ(Attr(item, "ParameterName"), "Feedback");
  EXPECT_EQ(Attr(item, "MaxValue"), "0.5");  // 0.5 differs from the stored default 1
  EXPECT_EQ(Attr(item, "FullRange"), "0");
  for (const char* absent : {"ParameterEnabled", "Value", "Range", "Invert", "UseFirstRange", "ShapeEnabled"})
    EXPECT_EQ(Attr(item, absent), "<absent>") << absent;
  // The count catches an extra attribute that the list of absent names does not mention. The shape
  // is a child item and so is not counted; it is written even though ShapeEnabled is left out.
  EXPECT_EQ(item.GetAttributeCount(), 3);
  ASSERT_TRUE(item.HasSubItem("Shape"));
}

// The lookup ignores case: "depth" finds "Depth" at index 2, while the target keeps the name as it
// was spelled in the item. Values outside 0..1 are moved to the nearer end, 1.7 to 1 and -0.2 to
// 0.
TEST_F(TargetStoreTest, LoadGivesStoredDefaultsLimitsValuesAndFindsTheParameter) {
  MXMLItem item("Parameter");
  item.SetAttribute("ParameterName", "depth");
  item.SetAttribute("Value", "1.7");
  item.SetAttribute("Range", "-0.2");
  item.SetAttribute("FullRange", "3");
  MParameterToEdit target;
  // Set before the load so that a reset would show. Unlike MaxValue, this field does not fall back
  // to a default when the item says nothing about the shape.
  target.shapeEnabled = 1;
  MXMLStoreContext context(0, &item);
  target.Store(context, &plugin_);

  EXPECT_EQ(target.index, 2);
  EXPECT_EQ(ToUtf8(target.name), "depth");
  EXPECT_EQ(target.value.asFloat.value.Load(), 1.0);
  EXPECT_EQ(target.range.asFloat.value.Load(), 0.0);
  EXPECT_EQ(target.maxValue.asFloat.value.Load(), 1.0);  // the XML default, not the constructor's 0.5
  EXPECT_EQ(target.rangeMode, 3u);
  EXPECT_EQ(target.enabled, 1);
  EXPECT_EQ(target.shapeEnabled, 1);  // no "Shape" child: the shape stays as it was
}

// The numbers 0.25, 0.75 and 0.125 are exact in binary and differ from each other, so swapped or
// rounded fields fail the exact comparisons below.
TEST_F(TargetStoreTest, RoundTripKeepsEveryFieldAndTheShape) {
  MLFOParameter target;
  target.name = "Depth";
  target.enabled = 0;
  target.value.asFloat.value = 0.25;
  target.maxValue.asFloat.value = 0.75;
  target.range.asFloat.value = 0.125;
  target.rangeMode = 4;
  target.invert = 1;
  target.useFirstRange = 1;
  target.shapeEnabled = 1;
  target.valueBackup = 0.3;
  target.shape.ClearPoints();
  target.shape.AddEndPoints(1.0, 0.0);  // falling line
  target.shapeComputer.SetEnvelope(target.shape);

  MXMLItem item("Parameter");
  MXMLStoreContext save(1, &item);
  target.Store(save, &plugin_);
  EXPECT_EQ(Attr(item, "ValueBackup"), "0.3");
  EXPECT_EQ(Attr(item, "ParameterEnabled"), "0");

  // A fresh target, so what it holds afterwards can come only from its constructor or the item.
  MLFOParameter loaded;
  MXMLStoreContext load(0, &item);
  loaded.Store(load, &plugin_);
  EXPECT_EQ(loaded.index, 2);
  EXPECT_EQ(loaded.enabled, 0);
  EXPECT_EQ(loaded.value.asFloat.value.Load(), 0.25);
  EXPECT_EQ(loaded.maxValue.asFloat.value.Load(), 0.75);
  EXPECT_EQ(loaded.range.asFloat.value.Load(), 0.125);
  EXPECT_EQ(loaded.rangeMode, 4u);
  EXPECT_EQ(loaded.invert, 1);
  EXPECT_EQ(loaded.useFirstRange, 1);
  EXPECT_EQ(loaded.shapeEnabled, 1);
  EXPECT_EQ(loaded.valueBackup, 0.3);
  // The falling line gives 1 - 0.25 = 0.75. The test never calls SetEnvelope on the loaded target,
  // so loading itself must leave the shape ready for use.
  EXPECT_NEAR(loaded.Shaped(0.25), 0.75, 1e-9);

  // A target without backup writes none and reads -1 back.
  MLFOParameter plain;
  MXMLItem plainItem("Parameter");
  MXMLStoreContext plainSave(1, &plainItem);
  plain.Store(plainSave, &plugin_);
  EXPECT_EQ(Attr(plainItem, "ValueBackup"), "<absent>");
  // A value other than -1 has to be there first, or the check could not tell a reset from a field
  // that was never touched.
  loaded.valueBackup = 0.9;
  MXMLStoreContext plainLoad(0, &plainItem);
  loaded.Store(plainLoad, &plugin_);
  EXPECT_EQ(loaded.valueBackup, -1.0);
}

// With a null plug-in there is no list to search, so even a name that the fixture's plug-in knows
// gets no index. The name itself is still kept.
TEST_F(TargetStoreTest, UnknownNameLeavesIndexMinusOneWithoutPlugin) {
  MXMLItem item("Parameter");
  item.SetAttribute("ParameterName", "Feedback");
  MParameterToEdit target;
  MXMLStoreContext context(0, &item);
  target.Store(context, nullptr);
  EXPECT_EQ(target.index, -1);
  EXPECT_EQ(ToUtf8(target.name), "Feedback");
}

// --- bank values ----------------------------------------------------------------------

class BankStoreTest : public ::testing::Test {
 protected:
  // The mode is set for the whole fixture because bank values are stored only in Banks mode.
  BankStoreTest() { multi_.mode = static_cast<uint32_t>(MMultiParameter::Mode::Banks); }

  MMultiParameter multi_;
};

// Each bank takes four bytes, lowest byte first, so 3F000000 becomes the digits 0000003F. Two
// banks make 16 digits, and the slots after bankCount are not written.
TEST_F(BankStoreTest, BanksAreLittleEndianFloatsInUpperCaseHex) {
  multi_.bankCount = 2;
  MMultiParameterParameter target;
  target.banks[0] = 0.5f;   // 3F000000
  target.banks[1] = 0.75f;  // 3F400000
  target.interpolate = 0;
  MXMLItem item("Parameter");
  MXMLStoreContext save(1, &item);
  target.Store(save, multi_);
  EXPECT_EQ(ToUtf8(item.value), "0000003F0000403F");
  ASSERT_TRUE(item.HasAttribute("Interpolate"));
  EXPECT_EQ(ToUtf8(item.GetAttribute()), "0");

  MMultiParameterParameter loaded;
  MXMLStoreContext load(0, &item);
  loaded.Store(load, multi_);
  EXPECT_EQ(loaded.banks[0], 0.5f);
  EXPECT_EQ(loaded.banks[1], 0.75f);
  // Slot 2 lies beyond the two stored banks and keeps the constructor's value.
  EXPECT_EQ(loaded.banks[2], 0.5f);
  EXPECT_EQ(loaded.interpolate, 0);
}

// The mode of the multiparameter passed to Store decides this, not anything in the target. The
// item's text must stay empty, because that is where the bank digits would go.
TEST_F(BankStoreTest, OutsideBanksModeNeitherBanksNorInterpolateAreStored) {
  multi_.mode = 0;
  MMultiParameterParameter target;
  target.interpolate = 0;
  MXMLItem item("Parameter");
  MXMLStoreContext save(1, &item);
  target.Store(save, multi_);
  EXPECT_FALSE(item.HasAttribute("Interpolate"));
  EXPECT_TRUE(item.value.IsEmpty());
}

// NaN fails every comparison, so it can slip through a limit written as two plain tests; here it
// has to end as 0. The 12 bytes are three floats of four bytes.
TEST_F(BankStoreTest, LoadedValuesAreLimitedToZeroToOne) {
  multi_.bankCount = 3;
  MXMLItem item("Parameter");
  const float values[3] = {1.5f, -0.25f, std::numeric_limits<float>::quiet_NaN()};
  item.WriteHexValue(reinterpret_cast<const uint8_t*>(values), 12, false);
  MMultiParameterParameter loaded;
  MXMLStoreContext load(0, &item);
  loaded.Store(load, multi_);
  EXPECT_EQ(loaded.banks[0], 1.0f);
  EXPECT_EQ(loaded.banks[1], 0.0f);
  EXPECT_EQ(loaded.banks[2], 0.0f);
}

TEST_F(BankStoreTest, HostileBankCountsNeverReachBeyondTheSlots) {
  struct Case {
    int32_t bankCount;
    int32_t storedFloats;
    bool accepted;
  };
  // The count is first limited to 0..32, and the stored floats must then match it exactly. So 1000
  // accepts 32 floats but not 1000, -7 accepts none but not two, and 33 fails with 33 floats
  // because the limit leaves 32. One float too few or too many is rejected as well.
  const Case cases[] = {
      {4, 4, true},     {4, 3, false},       {4, 5, false}, {32, 32, true}, {33, 33, false},
      {1000, 32, true}, {1000, 1000, false}, {-7, 0, true}, {-7, 2, false}, {0, 0, true},
  };
  for (const Case& c : cases) {
    multi_.bankCount = c.bankCount;
    // For rows without floats the vector is empty and data() may be null; the byte count passed
    // along is then 0.
    std::vector<float> stored(size_t(c.storedFloats), 0.25f);
    MXMLItem item("Parameter");
    item.WriteHexValue(reinterpret_cast<const uint8_t*>(stored.data()), 4 * c.storedFloats, false);
    // A new target for each row, so a 0.25 found in a slot cannot be left over from an earlier
    // row.
    auto target = std::make_unique<MMultiParameterParameter>();
    MXMLStoreContext load(0, &item);
    const std::string message = MessageOf([&] { target->Store(load, multi_); });
    if (c.accepted) {
      EXPECT_EQ(message, "no exception") << c.bankCount << "/" << c.storedFloats;
      for (int32_t b = 0; b < c.storedFloats; ++b) EXPECT_EQ(target->banks[b], 0.25f);
    } else {
      EXPECT_EQ(message, "Value doesn't have correct format.") << c.bankCount << "/" << c.storedFloats;
    }
    // Checked after rejected input as well, since a failed load must not have written past the 32
    // usable slots either.
    EXPECT_EQ(target->banks[32], 0.5f) << "the spare slot is never loaded";
  }
}

// Nine digits are one whole bank plus half a byte. The error text is the same as for a wrong
// number of banks.
TEST_F(BankStoreTest, OddDigitCountIsRejected) {
  multi_.bankCount = 1;
  MXMLItem item("Parameter");
  item.value = "0000003F0";
  MMultiParameterParameter target;
  MXMLStoreContext load(0, &item);
  EXPECT_EQ(MessageOf([&] { target.Store(load, multi_); }), "Value doesn't have correct format.");
}

// --- the owned list and the container --------------------------------------------------

TEST(TargetList, DeletingShrinksByTheCapacityRule) {
  MParameterToEditContainer<MLFOParameter> container;
  // The list starts empty and owns what it is given, so the test deletes none of these targets.
  // Five entries need a capacity of 8.
  for (int i = 0; i < 5; ++i) container.AddTarget(new MLFOParameter());
  EXPECT_EQ(container.targets.GetCapacity(), 8);
  MLFOParameter* first = &container.GetTarget(0);
  // Going from five to four halves the capacity to 4. Three entries do not fit into 2, so the next
  // deletion keeps 4, and only the third one shrinks it to 2.
  container.DeleteTarget(1);
  EXPECT_EQ(container.GetTargetCount(), 4);
  EXPECT_EQ(container.targets.GetCapacity(), 4);
  container.DeleteTarget(1);
  EXPECT_EQ(container.targets.GetCapacity(), 4);
  container.DeleteTarget(1);
  EXPECT_EQ(container.targets.GetCapacity(), 2);
  // Shrinking moves pointers and not the targets, so the address of a surviving target stays
  // valid.
  EXPECT_EQ(&container.GetTarget(0), first);
  // With two targets left, 2 is the first index past the end. A rejected index must leave the list
  // as it was.
  EXPECT_EQ(MessageOf([&] { container.DeleteTarget(2); }), "Index out of range.");
  EXPECT_EQ(MessageOf([&] { container.DeleteTarget(-1); }), "Index out of range.");
  EXPECT_EQ(container.GetTargetCount(), 2);
}

TEST(TargetList, InsertLimitsThePositionAndRepointsRowZero) {
  MParameterToEditContainer<MLFOParameter> container;
  auto* a = new MLFOParameter();
  auto* b = new MLFOParameter();
  auto* c = new MLFOParameter();
  container.AddTarget(a);
  // -3 becomes position 0 and pushes a to row 1; 99 becomes the end of the list.
  container.InsertTarget(-3, b);
  container.InsertTarget(99, c);
  ASSERT_EQ(container.GetTargetCount(), 3);
  EXPECT_EQ(&container.GetTarget(0), b);
  EXPECT_EQ(&container.GetTarget(2), c);
  // Row 0 holds pointers into the first target's own records. It must follow b to the front, or
  // automation of the first row would still reach a.
  EXPECT_EQ(container.automationRecords[0][0], &b->value);
  EXPECT_EQ(container.automationRecords[0][2], &b->range);
  // Later rows use the extra records, which start with the second target: target row 1 has entry
  // 0, and entry 1 belongs to the third target, hence its name.
  EXPECT_EQ(container.automationRecords[1][1], &container.extraMaxValue[0]);
  EXPECT_EQ(ToUtf8(container.extraMaxValue[1].name), "Parameter 3 MaxValue");
  for (MLFOParameter* t : container.targets) {
    EXPECT_EQ(t->value.converterOwner, &container);
    EXPECT_EQ(t->maxValue.converterOwner, &container);
    EXPECT_EQ(t->range.converterOwner, nullptr);  // Range keeps the percent text
  }
}

// The first target uses parameter 1 and the second uses parameter 0. The second target's texts
// must nevertheless come from parameter 1.
TEST(TargetTexts, ValuesShowInTheFirstTargetParametersUnits) {
  TargetPlugin plugin{"Input gain", "Feedback"};
  MParameterToEditContainer<MLFOParameter> container;
  container.owner = &plugin;
  auto* first = new MLFOParameter();
  first->index = 1;
  container.AddTarget(first);
  auto* second = new MLFOParameter();
  second->index = 0;
  container.AddTarget(second);
  second->value.asFloat.value = 0.42;

  MString text;
  second->value.converter(text, second->value, MString());
  EXPECT_EQ(ToUtf8(text), "42.0 u");
  // Asking for a text must not write to the plug-in's parameter.
  EXPECT_EQ(plugin.blocks[1]->setCalls.size(), 0u);

  // Text as input reverses the direction: 12.5 in units of 0..100 is stored as 0.125 and the
  // output is cleared.
  second->maxValue.converter(text, second->maxValue, MString("12.5"));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_DOUBLE_EQ(second->maxValue.asFloat.value.Load(), 0.125);

  // The Range record stays a percentage.
  second->range.asFloat.value = 0.25;
  second->range.converter(text, second->range, MString());
  EXPECT_EQ(ToUtf8(text), "25.0%");
}

TEST(TargetTexts, ATextThatComesBackToTheContainerIsAPercentage) {
  TargetPlugin plugin{"Feedback"};
  MParameterToEditContainer<MLFOParameter> container;
  container.owner = &plugin;
  container.AddTarget(new MLFOParameter());
  container.GetTarget(0).index = 0;
  MString inner;
  // The callback runs while the outer text is being made and asks the same container again.
  // Without the depth count the two would call each other without end; with it the inner request
  // gets 0.005 as a plain percentage.
  plugin.blocks[0]->onText = [&] { container.FormatTargetValue(inner, 0.005); };
  MString outer;
  container.FormatTargetValue(outer, 0.3);
  EXPECT_EQ(ToUtf8(outer), "30.0 u");
  EXPECT_EQ(ToUtf8(inner), "0.50%");
  // The depth must return to zero, or later texts would stay percentages.
  EXPECT_EQ(container.formatDepth, 0);
}

TEST(TargetContainer, MultiParameterAssignmentCopiesTargetsWithBanks) {
  MMultiParameter source;
  // A multiparameter already has one target, so two more make three.
  for (int i = 0; i < 2; ++i) source.AddTarget(new MMultiParameterParameter());
  for (int i = 0; i < 3; ++i) {
    source.GetTarget(i).index = 10 + i;
    source.GetTarget(i).banks[i] = 0.1f * float(i);
    source.GetTarget(i).interpolate = uint8_t(i % 2);
  }
  MMultiParameter grow;  // one target of its own
  MMultiParameterParameter* kept = &grow.GetTarget(0);
  using Container = MParameterToEditContainer<MMultiParameterParameter>;
  // The cast selects the container's own assignment, so only that part is tested.
  static_cast<Container&>(grow) = source;
  ASSERT_EQ(grow.GetTargetCount(), 3);
  // A target that is already there is overwritten in place, so pointers to it stay valid.
  EXPECT_EQ(&grow.GetTarget(0), kept);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(grow.GetTarget(i).index, 10 + i);
    EXPECT_EQ(grow.GetTarget(i).banks[i], 0.1f * float(i));
    EXPECT_EQ(grow.GetTarget(i).interpolate, uint8_t(i % 2));
    // The converter owner must be the receiving container. Copied along with the values, it would
    // point at the source.
    EXPECT_EQ(grow.GetTarget(i).value.converterOwner, &grow);
  }

  MMultiParameter shrinkSource;
  // The new source has its single initial target, so two targets are removed and the capacity
  // falls with them.
  static_cast<Container&>(grow) = shrinkSource;
  EXPECT_EQ(grow.GetTargetCount(), 1);
  EXPECT_EQ(grow.targets.GetCapacity(), 1);
}

}  // namespace
