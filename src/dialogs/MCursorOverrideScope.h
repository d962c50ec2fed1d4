#pragma once
// Clears the GUI context's cursor override for the life of a modal window,
// so that a busy cursor set by the caller does not stay over it, and puts
// the caller's back when the window is gone, however the call ends.
//
// Threads: GUI thread.

#include "controls/core/MControl.h"
#include "windowing/MWindows.h"

#include <cstdint>

class MCursorOverrideScope {
 public:
  MCursorOverrideScope() {
    if (MWindows* context = MWindows::GetInstance()) saved_ = context->GetForcedCursor();
    RestoreCursorOverride(-1);
  }
  ~MCursorOverrideScope() {
    try {
      RestoreCursorOverride(saved_);
    } catch (...) {
      // The override itself is back before the cursor refresh can fail;
      // the next pointer move shows the right cursor.
    }
  }
  MCursorOverrideScope(const MCursorOverrideScope&) = delete;
  MCursorOverrideScope& operator=(const MCursorOverrideScope&) = delete;

 private:
  int32_t saved_ = -1;
};
