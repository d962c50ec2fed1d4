#pragma once
// The draws of the preset crossbreeding, from the framework's shared random
// state: each draw advances it (state * 214013 + 2531011, modulo 2^32); a
// coin is bit 16 of the new state, a die bits 16 to 18.
//
// Until the framework's shared random state (MRandom) exists this keeps one
// of its own with the same rule; Next then forwards to MRandom::Next.

#include <cstdint>

namespace MXMLRandom {

// Advances the state and returns bits 16 to 30 of it (0 to 32767), as
// MRandom::Next does. Not locked, like the shared state itself.
int32_t Next();
// For tests that replay a known sequence of draws.
void SetState(uint32_t state);

inline bool Coin() { return (Next() & 1) != 0; }
inline uint32_t Die() { return uint32_t(Next() & 7); }

}  // namespace MXMLRandom
