#include "plugin/MPluginWindowSystem.h"
#include "windowing/WindowSystemFixture.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vellisant::test
