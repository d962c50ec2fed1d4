// The stored names of the adapter's modes.

#include "adapter/MAdapterLFO.h"
#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/MController.h"
#include "adapter/MMultiParameter.h"
#include "adapter/MParameterToEdit.h"
#include "foundation/EnumNameRoundTrip.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"
#include "values/MValueEnum.h"

#include <gtest/gtest.h>

namespace {

using enumtest::GetName;
using enumtest::Parse;

// A name's place in its list is the value it stands for: "Up only" is third and parses to 2,
// "Interval" is fifth and parses to 4. New names therefore belong where the enumeration has them.
// The two function pointers bind a case to its enumeration, so one test body can run over all of
// them.
const std::vector<enumtest::EnumCase> kCases = {
    {"MAdapterRangeMode",
     {
         "Up and down",
         "Full range",
         "Up only",
         "Down only",
         "Interval",
     },
     &Parse<MAdapterRangeMode>,
     &GetName<MAdapterRangeMode>},
    {"MAdapterLFOFollowerMode",
     {
         "Linear",
         "Squared",
         "Logarithmic",
         "Direct",
     },
     &Parse<MAdapterLFOFollowerMode>,
     &GetName<MAdapterLFOFollowerMode>},
    {"MAdapterLFOEnvelopeMode",
     {
         "MIDI",
         "Audio",
     },
     &Parse<MAdapterLFOEnvelopeMode>,
     &GetName<MAdapterLFOEnvelopeMode>},
    {"MAdapterLFOMode",
     {
         "Normal",
         "Envelope",
         "MIDI Envelope",
         "Random",
         "Pitch",
     },
     &Parse<MAdapterLFOMode>,
     &GetName<MAdapterLFOMode>},
    {"MAdapterMultiParameterMode",
     {
         "Normal",
         "Switch",
         "Trigger",
         "Banks",
     },
     &Parse<MAdapterMultiParameterMode>,
     &GetName<MAdapterMultiParameterMode>},
    {"MAdapterMultiParameterValueMode",
     {
         "Percents",
         "By first parameter",
     },
     &Parse<MAdapterMultiParameterValueMode>,
     &GetName<MAdapterMultiParameterValueMode>},
    {"MAdapterNoteControllerMode",
     {
         "Linear",
         "Logarithmic",
         "On/Off",
         "On/Off (all octaves)",
         "Switch",
         "Switch (all octaves)",
     },
     &Parse<MAdapterNoteControllerMode>,
     &GetName<MAdapterNoteControllerMode>},
    {"MAdapterChannelMode",
     {
         "Left + Right",
         "Left",
         "Right",
         "Mono",
         "Stereo",
         "Mono + Stereo",
         "Left + Right (neg)",
         "Surround",
     },
     &Parse<MAdapterChannelMode>,
     &GetName<MAdapterChannelMode>},
};

TEST(AdapterEnumerationNames, EveryNameRoundTripsInBothCasesAndForms) { enumtest::ExpectEveryNameRoundTrips(kCases); }

MString Attribute(MXMLItem& item, const char* name) {
  // GetAttribute takes no name: it reads the attribute that HasAttribute has just found, so the
  // two calls must keep this order. The marker text tells an absent attribute from an empty one.
  return item.HasAttribute(name) ? item.GetAttribute() : MString("<missing>");
}

TEST(AdapterEnumerationNames, EmptyAndUnknownNames) {
  EXPECT_EQ(MEnumNames<MAdapterRangeMode>::ParseName("up only"), MAdapterRangeMode::UpOnly);
  // No entry is called just "Up"; the parse reports no failure and yields entry 0, "Up and down".
  EXPECT_EQ(MEnumNames<MAdapterRangeMode>::ParseName("Up"), MAdapterRangeMode::UpAndDown);

  // One name, two enumerations, two records.
  EXPECT_EQ(MEnumNames<MAdapterMultiParameterMode>::ParseName("Switch"), MAdapterMultiParameterMode::Switch);
  // "Switch" is entry 4 here but entry 1 of the multiparameter modes, so each type has to look in
  // its own table.
  EXPECT_EQ(static_cast<int>(MEnumNames<MAdapterNoteControllerMode>::ParseName("switch")), 4);
}

TEST(MValueEnum, StoresNamesAndStepsWithinTheTable) {
  int mode = 9;
  // Wrapping the variable already limits it: 9 lies past the last of five names, so the caller's
  // own int becomes 4.
  MValueEnum<MAdapterRangeMode> value(&mode);
  EXPECT_EQ(mode, 4);
  EXPECT_EQ(MValueEnum<MAdapterRangeMode>::GetCount(), 5);
  EXPECT_EQ(value.GetStepCount(), 5);
  MXMLItem item("settings");
  // The name serves as the attribute key, so it is set before saving. What gets stored is the text
  // "Interval" and not the number 4.
  value.SetName("Range");
  value.Save(item);
  EXPECT_EQ(Attribute(item, "range"), MString("Interval"));
  item.SetAttribute("Range", "up only");
  value.Load(item);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(value.GetName(), MString("Range"));
  EXPECT_EQ(MValueEnum<MAdapterRangeMode>::GetName(MAdapterRangeMode::FullRange), MString("Full range"));

  // Index 2 on the scale from 0 to 4 is 2 / 4 = 0.5.
  EXPECT_DOUBLE_EQ(value.GetNormalized(), 0.5);
  EXPECT_EQ(value.CreateContentAt(1.0).GetData().GetText(), MString("Interval"));
  EXPECT_EQ(value.CreateStepContent(0).GetData().GetText(), MString("Up and down"));
  EXPECT_TRUE(value.SetNormalized(0.3));  // 4 x 0.3 + 0.5 = 1.7
  // The fraction of 1.7 is cut off, which leaves index 1.
  EXPECT_EQ(mode, 1);

  int follower = 1;
  MValueEnum<MAdapterLFOFollowerMode> four(&follower);
  // Five steps up from 1 stop at the last index, 3. The result tells whether the value moved, so a
  // further step from the top returns false.
  EXPECT_TRUE(four.Step(5));
  EXPECT_EQ(follower, 3);
  EXPECT_FALSE(four.Step(1));
}

}  // namespace
