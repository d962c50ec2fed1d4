/*
 * Turns a host's notes and controller values into calls on the plug-in, and carries the plug-in's
 * own messages back through a ring. Incoming calls keep nothing here. Outgoing, Send pushes a
 * message and raises sent_, HasNew compares that with taken_, and Take empties the ring.
 */
#include "host/MHostMIDI.h"

#include "plugin/MAudioPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

double MHostMIDI::PositionOf(const MAudioPlugin& plugin, int32_t sampleOffset) noexcept {
  // Written as a negated comparison so that a NaN rate is refused along with zero and negative
  // ones.
  if (!plugin.followsHostTime || !(plugin.hostSampleRate > 0.0)) return 0.0;
  // At 48000 Hz and a tempo of 120, an offset of 12000 samples adds 12000 * 120 / 2880000 = 0.5.
  return plugin.ppqPosition + double(sampleOffset) * plugin.tempo / (plugin.hostSampleRate * 60.0);
}

void MHostMIDI::DeliverNote(MAudioPlugin& plugin, int32_t sampleOffset, int32_t channel, int32_t pitch, double velocity,
                            bool on) {
  if (channel < 0 || channel > 15 || pitch < 0 || pitch > 127) return;
  MMIDIProcessorBase::NoteEvent note;
  note.sampleOffset = sampleOffset;
  note.position = PositionOf(plugin, sampleOffset);
  note.channel = uint8_t(channel);
  note.note = uint8_t(pitch);
  // The finite check comes first because clamp would let a NaN through; infinity also becomes 0,
  // not 1.
  note.velocity = std::isfinite(velocity) ? std::clamp(velocity, 0.0, 1.0) : 0.0;
  note.on = on;
  plugin.ProcessNotePerform(note);
}

void MHostMIDI::DeliverController(MAudioPlugin& plugin, int32_t controller, double value01) {
  if (controller < 0 || controller >= kControllerCount) return;
  // Maps 0 to -1, 0.5 to 0 and 1 to 1.
  if (controller == kPitchBend)
    plugin.ProcessPitchBend(0, plugin.ppqPosition, 0, 2.0 * value01 - 1.0);
  else
    plugin.ProcessMIDIController(0, plugin.ppqPosition, 0, uint8_t(controller), value01);
}

bool MHostMIDI::Send(int32_t sampleOffset, const uint8_t (&bytes)[4]) noexcept {
  MHostMIDIMessage message;
  message.sampleOffset = sampleOffset;
  std::memcpy(message.bytes, bytes, 4);
  if (!outgoing_.Push(message)) return false;
  // Raised with release after the push, so a HasNew that sees the new count also finds the message
  // in the ring.
  sent_.fetch_add(1, std::memory_order_release);
  return true;
}

bool MHostMIDI::HasNew() noexcept {
  const uint64_t sent = sent_.load(std::memory_order_acquire);
  if (sent == taken_) return false;
  // Noted here, not in Take: messages a short Take leaves behind do not make the next call answer
  // true.
  taken_ = sent;
  return true;
}
