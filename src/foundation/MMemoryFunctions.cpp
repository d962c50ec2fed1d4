/*
 * Supplies the default heap functions and holds the one global table that points at them. Realloc
 * goes through the table for a null block and for size 0, so those cases reach whichever functions
 * are installed, while a real resize uses the run-time heap directly. Installing copies the
 * pointers, so the caller's table need not outlive the call.
 */
#include "foundation/MMemoryFunctions.h"

#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"

#include <cstdlib>

namespace {

[[noreturn]] void ThrowOutOfMemoryText() { throw MException(TranslateText("Out of memory.", MString())); }

constexpr MMemoryFunctions kDefaultMemoryFunctions = {
    &MMemoryFunctions::Alloc,     &MMemoryFunctions::Free,      &MMemoryFunctions::Realloc,
    &MMemoryFunctions::EmptyHook, &MMemoryFunctions::EmptyHook,
};

}  // namespace

// Initialised from a constant, so the table is usable before any static constructor runs.
MMemoryFunctions gMemoryFunctions = kDefaultMemoryFunctions;

void* MMemoryFunctions::Alloc(size_t size) {
  // malloc(0) may answer null; a zero-sized request is not a failure.
  void* block = std::malloc(size != 0 ? size : 1);
  if (block == nullptr) ThrowOutOfMemoryText();
  return block;
}

void MMemoryFunctions::Free(void* block) {
  if (block == nullptr) throw MException(MString("NULL cannot be released."));
  std::free(block);
}

void* MMemoryFunctions::Realloc(void* block, size_t size) {
  if (size == 0) {
    if (block != nullptr) gMemoryFunctions.release(block);
    return nullptr;
  }
  if (block == nullptr) return gMemoryFunctions.allocate(size);
  void* resized = std::realloc(block, size);
  if (resized == nullptr) ThrowOutOfMemoryText();
  return resized;
}

void MMemoryFunctions::EmptyHook() noexcept {}

void InstallMemoryFunctions(const MMemoryFunctions& table) noexcept { gMemoryFunctions = table; }

void RestoreDefaultMemoryFunctions() noexcept { gMemoryFunctions = kDefaultMemoryFunctions; }
