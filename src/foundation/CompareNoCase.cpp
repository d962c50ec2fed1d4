/*
 * Walks two texts unit by unit, widening each unit to UTF-16, and folds a pair only when its raw
 * units differ. The four overloads share one template, and folding finds base characters by binary
 * search, which needs the table in ascending order.
 */
#include "foundation/CompareNoCase.h"

#include "foundation/BaseCharacterTable.h"

namespace {

// Byte 0xE9 becomes 0xFFE9, not U+00E9, whether plain char is signed or not.
inline char16_t Unit(char c) { return static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(c))); }
inline char16_t Unit(char16_t c) { return c; }

// Base character (from U+00C0 up), then A-Z folded to a-z.
inline int32_t Fold(char16_t c) {
  // The base lookup comes first so that a capital it yields is still lowered.
  if (c >= 192) c = FindBaseCharacter(c);
  if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return c;
}

template <typename A, typename B>
int32_t Compare(const A* a, const B* b, int32_t n) {
  static const A kEmptyA[1] = {};
  static const B kEmptyB[1] = {};
  if (n < 1) return 0;
  // A null text compares as an empty one.
  if (!a) a = kEmptyA;
  if (!b) b = kEmptyB;
  for (int32_t i = 0;; ++i) {
    char16_t ua = Unit(a[i]);
    char16_t ub = Unit(b[i]);
    if (ua != ub) {  // equal units fold alike
      // For "ab" against "abc" with n = 3, the third pair gives 0 - 99 = -99.
      int32_t d = Fold(ua) - Fold(ub);
      if (d != 0) return d;
    }
    if (ua == 0 || i + 1 >= n) return 0;
  }
}

}  // namespace

char16_t FindBaseCharacter(char16_t character) noexcept {
  if (character < BaseCharacterTable[0].character ||
      character > BaseCharacterTable[kBaseCharacterTableSize - 1].character)
    return character;
  int32_t low = 0;
  int32_t high = kBaseCharacterTableSize - 1;
  while (low <= high) {
    int32_t middle = (low + high) / 2;
    char16_t c = BaseCharacterTable[middle].character;
    if (c == character) return BaseCharacterTable[middle].base;
    if (c < character)
      low = middle + 1;
    else
      high = middle - 1;
  }
  return character;
}

int32_t CompareNoCase(const char* a, const char* b, int32_t n) noexcept { return Compare(a, b, n); }
int32_t CompareNoCase(const char* a, const char16_t* b, int32_t n) noexcept { return Compare(a, b, n); }
int32_t CompareNoCase(const char16_t* a, const char* b, int32_t n) noexcept { return Compare(a, b, n); }
int32_t CompareNoCase(const char16_t* a, const char16_t* b, int32_t n) noexcept { return Compare(a, b, n); }
