// A host's instances of the plug-in, whichever the format: the module lives
// while any format has one, and creation makes the plug-in object under the
// instance lock and hands it to the format's adapter.

#include "foundation/MException.h"
#include "host/MHostInstance.h"
#include "plugin/MAudioPlugin.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

MAudioPlugin* MakePlugin() { return new MAudioPlugin; }
MAudioPlugin* FailToMakePlugin() { throw MException(MString("The plug-in could not be made.")); }

class HostInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { DeleteModuleInstance(); }
  void TearDown() override {
    SetPluginObjectFactory(nullptr);
    DeleteModuleInstance();
  }
};

TEST_F(HostInstanceTest, TheModuleLivesWhileAnyFormatHasAnInstance) {
  // A host that loads the one library through both formats.
  MHostInstanceCount vst2;
  MHostInstanceCount vst3;
  MCreateModuleInstance();
  std::optional<MHostInstanceToken> first(std::in_place, vst2);
  std::optional<MHostInstanceToken> second(std::in_place, vst3);
  std::optional<MHostInstanceToken> third(std::in_place, vst3);
  EXPECT_EQ(vst2.Get(), 1);
  EXPECT_EQ(vst3.Get(), 2);
  first.reset();
  EXPECT_EQ(vst2.Get(), 0);
  EXPECT_NE(GetModuleInstance(), nullptr) << "the VST 2.4 side's last instance took the module";
  second.reset();
  EXPECT_NE(GetModuleInstance(), nullptr);
  third.reset();
  EXPECT_EQ(vst3.Get(), 0);
  EXPECT_EQ(GetModuleInstance(), nullptr);

  // A count lowered once too often neither goes below 0 nor takes the
  // module from another count's instance.
  MCreateModuleInstance();
  std::optional<MHostInstanceToken> kept(std::in_place, vst3);
  vst2.Lower();
  EXPECT_EQ(vst2.Get(), 0);
  EXPECT_NE(GetModuleInstance(), nullptr);
  kept.reset();
  EXPECT_EQ(GetModuleInstance(), nullptr);
}

TEST_F(HostInstanceTest, CreationStartsTheFrameworkAndHandsThePluginToTheAdapter) {
  MHostInstanceCount count;
  struct Adapter {
    Adapter(MHostInstanceCount& count, std::unique_ptr<MAudioPlugin> p) : token(count), plugin(std::move(p)) {}
    MHostInstanceToken token;
    std::unique_ptr<MAudioPlugin> plugin;
  };
  auto create = [&] {
    return CreateHostInstance([&](std::unique_ptr<MAudioPlugin> plugin) {
      // Made under the lock, with the framework started.
      EXPECT_NE(GetModuleInstance(), nullptr);
      return new Adapter(count, std::move(plugin));
    });
  };

  // Without a factory there is no plug-in object and nothing is counted.
  EXPECT_EQ(create(), nullptr);
  EXPECT_EQ(count.Get(), 0);

  SetPluginObjectFactory(&MakePlugin);
  std::unique_ptr<Adapter> adapter(create());
  ASSERT_NE(adapter, nullptr);
  EXPECT_NE(adapter->plugin, nullptr);
  EXPECT_EQ(count.Get(), 1);
  adapter.reset();
  EXPECT_EQ(count.Get(), 0);
  EXPECT_EQ(GetModuleInstance(), nullptr);

  // What the factory throws reaches the caller.
  SetPluginObjectFactory(&FailToMakePlugin);
  EXPECT_THROW(create(), MException);
  EXPECT_EQ(count.Get(), 0);
}

}  // namespace
