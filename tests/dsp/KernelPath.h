#pragma once
// Runs a block of test code with the SSE kernels switched on or off, and
// restores the detected flag afterwards.

#include "dsp/kernels/ProcessorFeatures.h"

namespace vellisant::test {

class ScopedKernelPath {
 public:
  explicit ScopedKernelPath(bool sse) : saved_(ProcessorFeatureFlags::SSE) { ProcessorFeatureFlags::SSE = sse; }
  ~ScopedKernelPath() { ProcessorFeatureFlags::SSE = saved_; }
  ScopedKernelPath(const ScopedKernelPath&) = delete;
  ScopedKernelPath& operator=(const ScopedKernelPath&) = delete;

 private:
  bool saved_;
};

inline const char* PathName(bool sse) { return sse ? "SSE" : "generic"; }

}  // namespace vellisant::test
