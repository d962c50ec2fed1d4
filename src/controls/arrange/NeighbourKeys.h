#pragma once
// Left and Right in a one-of-n choice (the tab set's tabs, the selector's
// cells): the previous or the next item, none past either end. Both keys are
// consumed, also at the ends, and so are their releases; Up and Down are left
// to the default handling.
//
// Threads: GUI thread.

#include "controls/core/MControl.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/base/MInputEvent.h"
#include "graphics/base/MVirtualKeys.h"
#include "values/MValue.h"

#include <cstdint>

// The item the key selects from `current` among `count`; -1 past either end
// and for any other key.
inline int32_t GetNeighbourIndex(uint32_t key, int32_t current, int32_t count) noexcept {
  if (key == kKeyLeft && current > 0) return current - 1;
  if (key == kKeyRight && current < count - 1) return current + 1;
  return -1;
}

// Whether the event is a press or release of Left or Right, and so handled.
// The selection and count() are read under the control's window lock
// (shared); select(index) runs after it, only when there is a neighbour.
template <class Count, class Select>
bool HandleNeighbourKeys(MControl& control, const MInputEvent& event, const MValueLink<int32_t>& selection, Count count,
                         Select select) {
  if (event.type != kInputKeyDown && event.type != kInputKeyUp) return false;
  if (event.key != kKeyLeft && event.key != kKeyRight) return false;
  if (event.type == kInputKeyUp) return true;
  int32_t next = -1;
  {
    MSynchronizationGuard guard(control.GetWindowLock(), MERWLock::kShared);
    next = GetNeighbourIndex(event.key, *selection.target, count());
  }
  if (next >= 0) select(next);
  return true;
}
