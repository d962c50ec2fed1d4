// The editor's life as far as the plug-in object drives it, with the
// plug-in's editor half installed.

#include "controls/core/MControlDialogs.h"
#include "controls/core/MXmlLoader.h"
#include "dialogs/MMessageDialogWindow.h"
#include "help/MHelpSeam.h"
#include "plugin/AudioPluginTestSupport.h"
#include "plugin/MAudioPluginEditor.h"
#include "plugin/MPluginWindowSystem.h"
#include "support/ManualGuiWakeup.h"
#include "support/TempHome.h"
#include "windowing/styles/MStyleDefinitionFile.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using vellisant::test::ManualGuiWakeup;
using vellisant::test::RecordingBlock;
using vellisant::test::RecordingHostAdapter;

// A window system that records the editor timers it is asked for.
class RecordingWindowSystem : public MPluginWindowSystem {
 public:
  RecordingWindowSystem() { SetPluginWindowSystem(this); }
  ~RecordingWindowSystem() { SetPluginWindowSystem(nullptr); }
  Rect GetMonitorWorkArea() override { return area; }
  void SetTimer(const void* editor, int32_t periodMs) override { timers.push_back({editor, periodMs}); }

  struct Timer {
    const void* editor;
    int32_t period;
  };
  Rect area{0, 0, 1919, 1079};
  std::vector<Timer> timers;
};

class EditorPlugin : public MAudioPlugin {
 public:
  class LoggingEditor : public MEditor {
   public:
    LoggingEditor(MAudioPlugin* plugin, std::vector<std::string>& log)
        : MEditor(nullptr, "Editor", plugin), log_(log) {}
    ~LoggingEditor() override { log_.push_back("editor"); }

   private:
    std::vector<std::string>& log_;
  };

  explicit EditorPlugin(std::vector<std::string>& log) : log_(log) {}
  MEditor* CreateEditorWindow(MEditor*, const MString&) override { return new LoggingEditor(this, log_); }
  void CreateEditorContents() override { ++contents; }
  void ReleaseEditorControls() override { log_.push_back("release controls"); }
  void ProcessUpdate() override { ++updates; }

  int contents = 0;
  int updates = 0;

 private:
  std::vector<std::string>& log_;
};

// Creating an editor reads the tablet mode from the configuration.
using EditorTest = vellisant::test::TempHome;

TEST_F(EditorTest, NeedsAWindowSystemAndIsCreatedOnce) {
  std::vector<std::string> log;
  EditorPlugin plugin(log);
  EXPECT_FALSE(plugin.CreateEditor());
  EXPECT_EQ(plugin.GetEditor(), nullptr);

  RecordingWindowSystem windows;
  ManualGuiWakeup gui;
  EXPECT_TRUE(plugin.CreateEditor());
  ASSERT_NE(plugin.GetEditor(), nullptr);
  EXPECT_TRUE(plugin.GetUpdateThread().HasSystemThread());
  // The controls' help and documentation reach the help seam, which hands
  // questions and errors on to the message dialogs.
  EXPECT_NE(dynamic_cast<MHelpSeam*>(GetControlDialogs()), nullptr);
  // Window descriptions can name the lists' and the dialogs' controls.
  for (const char* name : {"listbox", "treecontrol", "menubar", "directorytree", "filelistbox", "fileselector"})
    EXPECT_NE(MControl::MXmlLoader::FindCreator(MString(name)), nullptr) << name;
  // The styles open their configuration windows.
  EXPECT_NE(GetBaseStyleConfigurator(), nullptr);
  EXPECT_NE(GetTexturedStyleConfigurator(), nullptr);
  EXPECT_FALSE(plugin.CreateEditor());
  EXPECT_EQ(plugin.contents, 1);

  plugin.GetEditor()->UpdateStyle();
  ASSERT_EQ(windows.timers.size(), 1u);
  EXPECT_EQ(windows.timers[0].period, MAudioPlugin::MEditor::kTimerPeriodMs);
  plugin.GetEditor()->OnTimer();
  EXPECT_EQ(plugin.updates, 0);  // not open yet
  plugin.SetEditorOpened(true);
  plugin.GetEditor()->OnTimer();
  EXPECT_EQ(plugin.updates, 1);

  plugin.DestroyEditor();
  EXPECT_EQ(plugin.GetEditor(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"release controls", "editor"}));
  ASSERT_EQ(windows.timers.size(), 2u);
  EXPECT_EQ(windows.timers[1].period, 0);
  plugin.ClearAutomationAdapters();
}

TEST_F(EditorTest, DestroyingThePluginDeletesTheEditorBeforeTheBlocks) {
  std::vector<std::string> log;
  RecordingWindowSystem windows;
  {
    EditorPlugin plugin(log);
    auto* block = new RecordingBlock(1);
    block->destructionLog = &log;
    plugin.RegisterAutomationAdapter(block);
    plugin.IndexAutomationAdapters();
    ASSERT_TRUE(plugin.CreateEditor());
  }
  EXPECT_EQ(log, (std::vector<std::string>{"editor", "block"}));
}

TEST_F(EditorTest, SizeChangesNeedTheHostsConsent) {
  std::vector<std::string> log;
  RecordingWindowSystem windows;
  EditorPlugin plugin(log);
  RecordingHostAdapter host;
  EXPECT_FALSE(plugin.ChangeEditorSize({640, 480}));  // no host adapter

  plugin.hostAdapter = &host;
  ASSERT_TRUE(plugin.CreateEditor());
  plugin.GetEditor()->SetSize({300, 200});
  host.acceptSize = false;
  EXPECT_FALSE(plugin.ChangeEditorSize({640, 480}));
  EXPECT_EQ(plugin.GetEditor()->GetSize(), (MVector2DT<int32_t>{300, 200}));
  host.acceptSize = true;
  EXPECT_TRUE(plugin.ChangeEditorSize({640, 480}));
  EXPECT_EQ(plugin.GetEditor()->GetSize(), (MVector2DT<int32_t>{640, 480}));
  EXPECT_TRUE(plugin.GetEditor()->ExternalHook({800, 600}));
  EXPECT_EQ(host.requestedSizes.back(), (MVector2DT<int32_t>{800, 600}));
  plugin.ClearAutomationAdapters();
}

}  // namespace
