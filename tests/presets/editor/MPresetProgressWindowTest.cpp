/*
 * Runs the progress window against the test backend and checks what its calls do before and after
 * the user cancels. The cancel tests queue the Cancel click and the reply to its question, move
 * the backend's clock on and then make a progress call; that call runs the event loop in which
 * both are handled. A cancel therefore takes effect in a later call, not at the moment of the
 * click.
 */
#include "controls/buttons/MButton.h"
#include "controls/content/MControlContent.h"
#include "controls/core/ControlFixture.h"
#include "controls/values/MProgressBar.h"
#include "dialogs/MMessageDialogWindow.h"
#include "foundation/MException.h"
#include "presets/editor/MPresetProgressWindow.h"
#include "streams/MEncoding.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace vellisant::test {
namespace {

std::string Text(const MString& text) { return ToUTF8String(text); }

// Answers the question that a Cancel click asks, from inside its loop.
class Answer : public MEventTarget {
 public:
  Answer() { event.AddHandler(this, &Answer::Run); }
  void Run(MOnNotifyParams&) {
    auto* dialog =
        dynamic_cast<MMessageDialogWindow*>(MWindows::GetInstance()->GetWindowSystem()->GetForegroundControl());
    if (!dialog) {
      ADD_FAILURE() << "no question in the foreground";
      return;
    }
    asked = true;
    dialog->buttons[0]->Click(0, 0);
  }
  // Queues Run instead of calling it, since the dialog it looks for exists only once the click
  // queued earlier is being handled. Post must therefore come after the click.
  void Post() { event.Post(MOnNotifyParams{nullptr, nullptr}); }
  bool asked = false;
  MControl::NotifyEvent event;
};

class PresetProgressWindowTest : public ControlTest {
 protected:
  PresetProgressWindowTest() { backend->advance(50000); }
};

TEST_F(PresetProgressWindowTest, TheWindowOpensShownWithTheTextOverTheRange) {
  uint64_t id = 0;
  {
    MPresetProgressWindow progress(MString("Searching"), nullptr, 5);
    MProgressWindow& window = progress.GetWindow();
    // The id is taken now because the reference to the window is no longer valid once the block
    // ends, when the lookup must find nothing.
    id = system->GetWindowId(&window);
    EXPECT_TRUE(window.flags.open);
    EXPECT_TRUE(system->IsWindowVisible(window));
    EXPECT_TRUE(window.cancelButton->flags.visible);
    EXPECT_EQ(window.levelCount, 1);
    EXPECT_EQ(window.progressBars[0]->maximum, 5);
    EXPECT_EQ(Text(window.infoLines[0]->GetContent().GetData().GetText()), "Searching");

    progress.SetText(MString("Performing online preset exchange"));
    EXPECT_EQ(Text(window.infoLines[0]->GetContent().GetData().GetText()), "Performing online preset exchange");
    progress.AddProgress(1);
    progress.Advance(2);
    EXPECT_EQ(window.levelValues[0], 3);
    EXPECT_FALSE(progress.IsCancelled());
  }
  EXPECT_EQ(backend->find(id), nullptr);
}

TEST_F(PresetProgressWindowTest, AConfirmedCancelStopsAddProgressButNeverSetTextOrAdvance) {
  MPresetProgressWindow progress(MString("Searching"), nullptr, 5);
  MProgressWindow& window = progress.GetWindow();
  Answer answer;
  window.cancelButton->Click(0, 0);
  answer.Post();
  // The click and the answer are handled in the pump of the next step.
  backend->advance(1000);
  // This call handles the cancel, yet still counts its own step and returns normally; the
  // exception comes with the next AddProgress.
  progress.AddProgress(1);
  ASSERT_TRUE(answer.asked);
  EXPECT_TRUE(progress.IsCancelled());

  try {
    progress.AddProgress(1);
    ADD_FAILURE() << "no exception";
  } catch (const MException& e) {
    EXPECT_EQ(Text(e.GetMessage()), "Processing has been cancelled.");
  }
  EXPECT_NO_THROW(progress.SetText(MString("later")));
  EXPECT_NO_THROW(progress.Advance(1));
  // The level is the 1 from the call that took the cancel: neither the throwing AddProgress nor
  // the later Advance added to it, and SetText left the old text.
  EXPECT_EQ(window.levelValues[0], 1);
  EXPECT_EQ(Text(window.infoLines[0]->GetContent().GetData().GetText()), "Searching");
}

// While an exchange waits for the network only KeepAlive runs: it pumps,
// so a Cancel and its question are answered there, and it never throws.
TEST_F(PresetProgressWindowTest, KeepAliveAnswersCancelWhileTheWorkWaits) {
  MPresetProgressWindow progress(MString("Searching"), nullptr, 5);
  MProgressWindow& window = progress.GetWindow();
  Answer answer;
  window.cancelButton->Click(0, 0);
  answer.Post();
  backend->advance(1000);
  EXPECT_NO_THROW(progress.KeepAlive());
  EXPECT_TRUE(answer.asked);
  EXPECT_TRUE(progress.IsCancelled());
  EXPECT_NO_THROW(progress.KeepAlive());
}

}  // namespace
}  // namespace vellisant::test
