// The stored names of the filter types and slopes.

#include "dsp/equalizer/MEqualizerBase.h"
#include "dsp/filters/MAudioFilters.h"
#include "foundation/EnumNameRoundTrip.h"
#include "values/MValueEnum.h"

#include <gtest/gtest.h>

namespace {

using enumtest::GetName;
using enumtest::Parse;

// Each entry pairs the stored names of one type with the functions that read and write them. The
// filter types stop at Notch: AllPass does not survive the round trip, so it has a test of its own
// below and would fail in this table.
const std::vector<enumtest::EnumCase> kCases = {
    {"MAudioFilterType",
     {
         "Peak",
         "LowShelf",
         "HighShelf",
         "LowPass",
         "HighPass",
         "LowPass6",
         "HighPass6",
         "BandPass",
         "Notch",
     },
     &Parse<MAudioFilterType>,
     &GetName<MAudioFilterType>},
    {"MLowPassType",
     {
         "LP 6",
         "LP 12",
         "LP 24",
         "LP 36",
         "LP 48",
         "LP 60",
         "LP 72",
         "LP 84",
         "LP 96",
         "LP 108",
         "LP 120",
     },
     &Parse<MLowPassType>,
     &GetName<MLowPassType>},
    {"MHighPassType",
     {
         "HP 6",
         "HP 12",
         "HP 24",
         "HP 36",
         "HP 48",
         "HP 60",
         "HP 72",
         "HP 84",
         "HP 96",
         "HP 108",
         "HP 120",
     },
     &Parse<MHighPassType>,
     &GetName<MHighPassType>},
    {"MCrossoverGeneralizedType",
     {
         "12dB/oct",
         "24dB/oct",
         "48dB/oct",
         "72dB/oct",
         "96dB/oct",
         "120dB/oct",
     },
     &Parse<MCrossoverGeneralizedType>,
     &GetName<MCrossoverGeneralizedType>},
};

TEST(DspEnumerationNames, EveryNameRoundTripsInBothCasesAndForms) { enumtest::ExpectEveryNameRoundTrips(kCases); }

// Value 10 has a name to write, but reading that name back misses and gives Peak, so the value
// does not survive being stored by name.
TEST(DspEnumerationNames, NamesBeyondTheLookupsCountReadByPositionOnly) {
  EXPECT_EQ(MEnumNames<MAudioFilterType>::GetName(static_cast<MAudioFilterType>(10)), MString("AllPass"));
  EXPECT_EQ(MEnumNames<MAudioFilterType>::ParseName("AllPass"), MAudioFilterType::Peak);
}

// The wrapper writes through the pointer to slope. An unknown name still counts as parsed and
// overwrites the value with 0; starting from 3 tells that apart from a value left alone.
TEST(MValueEnum, AnUnknownSlopeNameGivesTheMissValue) {
  int slope = 3;
  MValueEnum<MCrossoverGeneralizedType> crossover(&slope);
  EXPECT_TRUE(crossover.ParseText("Warp"));
  EXPECT_EQ(slope, 0);
}

}  // namespace
