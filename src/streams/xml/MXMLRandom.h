#pragma once
// The draws of the preset crossbreeding, from the framework's shared random
// state (MRandom): each draw advances it; a coin is bit 16 of the new state,
// a die bits 16 to 18. Tests replay a known sequence through
// MRandom::SetState.

#include "foundation/threads/MRandom.h"

#include <cstdint>

namespace MXMLRandom {

inline bool Coin() { return (MRandom::Next() & 1) != 0; }
inline uint32_t Die() { return uint32_t(MRandom::Next() & 7); }

}  // namespace MXMLRandom
