#pragma once
// How often the state targets compare the state after a refused input with
// the state before it (a whole state read is slow next to a refusal):
// VELLISANT_FUZZ_CHECK_EVERY, default every 256th refusal.

#include <cstdlib>

inline unsigned CheckEvery() {
  static const unsigned every = [] {
    const char* text = std::getenv("VELLISANT_FUZZ_CHECK_EVERY");
    const long value = text != nullptr ? std::atol(text) : 256;
    return value > 0 ? unsigned(value) : 256u;
  }();
  return every;
}
