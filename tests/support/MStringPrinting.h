#pragma once
// Lets GoogleTest print MString values (as UTF-8) in failure messages.

#include "foundation/MString.h"

#include <ostream>
#include <string>

namespace vellisant::test {

// Appends the UTF-8 bytes of one code point.
inline void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-8 of the string's code units; lone surrogates come out as U+FFFD.
inline std::string ToUtf8(const MString& s) {
  std::string out;
  for (int32_t i = 0; i < s.GetLength(); ++i) {
    char32_t c = s.GetChar(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.GetLength() && s.GetChar(i + 1) >= 0xDC00 && s.GetChar(i + 1) < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s.GetChar(++i) - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

}  // namespace vellisant::test

inline void PrintTo(const MString& s, std::ostream* os) {
  *os << '"' << vellisant::test::ToUtf8(s) << '"' << (s.IsStatic() ? " (static)" : " (shared)");
}
