#pragma once
// Helpers shared by the plug-in framework's tests.

#include "foundation/MObject.h"
#include "foundation/threads/MLock.h"
#include "foundation/threads/MRandom.h"

#include <cmath>
#include <cstdint>

namespace vellisant::test {

// An independent model of the shared generator: state = state * 214013 +
// 2531011 (mod 2^32); a unit draw is ((state >> 16) & 0x7FFF) / 32767 and a
// coin is bit 16 of the new state.
struct LcgModel {
  uint32_t state;

  uint32_t Step() { return state = state * 214013u + 2531011u; }
  double Unit() { return static_cast<double>((Step() >> 16) & 0x7FFF) / 32767.0; }
  bool Coin() { return ((Step() >> 16) & 1u) != 0; }

  // The state from which the next step gives `next`.
  static uint32_t Before(uint32_t next) {
    uint32_t inverse = 214013u;  // Newton's iteration for the inverse modulo 2^32
    for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
    return (next - 2531011u) * inverse;
  }
};

// Halves upward, as the records round.
inline double RoundHalfUp(double x) {
  const double whole = std::floor(x);
  return x - whole >= 0.5 ? whole + 1.0 : whole;
}

// Counts deletions of attached or owned objects.
struct CountedObject : MObject {
  explicit CountedObject(int* deletions, int id = 0, int* order = nullptr)
      : deletions(deletions), id(id), order(order) {}
  ~CountedObject() override {
    if (order != nullptr) *order = *order * 10 + id;
    ++*deletions;
  }
  int* deletions;
  int id;
  int* order;
};

// A lock that refuses every acquisition, as a lock that cannot be had.
class RefusingLock final : public MSynchronizer {
 public:
  int32_t Lock(int32_t) override { return 1; }
  void Unlock() override {}
};

}  // namespace vellisant::test
