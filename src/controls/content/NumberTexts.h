#pragma once
// Number texts shared by the GUI's users: port numbers in messages and
// counters in generated file names ("00" to "99").
//
// Threads: any.

#include "foundation/MString.h"

#include <cstdint>

// Decimal text without sign or leading zeros.
MString UInt16ToString(const uint16_t& value);

// The magnitude's digits in the base ("0123456789ABCDEF"), fill characters
// in front up to minWidth (none at 0 or below, never cut), and "-" before
// everything for a negative value; every 32-bit value has its exact text.
// Throws MException for a base outside 2 to 16 or a minWidth above 62.
MString Int32ToString(int32_t value, uint8_t base, int8_t minWidth, const char16_t& fill);
