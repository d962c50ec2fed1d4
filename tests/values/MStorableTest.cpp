// The storable base and the behaviour every value gets from MValue.

#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"
#include "values/MStorable.h"
#include "values/MValueNumber.h"

#include <gtest/gtest.h>

namespace {

// SetDefault leaves the text alone and only counts, so the two counters show which way Load went.
class CountingStorable : public MStorable {
 public:
  MString ToString() override { return text; }
  void FromString(const MString& t) override {
    ++fromStringCalls;
    text = t;
  }
  bool SetDefault() override {
    ++setDefaultCalls;
    return false;
  }

  MString text;
  int fromStringCalls = 0;
  int setDefaultCalls = 0;
};

class Tracked : public MObject {
 public:
  explicit Tracked(bool* destroyed) : destroyed_(destroyed) {}
  ~Tracked() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

// GetAttribute takes no name: it reads the attribute that HasAttribute found last, so the lookup
// is repeated right before the read.
MString Attribute(MXMLItem& item, const char* name) {
  EXPECT_TRUE(item.HasAttribute(name)) << name;
  return item.HasAttribute(name) ? item.GetAttribute() : MString();
}

TEST(MStorable, SavesAnEmptyTextAsAnAttribute) {
  CountingStorable storable;
  MXMLItem item("settings");
  EXPECT_TRUE(storable.Save(item));
  // The attribute has to be written even for an empty text, because Load answers a missing one by
  // selecting the default.
  EXPECT_EQ(item.GetAttributeCount(), 1);
  EXPECT_EQ(Attribute(item, "value"), MString());
}

TEST(MStorable, LoadsByNameIgnoringCaseOrSelectsTheDefault) {
  CountingStorable storable;
  MXMLItem item("settings");
  storable.Load(item);
  EXPECT_EQ(storable.setDefaultCalls, 1);
  EXPECT_EQ(storable.fromStringCalls, 0);

  item.SetAttribute("VALUE", "stored");
  storable.Load(item);
  EXPECT_EQ(storable.setDefaultCalls, 1);
  EXPECT_EQ(storable.fromStringCalls, 1);
  EXPECT_EQ(storable.text, MString("stored"));

  // Once named, the storable looks for "Other" only. The item still holds "VALUE", but Load does
  // not fall back to it and selects the default a second time.
  storable.SetName("Other");
  storable.Load(item);
  EXPECT_EQ(storable.setDefaultCalls, 2);
}

TEST(MStorable, DeletesAnOwnedUserObjectOnly) {
  bool ownedGone = false;
  bool borrowedGone = false;
  // Declared outside the block so that it is still alive when the storable pointing to it is
  // destroyed.
  Tracked borrowed(&borrowedGone);
  {
    CountingStorable storable;
    storable.SetUserValue(MTaggedValue::FromOwned(new Tracked(&ownedGone)));
    CountingStorable other;
    other.SetUserValue(MTaggedValue::FromBorrowed(&borrowed));
  }
  EXPECT_TRUE(ownedGone);
  EXPECT_FALSE(borrowedGone);

  // A new user value first deletes the owned one held before.
  bool replacedGone = false;
  CountingStorable storable;
  storable.SetUserValue(MTaggedValue::FromOwned(new Tracked(&replacedGone)));
  storable.SetUserValue(MTaggedValue::FromValue(7));
  EXPECT_TRUE(replacedGone);
  EXPECT_EQ(storable.GetUserValue().GetValue(), 7);
}

// --- what MValue supplies -------------------------------------------------------

using MValueDouble = MValueNumber<double, double, 0, 0>;

// Shows "<value>!" and, for a typed text, writes 500 whatever the text.
MString Converter(MValue& value, const MString& text) {
  // The cast holds only while this converter is set on an MValueDouble. The user value must point
  // to an int, since the call count is reached through it.
  auto& number = static_cast<MValueDouble&>(value);
  int* calls = static_cast<int*>(value.GetUserValue().GetPointer());
  ++*calls;
  // One function serves both directions: an empty text asks for the text to show, any other is
  // typed input.
  if (text.IsEmpty()) return DoubleToString(number.GetValue(), 1) + "!";
  *number.GetLink().target = 500.0;
  return MString();
}

TEST(MValue, TextConverterReplacesTheTypesTexts) {
  double x = 10;
  int calls = 0;
  MValueDouble value(&x, 0, 100);
  value.SetUserValue(MTaggedValue::FromBorrowed(&calls));
  value.SetTextConverter(Converter);
  EXPECT_EQ(value.GetText(), MString("10.0!"));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(value.CreateContent().GetData().GetText(), MString("10.0!"));
  // True even though the converter read nothing, and clamped afterwards.
  EXPECT_TRUE(value.SetText("not a number"));
  // The converter wrote 500 straight through the link, past the range; SetText then clamped it to
  // the maximum of 100.
  EXPECT_EQ(x, 100);
  // FormatValue bypasses the converter and shows the type's own text.
  EXPECT_EQ(value.FormatValue(), MString("100.0000"));
}

TEST(MValue, SetTextWithoutConverterClampsEvenWhenParsingFails) {
  double x = 10;
  MValueDouble value(&x, 0, 100);
  value.SetFormat("{0} ms");
  EXPECT_TRUE(value.SetText("25 ms"));
  EXPECT_EQ(x, 25);
  // The text parses, but x is 25 already, so nothing changes and the result is false.
  EXPECT_FALSE(value.SetText("25 ms"));
  x = 400;  // the owner wrote the variable directly
  // An empty text holds no number, so the result is false, yet the clamp still runs and brings 400
  // down to 100.
  EXPECT_FALSE(value.SetText(""));
  EXPECT_EQ(x, 100);
}

TEST(MValue, ContinuousValueStepsSelectTheMinimum) {
  double x = 50;
  MValueDouble value(&x, 20, 100);
  ASSERT_EQ(value.GetStepCount(), 0);
  // With a step count of 0 the index has no meaning, so 7 gives the minimum of 20 both here and in
  // SetStep.
  EXPECT_EQ(value.CreateStepContent(7).GetData().GetText(), MString("20.0000"));
  EXPECT_TRUE(value.SetStep(7));
  EXPECT_EQ(x, 20);
  EXPECT_EQ(value.GetMenuColumnCount(), 0);
}

TEST(MValue, ContentsAreNewTextContentsWithFlags24) {
  double x = 0.5;
  MValueDouble value(&x, 0, 1);
  MContentRef content = value.CreateContentAt(0.25);
  EXPECT_EQ(content.GetRefCount(), 1);
  EXPECT_TRUE(content.GetData().IsTextContent());
  EXPECT_EQ(content.GetData().textFlags, 24);
  EXPECT_EQ(content.GetData().alignment, 5);
  EXPECT_EQ(content.GetData().GetText(), MString("0.2500"));
  // The position was only formatted; the bound variable keeps its value.
  EXPECT_EQ(x, 0.5);

  // Copies share the block; a writer gets a private copy first.
  MContentRef copy = content;
  EXPECT_EQ(content.GetRefCount(), 2);
  // The block has two users here, so the write first splits it, which leaves each reference with a
  // count of 1 and the original text intact.
  copy.GetWritableData().SetText("changed");
  EXPECT_EQ(content.GetRefCount(), 1);
  EXPECT_EQ(copy.GetRefCount(), 1);
  EXPECT_EQ(content.GetData().GetText(), MString("0.2500"));
  EXPECT_EQ(copy.GetData().GetText(), MString("changed"));
}

TEST(MValueLink, CopiesKeepOutsideTargetsAndOwnPrivateValues) {
  double outside = 3;
  MValueLink<double> bound(&outside);
  // A bound link copies the address, so both links write the same outside variable. hasValue stays
  // false because neither holds a value of its own.
  MValueLink<double> boundCopy = bound;
  EXPECT_EQ(boundCopy.target, &outside);
  EXPECT_FALSE(boundCopy.hasValue);

  MValueLink<double> held = MValueLink<double>::Holding(7);
  // A private copy has to target its own storage and carry the 7 along; keeping the source's
  // address would leave it dangling once the source is destroyed.
  MValueLink<double> heldCopy = held;
  EXPECT_TRUE(heldCopy.IsPrivate());
  EXPECT_TRUE(heldCopy.hasValue);
  EXPECT_EQ(*heldCopy.target, 7);

  MValueLink<double> empty;
  EXPECT_TRUE(empty.IsPrivate());
  EXPECT_FALSE(empty.hasValue);
  // A null pointer gives a private link instead of a null target.
  EXPECT_TRUE(MValueLink<double>(nullptr).IsPrivate());
}

}  // namespace
