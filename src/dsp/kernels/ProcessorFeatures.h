#pragma once
// Processor feature flags, filled once when the library is loaded and only
// read afterwards. SSE chooses between the SSE and the generic version of
// every vector kernel; SSE2 chooses the SSE variants of the envelope items.
// Before detection every flag is false, which selects the generic kernels:
// they give the same results, so code running before detection is safe.

#include <cstdint>

struct ProcessorFeatureFlags {
  static bool SSE;
  static bool SSE2;
  static bool SSE3;
  static bool SSSE3;
  static bool SSE41;
  static bool SSE42;
  // AVX2 usable (the system saves the 256-bit registers): the flanger's
  // sinc weights four taps at a time.
  static bool AVX2;

  // Fills the flags from the feature readers below. Runs by itself during
  // static initialisation of the library; calling it again is harmless.
  static void Detect();
};

// ECX and EDX of CPUID leaf 1.
uint32_t GetProcessorFeaturesECX();
uint32_t GetProcessorFeaturesEDX();
