#pragma once
// A native drawing context: a memory context over a system bitmap, or a
// window's context over the surface the window backend supplies. Drawing
// uses the selected pen and brush and stays inside the clip region.
// Every call that the native layer refuses throws "GDI operation error."
// (code 768).

#include "foundation/MVector2DT.h"
#include "graphics/native/MNativeObject.h"
#include "graphics/native/MSysBitmap.h"

#include <cstdint>

class MNativeDC : public MNativePreObject {
 public:
  // No record: not initialized.
  MNativeDC() noexcept = default;
  // Wraps a context handle; with owns = false the handle is never released.
  MNativeDC(vellisant::platform::native_context* handle, bool owns);
  MNativeDC(const MNativeDC&) noexcept = default;
  MNativeDC& operator=(const MNativeDC&) = default;
  ~MNativeDC() override;

  // A new memory context. Throws "Could not create device context
  // compatible with desktop.".
  void CreateForDesktop();
  // A new memory context compatible with another. Throws "Could not close a
  // device context.".
  void CreateCompatible(const MNativeDC& other);
  // The context of a window. Throws "Could create device context for a
  // window.".
  void GetWindowDC(void* window);

  // Selects the object, remembering in the object's record what it
  // replaced. Throws "Not initialized GDI object specified to select." for
  // an object without record or handle.
  void SelectObjectChecked(MNativePreObject& object);
  // Puts back what the object replaced when it was selected; nothing for an
  // object never selected. Throws for an object without record.
  void SelectObject(MNativePreObject& object);
  // Throws "Not initialized clipping region specified to select." for a
  // region without record or handle.
  void SelectClipRegion(const MNativeRegion& region);

  void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ellipseWidth, int32_t ellipseHeight);
  void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // The points as they are (no edge adjustment).
  void Polygon(const MVector2DT<int32_t>* points, int32_t count);
  void DrawFocusRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Sizes, not corners, passed on unchanged.
  void BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const MNativeDC& source, int32_t sx, int32_t sy,
              uint32_t operation);
  void StretchBlt(int32_t x, int32_t y, int32_t width, int32_t height, const MNativeDC& source, int32_t sx, int32_t sy,
                  int32_t swidth, int32_t sheight, uint32_t operation);
  // Corners, inclusive. Nothing for a reversed destination. With perPixel
  // the source holds premultiplied colours.
  void AlphaBlend(int32_t left, int32_t top, int32_t right, int32_t bottom, const MNativeDC& source, int32_t sleft,
                  int32_t stop, int32_t sright, int32_t sbottom, uint8_t alpha, bool perPixel);
  // Tiles the source rectangle over the destination from its top-left
  // corner; the last column and row take the top-left part of the source.
  // A source under one pixel wide or high draws nothing.
  void AlphaBlendTiled(int32_t left, int32_t top, int32_t right, int32_t bottom, const MNativeDC& source, int32_t sleft,
                       int32_t stop, int32_t sright, int32_t sbottom, uint8_t alpha, bool perPixel);

  // A memory context with the system bitmap selected (what it replaced is
  // kept in the bitmap's record) and, when the bitmap's clip is not the
  // whole bitmap, that clip as its clip region. Callers select the bitmap
  // back with SelectObject before the context goes.
  static MNativeDC CreateMemoryDC(MSysBitmap& bitmap);

  vellisant::platform::native_context* GetContext() const noexcept {
    return static_cast<vellisant::platform::native_context*>(GetHandle());
  }

 protected:
  void ReleaseHandle(MNativeHandleRecord& record) noexcept override;
};
