// The stored names of the generator modes and the envelope types.

#include "foundation/EnumNameRoundTrip.h"
#include "shapes/envelope/MEnvelope.h"
#include "shapes/generator/MSignalGenerator.h"

#include <gtest/gtest.h>

namespace {

using enumtest::GetName;
using enumtest::Parse;

// Each entry ties the stored names to the Parse and GetName of one enumeration. "Mode 1" and "Mode
// 2" occur in two of them, so a name has a meaning only together with its type.
const std::vector<enumtest::EnumCase> kCases = {
    {"MSignalGeneratorMode",
     {
         "Normal",
         "Harmonics",
     },
     &Parse<MSignalGeneratorMode>,
     &GetName<MSignalGeneratorMode>},
    {"MEnvelopeType",
     {
         "Mode 1",
         "Mode 2",
         "Mode 3",
         "Free 1",
         "Double 1",
         "Smooth 1",
         "Smooth 2",
         "Stairs",
         "Pulses",
         "Saw",
         "Triangles",
         "Sines",
     },
     &Parse<MEnvelopeType>,
     &GetName<MEnvelopeType>},
    {"MEnvelopeSmoothingType",
     {
         "Mode 1",
         "Mode 2",
     },
     &Parse<MEnvelopeSmoothingType>,
     &GetName<MEnvelopeSmoothingType>},
};

// The shared helper walks the whole table; a further enumeration needs just an entry above, not a
// test.
TEST(ShapesEnumerationNames, EveryNameRoundTripsInBothCasesAndForms) { enumtest::ExpectEveryNameRoundTrips(kCases); }

}  // namespace
