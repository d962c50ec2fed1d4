// JACK's position as the host's time (MHostJackClient::TimeOf): BBT in
// beats of the signature's denominator becomes quarter notes, and a server
// without a timebase master counts the position from its frame.

#include "host/jack/MHostJackClient.h"

#include <gtest/gtest.h>

namespace {

jack_position_t Bbt(int32_t bar, int32_t beat, int32_t tick, double ticksPerBeat, float beatsPerBar, float beatType,
                    double bpm) {
  jack_position_t position{};
  position.valid = JackPositionBBT;
  position.frame_rate = 48000;
  position.bar = bar;
  position.beat = beat;
  position.tick = tick;
  position.ticks_per_beat = ticksPerBeat;
  position.beats_per_bar = beatsPerBar;
  position.beat_type = beatType;
  position.beats_per_minute = bpm;
  return position;
}

TEST(MHostJackClientTimeOf, BbtBecomesQuarterNotesAtEverySignature) {
  struct Case {
    const char* name;
    jack_position_t position;
    double quarters, tempo, barStart;
    int32_t numerator, denominator;
  };
  // position = ((bar - 1) x beats per bar + beat - 1 + tick / ticks per
  // beat) x 4 / beat type; tempo = bpm x 4 / beat type.
  const Case cases[] = {
      {"4/4 at 120", Bbt(3, 2, 480, 1920.0, 4.0f, 4.0f, 120.0), 9.25, 120.0, 8.0, 4, 4},
      {"6/8 at 180 eighths", Bbt(2, 4, 0, 960.0, 6.0f, 8.0f, 180.0), 4.5, 90.0, 3.0, 6, 8},
      {"3/2 at 60 halves", Bbt(1, 2, 240, 960.0, 3.0f, 2.0f, 60.0), 2.5, 120.0, 0.0, 3, 2},
      {"7/4 at 90, bar 10", Bbt(10, 7, 0, 1920.0, 7.0f, 4.0f, 90.0), 69.0, 90.0, 63.0, 7, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MHostTimeInfo time = MHostJackClient::TimeOf(c.position, JackTransportRolling, 120.0);
    EXPECT_TRUE(time.hasPosition && time.hasTempo && time.hasTimeSignature && time.hasBarStart);
    EXPECT_DOUBLE_EQ(time.position, c.quarters);
    EXPECT_DOUBLE_EQ(time.tempo, c.tempo);
    EXPECT_DOUBLE_EQ(time.barStart, c.barStart);
    EXPECT_EQ(time.numerator, c.numerator);
    EXPECT_EQ(time.denominator, c.denominator);
    EXPECT_TRUE(time.playing);
  }
}

TEST(MHostJackClientTimeOf, WithoutBbtThePositionCountsFromTheFrameAtThePluginsTempo) {
  jack_position_t position{};
  position.frame = 96000;
  position.frame_rate = 48000;
  // Two seconds at 100 quarter notes a minute.
  MHostTimeInfo time = MHostJackClient::TimeOf(position, JackTransportRolling, 100.0);
  EXPECT_TRUE(time.hasPosition);
  EXPECT_DOUBLE_EQ(time.position, 2.0 * 100.0 / 60.0);
  EXPECT_FALSE(time.hasTempo || time.hasTimeSignature || time.hasBarStart);
  // A BBT record a master filled badly counts as none.
  for (jack_position_t bad : {Bbt(1, 1, 0, 0.0, 4.0f, 4.0f, 120.0), Bbt(1, 1, 0, 1920.0, 4.0f, 0.0f, 120.0),
                              Bbt(1, 1, 0, 1920.0, 0.0f, 4.0f, 120.0), Bbt(1, 1, 0, 1920.0, 4.0f, 4.0f, -1.0)}) {
    bad.frame = 96000;
    time = MHostJackClient::TimeOf(bad, JackTransportRolling, 100.0);
    EXPECT_FALSE(time.hasTempo);
    EXPECT_DOUBLE_EQ(time.position, 2.0 * 100.0 / 60.0);
  }
  // No rate: no position.
  position.frame_rate = 0;
  EXPECT_FALSE(MHostJackClient::TimeOf(position, JackTransportRolling, 100.0).hasPosition);
}

TEST(MHostJackClientTimeOf, OnlyARollingTransportPlays) {
  const jack_position_t position = Bbt(1, 1, 0, 1920.0, 4.0f, 4.0f, 120.0);
  EXPECT_TRUE(MHostJackClient::TimeOf(position, JackTransportRolling, 120.0).playing);
  for (jack_transport_state_t state : {JackTransportStopped, JackTransportStarting, JackTransportLooping})
    EXPECT_FALSE(MHostJackClient::TimeOf(position, state, 120.0).playing) << state;
}

}  // namespace
