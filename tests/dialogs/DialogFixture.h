#pragma once
// Modal windows on the off-screen backend with a 1920 x 1080 work area, in
// a fresh home whose module data folder takes the state files. A script
// step runs from the event processor inside the modal loop, as the user
// would act; what it leaves open ends with kStillOpen, so that a fault
// shows as a wrong answer instead of a hang.

#include "controls/core/ControlFixture.h"
#include "foundation/MException.h"
#include "foundation/threads/MEventProcessor.h"
#include "streams/MEncoding.h"
#include "streams/module/MModule.h"
#include "support/TempHome.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace vellisant::test {

inline std::string Text(const MString& text) { return ToUTF8String(text); }

// A modal loop that can fail as a lock does.
class DialogWindowSystem : public RecordingWindowSystem {
 public:
  using RecordingWindowSystem::RecordingWindowSystem;
  void RunModalLoop(MControlBase& window) override {
    if (failModalLoop) throw MException(MString("Could not acquire mutex."));
    if (beforeModalLoop) beforeModalLoop();
    RecordingWindowSystem::RunModalLoop(window);
  }
  bool failModalLoop = false;
  // Runs as each modal window starts its loop (a script of several
  // dialogs posts its next step here).
  std::function<void()> beforeModalLoop;
};

// Runs a call from the event processor.
class Script : public MEventTarget {
 public:
  Script() { event.AddHandler(this, &Script::Run); }
  void Run(MOnNotifyParams&) { step(); }
  void Post(std::function<void()> what) {
    step = std::move(what);
    event.Post(MOnNotifyParams{nullptr, nullptr});
  }
  std::function<void()> step;
  MControl::NotifyEvent event;
};

class DialogTest : public TempHome {
 protected:
  static constexpr uint32_t kEnter = 13;
  static constexpr uint32_t kEscape = 27;
  static constexpr uint32_t kStillOpen = 99;

  void SetUp() override {
    TempHome::SetUp();
    module = std::make_unique<MModule>();
    backend = MakeDesktopBackend();
    system = new DialogWindowSystem(std::unique_ptr<platform::window_backend>(backend));
    MWindows::CreateInstance(module.get(), MakeStyle(), system);
    context = MWindows::GetInstance();
  }
  void TearDown() override {
    delete context;
    MWindows::SetInstance(nullptr);
    module.reset();
    TempHome::TearDown();
  }
  virtual MStyle* MakeStyle() { return new RecordingStyle; }

  // The window that took the foreground, as the type asked for.
  template <class W>
  W* Open() {
    return dynamic_cast<W*>(system->GetForegroundControl());
  }

  // What the user does once the window of type W is open.
  template <class W>
  void During(std::function<void(W&)> what) {
    script.Post([this, what] {
      W* window = Open<W>();
      if (window == nullptr) {
        ADD_FAILURE() << "no window of the type in the foreground";
        return;
      }
      what(*window);
      answered = window->modalResult;
      if (window->flags.modal) window->CloseWithResult(kStillOpen);
    });
    system->SendForceExecuteEvents();
  }

  static void Key(MControl& window, uint32_t key) {
    MInputEvent event;
    event.key = key;
    event.type = kInputKeyDown;
    window.SendEvent(event);
    event.type = kInputKeyUp;
    window.SendEvent(event);
  }
  static void Type(MControl& window, const char* text) {
    for (const char* c = text; *c; ++c) {
      MInputEvent event;
      event.type = kInputCharacter;
      event.character = uint32_t(uint8_t(*c));
      window.SendEvent(event);
    }
  }
  // The desktop tells the window that it lost the keyboard focus, as when
  // another program's window (none of ours) comes to the front.
  void FocusGoesElsewhere(MControl& window) {
    backend->set_foreground(0);
    platform::window_event event;
    event.kind = platform::event_kind::focus_out;
    event.window = system->GetWindowHandle(window);
    backend->inject(event);
    system->PumpMessages();
  }
  // Every state file of the data folder, read whole.
  std::string AllStateFiles() const {
    std::string all;
    const std::filesystem::path folder(ToUTF8String(module->GetOwnDataPath()));
    if (!std::filesystem::exists(folder)) return all;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == ".winstate") all += ReadFile(entry.path().string());
    return all;
  }

  std::unique_ptr<MModule> module;
  platform::offscreen_backend* backend = nullptr;
  DialogWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  Script script;
  uint32_t answered = 0;  // the modal result when the step was done
};

}  // namespace vellisant::test
