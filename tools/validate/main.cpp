// vellisant-validate --format=vst2|vst3 [--quick] [--strict] [--seed=N] PLUGIN [gtest options]
// Runs the validation battery against a VST 2.4 library or a VST 3 bundle.

#include "validate/Battery.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>

int main(int argc, char** argv) {
  // The FFT library keeps its planner in its own statics, freed only by a
  // cleanup call that would also end every other plan in the process; when
  // the plug-in is the only one to load it, each unload loses that memory.
  // Hosts mostly hold the library themselves; so does this program, which
  // keeps the leak checker of the sanitizer builds to the plug-in's own.
  ::dlopen("libfftw3f.so.3", RTLD_NOW | RTLD_NODELETE);
  testing::InitGoogleTest(&argc, argv);
  auto& settings = vellisant::validate::CurrentSettings();
  bool listing = testing::GTEST_FLAG(list_tests);
  std::string format;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--format=", 0) == 0)
      format = arg.substr(9);
    else if (arg == "--quick")
      settings.quick = true;
    else if (arg == "--strict")
      settings.strict = true;
    else if (arg.rfind("--seed=", 0) == 0)
      settings.seed = std::uint32_t(std::strtoul(arg.c_str() + 7, nullptr, 10));
    else if (arg.rfind("--", 0) != 0)
      settings.path = arg;
    else {
      std::fprintf(stderr, "unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  if (format == "vst2")
    settings.format = vellisant::validate::Format::kVst2;
  else if (format == "vst3")
    settings.format = vellisant::validate::Format::kVst3;
  else if (!listing)
    format.clear();
  if (!listing && (format.empty() || settings.path.empty())) {
    std::fprintf(stderr, "usage: %s --format=vst2|vst3 [--quick] [--strict] [--seed=N] PLUGIN\n", argv[0]);
    return 2;
  }
  return RUN_ALL_TESTS();
}
