#include "foundation/threads/MRandom.h"

#include "foundation/MDateTime.h"
#include "platform/system/clock.h"

#include <atomic>

namespace {

// Relaxed atomics: a draw is one load and one store, so two threads may draw
// the same number, but no draw is ever a data race.
std::atomic<uint32_t> gState{0};
std::atomic<uint64_t> gSeed{0};

// Seeds at load. Constructed before any static object of a file that is
// initialised later, and needing nothing but the clocks.
struct SeedAtLoad {
  SeedAtLoad() noexcept { MRandom::SeedFromClocks(); }
} gSeedAtLoad;

}  // namespace

uint32_t MRandom::NextState() noexcept {
  const uint32_t state = gState.load(std::memory_order_relaxed) * 214013u + 2531011u;
  gState.store(state, std::memory_order_relaxed);
  return state;
}

uint64_t MRandom::NewSeed() noexcept {
  const uint64_t seed = gSeed.load(std::memory_order_relaxed) * 214013u + 2531011u;
  gSeed.store(seed, std::memory_order_relaxed);
  return seed;
}

uint64_t MRandom::SeedFromLocalTime(int32_t dayNumber, int hour, int minute, int second, int millisecond) noexcept {
  const uint64_t seconds = static_cast<uint64_t>(static_cast<int64_t>(dayNumber) * 86400 +
                                                 static_cast<int64_t>(hour) * 3600 + minute * 60 + second);
  const uint64_t t = seconds * 1000000u + static_cast<uint64_t>(static_cast<int64_t>(millisecond) * 1000);
  const uint64_t m = t * kSeedMixingConstant;
  return (t + 1) * m;
}

uint32_t MRandom::GetState() noexcept { return gState.load(std::memory_order_relaxed); }
void MRandom::SetState(uint32_t state) noexcept { gState.store(state, std::memory_order_relaxed); }
uint64_t MRandom::GetSeedSource() noexcept { return gSeed.load(std::memory_order_relaxed); }
void MRandom::SetSeedSource(uint64_t seed) noexcept { gSeed.store(seed, std::memory_order_relaxed); }

void MRandom::SeedFromClocks() noexcept {
  SetState(vellisant::platform::tick_count_ms());
  const MDateTime now = MDateTime::Now();
  SetSeedSource(SeedFromLocalTime(now.date.GetDayNumber(), now.time.hour, now.time.minute, now.time.second,
                                  static_cast<int>(now.time.microseconds / 1000)));
}
