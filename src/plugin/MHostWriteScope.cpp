/*
 * Keeps a per-thread flag that a scope sets and later puts back, so scopes nest.
 */
#include "plugin/MHostWriteScope.h"

namespace {

thread_local bool tWriting = false;

}  // namespace

MHostWriteScope::MHostWriteScope() noexcept : previous_(tWriting) { tWriting = true; }

MHostWriteScope::~MHostWriteScope() { tWriting = previous_; }

bool MHostWriteScope::Active() noexcept { return tWriting; }
