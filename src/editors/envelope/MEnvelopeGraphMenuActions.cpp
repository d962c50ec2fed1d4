// The envelope graph menu's handlers: point properties, distribution and
// randomisation of the listed points, the display and grid settings of the
// envelope, and the envelope made anew from the step sequencer.

#include "controls/arrange/MSelector.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCheckBox.h"
#include "editors/envelope/MEnvelopeGraph.h"
#include "editors/envelope/MEnvelopeGraphMenu.h"
#include "editors/envelope/MStepSequencerEditor.h"
#include "editors/graph/MGraphEditor.h"
#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MLock.h"
#include "foundation/threads/MRandom.h"
#include "lists/MMenu.h"
#include "lists/MMenuItem.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Units offered by the grid menu besides "Disable".
constexpr int32_t kFirstUnits = 3;
constexpr int32_t kLastUnits = 16;

void SetBit(MEnvelope::Point& point, uint64_t bit, bool on) noexcept {
  point.Flags = on ? (point.Flags | bit) : (point.Flags & ~bit);
}

}  // namespace

// A null envelope or list ends the call without a notification. Each listed pointer is tested with
// InEnvelope before it is used, so `change` is not run on a point that has been removed. `change`
// runs with the graph's lock held, so it must stay short and open no window.
template <class Change>
void MEnvelopeGraphMenu::ChangeListedPoints(const char* where, Change&& change) {
  CallGuarded(where, [&] {
    if (envelope == nullptr || pointList == nullptr) return;
    {
      MLockGuard guard(envelopeGraph->GetLock());
      for (MEnvelope::Point* point : *pointList)
        if (InEnvelope(point)) change(*point);
    }
    PostNotify();
  });
}

void MEnvelopeGraphMenu::OnLockChange(MOnNotifyParams&) {
  const bool on = lockedBox != nullptr && lockedBox->GetState() != 0;
  ChangeListedPoints("MEnvelopeGraphMenu::OnLockChange",
                     [on](MEnvelope::Point& p) { SetBit(p, MEnvelope::Point::kLocked, on); });
}

void MEnvelopeGraphMenu::OnLockSidesChange(MOnNotifyParams&) {
  const bool on = lockSidesBox != nullptr && lockSidesBox->GetState() != 0;
  ChangeListedPoints("MEnvelopeGraphMenu::OnLockSidesChange",
                     [on](MEnvelope::Point& p) { SetBit(p, MEnvelope::Point::kLockSides, on); });
}

void MEnvelopeGraphMenu::OnProportionalChange(MOnNotifyParams&) {
  const bool on = proportionalBox != nullptr && proportionalBox->GetState() != 0;
  ChangeListedPoints("MEnvelopeGraphMenu::OnProportionalChange",
                     [on](MEnvelope::Point& p) { SetBit(p, MEnvelope::Point::kProportional, on); });
}

void MEnvelopeGraphMenu::OnSmoothnessCheckChange(MOnNotifyParams&) {
  const int32_t type = fasterSmoothingBox != nullptr && fasterSmoothingBox->GetState() != 0 ? 1 : 0;
  ChangeListedPoints("MEnvelopeGraphMenu::OnSmoothnessCheckChange",
                     [type](MEnvelope::Point& p) { p.SmoothingType = type; });
}

void MEnvelopeGraphMenu::OnCurvatureChange(MOnNotifyParams&) {
  if (typeSelector == nullptr) return;
  // The selector's index is used as the type itself. The clamp keeps an index outside the table
  // from reaching the points: with twelve types, -1 becomes 0 and 12 becomes 11.
  const int32_t type = std::clamp(typeSelector->GetSelected(), 0, MEnvelope::kPointTypeCount - 1);
  ChangeListedPoints("MEnvelopeGraphMenu::OnCurvatureChange", [type](MEnvelope::Point& p) { p.Type = type; });
}

void MEnvelopeGraphMenu::OnClearCurvature(MOnClickParams&) {
  ChangeListedPoints("MEnvelopeGraphMenu::OnClearCurvature", [](MEnvelope::Point& p) {
    p.cx = 0.0;
    p.c = 0.0;
  });
}

void MEnvelopeGraphMenu::OnClearSmoothing(MOnClickParams&) {
  ChangeListedPoints("MEnvelopeGraphMenu::OnClearSmoothing", [](MEnvelope::Point& p) {
    p.SmoothX1 = 0.0;
    p.SmoothX2 = 0.0;
  });
}

// Spreads the listed points evenly in x between the first and the last of them, in list order; y
// is untouched. Listed x values of 0, 0.1, 0.9 and 1 give a step of 1/3, so the inner two move to
// about 0.333 and 0.667.
void MEnvelopeGraphMenu::OnDistribute(MOnClickParams&) {
  CallGuarded("MEnvelopeGraphMenu::OnDistribute", [&] {
    if (envelope == nullptr || pointList == nullptr) return;
    {
      MLockGuard guard(envelopeGraph->GetLock());
      std::vector<MEnvelope::Point*> present;
      for (MEnvelope::Point* point : *pointList)
        if (InEnvelope(point)) present.push_back(point);
      const size_t n = present.size();
      // Two points have nothing between them. This return leaves the whole lambda, so nobody is
      // notified, and the guard frees the lock on the way out.
      if (n < 3) return;
      const double x0 = present.front()->x;
      const double step = (present.back()->x - x0) / double(n - 1);
      for (size_t i = 1; i + 1 < n; ++i) present[i]->x = x0 + double(i) * step;
      // Unlisted points between the listed ones may now be passed: the
      // order the computer relies on is restored.
      envelope->ValidatePoints();
    }
    PostNotify();
  });
}

// Moves the y of each listed point by a random share of a tenth of the envelope's height; x stays.
// ChangeListedPoints does not fit here, because ValidatePoints has to run once after the last
// point while the lock is still held.
void MEnvelopeGraphMenu::OnRandomize(MOnClickParams&) {
  CallGuarded("MEnvelopeGraphMenu::OnRandomize", [&] {
    if (envelope == nullptr || pointList == nullptr) return;
    {
      MLockGuard guard(envelopeGraph->GetLock());
      const double amount = (envelope->MaxY - envelope->MinY) * 0.1;
      for (MEnvelope::Point* point : *pointList) {
        if (!InEnvelope(point)) continue;
        const int32_t r = int32_t((MRandom::NextState() >> 16) & 0x7FFF);
        // r is 0 to 32767 and the factor is 1/16384, so the product lies between about -0.99994
        // and 1. In a range of -1 to 1, amount is 0.2 and a point moves by at most 0.2 either way.
        point->y += double(r - 16383) * 6.103515625e-05 * amount;
      }
      envelope->ValidatePoints();
    }
    PostNotify();
  });
}

void MEnvelopeGraphMenu::OnGlobalChange(MOnNotifyParams&) {
  CallGuarded("MEnvelopeGraphMenu::OnGlobalChange", [&] {
    if (envelope == nullptr) return;
    if (drawingModeBox != nullptr) envelope->DrawingMode = drawingModeBox->GetState() != 0 ? 1 : 0;
    if (snapXBox != nullptr) envelope->SnapToGridX = snapXBox->GetState() != 0 ? 1 : 0;
    if (snapYBox != nullptr) envelope->SnapToGridY = snapYBox->GetState() != 0 ? 1 : 0;
    if (graphEditor != nullptr) graphEditor->Invalidate();
  });
}

void MEnvelopeGraphMenu::OnGridMenu(MOnClickParams& params) {
  CallGuarded("MEnvelopeGraphMenu::OnGridMenu", [&] {
    if (envelope == nullptr || graphEditor == nullptr) return;
    // One handler serves both axes: a nonzero value in slot 0 of the clicked control's attached
    // data means Y; no source, no tag or a zero means X.
    bool yAxis = false;
    if (params.source != nullptr)
      if (MTaggedValue* tag = params.source->attachedData.Get(0)) yAxis = tag->GetValue() != 0;
    const int32_t current = yAxis ? envelope->OverrideUnitsY : envelope->OverrideUnitsX;

    auto icon = [current](int32_t units) {
      return int32_t(current == units ? MStdIcon::CheckBoxOn : MStdIcon::CheckBoxOff);
    };
    auto holder = std::make_unique<MMenu>(nullptr, MString("EnvelopeGridMenuOwner"));
    auto menu = std::make_unique<MMenu>(holder.get(), MString("EnvelopeGridMenu"));
    menu->AddItem(new MMenuItem(TranslateText(MString("Disable")), icon(0), 0));
    for (int32_t n = kFirstUnits; n <= kLastUnits; ++n)
      menu->AddItem(new MMenuItem(MString::FromInteger(n), icon(n), uint64_t(n)));
    menu->ShowModal(this);
    const uint64_t chosen = menu->chosenValue;
    menu.reset();
    holder.reset();
    if (chosen == MMenu::kNoValue) return;

    // Only the items' values come back: 0 and 3 to 16.
    int32_t units = int32_t(std::min<uint64_t>(chosen, kLastUnits));
    // The minimum above was taken in 64 bits, so a large value cannot wrap in the cast. 1 and 2,
    // which no item carries, fall to 0, the value of Disable.
    if (units < kFirstUnits) units = 0;
    (yAxis ? envelope->OverrideUnitsY : envelope->OverrideUnitsX) = units;
    envelopeGraph->UpdateGridRenderers(*graphEditor);
    graphEditor->Invalidate();
  });
}

void MEnvelopeGraphMenu::OnStepSequencer(MOnClickParams&) {
  CallGuarded("MEnvelopeGraphMenu::OnStepSequencer", [&] {
    if (envelope == nullptr || envelopeGraph == nullptr) return;
    MEnvelopeGraph& graph = *envelopeGraph;
    constexpr int32_t kSteps = MStepSequencerEditor::kMaxSteps;
    // A negative count marks a graph whose steps have not been set up. It gets 8 steps, but all
    // kSteps levels are filled, so raising the count in the window brings up BaseValue and no
    // leftover numbers.
    if (graph.stepCount < 0) {
      graph.stepCount = 8;
      std::fill_n(graph.stepValues, kSteps, float(graph.BaseValue));
    }
    uint32_t result = 0;
    {
      // The window edits the graph's own count and levels in place. Without a generator it builds
      // no type buttons and no base switch.
      MStepSequencerEditor window(MString("EnvelopeStepSequencerEditor"), TranslateText(MString("Step sequencer")),
                                  &graph.stepCount, graph.stepValues, nullptr, nullptr);
      window.minimum = envelope->MinY;
      window.maximum = envelope->MaxY;
      window.defaultValue = graph.BaseValue;
      result = window.ShowModal(this);
    }
    if (result != uint32_t(MModalValue::Ok)) return;

    {
      MLockGuard guard(graph.GetLock());
      envelope->ClearPoints();
      // The window holds the count within its range; the levels array
      // bounds it whatever it says.
      const int32_t count = std::clamp(graph.stepCount, 0, kSteps);
      for (int32_t i = 0; i < count; ++i) {
        MEnvelope::Point point;
        // Each point stands at the start of its step: 4 steps over 0 to 1 give 0, 0.25, 0.5 and
        // 0.75, and none at MaxX. A count of 0 skips the loop, so it never becomes the divisor.
        point.x = envelope->MinX + (double(i) / double(count)) * (envelope->MaxX - envelope->MinX);
        point.y = double(graph.stepValues[i]);
        point.Flags = MEnvelope::Point::kLockSides | MEnvelope::Point::kProportional;
        point.Type = MEnvelope::kStairs;
        envelope->AddPoint(point);
      }
    }
    PostNotify();
    // ClearPoints has taken away the points this menu was opened for, so the menu closes too. Ok
    // is neither 10 nor 12, so ExecuteMenu does not insert or clear anything afterwards.
    CloseWithResult(uint32_t(MModalValue::Ok));
  });
}
