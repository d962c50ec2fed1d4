#pragma once
// The processor's feature report (CPUID leaf 1, sub-leaf 0).

#include <cstdint>

namespace vellisant::platform {

std::uint32_t cpuid_leaf1_ecx();
std::uint32_t cpuid_leaf1_edx();

}  // namespace vellisant::platform
