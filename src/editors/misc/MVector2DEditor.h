#pragma once
// A small control that edits a direction: a vector of doubles kept at unit
// length (or (0, 0)), drawn as a circle with a line from its centre. A left
// press or drag points the vector from the centre towards the mouse, in
// screen orientation (a positive y points down).
//
// Threads: GUI thread, under the root window lock (exclusive for writes,
// shared for help; the lock is re-entrant for its owner).

#include "controls/core/MControl.h"
#include "foundation/MVector2DT.h"
#include "values/MValue.h"

#include <cstdint>

class MDrawer;
class MXMLItem;

class MVector2DEditor : public MControl {
 public:
  using Vector = MVector2DT<double>;
  // Components closer than this count as equal.
  static constexpr double kEqualTolerance = 1e-50;

  // `vector`: an outside vector is edited in place; a carried one is copied
  // into the editor's own vector. Not normalised here.
  MVector2DEditor(MControl* parent, const MString& id, const MValueLink<Vector>& vector);

  // The control's attributes, then "value" ("x,y" or "x;y") when present.
  void LoadFromXML(MXMLItem& item) override;
  // 64 x 64 scaled by the style.
  void GetContentSize(int32_t& width, int32_t& height) override;
  // Reads the vector without taking the lock.
  void DrawContent(MDrawer& drawer) override;
  void CollectHelpItems(MXMLItem& help) override;
  bool HasHelpPage() override { return true; }
  // Left press and drags while pressed set the vector from the position.
  bool HandleEvent(const MInputEvent& event) override;
  // The control's state, then "x" and "y" with 12 digits.
  bool SaveState(MXMLItem& item) override;
  // The control's state, then "x" and "y"; a missing one keeps the current
  // component (as its 6-digit text), and the result is normalised again.
  void LoadState(MXMLItem& item) override;

  // Takes the reference (MValueLink rules); only when the vector in use or
  // its value changed is it normalised in place and repainted. Posts
  // nothing.
  void SetVector(const MValueLink<Vector>& vector);
  // The direction from the content centre towards (px, py), window
  // coordinates; (0, 0) at the exact centre. Always written, then posted.
  void SetFromPosition(int32_t px, int32_t py);
  Vector GetVector() const noexcept { return *vectorLink.target; }

  MValueLink<Vector> vectorLink;

 private:
  // The content centre and the circle's radius, in control coordinates.
  void Geometry(int32_t& cx, int32_t& cy, int32_t& radius) const noexcept;
};
