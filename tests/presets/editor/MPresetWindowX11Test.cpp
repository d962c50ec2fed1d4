// The preset window on a real X server under a window manager, opened from
// an editor as its preset bar opens it: at the size it measures, open until
// the user clicks the editor, closed then.

#include "display/window/XvfbTest.h"
#include "presets/MPresetStore.h"
#include "presets/PresetTestTools.h"
#include "presets/editor/MPresetWindowServices.h"
#include "presets/editor/MPresetWindowT.h"
#include "streams/MStdFileStream.h"
#include "streams/module/MModule.h"
#include "support/TempHome.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/styles/MTexturedStyle.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace vellisant::test {
namespace {

// The temporary home of a test that is an X11 test first.
class ScopedHome : public TempHome {
 public:
  ScopedHome() { SetUp(); }
  ~ScopedHome() override { TearDown(); }
  void TestBody() override {}
  using TempHome::Home;
};

class PresetWindowUnderOpenboxTest : public platform::XvfbTest {
 protected:
  static void SetUpTestSuite() { StartServer("1024x768x24", platform::WindowManager::openbox); }
  void SetUp() override {
    XvfbTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    home = std::make_unique<ScopedHome>();
    InstallPresetEditor();
    module = std::make_unique<MModule>();
    system = MNativeWindowSystem::CreateX11();
    auto* style = new MTexturedStyle;
    MStdFileStream file(MString(VELLISANT_STYLE_FILE), MStdFileStream::kRead);
    style->Load(file);
    MWindows::CreateInstance(module.get(), style, system);
    context = MWindows::GetInstance();
    MPresetStore::SetFolder(MString::CreateCopy((home->Home() + "/presets").c_str()));
    manager.SetId(MString("Fake"));
    manager.SetOwner(&subject);
    user = XOpenDisplay(nullptr);
    ASSERT_NE(user, nullptr);
  }
  void TearDown() override {
    if (context == nullptr) return;
    manager.SetPresetWindow(nullptr);
    MPresetStore::SetFolder(MString());
    if (user) XCloseDisplay(user);
    delete context;
    MWindows::SetInstance(nullptr);
    module.reset();
    home.reset();
  }
  template <class Done>
  bool PumpUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      system->PumpMessages();
      if (done()) return true;
      system->GetBackend().wait(20);
    }
    return false;
  }
  void PumpFor(int32_t ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      system->PumpMessages();
      system->GetBackend().wait(10);
    }
  }

  std::unique_ptr<ScopedHome> home;
  std::unique_ptr<MModule> module;
  MNativeWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  Display* user = nullptr;
  presettest::FakeSubject subject;
  MPresetManagerT<presettest::FakeSubject> manager;
};

TEST_F(PresetWindowUnderOpenboxTest, ThePresetWindowOpensAtItsSizeAndStaysUntilTheEditorIsClicked) {
  ASSERT_TRUE(UnderWindowManager());
  // The editor: a window of ours 300 x 200 that stays when deactivated.
  MControl editor(nullptr, MString("editor"));
  editor.flags.autodetectminimalsize = false;
  editor.minimalSize = {300, 200};
  editor.InitAsWindow(nullptr, MString("editor"), false, {20, 20}, {300, 200});
  editor.flags.autosavestate = false;
  editor.flags.movetoscreencenter = false;
  editor.coreFlags.closeWhenDeactivated = false;
  editor.ShowModeless(nullptr);
  MRect area;
  ASSERT_TRUE(PumpUntil([&] {
    system->GetWindowRect(area, editor);
    return system->IsWindowVisible(editor) && area.right - area.left == 299;
  }));
  // The editor takes the focus it asked for once its mapping is read: a
  // window opened before that would lose it at once, which no user could do.
  ASSERT_TRUE(PumpUntil([&] { return editor.flags.systemFocus; }));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // As the preset bar opens it: no waiting for the focus.
    auto* window = OpenPresetWindow(manager, &editor);
    system->SendForceExecuteEvents();
    ASSERT_TRUE(PumpUntil([&] { return system->IsWindowVisible(*window); }));
    PumpFor(600);
    EXPECT_TRUE(window->flags.open);
    EXPECT_TRUE(system->IsWindowVisible(*window));
    // Made 1 x 1 and measured: the desktop's window has the measured size.
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(user, Window(system->GetWindowHandle(*window)), &attributes));
    EXPECT_GT(attributes.width, 100);
    EXPECT_GT(attributes.height, 100);
    EXPECT_EQ(attributes.width, window->size.x);
    EXPECT_EQ(attributes.height, window->size.y);
    XTestFakeMotionEvent(user, -1, area.left + 150, area.top + 150, CurrentTime);
    XTestFakeButtonEvent(user, 1, True, CurrentTime);
    XTestFakeButtonEvent(user, 1, False, CurrentTime);
    XFlush(user);
    EXPECT_TRUE(PumpUntil([&] { return !window->flags.open; }));
    manager.SetPresetWindow(nullptr);
    PumpFor(200);
  }
}

}  // namespace
}  // namespace vellisant::test
