#pragma once
// The control that edits one signal generator. Its mode follows the
// generator's: in shape mode the viewer with the main shape, custom shape,
// step sequencer and smoothness rows and the windows that edit the custom
// shape envelope, the step sequence and the advanced settings; in harmonics
// mode the harmonic count, the magnitude and phase bar graphs, Randomize
// and the harmonics generator button.
//
// The generator is the reference's outside target, edited in place, or a
// generator of the editor's own (a copy of the reference's value when
// bound). An outside generator is the one the audio thread plays: an edit
// writes its settings under the generator's lock and marks it for a rebuild
// (RecalculatePending), which the generator's worker runs and the audio
// thread takes at a block after it; the viewer shows the table it
// publishes. The own generator is rebuilt at once.
//
// The owner follows the edits through the notify and item events (the
// sources are listed with them) besides the control's change notification.
//
// Threads: GUI thread.

#include "controls/core/MControl.h"
#include "editors/envelope/MStepSequencerEditor.h"
#include "editors/graph/MAxisRendererList.h"
#include "editors/signal/MSignalTypeMenu.h"
#include "foundation/threads/MEvent.h"
#include "graphics/MAlphaMask.h"
#include "shapes/editor/MBarGraph.h"
#include "shapes/generator/MSignalGenerator.h"
#include "values/MUnitValues.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class MButton;
class MControlValue;
class MGraphEditor;
class MLayoutGrid;
class MSignalGeneratorViewer;
struct MSignalGeneratorReference;

// The main shape: quantised to hundredths, shown as a built-in shape name
// or a blend of two neighbours.
class MValueSignalShape : public MValueStepDouble {
 public:
  explicit MValueSignalShape(double* shape);
  MString FormatValue() const override;
  MContentRef CreateContentAt(double position) const override;
  // Typed as the host reads it: a shape's name in any letter case, a blend
  // of two, or a number (ReadSignalGeneratorShape).
  const MCharFilter::Interface& GetCharFilter() const override;
  bool ParseText(const MString& text) override;
  std::vector<MString> GetNames() const override;
  bool TakesText(const MString& text) const override;
};

class MSignalGeneratorEditor : public MControl, public MStepSequencerOwner {
 public:
  using NotifyEventType = MEvent<MOnNotifyParams, MHandlerNoAdditionals>;
  using ItemEventType = MEvent<MOnItemParams<int32_t>, MHandlerNoAdditionals>;
  using HarmonicsGraph = MBarGraph<MBarGraphArrayWithCountBase<float, MSignalGenerator::kHarmonicCount>>;

  static constexpr int32_t kIconSize = 32;
  static constexpr int32_t kIconBytes = 1064;  // a 32 x 32 mask stream
  static constexpr double kNudgeAmount = 0.1;  // Randomize with Ctrl

  // kind: 0 or 1 trackers, 2 value buttons. The layout is wide (two rows
  // of five grid cells) for kind 2 with variant >= 0 and for other kinds
  // with variant > 0, else narrow (four rows of three).
  MSignalGeneratorEditor(MControl* parent, const MString& id, const MSignalGeneratorReference& reference, uint32_t kind,
                         int32_t variant);
  ~MSignalGeneratorEditor() override;

  MSignalGenerator& GetGenerator() const noexcept { return *generator_; }
  bool HasOutsideGenerator() const noexcept { return generator_ != &own_; }
  const MSignalGenerator& GetOwnGenerator() const noexcept { return own_; }
  bool IsWide() const noexcept { return wide_; }

  // --- MControl ----------------------------------------------------------------------
  // The base properties, then "type": a built-in shape name in any letter
  // case sets the main shape; another name throws "Invalid caption type
  // identifier to parse ({0})." with the text, the properties applied.
  void LoadFromXML(MXMLItem& item) override;
  // The window around the editor may grow in width and height.
  uint8_t GetPlasticDirections() override { return 3; }
  void UpdateStyle() override;
  // The four rows and the mode brought up to the generator, the table
  // rebuilt.
  void Refresh() override;
  void CollectHelpItems(MXMLItem& help) override;
  bool HasHelpPage() override { return true; }
  // The generator under the sub-item "value".
  bool SaveState(MXMLItem& item) override;
  // The generator from "value" (an empty one when missing), rebuilt.
  void LoadState(MXMLItem& item) override;

  // --- MStepSequencerOwner -------------------------------------------------------------
  StepEvent& GetStepChangeEvent() override { return item[0]; }
  StepEvent& GetStepTypeEvent() override { return item[1]; }

  // Mode buttons switched, panels shown and the convert button enabled by
  // the generator's mode.
  void UpdateModeControls();
  // The harmonic axis: labels 0 .. Count at i / Count under both graphs.
  void UpdateStepAxis();
  // The open child window updated; nothing when none is open.
  void UpdateAdvancedWindow();
  void UpdateStepSequencerWindow();
  void UpdateHarmonicsGeneratorWindow();

  // The viewer's right click: the menu of the built-in shapes, "Presets"
  // and "Randomize", replacing the last one; its choice comes back to
  // OnSignalTypeMenu.
  void ShowSignalTypeMenu(MOnClickParams& params);
  // A shape (0 .. 99): the main shape set, the table rebuilt, repainted and
  // announced; 100 the preset window; 101 settings mixed from presets;
  // dismissed or anything else: nothing.
  void OnSignalTypeMenu(MOnNotifyParams& params);
  MSignalTypeMenu& GetSignalTypeMenu() noexcept { return typeMenu_; }

  // --- handlers (also what the tests drive) --------------------------------------------
  void OnMode(MOnClickParams& params);
  void OnConvert(MOnClickParams& params);
  void OnValueChanged(MOnNotifyParams& params);
  void OnGraphChanged(MOnItemParams<int32_t>& params);
  void OnCountChanged(MOnNotifyParams& params);
  void OnPresetLoaded(MOnNotifyParams& params);
  void OnRandomize(MOnClickParams& params);
  void OnCustomShape(MOnClickParams& params);
  void OnStepSequencer(MOnClickParams& params);
  // A new advanced settings or harmonics generator window on the
  // generator, shown modeless; the previous one is deleted when owned.
  void OnAdvanced(MOnClickParams& params);
  void OnHarmonicsGenerator(MOnClickParams& params);
  // An advanced window's item v: index v / 2 to item 3 (v even) or item 4
  // (v odd).
  void OnAdvancedItem(MOnItemParams<int32_t>& params);
  // An advanced window's harmonic tracker changed (the source, its value v
  // attached under tag 0): the table rebuilt and repainted, then v relayed
  // as OnAdvancedItem does. A source without the tag relays nothing.
  void OnAdvancedHarmonic(MOnNotifyParams& params);

  // The own generator now; an outside one at its next block. The child
  // windows rebuild through it too.
  void Rebuild();

  // The built-in pictures of the two mode buttons (mask streams).
  static const uint8_t* GetShapeIconData() noexcept;
  static const uint8_t* GetHarmonicsIconData() noexcept;

  // --- record --------------------------------------------------------------------------
  uint32_t valueControlKind = 0;
  uint8_t bound = 0;  // the reference's
  std::array<MControl*, 2> modePanels{};
  std::array<MButton*, 2> modeButtons{};
  MAlphaMask shapeIcon;
  MAlphaMask harmonicsIcon;
  MButton* convertButton = nullptr;
  MControl* trackers = nullptr;
  MLayoutGrid* grid = nullptr;
  MButton* advancedButton = nullptr;
  MSignalGeneratorViewer* viewer = nullptr;
  // Main shape, custom shape, step sequencer, smoothness.
  std::array<MControlValue*, 4> sectionControls{};
  std::array<MButton*, 2> editButtons{};  // custom shape, step sequencer
  MControlValue* countControl = nullptr;
  MButton* generatorButton = nullptr;
  MButton* randomizeButton = nullptr;
  MGraphEditor* magnitudesEditor = nullptr;
  MGraphEditor* phasesEditor = nullptr;
  // The step sequencer window; owned while stepWindowOwned.
  MStepSequencerEditor* stepWindow = nullptr;
  bool stepWindowOwned = true;
  MControl* advancedWindow = nullptr;
  bool advancedWindowOwned = true;
  MControl* harmonicsWindow = nullptr;
  bool harmonicsWindowOwned = true;

  // The values the four rows edit.
  double shape = MSignalGenerator::GetDefaultShapePosition();
  double envelopeDepth = 0.0;
  double stepDepth = 0.0;
  double smoothness = 0.0;
  MValueSignalShape shapeValue{&shape};
  MValuePercents envelopeDepthValue{MValueLink<double>(&envelopeDepth), 0.0, 1.0};
  MValuePercents stepDepthValue{MValueLink<double>(&stepDepth), 0.0, 1.0};
  MValuePercents smoothnessValue{MValueLink<double>(&smoothness), 0.0, 1.0};

  HarmonicsGraph magnitudesGraph;
  HarmonicsGraph phasesGraph;
  MAxisRendererList harmonicAxis;

  // notify 1: a row changed; 2: the viewer changed the phase; 3: the
  // advanced window changed a setting (fired by it); 4: the custom shape
  // envelope changed in its window; 5: Randomize.
  std::array<NotifyEventType, 5> notify;
  // item 1: a step value (step sequencer window); 2: a step type; 3, 4:
  // relayed advanced items (even, odd); 5: a magnitude bar; 6: a phase bar.
  std::array<ItemEventType, 6> item;

 private:
  // The four values into the generator (under its lock), then Rebuild.
  void ApplyValues();
  void BuildShapePanel();
  void BuildHarmonicsPanel();
  MControlValue* AddSection(const char* caption, const char* id, MValue& value, bool spanning);
  MButton* AddEditButton(void (MSignalGeneratorEditor::*handler)(MOnClickParams&));

  MSignalGenerator own_;
  MSignalGenerator* generator_ = &own_;
  bool wide_ = true;
  MSignalTypeMenu typeMenu_;
};
