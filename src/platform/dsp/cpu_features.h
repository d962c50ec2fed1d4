#pragma once
// The processor's feature report (CPUID leaf 1, sub-leaf 0).

#include <cstdint>

namespace vellisant::platform {

std::uint32_t cpuid_leaf1_ecx();
std::uint32_t cpuid_leaf1_edx();
// AVX2 instructions with the 256-bit register state saved by the system
// (CPUID leaf 7 EBX bit 5, OSXSAVE and XCR0's SSE and AVX state bits).
bool cpu_runs_avx2();

}  // namespace vellisant::platform
