#pragma once
// Acts inside the modal loop of a window the code under test opens: a step
// runs from the event processor once the loop is running, as the user
// would act, and closes the window with kStillOpen when the step left it
// open, so that a fault shows as a wrong answer instead of a hang.

#include "controls/core/MControl.h"
#include "foundation/threads/MEvent.h"
#include "lists/MStringListBoxWithTree.h"
#include "windowing/MWindowSystem.h"
#include "windowing/MWindows.h"

#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace vellisant::test {

class ModalScript : public MEventTarget {
 public:
  static constexpr uint32_t kStillOpen = 99;

  ModalScript() { event.AddHandler(this, &ModalScript::Run); }

  // The step runs on the window of type W in the foreground.
  template <class W>
  void During(std::function<void(W&)> what) {
    step = [what] {
      MWindowSystem* system = MWindows::GetInstance()->GetWindowSystem();
      auto* window = dynamic_cast<W*>(system->GetForegroundControl());
      if (window == nullptr) {
        ADD_FAILURE() << "no window of the type in the foreground";
        return;
      }
      what(*window);
      if (window->flags.modal) window->CloseWithResult(kStillOpen);
    };
    ran = false;
    event.Post(MOnNotifyParams{nullptr, nullptr});
    MWindows::GetInstance()->GetWindowSystem()->SendForceExecuteEvents();
  }

  void Run(MOnNotifyParams&) {
    ran = true;
    if (step) step();
  }

  std::function<void()> step;
  bool ran = false;
  MControl::NotifyEvent event;
};

using SelectorWindow = MStringListBoxWithTreeWindow;

}  // namespace vellisant::test
