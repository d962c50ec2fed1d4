/*
 * Keeps one process-wide pointer to the installed query, stored with release and loaded with
 * acquire order, and never deletes it.
 */
#include "dialogs/MOpenFileQuery.h"

#include <atomic>

namespace {
std::atomic<MOpenFileQuery*> gQuery{nullptr};
}  // namespace

MOpenFileQuery* GetOpenFileQuery() noexcept { return gQuery.load(std::memory_order_acquire); }

void SetOpenFileQuery(MOpenFileQuery* query) noexcept { gQuery.store(query, std::memory_order_release); }

MString NoOpenFileDialogMessage() { return MString("No file dialog is available to choose a file to open."); }
