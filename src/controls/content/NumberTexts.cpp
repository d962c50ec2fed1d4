#include "controls/content/NumberTexts.h"

#include "foundation/MException.h"

namespace {

// The widest text the number formatter holds is 63 characters.
constexpr int8_t kMaxWidth = 62;

}  // namespace

MString UInt16ToString(const uint16_t& value) { return IntegerToString(value, 10, 0, u' '); }

MString Int32ToString(int32_t value, uint8_t base, int8_t minWidth, const char16_t& fill) {
  // The formatter would quietly switch to base 10 or clip the width; a
  // caller asking for either has a fault worth seeing.
  if (base < 2 || base > 16) throw MException(MString("Invalid base of a number text."));
  if (minWidth > kMaxWidth) throw MException(MString("Minimum width of a number text above 62."));
  return IntegerToString(int64_t{value}, base, minWidth > 0 ? uint8_t(minWidth) : uint8_t{0}, fill);
}
