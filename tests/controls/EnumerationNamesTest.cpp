// The stored names of the alignments, modal values and check box states.

#include "controls/buttons/MButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/core/MControl.h"
#include "foundation/EnumNameRoundTrip.h"
#include "foundation/ExpectMException.h"

#include <gtest/gtest.h>

namespace {

using enumtest::GetName;
using enumtest::Parse;

// The list gives the names by position: left,top stands at index 5, the number the second test
// checks for LeftTop. The entries yyy and xxx take up indexes 3 and 7, so dropping one would shift
// the names after it.
const std::vector<enumtest::EnumCase> kCases = {
    {"MAlignment",
     {
         "center,center",
         "left,center",
         "right,center",
         "yyy",
         "center,top",
         "left,top",
         "right,top",
         "xxx",
         "center,bottom",
         "left,bottom",
         "right,bottom",
     },
     &Parse<MAlignment>,
     &GetName<MAlignment>},
    {"MModalValue",
     {
         "none",
         "ok",
         "cancel",
         "yes",
         "no",
     },
     &Parse<MModalValue>,
     &GetName<MModalValue>},
    {"MCheckBoxState",
     {
         "off",
         "on",
         "grayed",
     },
     &Parse<MCheckBoxState>,
     &GetName<MCheckBoxState>},
};

TEST(ControlsEnumerationNames, EveryNameRoundTripsInBothCasesAndForms) { enumtest::ExpectEveryNameRoundTrips(kCases); }

TEST(ControlsEnumerationNames, EmptyAndUnknownAlignments) {
  EXPECT_EQ(MEnumNames<MAlignment>::ParseName(""), MAlignment::CenterCenter);
  // Parsing ignores case, so the capitals find the same value as left,top.
  EXPECT_EQ(MEnumNames<MAlignment>::ParseName("LEFT,TOP"), MAlignment::LeftTop);
  EXPECT_EQ(static_cast<uint8_t>(MAlignment::LeftTop), 5);
  // Blanks are not trimmed: one trailing space makes the name unknown, and the message repeats the
  // text with that space.
  EXPECT_MEXCEPTION(MEnumNames<MAlignment>::ParseName("left,top "),
                    "Invalid MAlignment identifier to parse (left,top ).");
}

}  // namespace
