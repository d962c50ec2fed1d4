#pragma once
// The host's time information, as any plug-in format hands it over, into
// the plug-in's position fields (position, tempo, time signature, bar
// start, cycle, playing). A format adapter reads its own record into
// MHostTimeInfo; what the plug-in makes of it is decided here, once:
// - the bar start is rounded half up to a multiple of 1/q quarter note, q
//   the time signature's denominator over 4 (at least 1);
// - a cycle counts only when its end lies after its start, else the
//   plug-in's cycle is none (-1, -1);
// - a jump of more than two quarter notes between two blocks that play
//   keeps the previous playing state for one block: a host's locate is not
//   a start.
//
// Threads: the audio thread; one transport per instance.

#include <cstdint>
#include <limits>

class MAudioPlugin;

// One block's time as the host gave it. A field whose flag is false leaves
// the plug-in's value as it was.
struct MHostTimeInfo {
  bool hasPosition = false;
  double position = 0.0;  // quarter notes
  bool hasTempo = false;
  double tempo = 0.0;  // beats per minute
  bool hasTimeSignature = false;
  int32_t numerator = 0;
  // Also what the bar start is rounded with, given or not.
  int32_t denominator = 0;
  bool hasBarStart = false;
  double barStart = 0.0;  // quarter notes
  bool cycleActive = false;
  double cycleStart = 0.0;
  double cycleEnd = 0.0;
  bool playing = false;
};

class MHostTransport {
 public:
  // The bar start as the plug-in sees it.
  static double RoundBarStart(double barStart, int32_t denominator) noexcept;

  // Position, tempo, time signature and bar start: what a block's incoming
  // MIDI needs before the block's own time arrives.
  void ApplyPosition(const MHostTimeInfo& info, MAudioPlugin& plugin) noexcept;
  // The position, then the cycle and the playing state.
  void Apply(const MHostTimeInfo& info, MAudioPlugin& plugin) noexcept;
  // A new start: the next block that plays is measured from position 0.
  void Reset() noexcept { lastPosition_ = 0.0; }

 private:
  double lastPosition_ = 0.0;
  // A bar lasts many blocks: its start is rounded again only when the host's
  // start or denominator moves (a NaN start never matches, so it is rounded
  // every block).
  double hostBarStart_ = std::numeric_limits<double>::quiet_NaN();
  int32_t hostDenominator_ = 0;
  double barStart_ = 0.0;
};
