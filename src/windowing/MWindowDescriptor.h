#pragma once
// The system side of a top-level window, attached to its root control under
// "W3WD" (owned): the backend window, the back buffer every control is drawn
// into, and the state the desktop does not keep for us (the emulated
// maximized state with the rectangle before it, the host window of an
// embedded editor). The descriptor itself is the window's drawer: a bitmap
// drawer whose target is the back buffer.
//
// Deleting a descriptor frees the back buffer only; DestroyWindow destroys
// the backend window before.
//
// Threads: GUI thread.

#include "foundation/MAttachedDataTable.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MRect.h"

#include <cstdint>

class MControlBase;

class MWindowDescriptor : public MDrawerToMBitmap {
 public:
  static constexpr uint32_t kKey = MakeAttachedDataKey("W3WD");

  MWindowDescriptor() noexcept : MDrawerToMBitmap(nullptr) { target_ = &backBuffer; }
  ~MWindowDescriptor() override;

  // The descriptor attached to the control (not to its root); null without.
  static MWindowDescriptor* Of(const MControlBase& control) noexcept;

  MBitmap backBuffer;
  uint64_t window = 0;  // 0: not created (or refused by the desktop)
  uint64_t host = 0;    // the host window we are embedded in; 0 free-standing
  MRect savedRect = MRect::Empty();
  bool maximized = false;
  // Shown and not hidden since; hiding a window that is not shown changes
  // nothing.
  bool shown = false;
  // Parts invalidated "now" and not painted yet, window client coordinates
  // (inclusive); UpdateWindow paints them at once.
  MRect invalid = MRect::Empty();
};
