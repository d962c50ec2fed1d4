#include "streams/xml/MXMLRandom.h"

#include <chrono>

namespace {

// Stands in for the framework's shared random state until that exists,
// seeded like it from the millisecond clock when the library loads.
uint32_t gState = uint32_t(
    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());

}  // namespace

uint32_t MXMLRandom::Advance() {
  gState = gState * 214013u + 2531011u;
  return gState;
}

void MXMLRandom::SetState(uint32_t state) { gState = state; }
