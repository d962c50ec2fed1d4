// The stored names of the objects' placements.

#include "foundation/EnumNameRoundTrip.h"
#include "richtext/MSTMLItem.h"

#include <gtest/gtest.h>

namespace {

using enumtest::GetName;
using enumtest::Parse;

// Pairs each placement enumeration's list of names with its parse and name functions and hands the
// table to a shared round-trip helper, then parses one name directly.
const std::vector<enumtest::EnumCase> kCases = {
    {"MHorizontalObjectLayout",
     {
         "Left",
         "Center",
         "Right",
     },
     &Parse<MHorizontalObjectLayout>,
     &GetName<MHorizontalObjectLayout>},
    {"MVerticalObjectLayout",
     {
         "Top",
         "Center",
         "Bottom",
     },
     &Parse<MVerticalObjectLayout>,
     &GetName<MVerticalObjectLayout>},
};

TEST(RichTextEnumerationNames, EveryNameRoundTripsInBothCasesAndForms) { enumtest::ExpectEveryNameRoundTrips(kCases); }

// Calls the named parse function rather than the table's Parse template, with a lower-case
// spelling of a name the table holds as "Bottom".
TEST(RichTextEnumerationNames, ParseVerticalObjectLayout) {
  EXPECT_EQ(ParseVerticalObjectLayout("bottom"), MVerticalObjectLayout::Bottom);
}

}  // namespace
