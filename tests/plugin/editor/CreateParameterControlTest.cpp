// The control made for one parameter record: its class by type, option and
// editor mode, its value object bound to the record, its steps, its help
// text with the range line, and the converter in both directions.

#include "controls/arrange/MSelector.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/edit/MEdit.h"
#include "controls/values/MKnob.h"
#include "controls/values/MSwitcher.h"
#include "controls/values/MTracker.h"
#include "controls/values/MValueButton.h"
#include "plugin/editor/CreateParameterControl.h"
#include "plugin/editor/ParameterPanelFixture.h"
#include "values/MValueNumber.h"
#include "values/MValueScale.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <typeinfo>

namespace {

using namespace vellisant::test;
using Number = MValueNumber<double, double, 0, 0>;
using Whole = MValueNumber<int, int, 1, 0>;

class ParameterControlTest : public PanelTest {
 protected:
  // The control for the record (kept alive with it), its value and label
  // wish.
  MControl* Make(MPluginParameter* made, int32_t mode = 0) {
    record.reset(made);
    value = nullptr;
    needsLabel = true;
    return CreateParameterControl(*record, root.get(), value, needsLabel, mode);
  }
  static MString ContentText(MControlContent& control) {
    const MContentRef content = control.GetContent();
    return content.GetData().GetText(content);
  }

  std::unique_ptr<MPluginParameter> record;
  MValue* value = nullptr;
  bool needsLabel = true;
};

// "<v> dB" for the value, and a typed number halved (so that parsing is seen
// to go through it).
void Decibels(MString& output, MPluginParameter& record, const MString& input) {
  if (input.IsEmpty()) {
    output = MString::FromFormat("%.1f dB", record.asFloat.value.Load());
    return;
  }
  record.asFloat.value = MString::ToDouble(input) / 2.0;
}

TEST_F(ParameterControlTest, AFloatsStepsAreFractionsOfItsRange) {
  struct Case {
    double minimum, maximum;
    double small, large;
  };
  // A reversed range makes the small step exceed a hundredth of the range:
  // it becomes that hundredth and the large step ten of them.
  const Case cases[] = {{0.0, 1.0, 0.0005, 0.005}, {20.0, 20000.0, 9.99, 99.9}, {1.0, 0.0, -0.01, -0.1}};
  for (const Case& c : cases) {
    Make(Float("Depth", c.minimum, c.maximum, c.minimum));
    auto* number = dynamic_cast<Number*>(value);
    ASSERT_NE(number, nullptr);
    EXPECT_NEAR(number->GetSmallStep(), c.small, 1e-12) << c.minimum << ".." << c.maximum;
    EXPECT_NEAR(number->GetLargeStep(), c.large, 1e-12) << c.minimum << ".." << c.maximum;
    EXPECT_EQ(number->GetMinimum(), c.minimum);
    EXPECT_EQ(number->GetMaximum(), c.maximum);
  }
}

TEST_F(ParameterControlTest, ANumbersHelpEndsWithItsRangeAndDefault) {
  MControl* control = Make(Float("Depth", -2.0, 2.0, 1.0, "<name>Depth</name> sets the depth."));
  EXPECT_EQ(control->help, MString("<name>Depth</name> sets the depth.<p><range>Range: -2.000000 to 2.000000, default "
                                   "1.000000</range>"));
  // With a format the texts are the format filled; integers are whole.
  MPluginParameter* formatted = Float("Time", 0.5, 4.0, 1.0, "Time.");
  formatted->format = MString("{0:.1} s");
  EXPECT_EQ(Make(formatted)->help, MString("Time.<p><range>Range: 0.5 s to 4.0 s, default 1.0 s</range>"));
  MPluginParameter* whole = Integer("Voices", 1, 8, 4);
  whole->help = MString("Voices.");
  EXPECT_EQ(Make(whole)->help, MString("Voices.<p><range>Range: 1 to 8, default 4</range>"));
  // Without help of its own a number gets none, not even the range.
  EXPECT_TRUE(Make(Float("Plain", -2.0, 2.0, 1.0))->help.IsEmpty());
  // The other types keep their help as it is.
  MPluginParameter* choice = Enumeration("Colour");
  choice->help = MString("Pick one.");
  EXPECT_EQ(Make(choice)->help, MString("Pick one."));
}

TEST_F(ParameterControlTest, NumbersGetATrackerAKnobOrAValueButtonByMode) {
  struct Case {
    int32_t mode;
    const std::type_info& kind;
    bool label;
  };
  const Case cases[] = {{0, typeid(MTracker), true}, {1, typeid(MKnob), false}, {2, typeid(MValueButton), true}};
  for (const Case& c : cases) {
    for (MPluginParameter* made : {Float("Depth", 0.0, 1.0, 0.5), Integer("Voices", 1, 8, 4)}) {
      MControl* control = Make(made, c.mode);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(typeid(*control), c.kind) << "mode " << c.mode;
      EXPECT_EQ(needsLabel, c.label) << "mode " << c.mode;
      EXPECT_EQ(control->GetID(), record->key);
      EXPECT_EQ(control->GetParent(), root.get());
      // The control works on the value it returned (or its wrapper).
      EXPECT_EQ(static_cast<MControlValue*>(control)->GetValue(), value);
    }
  }
  // The knob shows the name itself.
  auto* knob = static_cast<MKnob*>(Make(Float("Depth", 0.0, 1.0, 0.5), 1));
  const MContentRef caption = knob->GetCaption();
  EXPECT_EQ(caption.GetData().GetText(caption), MString("Depth"));
}

TEST_F(ParameterControlTest, SwitchersAndSelectorsKeepTheirClassInEveryMode) {
  for (int32_t mode = 0; mode < 3; ++mode) {
    MPluginParameter* voices = Integer("Voices", 1, 8, 4);
    voices->asInteger.showAsSwitcher = 1;
    EXPECT_EQ(typeid(*Make(voices, mode)), typeid(MSwitcher)) << mode;
    EXPECT_TRUE(needsLabel);
    EXPECT_NE(dynamic_cast<Whole*>(value), nullptr);

    EXPECT_EQ(typeid(*Make(Enumeration("Colour", 1), mode)), typeid(MSwitcher)) << mode;
    EXPECT_TRUE(needsLabel);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetText(), MString("Green"));

    MPluginParameter* choice = Enumeration("Colour");
    choice->asEnum.showAsSelector = 1;
    MControl* selector = Make(choice, mode);
    EXPECT_EQ(typeid(*selector), typeid(MSelector)) << mode;
    EXPECT_TRUE(needsLabel);
    EXPECT_EQ(selector->minimalClientSize.y, 24);
  }
}

TEST_F(ParameterControlTest, ABooleanShowsItsNameAndHasNoValueObject) {
  auto* box = dynamic_cast<MCheckBox*>(Make(Boolean("Invert", true)));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ContentText(*box), MString("Invert"));
  EXPECT_EQ(value, nullptr);
  EXPECT_FALSE(needsLabel);
  // The box works on the record's state.
  EXPECT_EQ(box->GetState(), 1);
  box->Toggle(0, 0);
  EXPECT_EQ(record->asBool.state.Load(), 0);

  MPluginParameter* switched = Boolean("Bypass");
  switched->asBool.showAsButton = 1;
  auto* button = dynamic_cast<MButton*>(Make(switched, 1));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(ContentText(*button), MString("Bypass"));
  EXPECT_TRUE(button->buttonFlags.switchable);
  EXPECT_EQ(value, nullptr);
  EXPECT_FALSE(needsLabel);
  button->SetSwitched(true);
  EXPECT_EQ(record->asBool.state.Load(), 1);
}

TEST_F(ParameterControlTest, ATextIsAnEditHoldingItsText) {
  auto* edit = dynamic_cast<MEdit*>(Make(Text("Title", "Lead")));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetText(), MString("Lead"));
  EXPECT_EQ(value, nullptr);
  EXPECT_TRUE(needsLabel);
}

TEST_F(ParameterControlTest, RecordsOfNoShownTypeGetNoControl) {
  for (int32_t type : {0, 5, 6, 8, -1}) {
    auto* made = new MPluginParameter;
    made->type = type;
    EXPECT_EQ(Make(made), nullptr) << type;
    EXPECT_EQ(value, nullptr);
  }
}

TEST_F(ParameterControlTest, AScaledFloatIsShownThroughItsWrapperOverThePlainNumber) {
  struct Case {
    int32_t scale;
    bool fourth;
  };
  for (const Case& c : {Case{1, false}, Case{2, true}}) {
    MPluginParameter* made = Float("Rate", 0.0, 10.0, 1.0);
    made->scale = c.scale;
    auto* control = static_cast<MControlValue*>(Make(made));
    auto* number = dynamic_cast<Number*>(value);
    ASSERT_NE(number, nullptr);
    EXPECT_NEAR(number->GetSmallStep(), 0.005, 1e-12);
    EXPECT_NEAR(number->GetLargeStep(), 0.05, 1e-12);
    auto* wrapper = dynamic_cast<MValueScaleSqr*>(control->GetValue());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(dynamic_cast<MValueScalePower<4>*>(wrapper) != nullptr, c.fourth);
    EXPECT_EQ(wrapper->GetInner(), value);
    // Half the knob's travel is 10 x 0.5^2 or 10 x 0.5^4.
    control->SetNormalizedValue(0.5);
    EXPECT_DOUBLE_EQ(record->asFloat.value.Load(), c.fourth ? 0.625 : 2.5);
  }
}

TEST_F(ParameterControlTest, TheValueObjectReadsAndWritesTheRecord) {
  auto* control = static_cast<MControlValue*>(Make(Float("Depth", 0.0, 2.0, 1.0)));
  record->asFloat.value = 1.5;
  EXPECT_DOUBLE_EQ(value->GetNormalized(), 0.75);
  control->SetNormalizedValue(0.25);
  EXPECT_DOUBLE_EQ(record->asFloat.value.Load(), 0.5);
  // A value outside the range is brought into it when the control is made.
  MPluginParameter* outside = Integer("Voices", 1, 8, 4);
  outside->asInteger.value = 12;
  Make(outside);
  EXPECT_EQ(record->asInteger.value.Load(), 8);
  EXPECT_EQ(static_cast<Whole*>(value)->GetDefaultValue(), 4);
}

TEST_F(ParameterControlTest, AConverterMakesTheRangeTextsAndConvertsTheValueBothWays) {
  MPluginParameter* made = Float("Gain", -12.0, 12.0, 0.0, "Gain.");
  made->converter = &Decibels;
  made->asFloat.value = 3.0;
  MControl* control = Make(made);
  EXPECT_EQ(control->help, MString("Gain.<p><range>Range: -12.0 dB to 12.0 dB, default 0.0 dB</range>"));
  // The range texts leave the record's value alone.
  EXPECT_EQ(record->asFloat.value.Load(), 3.0);
  EXPECT_EQ(value->GetText(), MString("3.0 dB"));
  EXPECT_TRUE(value->SetText(MString("10")));
  EXPECT_EQ(record->asFloat.value.Load(), 5.0);
  EXPECT_EQ(value->GetText(), MString("5.0 dB"));
  // What the converter reads in is still limited to the range.
  value->SetText(MString("60"));
  EXPECT_EQ(record->asFloat.value.Load(), 12.0);
}

TEST_F(ParameterControlTest, AValueControlsContentShowsItsBoundObjectsText) {
  MPluginParameter* made = Float("Gain", -12.0, 12.0, 0.0);
  made->converter = &Decibels;
  auto* control = static_cast<MControlValue*>(Make(made, 2));
  EXPECT_EQ(ContentText(*control), MString("0.0 dB"));
  // The content asks the value when it is read: no refresh in between.
  record->asFloat.value = -6.0;
  EXPECT_EQ(ContentText(*control), MString("-6.0 dB"));
  // Also through a scale wrapper.
  MPluginParameter* scaled = Float("Rate", 0.0, 10.0, 1.0);
  scaled->scale = 1;
  auto* knob = static_cast<MControlValue*>(Make(scaled, 1));
  record->asFloat.value = 2.5;
  EXPECT_EQ(ContentText(*knob), value->GetText());
  EXPECT_EQ(ContentText(*knob), MString("2.5000"));
}

}  // namespace
