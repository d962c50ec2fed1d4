#include "streams/xml/MXMLRandom.h"

#include <chrono>

namespace {

// Seeded like the shared state, from the millisecond clock, at load.
uint32_t gState = uint32_t(
    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());

}  // namespace

int32_t MXMLRandom::Next() {
  gState = gState * 214013u + 2531011u;
  return int32_t((gState >> 16) & 0x7FFF);
}

void MXMLRandom::SetState(uint32_t state) { gState = state; }
