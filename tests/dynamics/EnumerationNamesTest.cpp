// The stored names of the follower's attack-release and release-time modes.

#include "dynamics/MDynamicsProcessorFollower.h"
#include "foundation/EnumNameRoundTrip.h"
#include "streams/xml/MXMLItem.h"
#include "values/MValueEnum.h"

#include <gtest/gtest.h>

namespace {

using enumtest::GetName;
using enumtest::Parse;

// The position of a name in its list matters: "Fast" is the fourth attack-release name, and the
// MValueEnum test below expects the number 3 for it.
const std::vector<enumtest::EnumCase> kCases = {
    {"MAttackReleaseMode",
     {
         "Slowest",
         "Slow",
         "Medium",
         "Fast",
         "Fastest",
         "Extreme",
         "Custom",
         "Custom (logarithmic)",
     },
     &Parse<MAttackReleaseMode>,
     &GetName<MAttackReleaseMode>},
    {"MReleaseTimeMode",
     {
         "Manual",
         "Automatic",
         "Automatic fast",
         "Linear 1",
         "Linear 2",
         "Opto",
     },
     &Parse<MReleaseTimeMode>,
     &GetName<MReleaseTimeMode>},
};

TEST(DynamicsEnumerationNames, EveryNameRoundTripsInBothCasesAndForms) { enumtest::ExpectEveryNameRoundTrips(kCases); }

// A name that is not in the list does not fail; it falls back to Fast, and so does an empty one.
TEST(DynamicsEnumerationNames, EmptyAndUnknownNamesGiveFast) {
  EXPECT_EQ(MEnumNames<MAttackReleaseMode>::ParseName(""), MAttackReleaseMode::Fast);
  EXPECT_EQ(MEnumNames<MAttackReleaseMode>::ParseName("Quick"), MAttackReleaseMode::Fast);
}

// The value object writes through the pointer it was given, so the result of Load is read from the
// plain int.
TEST(MValueEnum, UnknownNamesGiveTheMissValue) {
  MXMLItem item("settings");
  int attack = 0;
  MValueEnum<MAttackReleaseMode> dynamics(&attack);
  for (const char* text : {"", "Warp"}) {
    item.SetAttribute("value", text);
    // Starting from 0, which is not the fallback, shows that Load itself stored the 3.
    attack = 0;
    dynamics.Load(item);
    EXPECT_EQ(attack, 3) << text;
    EXPECT_EQ(dynamics.FormatValue(), MString("Fast"));
  }
}

}  // namespace
