#pragma once
// Fixed-size arrays and a preset index as numbered attributes of a settings
// element: prefix + index ("Item0", "Item1", ...), counted from a first
// index the caller gives. Loading also accepts the older layout with one
// child element per entry carrying its value in a "value" attribute; such
// a child wins over an attribute of the same name.
//
// The routines trust count and the array: callers limit counts read from a
// file to their arrays first. A count below 1 does nothing.

#include "foundation/MString.h"

#include <cstdint>

class MXMLStoreContext;

// Floats, written with six decimals ("%.6f") whatever their value; a
// missing entry loads as 0.
void StoreFloatArrayElements(MXMLStoreContext& context, float* values, int32_t count, const MString& prefix,
                             int32_t first);
// The same for exactly 32 entries.
void StoreFloatArrayElements(MXMLStoreContext& context, float* values, const MString& prefix, int32_t first);
// Signed bytes as decimal integers. Saved only where their zero-ness
// differs from the default's (a stale attribute is removed otherwise); a
// missing entry loads as the default.
void StoreIntArrayElements(MXMLStoreContext& context, int8_t* values, int32_t count, const MString& prefix,
                           int32_t first, int8_t defaultValue);
// "CurrentPresetIndex": saved as decimal text; loaded by the integer rule
// when present, otherwise the index stays.
void StoreCurrentPresetIndex(MXMLStoreContext& context, int32_t& index);
