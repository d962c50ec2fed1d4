#pragma once
// The viewer shows one shared content (plain or rich text, usually a help
// page) in a vertically scrolling area and can size itself to it, keeping
// its shape near that of the screen; the viewer window puts one viewer
// above an OK row in a top-level window.
//
// Locks: the window lock is taken exclusively while client controls are
// set.
//
// Threads: GUI thread.

#include "controls/arrange/MScroller.h"
#include "controls/content/MPanel.h"
#include "controls/core/MOkCancelButtonBar.h"
#include "foundation/MString.h"
#include "values/MContentRef.h"

#include <cmath>
#include <cstdint>
#include <optional>

class MStaticMultiLine;

// The viewer with its content. It keeps the scroller's operations.
class MViewer : public MScroller {
 public:
  // A vertical bar only, borders of 10 all round, and the content in the
  // plastic multi-line static "static" (minimal client width 200). With
  // autoSize the minimal client size of both becomes the content's size
  // shaped after half the work area of the monitor that holds the viewer
  // now (ComputeAutoSize); it is not computed again later. The content is
  // shared, never changed.
  MViewer(MControl* parent, const MString& id, const MContentRef& content, bool autoSize);

  // The auto size for a content of natural size (width, height), with
  // H and V half the work area's width and height, and `heightForWidth`
  // answering the wrapped height and the width the wrapped text uses:
  // wider than H it wraps to H and, taller then than V, takes (used, V);
  // otherwise the width becomes that of the same area in the half work
  // area's aspect, at least H / 4, and the text is wrapped to it. V > 0.
  template <class HeightForWidth>
  static MControlBase::Point ComputeAutoSize(int32_t width, int32_t height, int32_t halfWidth, int32_t halfHeight,
                                             HeightForWidth heightForWidth);

  MStaticMultiLine* content = nullptr;  // "static", a child of the container
};

class MViewerWindow : public MWindow {
 public:
  // A top-level window over the owner (null: none) with the auto-sized
  // viewer "viewer" as client control and an OK row. An empty title gives
  // "Information"; applicationWindow false makes a tool window. The
  // creator shows and destroys it.
  MViewerWindow(MControl* owner, const MString& id, const MContentRef& content, const MString& title,
                bool applicationWindow);

  MViewer* viewer = nullptr;
  std::optional<MOkCancelButtonBar> buttons;  // OK alone

 protected:
  // Home, End, Page Up and Page Down scroll the page wherever the focus is.
  bool PreHandleEvent(MControl* child, const MInputEvent& event) override;
};

template <class HeightForWidth>
MControlBase::Point MViewer::ComputeAutoSize(int32_t w, int32_t h, int32_t H, int32_t V,
                                             HeightForWidth heightForWidth) {
  if (w > H) {
    int32_t used = 0;
    h = heightForWidth(H, used);
    w = used;
    if (h > V) return {w, V};
  }
  int32_t shaped = int32_t(std::sqrt(double(w) * double(h) * double(H) / double(V)));
  if (shaped < H / 4) shaped = H / 4;
  int32_t used = 0;
  const int32_t shapedHeight = heightForWidth(shaped, used);
  return {used, shapedHeight};
}
