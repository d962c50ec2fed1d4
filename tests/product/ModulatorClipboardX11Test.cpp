// A modulator copied in one host process pastes in another: the clipboard
// format travels by its name, which the X server shares between clients.

#include "display/window/XvfbTest.h"
#include "graphics/base/TestStyle.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "streams/module/MModuleInstance.h"
#include "support/TempHome.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Product = MQuorvaneAudioEffectPlugin;

// One process's product instance with its own X11 context.
class Instance {
 public:
  Instance() {
    MCreateModuleInstance();
    system_ = MNativeWindowSystem::CreateX11();
    MWindows::CreateInstance(nullptr, new vellisant::test::TestStyle, system_);
    plugin_.reset(static_cast<Product*>(Product::CreateProductPluginObject()));
  }
  ~Instance() {
    plugin_.reset();
    delete MWindows::GetInstance();
    MWindows::SetInstance(nullptr);
    DeleteModuleInstance();
  }
  MAdapterLFO& Modulator() { return plugin_->modulators[0]; }
  // Pumps the window system until fd is readable, up to 10 s.
  bool PumpUntilReadable(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      system_->PumpMessages();
      pollfd p = {fd, POLLIN, 0};
      if (::poll(&p, 1, 20) == 1) return true;
    }
    return false;
  }

 private:
  MNativeWindowSystem* system_ = nullptr;
  std::unique_ptr<Product> plugin_;
};

// The temporary home of a test that is an X11 test first.
class ScopedHome : public vellisant::test::TempHome {
 public:
  ScopedHome() { SetUp(); }
  ~ScopedHome() override { TearDown(); }
  void TestBody() override {}
};

class ModulatorClipboardX11Test : public vellisant::platform::XvfbTest {
 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    if (!IsSkipped() && !HasFailure()) home_ = std::make_unique<ScopedHome>();
  }
  void TearDown() override { home_.reset(); }
  std::unique_ptr<ScopedHome> home_;
};

TEST_F(ModulatorClipboardX11Test, AModulatorCopiedInOneProcessPastesInAnother) {
  ASSERT_TRUE(home_);
  int copied[2];
  int pasted[2];
  ASSERT_EQ(::pipe(copied), 0);
  ASSERT_EQ(::pipe(pasted), 0);
  // The copying process comes first, before this one holds any thread or
  // connection of its own.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = 1;
    {
      Instance copier;
      copier.Modulator().mode = MAdapterLFO::ModeRandom;
      copier.Modulator().CopyToClipboard();
      if (::write(copied[1], "c", 1) == 1 && copier.PumpUntilReadable(pasted[0])) status = 0;
    }
    ::_exit(status);
  }
  char c = 0;
  ASSERT_EQ(::read(copied[0], &c, 1), 1);
  {
    Instance paster;
    paster.Modulator().mode = MAdapterLFO::ModePitch;
    EXPECT_NO_THROW(paster.Modulator().PasteFromClipboard());
    EXPECT_EQ(paster.Modulator().mode, uint32_t(MAdapterLFO::ModeRandom));
  }
  EXPECT_EQ(::write(pasted[1], "p", 1), 1);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
