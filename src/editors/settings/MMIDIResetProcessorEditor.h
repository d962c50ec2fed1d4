#pragma once
// The settings of one MIDI reset processor: which notes reset the
// oscillator (note-on, note-off, only the first or the last), the velocity
// and note ranges, the channel and the phase the oscillator jumps to, with
// an "enabled" switch in the caption. Embedded in the modulator editor, or a
// window of its own when it has no parent.
//
// The processor reads its settings on the audio thread: every control
// writes its field whole, at once, and reads it back when refreshed.
//
// Threads: GUI thread.

#include "controls/content/MPanel.h"

#include <cstdint>

class MCaptionButton;
class MCheckBox;
class MMIDIResetProcessor;
template <class P>
struct MOnItemParams;

class MMIDIResetProcessorEditor : public MPanel {
 public:
  // A new panel (the caller or the parent owns it); null when it cannot be
  // made.
  static MMIDIResetProcessorEditor* Create(MMIDIResetProcessor& processor, MControl* parent, int32_t kind);
  // `kind` is CreateValueControl's: 0 trackers, 1 knobs, 2 value buttons.
  MMIDIResetProcessorEditor(MControl* parent, MMIDIResetProcessor& processor, int32_t kind);
  ~MMIDIResetProcessorEditor() override;

  // The content is enabled exactly while the feature is; re-lays out.
  void UpdateChildrenEnabled();
  // The switches and controls read their fields again.
  void Refresh() override;

  MMIDIResetProcessor& GetProcessor() const noexcept { return processor_; }

  MCheckBox* noteOn = nullptr;
  MCheckBox* noteOnOnlyFirst = nullptr;
  MCheckBox* noteOff = nullptr;
  MCheckBox* noteOffOnlyLast = nullptr;
  MCaptionButton* enabledButton = nullptr;

 private:
  void OnBoxChanged(MOnNotifyParams& params);
  void OnEnabledClicked(MOnItemParams<MCaptionButton*>& params);
  // The controls' copies of the flags, taken from and given to the fields.
  void TakeFlags();

  MMIDIResetProcessor& processor_;
  uint8_t boxStates_[4] = {};
  bool enabledState_ = false;
};
