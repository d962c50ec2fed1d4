#pragma once
// The flanger's delay lines: rings over the sample queue's storage, so that
// the queue's Resize (content stretched to the new length) and its memory
// rule serve them too. The flanger runs them itself: per sample it reads
// data[start], writes the input there and advances the start modulo the
// length (GetQueued()).
//
// Thread: the owning effect's audio thread; Resize may allocate while a line
// grows past its high-water length.

#include "foundation/MArrayQueue.h"

#include <cstdint>

namespace MAudioFilters {

template <typename T>
class Delay : public MArrayQueue<T> {};

// A delay line read at a modulated position.
template <typename T>
class Vibrato : public Delay<T> {
 public:
  // Whole samples the read position may sweep on either side of the centre.
  double sweepMargin = 0.0;
  double reserved = 0.0;
  // Taps of the interpolating reader: 5 for the cubic reader.
  int32_t readWindow = 5;
};

}  // namespace MAudioFilters
