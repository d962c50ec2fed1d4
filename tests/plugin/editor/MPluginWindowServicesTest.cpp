#include "plugin/MPluginWindowSystem.h"
#include "windowing/WindowSystemFixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace vellisant::test {
namespace {

TEST(MPluginWindowServicesTest, TheContextGivesThePluginItsWorkAreaWhileItLives) {
  EXPECT_EQ(GetPluginWindowSystem(), nullptr);
  auto* backend = new platform::offscreen_backend;
  auto* system = new MNativeWindowSystem(std::unique_ptr<platform::window_backend>(backend));
  MWindows::CreateInstance(nullptr, new TestStyle, system);
  MPluginWindowSystem* services = GetPluginWindowSystem();
  ASSERT_NE(services, nullptr);
  const MPluginWindowSystem::Rect area = services->GetMonitorWorkArea();
  EXPECT_EQ(area.right, 1919);
  EXPECT_EQ(area.bottom, 1039);

  delete MWindows::GetInstance();
  MWindows::SetInstance(nullptr);
  EXPECT_EQ(GetPluginWindowSystem(), nullptr);
}

// Inside a host the window system has no loop of its own: the host's loop
// watches its descriptors and pumps it through these services.
TEST_F(WindowSystemTest, TheHostsLoopWatchesTheContextsDescriptorsAndPumpsIt) {
  MPluginWindowSystem* services = GetPluginWindowSystem();
  ASSERT_NE(services, nullptr);
  EXPECT_EQ(services->GetConnectionDescriptor(), Backend().connection_descriptor());
  EXPECT_GE(services->GetWakeDescriptor(), 0);
  EXPECT_EQ(services->GetWakeDescriptor(), Backend().wake_descriptor());

  // What another thread posts and a timer that is due go through at the
  // next pump.
  CountingControl control;
  system->SetTimer(control, 20);
  Backend().post(0, 0x7773, 0, 0);
  Backend().advance(25);
  services->PumpMessages();
  const std::vector<uint32_t> posted = system->PostedMessages();
  EXPECT_NE(std::find(posted.begin(), posted.end(), 0x7773u), posted.end());
  EXPECT_EQ(control.ticks, 1);
  system->SetTimer(control, 0);
}

}  // namespace
}  // namespace vellisant::test
