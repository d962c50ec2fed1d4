#pragma once
// The framework's shared random state: one 32-bit linear congruential
// generator (state * 214013 + 2531011 modulo 2^32) seeded from the
// millisecond clock at load, and a 64-bit seed source for objects that keep
// a generator of their own. Neither is ever re-seeded by the system.
//
// Threads: any thread may draw. Draws take no lock; concurrent draws may
// return the same number or skip one, and one thread alone always sees the
// generator's sequence.

#include <cstdint>

class MRandom {
 public:
  // The fixed 32-bit constant that mixes the time into the seed source; the
  // big-integer random fill uses the same one.
  static constexpr uint32_t kSeedMixingConstant = 0x9E3779B1u;

  // Advances the state and returns (state >> 16) & 0x7FFF: 0 to 32767.
  // A number in 0 to 1 is this times 1/32767.
  static int32_t Next() noexcept { return static_cast<int32_t>((NextState() >> 16) & 0x7FFF); }
  // Advances the state and returns the whole new state, for callers that
  // take other bits of it.
  static uint32_t NextState() noexcept;
  // A coin: bit 16 of the advanced state.
  static bool NextCoin() noexcept { return ((NextState() >> 16) & 1) != 0; }

  // Advances the seed source (seed * 214013 + 2531011 modulo 2^64) and
  // returns the new seed.
  static uint64_t NewSeed() noexcept;

  // The seed source's value from a local date and time: t = (day number *
  // 86400 + h * 3600 + m * 60 + s) * 1000000 + ms * 1000, then
  // (t + 1) * (t * K), all modulo 2^64.
  static uint64_t SeedFromLocalTime(int32_t dayNumber, int hour, int minute, int second, int millisecond) noexcept;

  // For tests and for reproducing a run.
  static uint32_t GetState() noexcept;
  static void SetState(uint32_t state) noexcept;
  static uint64_t GetSeedSource() noexcept;
  static void SetSeedSource(uint64_t seed) noexcept;

  // Seeds both from the clocks, as the library's load does.
  static void SeedFromClocks() noexcept;
};
