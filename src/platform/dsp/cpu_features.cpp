#include "platform/dsp/cpu_features.h"

#include <cpuid.h>

namespace vellisant::platform {

namespace {

struct leaf1 {
  unsigned ecx = 0;
  unsigned edx = 0;
};

leaf1 read_leaf1() {
  leaf1 result;
  unsigned eax = 0, ebx = 0;
  if (!__get_cpuid_count(1, 0, &eax, &ebx, &result.ecx, &result.edx)) return leaf1{};
  return result;
}

}  // namespace

std::uint32_t cpuid_leaf1_ecx() { return read_leaf1().ecx; }
std::uint32_t cpuid_leaf1_edx() { return read_leaf1().edx; }

}  // namespace vellisant::platform
