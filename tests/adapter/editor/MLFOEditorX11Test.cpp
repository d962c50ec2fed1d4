// The modulator editor on a real X server under a window manager: made
// 1 x 1 and measured, it opens at its size and stays open after it appears,
// also when the user clicks elsewhere (it closes only when asked); in the
// build's default style, the envelope's Mode opens its menu of values.

#include "adapter/editor/AdapterEditorFixture.h"
#include "adapter/editor/MLFOEditor.h"
#include "controls/values/MSwitcher.h"
#include "display/window/XvfbTest.h"
#include "foundation/threads/MEventProcessor.h"
#include "lists/MMenu.h"
#include "lists/MMenuServices.h"
#include "streams/MStdFileStream.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/styles/MTexturedStyle.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <chrono>
#include <gtest/gtest.h>

namespace {

using namespace vellisant::test;
using Editor = MLFOEditor;

// Set anew whenever a context is made, by MakeX11EditorContext or directly in the second test, so
// read it at the moment of use and keep no copy across a context change.
MNativeWindowSystem* gSystem = nullptr;

// A plain function, so that its address can be handed to SetContextMaker; it takes no extra state
// and therefore leaves the new system in gSystem for the tests.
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
    // gtest declares TestBody pure virtual, so this empty override is what lets the fixture be
    // created as an ordinary member object instead of being run as a test.
    void TestBody() override {}
    using AdapterEditorFixture::adapter;
    using AdapterEditorFixture::SetUp;
    using AdapterEditorFixture::TearDown;
  };
  void SetUp() override {
    XvfbTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns only from that function, so it has to be
    // asked for here; product and user then stay null, which TearDown allows for.
    if (IsSkipped() || HasFailure()) return;
    product = std::make_unique<Product>();
    product->SetUp();
    // The maker is registered for later use and also run at once, after the product's own SetUp,
    // so the X11 context is the last one made.
    MPluginEditorHalf::SetContextMaker(&MakeX11EditorContext);
    MakeX11EditorContext(GetModuleInstance());
    // The test's own client connection, separate from the toolkit's: it sends the faked input and
    // asks the server itself for window attributes.
    user = XOpenDisplay(nullptr);
    ASSERT_NE(user, nullptr);
  }
  // gtest calls this even after SetUp has skipped or failed, hence both null checks.
  void TearDown() override {
    if (user) XCloseDisplay(user);
    if (product) product->TearDown();
  }
  template <class Done>
  bool PumpUntil(Done done) {
    // The steady clock is immune to changes of the system time. Events are pumped before each test
    // of the condition, and ten seconds bound the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      gSystem->PumpMessages();
      if (done()) return true;
      gSystem->GetBackend().wait(20);
    }
    return false;
  }
  // Lets a fixed time pass while events are handled, for checks that something does not happen,
  // such as a window closing by itself.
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
  // The cast gives null both for an editor that was not made and for one of another type, so one
  // assertion covers both.
  auto* window = dynamic_cast<Editor*>(product->adapter->modulatorEditors[0]);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return gSystem->IsWindowVisible(*window); }));
  PumpFor(600);
  EXPECT_TRUE(window->flags.open);
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(user, Window(gSystem->GetWindowHandle(*window)), &attributes));
  // The equalities below would also hold if both sides were stuck at 1 x 1, so a lower bound is
  // checked first.
  EXPECT_GT(attributes.width, 100);
  EXPECT_GT(attributes.height, 100);
  EXPECT_EQ(attributes.width, window->size.x);
  EXPECT_EQ(attributes.height, window->size.y);
  // A click on the desktop beside it.
  MRect area;
  gSystem->GetWindowRect(area, *window);
  // Screen -1 means the one the pointer is on. A right edge of 500 gives x = 520; 990 would give
  // 1010, over the limit, so x becomes 5. The y of 760 is near the bottom of the 768 pixel screen.
  XTestFakeMotionEvent(user, -1, area.right + 20 < 1000 ? area.right + 20 : 5, 760, CurrentTime);
  XTestFakeButtonEvent(user, 1, True, CurrentTime);
  XTestFakeButtonEvent(user, 1, False, CurrentTime);
  // Xlib buffers requests; without the flush the faked events could stay in this client and never
  // reach the server.
  XFlush(user);
  PumpFor(400);
  EXPECT_TRUE(window->flags.open);
  EXPECT_TRUE(gSystem->IsWindowVisible(*window));
  window->Close();
  PumpFor(100);
}

// Its two entries, MIDI and Audio, need just the size a menu is made with:
// the menu must still open at that size, not as the 1 x 1 window it was
// created as.
TEST_F(LFOEditorUnderOpenboxTest, TheEnvelopesModeOpensItsMenuWhereAChoiceSetsTheMode) {
  ASSERT_TRUE(UnderWindowManager());
  InstallMenuServices();
  // Replaces the context from SetUp: the old instance goes and the pointer is cleared before the
  // new one is made. The maker function is not used, since it would bring back TestStyle.
  delete MWindows::GetInstance();
  MWindows::SetInstance(nullptr);
  gSystem = MNativeWindowSystem::CreateX11();
  auto* style = new MTexturedStyle;
  MStdFileStream file(MString(VELLISANT_STYLE_FILE), MStdFileStream::kRead);
  style->Load(file);
  MWindows::CreateInstance(GetModuleInstance(), style, gSystem);
  MAdapterLFO& m = product->adapter->modulators[0];
  m.mode = MAdapterLFO::ModeMIDIEnvelope;
  // Starting from MIDI makes the final TriggerAudio proof that the menu choice took effect.
  m.envelopeTrigger = MAdapterLFO::TriggerMIDI;
  product->adapter->OpenModulatorEditor(0);
  auto* window = dynamic_cast<Editor*>(product->adapter->modulatorEditors[0]);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return gSystem->IsWindowVisible(*window); }));
  PumpFor(600);
  MSwitcher* mode = nullptr;
  // The search ends at the first child with this id that really is an MSwitcher; a failed cast
  // leaves mode null and the loop goes on.
  for (int32_t i = 0; i < window->pages[2]->children.GetCount() && mode == nullptr; ++i)
    if (ToUTF8String(window->pages[2]->GetChild(i)->id) == "Mode")
      mode = dynamic_cast<MSwitcher*>(window->pages[2]->GetChild(i));
  ASSERT_NE(mode, nullptr);
  ASSERT_GT(mode->size.x, 0);
  MRect area;
  gSystem->GetWindowRect(area, *window);
  // Screen position of the control's centre: window left 100, control at 30 and width 80 give 100
  // + 30 + 40 = 170.
  XTestFakeMotionEvent(user, -1, area.left + mode->windowPosition.x + mode->size.x / 2,
                       area.top + mode->windowPosition.y + mode->size.y / 2, CurrentTime);
  XTestFakeButtonEvent(user, 1, True, CurrentTime);
  XTestFakeButtonEvent(user, 1, False, CurrentTime);
  XFlush(user);
  MMenu* menu = nullptr;
  // The menu is fetched anew on each pass because there is none until the click has been handled.
  // Focus is awaited too, since the faked keys below go to whichever window holds it.
  ASSERT_TRUE(PumpUntil([&] {
    menu = dynamic_cast<MMenu*>(mode->GetValueMenu());
    return menu != nullptr && gSystem->IsWindowVisible(*menu) && menu->flags.systemFocus;
  }));
  PumpFor(300);
  ASSERT_EQ(menu->GetCount(), 2);
  EXPECT_EQ(ToUTF8String(menu->GetItemPointer(0)->GetNameText()), "MIDI");
  EXPECT_EQ(ToUTF8String(menu->GetItemPointer(1)->GetNameText()), "Audio");
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(user, Window(gSystem->GetWindowHandle(*menu)), &attributes));
  EXPECT_GT(attributes.width, 20);
  EXPECT_GT(attributes.height, 20);
  EXPECT_EQ(attributes.width, menu->size.x);
  EXPECT_EQ(attributes.height, menu->size.y);
  // Down to Audio, then Return, as the user chooses with the keyboard.
  for (const KeySym key : {KeySym(XK_Down), KeySym(XK_Down), KeySym(XK_Return)}) {
    // Key codes depend on the server's keyboard mapping, so they are looked up from the symbols.
    // Each key is pumped before the next one is sent.
    XTestFakeKeyEvent(user, XKeysymToKeycode(user, key), True, CurrentTime);
    XTestFakeKeyEvent(user, XKeysymToKeycode(user, key), False, CurrentTime);
    XFlush(user);
    PumpFor(100);
  }
  // PumpUntil pumps only the window system, so the condition itself delivers the events waiting in
  // the global processor.
  EXPECT_TRUE(PumpUntil([&] {
    GetGlobalEventProcessor().ProcessPendingEvents();
    return m.envelopeTrigger == MAdapterLFO::TriggerAudio;
  }));
  window->Close();
  PumpFor(100);
}

}  // namespace
