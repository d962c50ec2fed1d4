// A library built like the plug-in, unloaded after an editor was open: the
// module goes last, from the unload hook, and still finds what it has to
// release.

#include "support/TempHome.h"
#include "support/Unavailable.h"
#include "windowing/libraries/WindowsProbe.h"

#include <dlfcn.h>
#include <filesystem>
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

// The default style is read from the current folder.
class WindowsLibraryTest : public vellisant::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(VELLISANT_STYLE_FILE).parent_path());
  }
  void TearDown() override {
    std::filesystem::current_path(saved_);
    TempHome::TearDown();
  }

 private:
  std::filesystem::path saved_;
};

TEST_F(WindowsLibraryTest, UnloadingAfterAnEditorWasOpenReleasesTheFontsTheModuleHolds) {
  if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
    VELLISANT_UNAVAILABLE("fonts-dejavu-core is not installed");
  ASSERT_FALSE(IsMapped(VELLISANT_WINDOWS_PROBE_FILE));
  void* library = ::dlopen(VELLISANT_WINDOWS_PROBE_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  auto record = reinterpret_cast<WindowsProbeSetRecorderFunction>(::dlsym(library, "WindowsProbeSetRecorder"));
  auto open =
      reinterpret_cast<WindowsProbeOpenAndCloseEditorFunction>(::dlsym(library, "WindowsProbeOpenAndCloseEditor"));
  ASSERT_NE(record, nullptr);
  ASSERT_NE(open, nullptr);
  record(&Record);
  EXPECT_STREQ(open(), "");
  gSteps.clear();
  EXPECT_EQ(::dlclose(library), 0);
  EXPECT_FALSE(IsMapped(VELLISANT_WINDOWS_PROBE_FILE));
  ASSERT_EQ(gSteps.size(), 1u);
  EXPECT_NE(gSteps[0], "system fonts at unload: 0");
}

}  // namespace
