/*
 * Moves whole style definitions between a style and a file, and keeps the two configurator
 * callbacks in atomics, so they can be installed on one thread and read on another.
 */
#include "windowing/styles/MStyleDefinitionFile.h"

#include "foundation/MException.h"
#include "platform/system/file_system.h"
#include "streams/MEncoding.h"
#include "streams/MMemoryStream.h"
#include "streams/MStdFileStream.h"
#include "windowing/styles/MBaseStyle.h"

#include <atomic>
#include <cstddef>

namespace {
std::atomic<MStyleConfigurator> gBase{nullptr};
std::atomic<MStyleConfigurator> gTextured{nullptr};
}  // namespace

void LoadStyleDefinitionFile(MBaseStyle& style, const MString& path) {
  MStdFileStream file(path, MStdFileStream::kRead);
  style.Load(file);
}

void SaveStyleDefinitionFile(MBaseStyle& style, const MString& path) {
  // The pack is built in memory first, so a Save that throws leaves the file untouched.
  MMemoryStream pack;
  style.Save(pack);
  const int64_t length = pack.GetSize();
  pack.Seek(0, MStream::kFromBeginning);
  // An empty pack is passed on as null with length 0.
  const uint8_t* data = length > 0 ? pack.GetCurrentData() : nullptr;
  if (path.IsEmpty() || vellisant::platform::replace_file_contents(ToUTF8String(path), data, std::size_t(length)) != 0)
    throw MException(MString("Error saving specified style definition."));
}

MStyleConfigurator GetBaseStyleConfigurator() noexcept { return gBase.load(std::memory_order_acquire); }
MStyleConfigurator GetTexturedStyleConfigurator() noexcept { return gTextured.load(std::memory_order_acquire); }

// These are two separate stores: a concurrent reader may briefly see the new base with the old
// textured one.
void SetStyleConfigurators(MStyleConfigurator base, MStyleConfigurator textured) noexcept {
  gBase.store(base, std::memory_order_release);
  gTextured.store(textured, std::memory_order_release);
}
