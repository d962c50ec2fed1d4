#pragma once
// What the state targets share: how often they compare the state after a
// refused input with the state before it (a whole state read is slow next
// to a refusal), VELLISANT_FUZZ_CHECK_EVERY, default every 256th refusal;
// and the large states that libFuzzer's short inputs stand for.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

inline unsigned CheckEvery() {
  static const unsigned every = [] {
    const char* text = std::getenv("VELLISANT_FUZZ_CHECK_EVERY");
    const long value = text != nullptr ? std::atol(text) : 256;
    return value > 0 ? unsigned(value) : 256u;
  }();
  return every;
}

// The state bytes of an input. One that begins with "BIG" and a count byte
// n stands for a large state: the bytes after it repeated to (n + 1) x 64
// KiB (up to 16 MiB), so that states on both sides of the bound on what a
// state may hold are tried without inputs that large.
inline std::vector<unsigned char> StateBytes(const uint8_t* data, size_t size) {
  if (size < 5 || data[0] != 'B' || data[1] != 'I' || data[2] != 'G') return {data, data + size};
  const size_t length = (size_t(data[3]) + 1) << 16;
  std::vector<unsigned char> state;
  state.reserve(length);
  while (state.size() < length) state.insert(state.end(), data + 4, data + std::min(size, 4 + length - state.size()));
  return state;
}
