// Feeds arbitrary bytes as a style definition file, as the style loading
// reads a user's or the installed one: the resource pack (header, zlib or
// plain index, blob) and then the whole definition taken from it (variables,
// sizes, fonts given to the style, images, cursors, textured control
// definitions). The same bytes are also read as a pack in memory, the way
// the library's built-in pack is, with every entry read through to its end.

#include "foundation/MException.h"
#include "streams/MMemoryStream.h"
#include "streams/module/MModule.h"
#include "streams/module/MResourcePack.h"
#include "windowing/styles/MTexturedStyle.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

MModule* module = nullptr;  // the font engine lives with the module

void ReadEntries(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  MMemoryStream source;
  source.AttachBuffer(bytes.data(), int32_t(bytes.size()));
  MResourcePack pack;
  try {
    pack.LoadFromMemory(source);
  } catch (const MException&) {
  }
  uint8_t block[4096];
  for (int32_t i = 0; i < pack.GetEntryCount(); ++i) {
    try {
      MStream& entry = pack.GetEntryAt(i)->OpenForReading();
      while (entry.Read(block, int32_t(sizeof block)) > 0) {
      }
    } catch (const MException&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  module = new MModule;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4 << 20)) return 0;
  MTexturedStyle style;
  MMemoryStream input;
  input.AttachBuffer(const_cast<uint8_t*>(data), int32_t(size));
  try {
    style.Load(input);
    style.LoadDefinition(nullptr);
  } catch (const MException&) {
  }
  ReadEntries(data, size);
  return 0;
}
