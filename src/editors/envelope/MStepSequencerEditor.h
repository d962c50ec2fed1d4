#pragma once
// The step sequencer window: 2 to 32 steps, each a level from -1 to 1 and,
// when the steps belong to a signal generator, a step type that draws one
// of the 37 step curves inside the step. The window is itself the bar graph
// its graph editor shows; around it stand the step-count slider, OK and
// Cancel, its preset bar and, with a generator, the palette of step types,
// the two randomise buttons and the "Base on 0%" switch.
//
// The window works on its creator's storage through pointers, so every
// edit is live; Cancel writes back the count, the 32 levels and the 32
// types held at opening and announces that. A creator whose storage the
// audio thread reads hands the change on itself (on the change event); the
// window never touches another thread's data.
//
// Presets ("MStepSequence"): "Count", "Item0" ... "Item31" (six decimals,
// all 32 levels) and, with a generator, "Types0" ... "Types<count - 1>".
//
// Threads: GUI thread, under the window's lock like every control.

#include "controls/content/MPanel.h"
#include "controls/core/MOkCancelButtonBar.h"
#include "editors/graph/MAxisRendererList.h"
#include "foundation/threads/MEvent.h"
#include "presets/MPresetBase.h"
#include "presets/MPresetManagerT.h"
#include "shapes/editor/MBarGraph.h"
#include "shapes/generator/MSignalGenerator.h"
#include "values/MValueNumber.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class MBitmap;
class MButton;
class MCaptionButton;
class MGraphEditor;
class MStepSequencerEditor;
class MTracker;

template <>
struct MPresetKind<MStepSequencerEditor> : MPresetBaseKind<MStepSequencerEditor> {};

// What a creator that follows single steps (the signal generator editor)
// offers the window: the event that gets each edited step's index, and the
// event that gets the index of a step whose type was painted.
class MStepSequencerOwner {
 public:
  using StepEvent = MEvent<MOnItemParams<int32_t>, MHandlerNoAdditionals>;
  virtual StepEvent& GetStepChangeEvent() = 0;
  virtual StepEvent& GetStepTypeEvent() = 0;

 protected:
  ~MStepSequencerOwner() = default;
};

class MStepSequencerEditor : public MWindow, public MBarGraph<MStepSequencerGraphBase>, public MPresetBase {
 public:
  static constexpr int32_t kMinSteps = 2;
  static constexpr int32_t kMaxSteps = MSignalGenerator::kMaxSteps;
  static constexpr int32_t kStepTypes = MSignalGenerator::kStepTypeCount;
  static constexpr int32_t kIconSize = 32;
  static constexpr int32_t kRenderLength = MSignalGenerator::kTableLength;
  using CountValue = MValueNumber<int, int, 1, 0>;

  // count and levels (32 floats) belong to the creator and outlive the
  // window; the count is clamped into 2 to 32 here. With a generator its
  // step types and base flag are edited too; the owner, when given, gets
  // step and step-type changes.
  MStepSequencerEditor(const MString& id, const MString& caption, int32_t* count, float* levels,
                       MSignalGenerator* generator, MStepSequencerOwner* owner);
  ~MStepSequencerEditor() override;

  // --- axes ----------------------------------------------------------------------------
  // The X labels "0" to the count at i / count; no repaint.
  void UpdateStepAxis();
  // Base on 0% (generator flag set): base level -1, Y range from 0, labels
  // 0% to 100%; otherwise base 0, Y range from -1, labels -100% to 100%.
  // Repaints the graph editor.
  void UpdateValueAxis();

  // --- user actions (each ends by announcing the change) -------------------------------
  void OnStepCountChanged(MOnNotifyParams& params);
  void OnBaseChanged(MOnItemParams<MCaptionButton*>& params);
  // Levels (((s >> 16) & 0x7FFF) - 16383) / 16384 of the global generator,
  // one draw per step of the count.
  void RandomizeValues();
  // Types (s >> 16) mod 37, one draw per step of the count; generator only.
  void RandomizeShapes();
  // The saved count, levels and types written back; the change posted.
  void RestoreSaved();

  // The bar graph's item event handed on: a posted record is posted again
  // through its processor to the owner's step event and as the window's
  // change; a fired one goes to their handlers at once, in order.
  void RelayStepEvent(MOnItemParams<int32_t>& params);

  // --- MPresetBase ---------------------------------------------------------------------
  bool GetPresetName(const MXMLItem& element, MContentRef& caption) override;
  // Asks the preset's name first (nothing written when cancelled).
  bool SavePreset(MXMLItem& element, uint32_t presetCount, MObject* parent, bool skipQuestion) override;
  // Throws "Could not find required attribute (value)." for a level or type
  // child without "value"; what was read before it stays. A count is held
  // within 2 to 32, a type outside 0 to 36 becomes 0, a level that is no
  // finite number becomes 0.
  bool LoadPreset(MXMLItem& element) override;
  // The preset's content without asking a name.
  void StoreSteps(MXMLItem& element) const;

  // --- MGraph --------------------------------------------------------------------------
  // Bars without a generator; with one the rendered step curve.
  void Draw(MGraphEditorInterface& editor, MDrawer& drawer) override;

  // The icon of step type t (32 x 32): transparent shape colour, the area
  // under the curve in its inverse, the curve in the shape colour.
  static void DrawStepTypeIcon(MBitmap& bitmap, int32_t type, MColor shape);

  MSignalGenerator* GetGenerator() const noexcept { return target; }
  int32_t GetCount() const noexcept { return *count; }

  // --- record --------------------------------------------------------------------------
  MStepSequencerOwner* stepOwner = nullptr;
  std::optional<MOkCancelButtonBar> buttons;
  MPresetManagerT<MStepSequencerEditor> presetManager;
  // As at opening, for Cancel.
  std::array<float, kMaxSteps> savedLevels{};
  std::array<int8_t, kMaxSteps> savedTypes{};
  int32_t savedCount = 0;
  MGraphEditor* graphEditor = nullptr;
  MTracker* countTracker = nullptr;
  CountValue* countValue = nullptr;  // owned by the tracker
  MAxisRendererList stepAxis;
  MAxisRendererPercents valueAxis;
  // Generator only; children of the window.
  // Writes the generator's base flag when switched.
  MCaptionButton* baseButton = nullptr;
  MPanel* typesPanel = nullptr;
  std::array<MButton*, kStepTypes> typeButtons{};
  MButton* randomValuesButton = nullptr;
  MButton* randomShapesButton = nullptr;
  std::vector<std::unique_ptr<MBitmap>> icons;
  // The curve Draw shows; generator only.
  std::unique_ptr<float[]> rendered;

 private:
  void OnRandomValues(MOnClickParams& params);
  void OnRandomShapes(MOnClickParams& params);
  void OnCancel(MOnClickParams& params);
  void OnTypeClicked(MOnClickParams& params);
  void BuildTypes();
  void Announce();
};
