#pragma once
// The renderer of the textured style: every control that is not of type
// `empty` keeps an image of its own size (attached under "MBCP"), drawn
// over a copy of its nearest drawing ancestor's image and then copied into
// the window's back buffer, so the window image is the composition of all
// images. Invalidating an `empty` control hands its part to the nearest
// drawing ancestor.
//
// Threads: InvalidateRect from any thread under the render lock held by
// the caller; the rest on the painting (GUI) thread. It takes no lock.

#include "foundation/MAttachedDataTable.h"
#include "graphics/base/MRenderer.h"

#include <cstdint>

class MRenderer_MBitmap : public MRenderer {
 public:
  static constexpr uint32_t kImageKey = MakeAttachedDataKey("MBCP");

  MRenderer_MBitmap(bool nativeDrawers = false, bool clearRoot = true) noexcept
      : nativeDrawers_(nativeDrawers), clearRoot_(clearRoot) {}

  void SetOwner(void* owner) override { owner_ = owner; }
  void Reserved() override {}
  bool InvalidateRect(MControlBase& control, const MRect& rect) override;
  void DrawControl(MControlBase& control, const MRect& rect) override;
  MDrawer* CreateDrawer(MControlBase& control) override;
  void ReleaseDrawer(MControlBase& control, MDrawer* drawer) override;
  void UpdateBitmap(MBitmap& bitmap) override;
  void CreateBitmap(MBitmap& bitmap, MVector2DT<int32_t> size) override;
  void OnControlHidden(MControlBase& control) override { ReleaseControlBitmap(control); }
  void ReleaseControlBitmap(MControlBase& control) override;

  // The control's image, or null before its first DrawControl.
  static MBitmap* GetImage(MControlBase& control) noexcept;

 protected:
  // DrawControl's drawing step: the control's background and content into
  // its image (over the ancestor's copy), clipped to rect.
  virtual void PaintControl(MControlBase& control, MBitmap& image, const MRect& rect);

 private:
  void* owner_ = nullptr;
  bool nativeDrawers_;
  bool clearRoot_;
};
