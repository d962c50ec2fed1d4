#include "graphics/MDrawerUsingStyle.h"

#include "graphics/base/MRenderer.h"

template class MDrawerUsingStyle<MDrawerToMBitmap>;

MScopedControlDrawer::MScopedControlDrawer(MControlBase& control) : control_(&control) {
  MStyle* style = control.GetStyle();
  MRenderer* renderer = style != nullptr ? style->GetRenderer(control) : nullptr;
  if (renderer != nullptr) drawer_ = renderer->CreateDrawer(control);
}

MScopedControlDrawer::~MScopedControlDrawer() {
  if (drawer_ == nullptr) return;
  // The style is looked up again: the control may have moved meanwhile.
  MStyle* style = control_->GetStyle();
  MRenderer* renderer = style != nullptr ? style->GetRenderer(*control_) : nullptr;
  if (renderer != nullptr) {
    renderer->ReleaseDrawer(*control_, drawer_);
  } else {
    // No renderer to hand it back to: it would leak.
    delete drawer_;
  }
}
