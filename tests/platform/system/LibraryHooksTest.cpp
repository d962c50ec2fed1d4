#include <gtest/gtest.h>

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/system/LibraryHooks.h"

namespace vellisant::platform {
namespace {

// Hook callbacks carry no context: they write to this record.
struct Record {
  LibraryHooks* hooks = nullptr;
  std::vector<std::string> calls;
};
Record record;

void Attach() noexcept { record.calls.push_back("attach"); }
void Detach() noexcept {
  record.calls.push_back(record.hooks->IsUnloading() ? "detach while unloading" : "detach too early");
}

class LibraryHooksTest : public ::testing::Test {
 protected:
  void SetUp() override { record = Record{&hooks_, {}}; }
  LibraryHooks hooks_;
};

using Calls = std::vector<std::string>;

TEST_F(LibraryHooksTest, AttachRunsAtLoadWhenRegisteredBefore) {
  hooks_.Register(&Attach, &Detach);
  EXPECT_EQ(record.calls, Calls{});
  hooks_.Loaded();
  hooks_.Loaded();
  EXPECT_EQ(record.calls, Calls{"attach"});
  EXPECT_FALSE(hooks_.IsUnloading());
  hooks_.Unloading();
  hooks_.Unloading();
  EXPECT_EQ(record.calls, (Calls{"attach", "detach while unloading"}));
  EXPECT_TRUE(hooks_.IsUnloading());
}

TEST_F(LibraryHooksTest, AttachRunsAtRegistrationWhenLoadedBefore) {
  hooks_.Loaded();
  EXPECT_EQ(record.calls, Calls{});
  hooks_.Register(&Attach, &Detach);
  EXPECT_EQ(record.calls, Calls{"attach"});
  hooks_.Unloading();
  EXPECT_EQ(record.calls, (Calls{"attach", "detach while unloading"}));
}

TEST_F(LibraryHooksTest, DetachNeedsAnAttachFirst) {
  hooks_.Register(&Attach, &Detach);
  hooks_.Unloading();
  hooks_.Loaded();
  EXPECT_EQ(record.calls, Calls{});
  EXPECT_TRUE(hooks_.IsUnloading());
}

TEST(LibraryPathTest, IsTheFileThisCodeIsLinkedInto) {
  char program[PATH_MAX];
  ASSERT_NE(::realpath("/proc/self/exe", program), nullptr);
  EXPECT_EQ(LibraryPath(), program);
}

TEST(PluginLibraryTest, LoadsAndUnloadsWithItsHooksAndExportsNothingOfItsOwn) {
  void* library = ::dlopen(VELLISANT_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  EXPECT_EQ(::dlsym(library, "_ZN9vellisant8platform19NotifyLibraryLoadedEv"), nullptr);
  EXPECT_EQ(::dlclose(library), 0) << ::dlerror();
}

}  // namespace
}  // namespace vellisant::platform
