#pragma once
// The signal generator editor's "Harmonics generator" window, modeless
// with a close row: the random harmonics generator (harmonicity, slope,
// fullness, fundamental minimum, random seed), the post-processor
// (sharpen, noise, clean, compress, harmonize) and the sample analyzer
// (sample ratio, the file to analyse, its picture with the draggable
// analysis position, the extracted period and the analyzer's report).
//
// The window computes nothing itself: after every change it has the
// generator analyse (under the generator's lock, on this thread) and
// rebuild its table through the editor's route, repaints the period and
// tells the editor. The audio thread never analyses for this window.
//
// The stored sample path arrives with presets and plug-in state: it is
// read only here, when the window opens, only through the checks of
// SignalAudioFiles.h, and any refusal or failure is silent.
//
// Threads: GUI thread.

#include "controls/content/MPanel.h"
#include "controls/core/MOkCancelButtonBar.h"
#include "editors/graph/MAxisRendererList.h"
#include "editors/signal/MAudioImageGraph.h"
#include "shapes/editor/MGraphWithRanges.h"
#include "shapes/editor/MLineGraphVertical.h"
#include "shapes/generator/MSignalGenerator.h"

#include <array>
#include <cstdint>
#include <optional>

class MAudioData;
class MButton;
class MControlValue;
class MGraphEditor;
class MMultiLineEdit;
class MSignalGeneratorEditor;

class MSignalGeneratorEditorHarmonicsGenerator : public MWindow {
 public:
  using PositionLine = MLineGraphVertical<MGraphWithRangesBase<0, 1, 0, 1>>;
  static constexpr int32_t kGraphWidth = 250;
  static constexpr int32_t kGraphHeight = 150;
  static constexpr uint8_t kImageAlpha = 200;

  // The generator must outlive the window; the editor (may be null) owns
  // it, hears of every change and rebuilds the table (null: the generator
  // is rebuilt at once). `kind` is CreateValueControl's.
  MSignalGeneratorEditorHarmonicsGenerator(MSignalGenerator* generator, MSignalGeneratorEditor* editor, uint32_t kind);
  ~MSignalGeneratorEditorHarmonicsGenerator() override;

  // Analysis at the current position, the report in the log, the period
  // picture renewed, the table rebuilt, the editor repainted and told.
  void OnSettingChanged();
  // The next state of the program-wide seed source becomes the seed, then
  // as OnSettingChanged.
  void OnNewSeed();
  // "Analyse audio file": the chosen file becomes the analysed sample and
  // its path the stored one; a failure is shown in the error window and
  // changes nothing.
  void OnLoadFile();

  MSignalGenerator* generator = nullptr;
  MSignalGeneratorEditor* editor = nullptr;
  std::optional<MCloseButtonBar> closeRow;
  MAudioImageGraph sampleImage;
  MAudioImageGraph periodImage;
  MGraphEditor* sampleEditor = nullptr;
  MGraphEditor* periodEditor = nullptr;
  MMultiLineEdit* log = nullptr;
  // The generator's buffers.
  MAudioData* sampleData = nullptr;
  MAudioData* periodData = nullptr;
  // On the generator's SamplePosition.
  PositionLine positionLine;
  MAxisRendererPercents yAxis;
  // Harmonicity, Slope, Fullness, FundamentalMinimum; Sharpen, Noise,
  // Clean, Compress, Harmonize; SampleRatio.
  std::array<MControlValue*, 10> valueControls{};
  MButton* newSeedButton = nullptr;
  MButton* fileButton = nullptr;

 private:
  void OnValueChanged(MOnNotifyParams& params);
  void OnPositionMoved(MOnNotifyParams& params);
  void OnNewSeedClicked(MOnClickParams& params);
  void OnFileClicked(MOnClickParams& params);
  // The period picture on the period buffer while it holds samples.
  void AttachPeriod();
  void Rebuild();
};
