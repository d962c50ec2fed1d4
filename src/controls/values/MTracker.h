#pragma once
// The horizontal slider: a click puts the value under the pointer and the
// value follows while the button is held; Ctrl or the middle button drag
// relatively and finer. With a second value it edits an interval (left
// button the lower end, right button the upper end, Alt for keys and the
// wheel). The style may reserve a value box at its right end.
//
// Threads: GUI thread.

#include "controls/values/MControlValue.h"

class MTracker : public MControlValue {
 public:
  // Control type "tracker", the value box on, hover highlight, keeps its
  // natural height.
  MTracker(MControl* parent, const MString& id, MValue* value, bool ownsValue, MValue* secondValue = nullptr,
           bool ownsSecondValue = false);

  uint8_t GetPlasticDirections() override { return 1; }
  // Link with text entry on Shift or over the value box; hollow while
  // dragging, the arrow while tracking.
  MStdCursor GetCursor(int32_t x, int32_t y, MCursor*& custom) override;
  bool HandleEvent(const MInputEvent& event) override;
  void CollectHelpItems(MXMLItem& help) override;
  bool HasHelpPage() override { return true; }

  // The style's value box (control coordinates), empty without one.
  MRect GetValueBox();

 private:
  bool InValueBox(int32_t x, int32_t y);
  double PositionAt(int32_t x);
};
