// Feeds arbitrary bytes as the payload of a packed preset (its hexadecimal
// text, so the bytes stand for the zlib stream). What unpacks must save
// and load again with the same elements.

#include "XmlShape.h"
#include "foundation/MException.h"
#include "presets/MPresetPacking.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLItem.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 18)) return 0;
  MXMLItem packed(MString("preset"));
  packed.SetAttribute("name", "fuzz");
  packed.SetAttribute("compressed", "1");
  packed.WriteHexValue(data, int32_t(size), false);
  MXMLItem plain(MString(""));
  try {
    UnpackPreset(packed, plain);
  } catch (const MException&) {
    return 0;
  }
  MMemoryStream saved;
  try {
    plain.Save(saved, true, MString("utf-8"));
  } catch (const MException&) {
    return 0;
  }
  saved.Seek(0, MStream::kFromBeginning);
  MXMLItem again(MString(""));
  try {
    if (!again.Load(saved)) __builtin_trap();
  } catch (const MException&) {
    __builtin_trap();
  }
  if (!SameShape(plain, again)) __builtin_trap();
  return 0;
}
