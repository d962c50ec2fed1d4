#include "graphics/MFontEngine.h"

#include "graphics/MSharedFontFace.h"
#include "streams/module/MModule.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>

namespace {

std::atomic<FT_Library> gFreeTypeLibrary{nullptr};

// A second module in one process shares the first one's library.
void Open() noexcept {
  if (gFreeTypeLibrary.load(std::memory_order_acquire) != nullptr) return;
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);  // the font code finds out when it has none
  gFreeTypeLibrary.store(library, std::memory_order_release);
}

// FreeType closes every face with its library; faces fonts still hold are
// orphaned first, so that they are not closed twice or shared on.
void Close() noexcept {
  MSharedFontFace::OrphanAll();
  if (FT_Library library = gFreeTypeLibrary.exchange(nullptr, std::memory_order_acq_rel)) FT_Done_FreeType(library);
}

// Linked wherever fonts are used, since they all reach the library here.
[[maybe_unused]] const bool gRegistered = RegisterModuleSubsystem({&Open, &Close});

}  // namespace

FT_LibraryRec_* GetFreeTypeLibrary() noexcept { return gFreeTypeLibrary.load(std::memory_order_acquire); }
