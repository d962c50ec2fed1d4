// MIDI between a host and the plug-in for any format: notes with their
// musical positions, controllers delivered as values, and the ring of what
// the plug-in sends, from any thread.

#include "host/MHostMIDI.h"
#include "plugin/MAudioPlugin.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <thread>
#include <vector>

namespace {

// Keeps what MHostMIDI delivers instead of acting on it. A bend is stored as position, channel,
// bend and a controller as position, channel, controller, value, all as doubles so that a whole
// record can be compared at once.
class RecordingPlugin final : public MAudioPlugin {
 public:
  void ProcessNote(const NoteEvent& event) override { notes.push_back(event); }
  void ProcessPitchBend(int32_t, double position, uint8_t channel, double bend) override {
    bends.push_back({position, double(channel), bend});
  }
  bool ProcessMIDIController(int32_t, double position, uint8_t channel, uint8_t controller, double value) override {
    controllers.push_back({position, double(channel), double(controller), value});
    return true;
  }

  std::vector<NoteEvent> notes;
  std::vector<std::vector<double>> bends;
  std::vector<std::vector<double>> controllers;
};

TEST(HostMIDITest, ANotesPositionIsTheBlocksMovedOnByItsOffsetAtTheHostsTempo) {
  RecordingPlugin plugin;
  plugin.hostSampleRate = 48000.0;
  plugin.tempo = 120.0;
  plugin.ppqPosition = 8.0;
  // Two quarter notes a second: 24,000 samples are a quarter note.
  EXPECT_DOUBLE_EQ(MHostMIDI::PositionOf(plugin, 0), 8.0);
  // 12,000 samples at 48,000 a second are a quarter of a second, which at two quarter notes a
  // second is 0.5: 8.0 becomes 8.5.
  EXPECT_DOUBLE_EQ(MHostMIDI::PositionOf(plugin, 12000), 8.5);
  EXPECT_DOUBLE_EQ(MHostMIDI::PositionOf(plugin, 48000), 10.0);
  // Without the host's time the position is 0, not the block's own 8.0.
  plugin.followsHostTime = false;
  EXPECT_EQ(MHostMIDI::PositionOf(plugin, 12000), 0.0);
  plugin.followsHostTime = true;
  // A sample rate of 0 gives no length to an offset; the answer is 0 rather than the result of a
  // division by zero.
  plugin.hostSampleRate = 0.0;
  EXPECT_EQ(MHostMIDI::PositionOf(plugin, 12000), 0.0);
}

TEST(HostMIDITest, NotesOutsideTheChannelsAndPitchesAreDroppedAndVelocitiesLimited) {
  RecordingPlugin plugin;
  plugin.hostSampleRate = 48000.0;
  plugin.tempo = 60.0;
  plugin.ppqPosition = 1.0;
  // Channels run from 0 to 15 and pitches from 0 to 127, and a note outside either is dropped
  // whole. A velocity is never a reason to drop: 1.5 becomes 1.0, while -0.5 and NaN become 0.0.
  // For a dropped note seenVelocity is not read.
  struct Case {
    int32_t channel, pitch;
    double velocity;
    bool delivered;
    double seenVelocity;
  } cases[] = {
      {0, 60, 0.5, true, 0.5}, {15, 127, 1.0, true, 1.0}, {16, 60, 0.5, false, 0},
      {-1, 60, 0.5, false, 0}, {0, 128, 0.5, false, 0},   {0, -1, 0.5, false, 0},
      {3, 0, 1.5, true, 1.0},  {3, 1, -0.5, true, 0.0},   {3, 2, std::numeric_limits<double>::quiet_NaN(), true, 0.0},
  };
  for (const Case& c : cases) {
    // The notes pile up over the cases, so each case looks at the growth and not at the total.
    const size_t before = plugin.notes.size();
    MHostMIDI::DeliverNote(plugin, 24000, c.channel, c.pitch, c.velocity, true);
    ASSERT_EQ(plugin.notes.size() - before, c.delivered ? 1u : 0u) << c.channel << " " << c.pitch;
    if (!c.delivered) continue;
    const MMIDIProcessorBase::NoteEvent& note = plugin.notes.back();
    EXPECT_EQ(note.channel, c.channel);
    EXPECT_EQ(note.note, c.pitch);
    EXPECT_EQ(note.velocity, c.seenVelocity);
    EXPECT_TRUE(note.on);
    EXPECT_EQ(note.sampleOffset, 24000);
    // 24,000 samples are half a second and, at 60 quarter notes a minute, half a quarter note: 1.0
    // + 0.5.
    EXPECT_DOUBLE_EQ(note.position, 1.5);
  }
  MHostMIDI::DeliverNote(plugin, 0, 0, 60, 0.25, false);
  ASSERT_FALSE(plugin.notes.empty());
  EXPECT_FALSE(plugin.notes.back().on);
}

TEST(HostMIDITest, ControllersArriveAtTheBlocksPositionAndPitchBendAsMinusOneToOne) {
  RecordingPlugin plugin;
  plugin.ppqPosition = 3.0;
  MHostMIDI::DeliverController(plugin, 7, 0.25);
  MHostMIDI::DeliverController(plugin, MHostMIDI::kAftertouch, 0.5);
  // A bend comes in as 0 to 1 and goes out as twice that less 1, so 0.75 arrives as 0.5 and 0.0 as
  // -1.0. It goes to ProcessPitchBend alone, which is why only two controllers are counted below.
  MHostMIDI::DeliverController(plugin, MHostMIDI::kPitchBend, 0.75);
  MHostMIDI::DeliverController(plugin, MHostMIDI::kPitchBend, 0.0);
  // The first number past the range and one below it: both are dropped without a call to the
  // plug-in.
  MHostMIDI::DeliverController(plugin, MHostMIDI::kControllerCount, 0.5);
  MHostMIDI::DeliverController(plugin, -1, 0.5);
  ASSERT_EQ(plugin.controllers.size(), 2u);
  EXPECT_EQ(plugin.controllers[0], (std::vector<double>{3.0, 0.0, 7.0, 0.25}));
  // Aftertouch travels as a controller, numbered 128, just past the 0 to 127 of MIDI's own.
  EXPECT_EQ(plugin.controllers[1], (std::vector<double>{3.0, 0.0, 128.0, 0.5}));
  ASSERT_EQ(plugin.bends.size(), 2u);
  EXPECT_EQ(plugin.bends[0], (std::vector<double>{3.0, 0.0, 0.5}));
  EXPECT_EQ(plugin.bends[1], (std::vector<double>{3.0, 0.0, -1.0}));
}

TEST(HostMIDITest, WhatThePluginSendsWaitsInOrderAndAFullRingCountsWhatItDrops) {
  MHostMIDI midi(4);
  MHostMIDIMessage taken[8];
  EXPECT_FALSE(midi.HasNew());
  EXPECT_EQ(midi.Take(taken, 8), 0u);
  for (uint8_t k = 0; k < 6; ++k) {
    const uint8_t bytes[4] = {0x90, uint8_t(60 + k), 100, 0};
    // The ring holds four, so sends 0 to 3 succeed; 4 and 5 are refused and counted, and the
    // messages already waiting are not overwritten.
    EXPECT_EQ(midi.Send(k * 10, bytes), k < 4) << int(k);
  }
  EXPECT_EQ(midi.GetDroppedCount(), 2u);
  // Asking clears the mark but takes nothing: after the second answer of false, all four messages
  // are still there for Take.
  EXPECT_TRUE(midi.HasNew());
  EXPECT_FALSE(midi.HasNew()) << "asked twice for one send";
  ASSERT_EQ(midi.Take(taken, 8), 4u);
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(taken[k].sampleOffset, k * 10);
    EXPECT_EQ(taken[k].bytes[0], 0x90);
    EXPECT_EQ(taken[k].bytes[1], 60 + k);
    EXPECT_EQ(taken[k].bytes[2], 100);
  }
  // Room again, and a take of less than there is leaves the rest in order.
  const uint8_t off[4] = {0x80, 61, 0, 0};
  // These go in after four messages have passed through a ring of four, so they also test its
  // reuse of places already emptied.
  for (int32_t k = 0; k < 3; ++k) EXPECT_TRUE(midi.Send(k, off));
  EXPECT_TRUE(midi.HasNew());
  ASSERT_EQ(midi.Take(taken, 2), 2u);
  ASSERT_EQ(midi.Take(taken, 8), 1u);
  // The second take wrote its only message to the start of the array, over offset 0 from the take
  // before; offset 2 is the last of the three.
  EXPECT_EQ(taken[0].sampleOffset, 2);
  // The count runs over the ring's whole life; neither a take nor a later successful send lowers
  // it.
  EXPECT_EQ(midi.GetDroppedCount(), 2u);
}

TEST(HostMIDITest, SendsFromManyThreadsAllArrive) {
  constexpr int32_t kThreads = 4;
  constexpr int32_t kEach = 500;
  // Room for every message of every thread, since nothing is taken until all have finished; a
  // smaller ring would drop some.
  MHostMIDI midi(kThreads * kEach);
  std::vector<std::thread> senders;
  for (int32_t t = 0; t < kThreads; ++t)
    senders.emplace_back([&midi, t] {
      for (int32_t k = 0; k < kEach; ++k) {
        // The low four bits of the first byte carry the sender's number, read back below, and the
        // mask keeps the second within MIDI's seven bits.
        const uint8_t bytes[4] = {uint8_t(0x90 | t), uint8_t(k & 127), 1, 0};
        midi.Send(k, bytes);
      }
    });
  std::vector<MHostMIDIMessage> taken(kThreads * kEach);
  uint32_t count = 0;
  for (std::thread& sender : senders) sender.join();
  EXPECT_TRUE(midi.HasNew());
  count = midi.Take(taken.data(), uint32_t(taken.size()));
  EXPECT_EQ(count, uint32_t(kThreads * kEach));
  EXPECT_EQ(midi.GetDroppedCount(), 0u);
  // Each sender's messages keep their order.
  int32_t next[kThreads] = {};
  for (uint32_t i = 0; i < count; ++i) {
    // Messages of different threads may be mixed in any way, so each sender has its own counter,
    // and its offsets must come as 0, 1, 2 and so on.
    const int32_t t = taken[i].bytes[0] & 15;
    EXPECT_EQ(taken[i].sampleOffset, next[t]++);
  }
}

}  // namespace
