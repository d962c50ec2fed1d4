#pragma once
// The value forms of the rich-text mark-up's attributes. Every reader is
// lenient: it takes what it can read and never fails.

#include "foundation/MString.h"
#include "richtext/MSTMLItem.h"
#include "streams/xml/MMLParser.h"

#include <cstdint>

namespace MSTMLValues {

// The value of the named attribute (names without regard to case), or null.
// Of repeated names the last written is found.
const MString* FindAttribute(const MXMLAttributeList& attributes, const char* name);

// An optional "-", then digits up to the first other character; 0 without
// a digit. Wraps like the field it is stored in.
int64_t ReadDecimal(const MString& text);
int64_t ReadHexadecimal(const MString& text);
// Eight characters: RRGGBBAA; any other length: RRGGBB, opaque.
MColor ReadColor(const MString& text);
// Empty: 0 pixels; not starting with a digit: a style size name; otherwise
// the leading number, a percentage when "%" occurs anywhere.
MSTMLSize ReadSize(const MString& text);

// The metric number of a style size name; 0 when empty or unknown.
int32_t FindStyleSizeByName(const MString& name);
// The style size names in metric order, as a style definition's root names
// them; GetStyleSizeName answers null outside 0 .. kStyleSizeCount - 1.
inline constexpr int32_t kStyleSizeCount = 27;
const char* GetStyleSizeName(int32_t index);

// Name readers of the enumerations; 0 when empty or unknown.
int32_t ParseVerticalPlacement(const MString& name);
int32_t ParseHorizontalPlacement(const MString& name);
int32_t ParseStdColor(const MString& name);
int32_t ParseStdIcon(const MString& name);
int32_t ParseStdBitmap(const MString& name);

}  // namespace MSTMLValues
