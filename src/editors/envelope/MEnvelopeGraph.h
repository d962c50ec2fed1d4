#pragma once
// The graph that shows and edits one MEnvelope inside a graph editor. Here:
// the data, envelope ownership, change notification, the transform with the
// integer grid axes, storage, and the preset interface (StorePreset and the
// preview picture of a stored preset). Editors embed it by value and
// subscribe to OnChange.
//
// The envelope comes from MEnvelopeGraphBase: a fresh one of the graph's own
// after construction (kOwnsEnvelope), or the owner's through SetEnvelope.
// The graph frees only an envelope it owns.
//
// Threads: GUI thread. The lock (MEnvelopeGraphBase::GetLock, null: none)
// is what the owner shares with other code that reads the envelope; the
// graph and the preset code take it around their point operations. Change
// events are posted, never fired, so no handler runs inside that lock.

#include "editors/graph/MAxisRendererList.h"
#include "foundation/MString.h"
#include "foundation/MTaggedValue.h"
#include "foundation/MVector2DT.h"
#include "foundation/threads/MEvent.h"
#include "foundation/threads/MLock.h"
#include "presets/MPresetBase.h"
#include "shapes/editor/MGraph.h"
#include "shapes/envelope/MEnvelope.h"
#include "shapes/envelope/MEnvelopeComputer.h"
#include "shapes/envelope/MEnvelopeGraphBase.h"

#include <cstdint>

class MControl;
class MContentRef;
class MXMLItem;

class MEnvelopeGraph : public MGraph, public MEnvelopeGraphBase, public MEnvelopePresetBase {
 public:
  // Flag bits beyond MGraph's: bit 5 fills the area down to BaseValue;
  // bits 6, 8 and 9 are set and read by nobody here.
  static constexpr uint32_t kGesture = 1u << 4;
  static constexpr uint32_t kFillArea = 1u << 5;
  static constexpr uint32_t kChangePending = 1u << 7;
  static constexpr uint32_t kLiveNotification = 1u << 10;
  static constexpr uint32_t kOwnsEnvelope = 1u << 11;
  static constexpr uint32_t kInitialFlags =
      kInteractive | kVisible | kFillArea | (1u << 6) | (1u << 8) | (1u << 9) | kLiveNotification;

  // The gesture in progress.
  enum DragMode : int32_t {
    DragBand,
    DragPoint,
    DragSelection,
    DragCurvature,
    DragLine,
    DragSmoothLeft,
    DragSmoothRight,
  };

  // The info text of a point.
  using PointLabeler = MString (*)(MEnvelopeGraph& graph, MEnvelope::Point& point);
  using ChangeEvent = MEvent<MOnNotifyParams, MHandlerNoAdditionals>;

  // Owns a new empty envelope over 0..1 x 0..1; both grid axes label the
  // integers 0 to 10.
  MEnvelopeGraph();
  ~MEnvelopeGraph() override;

  // Replaces the envelope (freeing an owned one) by a new owned one with no
  // points, ranges 0..1 and every setting 0. Without memory the envelope
  // stays null (still marked owned).
  void CreateEnvelope();
  // Frees an owned envelope and attaches `envelope`, owned when `owned`;
  // ends a gesture. The computer is rebuilt by the next Draw.
  void SetEnvelope(MEnvelope* envelope, bool owned);

  // After a change: live notification posts OnChange then
  // OnChangeSecondary; otherwise only kChangePending becomes `pending`.
  void SignalChange(bool pending);

  // --- MGraph ------------------------------------------------------------------------
  // The envelope's ranges; the envelope must be attached.
  void GetRange(double& minX, double& maxX, double& minY, double& maxY) override;
  // The transform from the editor's rectangle and view; an editor without
  // model lock borrows the graph's own. The envelope's OverrideUnitsX and
  // OverrideUnitsY of 3 to 100 put the integer grid axes 1 to that count in
  // as the editor's override renderers; other values clear them.
  void UpdateTransform(MGraphEditorInterface& editor) override;
  // The envelope's settings and points (MEnvelope::Store); true.
  bool Store(MXMLItem& item) override;
  void Load(MXMLItem& item) override;

  // --- MEnvelopePresetBase -----------------------------------------------------------
  MEnvelope* GetEnvelope() override { return MEnvelopeGraphBase::GetEnvelope(); }
  MSynchronizer* GetLock() override { return MEnvelopeGraphBase::GetLock(); }
  // Posts both events whatever kLiveNotification says.
  void NotifyChanged() override;
  bool StorePreset(MXMLItem& element) override;
  bool DrawPresetPreview(const MXMLItem& element, MContentRef& content, MControl* control) override;

  // --- record --------------------------------------------------------------------------
  int32_t dragMode = DragBand;
  int32_t currentIndex = -1;
  MEnvelope::Point* linePointA = nullptr;
  MEnvelope::Point* linePointB = nullptr;
  MVector2DT<int32_t> lastMouse;
  // The rubber band, in envelope units.
  double bandX0 = 0.0;
  double bandY0 = 0.0;
  double bandX1 = 0.0;
  double bandY1 = 0.0;
  // Limits of double-click deletion and of insertion.
  int32_t MinPointCount = 0;
  int32_t MaxPointCount = 2147483647;
  PointLabeler PointLabelFunction = nullptr;
  MEnvelopeComputer envelopeComputer;
  // Where the area fill reaches.
  double BaseValue = 0.0;
  // The menu's step-sequencer memory; -1: unset.
  int32_t stepCount = -1;
  float stepValues[32] = {};
  MLock ownLock;
  MAxisRendererIntegers xGridAxis;
  MAxisRendererIntegers yGridAxis;
  ChangeEvent OnChange;
  ChangeEvent OnChangeSecondary;
  // An owned object in it goes with the graph.
  MTaggedValue UserValue;

 private:
  void PostChange();
  void FreeOwnedEnvelope() noexcept;
};
