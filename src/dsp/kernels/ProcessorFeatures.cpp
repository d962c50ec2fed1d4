/*
 * Reads the processor's feature bits into static flags while static initialisers run. The flags'
 * own false values are constants, set before any such initialiser, so earlier readers see false
 * rather than garbage.
 */
#include "dsp/kernels/ProcessorFeatures.h"

#include "platform/dsp/cpu_features.h"

bool ProcessorFeatureFlags::SSE = false;
bool ProcessorFeatureFlags::SSE2 = false;
bool ProcessorFeatureFlags::SSE3 = false;
bool ProcessorFeatureFlags::SSSE3 = false;
bool ProcessorFeatureFlags::SSE41 = false;
bool ProcessorFeatureFlags::SSE42 = false;
bool ProcessorFeatureFlags::AVX2 = false;

uint32_t GetProcessorFeaturesECX() { return vellisant::platform::cpuid_leaf1_ecx(); }
uint32_t GetProcessorFeaturesEDX() { return vellisant::platform::cpuid_leaf1_edx(); }

void ProcessorFeatureFlags::Detect() {
  const uint32_t ecx = GetProcessorFeaturesECX();
  const uint32_t edx = GetProcessorFeaturesEDX();
  // Each shift brings one feature bit to position 0: an edx of 0x06000000 sets both SSE and SSE2.
  SSE = (edx >> 25) & 1;
  SSE2 = (edx >> 26) & 1;
  SSE3 = (ecx >> 0) & 1;
  SSSE3 = (ecx >> 9) & 1;
  SSE41 = (ecx >> 19) & 1;
  SSE42 = (ecx >> 20) & 1;
  // AVX2 is not reported in leaf 1, so it has its own query.
  AVX2 = vellisant::platform::cpu_runs_avx2();
}

namespace {

// The library-load step: this object file is always linked in because the
// kernels read the flags defined above.
const bool detected = (ProcessorFeatureFlags::Detect(), true);

}  // namespace
