#include "plugin/MProcessingThreadScope.h"

namespace {

thread_local bool tProcessing = false;

}  // namespace

MProcessingThreadScope::MProcessingThreadScope() noexcept : previous_(tProcessing) { tProcessing = true; }

MProcessingThreadScope::~MProcessingThreadScope() { tProcessing = previous_; }

bool MProcessingThreadScope::Active() noexcept { return tProcessing; }
