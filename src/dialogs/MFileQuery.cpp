/*
 * Keeps the installed open and save queries in two process-wide atomic pointers, null until a
 * setter runs.
 */
#include "dialogs/MFileQuery.h"

#include <atomic>

namespace {
std::atomic<MSaveFileQuery*> gSaveQuery{nullptr};
std::atomic<MOpenFileQuery*> gOpenQuery{nullptr};
}  // namespace

// The acquire load pairs with the setter's release store: whoever reads the pointer also sees the
// object's state from before it was installed.
MSaveFileQuery* GetSaveFileQuery() noexcept { return gSaveQuery.load(std::memory_order_acquire); }
void SetSaveFileQuery(MSaveFileQuery* query) noexcept { gSaveQuery.store(query, std::memory_order_release); }
MOpenFileQuery* GetOpenFileQuery() noexcept { return gOpenQuery.load(std::memory_order_acquire); }
void SetOpenFileQuery(MOpenFileQuery* query) noexcept { gOpenQuery.store(query, std::memory_order_release); }

MString NoFileDialogMessage() { return MString("No file dialog is available to choose where to save."); }
MString NoOpenFileDialogMessage() { return MString("No file dialog is available to choose a file to open."); }
