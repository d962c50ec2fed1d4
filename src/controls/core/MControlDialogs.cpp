/*
 * Holds one process-wide dialogs pointer; the release store and acquire load let a reader on
 * another thread see the object fully built.
 */
#include "controls/core/MControlDialogs.h"

#include <atomic>

namespace {

std::atomic<MControlDialogs*> gDialogs{nullptr};

}  // namespace

MControlDialogs* GetControlDialogs() noexcept { return gDialogs.load(std::memory_order_acquire); }

void SetControlDialogs(MControlDialogs* dialogs) noexcept { gDialogs.store(dialogs, std::memory_order_release); }
