/*
 * Shares one start phase and one accepted increment among several callers per block, and
 * separately derives phase and increment from host time. ResetFourRamps opens a block; each later
 * TrackIncrementChange call on a slot takes the next callCount. A transition is recognised by that
 * call position alone, so the scheme relies on callers arriving in the same order every block.
 */
#include "dsp/filters/MIncrementTrack.h"

#include <cmath>

void ResetFourRamps(MIncrementTrack (&tracks)[kIncrementTrackCount]) {
  for (MIncrementTrack& track : tracks) {
    // callCount still holds the finished block's total here, so this test must come before the
    // zeroing.
    if (track.callCount < track.transitionStart) track.transitionRunning = false;
    track.savedPhase = track.targetPhase;
    track.callCount = 0;
  }
}

bool TrackIncrementChange(MIncrementTrack (&tracks)[kIncrementTrackCount], int32_t slot, double& phase,
                          double& increment, double blockLength) {
  if (slot < 0 || slot >= kIncrementTrackCount) return false;
  MIncrementTrack& track = tracks[slot];
  // Back at the call position where the transition began: one block has
  // passed with the new increment, so the transition is over.
  if (track.callCount == track.transitionStart) {
    track.transitionStart = 0;
    track.transitionRunning = false;
  }
  const bool changed = std::fabs(track.increment - increment) >= 1e-50;
  if (changed && !track.transitionRunning) {
    // Started by call 2, the transition keeps calls 0 and 1 of the next block on the accepted
    // increment and ends when call 2 comes round.
    track.transitionStart = track.callCount;
    track.transitionRunning = true;
    track.increment = increment;
    track.savedPhase = phase;
    track.targetPhase = std::fmod(blockLength * increment + phase, 1.0);
    track.callCount += 1;
    return false;
  }
  increment = track.increment;
  if (track.callCount == 0) {
    track.savedPhase = phase;
    track.targetPhase = std::fmod(blockLength * increment + phase, 1.0);
  } else {
    phase = track.savedPhase;
  }
  track.callCount += 1;
  return changed;
}

void ComputeSyncedPhase(bool syncEnabled, double syncFactor, double syncPhase, const MHostTimePosition& hostTime,
                        double& phase, double& increment, double sampleRate) {
  // A rate not yet set (0 before set-up) would make the phase NaN.
  if (!syncEnabled || !(hostTime.tempo >= 0.0) || !(sampleRate > 0.0)) return;
  increment = hostTime.tempo / (sampleRate * 240.0) * syncFactor;
  if (hostTime.position >= 0.0) {
    const double p = syncPhase + hostTime.position * syncFactor * 0.25;
    // floor, unlike truncation, keeps a negative p in range: -0.25 gives 0.75.
    phase = p - std::floor(p);
  }
}
