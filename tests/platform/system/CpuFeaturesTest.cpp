/*
 * Compares the detected instruction sets with the bits the processor reports through CPUID, then
 * checks that the levels build on each other.
 */
#include "platform/system/instruction_sets.h"

#include <cpuid.h>
#include <gtest/gtest.h>

namespace vellisant::platform {
namespace {

TEST(CpuFeaturesTest, AgreesWithTheProcessorsOwnReport) {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // The call returns 0 when the processor lacks this leaf, and the registers would then hold
  // nothing to compare with.
  ASSERT_TRUE(__get_cpuid(1, &eax, &ebx, &ecx, &edx));
  const instruction_sets features = detect_instruction_sets();
  EXPECT_EQ(features.sse, ((edx >> 25) & 1) != 0);
  EXPECT_EQ(features.sse2, ((edx >> 26) & 1) != 0);
  EXPECT_EQ(features.sse3, (ecx & 1) != 0);
  EXPECT_EQ(features.ssse3, ((ecx >> 9) & 1) != 0);
  EXPECT_EQ(features.sse41, ((ecx >> 19) & 1) != 0);
  EXPECT_EQ(features.sse42, ((ecx >> 20) & 1) != 0);
  // Every x86-64 processor has both.
  EXPECT_TRUE(features.sse);
  EXPECT_TRUE(features.sse2);
  // Later levels imply the earlier ones.
  EXPECT_TRUE(!features.avx2 || features.avx);
  // `!a || b` reads "a implies b", so a processor without AVX passes.
  EXPECT_TRUE(!features.avx || features.sse42);
  EXPECT_TRUE(!features.sse42 || features.sse41);
}

}  // namespace
}  // namespace vellisant::platform
