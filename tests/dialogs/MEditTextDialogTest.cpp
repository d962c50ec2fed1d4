/*
 * Checks the text entry dialog in its modal single-line form and its modeless multi-line form,
 * from construction and layout through to the answer the caller receives. A modal test first hands
 * a step to During, then calls AskText or a seam's EnterText. The step acts on the open dialog and
 * closes it, and the return value, the caller's string and the fixture's `answered` are checked
 * afterwards. A modeless test holds the dialog itself and observes it through a Listener. The last
 * tests reach the same dialog through the interface that controls use to ask for text.
 */
#include "DialogFixture.h"
#include "controls/buttons/MButton.h"
#include "controls/content/MControlContent.h"
#include "controls/core/MControlDialogs.h"
#include "controls/edit/MEdit.h"
#include "controls/edit/MKeyboardControl.h"
#include "dialogs/MEditTextDialog.h"
#include "dialogs/MMessageDialogWindow.h"
#include "streams/MStdFileStream.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutSide.h"
#include "windowing/styles/MTexturedStyle.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

using Dialog = MEditTextDialog;

MContentRef Prompt(const char* text) { return MContentRef::FromText(MString(text), 24); }

class EditTextDialogTest : public DialogTest {
 protected:
  // AskText with the step done inside its modal run.
  bool Ask(MString& text, std::function<void(Dialog&)> what, bool withCancel = true, bool password = false,
           const char* prompt = "Name") {
    // The step has to be handed over before AskText, because AskText comes back only after the
    // dialog has been answered and the step is what answers it.
    During<Dialog>(std::move(what));
    // The two null arguments are the owner control and the character filter, so dialogs opened
    // through this helper have no owner and accept whatever is typed.
    return Dialog::AskText(Prompt(prompt), text, withCancel, nullptr, MString("Rename"), nullptr, password);
  }
};

// --- construction --------------------------------------------------------------------------------

TEST_F(EditTextDialogTest, BothFormsAreAQuarterOfTheWorkAreaWideAndKeepOnlyTheirOwnPlacement) {
  // The last constructor argument picks the form. Everything inside this loop must hold for both
  // forms; what differs between them is the ID and the kind of editor, and the two layout tests
  // below cover the arrangement.
  for (const bool multiLine : {false, true}) {
    SCOPED_TRACE(multiLine);
    Dialog dialog(nullptr, Prompt("p"), MString("t"), true, MString("T"), nullptr, false, multiLine);
    EXPECT_EQ(Text(dialog.GetID()), multiLine ? "EditDialogMultiLine" : "EditDialog");
    // The dialog is constructed but never opened here, so only the width is settled: 480 is a
    // quarter of a 1,920-pixel work area. The height is still the placeholder 1, which fits with
    // sizesAdapted being false below.
    EXPECT_EQ(dialog.size, (MControlBase::Point{480, 1}));
    EXPECT_TRUE(dialog.flags.topLevel);
    EXPECT_TRUE(dialog.flags.autosavestate);
    EXPECT_FALSE(dialog.flags.savesubcontrolstate);
    EXPECT_FALSE(dialog.flags.autodetectminimalsize);
    EXPECT_FALSE(dialog.coreFlags.sizesAdapted);
    EXPECT_TRUE(dialog.flags.closeonescape);
    EXPECT_EQ(Text(dialog.editor->GetID()), "Editor");
    EXPECT_EQ(dialog.editor->IsMultiLine(), multiLine);
    EXPECT_EQ(dialog.editor->layoutBorder, (MControlBase::Point{5, 5}));
    EXPECT_EQ(Text(dialog.keyboard->GetID()), "Keyboard");
    EXPECT_EQ(dialog.keyboard->edit, dialog.editor);
    EXPECT_EQ(dialog.keyboard->GetParent(), &dialog);
    EXPECT_EQ(dialog.focusedControl, dialog.editor);
    EXPECT_EQ(Text(dialog.okButton->GetID()), "Ok");
    EXPECT_EQ(dialog.okButton->modalValue, MModalValue::Ok);
    EXPECT_TRUE(dialog.okButton->flags.defaultButton);
    EXPECT_EQ(dialog.okButton->GetContent().GetData().imageNumber, int32_t(MStdIcon::Ok));
    EXPECT_FALSE(dialog.okButton->GetContent().GetData().IsTextContent());
    // A fatal check, because the lines below go through the pointer and a null would end the whole
    // test program instead of failing one test.
    ASSERT_NE(dialog.cancelButton, nullptr);
    EXPECT_EQ(Text(dialog.cancelButton->GetID()), "Cancel");
    EXPECT_EQ(dialog.cancelButton->modalValue, MModalValue::Cancel);
    EXPECT_FALSE(dialog.cancelButton->flags.defaultButton);
    EXPECT_EQ(dialog.cancelButton->GetContent().GetData().imageNumber, int32_t(MStdIcon::Cancel));
    ASSERT_NE(dialog.info, nullptr);
    EXPECT_EQ(Text(dialog.info->GetID()), "Info");
    EXPECT_EQ(dialog.info->layoutBorder, (MControlBase::Point{5, 10}));
    // The button row is the first layout in both forms. Its order counts as well: Ok at index 0,
    // Cancel at index 1.
    auto* buttons = dynamic_cast<MLayoutBottom*>(dialog.layouts.GetAt(0));
    ASSERT_NE(buttons, nullptr);
    ASSERT_EQ(buttons->GetControlCount(), 2);
    EXPECT_EQ(buttons->GetControlAt(0), dialog.okButton);
    EXPECT_EQ(buttons->GetControlAt(1), dialog.cancelButton);
  }
}

// Each MLayoutBottom takes its strip from the bottom of what the earlier ones left, so the order
// in the list is the order on screen read upwards: index 0 buttons, 1 keyboard, 2 editor. The
// prompt is the client control and gets the remainder at the top. Swapping two layouts would swap
// the rows.
TEST_F(EditTextDialogTest, SingleLineReadsFromTheBottomUpButtonsKeyboardEditorPrompt) {
  Dialog dialog(nullptr, Prompt("p"), MString("t"), false, MString("T"), nullptr, false, false);
  ASSERT_EQ(dialog.layouts.GetCount(), 3);
  auto* keyboardRow = dynamic_cast<MLayoutBottom*>(dialog.layouts.GetAt(1));
  auto* editorRow = dynamic_cast<MLayoutBottom*>(dialog.layouts.GetAt(2));
  ASSERT_TRUE(keyboardRow && editorRow);
  EXPECT_EQ(dialog.keyboard->layout, keyboardRow);
  EXPECT_EQ(dialog.editor->layout, editorRow);
  EXPECT_EQ(dialog.clientControl, dialog.info);
  EXPECT_EQ(dynamic_cast<MMultiLineEdit*>(dialog.editor), nullptr);
}

// Here the prompt is a member of the column rather than the client control, which is why
// clientControl is null in this form although the prompt exists.
TEST_F(EditTextDialogTest, MultiLineHoldsPromptEditorAndKeyboardInOneColumnAndTheEditorTakesTheSpareHeight) {
  Dialog dialog(nullptr, Prompt("p"), MString("t"), false, MString("T"), nullptr, false, true);
  ASSERT_EQ(dialog.layouts.GetCount(), 2);
  auto* column = dynamic_cast<MLayoutVertical*>(dialog.layouts.GetAt(1));
  ASSERT_NE(column, nullptr);
  ASSERT_EQ(column->GetControlCount(), 3);
  EXPECT_EQ(column->GetControlAt(0), dialog.info);
  EXPECT_EQ(column->GetControlAt(1), dialog.editor);
  EXPECT_EQ(column->GetControlAt(2), dialog.keyboard);
  // The vertical ratios share out spare height. With 0, 100 and 0 the prompt and the keyboard keep
  // their own height and the editor receives all the rest; the resize test further down shows the
  // effect, where 150 more rows for the dialog are 150 more for the editor.
  EXPECT_EQ(dialog.info->layoutRatio.y, 0);
  EXPECT_EQ(dialog.editor->layoutRatio.y, 100);
  EXPECT_EQ(dialog.keyboard->layoutRatio.y, 0);
  EXPECT_EQ(dialog.editor->minimalClientSize, (MControlBase::Point{200, 200}));
  EXPECT_NE(dynamic_cast<MMultiLineEdit*>(dialog.editor), nullptr);
  EXPECT_EQ(dialog.clientControl, nullptr);
}

TEST_F(EditTextDialogTest, OnlyAPromptThatShowsSomethingMakesAnInfo) {
  MContentRef image = MContentRef::FromIcon(MStdIcon::Ok, 0);
  // Text content with an empty string but a bitmap attached. It separates the two conditions:
  // testing the text alone would drop this prompt although it has something to show.
  MContentRef emptyWithImage = Prompt("");
  emptyWithImage.GetWritableData().SetStdBitmap(MStdBitmap::Notice);
  struct Case {
    const char* name;
    MContentRef prompt;
    bool info;
  };
  // The first two prompts show nothing and must produce no info control; the other three show
  // text, an image, or an image beside an empty text.
  const Case cases[] = {{"null", MContentRef(), false},
                        {"empty text", Prompt(""), false},
                        {"text", Prompt("Enter name of the new folder"), true},
                        {"image", image, true},
                        {"empty text with image", emptyWithImage, true}};
  for (const Case& c : cases) {
    for (const bool multiLine : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (multiLine ? " multi-line" : ""));
      Dialog dialog(nullptr, c.prompt, MString(), true, MString("T"), nullptr, false, multiLine);
      EXPECT_EQ(dialog.info != nullptr, c.info);
      // The children are searched as well as the member, so that an info control which was created
      // but not stored in the member would still be noticed.
      bool found = false;
      for (MControlBase* child : dialog.children) found = found || child->GetID() == MString("Info");
      EXPECT_EQ(found, c.info);
      // The multi-line form has no client control whatever the prompt is. In the single-line form
      // the comparison also holds without a prompt, because both pointers are then null.
      if (!multiLine) {
        EXPECT_EQ(dialog.clientControl, dialog.info);
      }
    }
  }
}

TEST_F(EditTextDialogTest, AnEmptyTitleGivesAWindowWithoutCaptionThatMovesFromAnywhere) {
  Dialog untitled(nullptr, Prompt("p"), MString(), true, MString(), nullptr, false, false);
  EXPECT_EQ(untitled.captionType, MCaptionType::None);
  // With no caption there is nothing to grab, so moving must not be tied to it; otherwise the
  // untitled window could not be dragged at all.
  EXPECT_FALSE(untitled.flags.moveByCaption);
  Dialog titled(nullptr, Prompt("p"), MString(), true, MString("Rename"), nullptr, false, false);
  EXPECT_NE(titled.captionType, MCaptionType::None);
  EXPECT_TRUE(titled.flags.moveByCaption);
  EXPECT_EQ(Text(titled.caption), "Rename");
}

TEST_F(EditTextDialogTest, TheFilterGoesToEditorAndKeyboardAndRejectedCharactersAreNotTyped) {
  // The filter is handed on by address, so the check below compares pointers: the editor must use
  // this very instance, not an equal one.
  const MCharFilter::Interface* digits = &MCharFilter::IntegerFilter::Instance();
  Dialog dialog(nullptr, Prompt("p"), MString(), true, MString("T"), digits, false, false);
  EXPECT_EQ(dialog.editor->charFilter, digits);
  MString text("7");
  During<Dialog>([](Dialog& open) {
    // The proposal "7" is selected when the dialog opens, so "1" replaces it. The filter then
    // refuses "a" and "2" is appended, which gives "12" and not "712".
    Type(open, "1a2");
    open.okButton->Click(0, 0);
  });
  EXPECT_TRUE(Dialog::AskText(Prompt("p"), text, true, nullptr, MString(), digits, false));
  EXPECT_EQ(Text(text), "12");
}

// On a screen 1,000 pixels high, in the build's default style: the value
// entry has the size its layout needs, every control of it inside, and the
// whole window on the screen where it opens, also where a saved place of
// another session (made for a smaller window) would put it off the screen.
class EditTextOnScreenTest : public EditTextDialogTest {
 protected:
  MStyle* MakeStyle() override {
    auto* style = new MTexturedStyle;
    MStdFileStream file(MString(VELLISANT_STYLE_FILE), MStdFileStream::kRead);
    style->Load(file);
    return style;
  }
  void SetUp() override {
    EditTextDialogTest::SetUp();
    platform::monitor_info monitor;
    // The work area equals the full bounds, so no strip is reserved at an edge. Valid columns are
    // 0 to 1599 and valid rows 0 to 999, which are the limits the test below checks against.
    monitor.bounds = monitor.work_area = {0, 0, 1600, 1000};
    monitor.primary = true;
    backend->set_monitors({monitor});
  }
};

// Whether the control and everything in it lie inside the window.
void ExpectInside(const MControlBase& control, MControlBase::Point window) {
  // The traces nest with the recursion, so a failure lists the IDs from the dialog down to the
  // control that sticks out.
  SCOPED_TRACE(Text(control.id));
  EXPECT_GE(control.windowPosition.x, 0);
  EXPECT_GE(control.windowPosition.y, 0);
  // Position plus size is one past the control's last pixel, so it may equal the window's size but
  // not exceed it.
  EXPECT_LE(control.windowPosition.x + control.size.x, window.x);
  EXPECT_LE(control.windowPosition.y + control.size.y, window.y);
  // An invisible child is skipped together with everything below it, since its place may never
  // have been laid out.
  for (const MControlBase* child : control.children)
    if (child->flags.visible) ExpectInside(*child, window);
}

TEST_F(EditTextOnScreenTest, OnAScreen1000PixelsHighTheValueEntryShowsWholeWhereverItOpens) {
  // The round without a saved place has to come first: once a state file exists, an opening is no
  // longer a first one.
  for (const bool saved : {false, true}) {
    SCOPED_TRACE(saved ? "saved place near the bottom-right corner" : "first opening");
    if (saved) {
      const std::filesystem::path folder(Text(module->GetOwnDataPath()));
      std::filesystem::create_directories(folder);
      // The file is named after the single-line form's ID, and the stream truncates whatever an
      // earlier opening left. The temporary closes at the end of the statement, so the text is on
      // disk before the dialog looks for it. The saved window itself fits, 1100 + 400 = 1500 of
      // 1600 columns and 900 + 90 = 990 of 1000 rows, but an entry more than 100 rows high opened
      // at row 900 would run off the bottom.
      std::ofstream(folder / "EditDialog.winstate")
          << "<?xml version=\"1.0\" encoding=\"utf-8\"?><ControlState windowposx=\"1100\" windowposy=\"900\" "
             "windowsizex=\"400\" windowsizey=\"90\"/>";
    }
    MRect rect;
    MControlBase::Point size;
    bool buttonsInside = false;
    // The rectangle, size and button state are copied out during the run, because the window is
    // there to be measured only while the dialog is open.
    During<Dialog>([&](Dialog& dialog) {
      system->GetWindowRect(rect, dialog);
      size = dialog.size;
      ExpectInside(dialog, dialog.size);
      buttonsInside = dialog.okButton->flags.visible && dialog.cancelButton->flags.visible;
      dialog.okButton->Click(0, 0);
    });
    MString text("0.5");
    EXPECT_TRUE(MTextEntrySeam().EnterText(nullptr, MString(), MString("Enter new value"), text));
    EXPECT_TRUE(buttonsInside);
    // The native window must be exactly as large as the control tree laid out in it. Together with
    // ExpectInside this means that nothing is cut off by the window, and the limits below add that
    // nothing is cut off by the screen.
    EXPECT_EQ(rect.Width(), size.x);
    EXPECT_EQ(rect.Height(), size.y);
    EXPECT_GE(rect.left, 0);
    EXPECT_GE(rect.top, 0);
    EXPECT_LE(rect.right, 1599);
    EXPECT_LE(rect.bottom, 999);
  }
}

// --- answers ---------------------------------------------------------------------------------------

TEST_F(EditTextDialogTest, TheProposalIsSelectedWholeAndTheFirstTypedCharacterReplacesIt) {
  MString text("Preset 12");
  bool selectedWhole = false;
  EXPECT_TRUE(Ask(text, [&](Dialog& dialog) {
    int32_t first = -1, last = -1;
    ASSERT_TRUE(dialog.editor->HasSelection());
    dialog.editor->GetSelection(first, last);
    // "Preset 12" has nine characters, and the selection reports its last index inclusively, so
    // the whole text is 0 to 8 and not 0 to 9.
    selectedWhole = first == 0 && last == 8;
    Type(dialog, "x");
    dialog.okButton->Click(0, 0);
  }));
  EXPECT_TRUE(selectedWhole);
  EXPECT_EQ(Text(text), "x");
  EXPECT_EQ(answered, uint32_t(MModalValue::Ok));
}

// An empty answer is a valid one. The return value tells it apart from a cancelled entry, so
// callers must not take an empty string to mean Cancel.
TEST_F(EditTextDialogTest, OkWithAnEmptyEditorAnswersTrueAndAnEmptyText) {
  MString text("old");
  EXPECT_TRUE(Ask(text, [](Dialog& dialog) {
    dialog.editor->SetText(MString());
    dialog.okButton->Click(0, 0);
  }));
  EXPECT_EQ(Text(text), "");
}

TEST_F(EditTextDialogTest, EveryWayButOkAnswersFalseAndLeavesTheCallersText) {
  struct Case {
    const char* name;
    bool withCancel;
    std::function<void(Dialog&)> close;
  };
  const std::vector<Case> cases = {
      {"Cancel", true, [](Dialog& d) { d.cancelButton->Click(0, 0); }},
      {"Escape", true, [](Dialog& d) { Key(d, kEscape); }},
      {"Escape without Cancel", false, [](Dialog& d) { Key(d, kEscape); }},
      {"close control", true,
       [](Dialog& d) {
         MOnClickParams params;
         d.CloseByButton(params);
       }},
      {"close control without Cancel", false,
       [](Dialog& d) {
         MOnClickParams params;
         d.CloseByButton(params);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MString text("kept");
    // The caller's string is written only on Ok. The step types into the editor first, so a dialog
    // that copied the text back on every close would leave "typed" here instead of "kept".
    EXPECT_FALSE(Ask(
        text,
        [&](Dialog& dialog) {
          Type(dialog, "typed");
          c.close(dialog);
        },
        c.withCancel));
    // The result is Cancel even in the two cases that have no Cancel button, so callers need no
    // separate case for them.
    EXPECT_EQ(answered, uint32_t(MModalValue::Cancel));
    EXPECT_EQ(Text(text), "kept");
  }
}

TEST_F(EditTextDialogTest, WithoutCancelOnlyOkIsShown) {
  Dialog dialog(nullptr, Prompt("p"), MString(), false, MString("T"), nullptr, false, false);
  EXPECT_EQ(dialog.cancelButton, nullptr);
  auto* buttons = dynamic_cast<MLayoutBottom*>(dialog.layouts.GetAt(0));
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->GetControlCount(), 1);
  int32_t buttonChildren = 0;
  // Counting the button children shows that Cancel is not created at all, rather than created and
  // left out of the row.
  for (MControlBase* child : dialog.children) buttonChildren += dynamic_cast<MButton*>(child) ? 1 : 0;
  EXPECT_EQ(buttonChildren, 1);
}

TEST_F(EditTextDialogTest, EnterConfirmsTheSingleLineForm) {
  MString text("a");
  EXPECT_TRUE(Ask(text, [](Dialog& dialog) {
    // The typed "bc" replaces the selected "a". Enter then has the same effect as a click on Ok,
    // the default button.
    Type(dialog, "bc");
    Key(dialog, kEnter);
  }));
  EXPECT_EQ(answered, uint32_t(MModalValue::Ok));
  EXPECT_EQ(Text(text), "bc");
}

// Records the accepted texts and the closed notifications.
class Listener : public MEventTarget {
 public:
  // The text is copied into a std::string, so it can be checked after the event and its parameters
  // are gone.
  void Accepted(MOnStringParams& params) {
    accepted.push_back(Text(params.text));
    sender = params.source;
  }
  void Closed(MOnNotifyParams&) { ++closed; }
  std::vector<std::string> accepted;
  MControl* sender = nullptr;
  int32_t closed = 0;
};

TEST_F(EditTextDialogTest, TheModelessFormReportsTheTextOnlyAfterOk) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok);
    // Declared before the dialog and therefore destroyed after it, so the handlers never point at
    // a listener that no longer exists.
    Listener listener;
    // The caller owns the modeless dialog. Closing does not delete it, and the checks below depend
    // on that when they read its flags after the click.
    std::unique_ptr<Dialog> dialog(Dialog::EditTextModeless(
        Prompt("Specify multiparameter information"), MString("old"),
        MHandlerNoAdditionals::Make(&listener, &Listener::Accepted), true, nullptr, MString("T"), nullptr, false));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(dialog->GetID()), "EditDialogMultiLine");
    EXPECT_TRUE(dialog->flags.modeless);
    EXPECT_TRUE(dialog->flags.open);
    dialog->closed.AddHandler(&listener, &Listener::Closed);
    dialog->editor->SetText(MString("first\nsecond"));
    if (ok) {
      dialog->okButton->Click(0, 0);
    } else {
      dialog->cancelButton->Click(0, 0);
    }
    EXPECT_FALSE(dialog->flags.open);
    // The closed notification comes exactly once for either button, whereas the accepted text
    // comes for Ok alone; code that has to tidy up after both outcomes should listen to closed.
    EXPECT_EQ(listener.closed, 1);
    if (ok) {
      ASSERT_EQ(listener.accepted.size(), 1u);
      EXPECT_EQ(listener.accepted[0], "first\nsecond");
      EXPECT_EQ(listener.sender, dialog.get());
    } else {
      EXPECT_TRUE(listener.accepted.empty());
    }
  }
}

TEST_F(EditTextDialogTest, EnterInTheMultiLineEditorInsertsALineBreakAndOnlyOkConfirms) {
  Listener listener;
  std::unique_ptr<Dialog> dialog(Dialog::EditTextModeless(Prompt(""), MString("ab"),
                                                          MHandlerNoAdditionals::Make(&listener, &Listener::Accepted),
                                                          false, nullptr, MString("T"), nullptr, false));
  // Puts the cursor between the two letters, so the line break splits "ab" into "a\nb". The dialog
  // staying open shows that Enter went to the editor and not to the default button.
  dialog->editor->SetCursorPos(1);
  Key(*dialog, kEnter);
  EXPECT_TRUE(dialog->flags.open);
  EXPECT_TRUE(listener.accepted.empty());
  EXPECT_EQ(Text(dialog->editor->GetText()), "a\nb");
  dialog->okButton->Click(0, 0);
  ASSERT_EQ(listener.accepted.size(), 1u);
  EXPECT_EQ(listener.accepted[0], "a\nb");
}

TEST_F(EditTextDialogTest, TheMultiLineEditorStaysAtLeast200By200AfterLayout) {
  std::unique_ptr<Dialog> dialog(Dialog::EditTextModeless(Prompt("p"), MString(), MHandlerNoAdditionals(), true,
                                                          nullptr, MString("T"), nullptr, false));
  EXPECT_GE(dialog->editor->size.x, 200);
  EXPECT_GE(dialog->editor->size.y, 200);
  const MControlBase::Point before = dialog->editor->size;
  // Only the height changes, by 150, and the editor must gain all of it. This is the ratio of 100
  // seen in a real layout pass.
  dialog->Resize(dialog->size.x, dialog->size.y + 150);
  EXPECT_EQ(dialog->editor->size.y, before.y + 150);
}

// --- passwords ------------------------------------------------------------------------------------

TEST_F(EditTextDialogTest, APasswordShowsACirclePerCharacterAnswersTheRealTextAndIsWrittenNowhere) {
  MString text;
  std::u16string shown;
  EXPECT_TRUE(Ask(
      text,
      [&](Dialog& dialog) {
        Type(dialog, "s3cret");
        const MString display = dialog.editor->GetDisplayText();
        // Copied unit by unit into a standard string, which can be compared after the dialog has
        // closed.
        for (int32_t i = 0; i < display.GetLength(); ++i) shown.push_back(display[i]);
        // Even with the sub-control state turned back on the text stays out.
        dialog.flags.savesubcontrolstate = true;
        dialog.okButton->Click(0, 0);
      },
      true, true));
  // One circle for each of the six characters of "s3cret". The display text alone is masked; the
  // answer on the next line is the text as typed.
  EXPECT_EQ(shown, std::u16string(6, u'\u25CF'));
  EXPECT_EQ(Text(text), "s3cret");
  const std::string saved = AllStateFiles();
  // Proves that a state file was written. Without this, the search for the password would also
  // succeed if nothing had been saved.
  EXPECT_NE(saved.find("windowposx"), std::string::npos) << "the placement is saved";
  EXPECT_EQ(saved.find("s3cret"), std::string::npos);
}

TEST_F(EditTextDialogTest, NoFormWritesTheEditorText) {
  MString text;
  EXPECT_TRUE(Ask(text, [](Dialog& dialog) {
    Type(dialog, "visible");
    dialog.okButton->Click(0, 0);
  }));
  std::unique_ptr<Dialog> dialog(Dialog::EditTextModeless(Prompt(""), MString("multi"), MHandlerNoAdditionals(), true,
                                                          nullptr, MString("T"), nullptr, false));
  dialog->okButton->Click(0, 0);
  // Read after both forms have closed, so a single search covers the state of each.
  const std::string saved = AllStateFiles();
  EXPECT_NE(saved.find("windowposx"), std::string::npos);
  EXPECT_EQ(saved.find("visible"), std::string::npos);
  EXPECT_EQ(saved.find("multi"), std::string::npos);
}

// --- cursor and faults ------------------------------------------------------------------------------

TEST_F(EditTextDialogTest, TheCursorOverrideIsClearedWhileOpenAndRestoredAfter) {
  const int32_t busy = int32_t(MStdCursor::Wait);
  context->SetForcedCursor(busy);
  // Starts as the busy cursor and not as -1, so a step that never ran cannot pass for a cleared
  // override.
  int32_t during = busy;
  MString text;
  Ask(text, [&](Dialog& dialog) {
    during = context->GetForcedCursor();
    dialog.okButton->Click(0, 0);
  });
  EXPECT_EQ(during, -1);
  EXPECT_EQ(context->GetForcedCursor(), busy);
  // The modeless call returns while its dialog is still open, so it has no end at which to restore
  // the cursor and leaves the override alone.
  std::unique_ptr<Dialog> modeless(Dialog::EditTextModeless(Prompt(""), MString(), MHandlerNoAdditionals(), true,
                                                            nullptr, MString("T"), nullptr, false));
  EXPECT_EQ(context->GetForcedCursor(), busy);
}

TEST_F(EditTextDialogTest, AnExceptionInTheModalRunLeavesTextOverrideAndNoWindowBehind) {
  const int32_t busy = int32_t(MStdCursor::Wait);
  context->SetForcedCursor(busy);
  // Makes the modal run throw, so no step is needed to close the dialog. The clean-up has to
  // happen while the exception passes through AskText: the caller's text stays, the forced cursor
  // comes back and no window is left registered.
  system->failModalLoop = true;
  MString text("kept");
  EXPECT_THROW(Dialog::AskText(Prompt("p"), text, true, nullptr, MString(), nullptr, false), MException);
  EXPECT_EQ(Text(text), "kept");
  EXPECT_EQ(context->GetForcedCursor(), busy);
  EXPECT_EQ(context->GetFirstWindow(), nullptr);
}

TEST_F(EditTextDialogTest, AnOwnedDialogIsTransientForItsOwnerAndGivesItBackTheForeground) {
  MControl editor(nullptr, MString("editor"));
  editor.InitAsWindow(nullptr, MString("Editor"), true, {0, 0}, {800, 500});
  editor.flags.autosavestate = false;
  // Belongs to the editor window as its child. It is passed as the owner below to show that any
  // control inside a window will do: the dialog becomes transient for the window around it.
  auto* knob = new MControl(&editor, MString("knob"));
  editor.OpenWindow();
  const uint64_t editorId = system->GetWindowId(&editor);
  uint64_t dialogOwner = 0;
  During<Dialog>([&](Dialog& dialog) {
    // The owner is read during the run, while the backend still has an entry for the dialog's
    // window.
    dialogOwner = backend->find(system->GetWindowId(&dialog))->owner;
    dialog.okButton->Click(0, 0);
  });
  MString text;
  EXPECT_TRUE(Dialog::AskText(Prompt("p"), text, true, knob, MString(), nullptr, false));
  EXPECT_EQ(dialogOwner, editorId);
  EXPECT_EQ(backend->foreground_window(), editorId);
}

// --- the controls' dialog seam ------------------------------------------------------------------

// Records what the text seam hands on.
class OtherDialogs : public MControlDialogs {
 public:
  void ShowHelpWindow(MControl& control) override { helpFor = &control; }
  bool AskYesNo(MControl*, const MString&, const MString&) override {
    ++questions;
    // Answers false on purpose: a seam with nothing behind it answers true, so a false result
    // shows that the question really came through here.
    return false;
  }
  void ShowError(MControl*, const MString&, const MString& message) override { error = Text(message); }
  bool EnterText(MControl*, const MString&, const MString&, MString&) override {
    // Text entry is the one request the seam must answer itself, so arriving here is a failure in
    // its own right, whatever the test checks later.
    ADD_FAILURE() << "the text entry went past the dialog";
    return false;
  }
  MControl* helpFor = nullptr;
  int32_t questions = 0;
  std::string error;
};

TEST_F(EditTextDialogTest, TheSeamAsksTheTextThroughTheDialogAndHandsTheRestOn) {
  OtherDialogs others;
  MTextEntrySeam texts(&others);
  MString caption, prompt;
  bool withCancel = false;
  During<Dialog>([&](Dialog& dialog) {
    caption = dialog.caption;
    // A missing prompt turns into "(none)", which fails the comparison below instead of
    // dereferencing a null pointer inside the run.
    prompt = dialog.info ? dialog.info->GetContent().GetData().GetText() : MString("(none)");
    withCancel = dialog.cancelButton != nullptr;
    Type(dialog, "-3.5");
    Key(dialog, kEnter);
  });
  MString text("1.0");
  EXPECT_TRUE(texts.EnterText(nullptr, MString("Gain"), MString("Enter new value"), text));
  EXPECT_EQ(Text(text), "-3.5");
  EXPECT_EQ(Text(caption), "Gain");
  EXPECT_EQ(Text(prompt), "Enter new value");
  EXPECT_TRUE(withCancel);

  MControl control(nullptr, MString("c"));
  texts.ShowHelpWindow(control);
  EXPECT_EQ(others.helpFor, &control);
  EXPECT_FALSE(texts.AskYesNo(nullptr, MString(), MString("Sure?")));
  EXPECT_EQ(others.questions, 1);
  texts.ShowError(nullptr, MString(), MString("Failed."));
  EXPECT_EQ(others.error, "Failed.");

  // With nothing behind it the seam must still cope with the other requests: a question counts as
  // answered yes, and the error and help calls merely have to return.
  MTextEntrySeam alone;
  EXPECT_TRUE(alone.AskYesNo(nullptr, MString(), MString("Sure?")));
  alone.ShowError(nullptr, MString(), MString("Failed."));
  alone.ShowHelpWindow(control);
}

TEST_F(EditTextDialogTest, BehindTheMessageSeamTheControlsTextEntryReachesTheDialog) {
  MTextEntrySeam texts;
  // Two seams in a row: the message seam passes text entry on to the text seam, which opens the
  // dialog. The order matters, since the text seam is the one that knows this dialog.
  MMessageDialogSeam dialogs(&texts);
  During<Dialog>([](Dialog& dialog) {
    Type(dialog, "new");
    dialog.okButton->Click(0, 0);
  });
  MString text("old");
  EXPECT_TRUE(dialogs.EnterText(nullptr, MString(), MString("Enter new value"), text));
  EXPECT_EQ(Text(text), "new");
  // The second entry opens a new dialog and gets its own step. Escape leaves the caller's string
  // alone, so it still holds "new" from the first round.
  During<Dialog>([](Dialog& dialog) { Key(dialog, kEscape); });
  EXPECT_FALSE(dialogs.EnterText(nullptr, MString(), MString(), text));
  EXPECT_EQ(Text(text), "new");
}

}  // namespace
}  // namespace vellisant::test
