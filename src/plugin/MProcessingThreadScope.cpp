#include "plugin/MProcessingThreadScope.h"

namespace {

thread_local bool tProcessing = false;
thread_local bool tProcessed = false;

}  // namespace

MProcessingThreadScope::MProcessingThreadScope() noexcept : previous_(tProcessing) {
  tProcessing = true;
  tProcessed = true;
}

MProcessingThreadScope::~MProcessingThreadScope() { tProcessing = previous_; }

bool MProcessingThreadScope::Active() noexcept { return tProcessing; }

bool MProcessingThreadScope::Processed() noexcept { return tProcessed; }
