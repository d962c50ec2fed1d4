#pragma once
// The single-byte character sets: their names and the characters of the
// bytes 0x80 to 0xFF (below 0x80 every set is ASCII).

namespace MEncoding {

struct CodePage {
  // Up to seven names, the first being the set's own; the list ends at the
  // first null slot.
  const char* names[7];
  // Characters of the bytes 0x80..0xFF; U+FFFD where the set assigns none.
  char16_t table[128];
};

constexpr int kCodePageCount = 28;

// All code pages in registry order (KOI8-R first, HP Roman-8 last).
const CodePage* GetCodePages();

}  // namespace MEncoding
