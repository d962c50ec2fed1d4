/*
 * Gives the inline reader bodies plain function addresses: the ring versions take an index and a
 * fraction, while the line versions build a fresh ring view on every call and hand it to the view
 * versions.
 */
#include "effect/VibratoReaders.h"

float InterpolateCubicRing(const MDelayRing& ring, int64_t index, double t) {
  return vibrato_detail::CubicRing(ring, index, t);
}
float InterpolateSincRing(const MDelayRing& ring, int64_t index, double t) {
  return vibrato_detail::SincRing(ring, index, t);
}

float ReadCubic(const MVibratoRing& ring, double m) { return vibrato_detail::ReadAt<false>(ring, m); }
float ReadSinc(const MVibratoRing& ring, double m) { return vibrato_detail::ReadAt<true>(ring, m); }
float ReadCubic(MAudioFilters::Vibrato<float>& line, double m) { return ReadCubic(MVibratoRing::Of(line), m); }
float ReadSinc(MAudioFilters::Vibrato<float>& line, double m) { return ReadSinc(MVibratoRing::Of(line), m); }
