#include "dsp/midi/MMIDIResetProcessor.h"

void MMIDIResetProcessor::ProcessNote(const NoteEvent& event) {
  MMIDIProcessorBase::ProcessNote(event);
  if (!resetEnabled) return;
  if (event.on) {
    if (!onNoteOn) return;
    if (noteOnOnlyFirst && event.channelCount > 1) return;
  } else {
    if (!onNoteOff) return;
    if (noteOffOnlyLast && event.channelCount > 0) return;
  }
  if (event.note < minNote || event.note > maxNote) return;
  if (channel > 0 && channel != event.channel + 1) return;
  if (minVelocity - 1e-20 > event.velocity || event.velocity - 1e-20 > maxVelocity) return;
  Reset();
}
