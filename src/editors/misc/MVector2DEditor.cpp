/*
 * Edits a direction through a link that points either at the editor's own vector or at one
 * outside. Code, descriptions and saved states enter through SetVector, which normalises and
 * repaints only on a change; the mouse enters through SetFromPosition, which computes a unit
 * vector itself and also notifies. Both write through the link's target, so a linked outside
 * vector changes at once. Drawing reads the same target and scales it by the circle's radius.
 */
#include "editors/misc/MVector2DEditor.h"

#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "graphics/base/MInputEvent.h"
#include "graphics/base/MStyle.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr int32_t kContentSize = 64;
constexpr int32_t kCentreDotRadius = 3;

bool Differs(const MVector2DT<double>& a, const MVector2DT<double>& b) noexcept {
  // Written as a negated "less than" so that a NaN component counts as different. With so small a
  // tolerance, ordinary values such as 0.6 must match exactly.
  return !(std::fabs(a.x - b.x) < MVector2DEditor::kEqualTolerance) ||
         !(std::fabs(a.y - b.y) < MVector2DEditor::kEqualTolerance);
}

// In place; (0, 0) stays. hypot keeps very large components from
// overflowing to a zero vector.
void Normalise(MVector2DT<double>& v) noexcept {
  if (v.x == 0 && v.y == 0) return;
  const double length = std::hypot(v.x, v.y);
  // The negated test also stops a NaN length. Otherwise (3, 4) has length 5 and becomes (0.6,
  // 0.8).
  if (!(length > 0) || !std::isfinite(length)) return;
  v.x /= length;
  v.y /= length;
}

bool IsFinite(const MVector2DT<double>& v) noexcept { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

MVector2DEditor::MVector2DEditor(MControl* parent, const MString& id, const MValueLink<Vector>& vector)
    : MControl(parent, id), vectorLink(vector) {
  controlType = MControlType::Control;
  flags.tabstop = true;
  layoutRatio = {0, 0};
}

// --- the vector -----------------------------------------------------------------------------

void MVector2DEditor::SetVector(const MValueLink<Vector>& vector) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  bool changed = false;
  // An outside vector is adopted by address: passing the same address again is no change, even if
  // its contents were altered meanwhile.
  if (!vector.IsPrivate()) {
    vectorLink.hasValue = true;
    changed = vectorLink.target != vector.target;
    vectorLink.target = vector.target;
  } else if (vector.hasValue) {
    vectorLink.hasValue = true;
    // A carried value is written into whichever vector is in use, so an outside link stays in
    // place. The comparison is with the stored unit vector, so setting (3, 4) twice counts as a
    // change both times.
    if (Differs(*vectorLink.target, vector.value)) {
      *vectorLink.target = vector.value;
      changed = true;
    }
  } else if (!vectorLink.IsPrivate()) {
    // A private link without a value detaches from the outside vector and returns to the editor's
    // own one, whatever it last held.
    vectorLink.target = &vectorLink.value;
    changed = true;
  }
  if (!changed) return;
  Normalise(*vectorLink.target);
  Invalidate();
}

void MVector2DEditor::Geometry(int32_t& cx, int32_t& cy, int32_t& radius) const noexcept {
  const MRect& r = contentRect;
  // Edges are inclusive: a content of 0 to 63 is 64 wide, giving centre 31 and radius 32.
  cx = (r.left + r.right) / 2;
  cy = (r.top + r.bottom) / 2;
  radius = std::min(r.right - r.left + 1, r.bottom - r.top + 1) / 2;
}

void MVector2DEditor::SetFromPosition(int32_t px, int32_t py) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    int32_t cx = 0, cy = 0, radius = 0;
    Geometry(cx, cy, radius);
    // The mouse comes in window coordinates while Geometry works in the control's, so the
    // control's position is subtracted first.
    double dx = double(px - windowPosition.x - cx);
    double dy = double(py - windowPosition.y - cy);
    const double square = dx * dx + dy * dy;
    // Guards the division at the exact centre. A press 30 right and 40 below has length 50 and
    // gives (0.6, 0.8).
    if (square != 0) {
      const double length = std::sqrt(square);
      dx /= length;
      dy /= length;
    }
    *vectorLink.target = {dx, dy};
    vectorLink.hasValue = true;
    Invalidate();
  }
  PostNotify();
}

// --- control operations ---------------------------------------------------------------------

void MVector2DEditor::LoadFromXML(MXMLItem& item) {
  MControl::LoadFromXML(item);
  if (!item.HasAttribute(MString("value"))) return;
  const Vector parsed = Vector::FromString(item.GetAttributeOrDefault(MString("value"), MString()));
  // "nan" or "inf" in a description would poison every later drawing.
  if (IsFinite(parsed)) SetVector(MValueLink<Vector>::Holding(parsed));
}

void MVector2DEditor::GetContentSize(int32_t& width, int32_t& height) {
  MStyle* style = GetStyle();
  width = style != nullptr ? style->ScaleX(kContentSize) : kContentSize;
  height = style != nullptr ? style->ScaleY(kContentSize) : kContentSize;
}

void MVector2DEditor::DrawContent(MDrawer& drawer) {
  const MColor line = drawer.GetColor(MStdColor::Shape);
  MColor circle = line;
  // Dims the circle and dot to about 47 percent of the line's alpha: 255 becomes 120, and 0 stays
  // 0.
  circle.alpha = uint8_t(((uint32_t(line.alpha) + 1) * 120) >> 8);
  int32_t cx = 0, cy = 0, radius = 0;
  Geometry(cx, cy, radius);
  drawer.FillCircle({cx, cy}, kCentreDotRadius, circle, MColorOp::Alphablend);
  drawer.Circle({cx, cy}, radius, circle, MColorOp::Alphablend);
  const Vector v = *vectorLink.target;
  // Truncated to whole pixels: centre 31, radius 32 and x 0.6 give 50.2, so 50. A (0, 0) vector
  // ends the line at the centre.
  const int32_t endX = int32_t(double(cx) + double(radius) * v.x);
  const int32_t endY = int32_t(double(cy) + double(radius) * v.y);
  drawer.MoveTo({cx, cy});
  drawer.LineTo({endX, endY}, line, MColorOp::Alphablend);
}

void MVector2DEditor::CollectHelpItems(MXMLItem& help) {
  MSynchronizationGuard guard(Lock(), kShared);
  // The parameter hides the member of the same name, so the control's own help text needs "this".
  if (!this->help.IsEmpty()) help.SetAttribute(MString("info"), TranslateText(this->help));
  static const char* const kLines[] = {
      "<control>Click/drag using left mouse button</control> to set the vector direction.",
  };
  AddKindHelp(help, "Vector editor", "Vector editor is a simple control used to specify a 2D vector.", kLines);
}

bool MVector2DEditor::HandleEvent(const MInputEvent& event) {
  if (event.type != kInputLeftDown && event.type != kInputMove) return MControl::HandleEvent(event);
  MSynchronizationGuard guard(Lock(), kExclusive);
  Invalidate();
  // SetFromPosition takes the same lock again, which relies on its re-entrancy; its notification
  // is therefore posted while this guard is still held.
  if (flags.leftPressed) SetFromPosition(event.x, event.y);
  return true;
}

bool MVector2DEditor::SaveState(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControl::SaveState(item);
  const Vector v = *vectorLink.target;
  item.SetAttribute(MString("x"), DoubleToString(v.x, 12));
  item.SetAttribute(MString("y"), DoubleToString(v.y, 12));
  return true;
}

void MVector2DEditor::LoadState(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControl::LoadState(item);
  // Read before parsing, so a state holding only one component is combined with the current other
  // one: x = 3 with a current y of 0.8 loads as (3, 0.8) and SetVector scales it to about (0.97,
  // 0.26).
  const Vector current = *vectorLink.target;
  const MString y = item.GetAttributeOrDefault(MString("y"), DoubleToString(current.y, 6));
  const MString x = item.GetAttributeOrDefault(MString("x"), DoubleToString(current.x, 6));
  const Vector loaded{MString::ToDouble(x), MString::ToDouble(y)};
  // A damaged state keeps the vector rather than drawing with NaN.
  if (IsFinite(loaded)) SetVector(MValueLink<Vector>::Holding(loaded));
}
