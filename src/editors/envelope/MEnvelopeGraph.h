#pragma once
// The graph that shows and edits one MEnvelope inside a graph editor. Here:
// the data, envelope ownership, change notification, the transform with the
// integer grid axes, storage, and the preset interface (StorePreset and the
// preview picture of a stored preset); the drawing in
// MEnvelopeGraphDraw.cpp, the hit tests and edit steps in
// MEnvelopeGraphEdit.cpp, the mouse and keyboard gestures, cursor and help
// in MEnvelopeGraphInput.cpp. Editors embed it by value and subscribe to
// OnChange.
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
class MDrawer;
class MGraphEditor;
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
  // The override renderers of that step alone, under the editor's model
  // lock (the graph's own when the editor has none yet).
  void UpdateGridRenderers(MGraphEditor& editor);
  // The envelope's settings and points (MEnvelope::Store); true.
  bool Store(MXMLItem& item) override;
  void Load(MXMLItem& item) override;
  // The fill down to BaseValue, the curve and, when interactive and not in
  // DrawingMode, the smoothing controllers, points, curvature handles, the
  // rubber band and the gesture's info text. The points are copied under
  // the lock and drawn from the copy, so the lock is not held while
  // drawing; the computer is rebuilt from the copy for the hit tests.
  void Draw(MGraphEditorInterface& editor, MDrawer& drawer) override;
  // The gestures: a left press starts one (point, selection, curvature,
  // smoothing controller, line or rubber band, in that order of hits) or
  // draws freehand with Ctrl or in DrawingMode; moves update it and the
  // left release ends it. The middle button draws, Ctrl with the right
  // button erases, the right release opens the points' menu, the wheel
  // changes smoothing, Delete and Ctrl+A act on the selection on key up.
  // 1 when the event was taken. The root window's lock is taken before the
  // graph's, never after it.
  int32_t ProcessInput(MGraphEditorInterface& editor, const MInputEvent& event) override;
  // The cursor of the gesture in progress, else of what lies under (x, y);
  // -1 with Alt held, which the editor's zoom gestures own.
  int32_t GetCursor(MGraphEditorInterface& editor, int32_t x, int32_t y, MCursor*& custom) override;
  // One "controlitem" child per kind of gesture.
  void GetHelp(MXMLItem& help) override;

  // --- hit tests and edit steps ------------------------------------------------------
  // (mx, my) in the editor's control coordinates. Each takes the lock for
  // its whole work; the hit tests find what Draw drew, from the positions
  // below. Index or -1.
  int32_t HitTestPoint(MGraphEditorInterface& editor, int32_t mx, int32_t my);
  // The index of the segment's left point.
  int32_t HitTestCurvatureHandle(MGraphEditorInterface& editor, int32_t mx, int32_t my);
  // The left point of the segment whose curve (as last drawn) passes
  // within 2 pixels vertically.
  int32_t HitTestLine(MGraphEditorInterface& editor, int32_t mx, int32_t my);
  // left: the mouse is left of the point.
  int32_t HitTestSmoothingController(MGraphEditorInterface& editor, int32_t mx, int32_t my, bool& left);

  // Deletes the free point under the mouse (stored as the current index)
  // unless the count is at MinPointCount; true when it did.
  bool DeletePointAt(MGraphEditorInterface& editor, int32_t mx, int32_t my);
  // Deletes the free points in the columns swept since column prev.
  void ErasePointsInRange(MGraphEditorInterface& editor, int32_t mx, int32_t my, int32_t prev);
  // A point at the (snapped) mouse position, typed as its left neighbour,
  // stored as the current index (-1 when validation removed it); below 0
  // (above 0) a direction thins out the free neighbour left (right) of it
  // that lies on the line to the mouse. Nothing at MaxPointCount.
  void InsertPointAt(MGraphEditorInterface& editor, int32_t mx, int32_t my, int32_t direction);
  // One step of freehand drawing over the columns swept since column prev.
  void DrawFreehandAt(MGraphEditorInterface& editor, int32_t mx, int32_t my, int32_t prev);

  // --- positions that Draw and the hit tests share ----------------------------------
  // A point's rounded pixel position.
  MVector2DT<int32_t> GetPointPixel(const MEnvelope::Point& point) const noexcept;
  // The truncated pixel position of the curvature handle of the segment
  // from point index to the next; false when the segment has none. Handles
  // on the curve read the computer.
  bool GetCurvatureHandlePixel(const MEnvelope& envelope, int32_t index, MVector2DT<int32_t>& at);
  // The rounded pixel columns of a point's two smoothing handles, before
  // Draw widens the bar to 8 pixels on either side. Needs two points.
  void GetSmoothingHandleColumns(const MEnvelope& envelope, int32_t index, int32_t& left, int32_t& right) const;
  // x and y through the editor's grid when the envelope snaps on that axis
  // (unchanged without an MGraphEditor).
  double SnapX(MGraphEditorInterface& editor, const MEnvelope& envelope, double x) const;
  double SnapY(MGraphEditorInterface& editor, const MEnvelope& envelope, double y) const;

  // --- MEnvelopePresetBase -----------------------------------------------------------
  MEnvelope* GetEnvelope() override { return MEnvelopeGraphBase::GetEnvelope(); }
  MSynchronizer* GetLock() override { return MEnvelopeGraphBase::GetLock(); }
  // Posts both events whatever kLiveNotification says.
  void NotifyChanged() override;
  bool StorePreset(MXMLItem& element) override;
  bool DrawPresetPreview(const MXMLItem& element, MContentRef& content, MObject* control) override;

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
  // The parts of ProcessInput; (mx, my) in control coordinates.
  int32_t PressLeft(MGraphEditorInterface& editor, const MInputEvent& event, int32_t mx, int32_t my);
  int32_t ReleaseLeft(MGraphEditorInterface& editor, const MInputEvent& event);
  int32_t ReleaseRight(MGraphEditorInterface& editor, const MInputEvent& event, int32_t mx, int32_t my);
  int32_t DoubleClickLeft(MGraphEditorInterface& editor, int32_t mx, int32_t my);
  int32_t Move(MGraphEditorInterface& editor, const MInputEvent& event, int32_t mx, int32_t my);
  int32_t TurnWheel(MGraphEditorInterface& editor, const MInputEvent& event, int32_t mx, int32_t my);
  int32_t ReleaseKey(MGraphEditorInterface& editor, const MInputEvent& event);
  // One move of the gestures that change points; false when it changed
  // nothing (the dragged point is gone).
  bool DragPoints(MGraphEditorInterface& editor, MEnvelope& envelope, bool fine, int32_t mx, int32_t my);
  bool DragCurvatureHandle(MEnvelope& envelope, int32_t mx, int32_t my);
  bool DragLineEnds(MGraphEditorInterface& editor, MEnvelope& envelope, bool fine, int32_t mx, int32_t my);
  bool DragSmoothing(MEnvelope& envelope, int32_t mx);
  // The gesture's info text of Draw, read from the drawn copy.
  MString GetGestureText(MGraphEditorInterface& editor, const MEnvelope& copy);
  // Deletes the free neighbour at `index` when it lies less than half a
  // pixel from the line between `from` and `to` (pixels); true when it did.
  bool ThinOut(MEnvelope& envelope, int32_t index, MVector2DT<double> from, MVector2DT<double> to);
  void FreeOwnedEnvelope() noexcept;
};
