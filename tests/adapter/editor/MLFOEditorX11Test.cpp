// The modulator editor on a real X server under a window manager: made
// 1 x 1 and measured, it opens at its size and stays open after it appears,
// also when the user clicks elsewhere (it closes only when asked).

#include "adapter/editor/AdapterEditorFixture.h"
#include "adapter/editor/MLFOEditor.h"
#include "display/window/XvfbTest.h"
#include "windowing/MNativeWindowSystem.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <gtest/gtest.h>

namespace {

using namespace vellisant::test;
using Editor = MLFOEditor;

MNativeWindowSystem* gSystem = nullptr;

void MakeX11EditorContext(MModule* module) {
  gSystem = MNativeWindowSystem::CreateX11();
  MWindows::CreateInstance(module, new TestStyle, gSystem);
}

// The adapter fixture's product on the Xvfb server, with openbox on it.
class LFOEditorUnderOpenboxTest : public vellisant::platform::XvfbTest {
 protected:
  static void SetUpTestSuite() { StartServer("1024x768x24", vellisant::platform::WindowManager::openbox); }
  class Product : public AdapterEditorFixture {
   public:
    void TestBody() override {}
    using AdapterEditorFixture::adapter;
    using AdapterEditorFixture::SetUp;
    using AdapterEditorFixture::TearDown;
  };
  void SetUp() override {
    XvfbTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    product = std::make_unique<Product>();
    product->SetUp();
    MPluginEditorHalf::SetContextMaker(&MakeX11EditorContext);
    MakeX11EditorContext(GetModuleInstance());
    user = XOpenDisplay(nullptr);
    ASSERT_NE(user, nullptr);
  }
  void TearDown() override {
    if (user) XCloseDisplay(user);
    if (product) product->TearDown();
  }
  template <class Done>
  bool PumpUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      gSystem->PumpMessages();
      if (done()) return true;
      gSystem->GetBackend().wait(20);
    }
    return false;
  }
  void PumpFor(int32_t ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      gSystem->PumpMessages();
      gSystem->GetBackend().wait(10);
    }
  }

  std::unique_ptr<Product> product;
  Display* user = nullptr;
};

TEST_F(LFOEditorUnderOpenboxTest, TheModulatorEditorOpensAtItsSizeAndStaysOpen) {
  ASSERT_TRUE(UnderWindowManager());
  product->adapter->OpenModulatorEditor(0);
  auto* window = dynamic_cast<Editor*>(product->adapter->modulatorEditors[0]);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return gSystem->IsWindowVisible(*window); }));
  PumpFor(600);
  EXPECT_TRUE(window->flags.open);
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(user, Window(gSystem->GetWindowHandle(*window)), &attributes));
  EXPECT_GT(attributes.width, 100);
  EXPECT_GT(attributes.height, 100);
  EXPECT_EQ(attributes.width, window->size.x);
  EXPECT_EQ(attributes.height, window->size.y);
  // A click on the desktop beside it.
  MRect area;
  gSystem->GetWindowRect(area, *window);
  XTestFakeMotionEvent(user, -1, area.right + 20 < 1000 ? area.right + 20 : 5, 760, CurrentTime);
  XTestFakeButtonEvent(user, 1, True, CurrentTime);
  XTestFakeButtonEvent(user, 1, False, CurrentTime);
  XFlush(user);
  PumpFor(400);
  EXPECT_TRUE(window->flags.open);
  EXPECT_TRUE(gSystem->IsWindowVisible(*window));
  window->Close();
  PumpFor(100);
}

}  // namespace
