#pragma once
// How a style paints the control tree: it records the parts of controls that
// wait to be redrawn, redraws them into the window's image and hands out
// drawers for measuring. Every style owns one renderer; the bitmap renderer
// of the graphics core implements it.
//
// Threads: InvalidateRect may come from any thread, its callers holding the
// global invalidation lock; everything else runs on the GUI thread.

#include "foundation/MVector2DT.h"
#include "graphics/MRect.h"

#include <cstdint>

class MBitmap;
class MControlBase;
class MDrawer;

class MRenderer {
 public:
  // The style deletes its renderer through this interface.
  virtual ~MRenderer() = default;

  // A value of the owner (the GUI context); the renderer need not read it.
  virtual void SetOwner(void* owner) = 0;
  // Reserved hook; renderers may do nothing.
  virtual void Reserved() = 0;
  // Control coordinates. False when nothing new had to be recorded.
  virtual bool InvalidateRect(MControlBase& control, const MRect& rect) = 0;
  // Redraws that part of the control (control coordinates) into the
  // window's image.
  virtual void DrawControl(MControlBase& control, const MRect& rect) = 0;
  // A drawer without target bitmap, for measuring and style questions only;
  // give it back with ReleaseDrawer.
  virtual MDrawer* CreateDrawer(MControlBase& control) = 0;
  virtual void ReleaseDrawer(MControlBase& control, MDrawer* drawer) = 0;
  // A bitmap's pixels changed.
  virtual void UpdateBitmap(MBitmap& bitmap) = 0;
  virtual void CreateBitmap(MBitmap& bitmap, MVector2DT<int32_t> size) = 0;
  // The control stopped being shown (hidden, or its window closed).
  virtual void OnControlHidden(MControlBase& control) = 0;
  // Releases the control's own image, if any; the next DrawControl makes a
  // fresh one.
  virtual void ReleaseControlBitmap(MControlBase& control) = 0;

 protected:
  MRenderer() = default;
  MRenderer(const MRenderer&) = default;
  MRenderer& operator=(const MRenderer&) = default;
};
