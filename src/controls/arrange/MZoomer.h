#pragma once
// A view (start and size, as reals) onto a range of reals, shown as the
// thumb of a scroll bar with a fixed resolution of 2^30 and changed with
// zoom-in, zoom-out and whole-range buttons. An owner (a graph editor axis)
// links its own start and end values and a control to repaint.
//
// Threads: GUI thread; the view operations take the root's window lock
// exclusively, the help and the saved state take it shared.

#include "controls/core/MControl.h"

#include <cstdint>

class MButton;
class MScrollBar;

class MZoomer : public MControl {
 public:
  // Scroll-bar units of the whole range (2^30 - 1).
  static constexpr int32_t kUnits = 1073741823;
  // Bits of the full constructor's button set.
  static constexpr uint8_t kZoomInButton = 1;
  static constexpr uint8_t kZoomOutButton = 2;
  static constexpr uint8_t kZoomDefaultButton = 4;

  // The XML loader's zoomer: 0..1, the whole range shown, minimum page 0.1,
  // no children until LoadFromXML.
  MZoomer(MControl* parent, const MString& id);
  // Orientation 1 horizontal, 2 vertical; only the buttons whose bit is set.
  MZoomer(MControl* parent, const MString& id, int32_t orientation, double minimum, double maximum, uint8_t buttons,
          double minimumPage);

  // "vertical" (absent: vertical), "mmin", "mmax", "minpagesize",
  // "pagesize", "position" (reals in the C locale), then the scroll bar and
  // all three buttons.
  void LoadFromXML(MXMLItem& item) override;
  void CollectHelpItems(MXMLItem& help) override;
  bool HasHelpPage() override { return true; }
  // "mmin", "mmax", "pos" (view start), "pagesize" (view size), twelve
  // significant digits.
  bool SaveState(MXMLItem& item) override;
  void LoadState(MXMLItem& item) override;

  // Stores the range and the view, then Update.
  void SetRange(double minimum, double maximum, double start, double page, bool notify);
  // Clamps the view into the range and shows it on the bar and the buttons;
  // writes the linked values; with notify posts the change notification and
  // repaints the linked control.
  void Update(bool notify);
  using MControl::Update;
  // Both keep the view's centre.
  void ZoomIn(bool notify);
  void ZoomOut(bool notify);
  // Both keep `point` at the same place of the view.
  void ZoomInAt(double point, bool notify);
  void ZoomOutAt(double point, bool notify);
  // The view becomes the ratio of the range, around the same centre.
  void SetZoomRatio(double ratio, bool notify);
  // The view's start or size, then Update; a value equal to the current
  // one changes nothing and posts nothing.
  void SetPageStart(double value, bool notify);
  void SetPageSize(double value, bool notify);
  // The scroll bar one line step back or forward; the bar's own change
  // notification (with notify) then moves the view.
  void ScrollBackward(bool notify);
  void ScrollForward(bool notify);

  // Handlers of the buttons and the bar.
  void OnZoomIn(MOnClickParams& params);
  void OnZoomOut(MOnClickParams& params);
  void OnZoomDefault(MOnClickParams& params);
  void OnScroll(MOnNotifyParams& params);

  MScrollBar* scrollBar = nullptr;
  // The buttons; null where the full constructor was not asked for one.
  MButton* zoomInButton = nullptr;
  MButton* zoomOutButton = nullptr;
  MButton* zoomDefaultButton = nullptr;
  double minimum = 0.0;
  double maximum = 1.0;
  double minimumPage = 0.1;
  double start = 0.0;
  double page = 1.0;
  // Not owned; set by the owner.
  double* linkedStart = nullptr;
  double* linkedEnd = nullptr;
  MControl* linkedViewControl = nullptr;  // repainted after notified updates
  double zoomFactor = 0.8;
  double stepFraction = 0.15;

 private:
  void InitZoomer();
  void CreateChildren(int32_t orientation, uint8_t buttons);
  MButton* CreateButton(const char* id, MStdIcon icon, void (MZoomer::*handler)(MOnClickParams&), bool horizontal);
};
