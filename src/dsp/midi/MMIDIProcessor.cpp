/*
 * Turns raw MIDI channel messages into typed calls, keeps count of the sounding notes and passes
 * events on to attached processors. ProcessMIDIEvent checks the bytes, derives channel and musical
 * position, and picks the typed call. Notes go through ProcessNotePerform, which updates the
 * counters first, so that ProcessNote delivers an event that already carries the new state. While
 * the pedal is down, note-offs collect in heldNotes; releasing the pedal or an all-notes-off
 * settles them. The typed calls are virtual, so an override sees events from every one of these
 * paths.
 */
#include "dsp/midi/MMIDIProcessor.h"

#include "foundation/MException.h"

namespace {

constexpr double kInverse127 = 1.0 / 127.0;   // 0.007874015748031496
constexpr double kBendScale = 2.0 / 16383.0;  // 0.00012207776353537203

}  // namespace

// ---------------------------------------------------------------------------
// MMIDIProcessorBase (audio thread)

bool MMIDIProcessorBase::Accepts(uint8_t channel) const {
  // A null pointer means enabled; otherwise the flag is read afresh for each event, so a change
  // takes effect at the next one.
  if (enabled != nullptr && !*enabled) return false;
  // The modulo keeps the shift below 32, since a shift by the full width is undefined. Channel 16
  // tests bit 16, and channel 33 would test bit 1.
  return ((channelMask >> (channel % 32u)) & 1u) != 0;
}

void MMIDIProcessorBase::AttachProcessor(MMIDIProcessorBase* processor) {
  if (processor != nullptr) attached_.Add(processor);
}

void MMIDIProcessorBase::ProcessNote(const NoteEvent& event) {
  for (MMIDIProcessorBase* p : attached_)
    if (p->Accepts(event.channel)) p->ProcessNote(event);
}

void MMIDIProcessorBase::ProcessAllNotesOff(int32_t offset, double position) {
  for (MMIDIProcessorBase* p : attached_) p->ProcessAllNotesOff(offset, position);
}

void MMIDIProcessorBase::ProcessMonoMode(int32_t offset, double position, uint8_t channel) {
  for (MMIDIProcessorBase* p : attached_)
    if (p->Accepts(channel)) p->ProcessMonoMode(offset, position, channel);
  // This call is virtual: in MMIDIProcessor it ends the notes of all channels, not only of the
  // given one. It also reaches attached processors whose mask refused the channel above.
  ProcessAllNotesOff(offset, position);
}

void MMIDIProcessorBase::ProcessAftertouch(int32_t offset, double position, uint8_t channel, uint8_t note,
                                           double pressure) {
  for (MMIDIProcessorBase* p : attached_)
    if (p->Accepts(channel)) p->ProcessAftertouch(offset, position, channel, note, pressure);
}

void MMIDIProcessorBase::ProcessProgramChange(int32_t offset, double position, uint8_t channel, uint8_t program) {
  for (MMIDIProcessorBase* p : attached_)
    if (p->Accepts(channel)) p->ProcessProgramChange(offset, position, channel, program);
}

void MMIDIProcessorBase::ProcessVolume(int32_t offset, double position, uint8_t channel, double value) {
  // Stored before passing on, so an attached processor that looks back at its owner finds the new
  // value.
  volume = value;
  for (MMIDIProcessorBase* p : attached_)
    if (p->Accepts(channel)) p->ProcessVolume(offset, position, channel, value);
}

void MMIDIProcessorBase::ProcessPanorama(int32_t offset, double position, uint8_t channel, double value) {
  panorama = value;
  for (MMIDIProcessorBase* p : attached_)
    if (p->Accepts(channel)) p->ProcessPanorama(offset, position, channel, value);
}

void MMIDIProcessorBase::ProcessPitchBend(int32_t offset, double position, uint8_t channel, double bend) {
  pitchBend = bend;
  for (MMIDIProcessorBase* p : attached_)
    if (p->Accepts(channel)) p->ProcessPitchBend(offset, position, channel, bend);
}

bool MMIDIProcessorBase::ProcessMIDIController(int32_t offset, double position, uint8_t channel, uint8_t controller,
                                               double value) {
  bool handled = false;
  // The loop does not stop at the first taker: each accepting processor gets the controller, and
  // the result only records whether one of them handled it.
  for (MMIDIProcessorBase* p : attached_)
    if (p->Accepts(channel) && p->ProcessMIDIController(offset, position, channel, controller, value)) handled = true;
  return handled;
}

// ---------------------------------------------------------------------------
// MMIDIProcessor (audio thread)

void MMIDIProcessor::ProcessNote(const NoteEvent& event) { MMIDIProcessorBase::ProcessNote(event); }

// The event is taken by value because its counts and pedal state are filled in here, whatever the
// caller put there.
void MMIDIProcessor::ProcessNotePerform(NoteEvent event) {
  // Host adapters build note events themselves; only valid rows and notes
  // may reach the counters.
  if (event.channel >= kRows || event.note >= kNotes) return;
  // Two rules hold for the counters: channelNotes[c] is the sum of row c of soundingNotes, and
  // heldNotes never exceeds soundingNotes for the same note.
  const int c = event.channel, n = event.note;
  if (event.on) {
    ++soundingNotes[c][n];
    ++channelNotes[c];
  } else {
    // A note-off without a note-on left to end is dropped, also while the
    // pedal holds earlier note-offs of the same note.
    if (soundingNotes[c][n] <= 0) return;
    // With the pedal down the note goes on counting as sounding. After two note-ons, a note-off
    // leaves soundingNotes at 2 and sets heldNotes to 1; a third note-off finds 2 held of 2 and is
    // dropped.
    if (sustain) {
      if (heldNotes[c][n] >= soundingNotes[c][n]) return;
      ++heldNotes[c][n];
    } else {
      --soundingNotes[c][n];
      --channelNotes[c];
    }
  }
  // A held note-off is still delivered, with unchanged counts and sustain true. Receivers get a
  // second note-off with the lowered counts when the pedal is released.
  event.noteCount = soundingNotes[c][n];
  event.channelCount = channelNotes[c];
  event.sustain = sustain;
  CallGuarded("MMIDIProcessor::ProcessNotePerform", [&] { ProcessNote(event); });
}

void MMIDIProcessor::ProcessAllNotesOff(int32_t offset, double position) {
  CallGuarded("MMIDIProcessor::ProcessAllNotesOff", [&] {
    // Attached processors hear the general all-notes-off first, then the single note-offs below.
    MMIDIProcessorBase::ProcessAllNotesOff(offset, position);
    NoteEvent off;
    off.sampleOffset = offset;
    off.position = position;
    for (int c = 0; c < kRows; ++c) {
      for (int n = 0; n < kNotes; ++n) {
        heldNotes[c][n] = 0;
        // One note-off goes out per count: a note sounding three times gives noteCount 2, 1 and 0.
        // Lowering the counters before each call keeps them in step with the event.
        while (soundingNotes[c][n] > 0) {
          --soundingNotes[c][n];
          --channelNotes[c];
          off.channel = uint8_t(c);
          off.note = uint8_t(n);
          off.noteCount = soundingNotes[c][n];
          off.channelCount = channelNotes[c];
          ProcessNote(off);
        }
      }
    }
  });
}

bool MMIDIProcessor::ProcessMIDIController(int32_t offset, double position, uint8_t channel, uint8_t controller,
                                           double value) {
  return CallGuarded("MMIDIProcessor::ProcessMIDIController", false, [&] {
    // The controller is passed on in raw form before its typed call. The result is ignored, as the
    // answer depends only on the switch below.
    MMIDIProcessorBase::ProcessMIDIController(offset, position, channel, controller, value);
    switch (controller) {
      case 7:
        ProcessVolume(offset, position, channel, value);
        return true;
      case 10:
        // Maps 0..1 to -1..1: controller value 0 gives -1 and 127 gives 1.
        ProcessPanorama(offset, position, channel, value * 2.0 - 1.0);
        return true;
      case 64: {
        // The pedal is down from controller value 64 (64 / 127 = 0.504) and up at 63 (0.496).
        sustain = value >= 0.5;
        // Releasing the pedal frees the held notes of this channel only.
        if (!sustain && channel < kRows) {
          NoteEvent off;
          off.sampleOffset = offset;
          off.position = position;
          off.channel = channel;
          for (int n = 0; n < kNotes; ++n) {
            // Each held note-off is now carried out. A note struck again under the pedal has 2
            // sounding and 1 held, so one count remains and the new note goes on.
            while (heldNotes[channel][n] > 0) {
              --heldNotes[channel][n];
              if (soundingNotes[channel][n] <= 0) continue;
              --soundingNotes[channel][n];
              --channelNotes[channel];
              off.note = uint8_t(n);
              off.noteCount = soundingNotes[channel][n];
              off.channelCount = channelNotes[channel];
              ProcessNote(off);
            }
          }
        }
        return true;
      }
      case 123:
        ProcessAllNotesOff(offset, position);
        return true;
      case 126:
        ProcessMonoMode(offset, position, channel);
        return true;
      default:
        return false;
    }
  });
}

bool MMIDIProcessor::ProcessMIDIEvent(int32_t offset, const uint8_t* message, int32_t size) {
  // Outside input: a status byte, then exactly the data bytes its type needs,
  // each below 0x80. Anything else is skipped.
  if (message == nullptr || size < 1) return false;
  const uint8_t status = message[0];
  // Below 0x80 is a data byte, from 0xF0 on a system message without a channel. What is left
  // splits into type and channel: 0x93 is type 0x90 on channel 3.
  if (status < 0x80 || status >= 0xF0) return false;
  const uint8_t type = status & 0xF0;
  const uint8_t channel = status & 0x0F;
  const int32_t length = (type == 0xC0 || type == 0xD0) ? 2 : 3;
  if (size < length) return false;
  for (int32_t i = 1; i < length; ++i)
    if (message[i] & 0x80) return false;
  const uint8_t data1 = message[1];
  const uint8_t data2 = length > 2 ? message[2] : 0;

  // The position follows from the reduced offset: 22051 becomes 22050, which at 44100 Hz and tempo
  // 120 is 22050 * 120 / (44100 * 60) = 1 quarter note after the block start.
  if (offset > 0) --offset;
  // Before the host has given a rate, positions stay at the block start.
  const double position = sampleRate > 0.0 ? double(offset) * tempo / (sampleRate * 60.0) + ppqPosition : ppqPosition;

  return CallGuarded("MMIDIProcessor::ProcessMIDIEvent", false, [&] {
    switch (type) {
      case 0x80:
      case 0x90: {
        NoteEvent event;
        event.sampleOffset = offset;
        event.position = position;
        event.channel = channel;
        event.note = data1 & 0x7F;
        const int v = data2 & 0x7F;
        event.velocity = v > 0 ? double(v - 1) * kInverse127 : 0.0;
        // A note-on with velocity 0 is a note-off by MIDI convention, so it must take the
        // releasing path in the counters.
        event.on = type == 0x90 && data2 != 0;
        ProcessNotePerform(event);
        return true;
      }
      case 0xA0:
        ProcessAftertouch(offset, position, channel, data1, double(data2 & 0x7F) * kInverse127);
        return true;
      case 0xB0:
        return ProcessMIDIController(offset, position, channel, data1, double(data2 & 0x7F) * kInverse127);
      case 0xC0:
        ProcessProgramChange(offset, position, channel, data1);
        return false;
      case 0xD0:
        ProcessAftertouch(offset, position, channel, 255, double(data1 & 0x7F) * kInverse127);
        return true;
      case 0xE0:
        // The second data byte holds the upper seven bits. 0 gives -1, 16383 gives 1, and the
        // middle value 8192 gives about 0.00006.
        ProcessPitchBend(offset, position, channel, double(data2 * 128 + data1) * kBendScale - 1.0);
        return true;
      default:
        return false;
    }
  });
}

void MMIDIProcessor::GenerateNoteEvent(int32_t offset, uint8_t channel, uint8_t note, double velocity, bool on) {
  // The bytes go to the host: keep the status nibble and the data bytes valid.
  double v = velocity;
  // The negated test also catches NaN, which compares false with everything and must not reach the
  // integer conversion below.
  if (!(v > 0.0)) v = 0.0;
  if (v > 1.0) v = 1.0;
  // The conversion cuts off the fraction: velocity 0.5 gives 63.5 and is sent as 63.
  const uint8_t message[4] = {uint8_t((on ? 0x90 : 0x80) | (channel & 0x0F)), uint8_t(note & 0x7F), uint8_t(v * 127.0),
                              1};
  GenerateMIDIEvent(offset, message);
}

void MMIDIProcessor::GenerateMIDIEvent(int32_t, const uint8_t (&)[4]) {}
