// Feeds arbitrary bytes as a font the style is given (a font resource of a
// style definition, read from memory by FreeType): the face is opened,
// sized and emulated as the first byte picks, and a few characters are
// rendered and measured. Every glyph mask must
// lie inside itself.

#include "foundation/MException.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MFont.h"
#include "streams/module/MModule.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

MModule* module = nullptr;  // the font engine lives with the module

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  module = new MModule;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1 << 20)) return 0;
  const uint8_t choice = data[0];
  // The face reads the bytes in place while it is open: they are kept.
  const std::vector<uint8_t> face(data + 1, data + size);
  MFont font;
  try {
    font.LoadFromMemory(face.data(), int32_t(face.size()));
    font.SetEmulatedStyle((choice & 1) != 0, (choice & 2) != 0);
    const double height = 4.0 + (choice >> 2);  // 4 .. 67
    font.SetSize((choice & 0x80) != 0 ? -height : height, (choice & 0x40) != 0 ? height / 2 : 0.0);
  } catch (const MException&) {
    return 0;
  }
  font.characterSpacing = choice & 3;
  static const char16_t kCharacters[] = {u'A', u'g', u' ', u'?', u'\u00FC', u'\u20AC', u'\uFFFD', u'\0', u'\u4E00'};
  for (char16_t c : kCharacters) {
    MGlyph* glyph = nullptr;
    try {
      glyph = font.GetGlyph(c);
    } catch (const MException&) {
      continue;
    }
    if (glyph == nullptr || !glyph->mask) continue;
    const MAlphaMask& mask = *glyph->mask;
    if (mask.GetWidth() < 0 || mask.GetHeight() < 0) __builtin_trap();
    volatile uint32_t sum = 0;
    for (int32_t v = 0; v < mask.GetHeight(); ++v)
      for (int32_t u = 0; u < mask.GetWidth(); ++u) sum = sum + mask.GetCoverage(u, v);
  }
  try {
    (void)font.GetTextWidth(MString("Ag \u00FC?"));
  } catch (const MException&) {
  }
  return 0;
}
