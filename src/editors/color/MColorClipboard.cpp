#include "editors/color/MColorClipboard.h"

#include "foundation/MException.h"
#include "foundation/MSharedBuffer.h"
#include "foundation/MString.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MClipboard.h"
#include "streams/xml/MXMLItem.h"

#include <cstdint>

void CopyColorToClipboard(const MColor& color) {
  try {
    const uint32_t format = MClipboard::RegisterFormat(MString(kColorClipboardFormat));
    MXMLItem element{MString(kColorClipboardElement)};
    element.value = MColor::ToHexString(color);
    // Compact: other programs read the digits as the element's whole text.
    element.SaveToClipboard(format, true);
  } catch (const MException&) {
    // A copy that fails leaves the clipboard as it was; the user sees nothing.
  }
}
