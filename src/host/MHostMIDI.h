#pragma once
// MIDI between a host and the plug-in, whichever the format. Incoming: the
// notes a format delivers as events of their own (with the block's
// position) and the controllers it delivers as parameter values; raw
// channel messages go to MAudioPlugin::ProcessMIDIEvent as they are.
// Outgoing: the messages the plug-in sends, on any thread, held in a ring
// until the audio thread hands them to the host after a block.
//
// Threads: Deliver* on the audio thread; Send on any thread; HasNew and
// Take on the audio thread.

#include "foundation/threads/MEventRing.h"

#include <atomic>
#include <cstdint>

class MAudioPlugin;

// One outgoing channel message at its offset in the block.
struct MHostMIDIMessage {
  int32_t sampleOffset = 0;
  uint8_t bytes[4] = {};
};

class MHostMIDI {
 public:
  // The controllers a host may deliver as values: the 128 MIDI
  // controllers, then channel aftertouch and pitch bend.
  static constexpr int32_t kAftertouch = 128;
  static constexpr int32_t kPitchBend = 129;
  static constexpr int32_t kControllerCount = 130;

  // The musical position of a block's sample: the block's position moved
  // on by the offset at the host's tempo, when the plug-in follows the
  // host's time; 0 otherwise.
  static double PositionOf(const MAudioPlugin& plugin, int32_t sampleOffset) noexcept;
  // A note on or off: one of channels 0 to 15 and pitches 0 to 127 (others
  // are dropped), the velocity limited to 0..1 (not finite: 0).
  static void DeliverNote(MAudioPlugin& plugin, int32_t sampleOffset, int32_t channel, int32_t pitch, double velocity,
                          bool on);
  // A controller's normalised value at the block's position, on channel 1:
  // pitch bend as -1..1, any other as it is. Controllers outside
  // 0..kControllerCount - 1 are dropped.
  static void DeliverController(MAudioPlugin& plugin, int32_t controller, double value01);

  // Messages the plug-in may send between two blocks; more are dropped.
  explicit MHostMIDI(uint32_t capacity) : outgoing_(capacity) {}
  MHostMIDI(const MHostMIDI&) = delete;
  MHostMIDI& operator=(const MHostMIDI&) = delete;

  // Any thread; never blocks or allocates. False when the ring is full.
  bool Send(int32_t sampleOffset, const uint8_t (&bytes)[4]) noexcept;
  // Whether anything was sent since the last call that answered true: a
  // block that sent nothing has nothing to take.
  bool HasNew() noexcept;
  // Up to `room` messages, oldest first; answers how many.
  uint32_t Take(MHostMIDIMessage* out, uint32_t room) noexcept { return outgoing_.PopAll(out, room); }
  uint32_t GetCapacity() const noexcept { return outgoing_.GetCapacity(); }
  uint64_t GetDroppedCount() const noexcept { return outgoing_.GetDroppedCount(); }

 private:
  MEventRing<MHostMIDIMessage> outgoing_;
  // Raised by every message pushed, after its push.
  std::atomic<uint64_t> sent_{0};
  uint64_t taken_ = 0;
};
