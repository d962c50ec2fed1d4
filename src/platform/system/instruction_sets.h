#pragma once
// The processor's instruction-set levels, in place of reading CPUID in the
// library entry. Taken from the compiler's run-time checks, which also
// require the operating system to save the AVX registers.

namespace vellisant::platform {

struct instruction_sets {
  bool sse = false;
  bool sse2 = false;
  bool sse3 = false;
  bool ssse3 = false;
  bool sse41 = false;
  bool sse42 = false;
  bool avx = false;
  bool avx2 = false;
  bool fma = false;
  bool avx512f = false;
};

// Safe to call from a load hook, before static initialisers have run.
instruction_sets detect_instruction_sets() noexcept;

}  // namespace vellisant::platform
