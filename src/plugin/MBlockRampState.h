#pragma once
// Per-block processing options and ramps that an effect reads through a
// pointer. Every plug-in has its own; the effect adapter points every effect
// it hosts at one shared record, so the bands see the same options, share
// their oscillator phases per phase group and hand their channel gains to
// the editor's meters.
//
// Threads: the ramps belong to the audio thread. The options are set from
// the settings (GUI thread) and read by the audio thread; the gains are
// written by the audio thread and read by the meters: both are atomics.
// editorMode is read on the GUI thread only.

#include "dsp/filters/MIncrementTrack.h"
#include "foundation/MObject.h"
#include "foundation/threads/MRelaxedAtomic.h"

#include <cstdint>

struct MBlockRampState {
  static constexpr int kRampCount = kIncrementTrackCount;
  static constexpr int kGainCount = 8;

  MBlockRampState() noexcept;
  MBlockRampState(const MBlockRampState&) = delete;
  MBlockRampState& operator=(const MBlockRampState&) = delete;

  // Start of a block: every ramp is completed (current = target, counter 0;
  // one whose counter is below its length goes inactive). A reset that
  // found no call leaves nothing a second one would change: blocks without
  // calls (no phase group in use) skip it, inline.
  void ResetFourRamps() noexcept {
    static_assert(kRampCount == 4);
    const bool called = (ramps[0].callCount | ramps[1].callCount | ramps[2].callCount | ramps[3].callCount) != 0;
    if (!called && rampsSettled_) return;
    ResetCalledRamps(called);
  }
  // The eight channel gains back to 1.0.
  void ResetEightGains() noexcept;
  // The editor mode (0 Sliders, 1 Knobs, 2 Buttons); 0 without a mode.
  int32_t GetEditorMode() const noexcept { return editorMode != nullptr ? *editorMode : 0; }

  MRelaxedAtomic<uint8_t> sinc;  // 1: the windowed-sinc delay-line reader
  // Ramp g carries the oscillator phase and increment of phase group g.
  MIncrementTrack ramps[kRampCount];
  MRelaxedAtomic<int32_t> synchronizePhase;  // non-zero: every instance joins phase group 0
  // Deleted by the MPlugin whose own record this is; nothing else uses it.
  MObject* ownedObject = nullptr;
  MRelaxedAtomic<double> channelGains[kGainCount];
  int32_t word = 0;
  uint8_t byte1 = 0;
  uint8_t byte2 = 1;
  const int32_t* editorMode = nullptr;  // the effect adapter's current editor mode
  MRelaxedAtomic<uint8_t> declick;      // 1: fade out oscillator steps after a shape change

 private:
  bool rampsSettled_ = false;  // the last reset found no call since the one before
  void ResetCalledRamps(bool called) noexcept;
};
