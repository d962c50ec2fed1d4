#pragma once
// The panel that edits one ADSR envelope: the ten settings as value
// controls beside a read-only picture of the computed envelope, or, in
// custom shape mode, the attack and release times with a graph that previews
// the result or edits the drawn attack or release stage.
//
// The values edit a copy of the model's ten settings; each change is written
// into the model and recalculated under the model's lock, so whoever plays
// the model never sees it half written.
//
// Threads: GUI thread.

#include "controls/content/MPanel.h"
#include "editors/envelope/MEnvelopeGraph.h"
#include "foundation/MList.h"
#include "shapes/generator/MADSR.h"
#include "values/MUnitValues.h"

#include <cstdint>

class MCaptionButton;
class MGraphEditor;
class MLayoutSwitch;
class MSelector;
template <class P>
struct MOnItemParams;

// An ADSR handed to an editor: a value of its own, or a link to a model the
// editor then edits in place. A value whose `set` is off holds no settings.
struct MADSRReference {
  static MADSRReference Link(MADSR& model) {
    MADSRReference reference;
    reference.target = &model;
    reference.set = true;
    return reference;
  }
  static MADSRReference Of(const MADSR& settings, bool set) {
    MADSRReference reference;
    reference.value = settings;
    reference.set = set;
    return reference;
  }

  MADSR value;
  MADSR* target = nullptr;  // the linked model; null: the value stands alone
  bool set = false;
};

class MADSREditor : public MPanel {
 public:
  // Selector positions of the custom page.
  enum Part : int32_t { Preview, AttackPart, ReleasePart };

  // `kind` is CreateValueControl's (1 gives value buttons as 2 does); `side`
  // puts the graphs beside the controls, `narrow` takes two grid columns
  // instead of four. The custom-shape switch goes into the caption of
  // `captionOwner`, or of the editor without one.
  MADSREditor(MControl* parent, const MString& id, const MADSRReference& reference, int32_t kind, bool side,
              bool narrow, MControl* captionOwner = nullptr);
  ~MADSREditor() override;

  // The model the editor changes: the linked one, else its own.
  MADSR& GetModel() noexcept { return *model_; }
  bool IsReferenceSet() const noexcept { return referenceSet_; }

  // Binds the values to the model in use, then the control's style update
  // and Refresh.
  void UpdateStyle() override;
  // Page, switch, controls and graph brought up to the model.
  void Refresh() override;

  // A value control's change: written into the model, notified,
  // recalculated, refreshed.
  void OnValueChanged(MOnNotifyParams& params);
  // The custom-shape switch or the selector: the model's flag follows the
  // switch, then notification, refresh and re-layout.
  void OnCustomShapeClicked(MOnItemParams<MCaptionButton*>& params);
  void OnSelectorChanged(MOnNotifyParams& params);

  MLayoutSwitch* pageSwitch = nullptr;
  MControl* normalPage = nullptr;
  MControl* customPage = nullptr;
  MEnvelopeGraph graph;
  MSelector* selector = nullptr;
  MGraphEditor* normalGraph = nullptr;
  MGraphEditor* customGraph = nullptr;
  MCaptionButton* customShapeButton = nullptr;
  MList<MControl*> controls;  // the value controls, in creation order
  int32_t selection = Preview;

 private:
  // The ten settings the values edit.
  struct Settings {
    double delay = 0.0;
    double attack = 0.01;
    double hold = 0.0;
    double decay = 0.01;
    double release = 0.05;
    double sustain = 0.5;
    double attackShape = 0.0;
    double decayShape = 0.0;
    double releaseShape = 0.0;
    double smoothing = 0.0;
  };

  void ApplyCustomShape();
  void TakeSettings();
  void GiveSettings();
  // The graph shows a copy of the computed envelope over X 0 to 1.
  void ShowComputedEnvelope();
  MControl* AddControl(MControl& parent, int32_t kind, const char* id, const char* caption, MValue* value, bool scaled,
                       bool bold);

  MADSR ownModel_;
  MADSR* model_ = &ownModel_;
  bool referenceSet_ = false;
  Settings settings_;
  MValueTimeMS delay_{&settings_.delay, 0.0, 10.0};
  MValueTimeMS attack_{&settings_.attack, 0.0, 10.0};
  MValueTimeMS hold_{&settings_.hold, 0.0, 10.0};
  MValueTimeMS decay_{&settings_.decay, 0.0, 10.0};
  MValueTimeMS release_{&settings_.release, 0.0, 10.0};
  MValueVolume sustain_{&settings_.sustain, 0.0, 1.0};
  MValuePercents attackShape_{&settings_.attackShape, -1.0, 1.0};
  MValuePercents decayShape_{&settings_.decayShape, -1.0, 1.0};
  MValuePercents releaseShape_{&settings_.releaseShape, -1.0, 1.0};
  MValuePercents smoothing_{&settings_.smoothing, 0.0, 1.0};
};
