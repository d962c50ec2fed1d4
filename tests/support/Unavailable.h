#pragma once
// A test that lacks what the machine should provide (a Debian package, a
// host's tool) skips, saying so, on a developer's machine; under CI=true,
// where the machine is set up with everything, it fails instead.

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace vellisant::test {

inline bool RunningInCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace vellisant::test

// Ends the test (or its SetUp) with `why`: a failure in CI, a skip elsewhere.
#define VELLISANT_UNAVAILABLE(why)          \
  do {                                      \
    if (::vellisant::test::RunningInCi()) { \
      GTEST_FAIL() << (why);                \
    } else {                                \
      GTEST_SKIP() << (why);                \
    }                                       \
  } while (false)
