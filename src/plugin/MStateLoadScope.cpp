/*
 * Saves the thread's mark on entry and restores it on exit, so scopes nest.
 */
#include "plugin/MStateLoadScope.h"

namespace {

thread_local bool tLoading = false;

}  // namespace

MStateLoadScope::MStateLoadScope() noexcept : previous_(tLoading) { tLoading = true; }

MStateLoadScope::~MStateLoadScope() { tLoading = previous_; }

bool MStateLoadScope::Active() noexcept { return tLoading; }
