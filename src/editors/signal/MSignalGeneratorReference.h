#pragma once
// How a caller names the signal generator that an editor or viewer works
// on. A caller with a generator of its own points target at it and sets
// bound; a caller without one leaves target at the record's own value
// (or null), and the control then works on a generator of its own: a copy
// of the value when bound is set, a default one otherwise.
//
// The record points into itself, so it is built in place and passed by
// reference, never copied.
//
// Threads: GUI thread.

#include "shapes/generator/MSignalGenerator.h"

#include <cstdint>

struct MSignalGeneratorReference {
  // No outside generator: the control's own default one.
  MSignalGeneratorReference() = default;
  // The outside generator, edited in place.
  explicit MSignalGeneratorReference(MSignalGenerator& outside) : target(&outside), bound(1) {}
  MSignalGeneratorReference(const MSignalGeneratorReference&) = delete;
  MSignalGeneratorReference& operator=(const MSignalGeneratorReference&) = delete;

  bool HasOutsideTarget() const noexcept { return target != nullptr && target != &value; }

  // The generator to work on: the outside target, or `own` after it took a
  // copy of the value when bound.
  MSignalGenerator& Resolve(MSignalGenerator& own) const {
    if (HasOutsideTarget()) return *target;
    if (bound != 0) own = value;
    return own;
  }

  MSignalGenerator value;
  MSignalGenerator* target = &value;
  uint8_t bound = 0;
};
