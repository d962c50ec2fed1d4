#pragma once
// An integer range control: a position inside [minimum, maximum] (both ends
// included) with a page, the part shown at once, and a step. The control
// type says the orientation (hscrollbar or vscrollbar); the picture, the
// arrow-button sizes and what a press or a drag does come from the style's
// scroll-bar slots.
//
// Threads: GUI thread; changes take the root's window lock exclusively and
// the change notification is posted, so owners never run inside it.

#include "controls/core/MControl.h"

#include <cstdint>

class MScrollBar : public MControl {
 public:
  // Orientation 1 horizontal, anything else vertical. The position is
  // clamped into the range; the page is kept as given (SetRange clamps it).
  MScrollBar(MControl* parent, const MString& id, int32_t orientation, int32_t minimum, int32_t maximum,
             int32_t position, int32_t pageSize, int32_t step);

  // "vertical" (absent: vertical), "mmin", "mmax", "pagesize", "increase",
  // "position": stored as read, unclamped, without repaint or notification.
  void LoadFromXML(MXMLItem& item) override;
  // Presses, releases and moves with the button held go to the style's
  // scroll-bar slot; the wheel and the paging keys move the position.
  bool HandleEvent(const MInputEvent& event) override;
  MStdCursor GetCursor(int32_t x, int32_t y, MCursor*& custom) override;
  // "mmin", "mmax", "pos", "pagesize" as decimal integers.
  bool SaveState(MXMLItem& item) override;
  void LoadState(MXMLItem& item) override;

  // The page is cut into 0..range, the position into [minimum, maximum -
  // page + 1]; enabled exactly when minimum + page <= maximum.
  void SetRange(int32_t minimum, int32_t maximum, int32_t position, int32_t pageSize, bool notify);
  // Clamped like SetRange; repaints and notifies only on a change.
  void SetPosition(int32_t position, bool notify);
  void LineUp(bool notify);
  void LineDown(bool notify);
  void PageUp(bool notify);
  void PageDown(bool notify);
  void Home(bool notify);
  void End(bool notify);
  // 0..100 with page 100, then disabled (the focus moves on).
  void Reset(bool notify);
  // 1: horizontal, stretching along x only; else vertical. Takes the
  // style's default size and clears the minimal size.
  void SetOrientation(int32_t orientation);
  bool IsHorizontal() const noexcept { return controlType == MControlType::HScrollBar; }

  // The style's press, release and drag logic with arrows of `arrowSize`
  // pixels: a press on an arrow steps, on the track pages, on the thumb
  // starts the drag; a move steps or pages likewise, or drags the thumb;
  // the release only ends a drag. Answers 1.
  int32_t HandleMouse(int32_t arrowSize, const MInputEvent& event);
  // Thumb start and end (pixels along the bar) from position and page,
  // at least `minimalLength` long and kept inside the track.
  void UpdateThumb(int32_t arrowSize, int32_t minimalLength);
  // The cursor over a point (control coordinates): move while dragging,
  // link over an arrow, arrow over the track, move over the thumb.
  MStdCursor GetCursorAt(int32_t arrowSize, int32_t x, int32_t y) const;
  // The bar's length along its direction.
  int32_t GetLength() const noexcept { return IsHorizontal() ? GetCurrentWidth() : GetCurrentHeight(); }

  int32_t GetPosition() const noexcept { return scrollPosition; }
  int32_t GetPageSize() const noexcept { return pageSize; }
  int32_t GetMinimum() const noexcept { return minimum; }
  int32_t GetMaximum() const noexcept { return maximum; }
  int32_t GetStep() const noexcept { return step; }
  void SetStep(int32_t value) noexcept { step = value; }

  // The first unit of the page (the control's place is MControlBase's
  // position).
  int32_t scrollPosition = 0;
  int32_t pageSize = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t step = 0;
  // Pixels along the bar (inclusive), written by the style when it draws.
  int32_t thumbStart = 0;
  int32_t thumbEnd = 0;
  int32_t grabOffset = -1;  // -1: the thumb is not held
  int32_t dragging = 0;

 private:
  // The clamped position for a wide request (moves never overflow).
  int32_t Clamp(int64_t wanted) const noexcept;
  void MoveBy(int64_t delta, bool notify);
};
