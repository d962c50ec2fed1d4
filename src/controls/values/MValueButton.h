#pragma once
// The value shown as text in a small field with a value bar under it: it
// drags like a knob, opens the value menu when the value has few choices,
// can step through the choices on clicks and opens the text entry on a
// double click. Also the functions that make a value control with its
// caption in the parent's layout.
//
// Threads: GUI thread.

#include "controls/values/MControlValue.h"

class MValueButton : public MControlValue {
 public:
  // Control type "edit"; menu mode for 1 to 19 choices; value bar at 50.
  MValueButton(MControl* parent, const MString& id, MValue* value, bool ownsValue);

  uint8_t GetPlasticDirections() override { return 1; }
  // Link in menu or click-step mode or with text entry on Shift, else the
  // drag cursor.
  MStdCursor GetCursor(int32_t x, int32_t y, MCursor*& custom) override;
  bool HandleEvent(const MInputEvent& event) override;
  void CollectHelpItems(MXMLItem& help) override;
  bool HasHelpPage() override { return true; }

  // The cyclic step: from the choice nearest to the position by `delta`,
  // wrapping at both ends. Hides the base's StepValue by design.
  bool StepValue(int32_t delta);
};

// Kind 0 a tracker, 1 a knob showing the caption itself (spanning two grid
// columns and leaving the next cell empty), 2 a value button; the tracker
// and the value button get the caption as a labelled row. Another kind
// makes nothing (null).
MControlValue* CreateValueControl(MControl& parent, int32_t kind, const MContentRef& caption, const MString& id,
                                  MValue* value, bool ownsValue);
// Kinds 0 and 1 a tracker, 2 a value button; else nothing.
MControlValue* CreateTrackerOrValueButton(MControl& parent, int32_t kind, const MContentRef& caption, const MString& id,
                                          MValue* value, bool ownsValue);
