// Feeds arbitrary bytes as STML mark-up (help pages, captions and notes as
// UTF-8 text): parsed, then measured and drawn at a width the first byte
// picks, and copied. A tokenizer error may stop the parse; what was built
// must still lay out and draw.

#include "foundation/MException.h"
#include "richtext/MSTML.h"
#include "richtext/STMLTestDrawer.h"
#include "streams/MEncoding.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1 << 16)) return 0;
  const int32_t width = 1 + data[0] * 4;
  MSTML document;
  document.SetSingleLineDefault((data[0] & 1) != 0);
  try {
    document.SetText(MEncoding::GetUTF8Codec().Decode(data + 1, int32_t(size - 1)));
  } catch (const MException&) {
  }
  vellisant::test::STMLTestDrawer drawer;
  try {
    int32_t widest = 0;
    (void)document.ComputeHeightForWidth(drawer, width, &widest, -1);
    (void)document.GetNaturalHeight(drawer, 0);
    (void)document.GetMinimalWidth(drawer, 0);
    (void)document.ComputeWidthForHeight(drawer, 200, 1);
    document.DrawInto(drawer, MRect{0, 0, width - 1, 599}, -1, MColor{});
    MSTML copy(document);
    copy.DrawInto(drawer, MRect{0, 0, width / 2, 99}, 1, MColor::FromRGBA(1, 2, 3, 255));
  } catch (const MException&) {
  }
  return 0;
}
