#include "streams/xml/MXMLText.h"

#include "foundation/BaseCharacterTable.h"
#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"

#include <algorithm>
#include <array>
#include <cstring>

std::u16string MXMLText::ToU16(const MString& text) {
  const int32_t length = text.GetLength();
  std::u16string out(size_t(length), u'\0');
  if (const char16_t* wide = text.GetWideText()) {
    out.assign(wide, size_t(length));
  } else {
    // 8-bit text widens by sign extension, as everywhere in the framework.
    const char* narrow = text.GetStaticText();
    for (int32_t i = 0; i < length; ++i) out[size_t(i)] = char16_t(int16_t(int8_t(narrow[i])));
  }
  return out;
}

MString MXMLText::FromU16(const char16_t* text, size_t length) {
  return length == 0 ? MString() : MString(text, int32_t(length));
}

bool MXMLText::EqualNoCase(const MString& a, const MString& b) { return CompareNamesQuickly(a, b) == 0; }

namespace {

// 8-bit text widens by sign extension, as everywhere in the framework.
inline char16_t UnitOf(char c) { return char16_t(int16_t(int8_t(c))); }
inline char16_t UnitOf(char16_t c) { return c; }

// The ASCII units with their capitals folded to small letters.
constexpr std::array<uint8_t, 128> kAsciiFolded = [] {
  std::array<uint8_t, 128> folded{};
  for (int i = 0; i < 128; ++i) folded[size_t(i)] = uint8_t(i >= 'A' && i <= 'Z' ? i + 32 : i);
  return folded;
}();

// CompareNoCase's loop, with units that are the same passed over unfolded.
// Both texts end in a zero unit, where the comparison stops.
template <class A, class B>
int32_t CompareFrom(const A* x, const B* y) {
  auto fold = [](char16_t c) -> int32_t {
    if (c >= 192) c = FindBaseCharacter(c);
    return (c >= u'A' && c <= u'Z') ? c + 32 : c;
  };
  for (;; ++x, ++y) {
    const char16_t ux = UnitOf(*x);
    const char16_t uy = UnitOf(*y);
    if (ux == uy) {
      if (ux == 0) return 0;
      continue;
    }
    // Names are mostly ASCII: their units fold by a table.
    const int32_t d = (ux | uy) < 128 ? int32_t(kAsciiFolded[ux]) - int32_t(kAsciiFolded[uy]) : fold(ux) - fold(uy);
    if (d != 0) return d;
    if (ux == 0) return 0;
  }
}

}  // namespace

int32_t MXMLText::CompareNamesQuickly(const MString& a, const MString& b) {
  const char16_t* x = a.GetWideText();
  const char16_t* y = b.GetWideText();
  if (!x || !y) {
    // Keys are often literals: 8-bit text on one side or both.
    const char* nx = a.GetStaticText();
    const char* ny = b.GetStaticText();
    if (nx && ny) return CompareFrom(nx, ny);
    return nx ? CompareFrom(nx, y) : CompareFrom(x, ny);
  }
  if (x == y && a.GetLength() == b.GetLength()) return 0;
  // Units that are the same, and no zero among them, decide nothing: they
  // are passed four at a time as far as both texts reach.
  const int32_t common = std::min(a.GetLength(), b.GetLength());
  for (int32_t i = 0; i + 4 <= common; i += 4, x += 4, y += 4) {
    uint64_t wx;
    uint64_t wy;
    std::memcpy(&wx, x, sizeof(wx));
    std::memcpy(&wy, y, sizeof(wy));
    const bool hasZero = ((wx - 0x0001000100010001ull) & ~wx & 0x8000800080008000ull) != 0;
    if (wx != wy || hasZero) break;
  }
  return CompareFrom(x, y);
}

void MXMLText::ThrowInvalidContents(const char* detail) {
  MString message = TranslateText(MString("Invalid file contents. "));
  message.Append(TranslateText(MString(detail)));
  throw MException(message, MException::CodeDataReadWrite);
}

void MXMLText::ThrowInvalidContents(const char* detail, const MString& argument) {
  MString message = TranslateText(MString("Invalid file contents. "));
  message.Append(MStringFormatter::Create(TranslateText(MString(detail))).AddArgument(argument).GetResult());
  throw MException(message, MException::CodeDataReadWrite);
}
