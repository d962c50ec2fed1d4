#pragma once
// Phase tracking between processing instances and the host.
//
// Increment tracks let several instances (the band effects, the modulators)
// start each block from one shared phase, and defer a change of the phase
// increment to a block boundary: the first caller with a new increment starts
// a transition; callers that arrive while it runs follow the accepted
// increment. The owner keeps four tracks and calls ResetFourRamps at the start
// of every block.
//
// Thread: the audio thread, inside block processing; no locks.

#include <cstdint>

struct MIncrementTrack {
  bool transitionRunning = false;
  uint32_t callCount = 0;        // calls in the current block
  uint32_t transitionStart = 0;  // callCount at which the running transition began
  double savedPhase = 0.0;       // phase the block's callers start from
  double targetPhase = 0.0;      // phase after the current block
  double increment = 0.0;        // accepted phase increment per sample
};

constexpr int kIncrementTrackCount = 4;

// Start of a block: ends transitions that did not come round again, moves
// every track to its target phase and restarts the call counts.
void ResetFourRamps(MIncrementTrack (&tracks)[kIncrementTrackCount]);

// One instance's call for the coming block of blockLength samples. phase and
// increment are the caller's and may be replaced by the track's. Returns true
// when the caller's increment differed from the accepted one while a
// transition ran (the caller's increment was replaced). A slot outside 0 to 3
// changes nothing and returns false.
bool TrackIncrementChange(MIncrementTrack (&tracks)[kIncrementTrackCount], int32_t slot, double& phase,
                          double& increment, double blockLength);

// The host's musical time as the synchronised phase reads it; a negative value
// is unknown.
struct MHostTimePosition {
  double tempo = -1.0;     // beats per minute
  double position = -1.0;  // quarter notes
};

// The synchronisation of an effect or a modulator to the host: with sync
// enabled and a known tempo, increment = tempo / (sampleRate · 240) · syncFactor
// (tempo / 240 is bars per second), and with a known position as well
// phase = frac(syncPhase + position · syncFactor / 4). syncFactor is the sync
// length times the sync type's factor; syncPhase is the phase-offset setting.
// Nothing changes otherwise.
void ComputeSyncedPhase(bool syncEnabled, double syncFactor, double syncPhase, const MHostTimePosition& hostTime,
                        double& phase, double& increment, double sampleRate);
