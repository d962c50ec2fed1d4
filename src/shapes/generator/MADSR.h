#pragma once
// The note envelope of the modulators' MIDI envelope mode: delay, attack,
// hold, decay, sustain and release with curvatures and corner smoothing,
// turned into an ordinary envelope whose X axis counts samples, and an
// envelope computer built from it. In the custom shape mode the user draws
// the attack-and-decay part and the release part instead.
//
// The player (the modulator's play state) holds the sustain level between
// DecayEnd and SustainEnd until the note is released: the envelope itself
// gives the sustain a fixed 0.05 s.
//
// Threads: Recalculate holds LockTarget when one is set; otherwise the owner
// serialises changes and playback. Store takes no lock. Once built, the
// classic form recalculates without allocating (a parameter change on the
// audio thread); the custom form copies the drawn envelopes.

#include "shapes/envelope/MEnvelope.h"
#include "shapes/envelope/MEnvelopeComputer.h"

#include <cstdint>

class MSynchronizer;
class MXMLStoreContext;

class MADSR {
 public:
  // The ranges the settings are limited to when they are loaded.
  static constexpr double kMaximumTime = 10.0;  // seconds
  // The fixed length of the sustain stretch in the envelope, seconds.
  static constexpr double kSustainStretch = 0.05;

  // No recalculation: Envelope has no points until the first Recalculate.
  MADSR();
  // LockTarget belongs to the owner: a copy starts without one and an
  // assignment keeps the target's own.
  MADSR(const MADSR& other);
  MADSR& operator=(const MADSR& other);

  // Derives the segment boundaries from the settings and SampleRate and
  // rebuilds Envelope and EnvelopeComputer. Throws "Could not acquire
  // mutex." when LockTarget refuses.
  void Recalculate();
  // The same after setting SampleRate, in one hold of LockTarget.
  void Recalculate(double sampleRate);
  // Loads (context mode 0) or saves the settings through the context's item;
  // a load ends with Recalculate.
  void Store(MXMLStoreContext& context);

  double Delay = 0.0;         // seconds
  double Attack = 0.01;       // seconds
  double Hold = 0.0;          // seconds at the peak level 1
  double Decay = 0.01;        // seconds from the peak to the sustain level
  double Release = 0.05;      // seconds
  double Sustain = 0.5;       // level, 0 to 1
  double Smoothing = 0.0;     // corner smoothing of the generated points, 0 to 1
  double AttackShape = 0.0;   // -1 to 1, applied negated
  double DecayShape = 0.0;    // -1 to 1
  double ReleaseShape = 0.0;  // -1 to 1
  double SampleRate = 44100.0;

  // Segment boundaries in samples, set by Recalculate.
  double DelayEnd = 0.0;
  double AttackEnd = 0.0;
  double HoldEnd = 0.0;
  double DecayEnd = 0.0;
  double SustainEnd = 0.0;
  double ReleaseEnd = 0.0;

  MEnvelope Envelope;  // X 0 to ReleaseEnd (samples), Y 0 to 1
  // Built from Envelope by Recalculate only; its readers use GetValueAt,
  // whose values do not depend on where earlier reads left the cursor.
  MEnvelopeComputer EnvelopeComputer;
  uint8_t CustomShape = 0;
  MEnvelope EnvelopeAttack;   // drawn attack and decay, X 0 to 1 (the attack time)
  MEnvelope EnvelopeRelease;  // drawn release, X 0 to 1 (the release time)
  MSynchronizer* LockTarget = nullptr;

 private:
  // The classic envelope has 4 to 7 points. Ready point lists of each
  // count, made with the object, let a change of the count (a parameter
  // change on the audio thread) swap lists instead of allocating: the slot
  // of the count Envelope has is empty, the others hold their count.
  static constexpr int32_t kClassicMinPoints = 4;
  static constexpr int32_t kClassicMaxPoints = 7;
  using PointList = MOwnedList<MEnvelope::Point, 2>;
  void FillClassicLists();
  // Brings Envelope to `count` points, from the ready lists when it can.
  void UseClassicList(int32_t count);
  // Recalculate's work, LockTarget held.
  void RecalculateHeld();
  void BuildClassic();
  void BuildCustom();

  PointList classicLists_[kClassicMaxPoints - kClassicMinPoints + 1];

  // What EnvelopeComputer was last built from, for a classic envelope
  // (count -1: unknown, rebuilt at the next Recalculate). A recalculation
  // that leaves Envelope as it was, bit for bit, would build the same
  // computer: it keeps it. With the settings the last classic build read
  // and the boundaries it set still there too, the build itself would
  // write what is there. A fixed record rather than a copy of Envelope:
  // recalculating a classic envelope allocates nothing.
  static constexpr int32_t kClassicSettings = 17;
  struct BuiltFrom {
    MEnvelope::Point points[kClassicMaxPoints];
    int32_t count = -1;
    double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
    double settings[kClassicSettings] = {};
    bool settingsKnown = false;
  };
  void ClassicSettings(double* out) const noexcept;
  bool IsComputerBuiltFrom(const MEnvelope& envelope) const noexcept;
  void RememberBuild(const MEnvelope& envelope) noexcept;
  BuiltFrom built_;
};
