#pragma once
// The flanger's delay lines run as rings over their queue storage: per sample
// the owner reads, writes the input at the write position and advances it.
// For a block the line's storage, length and position are copied into a
// small view (explicit state in locals) and the position is stored back
// afterwards.
//
// The modulated line is read at a fractional distance behind the write
// position, either by a four-point Catmull-Rom cubic or by the 37-tap
// windowed sinc of SincKernel.h. Both are chosen per block through one
// function pointer.
//
// Thread: the owning effect's audio thread; nothing here allocates.

#include <cstdint>

#include "dsp/filters/MAudioFiltersDelay.h"

// A line as the per-sample loop sees it.
struct MDelayRing {
  float* data = nullptr;
  int32_t length = 0;    // L >= 1 once the line was sized
  int32_t position = 0;  // write position, 0 <= position < L

  static MDelayRing Of(MAudioFilters::Delay<float>& line) {
    return MDelayRing{line.GetData(), line.GetQueued(), line.GetStart()};
  }
  void StoreTo(MAudioFilters::Delay<float>& line) const { line.SetStart(position); }

  // One plain delay step: the input of L steps earlier comes out.
  float Step(float x) {
    const float y = data[position];
    data[position] = x;
    if (++position >= length) position = 0;
    return y;
  }
  // Writes the sample of this instant and advances (the modulated line).
  void Write(float x) {
    data[position] = x;
    if (++position >= length) position = 0;
  }
};

// The modulated line with its geometry: L = 2 M + w.
struct MVibratoRing : MDelayRing {
  int32_t halfWindow = 2;    // w / 2 in whole numbers: 2 (cubic) or 19 (sinc)
  double twiceMargin = 0.0;  // 2 M

  static MVibratoRing Of(MAudioFilters::Vibrato<float>& line) {
    MVibratoRing ring;
    static_cast<MDelayRing&>(ring) = MDelayRing::Of(line);
    ring.halfWindow = line.readWindow / 2;
    ring.twiceMargin = 2.0 * line.sweepMargin;
    return ring;
  }
};

// The ring readers at ring index `index` (not yet reduced) plus fraction t.
float InterpolateCubicRing(const MDelayRing& ring, int64_t index, double t);
float InterpolateSincRing(const MDelayRing& ring, int64_t index, double t);

// Reads the modulated line m samples away from its centre (m <= 0): the
// point lies ceil(w / 2) - m samples back, 3 - m for the cubic reader and
// 20 - m for the sinc reader (the sample written one step ago is 1 back).
float ReadCubic(const MVibratoRing& ring, double m);
float ReadSinc(const MVibratoRing& ring, double m);
float ReadCubic(MAudioFilters::Vibrato<float>& line, double m);
float ReadSinc(MAudioFilters::Vibrato<float>& line, double m);

using MVibratoReader = float (*)(const MVibratoRing& ring, double m);
