// The host's time in the plug-in's position fields, whichever format
// brought it: the bar start's rounding, the cycle, the jump rule and the
// fields a host leaves out.

#include "host/MHostTransport.h"
#include "plugin/MAudioPlugin.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

MHostTimeInfo Playing(double position, bool playing = true) {
  MHostTimeInfo time;
  time.hasPosition = true;
  time.position = position;
  time.playing = playing;
  return time;
}

TEST(HostTransportTest, TheBarStartIsRoundedHalfUpToTheDenominatorsGrid) {
  // q = denominator / 4, at least 1: a multiple of 1/q quarter note.
  struct Case {
    int32_t denominator;
    double host, rounded;
  } cases[] = {
      {4, 2.49, 2.0},  {4, 2.5, 3.0},       {2, 2.49, 2.0},  {2, 2.5, 3.0},    {0, 1.5, 2.0},
      {8, 3.24, 3.0},  {8, 3.25, 3.5},      {8, 3.76, 4.0},  {16, 1.124, 1.0}, {16, 1.125, 1.25},
      {32, 0.06, 0.0}, {32, 0.0625, 0.125}, {8, -0.3, -0.5}, {8, -0.2, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(MHostTransport::RoundBarStart(c.host, c.denominator), c.rounded) << c.denominator << " " << c.host;

  // Block after block, the same start under a new denominator is rounded
  // anew, and a start the host could not give (NaN) reaches the plug-in as
  // it is.
  MAudioPlugin plugin;
  MHostTransport transport;
  MHostTimeInfo time;
  time.hasBarStart = true;
  time.barStart = 2.49;
  for (const Case& c : {Case{8, 2.49, 2.5}, Case{8, 2.49, 2.5}, Case{4, 2.49, 2.0}, Case{16, 2.49, 2.5}}) {
    time.denominator = c.denominator;
    transport.Apply(time, plugin);
    EXPECT_DOUBLE_EQ(plugin.barStart, c.rounded) << c.denominator;
  }
  time.barStart = std::numeric_limits<double>::quiet_NaN();
  transport.Apply(time, plugin);
  EXPECT_TRUE(std::isnan(plugin.barStart));
  time.barStart = 7.1;
  transport.Apply(time, plugin);
  EXPECT_DOUBLE_EQ(plugin.barStart, 7.0);
}

TEST(HostTransportTest, ACycleCountsOnlyWhenActiveAndNotEmpty) {
  struct Case {
    bool active;
    double start, end;
    double cycleStart, cycleEnd;
  } cases[] = {
      {true, 4.0, 8.0, 4.0, 8.0},
      {true, 4.0, 4.0, -1.0, -1.0},
      {true, 6.0, 2.0, -1.0, -1.0},
      {false, 4.0, 8.0, -1.0, -1.0},
  };
  MAudioPlugin plugin;
  MHostTransport transport;
  for (const Case& c : cases) {
    MHostTimeInfo time;
    time.cycleActive = c.active;
    time.cycleStart = c.start;
    time.cycleEnd = c.end;
    transport.Apply(time, plugin);
    EXPECT_EQ(plugin.cycleStart, c.cycleStart) << c.active << " " << c.start << " " << c.end;
    EXPECT_EQ(plugin.cycleEnd, c.cycleEnd) << c.active << " " << c.start << " " << c.end;
  }
}

TEST(HostTransportTest, AJumpOfMoreThanTwoQuarterNotesKeepsThePlayingStateForOneBlock) {
  MAudioPlugin plugin;
  MHostTransport transport;
  struct Step {
    double position;
    bool playing;
    bool seen;
  } steps[] = {
      {1.5, true, true},     // from the start, within two quarter notes
      {10.0, true, true},    // a jump: the state stays, playing
      {10.5, false, false},  // stopped
      {13.0, true, false},   // a jump: the state stays, stopped
      {15.0, true, true},    // exactly two is no jump
      {15.25, true, true},   //
      {5.0, true, true},     // backwards too
      {5.0, false, false},   //
  };
  for (const Step& s : steps) {
    transport.Apply(Playing(s.position, s.playing), plugin);
    EXPECT_EQ(plugin.playing, s.seen) << s.position;
    EXPECT_EQ(plugin.ppqPosition, s.position);
  }
  // A reset measures from the start again.
  transport.Reset();
  transport.Apply(Playing(40.0), plugin);
  EXPECT_FALSE(plugin.playing);
  transport.Reset();
  transport.Apply(Playing(1.0), plugin);
  EXPECT_TRUE(plugin.playing);
}

TEST(HostTransportTest, FieldsTheHostLeavesOutKeepTheirValues) {
  MAudioPlugin plugin;
  MHostTransport transport;
  MHostTimeInfo all;
  all.hasPosition = all.hasTempo = all.hasTimeSignature = all.hasBarStart = true;
  all.position = 4.0;
  all.tempo = 90.0;
  all.numerator = 6;
  all.denominator = 8;
  all.barStart = 3.3;
  transport.ApplyPosition(all, plugin);
  EXPECT_EQ(plugin.ppqPosition, 4.0);
  EXPECT_EQ(plugin.tempo, 90.0);
  EXPECT_EQ(plugin.timeSignatureNumerator, 6);
  EXPECT_EQ(plugin.timeSignatureDenominator, 8);
  EXPECT_DOUBLE_EQ(plugin.barStart, 3.5);

  // Without the position the jump rule measures from the plug-in's.
  MHostTimeInfo none;
  none.position = 99.0;
  none.tempo = 60.0;
  none.numerator = 3;
  none.denominator = 4;
  none.barStart = 20.0;
  none.playing = true;
  transport.Apply(none, plugin);
  EXPECT_EQ(plugin.ppqPosition, 4.0);
  EXPECT_EQ(plugin.tempo, 90.0);
  EXPECT_EQ(plugin.timeSignatureNumerator, 6);
  EXPECT_EQ(plugin.timeSignatureDenominator, 8);
  EXPECT_DOUBLE_EQ(plugin.barStart, 3.5);
  EXPECT_FALSE(plugin.playing);  // 0 to 4: a jump
  transport.Apply(none, plugin);
  EXPECT_TRUE(plugin.playing);
  // A bar start without a time signature is rounded with the denominator
  // the host wrote beside it.
  none.hasBarStart = true;
  none.barStart = 3.3;
  none.denominator = 4;
  transport.Apply(none, plugin);
  EXPECT_DOUBLE_EQ(plugin.barStart, 3.0);
}

}  // namespace
