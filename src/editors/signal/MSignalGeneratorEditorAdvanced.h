#pragma once
// The signal generator editor's "Advanced settings" window, modeless with
// OK only: the depth and the loading of a custom sample, the phase, skew,
// full skew and halve operations, harmonics 2 to 8 (amplitude and phase)
// and the shape and amplitude transformation envelopes with their
// "Enabled" switches.
//
// Every control is bound to its field of the generator, so edits are
// live; the window keeps no copy and only announces them: the window's
// change event for every setting (the editor rebuilds and repaints), the
// editor's transformations event besides for the four shape operations,
// and OnHarmonicChange for a harmonic tracker, whose attached value (tag
// 0) is 2k for the amplitude and 2k + 1 for the phase of harmonic k + 2.
// A reset of any tracker gives 0, whatever the generator held. The custom
// sample's depth is enabled once the generator has a custom sample.
//
// Threads: GUI thread. The envelope graphs take the generator's lock
// around their point edits, as its rebuilds read the envelopes.

#include "controls/content/MPanel.h"
#include "controls/core/MOkCancelButtonBar.h"
#include "foundation/threads/MEvent.h"
#include "shapes/generator/MSignalGenerator.h"

#include <array>
#include <cstdint>
#include <optional>

class MCaptionButton;
class MControlValue;
class MEnvelopeEditorControl;
class MSignalGeneratorEditor;

class MSignalGeneratorEditorAdvanced : public MWindow {
 public:
  using NotifyEventType = MEvent<MOnNotifyParams, MHandlerNoAdditionals>;
  static constexpr int32_t kHarmonicTag = 0;
  static constexpr int32_t kMinClientWidth = 300;

  // The generator must outlive the window. The editor (may be null) gets
  // the shape operations' changes on its transformations event, and its
  // rebuild route rebuilds the table after a custom sample is loaded; null
  // rebuilds the generator at once.
  MSignalGeneratorEditorAdvanced(MSignalGenerator* generator, MSignalGeneratorEditor* editor);
  ~MSignalGeneratorEditorAdvanced() override;

  // Each transformation editor's contents enabled exactly while its flag
  // is set; the editor itself and its switch stay usable.
  void UpdateTransformStates();
  // "Load custom sample": the chosen file becomes the 8192-point custom
  // sample; a failure is shown in the error window and changes nothing.
  void OnLoadCustomSample();

  std::optional<MOkCancelButtonBar> buttons;
  MSignalGenerator* generator = nullptr;
  MEnvelopeEditorControl* transformEditor = nullptr;
  MEnvelopeEditorControl* amplitudeTransformEditor = nullptr;
  MPanel* customSamplePanel = nullptr;
  // Depth; Phase, Skew, FullSkew, Halve.
  MControlValue* depthControl = nullptr;
  std::array<MControlValue*, 4> shapeControls{};
  // Amplitude and phase of harmonics 2 to 8, by their attached value.
  std::array<MControlValue*, 2 * MSignalGenerator::kAddedHarmonicCount> harmonicControls{};
  MCaptionButton* loadButton = nullptr;
  std::array<MCaptionButton*, 2> enabledButtons{};  // shape, amplitude
  NotifyEventType OnHarmonicChange;

 private:
  void OnLoadClicked(MOnItemParams<MCaptionButton*>& params);
  void OnEnabledClicked(MOnItemParams<MCaptionButton*>& params);

  MSignalGeneratorEditor* editor_ = nullptr;
};
