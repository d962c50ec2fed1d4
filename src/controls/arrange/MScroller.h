#pragma once
// A container that shows a larger content panel through its client area and
// scrolls it with a horizontal and a vertical scroll bar, each shown or
// hidden on its own. The bars sit in a corner layout (horizontal bar at the
// bottom, vertical bar at the right); the panel "container" holds the
// scrolled controls and its minimal size is the content size.
//
// Threads: GUI thread; the layout pass holds the root's window lock.

#include "controls/content/MPanel.h"
#include "controls/core/MControl.h"

#include <cstdint>

class MScrollBar;

class MScroller : public MControl {
 public:
  // Bars bit 0: the horizontal bar is shown, bit 1: the vertical one.
  MScroller(MControl* parent, const MString& id, uint8_t scrollBars, MControlType type);

  // "hscrollbar" and "vscrollbar": non-zero shows the bar, zero hides it.
  void LoadFromXML(MXMLItem& item) override;
  // Along an axis whose bar is hidden the container's minimal length;
  // along an axis with a shown bar the given length stays.
  void GetContentSize(int32_t& width, int32_t& height) override;
  // The bars' ranges from the view and the container's minimal size, and the
  // container moved by the positions.
  void UpdateStyle() override;
  // The container's minimal size again, then the scroller updated.
  void Refresh() override;
  // The wheel scrolls the vertical bar, shown or not.
  bool HandleEvent(const MInputEvent& event) override;
  // The window around it may grow in width and height.
  uint8_t GetPlasticDirections() override { return 3; }

  MScrollBar* GetVerticalBar() const noexcept { return verticalBar; }
  MScrollBar* GetHorizontalBar() const noexcept { return horizontalBar; }
  MContainer* GetContainer() const noexcept { return container; }

  MScrollBar* verticalBar = nullptr;
  MScrollBar* horizontalBar = nullptr;
  MContainer* container = nullptr;

 private:
  void OnBarChanged(MOnNotifyParams& params);
};
