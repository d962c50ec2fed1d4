#include "platform/system/instruction_sets.h"

namespace vellisant::platform {

instruction_sets detect_instruction_sets() noexcept {
  instruction_sets features;
#if defined(__x86_64__) || defined(__i386__)
  // Needed when this runs before the compiler's own start-up code has.
  __builtin_cpu_init();
  features.sse = __builtin_cpu_supports("sse");
  features.sse2 = __builtin_cpu_supports("sse2");
  features.sse3 = __builtin_cpu_supports("sse3");
  features.ssse3 = __builtin_cpu_supports("ssse3");
  features.sse41 = __builtin_cpu_supports("sse4.1");
  features.sse42 = __builtin_cpu_supports("sse4.2");
  features.avx = __builtin_cpu_supports("avx");
  features.avx2 = __builtin_cpu_supports("avx2");
  features.fma = __builtin_cpu_supports("fma");
  features.avx512f = __builtin_cpu_supports("avx512f");
#endif
  return features;
}

}  // namespace vellisant::platform
