#pragma once
// Fires a reset when a note that reaches it passes its filters: note-on or
// note-off, only the first note-on or the last note-off of a channel, note
// range, velocity range and channel. What a reset does is the subclass's
// (a modulator jumps its oscillator to `phase`). Attached to the plug-in's
// MIDI processor, it sees the host's notes with the plug-in's counts.
//
// Thread: ProcessNote on the thread that delivers MIDI (audio thread); Store
// under the owner's settings locks; the settings panel changes the fields
// at any time.

#include "dsp/midi/MMIDIProcessor.h"
#include "foundation/threads/MRelaxedAtomic.h"

#include <cstdint>

class MXMLStoreContext;

class MMIDIResetProcessor : public MMIDIProcessorBase {
 public:
  // audio thread: passes the note on, then fires Reset when it passes.
  void ProcessNote(const NoteEvent& event) override;
  // audio thread: the subclass's reaction.
  virtual void Reset() = 0;

  // Settings thread: saves (mode non-zero) or loads (mode 0) the settings as
  // attributes of the context's current element ("MIDIReset"). Only values
  // that differ from their defaults are written; loading never fails, a
  // missing attribute gives the default.
  void Store(MXMLStoreContext& context);

  // The settings panel writes these while ProcessNote reads them: each is
  // read and written whole.
  MRelaxedAtomic<bool> resetEnabled{false};
  MRelaxedAtomic<bool> onNoteOn{true};
  MRelaxedAtomic<bool> noteOnOnlyFirst{false};  // fire only for the only sounding note of its channel
  MRelaxedAtomic<bool> onNoteOff{false};
  MRelaxedAtomic<bool> noteOffOnlyLast{false};  // fire only when no note of its channel sounds any more
  MRelaxedAtomic<double> minVelocity{0.0};      // 0..1, inclusive (tolerance 1e-20)
  MRelaxedAtomic<double> maxVelocity{1.0};
  MRelaxedAtomic<int32_t> minNote{0};
  MRelaxedAtomic<int32_t> maxNote{127};
  MRelaxedAtomic<int32_t> channel{0};  // 0: any; 1..16: that MIDI channel only
  MRelaxedAtomic<double> phase{0.0};   // where a reset jumps to; read by the subclass

 protected:
  MMIDIResetProcessor() = default;
  ~MMIDIResetProcessor() = default;
};
