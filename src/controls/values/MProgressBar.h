#pragma once
// A bar filled from the left up to the position of a range of doubles, with
// the position written over it as a whole percentage. It takes no input.
//
// Locks: the position is written by the code that reports progress and read
// by painting, both under the root's window lock.
//
// Threads: GUI thread.

#include "controls/core/MControl.h"

#include <cstdint>

class MProgressBar : public MControl {
 public:
  // Range 0 to 100, position 0; control type "progressbar", no tab stop,
  // the parent's cursor, keeps its natural height in a column.
  MProgressBar(MControl* parent, const MString& id);

  // The control's properties, then "mmin", "mmax" and "value"; a missing
  // attribute leaves its field.
  void LoadFromXML(MXMLItem& item) override;
  uint8_t GetPlasticDirections() override { return 1; }
  // The percentage, centred in the client rectangle.
  void DrawContent(MDrawer& drawer) override;
  void CollectHelpItems(MXMLItem& help) override;
  bool HasHelpPage() override { return true; }

  // (position - minimum) / (maximum - minimum), 1 for an empty range; not
  // limited to 0..1.
  double GetRelativePosition(double position);
  // The relative position of the current position.
  double GetPosition();
  // Repaints only the strip between the old and the new end of the bar
  // while the shown percentage stays, else the whole bar.
  void SetPosition(double position);
  // The percentage text of a relative position, rounded half up ("42%").
  static MString FormatPercent(double relative);

  double minimum = 0.0;
  double maximum = 100.0;
  double value = 0.0;  // the current position
};
