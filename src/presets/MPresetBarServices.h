#pragma once
// What a preset manager of type T needs of the window system for its
// preset bar: the caption buttons, their click handlers, the preset window
// and the preset menu. The preset editor installs the table of a type
// (InstallPresetBar<T>) before an editor of that type is made; while none
// is installed the bar is not built and its clicks do nothing.
//
// Threads: GUI thread, except Installed(), which any thread may read.
//
// The buttons go back to the manager as MOpaquePointer, handed as the
// caption buttons they are (MCaptionButton*); the clicks come with the
// manager's own click record.

#include "foundation/MOpaquePointer.h"
#include "foundation/MString.h"
#include "foundation/threads/MEvent.h"

#include <atomic>

class MObject;
template <class T>
class MPresetManagerT;

template <class T>
struct MPresetBarServices {
  using Manager = MPresetManagerT<T>;
  using ClickParams = typename Manager::CaptionClickParams;

  MOpaquePointer (*createPresetButtons)(Manager& manager, MObject& host, bool withCaptionAndArrows, bool openMenu);
  MOpaquePointer (*createRandomButton)(Manager& manager, MObject& host);
  void (*onPresetsButton)(Manager& manager, ClickParams& params);
  void (*onPresetMenuButton)(Manager& manager, ClickParams& params);
  void (*onStepButton)(Manager& manager, ClickParams& params, int32_t step);
  void (*showPresetWindow)(Manager& manager, MObject* control);
  bool (*showPresetMenu)(Manager& manager, MObject* anchor, const MString& firstDescription,
                         const MString& secondDescription);

  static std::atomic<const MPresetBarServices*>& Installed() {
    static std::atomic<const MPresetBarServices*> services{nullptr};
    return services;
  }
  static const MPresetBarServices* Get() { return Installed().load(std::memory_order_acquire); }
};
