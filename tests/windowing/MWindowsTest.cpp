/*
 * Checks that a GUI context installs its global hooks when it is created and removes them when it
 * is deleted. The WindowSystemTest cases use the context their fixture made; the others make their
 * own and have to leave the global instance empty for the next test. A context belongs to the
 * module handed to CreateInstance, or to the caller when that is null. The instance pointer is set
 * apart from the object, so tests that delete a context themselves also clear the pointer.
 */
#include "foundation/MException.h"
#include "foundation/MTaggedValue.h"
#include "foundation/threads/MControlInvalidator.h"
#include "foundation/threads/MGuiWakeup.h"
#include "graphics/base/MStyle.h"
#include "streams/xml/MClipboard.h"
#include "support/MStringPrinting.h"
#include "windowing/MWindowsModule.h"
#include "windowing/WindowSystemFixture.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>

namespace vellisant::test {
namespace {

using platform::event_kind;

// Covers the four global hooks only; whether the invalidator thread has stopped is checked
// separately by the tests that care.
void ExpectNoSeams() {
  EXPECT_EQ(MWindows::GetInstance(), nullptr);
  EXPECT_EQ(GetDefaultStyle(), nullptr);
  EXPECT_EQ(GetGuiWakeup(), nullptr);
  EXPECT_EQ(MClipboard::GetProvider(), nullptr);
}

TEST_F(WindowSystemTest, TheContextInstallsItsSeamsAndRunsItsThreads) {
  EXPECT_EQ(context->GetStyle(), style);
  EXPECT_EQ(context->GetWindowSystem(), system);
  EXPECT_EQ(style->GetContext(), context);
  EXPECT_EQ(system->GetOwner(), context);
  EXPECT_EQ(GetDefaultStyle(), style);
  EXPECT_NE(GetGuiWakeup(), nullptr);
  EXPECT_NE(MClipboard::GetProvider(), nullptr);
  EXPECT_TRUE(GetControlInvalidatorThread().HasSystemThread());
  // -1 means that no cursor is forced, the state MWaitCursor also returns to.
  EXPECT_EQ(context->GetForcedCursor(), -1);
  EXPECT_NE(context->GetRenderLock(), nullptr);
}

TEST_F(WindowSystemTest, CreatingTheContextTwiceMakesOne) {
  auto* otherStyle = new TestStyle;
  auto* otherSystem = new DispatchRecordingWindowSystem(new platform::offscreen_backend);
  MWindowsModule module;
  MWindows::CreateInstance(&module, otherStyle, otherSystem);
  EXPECT_EQ(MWindows::GetInstance(), context);
  EXPECT_EQ(context->GetStyle(), style);
  // The first context stays and the second call makes none, so the module passed along has nothing
  // to own or delete.
  EXPECT_EQ(module.GetOwnedContext(), nullptr);
  EXPECT_EQ(GetDefaultStyle(), style);
  // What the second call did not take stays the caller's.
  delete otherStyle;
  delete otherSystem;
}

TEST_F(WindowSystemTest, ARequestFromAnotherThreadWakesThePumpThroughTheWakeUpDescriptor) {
  // Empties the queue of whatever the set-up left there, so that the descriptor becomes readable
  // through the request below.
  system->PumpMessages();
  std::thread audio([] { GetGuiWakeup()->RequestEventPump(); });
  audio.join();
  // The force-execute thread posts within its period; the generous limit
  // only keeps a broken build from hanging.
  pollfd fd = {system->GetWakeDescriptor(), POLLIN, 0};
  ASSERT_EQ(poll(&fd, 1, 10000), 1);
  // Drops earlier records, so that entry 0 is the first message after the wake-up.
  system->dispatched.clear();
  EXPECT_GE(system->PumpMessages(), 1);
  ASSERT_FALSE(system->dispatched.empty());
  EXPECT_EQ(system->dispatched[0].message, uint32_t(kMessageForceExecute));
  // Handling the message also clears the request.
  EXPECT_FALSE(context->IsUpdateRequested());
}

TEST_F(WindowSystemTest, TheWaitCursorForcesTheWaitCursorAndRefreshesTheForegroundControl) {
  CountingControl window;
  const uint64_t id = MakeWindow(window);
  // RefreshCursor reaches a control through the foreground window; without this the counts below
  // would stay at 0.
  Backend().set_foreground(id);
  {
    // The constructor forces cursor 1 and refreshes, the destructor goes back to -1 and refreshes
    // again, which makes two updates in all.
    MWaitCursor wait;
    EXPECT_EQ(context->GetForcedCursor(), 1);
    EXPECT_EQ(window.cursorUpdates, 1);
  }
  EXPECT_EQ(context->GetForcedCursor(), -1);
  EXPECT_EQ(window.cursorUpdates, 2);
  // With no foreground window the refresh finds no control, so the count stays at 2.
  Backend().set_foreground(0);
  context->RefreshCursor();
  EXPECT_EQ(window.cursorUpdates, 2);
}

TEST(MWindowsLifeTest, DestroyingTheContextRemovesItsSeamsAndStopsTheInvalidator) {
  MWindows::CreateInstance(nullptr, new TestStyle,
                           new MNativeWindowSystem(std::make_unique<platform::offscreen_backend>()));
  ASSERT_NE(MWindows::GetInstance(), nullptr);
  // No module was given, so the test owns the context and deletes it.
  delete MWindows::GetInstance();
  MWindows::SetInstance(nullptr);
  ExpectNoSeams();
  EXPECT_FALSE(GetControlInvalidatorThread().HasSystemThread());
}

TEST(MWindowsLifeTest, WithoutADisplayTheX11SystemRefusesAndLeavesNothing) {
  const char* old = std::getenv("DISPLAY");
  // The text is copied because setenv may invalidate what getenv returned. The optional keeps an
  // unset variable apart from an empty one, so that the end can restore either state.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("DISPLAY", "", 1);
  std::string message;
  try {
    // Without a window system of the caller's, CreateInstance makes the X11 one, which throws when
    // DISPLAY is empty.
    MWindows::CreateInstance(nullptr, new TestStyle, nullptr);
  } catch (const MException& e) {
    // Only stored here; the checks wait until DISPLAY is restored.
    message = ToUtf8(e.GetMessage());
  }
  if (saved) {
    setenv("DISPLAY", saved->c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
  EXPECT_EQ(message, "Could not open the X display. No X display is set (DISPLAY is empty).");
  ExpectNoSeams();
  EXPECT_FALSE(GetControlInvalidatorThread().HasSystemThread());
}

// --- the module's named functions -----------------------------------------------------

TEST(MWindowsModuleTest, NamedFunctionsShareTheContextAndUnknownNamesAnswerMinusOne) {
  MWindowsModule module;
  module.Initialize();
  MTaggedValue arguments[4];
  int marker = 0;
  // The address of an int stands in for a context: it is only compared, never used as one. It must
  // be out of the global instance before anything treats it as real.
  arguments[0] = MTaggedValue::FromBorrowed(&marker);
  EXPECT_EQ(module.CallNamedFunction("MWindowsConfiguration", arguments), 0);
  EXPECT_EQ(static_cast<void*>(MWindows::GetInstance()), static_cast<void*>(&marker));
  MWindows::SetInstance(nullptr);

  arguments[0] = MTaggedValue::FromBorrowed(const_cast<char*>("Textured"));
  EXPECT_EQ(module.CallNamedFunction("MWindowsCreateStyle", arguments), 0);
  arguments[0] = MTaggedValue::FromValue(1);
  EXPECT_EQ(module.CallNamedFunction("MWindowsRegisterStyle", arguments), 0);
  // Names are matched with their case, so the lower-case spelling is unknown.
  EXPECT_EQ(module.CallNamedFunction("mwindowsconfiguration", arguments), -1);
}

TEST(MWindowsModuleTest, TheModuleDeletesTheContextItMadeButNotOneItWasGiven) {
  {
    MWindowsModule module;
    MWindows::CreateInstance(&module, new TestStyle,
                             new MNativeWindowSystem(std::make_unique<platform::offscreen_backend>()));
    EXPECT_EQ(module.GetOwnedContext(), MWindows::GetInstance());
  }
  ExpectNoSeams();

  MWindows* given =
      new MWindows(nullptr, new TestStyle, new MNativeWindowSystem(std::make_unique<platform::offscreen_backend>()));
  {
    MWindowsModule module;
    MTaggedValue arguments[4];
    arguments[0] = MTaggedValue::FromBorrowed(given);
    module.Initialize();
    module.CallNamedFunction("MWindowsConfiguration", arguments);
    EXPECT_EQ(module.GetOwnedContext(), nullptr);
  }
  // The module is gone by now, and the context it was given is still in place for the test to
  // delete.
  EXPECT_EQ(MWindows::GetInstance(), given);
  delete given;
  MWindows::SetInstance(nullptr);
  ExpectNoSeams();
}

}  // namespace
}  // namespace vellisant::test
