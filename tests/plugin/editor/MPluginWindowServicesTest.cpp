#include "plugin/MAudioPluginEditor.h"
#include "plugin/MPluginWindowSystem.h"
#include "windowing/WindowSystemFixture.h"

#include <gtest/gtest.h>

namespace vellisant::test {
namespace {

class CountingEditor : public MAudioPlugin::MEditor {
 public:
  CountingEditor() : MEditor(nullptr, MString("Editor"), nullptr) {}
  void OnTimer() override { ++ticks; }
  int32_t ticks = 0;
};

TEST(MPluginWindowServicesTest, TheContextGivesThePluginItsWorkAreaAndEditorTimerWhileItLives) {
  EXPECT_EQ(GetPluginWindowSystem(), nullptr);
  auto* backend = new platform::offscreen_backend;
  auto* system = new MNativeWindowSystem(std::unique_ptr<platform::window_backend>(backend));
  MWindows::CreateInstance(nullptr, new TestStyle, system);
  MPluginWindowSystem* services = GetPluginWindowSystem();
  ASSERT_NE(services, nullptr);
  const MPluginWindowSystem::Rect area = services->GetMonitorWorkArea();
  EXPECT_EQ(area.right, 1919);
  EXPECT_EQ(area.bottom, 1039);

  CountingEditor editor;
  editor.UpdateStyle();
  backend->advance(MAudioPlugin::MEditor::kTimerPeriodMs);
  system->PumpMessages();
  EXPECT_EQ(editor.ticks, 1);
  services->SetTimer(&editor, 0);
  backend->advance(1000);
  system->PumpMessages();
  EXPECT_EQ(editor.ticks, 1);

  editor.UpdateStyle();
  delete MWindows::GetInstance();
  MWindows::SetInstance(nullptr);
  EXPECT_EQ(GetPluginWindowSystem(), nullptr);
}

}  // namespace
}  // namespace vellisant::test
