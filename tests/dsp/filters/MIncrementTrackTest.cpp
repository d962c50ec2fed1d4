#include "dsp/filters/MIncrementTrack.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

class MIncrementTrackTest : public ::testing::Test {
 protected:
  MIncrementTrack tracks[kIncrementTrackCount];
  static constexpr double kBlock = 64.0;
};

TEST_F(MIncrementTrackTest, LaterCallersOfABlockStartFromTheFirstCallersPhase) {
  tracks[1].increment = 0.01;
  ResetFourRamps(tracks);
  double phaseA = 0.2, incA = 0.01;
  double phaseB = 0.7, incB = 0.01;
  EXPECT_FALSE(TrackIncrementChange(tracks, 1, phaseA, incA, kBlock));
  EXPECT_FALSE(TrackIncrementChange(tracks, 1, phaseB, incB, kBlock));
  EXPECT_EQ(phaseA, 0.2);
  EXPECT_EQ(phaseB, 0.2);
  EXPECT_EQ(incB, 0.01);
  EXPECT_DOUBLE_EQ(tracks[1].targetPhase, std::fmod(kBlock * 0.01 + 0.2, 1.0));

  // The next block starts every caller from the phase the first one reached.
  ResetFourRamps(tracks);
  double phaseC = 0.0, incC = 0.01;
  EXPECT_FALSE(TrackIncrementChange(tracks, 1, phaseC, incC, kBlock));
  EXPECT_EQ(tracks[1].savedPhase, 0.0);  // the first caller's own phase again
  double phaseD = 0.5, incD = 0.01;
  TrackIncrementChange(tracks, 1, phaseD, incD, kBlock);
  EXPECT_EQ(phaseD, 0.0);
}

TEST_F(MIncrementTrackTest, ANewIncrementIsAcceptedOnceAndOthersFollowItWhileItRuns) {
  ResetFourRamps(tracks);
  double phaseA = 0.25, incA = 0.02;
  EXPECT_FALSE(TrackIncrementChange(tracks, 0, phaseA, incA, kBlock));
  EXPECT_EQ(incA, 0.02);
  EXPECT_EQ(phaseA, 0.25);
  EXPECT_TRUE(tracks[0].transitionRunning);
  EXPECT_DOUBLE_EQ(tracks[0].targetPhase, std::fmod(kBlock * 0.02 + 0.25, 1.0));

  // Another caller with yet another increment gets the accepted one back.
  double phaseB = 0.9, incB = 0.05;
  EXPECT_TRUE(TrackIncrementChange(tracks, 0, phaseB, incB, kBlock));
  EXPECT_EQ(incB, 0.02);
  EXPECT_EQ(phaseB, 0.25);

  // Next block: the transition ends when the first call position comes round,
  // so a change is accepted again.
  ResetFourRamps(tracks);
  EXPECT_TRUE(tracks[0].transitionRunning);
  double phaseC = 0.1, incC = 0.03;
  EXPECT_FALSE(TrackIncrementChange(tracks, 0, phaseC, incC, kBlock));
  EXPECT_EQ(incC, 0.03);
  EXPECT_EQ(tracks[0].increment, 0.03);
}

TEST_F(MIncrementTrackTest, ATransitionWhoseCallPositionIsNotReachedAgainEndsAtTheNextBlock) {
  tracks[2].increment = 0.01;
  ResetFourRamps(tracks);
  double p = 0.0, same = 0.01;
  TrackIncrementChange(tracks, 2, p, same, kBlock);  // call 0
  same = 0.01;
  TrackIncrementChange(tracks, 2, p, same, kBlock);  // call 1
  double fresh = 0.04;
  EXPECT_FALSE(TrackIncrementChange(tracks, 2, p, fresh, kBlock));  // call 2 starts a transition
  EXPECT_EQ(tracks[2].transitionStart, 2u);

  // Only one caller in the next block: it follows the new increment.
  ResetFourRamps(tracks);
  double old = 0.01;
  EXPECT_TRUE(TrackIncrementChange(tracks, 2, p, old, kBlock));
  EXPECT_EQ(old, 0.04);
  // Call position 2 never came round, so the reset ends the transition and
  // a further change is accepted at once.
  ResetFourRamps(tracks);
  EXPECT_FALSE(tracks[2].transitionRunning);
  double other = 0.08;
  EXPECT_FALSE(TrackIncrementChange(tracks, 2, p, other, kBlock));
  EXPECT_EQ(tracks[2].increment, 0.08);
}

TEST_F(MIncrementTrackTest, SlotsOutsideTheFourTracksChangeNothing) {
  double phase = 0.3, increment = 0.4;
  EXPECT_FALSE(TrackIncrementChange(tracks, -1, phase, increment, kBlock));
  EXPECT_FALSE(TrackIncrementChange(tracks, 4, phase, increment, kBlock));
  EXPECT_EQ(phase, 0.3);
  EXPECT_EQ(increment, 0.4);
  for (const MIncrementTrack& t : tracks) EXPECT_EQ(t.callCount, 0u);
}

TEST(ComputeSyncedPhaseTest, FollowsTheHostTempoAndPosition) {
  double phase = 0.7, increment = 0.5;
  // 120 bpm at 48 kHz, one bar per cycle: a bar lasts two seconds.
  ComputeSyncedPhase(true, 1.0, 0.0, {120.0, -1.0}, phase, increment, 48000.0);
  EXPECT_DOUBLE_EQ(increment, 120.0 / (48000.0 * 240.0));
  EXPECT_EQ(phase, 0.7);  // unknown position: only the increment

  // Position 6 quarter notes, factor 2, offset 0.1: 0.1 + 6 · 2 / 4 = 3.1 -> 0.1.
  ComputeSyncedPhase(true, 2.0, 0.1, {90.0, 6.0}, phase, increment, 44100.0);
  EXPECT_DOUBLE_EQ(increment, 90.0 / (44100.0 * 240.0) * 2.0);
  EXPECT_NEAR(phase, 0.1, 1e-12);

  // Negative phases wrap into 0 … 1 as well: -0.5 + 0.5 / 4 = -0.375 -> 0.625.
  ComputeSyncedPhase(true, 1.0, -0.5, {120.0, 0.5}, phase, increment, 44100.0);
  EXPECT_NEAR(phase, 0.625, 1e-12);
}

TEST(ComputeSyncedPhaseTest, ChangesNothingWithoutSyncTempoOrRate) {
  struct Case {
    bool enabled;
    double tempo;
    double rate;
  };
  const Case cases[] = {{false, 120.0, 44100.0}, {true, -1.0, 44100.0}, {true, 120.0, 0.0}};
  for (const Case& c : cases) {
    double phase = 0.3, increment = 0.2;
    ComputeSyncedPhase(c.enabled, 1.0, 0.0, {c.tempo, 4.0}, phase, increment, c.rate);
    EXPECT_EQ(phase, 0.3);
    EXPECT_EQ(increment, 0.2);
  }
}

}  // namespace
