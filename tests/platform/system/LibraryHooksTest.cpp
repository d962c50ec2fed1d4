/*
 * Checks the hooks that run when a library is loaded and unloaded, and the functions that name
 * loaded files. The hook tests drive a library_hooks object by hand, in different orders of
 * registration, loading and unloading; the later ones open the real plugin with dlopen. The
 * callbacks write to one global record, which the fixture resets before each test.
 */
#include "platform/system/library_hooks.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace vellisant::platform {
namespace {

// Hook callbacks carry no context: they write to this record.
struct Record {
  library_hooks* hooks = nullptr;
  std::vector<std::string> calls;
};
Record record;

void Attach() noexcept { record.calls.push_back("attach"); }
void Detach() noexcept {
  // The flag is read inside the callback, so the text shows whether it was already set when the
  // hook ran.
  record.calls.push_back(record.hooks->is_unloading() ? "detach while unloading" : "detach too early");
}

class LibraryHooksTest : public ::testing::Test {
 protected:
  // Points the record at this test's own hooks_ and drops the calls of the test before.
  void SetUp() override { record = Record{&hooks_, {}}; }
  library_hooks hooks_;
};

using Calls = std::vector<std::string>;

TEST_F(LibraryHooksTest, AttachRunsAtLoadWhenRegisteredBefore) {
  hooks_.set_hooks(&Attach, &Detach);
  EXPECT_EQ(record.calls, Calls{});
  hooks_.loaded();
  // A repeated event must not run the hook again; the same goes for unloading below.
  hooks_.loaded();
  EXPECT_EQ(record.calls, Calls{"attach"});
  EXPECT_FALSE(hooks_.is_unloading());
  hooks_.unloading();
  hooks_.unloading();
  EXPECT_EQ(record.calls, (Calls{"attach", "detach while unloading"}));
  EXPECT_TRUE(hooks_.is_unloading());
}

TEST_F(LibraryHooksTest, AttachRunsAtRegistrationWhenLoadedBefore) {
  hooks_.loaded();
  EXPECT_EQ(record.calls, Calls{});
  hooks_.set_hooks(&Attach, &Detach);
  EXPECT_EQ(record.calls, Calls{"attach"});
  hooks_.unloading();
  EXPECT_EQ(record.calls, (Calls{"attach", "detach while unloading"}));
}

TEST_F(LibraryHooksTest, DetachNeedsAnAttachFirst) {
  hooks_.set_hooks(&Attach, &Detach);
  // Unloading comes first, so nothing was attached and there is nothing to detach. The late
  // loaded() must not attach either.
  hooks_.unloading();
  hooks_.loaded();
  EXPECT_EQ(record.calls, Calls{});
  EXPECT_TRUE(hooks_.is_unloading());
}

TEST(LibraryPathTest, IsTheFileThisCodeIsLinkedInto) {
  char program[PATH_MAX];
  // /proc/self/exe is a link to the running program; realpath turns it into the file's full path.
  ASSERT_NE(::realpath("/proc/self/exe", program), nullptr);
  EXPECT_EQ(library_path(), program);
}

TEST(LibraryPathTest, HandlesAreLoadAddressesThatNameTheirFiles) {
  char program[PATH_MAX];
  ASSERT_NE(::realpath("/proc/self/exe", program), nullptr);
  // This code is linked into the program.
  ASSERT_NE(program_handle(), nullptr);
  EXPECT_EQ(library_handle(), program_handle());
  EXPECT_EQ(loaded_file_path(program_handle()), program);
  EXPECT_EQ(loaded_file_path(nullptr), "");
  EXPECT_EQ(loaded_file_path(static_cast<const char*>(program_handle()) + 1), "");  // not a load address

  void* library = ::dlopen(VELLISANT_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  void* entry = library_symbol(library, "CorlithDLLInitialize");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(library_symbol(library, "NoSuchExport"), nullptr);
  EXPECT_EQ(library_symbol(nullptr, "CorlithDLLInitialize"), nullptr);
  Dl_info info{};
  // dladdr returns 0 on failure, not on success. It gives the load address of the file that holds
  // `entry`, which is what loaded_file_path takes; the handle from dlopen is a different value.
  ASSERT_NE(::dladdr(entry, &info), 0);
  char plugin[PATH_MAX];
  ASSERT_NE(::realpath(VELLISANT_PLUGIN_FILE, plugin), nullptr);
  EXPECT_EQ(loaded_file_path(info.dli_fbase), plugin);
  close_library(library);
  // Closing null must be accepted without a crash.
  close_library(nullptr);
}

TEST(PluginLibraryTest, LoadsAndUnloadsWithItsHooksAndKeepsItsInternalsHidden) {
  void* library = ::dlopen(VELLISANT_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  // The mangled name of vellisant::platform::notify_library_loaded(). Null means the plugin does
  // not export it.
  EXPECT_EQ(::dlsym(library, "_ZN9vellisant8platform21notify_library_loadedEv"), nullptr);
  EXPECT_EQ(::dlclose(library), 0) << ::dlerror();
}

}  // namespace
}  // namespace vellisant::platform
