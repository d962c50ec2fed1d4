// A library built like the plug-in, unloaded with its XML loader registry
// filled or never used: the registry goes with it and leaves no creator
// behind (the sanitizer build's leak check sees any that stay).

#include "controls/core/libraries/LoaderProbe.h"
#include "support/TempHome.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gSteps;
void Record(const char* step) { gSteps.push_back(step); }

bool IsMapped(const char* path) {
  void* handle = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) ::dlclose(handle);
  return handle != nullptr;
}

class XmlLoaderLibraryTest : public vellisant::test::TempHome {
 protected:
  // Loads the probe and starts it; false (with a failure) when it cannot.
  bool Load() {
    EXPECT_FALSE(IsMapped(VELLISANT_LOADER_PROBE_FILE));
    library_ = ::dlopen(VELLISANT_LOADER_PROBE_FILE, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(library_, nullptr) << ::dlerror();
    if (library_ == nullptr) return false;
    auto record = reinterpret_cast<LoaderProbeSetRecorderFunction>(::dlsym(library_, "LoaderProbeSetRecorder"));
    auto start = reinterpret_cast<LoaderProbeStartFunction>(::dlsym(library_, "LoaderProbeStart"));
    fill_ = reinterpret_cast<LoaderProbeFillFunction>(::dlsym(library_, "LoaderProbeFill"));
    EXPECT_TRUE(record && start && fill_);
    if (!record || !start || !fill_) return false;
    record(&Record);
    start();
    gSteps.clear();
    return true;
  }
  void Unload() {
    EXPECT_EQ(::dlclose(library_), 0);
    EXPECT_FALSE(IsMapped(VELLISANT_LOADER_PROBE_FILE));
  }

  void* library_ = nullptr;
  LoaderProbeFillFunction fill_ = nullptr;
};

TEST_F(XmlLoaderLibraryTest, UnloadingAfterTheRegistryWasFilledDestroysEveryCreator) {
  ASSERT_TRUE(Load());
  // The controls' own names and the probe's.
  EXPECT_GT(fill_(), 1);
  EXPECT_TRUE(gSteps.empty());
  Unload();
  EXPECT_EQ(gSteps, std::vector<std::string>{"probe creator destroyed"});
}

TEST_F(XmlLoaderLibraryTest, UnloadingBeforeTheFirstLookupMakesAndDestroysNoCreator) {
  ASSERT_TRUE(Load());
  Unload();
  EXPECT_TRUE(gSteps.empty());
}

}  // namespace
