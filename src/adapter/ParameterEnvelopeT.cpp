/*
 * Maps a flat block of 20 values between 0 and 1 onto the first points of an envelope, and back to
 * values, names and texts. The local number splits into a point (local / 4) and a quantity (local
 * % 4), and the switches and kQuantityFormats share that order of quantities. The two base layers
 * supply the envelope, the graph to notify and the control to repaint; ParameterEnvelopeT does the
 * conversions on top of them. Changes made in an editor come back through ConnectEditor, which
 * binds the editor's change event to SendValuesToHost.
 */
#include "adapter/ParameterEnvelopeT.h"

#include "foundation/MStringFormatter.h"
#include "values/ValueTexts.h"

namespace {

// Smallest distance in X that a write leaves to a neighbouring point, so that the points keep
// their order.
constexpr double kMinimumGap = 1e-10;
const char* const kQuantityFormats[4] = {"Point {0} X", "Point {0} Y", "Point {0} curvature", "Point {0} smoothness"};

// A zero span has no position: it reads as 0.
double Position(double x, double lo, double hi) noexcept { return hi != lo ? (x - lo) / (hi - lo) : 0.0; }

// Local 13 is point 3, quantity 1, its Y. The negative test comes first because -1 / 4 is 0 in C++
// and would pass for point 0.
MEnvelope::Point* PointOf(MEnvelope* envelope, int32_t local) noexcept {
  if (envelope == nullptr || local < 0) return nullptr;
  const int32_t p = local / 4;
  return p < 5 && p < envelope->GetPointCount() ? envelope->GetPoint(p) : nullptr;
}

MWrapperEditorServices* Services() noexcept { return MWrapperEditorServices::Installed(); }

}  // namespace

// --- the two variants (GUI thread) ----------------------------------------------

template <class B>
void ParameterEnvelopeBase_EnvelopeT<B>::RepaintGraph() {
  // The effect's pointer is read anew each time, as the control it leads to may not exist at the
  // moment.
  MWrapperEditorServices* services = Services();
  if (services != nullptr && viewRef != nullptr && *viewRef != nullptr) services->InvalidateWholeControl(*viewRef);
}

template <class B>
void ParameterEnvelopeBase_EnvelopeT<B>::ConnectEditor(MWrapperEditorServices& services, MObject* editor) {
  ReconnectEditorEvent(services.GetEditorEvent(editor, MWrapperEditorServices::EditorChanged), this,
                       &ParameterEnvelopeBase_EnvelopeT::SendValuesToHost);
}

template <class B>
void ParameterEnvelopeBase_GraphT<B>::RepaintGraph() {
  MWrapperEditorServices* services = Services();
  MObject* editor = this->GetEditor();
  if (services != nullptr && editor != nullptr) services->InvalidateWholeControl(editor);
}

template <class B>
void ParameterEnvelopeBase_GraphT<B>::ConnectEditor(MWrapperEditorServices& services, MObject*) {
  // The event belongs to the graph object and not to the editor control, so without an object
  // there is nothing to connect.
  if (this->object == nullptr) return;
  ReconnectEditorEvent(services.GetEnvelopeGraphEvent(this->object), this,
                       &ParameterEnvelopeBase_GraphT::SendValuesToHost);
}

// --- the 20 parameters ---------------------------------------------------------------

template <class B>
bool ParameterEnvelopeT<B>::WriteValue(int32_t local, double v) {
  MEnvelope* envelope = this->GetEnvelope();
  MEnvelope::Point* point = PointOf(envelope, local);
  if (point == nullptr) return false;
  const int32_t p = local / 4;
  const bool locked = (point->Flags & MEnvelope::Point::kLocked) != 0;
  switch (local % 4) {
    case 0:
      if (!locked && (point->Flags & MEnvelope::Point::kFixedX) == 0) {
        double x = envelope->MinX + (envelope->MaxX - envelope->MinX) * v;
        // With neighbours at 0.2 and 0.6 in a range of 0 to 1, v = 0.9 ends just below 0.6. The
        // ceiling is applied last and wins when there is no room between them. The negated
        // comparisons also catch a NaN.
        if (p > 0) {
          const double floor = envelope->GetPoint(p - 1)->x + kMinimumGap;
          if (!(x > floor)) x = floor;
        }
        if (p < envelope->GetPointCount() - 1) {
          const double ceiling = envelope->GetPoint(p + 1)->x - kMinimumGap;
          if (!(x < ceiling)) x = ceiling;
        }
        point->x = x;
        envelope->ValidatePoints();
      }
      break;
    case 1:
      if (!locked && (point->Flags & MEnvelope::Point::kFixedY) == 0)
        point->y = envelope->MinY + (envelope->MaxY - envelope->MinY) * v;
      break;
    case 2:
      // Curvature runs from -1 to 1: v = 0.25 stores -0.5, and GetValue turns that back into 0.25.
      if (!locked) point->c = 2.0 * v - 1.0;
      break;
    default:
      if (!locked) {
        // Both smoothness values are kept equal, which is why GetValue can read the first alone.
        point->SmoothX1 = v;
        point->SmoothX2 = v;
      }
      break;
  }
  // A dropped write is still told, as the editor would tell it.
  return true;
}

template <class B>
void ParameterEnvelopeT<B>::NotifyStored(bool silent) {
  this->NotifyWrite(silent, false);
  // The graph's callbacks run for a silent write too; silent only reaches NotifyWrite.
  MWrapperEditorServices* services = Services();
  void* graph = this->GetChangedGraph();
  if (services != nullptr && graph != nullptr) services->NotifyEnvelopeGraphChanged(graph);
}

template <class B>
double ParameterEnvelopeT<B>::GetValue(int32_t local) {
  MEnvelope* envelope = this->GetEnvelope();
  const MEnvelope::Point* point = PointOf(envelope, local);
  if (point == nullptr) return 0.0;
  switch (local % 4) {
    case 0:
      return Position(point->x, envelope->MinX, envelope->MaxX);
    case 1:
      return Position(point->y, envelope->MinY, envelope->MaxY);
    case 2:
      return (point->c + 1.0) / 2.0;
    default:
      return point->SmoothX1;
  }
}

template <class B>
MString ParameterEnvelopeT<B>::GetName(int32_t local) {
  // The envelope is not consulted, so a point it lacks still has a name. Local 7 gives "Point 2
  // smoothness".
  if (local < 0 || local >= kBlockSize) return MString();
  return MStringFormatter::Create(kQuantityFormats[local % 4]).AddArgument(int64_t(local / 4 + 1)).GetResult();
}

template <class B>
MString ParameterEnvelopeT<B>::GetValueText(int32_t local) {
  MEnvelope* envelope = this->GetEnvelope();
  const MEnvelope::Point* point = PointOf(envelope, local);
  if (point == nullptr) return MString();
  switch (local % 4) {
    case 0:
      return FormatPercents(Position(point->x, envelope->MinX, envelope->MaxX));
    case 1:
      return FormatPercents(Position(point->y, envelope->MinY, envelope->MaxY));
    case 2:
      return FormatPercents(point->c);
    default:
      return FormatPercents(point->SmoothX1);
  }
}

template <class B>
MString ParameterEnvelopeT<B>::GetValueTextFrom01(int32_t local, double v) {
  return FormatPercents(local % 4 == 2 ? 2.0 * v - 1.0 : v);
}

template <class B>
double ParameterEnvelopeT<B>::ParseValueText(int32_t local, const MString& text) {
  const double d = MString::ToDouble(text);
  // This undoes the percent texts: "50" gives 0.75 for curvature, which WriteValue stores as 0.5,
  // and 0.5 for the other quantities.
  return local % 4 == 2 ? d * 0.005 + 0.5 : d * 0.01;
}

// The layers too: the frame's editor calls reach them from every user.
template class ParameterEnvelopeBase_EnvelopeT<ParameterSpecialBase<MEnvelope>>;
template class ParameterEnvelopeBase_GraphT<ParameterSpecialBase<MEnvelopePresetBase>>;
template class ParameterEnvelopeT<ParameterEnvelopeBase_EnvelopeT<ParameterSpecialBase<MEnvelope>>>;
template class ParameterEnvelopeT<ParameterEnvelopeBase_GraphT<ParameterSpecialBase<MEnvelopePresetBase>>>;
