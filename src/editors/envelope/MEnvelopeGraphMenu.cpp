/*
 * Builds and runs the modal context menu for a list of envelope points. The constructor creates
 * the controls, choosing the rows by the number of listed points, the grid lines present and
 * whether insertion is offered; ExecuteMenu then sizes and places the window and waits in
 * ShowModal. Check boxes, the selector and some buttons act through handlers while the menu is
 * open, whereas inserting and clearing close it with a result code that ExecuteMenu carries out
 * afterwards. The list holds plain pointers, so ClearListedPoints finds each point in the envelope
 * before reading it.
 */
#include "editors/envelope/MEnvelopeGraphMenu.h"

#include "controls/arrange/MSelector.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/content/MPanel.h"
#include "editors/envelope/MEnvelopeGraph.h"
#include "editors/graph/MGraphEditor.h"
#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "windowing/MWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/layout/MLayoutOccupyBorder.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>

namespace {

constexpr uint32_t kExclusive = MERWLock::kExclusive;
// Attached-data key of the grid buttons: 0 X, 1 Y.
constexpr uint32_t kAxisKey = 0;

MString T(const char* text) { return TranslateText(MString(text)); }

// Reduces a flag to exactly 0 or 1, the form the check boxes' uint8_t values take.
uint8_t Bit(const MEnvelope::Point& point, uint64_t bit) noexcept { return (point.Flags & bit) != 0 ? 1 : 0; }

}  // namespace

// Stores the list's address without copying it, so the caller's list must live as long as the
// menu. The envelope comes from the graph and is null without one; Build rejects that case.
MEnvelopeGraphMenu::MEnvelopeGraphMenu(MGraphEditor* editor, MEnvelopeGraph* graph, MVector2DT<int32_t> click,
                                       PointList* points, bool insert)
    : MWindowMenu(MString("EnvelopeMenu")),
      graphEditor(editor),
      envelope(graph != nullptr ? graph->GetEnvelope() : nullptr),
      envelopeGraph(graph),
      pointList(points),
      clickPosition(click) {
  CallGuarded("MEnvelopeGraphMenu::MEnvelopeGraphMenu", [&] { Build(insert); });
}

MEnvelopeGraphMenu::~MEnvelopeGraphMenu() {
  // The selector's items show the pictures; they go with the children
  // after the pictures, and nothing draws in between.
}

// Compares addresses only and never reads the point, so it may be asked about a pointer whose
// point has since been deleted.
bool MEnvelopeGraphMenu::InEnvelope(const MEnvelope::Point* point) const noexcept {
  if (envelope == nullptr || point == nullptr) return false;
  for (const MEnvelope::Point* p : envelope->points)
    if (p == point) return true;
  return false;
}

// Creates the rows from top to bottom. Rows 1 to 3 concern the whole envelope and appear even for
// an empty list; rows 4 to 6 need at least one listed point. The window lock is taken exclusively
// in short scopes around the layout work and released again while the controls are created.
void MEnvelopeGraphMenu::Build(bool insert) {
  if (graphEditor == nullptr || envelopeGraph == nullptr || envelope == nullptr || pointList == nullptr)
    throw MException(MString("The envelope menu needs an editor, a graph and a point list."));
  const int32_t listed = pointList->GetCount();
  for (const MEnvelope::Point* point : *pointList)
    if (point != nullptr && (point->Flags & MEnvelope::Point::kLocked) != 0) ++lockedCount;

  // The test against the full count comes first, so the only point of a one-point envelope is
  // captioned as all points rather than as a single one.
  if (listed == envelope->GetPointCount())
    SetCaption(T("Properties of all points"), MCaptionType::Normal);
  else if (listed == 1)
    SetCaption(T("Point properties"), MCaptionType::Normal);
  else
    SetCaption(MStringFormatter::Create(T("Properties of {0} points")).AddArgument(listed).GetResult(),
               MCaptionType::Normal);
  SetControlType(MControlType::Window);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    // A press anywhere on the free area moves the window.
    flags.moveByCaption = false;
  }

  okBar.emplace(this, false);

  // Row 1.
  drawingModeBox = new MCheckBoxWithInfo(this, MString("DrawingMode"), T("Drawing mode"),
                                         T("Drawing mode hides smoothing and curvatures and lets you draw the shape."),
                                         MValueLink<uint8_t>::Holding(envelope->DrawingMode != 0 ? 1 : 0));
  drawingModeBox->changed.AddHandler(this, &MEnvelopeGraphMenu::OnGlobalChange);
  // Checked only if every listed point is locked: with 2 of 3 locked it starts unchecked.
  lockedBox =
      new MCheckBoxWithInfo(this, MString("Locked"), T("Locked"), T("Locked points cannot be moved or changed."),
                            MValueLink<uint8_t>::Holding(lockedCount == listed ? 1 : 0));
  lockedBox->changed.AddHandler(this, &MEnvelopeGraphMenu::OnLockChange);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    auto* row = new MLayoutTop(this);
    row->AppendControl(*drawingModeBox);
    row->AppendControl(*lockedBox);
  }

  // Row 2: only along axes on which the last paint drew grid lines.
  auto snapBox = [&](const char* id, int8_t state, int64_t axis) {
    MCheckBox* box = new MCheckBoxWithInfo(this, MString(id), T(axis == 0 ? "Snap to grid X" : "Snap to grid Y"),
                                           T("In snap to grid mode most operations are moved to the nearest grid."),
                                           MValueLink<uint8_t>::Holding(state != 0 ? 1 : 0));
    box->changed.AddHandler(this, &MEnvelopeGraphMenu::OnGlobalChange);
    auto* menuButton = new MButton(box, MString("Menu"), MContentRef::FromIcon(MStdIcon::Process, 0));
    menuButton->onClick.AddHandler(this, &MEnvelopeGraphMenu::OnGridMenu);
    // Held to the end of the lambda, covering both the attached data and the layout.
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    menuButton->attachedData.Set(kAxisKey, MTaggedValue::FromValue(axis));
    (new MLayoutRight(box))->AppendControl(*menuButton);
    return box;
  };
  if (!graphEditor->xGridValues.IsEmpty()) snapXBox = snapBox("SnaptogridX", envelope->SnapToGridX, 0);
  if (!graphEditor->yGridValues.IsEmpty()) snapYBox = snapBox("SnaptogridY", envelope->SnapToGridY, 1);
  // A box exists only for an axis with grid lines, so either pointer can be null; with neither,
  // the row is left out and no empty strip remains.
  if (snapXBox != nullptr || snapYBox != nullptr) {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    auto* row = new MLayoutTop(this);
    if (snapXBox != nullptr) row->AppendControl(*snapXBox);
    if (snapYBox != nullptr) row->AppendControl(*snapYBox);
  }

  // Row 3.
  MButton* insertButton = nullptr;
  if (insert) {
    insertButton = new MButtonWithInfo(this, MString("Insert"), T("Insert point"),
                                       T("Creates a point at mouse position."), int32_t(MStdIcon::Pencil));
    // The button has no handler: its modal value becomes the result of ShowModal, and the point is
    // inserted after the menu has closed. Clear points works the same way.
    insertButton->modalValue = static_cast<MModalValue>(kInsertResult);
    // Greyed out once the envelope holds MaxPointCount points; with a maximum of 64 and 64 points
    // present no further one can be requested here.
    insertButton->SetEnabled(envelope->GetPointCount() < envelopeGraph->MaxPointCount);
  }
  auto* stepButton = new MButtonWithInfo(this, MString("StepSequencer"), T("Step sequencer"),
                                         T("Generates the envelope from step sequencer."), int32_t(MStdIcon::Process));
  stepButton->onClick.AddHandler(this, &MEnvelopeGraphMenu::OnStepSequencer);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    auto* row = new MLayoutTop(this);
    if (insertButton != nullptr) row->AppendControl(*insertButton);
    row->AppendControl(*stepButton);
  }

  // Everything below acts on listed points, and reading the first entry of the list relies on this
  // return.
  if (listed == 0) {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    new MLayoutOccupyBorder(this, 0, 2, 0, 0);
    return;
  }

  // Row 4.
  MButton* distributeButton = nullptr;
  // Two points have nothing between them to space out, so the button needs at least three.
  if (listed > 2) {
    distributeButton = new MButtonWithInfo(this, MString("Distribute"), T("Distribute points"),
                                           T("Makes all points equally spaced."), int32_t(MStdIcon::Process));
    distributeButton->onClick.AddHandler(this, &MEnvelopeGraphMenu::OnDistribute);
  }
  auto* randomButton = new MButtonWithInfo(this, MString("Randomize"), T("Randomize"),
                                           T("Modifies Y coordinates slightly."), int32_t(MStdIcon::Process));
  randomButton->onClick.AddHandler(this, &MEnvelopeGraphMenu::OnRandomize);
  auto* clearButton = new MButtonWithInfo(this, MString("Clear"), T("Clear points"), T("Deletes all points."),
                                          int32_t(MStdIcon::Delete));
  clearButton->modalValue = static_cast<MModalValue>(kClearResult);
  // Enabled only above the minimum: with MinPointCount 2 and two points it stays grey.
  clearButton->SetEnabled(envelope->GetPointCount() > envelopeGraph->MinPointCount);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    auto* row = new MLayoutTop(this);
    if (distributeButton != nullptr) row->AppendControl(*distributeButton);
    row->AppendControl(*randomButton);
    row->AppendControl(*clearButton);
  }

  // Comes before the selector is filled, because the items made by MakeTypeItem show these
  // pictures.
  DrawTypePreviews();
  // The initial states of rows 5 and 6 are the first listed point's.
  const MEnvelope::Point* first = (*pointList)[0];
  // A copy, with a default point standing in for a null entry, so the rows below read their states
  // without testing the pointer each time.
  const MEnvelope::Point initial = first != nullptr ? *first : MEnvelope::Point{};

  // Row 5.
  auto* curvature = new MPanel(this, MString("Curvature"), true);
  curvature->SetCaption(T("Curvature"), MCaptionType::Normal);
  typeSelector = new MSelector(curvature, MString("Value"));
  // Items are added in type order, so the index of the selected item is the point type itself.
  for (int32_t type = 0; type < MEnvelope::kPointTypeCount; ++type) typeSelector->AddItem(MakeTypeItem(type));
  // Clamped so that a type outside the known ones still selects an existing item: -1 shows item 0.
  // The point keeps its own value.
  typeSelector->SetSelected(MValueLink<int32_t>::Holding(std::clamp(initial.Type, 0, MEnvelope::kPointTypeCount - 1)),
                            false);
  // Attached after the initial selection is set, so that setting it cannot reach OnCurvatureChange
  // and alter the points.
  typeSelector->changed.AddHandler(this, &MEnvelopeGraphMenu::OnCurvatureChange);
  auto* clearCurvature =
      new MButtonWithInfo(curvature, MString("Clear"), T("Clear curvature"),
                          T("Makes the curvature default value, thus straight line."), int32_t(MStdIcon::Delete));
  clearCurvature->onClick.AddHandler(this, &MEnvelopeGraphMenu::OnClearCurvature);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    (new MLayoutTop(this))->AppendControl(*curvature);
    (new MLayoutTop(curvature))->AppendControl(*typeSelector);
    (new MLayoutTop(curvature))->AppendControl(*clearCurvature);
  }

  // Row 6.
  auto* smoothing = new MPanel(this, MString("Smoothing"), true);
  smoothing->SetCaption(T("Smoothing"), MCaptionType::Normal);
  lockSidesBox = new MCheckBoxWithInfo(smoothing, MString("LockSides"), T("Lock sides"),
                                       T("If enabled smoothing factor will be equal on both sides."),
                                       MValueLink<uint8_t>::Holding(Bit(initial, MEnvelope::Point::kLockSides)));
  lockSidesBox->changed.AddHandler(this, &MEnvelopeGraphMenu::OnLockSidesChange);
  proportionalBox = new MCheckBoxWithInfo(smoothing, MString("Proportional"), T("Proportional"),
                                          T("If enabled the smoothing area size will be defined by the smaller side."),
                                          MValueLink<uint8_t>::Holding(Bit(initial, MEnvelope::Point::kProportional)));
  proportionalBox->changed.AddHandler(this, &MEnvelopeGraphMenu::OnProportionalChange);
  fasterSmoothingBox =
      new MCheckBoxWithInfo(smoothing, MString("FasterSmoothness"), T("Faster smoothing"),
                            T("Enables slightly faster algorithm, which can however often cause unnecessary curving."),
                            MValueLink<uint8_t>::Holding(initial.SmoothingType != 0 ? 1 : 0));
  fasterSmoothingBox->changed.AddHandler(this, &MEnvelopeGraphMenu::OnSmoothnessCheckChange);
  auto* clearSmoothing =
      new MButtonWithInfo(smoothing, MString("Clear"), T("Clear smoothing"),
                          T("Makes the smoothing length zero, thus disabled."), int32_t(MStdIcon::Delete));
  clearSmoothing->onClick.AddHandler(this, &MEnvelopeGraphMenu::OnClearSmoothing);
  // This guard has no block of its own and is held until Build returns, so anything added after it
  // runs under the exclusive window lock.
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  (new MLayoutTop(this))->AppendControl(*smoothing);
  auto* sides = new MLayoutTop(smoothing);
  sides->AppendControl(*lockSidesBox);
  sides->AppendControl(*proportionalBox);
  (new MLayoutTop(smoothing))->AppendControl(*fasterSmoothingBox);
  (new MLayoutTop(smoothing))->AppendControl(*clearSmoothing);
}

// Runs the menu and returns once it is closed. The size is settled before the placement, since
// fitting the window into the work area depends on it. Results other than insert and clear need no
// further action.
void MEnvelopeGraphMenu::ExecuteMenu() {
  CallGuarded("MEnvelopeGraphMenu::ExecuteMenu", [&] {
    DetectMinimalSize();
    // Keeps its default value when there is no window system to ask for the cursor.
    Point cursor;
    if (MWindows* context = MWindows::GetInstance())
      if (MWindowSystem* system = context->GetWindowSystem()) system->GetCursorScreenPos(cursor);
    MovePopupInsideWorkArea(cursor);
    const uint32_t result = ShowModal(graphEditor);
    if (result == kInsertResult) {
      // The graph repaints and signals the insertion as its own edits do.
      if (envelopeGraph != nullptr && graphEditor != nullptr)
        envelopeGraph->InsertPointAt(*graphEditor, clickPosition.x, clickPosition.y, 0);
    } else if (result == kClearResult) {
      ClearListedPoints();
    }
  });
}

// Deletes the listed points that are still in the envelope and carry no kFixed bit; one such bit
// is enough to keep a point, even if it is fixed along a single axis.
void MEnvelopeGraphMenu::ClearListedPoints() {
  // The constructor takes the envelope from the graph, so a non-null envelope means envelopeGraph
  // is set and needs no test before its lock is used.
  if (envelope == nullptr || pointList == nullptr) return;
  bool deleted = false;
  {
    MLockGuard guard(envelopeGraph->GetLock());
    for (MEnvelope::Point* point : *pointList) {
      // A point no longer in the envelope is skipped unread: it may be
      // gone, and the others still go.
      int32_t index = -1;
      // The index is searched anew for each point because every deletion shifts those behind it:
      // after removing index 1, the point that was at 3 is at 2.
      for (int32_t i = 0; i < envelope->GetPointCount(); ++i)
        if (envelope->GetPoint(i) == point) index = i;
      if (index < 0 || (point->Flags & MEnvelope::Point::kFixed) != 0) continue;
      envelope->DeletePointAt(index);
      deleted = true;
    }
  }
  // Sent once for all deletions and after the graph's lock is released; if nothing was deleted, no
  // one is notified.
  if (deleted) PostNotify();
}

// Reports a change made by the menu to both listener groups of the graph, then repaints the
// editor. OnChange names the graph as the source, while OnChangeSecondary names this menu, so its
// listeners can tell where the change came from.
void MEnvelopeGraphMenu::PostNotify() {
  if (envelopeGraph != nullptr) {
    envelopeGraph->OnChange.Post(MOnNotifyParams{nullptr, envelopeGraph});
    envelopeGraph->OnChangeSecondary.Post(MOnNotifyParams{nullptr, static_cast<MControl*>(this)});
  }
  if (graphEditor != nullptr) graphEditor->Invalidate();
}
