/*
 * Drives the message box through its show functions on an off-screen backend and checks layout,
 * buttons, answers, cursor override and owner. A show function blocks in a modal loop, so a test
 * first queues a step with During and then makes the call. The step runs inside that loop, looks
 * at the open box, acts as the user and leaves the caption in seen and the modal result in
 * answered. The order matters: a step queued after the call would come too late to answer the box.
 * Other tests construct the window directly and read its fields without showing it, and the last
 * two go through MMessageDialogSeam.
 */
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/content/MControlContent.h"
#include "controls/core/ControlFixture.h"
#include "controls/core/MControlDialogs.h"
#include "dialogs/MMessageDialogWindow.h"
#include "foundation/MException.h"
#include "foundation/threads/MEventProcessor.h"
#include "streams/MEncoding.h"
#include "windowing/layout/MLayoutSide.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

// Key codes as MInputEvent carries them; Key() sends each as a press and a release.
constexpr uint32_t kEnter = 13;
constexpr uint32_t kEscape = 27;
// Ends a loop that a scripted step failed to end, so that a fault shows as
// a wrong answer instead of a hang.
constexpr uint32_t kStillOpen = 99;

// Converts to UTF-8 so that a text can be compared with a plain literal and a failed comparison
// prints readable characters.
std::string Text(const MString& text) { return ToUTF8String(text); }

// A style that doubles every length it scales.
class ScalingStyle : public RecordingStyle {
 public:
  int32_t ScaleX(int32_t length) override { return length * scale; }
  int32_t ScaleY(int32_t length) override { return length * scale; }
  // With 1 lengths pass unchanged, so a test sees scaling only after it sets another factor: with
  // 2, a length of 480 becomes 960.
  int32_t scale = 1;
};

// A modal loop that can fail as a lock does.
class DialogWindowSystem : public RecordingWindowSystem {
 public:
  using RecordingWindowSystem::RecordingWindowSystem;
  void RunModalLoop(MControlBase& window) override {
    // Throws before the base loop starts, so no queued step runs and the exception surfaces where
    // the show function is waiting for its answer.
    if (failModalLoop) throw MException(MString("Could not acquire mutex."));
    RecordingWindowSystem::RunModalLoop(window);
  }
  bool failModalLoop = false;
};

// Runs a call from the event processor, as a scripted user inside the
// modal loop.
class Script : public MEventTarget {
 public:
  Script() { event.AddHandler(this, &Script::Run); }
  void Run(MOnNotifyParams&) { step(); }
  // Holds one step at a time. The step is stored before the event is posted, and a second Post
  // made before the first step ran would replace it.
  void Post(std::function<void()> what) {
    step = std::move(what);
    event.Post(MOnNotifyParams{nullptr, nullptr});
  }
  std::function<void()> step;
  MControl::NotifyEvent event;
};

// The show functions on the off-screen backend with a 1920 x 1080 work area.
class MessageDialogTest : public ::testing::Test {
 protected:
  MessageDialogTest() {
    backend = MakeDesktopBackend();
    // The window system takes over the backend. The raw pointer is kept so that tests can look up
    // windows and inject events, and it is valid only as long as the system lives.
    system = new DialogWindowSystem(std::unique_ptr<platform::window_backend>(backend));
    MWindows::CreateInstance(nullptr, style, system);
    context = MWindows::GetInstance();
  }
  ~MessageDialogTest() override {
    // Comes first because a test may have installed a seam that was a local of its body and no
    // longer exists here. The context is deleted next, and then the instance pointer is cleared so
    // that the next test does not find a deleted context.
    SetControlDialogs(nullptr);
    delete context;
    MWindows::SetInstance(nullptr);
  }

  // The open box: the window that took the foreground.
  MMessageDialogWindow* Open() { return dynamic_cast<MMessageDialogWindow*>(system->GetForegroundControl()); }

  // What the user does once the box is open; whatever the step leaves open
  // ends with kStillOpen.
  void During(std::function<void(MMessageDialogWindow&)> what) {
    // The step looks up the box when it runs, not when it is queued, because the box does not
    // exist until the show function is called afterwards. The callback is captured by value and so
    // outlives this call, but what the callback itself captures by reference must live until the
    // show function returns.
    script.Post([this, what] {
      MMessageDialogWindow* dialog = Open();
      if (dialog == nullptr) {
        ADD_FAILURE() << "no box in the foreground";
        return;
      }
      seen = dialog->caption;
      what(*dialog);
      // Read before the closing call below, so that answered holds what the scripted action gave:
      // 0 if it left the box open, otherwise the result of the click or key.
      answered = dialog->modalResult;
      // Runs even when the action has already answered the box. The tests count on the first
      // result standing: after a click on Yes, ShowQuestion must still return true although 99 is
      // passed here.
      dialog->CloseWithResult(kStillOpen);
    });
    system->SendForceExecuteEvents();
  }

  // The release is sent to the same window even if the press has already given it a result.
  static void Key(MMessageDialogWindow& dialog, uint32_t key) {
    MInputEvent event;
    event.key = key;
    event.type = kInputKeyDown;
    dialog.SendEvent(event);
    event.type = kInputKeyUp;
    dialog.SendEvent(event);
  }
  // Searches the direct children only. Gives null when no child has that ID, which is the expected
  // outcome for the boxes without the check box.
  static MCheckBox* NeverAgainBox(MMessageDialogWindow& dialog) {
    for (MControlBase* child : dialog.children)
      if (child->GetID() == MString("NeverAgain")) return dynamic_cast<MCheckBox*>(child);
    return nullptr;
  }
  // The default of 24 is the one value that the box replaces in its own copy of the content, as
  // the wrapping test below shows.
  static MContentRef Message(const char* text, uint8_t textFlags = 24) {
    return MContentRef::FromText(MString(text), textFlags);
  }

  ScalingStyle* style = new ScalingStyle;
  platform::offscreen_backend* backend = nullptr;
  DialogWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  Script script;
  MString seen;           // the caption of the box the last step found
  uint32_t answered = 0;  // its modal result when the step was done
};

// --- construction --------------------------------------------------------------------------------

TEST_F(MessageDialogTest, TheBoxIsAQuarterOfTheWorkAreaWideBeforeTheStyleScalesIt) {
  // Has to be set before the window is constructed, since the constructor already computes the
  // scaled size. A quarter of 1920 is 480, which the factor turns into 960; the height of 1
  // becomes 2 in the same way.
  style->scale = 2;
  MMessageDialogWindow dialog(nullptr, MString("T"), Message("m"), MContentRef::FromStdBitmap(MStdBitmap::Notice, 0), 1,
                              0);
  EXPECT_EQ(dialog.size.x, 2 * 480);
  EXPECT_EQ(dialog.size.y, 2 * 1);
  EXPECT_TRUE(dialog.flags.topLevel);
  EXPECT_EQ(Text(dialog.caption), "T");
  EXPECT_FALSE(dialog.flags.resizableX || dialog.flags.resizableY);
  EXPECT_FALSE(dialog.flags.autosavestate);
  EXPECT_FALSE(dialog.flags.autodetectminimalsize);
  EXPECT_FALSE(dialog.coreFlags.sizesAdapted);
  EXPECT_EQ(dialog.helpFlags, 0u);
}

TEST_F(MessageDialogTest, FromTheBottomUpTheButtonRowTheExtraRowThenTheImageAtTheLeftAndTheTextFillsTheRest) {
  const MContentRef image = MContentRef::FromStdBitmap(MStdBitmap::Question, 0);
  MMessageDialogWindow dialog(nullptr, MString("T"), Message("m"), image, 3, 0);
  // The index is the order in which the layouts claim space: the first bottom row gets the lowest
  // strip, the second lies above it, and the left side takes its part of what remains.
  ASSERT_EQ(dialog.layouts.GetCount(), 3);
  auto* buttons = dynamic_cast<MLayoutBottom*>(dialog.layouts.GetAt(0));
  auto* extra = dynamic_cast<MLayoutBottom*>(dialog.layouts.GetAt(1));
  auto* left = dynamic_cast<MLayoutLeft*>(dialog.layouts.GetAt(2));
  ASSERT_TRUE(buttons && extra && left);
  // The row exists even when nothing is placed in it; the check box of ShowQuestionNeverAgain goes
  // there.
  EXPECT_EQ(extra, dialog.extraRow);
  ASSERT_EQ(dialog.buttonCount, 3);
  for (int32_t i = 0; i < 3; ++i) {
    MButton* button = dialog.buttons[i];
    EXPECT_EQ(button->layout, buttons);
    EXPECT_EQ(Text(button->GetID()), "button" + std::to_string(i));
    // Constructed directly, the box has buttons without text that all answer Ok. Captions, icons
    // and the differing answers are checked further down, on boxes made by the show functions.
    EXPECT_EQ(button->modalValue, MModalValue::Ok);
    EXPECT_TRUE(button->GetContent().GetData().GetText().IsEmpty());
  }
  // Slots past the button count stay null, so code that walks the array has to stop at
  // buttonCount.
  EXPECT_EQ(dialog.buttons[3], nullptr);
  EXPECT_EQ(dialog.image->layout, left);
  EXPECT_EQ(Text(dialog.image->GetID()), "Image");
  EXPECT_EQ(dialog.image->GetContent().GetData().imageNumber, int32_t(MStdBitmap::Question));
  EXPECT_EQ(dialog.clientControl, dialog.info);
  EXPECT_EQ(Text(dialog.info->GetID()), "Info");
  EXPECT_TRUE(dialog.info->flags.plasticadaptsize);
  EXPECT_EQ(dialog.info->layoutRatio, (MControlBase::Point{100, 100}));
  EXPECT_EQ(dialog.info->layoutBorder, (MControlBase::Point{10, 10}));
}

// A request for 12 buttons gives 8, and index 7 is then the last filled slot.
TEST_F(MessageDialogTest, ButtonCountIsKeptWithinEight) {
  MMessageDialogWindow dialog(nullptr, MString("T"), Message("m"), MContentRef(), 12, 0);
  EXPECT_EQ(dialog.buttonCount, 8);
  EXPECT_NE(dialog.buttons[7], nullptr);
}

TEST_F(MessageDialogTest, OnlyADefaultIndexInsideTheButtonsMakesADefaultAndFocusedButton) {
  struct Case {
    int32_t count;
    int32_t index;
    bool made;
  };
  // Covers both ends of the range: -1 lies before the first button, 2 is one past the last of two,
  // and 5 is far outside. With no buttons even index 0 is out of range.
  const Case cases[] = {{2, 0, true}, {2, 1, true}, {2, -1, false}, {2, 2, false}, {1, 5, false}, {0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " buttons, default " + std::to_string(c.index));
    MMessageDialogWindow dialog(nullptr, MString("T"), Message("m"), MContentRef(), c.count, c.index);
    for (int32_t i = 0; i < c.count; ++i) {
      const bool expected = c.made && i == c.index;
      EXPECT_EQ(dialog.buttons[i]->flags.defaultButton, expected) << i;
      EXPECT_EQ(dialog.buttons[i]->font == MStdFont::Bold, expected) << i;
    }
    // The index is used only when the case expects a default, because -1 or 5 would read outside
    // the buttons made. In the other cases no button may have the focus.
    EXPECT_EQ(dialog.focusedControl, c.made ? dialog.buttons[c.index] : nullptr);
  }
}

TEST_F(MessageDialogTest, TheCallersMessageStaysAsItWasAndOnlySingleLineCentredTextIsMadeToWrap) {
  struct Case {
    uint8_t given;
    uint8_t shown;
  };
  // Only the exact value 24 becomes 8. The value 25 contains the same bits and one more, yet stays
  // 25, so a test of single bits in the box would fail here.
  const Case cases[] = {{24, 8}, {16, 16}, {8, 8}, {25, 25}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.given));
    // Kept by the test across the call, so that the checks at the end can tell whether the box
    // changed the caller's content or worked on its own: held must still have alignment 5 while
    // the shown content has 0.
    const MContentRef held = Message("A message", c.given);
    // Filled inside the step and read after the box has closed, so the reference has to keep its
    // content beyond the life of the window.
    MContentRef shown;
    During([&](MMessageDialogWindow& dialog) {
      shown = dialog.info->GetContent();
      dialog.buttons[0]->Click(0, 0);
    });
    MMessageDialogWindow::ShowInformation(held, nullptr, MString());
    // Ends the test if the step never ran, since the lines below read through shown.
    ASSERT_FALSE(shown.IsNull());
    EXPECT_EQ(shown.GetData().textFlags, c.shown);
    EXPECT_EQ(shown.GetData().alignment, 0);
    EXPECT_EQ(Text(shown.GetData().GetText()), "A message");
    EXPECT_EQ(held.GetData().textFlags, c.given);
    EXPECT_EQ(held.GetData().alignment, 5);
  }
}

// --- what each show function puts into the box ---------------------------------------------------

struct Face {
  const char* caption;
  MStdIcon icon;
  MModalValue value;
};

// One show function with its arguments bound except for the title, together with what its box must
// contain. The faces are in the order of dialog.buttons, and defaultButton is an index into both.
struct ShowCase {
  const char* name;
  std::function<void(const MString& title)> show;
  const char* defaultTitle;
  MStdBitmap bitmap;
  std::vector<Face> faces;
  int32_t defaultButton;
  bool closeOnEscape;
  bool neverAgainBox;
};

std::vector<ShowCase> ShowCases() {
  const MContentRef text = MContentRef::FromText(MString("m"), 24);
  // Static because the never-again function takes it by reference and the lambda runs after this
  // function has returned; a plain local would be gone by then. The content, in contrast, is
  // captured by value in each lambda.
  static bool neverAgain = false;
  return {
      {"information",
       [text](const MString& t) { MMessageDialogWindow::ShowInformation(text, nullptr, t); },
       "Information",
       MStdBitmap::Notice,
       {{"", MStdIcon::Ok, MModalValue::Ok}},
       0,
       true,
       false},
      {"error",
       [text](const MString& t) { MMessageDialogWindow::ShowError(text, nullptr, t); },
       "Error",
       MStdBitmap::Exclamation,
       {{"Close", MStdIcon::Close, MModalValue::Ok}},
       0,
       true,
       false},
      {"question, yes default",
       [text](const MString& t) { MMessageDialogWindow::ShowQuestion(text, nullptr, true, t); },
       "Question",
       MStdBitmap::Question,
       {{"Yes", MStdIcon::Ok, MModalValue::Yes}, {"No", MStdIcon::Close, MModalValue::No}},
       0,
       false,
       false},
      {"question, no default",
       [text](const MString& t) { MMessageDialogWindow::ShowQuestion(text, nullptr, false, t); },
       "Question",
       MStdBitmap::Question,
       {{"Yes", MStdIcon::Ok, MModalValue::Yes}, {"No", MStdIcon::Close, MModalValue::No}},
       1,
       false,
       false},
      {"never-again question",
       [text](const MString& t) { MMessageDialogWindow::ShowQuestionNeverAgain(text, neverAgain, nullptr, false, t); },
       "Question",
       MStdBitmap::Question,
       {{"Yes", MStdIcon::Ok, MModalValue::Yes}, {"No", MStdIcon::Close, MModalValue::No}},
       1,
       false,
       true},
  };
}

// Shows each box twice: first with an empty title, where the full contents and the default title
// are checked, then with a title of its own.
TEST_F(MessageDialogTest, EachShowFunctionGivesItsTitleBitmapButtonsDefaultAndEscapeRule) {
  for (const ShowCase& c : ShowCases()) {
    SCOPED_TRACE(c.name);
    // Tells whether the step ran at all. Without it, a step that never started would skip the
    // checks inside it without failing them.
    bool checked = false;
    During([&](MMessageDialogWindow& dialog) {
      checked = true;
      const MContentData& bitmap = dialog.image->GetContent().GetData();
      EXPECT_EQ(bitmap.imageMode, MContentData::kStdBitmapImage);
      EXPECT_EQ(bitmap.imageNumber, int32_t(c.bitmap));
      // Protects the loop below from indexing past faces. Inside the lambda a failed assertion
      // leaves only the lambda, so During still goes on to close the box.
      ASSERT_EQ(dialog.buttonCount, int32_t(c.faces.size()));
      for (int32_t i = 0; i < dialog.buttonCount; ++i) {
        const MContentRef face = dialog.buttons[i]->GetContent();
        const MContentData& data = face.GetData();
        EXPECT_EQ(Text(data.GetText()), c.faces[i].caption) << i;
        // The information button is the case with an empty caption: it must not count as text
        // content although it has an icon.
        EXPECT_EQ(data.IsTextContent(), *c.faces[i].caption != '\0') << i;
        EXPECT_EQ(data.imageMode, MContentData::kIconImage) << i;
        EXPECT_EQ(data.imageNumber, int32_t(c.faces[i].icon)) << i;
        EXPECT_EQ(data.iconPosition, MContentData::kLeftOfText) << i;
        EXPECT_EQ(dialog.buttons[i]->modalValue, c.faces[i].value) << i;
        EXPECT_EQ(dialog.buttons[i]->flags.defaultButton, i == c.defaultButton) << i;
      }
      EXPECT_EQ(dialog.focusedControl, dialog.buttons[c.defaultButton]);
      EXPECT_EQ(dialog.flags.closeonescape, c.closeOnEscape);
      MCheckBox* box = NeverAgainBox(dialog);
      EXPECT_EQ(box != nullptr, c.neverAgainBox);
      if (box) {
        EXPECT_EQ(box->layout, dialog.extraRow);
        EXPECT_EQ(Text(box->GetContent().GetData().GetText()), "Never show this window again.");
        EXPECT_EQ(box->GetState(), 0);
      }
    });
    c.show(MString());
    EXPECT_TRUE(checked);
    EXPECT_EQ(Text(seen), c.defaultTitle);
    // An empty step is enough here, as During records the caption and closes the box itself.
    During([](MMessageDialogWindow&) {});
    // The outer spaces and the quotes must arrive unchanged, so a caption that was trimmed would
    // fail.
    c.show(MString("  Saving preset 'x' "));
    EXPECT_EQ(Text(seen), "  Saving preset 'x' ");
  }
}

// --- answers ---------------------------------------------------------------------------------------

TEST_F(MessageDialogTest, EnterClicksTheDefaultButton) {
  // Runs with each default in turn, so a box that ignored the default and gave a fixed answer
  // would fail one of the two rounds.
  for (const bool yesIsDefault : {true, false}) {
    SCOPED_TRACE(yesIsDefault);
    During([](MMessageDialogWindow& dialog) { Key(dialog, kEnter); });
    EXPECT_EQ(MMessageDialogWindow::ShowQuestion(Message("Sure?"), nullptr, yesIsDefault), yesIsDefault);
    EXPECT_EQ(answered, uint32_t(yesIsDefault ? MModalValue::Yes : MModalValue::No));
  }
}

TEST_F(MessageDialogTest, EscapeClosesTheInformationAndErrorBoxesWithCancel) {
  for (const bool error : {false, true}) {
    SCOPED_TRACE(error);
    During([&](MMessageDialogWindow& dialog) { Key(dialog, kEscape); });
    if (error) {
      MMessageDialogWindow::ShowError(Message("Failed."), nullptr);
    } else {
      MMessageDialogWindow::ShowInformation(Message("Done."), nullptr);
    }
    // The only button in either box answers Ok, so Cancel shows that the box was closed by the key
    // and not by a click on its default button.
    EXPECT_EQ(answered, uint32_t(MModalValue::Cancel));
  }
}

TEST_F(MessageDialogTest, EscapeDoesNothingInAQuestion) {
  bool stillOpen = false;
  During([&](MMessageDialogWindow& dialog) {
    Key(dialog, kEscape);
    // Taken right after the key and before the click. A modal result of 0 means that no answer has
    // been given yet.
    stillOpen = dialog.modalResult == 0 && dialog.flags.modal;
    // Clicks Yes while No is the default. Had Escape already answered the box, the call could not
    // return true.
    dialog.buttons[0]->Click(0, 0);
  });
  EXPECT_TRUE(MMessageDialogWindow::ShowQuestion(Message("Sure?"), nullptr, false));
  EXPECT_TRUE(stillOpen);
}

TEST_F(MessageDialogTest, AQuestionClosedByTheCaptionButtonAnswersNoEvenWithYesAsDefault) {
  During([](MMessageDialogWindow& dialog) {
    MOnClickParams params;
    dialog.CloseByButton(params);
  });
  EXPECT_FALSE(MMessageDialogWindow::ShowQuestion(Message("Sure?"), nullptr, true));
  // The box ends with Cancel, a third result besides Yes and No, and ShowQuestion must count it as
  // not being Yes.
  EXPECT_EQ(answered, uint32_t(MModalValue::Cancel));
}

TEST_F(MessageDialogTest, AQuestionClosedByTheDesktopAnswersNo) {
  // The request is handled in the loop's next turn.
  script.Post([this] {
    platform::window_event event;
    event.kind = platform::event_kind::close_request;
    // The box is the foreground window of the backend while its loop runs, so the request reaches
    // the box without the test knowing its ID.
    event.window = backend->foreground_window();
    backend->inject(event);
  });
  system->SendForceExecuteEvents();
  EXPECT_FALSE(MMessageDialogWindow::ShowQuestion(Message("Sure?"), nullptr, true));
  EXPECT_EQ(Open(), nullptr);
}

TEST_F(MessageDialogTest, NeverAgainReportsTheBoxWhateverTheAnswer) {
  enum Answer { kYes, kNo, kCloseBox };
  struct Case {
    bool tick;
    Answer answer;
    bool result;
  };
  // All six pairs of tick and answer. In the last one the function returns false and still sets
  // neverAgain to true, because the tick is reported separately from the answer.
  const Case cases[] = {{false, kYes, true}, {false, kNo, false}, {false, kCloseBox, false},
                        {true, kYes, true},  {true, kNo, false},  {true, kCloseBox, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tick) + " " + std::to_string(c.answer));
    During([&](MMessageDialogWindow& dialog) {
      MCheckBox* box = NeverAgainBox(dialog);
      // On failure this leaves the step alone; During then ends the box with kStillOpen and the
      // comparisons after the call fail too.
      ASSERT_NE(box, nullptr);
      if (c.tick) box->Toggle(0, 0);
      if (c.answer == kCloseBox) {
        MOnClickParams params;
        dialog.CloseByButton(params);
      } else {
        dialog.buttons[c.answer == kYes ? 0 : 1]->Click(0, 0);
      }
    });
    // Starts as the opposite, so that the write shows.
    bool neverAgain = !c.tick;
    // Yes is the default in each case, so a false result can only come from the way the box was
    // closed.
    EXPECT_EQ(MMessageDialogWindow::ShowQuestionNeverAgain(Message("Sure?"), neverAgain, nullptr, true), c.result);
    const MModalValue expected = c.answer == kYes  ? MModalValue::Yes
                                 : c.answer == kNo ? MModalValue::No
                                                   : MModalValue::Cancel;
    EXPECT_EQ(answered, uint32_t(expected));
    EXPECT_EQ(neverAgain, c.tick);
  }
}

// --- the cursor override -----------------------------------------------------------------------

TEST_F(MessageDialogTest, TheCursorOverrideIsClearedWhileTheBoxIsOpenAndRestoredAfter) {
  const int32_t busy = int32_t(MStdCursor::Wait);
  context->SetForcedCursor(busy);
  // Starts as the busy cursor, so that a step that never runs fails the comparison with -1 below.
  int32_t during = busy;
  During([&](MMessageDialogWindow& dialog) {
    during = context->GetForcedCursor();
    dialog.buttons[0]->Click(0, 0);
  });
  MMessageDialogWindow::ShowError(Message("Failed."), nullptr);
  // While the box is open the override reads -1, and after the call the earlier value has to be
  // back.
  EXPECT_EQ(during, -1);
  EXPECT_EQ(context->GetForcedCursor(), busy);
}

TEST_F(MessageDialogTest, AnExceptionInTheModalRunLeavesTheOverrideAsItWasAndNoWindowBehind) {
  const int32_t busy = int32_t(MStdCursor::Wait);
  context->SetForcedCursor(busy);
  system->failModalLoop = true;
  // Starts as true although the check box begins unticked. A write on the failing path would turn
  // it to false, so the later check shows that the variable is written only after a normal end of
  // the loop.
  bool neverAgain = true;
  EXPECT_THROW(MMessageDialogWindow::ShowQuestionNeverAgain(Message("Sure?"), neverAgain, nullptr, true), MException);
  EXPECT_EQ(context->GetForcedCursor(), busy);
  EXPECT_TRUE(neverAgain);
  // The box was already created when the loop threw, so unwinding has to remove it from the window
  // list.
  EXPECT_EQ(context->GetFirstWindow(), nullptr);
}

// --- owners ---------------------------------------------------------------------------------------

TEST_F(MessageDialogTest, AnOwnedBoxIsTransientForItsOwnerAndReactivatesIt) {
  MControl editor(nullptr, MString("editor"));
  editor.InitAsWindow(nullptr, MString("Editor"), true, {0, 0}, {800, 500});
  editor.flags.autosavestate = false;
  // The question is asked with this child as its owner, not with the window, so the box has to
  // find the window around it: the backend must report the editor as owner.
  auto* knob = new MControl(&editor, MString("knob"));
  editor.OpenWindow();
  const uint64_t editorId = system->GetWindowId(&editor);
  uint64_t boxOwner = 0;
  During([&](MMessageDialogWindow& dialog) {
    // Looked up inside the step, because the box is gone once ShowQuestion has returned.
    boxOwner = backend->find(system->GetWindowId(&dialog))->owner;
    dialog.buttons[0]->Click(0, 0);
  });
  EXPECT_TRUE(MMessageDialogWindow::ShowQuestion(Message("Sure?"), knob, true));
  EXPECT_EQ(boxOwner, editorId);
  EXPECT_EQ(backend->foreground_window(), editorId);
}

// --- the controls' dialog seam ------------------------------------------------------------------

// Records what reaches the seam's other windows.
class OtherDialogs : public MControlDialogs {
 public:
  void ShowHelpWindow(MControl& control) override { helpFor = &control; }
  // Answers No, and the error function next to it does nothing. If the seam handed a question on
  // instead of showing its own box, the close request below would be refused.
  bool AskYesNo(MControl*, const MString&, const MString&) override { return false; }
  void ShowError(MControl*, const MString&, const MString&) override {}
  // Changes the text and returns true, which sets a forwarded call apart from the seam's own
  // behaviour with nothing behind it.
  bool EnterText(MControl*, const MString&, const MString&, MString& text) override {
    text = MString("typed");
    return true;
  }
  MControl* helpFor = nullptr;
};

TEST_F(MessageDialogTest, TheSeamAsksTheControlsQuestionWithYesAsDefault) {
  OtherDialogs others;
  // The seam keeps using others, so others is declared first and destroyed last. The installed
  // pointer is reset by the fixture's destructor.
  MMessageDialogSeam seam(&others);
  SetControlDialogs(&seam);
  MControl window(nullptr, MString("app"));
  window.InitAsWindow(nullptr, MString("App"), true, {0, 0}, {300, 200});
  window.flags.autosavestate = false;
  // Makes RequestClose ask first. The question then takes the path from the control through the
  // installed dialogs to the message box.
  window.coreFlags.askBeforeClosing = true;
  MString question;
  During([&](MMessageDialogWindow& dialog) {
    question = dialog.info->GetContent().GetData().GetText();
    // Enter rather than a click on Yes, so that the true result also proves which button is the
    // default.
    Key(dialog, kEnter);
  });
  EXPECT_TRUE(window.RequestClose());
  EXPECT_EQ(Text(seen), "Question");
  EXPECT_EQ(Text(question), "Are you sure you want to close the application?");
}

TEST_F(MessageDialogTest, TheSeamShowsErrorsAsPlainTextAndHandsTheRestOn) {
  OtherDialogs others;
  MMessageDialogSeam seam(&others);
  MContentRef shown;
  During([&](MMessageDialogWindow& dialog) {
    shown = dialog.info->GetContent();
    dialog.buttons[0]->Click(0, 0);
  });
  // The tags do not even match, so treating the message as markup would alter or lose part of it.
  // The user has to see the characters as they are, hence the check that the markup flag is off.
  seam.ShowError(nullptr, MString(), MString("Could not open <b>x</font>.pre"));
  EXPECT_EQ(Text(seen), "Error");
  ASSERT_FALSE(shown.IsNull());
  EXPECT_EQ(shown.GetData().flags & MContentData::kSTML, 0);
  EXPECT_EQ(Text(shown.GetData().GetText()), "Could not open <b>x</font>.pre");

  MControl control(nullptr, MString("c"));
  seam.ShowHelpWindow(control);
  EXPECT_EQ(others.helpFor, &control);
  MString text("proposal");
  EXPECT_TRUE(seam.EnterText(nullptr, MString(), MString(), text));
  EXPECT_EQ(Text(text), "typed");

  // A seam with nothing behind it: text entry must report false and leave the proposal as it was,
  // so a caller can treat it like a cancelled entry.
  MMessageDialogSeam alone;
  text = MString("proposal");
  EXPECT_FALSE(alone.EnterText(nullptr, MString(), MString(), text));
  EXPECT_EQ(Text(text), "proposal");
  // Has no expectation of its own; it passes by returning although there is no other object to
  // take the control.
  alone.ShowHelpWindow(control);
}

}  // namespace
}  // namespace vellisant::test
