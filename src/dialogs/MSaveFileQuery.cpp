/*
 * Publishes one process-wide pointer to the save-file query with release and acquire ordering;
 * readers get null until one is set.
 */
#include "dialogs/MSaveFileQuery.h"

#include <atomic>

namespace {
std::atomic<MSaveFileQuery*> gQuery{nullptr};
}  // namespace

MSaveFileQuery* GetSaveFileQuery() noexcept { return gQuery.load(std::memory_order_acquire); }

void SetSaveFileQuery(MSaveFileQuery* query) noexcept { gQuery.store(query, std::memory_order_release); }

MString NoFileDialogMessage() { return MString("No file dialog is available to choose where to save."); }
