/*
 * Binds each MColorOp value to its text name through a constant table and a hash over it, which
 * the Names specialisation hands out.
 */
#include "values/MColorOp.h"

namespace {

// The position is the enumerator's value, so order and count must follow the enum: "Add" at index
// 7 is MColorOp::Add.
const char* const kMColorOpNames[] = {
    "None",
    "Alphablend",
    "Modulate",
    "Copy",
    "Overlay",
    "Color",
    "Invert",
    "Add",
    "Subtract",
    "Lighten",
    "Darken",
    "Difference",
    "IncContrast",
    "DecContrast",
    "LightenByContrast",
    "DarkenByContrast",
    "AddAndOverflow",
};

constexpr MEnumTable kMColorOpTable = {.names = kMColorOpNames,
                                       .nameCount = 17,
                                       .count = 17,
                                       .emptyValue = 1,
                                       .missValue = 0,
                                       .missError = "Invalid MColorOp identifier to parse ({0})."};

uint32_t gMColorOpStorage[2 * 17];
constinit MEnumNameHash gMColorOpNames(kMColorOpTable, gMColorOpStorage);

}  // namespace

const MEnumNameHash& MEnumDeclaration<MColorOp>::Names() noexcept { return gMColorOpNames; }
