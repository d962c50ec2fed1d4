#pragma once
// The draws of the preset crossbreeding, taken from the framework's shared
// random state: a coin is bit 16 of the advanced state, a die bits 16 to 18.

#include <cstdint>

namespace MXMLRandom {

// Advances the shared state (state * 214013 + 2531011, modulo 2^32) and
// returns the new state. Not locked, like the shared state itself.
uint32_t Advance();
// For tests that replay a known sequence of draws.
void SetState(uint32_t state);

inline bool Coin() { return ((Advance() >> 16) & 1u) != 0; }
inline uint32_t Die() { return (Advance() >> 16) & 7u; }

}  // namespace MXMLRandom
