// The stored names of the editor modes.

#include "foundation/EnumNameRoundTrip.h"
#include "plugin/MAudioPlugin.h"

#include <gtest/gtest.h>

namespace {

using enumtest::GetName;
using enumtest::Parse;

// Hands the three stored names of MEditorMode, with its parse and name functions, to a shared
// check that works through this table of cases.
const std::vector<enumtest::EnumCase> kCases = {
    {"MEditorMode",
     {
         "Sliders",
         "Knobs",
         "Buttons",
     },
     &Parse<MEditorMode>,
     &GetName<MEditorMode>},
};

TEST(PluginEnumerationNames, EveryNameRoundTripsInBothCasesAndForms) { enumtest::ExpectEveryNameRoundTrips(kCases); }

}  // namespace
