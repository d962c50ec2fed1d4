#pragma once
// The settings window of one equalizer band: the type buttons, the General
// panel (frequency, Q, gain, order, invert gain), the Harmonics panel
// (depth, semitones, maximal count, sixteen switches, linear spacing), the
// band's clipboard and file buttons and an OK bar. Every control is bound
// to the band record itself, so edits are live and OK has nothing to
// apply; each edit is reported to the equalizer, which recalculates (and
// publishes the sections for the audio thread) and repaints.
//
// The band record and the equalizer must outlive the window.
//
// Threads: GUI thread, under the window lock; band fields are written under
// the equalizer's band lock.

#include "controls/content/MPanel.h"
#include "controls/core/MOkCancelButtonBar.h"
#include "dsp/equalizer/MEqualizerBase.h"
#include "foundation/MList.h"
#include "foundation/MStringList.h"
#include "presets/editor/MClipboardManagerT.h"

#include <cstdint>
#include <optional>

class MButton;
class MCaptionButton;
class MCheckBox;
class MControlValue;
class MStatic;
class MSwitcher;
template <class T>
struct MOnItemParams;

class MEqualizerBandWindow : public MWindow {
 public:
  static constexpr int32_t kTypeCount = MEqualizerBase::kLastBandType + 1;
  static constexpr int32_t kOrderCount = MEqualizerBase::kMaxOrder + 1;
  // Attached-data tags of the controls.
  static constexpr uint32_t kBandTag = 0;
  static constexpr uint32_t kTypeTag = 1;
  static constexpr uint32_t kParameterTag = 2;

  // `controlKind`: 0 trackers, 1 knobs, 2 value buttons. The caller shows
  // the window.
  MEqualizerBandWindow(MEqualizerBase::BandPoint* band, MEqualizerBase* equalizer, int32_t bandIndex,
                       int32_t controlKind = 0);
  ~MEqualizerBandWindow() override;

  // Type captions and the type-dependent enabled states.
  void BuildBandInfoText();

  // Handlers.
  void OnBandControlChanged(MOnNotifyParams& params);
  void OnOrderChanged(MOnNotifyParams& params);
  void OnTypeClicked(MOnClickParams& params);
  void OnInvertGain(MOnItemParams<MCaptionButton*>& params);
  void OnLinearToggled(MOnItemParams<MCaptionButton*>& params);
  void OnBandPasted(MOnObjectParams<MEqualizerBase::BandPoint>& params);

  // The Frequency value's default (log10 Hz) for a band index.
  static double DefaultFrequency(int32_t bandIndex) noexcept;
  // The band window's close command: a modeless window closes, a modal one
  // ends with result 1.
  static void CloseWithOK(MControl& window);

  MEqualizerBase::BandPoint* band;
  MEqualizerBase* equalizer;
  int32_t bandIndex;
  // Built after the panels, so that it takes the bottom.
  std::optional<MOkCancelButtonBar> okBar;
  MButton* typeButtons[kTypeCount] = {};
  // Frequency, Q, Gain, Depth, Semitones, Maximal count.
  MList<MControlValue*> valueControls;
  MSwitcher* orderSwitcher = nullptr;
  MStringList orderTexts;
  MControlValue* gainControl = nullptr;
  MControlValue* qControl = nullptr;
  MCheckBox* harmonicBoxes[MEqualizerBase::kHarmonicSwitchCount] = {};
  MCaptionButton* invertGainButton = nullptr;
  MCaptionButton* linearButton = nullptr;
  MStatic* orderLabel = nullptr;
  MClipboardManagerT<MEqualizerBase::BandPoint> clipboard;

 private:
  // The equalizer's recalculation, a repaint of its display and a refresh
  // of every band.
  void Recompute();
  void RefreshEveryBand();
};

// Opens one modeless band window per equalizer and band and keeps the open
// ones up to date; installed by InstallEqualizerEditor.
void InstallEqualizerBandWindows();
// The equalizer's window of a band once opened (open or hidden), else null.
MEqualizerBandWindow* FindEqualizerBandWindow(MEqualizerBase& equalizer, int32_t band);
// Destroys the equalizer's band windows; its editor half calls it before
// the equalizer and its bands go.
void DestroyEqualizerBandWindows(MEqualizerBase& equalizer);
