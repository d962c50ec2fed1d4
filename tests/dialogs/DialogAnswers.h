#pragma once
// Scripted answers to dialogs that open one after the other, on the
// off-screen backend of DialogFixture.h.

#include "DialogFixture.h"
#include "controls/buttons/MButton.h"
#include "controls/content/MControlContent.h"
#include "controls/edit/MEdit.h"
#include "dialogs/MEditTextDialog.h"
#include "dialogs/MMessageDialogWindow.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace vellisant::test {

// The user's answers to the dialogs that open one after the other; each
// step waits until a window of its type is in front.
class Answers : public MEventTarget {
 public:
  explicit Answers(DialogWindowSystem& system_) : system(system_) { event.AddHandler(this, &Answers::Run); }
  // The prompt or question text is recorded.
  void Text(const char* typed) {
    steps.push_back([this, typed](MControl* front) {
      auto* dialog = dynamic_cast<MEditTextDialog*>(front);
      if (!dialog) return false;
      seen.push_back(vellisant::test::Text(dialog->info->GetContent().GetData().GetText()));
      proposals.push_back(vellisant::test::Text(dialog->editor->GetText()));
      dialog->editor->SetText(MString::CreateCopy(typed));
      dialog->okButton->Click(0, 0);
      return true;
    });
  }
  void Cancel() {
    steps.push_back([this](MControl* front) {
      auto* dialog = dynamic_cast<MEditTextDialog*>(front);
      if (!dialog) return false;
      dialog->cancelButton->Click(0, 0);
      return true;
    });
  }
  // Yes, No (1), or the default button (-1); the error window's OK is 0.
  void Button(int32_t index) {
    steps.push_back([this, index](MControl* front) {
      auto* box = dynamic_cast<MMessageDialogWindow*>(front);
      if (!box) return false;
      seen.push_back(vellisant::test::Text(box->info->GetContent().GetData().GetText()));
      int32_t chosen = index;
      for (int32_t i = 0; chosen < 0 && i < box->buttonCount; ++i)
        if (box->buttons[i]->flags.defaultButton) chosen = i;
      box->buttons[chosen < 0 ? 0 : chosen]->Click(0, 0);
      return true;
    });
  }
  // Acts on the window of type W in front; a window it leaves open is
  // closed with 99 afterwards, its modal result (0 while open) recorded.
  template <class W>
  void Window(std::function<void(W&)> what) {
    steps.push_back([this, what](MControl* front) {
      auto* window = dynamic_cast<W*>(front);
      if (!window) return false;
      what(*window);
      results.push_back(window->modalResult);
      if (window->flags.modal && window->modalResult == 0) window->CloseWithResult(99);
      return true;
    });
  }
  // Each dialog that opens gets the next step; one of another type is
  // closed, so that a fault shows as a wrong answer instead of a hang.
  void Start() {
    system.beforeModalLoop = [this] {
      event.Post(MOnNotifyParams{nullptr, nullptr});
      system.SendForceExecuteEvents();
    };
  }
  // A step is taken off before it runs, so that a dialog it opens gets
  // the next one.
  void Run(MOnNotifyParams&) {
    auto* front = dynamic_cast<MControl*>(system.GetForegroundControl());
    if (!steps.empty()) {
      auto step = std::move(steps.front());
      steps.pop_front();
      if (step(front)) return;
      steps.push_front(std::move(step));
    }
    if (front && front->flags.modal) front->CloseWithResult(99);
  }

  DialogWindowSystem& system;
  MControl::NotifyEvent event;
  std::deque<std::function<bool(MControl*)>> steps;
  std::vector<std::string> seen, proposals;
  std::vector<uint32_t> results;
};

}  // namespace vellisant::test
