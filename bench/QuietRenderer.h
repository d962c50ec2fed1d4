#pragma once
// A renderer that draws nothing and lends every control the one drawer it
// holds, so a benchmark measures the control's own work and not recording.

#include "graphics/MDrawer.h"
#include "graphics/base/MRenderer.h"

template <class Drawer>
class QuietRenderer : public MRenderer {
 public:
  void SetOwner(void*) override {}
  void Reserved() override {}
  bool InvalidateRect(MControlBase&, const MRect&) override { return false; }
  void DrawControl(MControlBase&, const MRect&) override {}
  MDrawer* CreateDrawer(MControlBase&) override { return &drawer; }
  void ReleaseDrawer(MControlBase&, MDrawer*) override {}
  void UpdateBitmap(MBitmap&) override {}
  void CreateBitmap(MBitmap&, MVector2DT<int32_t>) override {}
  void OnControlHidden(MControlBase&) override {}
  void ReleaseControlBitmap(MControlBase&) override {}
  Drawer drawer;
};
