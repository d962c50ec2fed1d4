/*
 * Decides whether a note event triggers Reset, and saves or loads the settings that decide it.
 * ProcessNote passes the note on first and then applies the filters one after another; the first
 * that fails ends the call. Store uses one set of attribute names and defaults for both
 * directions, with small helpers that leave defaults out when saving and put them back when
 * loading.
 */
#include "dsp/midi/MMIDIResetProcessor.h"

#include "streams/xml/MXMLItem.h"

#include <cmath>

void MMIDIResetProcessor::ProcessNote(const NoteEvent& event) {
  MMIDIProcessorBase::ProcessNote(event);
  if (!resetEnabled) return;
  if (event.on) {
    if (!onNoteOn) return;
    // The counts already include this event, so the first note-on of a channel arrives with
    // channelCount 1.
    if (noteOnOnlyFirst && event.channelCount > 1) return;
  } else {
    if (!onNoteOff) return;
    // Note-offs held by the pedal leave channelCount above 0, so the reset waits until the pedal
    // is released.
    if (noteOffOnlyLast && event.channelCount > 0) return;
  }
  if (event.note < minNote || event.note > maxNote) return;
  // The setting counts from 1, the event from 0: setting 3 matches event channel 2.
  if (channel > 0 && channel != event.channel + 1) return;
  // Velocity limits apply to note-offs too. Those sent on pedal release carry velocity 0, so a
  // minVelocity of 0.1 keeps them from firing.
  if (minVelocity - 1e-20 > event.velocity || event.velocity - 1e-20 > maxVelocity) return;
  Reset();
}

// ---------------------------------------------------------------------------
// Settings (owner's settings thread, under its locks)

namespace {

// Only values that differ from their defaults are written; a stale attribute
// of a default value is removed.
void SaveFlag(MXMLItem& item, const char* name, bool value, bool defaultValue) {
  if (value == defaultValue)
    item.RemoveAttribute(name);
  else
    item.SetIntAttribute(name, value ? 1 : 0);
}

void SaveInteger(MXMLItem& item, const char* name, int32_t value, int32_t defaultValue) {
  if (value == defaultValue)
    item.RemoveAttribute(name);
  else
    item.SetIntAttribute(name, value);
}

void SaveDecimal(MXMLItem& item, const char* name, double value, double defaultValue) {
  // The tolerance is so small that any ordinary change of a setting is written.
  if (std::fabs(value - defaultValue) < 1e-50)
    item.RemoveAttribute(name);
  else
    item.SetDoubleAttribute(name, value);
}

// A missing attribute gives the default; a present one is parsed without
// checks (text that does not parse reads as 0).
int64_t LoadInteger(MXMLItem& item, const char* name, int64_t defaultValue) {
  // GetAttribute takes no name: it reads the attribute that HasAttribute has just found, so the
  // two calls must stay together in this order.
  return item.HasAttribute(name) ? MString::ToInteger(item.GetAttribute(), 10) : defaultValue;
}

bool LoadFlag(MXMLItem& item, const char* name, bool defaultValue) {
  // Only the low byte counts: 2 reads as true, 256 as false.
  return uint8_t(LoadInteger(item, name, defaultValue ? 1 : 0)) != 0;
}

double LoadDecimal(MXMLItem& item, const char* name, double defaultValue) {
  return item.HasAttribute(name) ? MString::ToDouble(item.GetAttribute()) : defaultValue;
}

}  // namespace

void MMIDIResetProcessor::Store(MXMLStoreContext& context) {
  if (context.current == nullptr) return;
  MXMLItem& item = *context.current;
  // A missing attribute stands for the default, so each default here must equal the one in the
  // load branch; otherwise a setting left at its default would come back changed.
  if (context.mode != 0) {
    SaveFlag(item, "Enabled", resetEnabled, false);
    SaveFlag(item, "NoteOn", onNoteOn, true);
    SaveFlag(item, "NoteOnOnlyFirst", noteOnOnlyFirst, false);
    SaveFlag(item, "NoteOff", onNoteOff, false);
    SaveFlag(item, "NoteOffOnlyLast", noteOffOnlyLast, false);
    SaveDecimal(item, "MinVelocity", minVelocity, 0.0);
    SaveDecimal(item, "MaxVelocity", maxVelocity, 1.0);
    SaveInteger(item, "Channel", channel, 0);
    SaveInteger(item, "MinNote", minNote, 0);
    SaveInteger(item, "MaxNote", maxNote, 127);
    SaveDecimal(item, "Phase", phase, 0.0);
    return;
  }
  resetEnabled = LoadFlag(item, "Enabled", false);
  onNoteOn = LoadFlag(item, "NoteOn", true);
  noteOnOnlyFirst = LoadFlag(item, "NoteOnOnlyFirst", false);
  onNoteOff = LoadFlag(item, "NoteOff", false);
  noteOffOnlyLast = LoadFlag(item, "NoteOffOnlyLast", false);
  minVelocity = LoadDecimal(item, "MinVelocity", 0.0);
  maxVelocity = LoadDecimal(item, "MaxVelocity", 1.0);
  channel = int32_t(LoadInteger(item, "Channel", 0));
  minNote = int32_t(LoadInteger(item, "MinNote", 0));
  maxNote = int32_t(LoadInteger(item, "MaxNote", 127));
  phase = LoadDecimal(item, "Phase", 0.0);
}
