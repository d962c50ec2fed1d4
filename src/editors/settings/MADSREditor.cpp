/*
 * Builds two pages over one ADSR model and keeps them in step with it. The values edit the doubles
 * in settings_; a control's change goes through OnValueChanged into the model, which recomputes
 * its envelope, and Refresh then reads everything back into the controls and the graph. Both pages
 * share one graph object, which shows either a rescaled copy of the computed envelope or one of
 * the model's own drawn stages. The model is a linked one or ownModel_, and model_ hides the
 * difference.
 */
#include "editors/settings/MADSREditor.h"

#include "controls/arrange/MSelector.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/values/MControlValue.h"
#include "controls/values/MValueButton.h"
#include "editors/graph/MGraphEditor.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MLock.h"
#include "graphics/MTextLayout.h"
#include "values/MValueScale.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutSide.h"
#include "windowing/layout/MLayoutSwitch.h"

namespace {

constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr int32_t kGraphMinimalWidth = 250;
constexpr int32_t kCustomColumnWidth = 150;
constexpr uint16_t kGraphOptions = MGraphEditor::kZoomX | MGraphEditor::kZoomY | MGraphEditor::kBottomAxis |
                                   MGraphEditor::kLeftAxis | MGraphEditor::kAxisLines;

MContentRef Caption(const char* text) { return MContentRef::FromText(TranslateText(MString(text)), kTextFlags); }

// A graph editor of the envelope with no zoom, axes or axis lines.
MGraphEditor* MakeGraphEditor(MControl* page, MEnvelopeGraph& graph) {
  auto* editor = new MGraphEditor(page, MString("envelope"));
  editor->layoutRatio.y = 100;
  editor->minimalClientSize.x = kGraphMinimalWidth;
  editor->SetOptions(static_cast<uint16_t>(editor->options & ~kGraphOptions));
  editor->SetControlType(MControlType::NoBackground);
  // No more points than a load of the shape keeps.
  graph.MaxPointCount = MEnvelope::kMaxPoints;
  editor->AddGraph(&graph, true);
  return editor;
}

}  // namespace

MADSREditor::MADSREditor(MControl* parent, const MString& id, const MADSRReference& reference, int32_t kind, bool side,
                         bool narrow, MControl* captionOwner)
    : MPanel(parent, id, true) {
  SetControlType(MControlType::Panel);
  // A target that points at the reference's own value counts as no link, since keeping it would
  // leave model_ pointing into the caller's object. In that case, as with null, model_ stays on
  // ownModel_ and the settings are copied. The copy takes neither CustomShape nor the drawn
  // stages.
  if (reference.target == nullptr || reference.target == &reference.value) {
    if (reference.set) {
      const MADSR& from = reference.value;
      ownModel_.Delay = from.Delay;
      ownModel_.Attack = from.Attack;
      ownModel_.Hold = from.Hold;
      ownModel_.Decay = from.Decay;
      ownModel_.Release = from.Release;
      ownModel_.Sustain = from.Sustain;
      ownModel_.AttackShape = from.AttackShape;
      ownModel_.DecayShape = from.DecayShape;
      ownModel_.ReleaseShape = from.ReleaseShape;
      ownModel_.Smoothing = from.Smoothing;
      ownModel_.SampleRate = from.SampleRate;
    }
    // The envelope exists from the start, set or not.
    ownModel_.Recalculate();
  } else {
    model_ = reference.target;
  }
  referenceSet_ = reference.set;

  delay_.SetDefaultValue(0.0);
  attack_.SetDefaultValue(0.01);
  hold_.SetDefaultValue(0.0);
  decay_.SetDefaultValue(0.01);
  release_.SetDefaultValue(0.05);
  sustain_.SetDefaultValue(0.5);
  for (MValuePercents* shape : {&attackShape_, &decayShape_, &releaseShape_, &smoothing_}) shape->SetDefaultValue(0.0);
  TakeSettings();

  // The button holds its own bool instead of linking to the model's flag, so Refresh has to push
  // the flag into it and ApplyCustomShape has to read it back.
  customShapeButton = new MCaptionButton(MString("CustomShape"), MContentRef::FromIcon(MStdIcon::Pencil, 0), true,
                                         MValueLink<bool>::Holding(false));
  customShapeButton->help = TranslateText(
      MString("<name><img icon=pencil> button</name> enables custom shape mode, which lets you draw your own attack "
              "and release stages using the envelope system. Both parts are then automatically connected to form "
              "the resulting envelope."));
  customShapeButton->onClick.AddHandler(this, &MADSREditor::OnCustomShapeClicked);
  (captionOwner != nullptr ? captionOwner : this)->AddOwnedObject(customShapeButton);

  normalPage = new MContainer(this, MString("EditorNormal"));
  customPage = new MContainer(this, MString("EditorCustom"));
  pageSwitch = new MLayoutSwitch(this);
  pageSwitch->AppendControl(*normalPage);
  pageSwitch->AppendControl(*customPage);

  // Knobs would show their own captions in a grid built for labelled rows.
  const int32_t controlKind = kind == 1 ? 2 : kind;

  normalGraph = MakeGraphEditor(normalPage, graph);
  if (side) {
    (new MLayoutRight(normalPage))->AppendControl(*normalGraph);
  } else {
    normalPage->SetClientControl(normalGraph);
  }
  if (!narrow) minimalClientSize.x = kGraphMinimalWidth;

  // A labelled control fills two cells. In four columns Delay plus SkipCells(2) completes a row,
  // so Attack and its shape start the next one together; in two columns each control has a row to
  // itself and nothing is skipped.
  auto* grid = new MLayoutGrid(normalPage, narrow ? 2 : 4, 0);
  auto add = [&](const char* name, const char* wide, const char* narrowCaption, MValue* value, bool scaled, bool bold) {
    AddControl(*normalPage, controlKind, name, narrow ? narrowCaption : wide, value, scaled, bold);
  };
  add("Delay", "Delay", "Delay", &delay_, true, false);
  if (!narrow) grid->SkipCells(2);
  add("Attack", "Attack", "Attack", &attack_, true, false);
  add("AttackShape", "Shape", "Attack shape", &attackShape_, false, false);
  add("Hold", "Hold", "Hold", &hold_, true, false);
  if (!narrow) grid->SkipCells(2);
  add("Decay", "Decay", "Decay", &decay_, true, true);
  add("DecayShape", "Shape", "Decay shape", &decayShape_, false, false);
  add("Sustain", "Sustain", "Sustain", &sustain_, false, true);
  if (!narrow) grid->SkipCells(2);
  add("Release", "Release", "Release", &release_, true, true);
  add("ReleaseShape", "Shape", "Release shape", &releaseShape_, false, false);
  add("Smoothing", "Smoothing", "Smoothing", &smoothing_, false, false);

  MControl* customColumn = customPage;
  if (side) {
    customColumn = new MContainer(customPage, MString("editorcustomcontainer"));
    customColumn->minimalClientSize.x = kCustomColumnWidth;
    (new MLayoutLeft(customPage))->AppendControl(*customColumn);
  }
  new MLayoutGrid(customColumn, side ? 2 : 4, 0);
  // These two edit the same attack_ and release_ as the normal page, each through a scale of its
  // own, so a change on one page reaches the other when Refresh goes through controls.
  AddControl(*customColumn, controlKind, "Attack", "Attack", &attack_, true, false);
  AddControl(*customColumn, controlKind, "Release", "Release", &release_, true, false);

  selector = new MSelector(customColumn, MString("Selector"));
  selector->SetHelp(TranslateText(
      MString("<name>Selector</name> lets you select current part of the custom envelope. <value>Preview</value> "
              "displays the resulting envelope. <value>Attack</value> lets you edit attack part of the envelope and "
              "<value>Release</value> lets you edit the release part.")));
  // The item order has to match Part, because selection is linked to the selector and compared
  // with Part: the second item gives 1, AttackPart.
  for (const char* item : {"Preview", "Attack", "Release"}) selector->AddItem(Caption(item));
  selector->selection = MValueLink<int32_t>(&selection);
  if (side) selector->options |= MSelector::kVertical;
  selector->changed.AddHandler(this, &MADSREditor::OnSelectorChanged);
  (new MLayoutTop(customColumn))->AppendControl(*selector);

  customGraph = MakeGraphEditor(customPage, graph);
  customPage->SetClientControl(customGraph);

  Refresh();
}

MADSREditor::~MADSREditor() {
  controls.Clear();
  // The graph editors and value controls refer to the graph and the values,
  // members that go before the control part would delete its children.
  DeleteChildren(0);
}

MControl* MADSREditor::AddControl(MControl& parent, int32_t kind, const char* id, const char* caption, MValue* value,
                                  bool scaled, bool bold) {
  // A time goes through a fourth-power scale that the control owns, so that
  // short times get most of the travel.
  MValue* shown = scaled ? new MValueScalePower<4>(value, false) : value;
  // The last argument passes ownership: true for the scale made above, false for a member value.
  // With a fourth power, half the travel reaches 0.5^4 = 0.0625 of the range, which is 0.625 on a
  // value from 0 to 10.
  MControlValue* control = CreateValueControl(parent, kind, Caption(caption), MString(id), shown, scaled);
  if (control == nullptr) {
    // Without a control nobody has taken the scale over, so it is deleted here. An unscaled value
    // is a member of the editor and must not be.
    if (scaled) delete shown;
    return nullptr;
  }
  if (bold && control->linkedControl != nullptr)
    static_cast<MControl*>(control->linkedControl)->SetFont(MStdFont::Bold);
  control->changed.AddHandler(this, &MADSREditor::OnValueChanged);
  controls.Add(control);
  return control;
}

void MADSREditor::TakeSettings() {
  MLockGuard guard(model_->LockTarget);
  // The list is positional and has to follow the declaration order of Settings. The fields there
  // are all doubles, so a swapped pair would compile and put one setting's number into another.
  settings_ = {model_->Delay,   model_->Attack,      model_->Hold,       model_->Decay,        model_->Release,
               model_->Sustain, model_->AttackShape, model_->DecayShape, model_->ReleaseShape, model_->Smoothing};
}

void MADSREditor::GiveSettings() {
  MLockGuard guard(model_->LockTarget);
  model_->Delay = settings_.delay;
  model_->Attack = settings_.attack;
  model_->Hold = settings_.hold;
  model_->Decay = settings_.decay;
  model_->Release = settings_.release;
  model_->Sustain = settings_.sustain;
  model_->AttackShape = settings_.attackShape;
  model_->DecayShape = settings_.decayShape;
  model_->ReleaseShape = settings_.releaseShape;
  model_->Smoothing = settings_.smoothing;
}

void MADSREditor::UpdateStyle() {
  TakeSettings();
  referenceSet_ = true;
  MPanel::UpdateStyle();
  Refresh();
}

void MADSREditor::Refresh() {
  Invalidate();
  const bool custom = model_->CustomShape != 0;
  customShapeButton->SetSwitchedOn(custom);
  pageSwitch->ShowControl(custom ? customPage : normalPage, false);
  // The values point into settings_, so the settings are read before the controls are refreshed;
  // the other way round the controls would show the previous numbers.
  TakeSettings();
  for (MControl* control : controls) control->Refresh();
  // The selector counts only in custom mode: with the switch off the computed envelope is shown
  // even if selection is still AttackPart.
  if (!custom || selection == Preview) {
    ShowComputedEnvelope();
  } else {
    // Here the graph works on the model's own stage, not on a copy, so drawing changes the model
    // in place. That is why it gets the model's lock.
    graph.SetEnvelope(selection == AttackPart ? &model_->EnvelopeAttack : &model_->EnvelopeRelease, false);
    graph.flags |= MGraph::kInteractive;
    graph.SetLock(model_->LockTarget);
  }
  MGraphEditor* shown = custom ? customGraph : normalGraph;
  shown->InvalidateGraph(graph);
}

void MADSREditor::ShowComputedEnvelope() {
  graph.flags &= ~MGraph::kInteractive;
  graph.SetLock(nullptr);
  // After a stage was edited the graph still refers to the model's envelope. It needs one of its
  // own first, so that the assignment below does not overwrite the drawn stage.
  graph.CreateEnvelope();
  MEnvelope* copy = graph.GetEnvelope();
  if (copy == nullptr) return;
  {
    MLockGuard guard(model_->LockTarget);
    *copy = model_->Envelope;
  }
  // The computed envelope ends a sustain stretch after the decay, so its end
  // is never 0; a model never recalculated has no points and keeps 0 to 1.
  const double end = copy->MaxX;
  // Dividing by the end brings X to 0 to 1: points at 0, 0.5 and 2 become 0, 0.25 and 1. The test
  // also keeps an empty envelope from being divided by 0.
  if (end > 0.0) {
    for (int32_t i = 0; i < copy->GetPointCount(); ++i) copy->GetPoint(i)->x /= end;
    copy->MinX /= end;
    copy->MaxX = 1.0;
  }
}

// Handlers called by Notify find the new settings in the model, while its envelope is recomputed
// just after. Refresh comes last because it copies that envelope.
void MADSREditor::OnValueChanged(MOnNotifyParams&) {
  GiveSettings();
  Notify();
  model_->Recalculate();
  Refresh();
}

// Serves both the switch and the selector. After a selector change the flag already equals the
// switch, as Refresh keeps them equal, so what changes is the envelope in the graph; after a click
// the flag moves and Refresh swaps the page.
void MADSREditor::ApplyCustomShape() {
  {
    MLockGuard guard(model_->LockTarget);
    const uint8_t on = customShapeButton->IsSwitchedOn() ? 1 : 0;
    if (model_->CustomShape != on) model_->CustomShape = on;
    model_->Recalculate();
  }
  Notify();
  Refresh();
  Update();
}

void MADSREditor::OnCustomShapeClicked(MOnItemParams<MCaptionButton*>&) { ApplyCustomShape(); }

void MADSREditor::OnSelectorChanged(MOnNotifyParams&) { ApplyCustomShape(); }
