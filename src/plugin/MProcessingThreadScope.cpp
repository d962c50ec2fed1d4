#include "plugin/MProcessingThreadScope.h"

namespace {

// One thread-local record: a library's thread-local is looked up per use.
struct ThreadState {
  bool processing = false;
  bool processed = false;
};
thread_local ThreadState tState;

}  // namespace

MProcessingThreadScope::MProcessingThreadScope() noexcept {
  ThreadState& state = tState;
  processing_ = &state.processing;
  previous_ = state.processing;
  state.processing = true;
  state.processed = true;
}

bool MProcessingThreadScope::Active() noexcept { return tState.processing; }

bool MProcessingThreadScope::Processed() noexcept { return tState.processed; }
