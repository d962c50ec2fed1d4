#pragma once
// Names of the signal generator's sixteen built-in shapes, in shape order.
// The generator, its shape menu and the shape value text all read this one
// table; a null entry would read as the empty text.

#include <cstdint>

inline constexpr int32_t SignalGeneratorShapeCount = 16;

inline constexpr const char* SignalGeneratorShapeNames[SignalGeneratorShapeCount] = {
    "Exponencial",    "Triangle",     "Sine power 8",     "Sine power 4", "Sine square", "Sine", "Harmonics",
    "More harmonics", "Disharmonics", "Sine square root", "Sine 4-root",  "Rectangle",   "Saw",  "Full saw",
    "Noise",          "Mess",
};
