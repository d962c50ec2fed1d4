/*
 * Asks the processor through CPUID which features it has, and combines that with the operating
 * system's register support to decide whether AVX2 code may run.
 */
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
  // An unsupported leaf yields zeros, so every feature bit reads as absent.
  if (!__get_cpuid_count(1, 0, &eax, &ebx, &result.ecx, &result.edx)) return leaf1{};
  return result;
}

}  // namespace

std::uint32_t cpuid_leaf1_ecx() { return read_leaf1().ecx; }
std::uint32_t cpuid_leaf1_edx() { return read_leaf1().edx; }

bool cpu_runs_avx2() {
  const leaf1 features = read_leaf1();
  const bool osxsave = (features.ecx >> 27) & 1;
  const bool avx = (features.ecx >> 28) & 1;
  // Must precede xgetbv, which faults when OSXSAVE is off.
  if (!osxsave || !avx) return false;
  unsigned xcr0 = 0, xcr0High = 0;
  __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
  if ((xcr0 & 6u) != 6u) return false;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  return (ebx >> 5) & 1;
}

}  // namespace vellisant::platform
