#pragma once
// The properties window of envelope points that the envelope graph opens
// over its graph editor: check boxes, buttons and a type selector acting on
// a list of points chosen by the caller and on the whole envelope, and OK.
// Every control acts at once; OK only closes, and closing in any other way
// undoes nothing. Insert point and Clear points end the window with the
// modal values 10 and 12, which ExecuteMenu carries out.
//
// The caller builds it as a local object, runs ExecuteMenu once and
// destroys it. Editor, graph, envelope and point list belong to the caller;
// the menu never changes the list itself. A listed point that is no longer
// in the envelope is left alone by every action.
//
// Threads: GUI thread. Point changes are made under the envelope graph's
// lock, never held across a modal loop; notifications are posted after it
// is released.

#include "controls/core/MOkCancelButtonBar.h"
#include "foundation/MList.h"
#include "foundation/MVector2DT.h"
#include "graphics/MBitmap.h"
#include "lists/MWindowMenu.h"
#include "shapes/envelope/MEnvelope.h"

#include <cstdint>
#include <optional>

class MCheckBox;
class MEnvelopeGraph;
class MGraphEditor;
class MSelector;

class MEnvelopeGraphMenu : public MWindowMenu {
 public:
  using PointList = MList<MEnvelope::Point*>;

  // Modal results beyond OK (1).
  static constexpr uint32_t kInsertResult = 10;
  static constexpr uint32_t kClearResult = 12;
  static constexpr int32_t kPreviewSize = 48;

  // `click` is the mouse position InsertPointAt takes (the editor's
  // control coordinates). Builds the whole window; a failure leaves the
  // controls built so far.
  MEnvelopeGraphMenu(MGraphEditor* editor, MEnvelopeGraph* graph, MVector2DT<int32_t> click, PointList* points,
                     bool insert);
  ~MEnvelopeGraphMenu() override;

  // Shown modally at the mouse cursor inside the work area; carries out
  // Insert point and Clear points.
  void ExecuteMenu();
  // Posts the graph's OnChange {0, graph} and OnChangeSecondary {0, menu}
  // and repaints the editor; the menu's own notification is not posted.
  void PostNotify() override;

  // The twelve type pictures, drawn once (while the first is empty).
  void DrawTypePreviews();
  // The selector item of a point type: its untranslated name over its
  // picture.
  MContentRef MakeTypeItem(int32_t type);

  // --- handlers --------------------------------------------------------------------
  void OnGlobalChange(MOnNotifyParams& params);
  void OnLockChange(MOnNotifyParams& params);
  void OnLockSidesChange(MOnNotifyParams& params);
  void OnProportionalChange(MOnNotifyParams& params);
  void OnSmoothnessCheckChange(MOnNotifyParams& params);
  void OnCurvatureChange(MOnNotifyParams& params);
  void OnClearCurvature(MOnClickParams& params);
  void OnClearSmoothing(MOnClickParams& params);
  void OnDistribute(MOnClickParams& params);
  void OnRandomize(MOnClickParams& params);
  void OnGridMenu(MOnClickParams& params);
  void OnStepSequencer(MOnClickParams& params);

  // Item texts of the type selector, by point type.
  static const char* const kTypeNames[MEnvelope::kPointTypeCount];

  // --- record ------------------------------------------------------------------------
  MGraphEditor* graphEditor = nullptr;
  MEnvelope* envelope = nullptr;
  MEnvelopeGraph* envelopeGraph = nullptr;
  PointList* pointList = nullptr;
  MVector2DT<int32_t> clickPosition;
  int32_t lockedCount = 0;
  // Children of the window; the snap boxes stay null when not shown.
  MCheckBox* drawingModeBox = nullptr;
  MCheckBox* snapXBox = nullptr;
  MCheckBox* snapYBox = nullptr;
  MCheckBox* lockedBox = nullptr;
  MCheckBox* proportionalBox = nullptr;
  MCheckBox* lockSidesBox = nullptr;
  MCheckBox* fasterSmoothingBox = nullptr;
  MSelector* typeSelector = nullptr;
  MBitmap previews[MEnvelope::kPointTypeCount];
  std::optional<MOkCancelButtonBar> okBar;

 private:
  void Build(bool insert);
  // Whether the point is (still) one of the envelope's.
  bool InEnvelope(const MEnvelope::Point* point) const noexcept;
  // The common frame of the point handlers: `change` on every listed point
  // that is in the envelope, under the graph's lock; then PostNotify.
  template <class Change>
  void ChangeListedPoints(const char* where, Change&& change);
  void ClearListedPoints();
};
