/*
 * Checks the note window and the preset form: their rows and captions, the hints in empty fields,
 * how keys and buttons close them, and which texts return in the next window. Tests of the layout
 * read a window that was only constructed. Tests of answers queue a step with During or a list of
 * replies with Answers before ShowModal, which blocks until the step has closed the window. What
 * an accepted window stores is observed by opening a second one, so those tests depend on the
 * first window having ended with OK.
 */
#include "DialogAnswers.h"
#include "DialogFixture.h"
#include "controls/buttons/MButton.h"
#include "controls/content/MControlContent.h"
#include "dialogs/MEditWithHint.h"
#include "dialogs/MNoteWindow.h"
#include "richtext/STMLTestDrawer.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutOccupyBorder.h"
#include "windowing/layout/MLayoutSide.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

using Point = MControlBase::Point;

// Null when the field has no linked control or when that control is not a static text.
MStatic* LabelOf(MControl& field) { return dynamic_cast<MStatic*>(field.linkedControl); }

// Returns a marker for a missing label, so that the comparison fails with a readable text instead
// of reading through a null pointer.
std::string LabelText(MControl& field) {
  MStatic* label = LabelOf(field);
  return label ? Text(label->GetContent().GetData().GetText()) : std::string("(no label)");
}

class NoteWindowTest : public DialogTest {
 protected:
  // Any word other than Cancel and Escape takes the last branch, the window's own close button.
  // The Cancel branch needs a window with a child named cancelbutton.
  static void Close(MControl& window, const std::string& how) {
    if (how == "Cancel") {
      dynamic_cast<MButton*>(FindChild(window, "cancelbutton"))->Click(0, 0);
    } else if (how == "Escape") {
      Key(window, kEscape);
    } else {
      MOnClickParams params;
      window.CloseByButton(params);
    }
  }
  // Looks at direct children only and gives null when the ID is absent or the child is not an
  // MControl.
  static MControl* FindChild(MControl& window, const char* id) {
    for (MControlBase* child : window.children)
      if (child->GetID() == MString(id)) return dynamic_cast<MControl*>(child);
    return nullptr;
  }
};

// --- the note window ----------------------------------------------------------------------------

TEST_F(NoteWindowTest, TheNoteWindowHoldsTheExplanationOnTopTheEmailRowAndTheNoteFillingTheRest) {
  const MContentRef intro = MContentRef::FromText(MString("Tell us"), 8);
  MNoteWindow window(nullptr, MString("note"), MString("Message"), intro);
  EXPECT_EQ(Text(window.GetID()), "note");
  EXPECT_EQ(Text(window.caption), "Message");
  EXPECT_TRUE(window.coreFlags.saveOnlyOnOK);
  EXPECT_TRUE(window.flags.autosavestate);
  EXPECT_TRUE(window.flags.savesubcontrolstate);
  // The order of the layouts decides the picture: explanation at the top, then the grid with the
  // e-mail row, then the buttons at the bottom. The note belongs to none of them and, as client
  // control, fills what they leave.
  ASSERT_EQ(window.layouts.GetCount(), 3);
  auto* top = dynamic_cast<MLayoutTop*>(window.layouts.GetAt(0));
  auto* grid = dynamic_cast<MLayoutGrid*>(window.layouts.GetAt(1));
  auto* bottom = dynamic_cast<MLayoutBottom*>(window.layouts.GetAt(2));
  ASSERT_TRUE(top && grid && bottom);
  ASSERT_NE(window.info, nullptr);
  EXPECT_EQ(Text(window.info->GetID()), "info");
  EXPECT_EQ(window.info->layout, top);
  EXPECT_EQ(window.info->GetContent().GetData().GetText(), MString("Tell us"));
  EXPECT_TRUE(window.info->flags.plasticadaptsize);
  EXPECT_FLOAT_EQ(window.info->aspectFactor, 2.0f);
  EXPECT_EQ(window.info->layoutRatio, (Point{100, 100}));

  EXPECT_EQ(Text(window.email->GetID()), "email");
  EXPECT_EQ(window.email->layout, grid);
  EXPECT_EQ(LabelText(*window.email), "E-mail");
  EXPECT_FALSE(window.email->IsMultiLine());
  EXPECT_NE(window.email->keyButton, nullptr);

  EXPECT_EQ(Text(window.text->GetID()), "text");
  EXPECT_TRUE(window.text->IsMultiLine());
  EXPECT_NE(window.text->keyButton, nullptr);
  EXPECT_EQ(window.clientControl, window.text);
  EXPECT_EQ(window.text->layoutRatio.y, 100);
  EXPECT_EQ(window.text->minimalClientSize, (Point{300, 300}));
  // Switches saving off for this one field while the window saves its other controls. That is why
  // the e-mail returns in the next window and the note does not.
  EXPECT_FALSE(window.text->flags.enablesavestate);
  EXPECT_EQ(window.text->linkedControl, nullptr);

  // The button row is an optional member, so it is tested before it is read.
  ASSERT_TRUE(window.buttons.has_value());
  EXPECT_EQ(window.buttons->layout, bottom);
  EXPECT_TRUE(window.buttons->okButton->flags.defaultButton);
  EXPECT_NE(window.buttons->cancelButton, nullptr);
}

TEST_F(NoteWindowTest, WithoutExplanationThereIsNoInfoAndTheEmailRowIsTheTopRow) {
  MNoteWindow window(nullptr, MString("note"), MString(), MContentRef());
  EXPECT_EQ(window.info, nullptr);
  EXPECT_EQ(FindChild(window, "info"), nullptr);
  // With no explanation its top layout is missing too, and the grid moves from index 1 to index 0.
  auto* grid = dynamic_cast<MLayoutGrid*>(window.layouts.GetAt(0));
  ASSERT_NE(grid, nullptr);
  ASSERT_GE(grid->GetControlCount(), 2);
  // The grid is filled in pairs, the caption first and the field after it.
  EXPECT_EQ(grid->GetControlAt(0), LabelOf(*window.email));
  EXPECT_EQ(grid->GetControlAt(1), window.email);
}

TEST_F(NoteWindowTest, EmptyTitlesGiveTheDefaults) {
  MNoteWindow note(nullptr, MString("note"), MString(), MContentRef());
  EXPECT_EQ(Text(note.caption), "Enter your note");
  // The preset form takes an ID and a title but no owner, which is why the owner is expected to be
  // null below.
  MNoteWindowWithAttachement preset(MString("SendPreset"), MString());
  EXPECT_EQ(Text(preset.caption), "Submit preset");
  MNoteWindowWithAttachement titled(MString("SendPreset"), MString("Send"));
  EXPECT_EQ(Text(titled.caption), "Send");
  EXPECT_EQ(titled.owner, nullptr);
}

// --- the preset submission --------------------------------------------------------------------------

TEST_F(NoteWindowTest, ThePresetFormHasFourSingleLineFieldsWithCaptionsAndTheirHints) {
  MNoteWindowWithAttachement window(MString("SendPreset"), MString());
  struct Case {
    MEditWithHint* field;
    const char* id;
    const char* caption;
    const char* hint;
  };
  // The e-mail is the one field without a hint. An empty hint here also means that ShowsHint has
  // to be false for an empty field.
  const Case cases[] = {{window.name, "name", "Name", "Not required"},
                        {window.email, "email", "E-mail", ""},
                        {window.www, "www", "Website", "Not required"},
                        {window.note, "note", "Notes", "Not required"}};
  // The grid is the last layout in the form, after the explanation, the buttons and the border.
  auto* grid = dynamic_cast<MLayoutGrid*>(window.layouts.GetAt(window.layouts.GetCount() - 1));
  ASSERT_NE(grid, nullptr);
  // Four fields with one caption each make eight cells. Row 2, the website, has its caption in
  // cell 4 and its field in cell 5.
  ASSERT_EQ(grid->GetControlCount(), 8);
  int32_t row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_NE(c.field, nullptr);
    EXPECT_EQ(Text(c.field->GetID()), c.id);
    EXPECT_EQ(LabelText(*c.field), c.caption);
    EXPECT_EQ(Text(c.field->GetHintText()), c.hint);
    EXPECT_EQ(c.field->ShowsHint(), *c.hint != '\0');
    EXPECT_FALSE(c.field->IsMultiLine());
    EXPECT_NE(c.field->keyButton, nullptr);
    EXPECT_TRUE(c.field->GetText().IsEmpty());
    EXPECT_EQ(grid->GetControlAt(2 * row), LabelOf(*c.field));
    EXPECT_EQ(grid->GetControlAt(2 * row + 1), c.field);
    ++row;
  }
}

TEST_F(NoteWindowTest, ThePresetFormExplainsItselfWithTheNoticeAboveTheButtonsAndTheFields) {
  MNoteWindowWithAttachement window(MString("SendPreset"), MString());
  EXPECT_TRUE(window.coreFlags.saveOnlyOnOK);
  // The buttons claim their strip before the fields do, unlike in the note window, where the grid
  // comes before the button row.
  ASSERT_EQ(window.layouts.GetCount(), 4);
  auto* top = dynamic_cast<MLayoutTop*>(window.layouts.GetAt(0));
  EXPECT_NE(dynamic_cast<MLayoutBottom*>(window.layouts.GetAt(1)), nullptr);
  EXPECT_NE(dynamic_cast<MLayoutOccupyBorder*>(window.layouts.GetAt(2)), nullptr);
  EXPECT_NE(dynamic_cast<MLayoutGrid*>(window.layouts.GetAt(3)), nullptr);
  ASSERT_NE(window.info, nullptr);
  EXPECT_EQ(window.info->layout, top);
  EXPECT_EQ(window.info->minimalClientSize.x, 300);
  EXPECT_TRUE(window.info->flags.plasticadaptsize);
  // Keeps the content alive while data, a reference obtained from it, is read below.
  const MContentRef shown = window.info->GetContent();
  const MContentData& data = shown.GetData();
  EXPECT_EQ(Text(data.GetText()),
            "If you click Ok, current settings will be sent to Quorvane. We can then make it public in the next "
            "version or even create a template from it. You can specify info about you, which may be seen by all "
            "users of the preset. Creators of good presets may be also awarded by software for free.");
  EXPECT_EQ(data.textFlags, 11);
  EXPECT_EQ(data.imageMode, MContentData::kStdBitmapImage);
  EXPECT_EQ(data.imageNumber, int32_t(MStdBitmap::Notice));
  EXPECT_EQ(data.iconPosition, MContentData::kLeftOfText);
  auto* ok = dynamic_cast<MButton*>(FindChild(window, "okbutton"));
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->flags.defaultButton);
  EXPECT_NE(FindChild(window, "cancelbutton"), nullptr);
}

// --- hints -------------------------------------------------------------------------------------------

TEST_F(NoteWindowTest, TheHintShowsOnlyInAnEmptyFieldWithoutFocus) {
  MNoteWindowWithAttachement window(MString("SendPreset"), MString());
  MEditWithHint& name = *window.name;
  // The window is never opened, so size and client area are set by hand to give the field room to
  // draw. The rectangle names its last pixel: 0 to 199 for a width of 200.
  name.size = {200, 20};
  name.clientRect = {0, 0, 199, 19};
  // Draws the field into a recording drawer and searches the recorded texts for the hint. This
  // checks the drawing itself, next to what ShowsHint claims.
  const auto draws = [&]() {
    STMLTestDrawer drawer;
    name.DrawContent(drawer);
    for (const MString& text : drawer.texts)
      if (text == MString("Not required")) return true;
    return false;
  };
  EXPECT_TRUE(name.ShowsHint());
  EXPECT_TRUE(draws());
  // Focus is set directly on the window, which is enough for the field to count as focused without
  // an event loop.
  window.focusedControl = &name;
  EXPECT_FALSE(name.ShowsHint());
  EXPECT_FALSE(draws());
  window.focusedControl = nullptr;
  name.SetText(MString("Ann"));
  EXPECT_FALSE(name.ShowsHint());
  EXPECT_FALSE(draws());
  // Clearing the text brings the hint back, so the hint depends on the present text and not on
  // whether the field was ever filled.
  name.SetText(MString());
  EXPECT_TRUE(draws());
}

// --- answers ---------------------------------------------------------------------------------------

TEST_F(NoteWindowTest, OkWithEveryFieldEmptyAnswersOk) {
  MNoteWindow note(nullptr, MString("note"), MString(), MContentRef());
  During<MNoteWindow>([](MNoteWindow& open) { open.buttons->okButton->Click(0, 0); });
  EXPECT_EQ(note.ShowModal(nullptr), uint32_t(MModalValue::Ok));
  MNoteWindowWithAttachement preset(MString("SendPreset"), MString());
  // Presses Enter without giving a field the focus first, whereas the test below puts the focus
  // into each field in turn.
  During<MNoteWindowWithAttachement>([](MNoteWindowWithAttachement& open) { Key(open, kEnter); });
  EXPECT_EQ(preset.ShowModal(nullptr), uint32_t(MModalValue::Ok));
}

TEST_F(NoteWindowTest, EnterInASingleLineFieldEndsWithOkAndInTheNoteInsertsALineBreak) {
  // The preset form's note is a single-line field, so Enter confirms there as well. The multi-line
  // note of the other window is treated separately below.
  for (const char* id : {"name", "email", "www", "note"}) {
    SCOPED_TRACE(id);
    MNoteWindowWithAttachement window(MString("SendPreset"), MString());
    During<MNoteWindowWithAttachement>([&](MNoteWindowWithAttachement& open) {
      FindChild(open, id)->SetFocus();
      Key(open, kEnter);
    });
    EXPECT_EQ(window.ShowModal(nullptr), uint32_t(MModalValue::Ok));
  }
  MNoteWindow email(nullptr, MString("note"), MString(), MContentRef());
  During<MNoteWindow>([](MNoteWindow& open) {
    open.email->SetFocus();
    Key(open, kEnter);
  });
  EXPECT_EQ(email.ShowModal(nullptr), uint32_t(MModalValue::Ok));

  MNoteWindow note(nullptr, MString("note"), MString(), MContentRef());
  bool stillOpen = false;
  During<MNoteWindow>([&](MNoteWindow& open) {
    open.text->SetFocus();
    Type(open, "a");
    Key(open, kEnter);
    Type(open, "b");
    // Read after Enter and one more letter, and before the click on OK, so it shows that Enter
    // left the window open without a result.
    stillOpen = open.flags.modal && open.modalResult == 0;
    open.buttons->okButton->Click(0, 0);
  });
  EXPECT_EQ(note.ShowModal(nullptr), uint32_t(MModalValue::Ok));
  EXPECT_TRUE(stillOpen);
  // The window object outlives its modal run, so its field can still be read. The line break
  // between the letters is what Enter inserted.
  EXPECT_EQ(Text(note.text->GetText()), "a\nb");
}

// --- what the user wrote is kept ------------------------------------------------------------------

TEST_F(NoteWindowTest, EscapeAsksWhileTheNoteHoldsTextAndNoByDefaultKeepsIt) {
  Answers answers(*system);
  MNoteWindow note(nullptr, MString("note"), MString(), MContentRef());
  bool openAfterNo = false;
  std::string kept;
  // Escape opens the question from within this step, so the call to Key returns only when the
  // question has been answered. The lines after it therefore see the state the answer left behind.
  answers.Window<MNoteWindow>([&](MNoteWindow& open) {
    open.text->SetText(MString("The knob jumps."));
    Key(open, kEscape);  // answered with the default button
    openAfterNo = open.flags.modal && open.modalResult == 0;
    kept = Text(open.text->GetText());
    Key(open, kEscape);  // answered Yes
  });
  // The replies are used in the order they are queued: -1 takes the default button, which keeps
  // the note, and 0 takes the first button, Yes, which discards it.
  answers.Button(-1);
  answers.Button(0);
  answers.Start();
  EXPECT_EQ(note.ShowModal(nullptr), uint32_t(MModalValue::Cancel));
  EXPECT_TRUE(openAfterNo);
  EXPECT_EQ(kept, "The knob jumps.");
  EXPECT_EQ(answers.seen, (std::vector<std::string>{"Are you sure you want to discard your note?",
                                                    "Are you sure you want to discard your note?"}));
  // An empty note closes without a question.
  MNoteWindow empty(nullptr, MString("note"), MString(), MContentRef());
  answers.seen.clear();
  // No button reply is queued, since no question may appear. The list of seen questions was
  // cleared above, so it must still be empty at the end.
  answers.Window<MNoteWindow>([&](MNoteWindow& open) { Key(open, kEscape); });
  EXPECT_EQ(empty.ShowModal(nullptr), uint32_t(MModalValue::Cancel));
  EXPECT_TRUE(answers.seen.empty());
  // Takes the hook off the window system before answers, a local of this test, goes out of scope.
  system->beforeModalLoop = nullptr;
}

TEST_F(NoteWindowTest, AFailedSendBringsTheWindowBackWithItsText) {
  Answers answers(*system);
  MNoteWindow note(nullptr, MString("note"), MString(), MContentRef());
  int32_t sends = 0;
  // Fails the first time and succeeds from the second on: the first call raises sends to 1, which
  // is not above 1, and the second raises it to 2.
  note.send = [&] { return ++sends > 1; };
  std::string shownAgain;
  answers.Window<MNoteWindow>([&](MNoteWindow& open) {
    open.text->SetText(MString("The knob jumps."));
    open.buttons->okButton->Click(0, 0);
  });
  // One ShowModal call needs two steps here, because the failed send makes the window appear a
  // second time within the same call.
  answers.Window<MNoteWindow>([&](MNoteWindow& open) {
    shownAgain = Text(open.text->GetText());
    open.buttons->okButton->Click(0, 0);
  });
  answers.Start();
  EXPECT_EQ(note.ShowModal(nullptr), uint32_t(MModalValue::Ok));
  EXPECT_EQ(sends, 2);
  EXPECT_EQ(shownAgain, "The knob jumps.");
  // Cancel sends nothing.
  MNoteWindow cancelled(nullptr, MString("note"), MString(), MContentRef());
  // Would raise sends to 3 if Cancel called it, so the unchanged 2 below proves that it did not.
  cancelled.send = [&] { return ++sends > 0; };
  answers.Window<MNoteWindow>([&](MNoteWindow& open) { open.buttons->cancelButton->Click(0, 0); });
  EXPECT_EQ(cancelled.ShowModal(nullptr), uint32_t(MModalValue::Cancel));
  EXPECT_EQ(sends, 2);
  system->beforeModalLoop = nullptr;
}

// --- what comes back -----------------------------------------------------------------------------------

TEST_F(NoteWindowTest, AfterOkTheNextNoteWindowShowsTheEmailAgainAndAnEmptyNote) {
  {
    // The block destroys the first window before the second is built, so the e-mail cannot come
    // from a window that still exists; it has to come from stored state.
    MNoteWindow first(nullptr, MString("note"), MString(), MContentRef());
    During<MNoteWindow>([](MNoteWindow& open) {
      open.email->SetText(MString("ann@example.org"));
      open.text->SetText(MString("The knob jumps."));
      open.buttons->okButton->Click(0, 0);
    });
    ASSERT_EQ(first.ShowModal(nullptr), uint32_t(MModalValue::Ok));
    EXPECT_EQ(Text(first.text->GetText()), "The knob jumps.");
  }
  // The text is still in the closed window, as checked above, but must not have reached the files
  // in which state is kept.
  EXPECT_EQ(AllStateFiles().find("The knob jumps."), std::string::npos);
  MNoteWindow second(nullptr, MString("note"), MString(), MContentRef());
  // Both start with a marker, since an empty note is the expected result: starting empty, the note
  // check would pass even if the step never ran.
  std::string email = "(not shown)", note = "(not shown)";
  During<MNoteWindow>([&](MNoteWindow& open) {
    email = Text(open.email->GetText());
    note = Text(open.text->GetText());
    Key(open, kEscape);
  });
  second.ShowModal(nullptr);
  EXPECT_EQ(email, "ann@example.org");
  EXPECT_EQ(note, "");
}

TEST_F(NoteWindowTest, AfterOkTheNextPresetFormShowsAllFourTextsAndAfterAnyOtherCloseWhatTheLastOkLeft) {
  // Puts a tag in front of each text, so that a later look at the fields or the state files tells
  // which run wrote them.
  const auto fill = [](MNoteWindowWithAttachement& open, const char* tag) {
    open.name->SetText(MString(tag) + MString(" name"));
    open.email->SetText(MString(tag) + MString(" mail"));
    open.www->SetText(MString(tag) + MString(" www"));
    open.note->SetText(MString(tag) + MString(" note"));
  };
  // Opens a new form, collects the four texts in a fixed order and leaves with Escape, so that
  // looking at the stored texts does not store them again.
  const auto shown = [this]() {
    MNoteWindowWithAttachement window(MString("SendPreset"), MString());
    std::vector<std::string> texts;
    During<MNoteWindowWithAttachement>([&](MNoteWindowWithAttachement& open) {
      for (MEdit* field : {static_cast<MEdit*>(open.name), static_cast<MEdit*>(open.email),
                           static_cast<MEdit*>(open.www), static_cast<MEdit*>(open.note)})
        texts.push_back(Text(field->GetText()));
      Key(open, kEscape);
    });
    window.ShowModal(nullptr);
    return texts;
  };
  {
    MNoteWindowWithAttachement window(MString("SendPreset"), MString());
    During<MNoteWindowWithAttachement>([&](MNoteWindowWithAttachement& open) {
      fill(open, "ok");
      Key(open, kEnter);
    });
    ASSERT_EQ(window.ShowModal(nullptr), uint32_t(MModalValue::Ok));
  }
  const std::vector<std::string> confirmed = {"ok name", "ok mail", "ok www", "ok note"};
  EXPECT_EQ(shown(), confirmed);
  // The third word has no branch of its own in Close and so presses the window's close button.
  for (const char* how : {"Cancel", "Escape", "close control"}) {
    SCOPED_TRACE(how);
    {
      MNoteWindowWithAttachement window(MString("SendPreset"), MString());
      During<MNoteWindowWithAttachement>([&](MNoteWindowWithAttachement& open) {
        // All four fields are overwritten before the window is dismissed, so a single field saved
        // by mistake would show up in the comparison below.
        fill(open, "dropped");
        Close(open, how);
      });
      EXPECT_EQ(window.ShowModal(nullptr), uint32_t(MModalValue::Cancel));
    }
    // Compared after each way of closing, so the texts of the one accepted form have to survive
    // all three dismissals.
    EXPECT_EQ(shown(), confirmed);
    EXPECT_EQ(AllStateFiles().find("dropped"), std::string::npos);
  }
}

}  // namespace
}  // namespace vellisant::test
