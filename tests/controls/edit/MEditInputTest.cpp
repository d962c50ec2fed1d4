/*
 * Sends made-up key, character, mouse and wheel events straight to an edit's HandleEvent and
 * checks caret, selection, text, clipboard and notifications. The helpers fill one event each and
 * pass on the result, where true means the edit consumed it and false lets it go on to others.
 * Since the window's own dispatch is bypassed, state it would track, such as a pressed button, is
 * set by hand. Clipboard and dialogs are shared by the whole process, so tests fill the clipboard
 * before relying on it and put back what they replace.
 */
#include "EditFixture.h"
#include "controls/core/MControlDialogs.h"
#include "streams/xml/MClipboard.h"

#include <gtest/gtest.h>

using namespace vellisant::test;

namespace {

constexpr uint32_t kCtrl = 16;
constexpr uint32_t kShift = 64;
enum Key : uint32_t {
  kBackspace = 8,
  kTab = 9,
  kEnter = 13,
  kSpace = 32,
  kPageUp = 33,
  kPageDown = 34,
  kEnd = 35,
  kHome = 36,
  kLeft = 37,
  kUp = 38,
  kRight = 39,
  kDown = 40,
  kDelete = 46,
};

// Answers dialogs without showing them and keeps the error texts, so a test can count them.
class Errors : public MControlDialogs {
 public:
  void ShowHelpWindow(MControl&) override {}
  bool AskYesNo(MControl*, const MString&, const MString&) override { return true; }
  void ShowError(MControl*, const MString&, const MString& message) override { messages.push_back(message); }
  bool EnterText(MControl*, const MString&, const MString&, MString&) override { return false; }
  std::vector<MString> messages;
};

class EditInputTest : public EditTest {
 protected:
  EditInputTest() { SetControlDialogs(&errors); }
  // Uninstalled before the errors member is destroyed. The base destructor runs later still, so
  // events pending at that point find no dialogs set.
  ~EditInputTest() override { SetControlDialogs(nullptr); }

  static bool Key(MEdit& edit, uint32_t key, uint32_t modifiers = 0, uint32_t type = kInputKeyDown) {
    MInputEvent event;
    event.type = type;
    event.key = key;
    event.modifiers = modifiers;
    return edit.HandleEvent(event);
  }
  static void Type(MEdit& edit, const char16_t* characters) {
    for (; *characters; ++characters) {
      MInputEvent event;
      event.type = kInputCharacter;
      event.character = *characters;
      // Characters that are not inserted must be consumed as well, whether the filter, the maximum
      // length or the read-only state rejects them.
      EXPECT_TRUE(edit.HandleEvent(event));
    }
  }
  static bool Mouse(MEdit& edit, uint32_t type, int32_t x, int32_t y, uint32_t modifiers = 0) {
    MInputEvent event;
    event.type = type;
    // Tests give positions relative to the edit; the event carries window coordinates.
    event.x = x + edit.windowPosition.x;
    event.y = y + edit.windowPosition.y;
    event.modifiers = modifiers;
    return edit.HandleEvent(event);
  }
  static void PutOnClipboard(const char* utf8) {
    // The extra byte carries the terminating zero along with the text.
    MSharedBuffer* buffer = MSharedBuffer::Create(uint32_t(strlen(utf8) + 1));
    memcpy(buffer->GetData(), utf8, strlen(utf8) + 1);
    MClipboard::SetData(13, buffer);
    buffer->Release();
  }
  static MString Clipboard() { return MClipboard::GetText(); }

  Errors errors;
};

// --- keys -------------------------------------------------------------------------------------------

TEST_F(EditInputTest, BackspaceAtTheStartAndDeleteAtTheEndChangeNothingButNotify) {
  MEdit& edit = Single("abc");
  NotifyCounter counter;
  edit.changed.AddHandler(&counter, &NotifyCounter::OnNotify);
  EXPECT_TRUE(Key(edit, kBackspace));
  edit.SetCursorPos(3);
  EXPECT_TRUE(Key(edit, kDelete));
  EXPECT_EQ(Text(edit), "abc");
  Deliver();
  EXPECT_EQ(counter.count, 2);
  // The caret is still at 3, so this removes the "c"; Delete at 0 then removes the "a", which
  // leaves "b".
  EXPECT_TRUE(Key(edit, kBackspace));
  edit.SetCursorPos(0);
  EXPECT_TRUE(Key(edit, kDelete));
  EXPECT_EQ(Text(edit), "b");
}

TEST_F(EditInputTest, LeftAndRightWithASelectionGoToItsEnds) {
  MEdit& edit = Single("abcdef");
  edit.SetCursorPos(4);
  edit.SetSelection(1, 4);
  // Left goes to the smaller end, 1, and not one step back from the caret to 3.
  Key(edit, kLeft);
  EXPECT_EQ(edit.caret, 1);
  EXPECT_FALSE(edit.HasSelection());
  edit.SetCursorPos(1);
  // The selection now runs backwards, from 4 to 1, and Right must still go to the larger end.
  edit.SetSelection(4, 1);
  Key(edit, kRight);
  EXPECT_EQ(edit.caret, 4);
  // With no selection left, Shift starts one at the old caret, 4, and extends it to the new one,
  // 5.
  Key(edit, kRight, kShift);
  EXPECT_EQ(edit.caret, 5);
  EXPECT_EQ(edit.selectionAnchor, 4);
  EXPECT_EQ(edit.selectionEnd, 5);
}

TEST_F(EditInputTest, UpOnTheFirstAndDownOnTheLastLineLeaveCaretAndSelection) {
  MEdit& edit = Multi("abc\ndef", false);
  edit.SetCursorPos(1);
  // Caret and selection are set independently here, so a move that collapsed the selection or
  // shifted the caret would show.
  edit.SetSelection(0, 2);
  EXPECT_TRUE(Key(edit, kUp));
  EXPECT_EQ(edit.caret, 1);
  EXPECT_EQ(edit.selectionEnd, 2);
  edit.SetCursorPos(5);
  EXPECT_TRUE(Key(edit, kDown));
  EXPECT_EQ(edit.caret, 5);
  EXPECT_EQ(edit.selectionEnd, 2);
}

TEST_F(EditInputTest, VerticalMovesKeepThePixelColumn) {
  style->font.SetAdvance(u'W', 25);
  MEdit& edit = Multi("abcd\nWWx\nab\n0\n1\n2\n3\n4", false);
  // Line feeds count as positions, so the lines start at 0, 5 and 9. From x = 30 the caret goes
  // behind one "W" of 25, at 5 + 1, because two would need 50.
  edit.SetCursorPos(3);  // x = 30
  Key(edit, kDown);
  EXPECT_EQ(edit.caret, 5 + 1);  // "W" fits into 30, "WW" does not
  Key(edit, kDown, kShift);
  EXPECT_EQ(edit.caret, 9 + 2);  // "ab" fits into 25
  EXPECT_EQ(edit.selectionEnd, 11);
  Key(edit, kPageDown);
  EXPECT_EQ(edit.GetCaretLine(), 2 + edit.visibleLineCount);
  Key(edit, kPageUp);
  EXPECT_EQ(edit.GetCaretLine(), 2);
  Key(edit, kEnd);
  EXPECT_EQ(edit.caret, 11);
  Key(edit, kHome);
  EXPECT_EQ(edit.caret, 9);
}

TEST_F(EditInputTest, ASingleLineGivesUpAndDownToFocusMovesAndHomeEndToTheTextEnds) {
  MEdit& edit = Single("abc");
  auto* next = new Probe(&window, MString("next"), 20, 20);
  // Laid out again because the second control was added after the edit's own layout.
  Lay();
  edit.SetFocus();
  EXPECT_TRUE(Key(edit, kDown));
  EXPECT_EQ(window.focusedControl, next);
  // Focus has moved on, but Key calls the edit directly, so it still reacts.
  Key(edit, kEnd);
  EXPECT_EQ(edit.caret, 3);
  Key(edit, kHome);
  EXPECT_EQ(edit.caret, 0);
}

TEST_F(EditInputTest, ReadOnlySelectsAllButKeepsItsText) {
  MEdit& edit = Single("abc");
  edit.SetReadOnly(true);
  EXPECT_TRUE(Key(edit, 'A', kCtrl));
  EXPECT_EQ(edit.selectionAnchor, 0);
  EXPECT_EQ(edit.selectionEnd, 3);
  EXPECT_EQ(edit.caret, 3);
  // Everything is still selected, so a paste, Delete, Backspace or typed character that got
  // through would visibly change the text.
  PutOnClipboard("xyz");
  Key(edit, 'V', kCtrl);
  Key(edit, kDelete);
  Key(edit, kBackspace);
  Type(edit, u"q");
  EXPECT_EQ(Text(edit), "abc");
}

TEST_F(EditInputTest, CtrlTabInsertsATabAndEnterALineFeedInAMultiLineEdit) {
  MEdit& edit = Multi("", true);
  EXPECT_TRUE(Key(edit, kTab, kCtrl));
  EXPECT_TRUE(Key(edit, kEnter));
  EXPECT_EQ(edit.GetText(), MString(u"\t\n"));
  // The text ends in a line feed, which opens a second, empty line.
  EXPECT_EQ(Lines(edit).size(), 2u);
}

TEST_F(EditInputTest, SingleLineEnterPostsTheEnterEventOrGoesOn) {
  MEdit& edit = Single("abc");
  // Without a handler neither press nor release is consumed, so something else can react to Enter.
  // With one attached both are, yet the pair yields a single event.
  EXPECT_FALSE(Key(edit, kEnter));
  EXPECT_FALSE(Key(edit, kEnter, 0, kInputKeyUp));
  NotifyCounter counter;
  edit.enterPressed.AddHandler(&counter, &NotifyCounter::OnNotify);
  EXPECT_TRUE(Key(edit, kEnter));
  EXPECT_TRUE(Key(edit, kEnter, 0, kInputKeyUp));
  Deliver();
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(Text(edit), "abc");
}

TEST_F(EditInputTest, TypedCharactersPassTheFilterAndTheMaximumLength) {
  MEdit& edit = Single();
  // The key press is consumed but inserts nothing; the space comes from the character event, or
  // the text would begin with two.
  EXPECT_TRUE(Key(edit, kSpace));
  Type(edit, u" a\x01");
  EXPECT_EQ(Text(edit), " a");
  edit.SetCharFilter(&MCharFilter::IntegerFilter::Instance());
  // The filter judges characters singly: "1" and "-" pass, even in this order, while "x" and "."
  // are dropped. That makes four characters, so the later "2" finds no room.
  Type(edit, u"1x-.");
  EXPECT_EQ(Text(edit), " a1-");
  edit.SetMaxLength(4);
  Type(edit, u"2");
  EXPECT_EQ(Text(edit), " a1-");
}

TEST_F(EditInputTest, LettersAndDigitsAreHandledQuietlyOtherKeysGoOn) {
  MEdit& edit = Single("abc");
  EXPECT_TRUE(Key(edit, 'Q'));
  EXPECT_TRUE(Key(edit, '7', 0, kInputKeyUp));
  EXPECT_FALSE(Key(edit, 112));  // F1
  edit.SetReadOnly(true);
  // A read-only edit lets the letter key go on, although it still consumes character events.
  EXPECT_FALSE(Key(edit, 'Q'));
}

// --- mouse --------------------------------------------------------------------------------------------

TEST_F(EditInputTest, ClickPlacesTheCaretAndDragSelects) {
  MEdit& edit = Multi("abcdef\nghij", false);
  // Characters are 10 wide, so x = 25 lies inside the third one and the caret goes in front of it,
  // to 2.
  EXPECT_TRUE(Mouse(edit, kInputLeftDown, 25, 3));
  EXPECT_EQ(edit.caret, 2);
  EXPECT_FALSE(edit.HasSelection());
  edit.flags.leftPressed = true;
  // y = 13 is the second line, which starts at 7, and x = 15 adds 1, giving 8. The anchor stays
  // where the button went down.
  EXPECT_TRUE(Mouse(edit, kInputMove, 15, 13));
  EXPECT_EQ(edit.caret, 8);
  EXPECT_EQ(edit.selectionAnchor, 2);
  EXPECT_EQ(edit.selectionEnd, 8);
  edit.flags.leftPressed = false;
  // Shift keeps the anchor at 2 and moves only the end, so the selection shrinks from 8 to 4.
  Mouse(edit, kInputLeftDown, 45, 3, kShift);
  EXPECT_EQ(edit.selectionAnchor, 2);
  EXPECT_EQ(edit.selectionEnd, 4);
}

TEST_F(EditInputTest, DoubleClickSelectsTheWordOfAsciiLettersAndDigits) {
  struct Case {
    const char16_t* text;
    int32_t x;
    int32_t anchor, end;
  };
  MEdit& edit = Single("", 300);
  // The word grows both ways from the clicked position while it meets ASCII letters or digits. In
  // the third text it stops before the accented letter at 3. In the last, x = 45 hits an accented
  // letter at 4, so nothing is added to the right and only the "t" before it, 3 to 4, is selected.
  for (const Case& c : {Case{u"one,two", 55, 4, 7}, Case{u"one,two", 15, 0, 3}, Case{u"caf\u00e9 x1", 15, 0, 3},
                        Case{u"a \u00e9t\u00e9", 45, 3, 4}}) {
    edit.SetText(MString(c.text));
    EXPECT_TRUE(Mouse(edit, kInputLeftDoubleClick, c.x, 5));
    EXPECT_EQ(edit.selectionAnchor, c.anchor) << c.x;
    EXPECT_EQ(edit.selectionEnd, c.end) << c.x;
  }
}

TEST_F(EditInputTest, TheWheelScrollsAMultiLineEdit) {
  MEdit& edit = Multi("0\n1\n2\n3\n4\n5\n6\n7", true);
  MInputEvent wheel;
  wheel.type = kInputWheel;
  wheel.wheelDelta = -240;
  EXPECT_TRUE(edit.HandleEvent(wheel));
  Deliver();
  EXPECT_EQ(edit.firstLine, 2);
}

// --- clipboard ----------------------------------------------------------------------------------------

TEST_F(EditInputTest, CopyPutsTheSelectionOnTheClipboardButNotWhenMasked) {
  MEdit& edit = Single("h\u00e9llo");
  // Set again from UTF-16 so that the accented letter is surely one character and 0 to 3 covers
  // three letters.
  edit.SetText(MString(u"h\u00e9llo"));
  edit.SetSelection(0, 3);
  EXPECT_TRUE(Key(edit, 'C', kCtrl));
  EXPECT_EQ(Clipboard(), MString(u"h\u00e9l"));
  // A known text is put there first, so a copy from the masked edit by key or by menu would be
  // noticed.
  PutOnClipboard("kept");
  edit.maskChar = u'*';
  Key(edit, 'C', kCtrl);
  edit.OnContextMenuChosen(0);
  EXPECT_EQ(Clipboard(), MString("kept"));
}

TEST_F(EditInputTest, PasteTable) {
  struct Case {
    const char* name;
    bool multiLine;
    const MCharFilter::Interface* filter;
    const char* clip;
    const char16_t* result;
  };
  // A single-line edit turns line feed and tab into spaces, while the multi-line one keeps the
  // line feed. The integer filter removes characters rather than refusing the whole paste:
  // "-1.5e3" loses "." and "e" and becomes "-153".
  for (const Case& c : {Case{"line feed kept", true, nullptr, "a\nb", u"a\nb"},
                        Case{"line feed and tab become spaces", false, nullptr, "a\nb\tc", u"a b c"},
                        Case{"integer filter", false, &MCharFilter::IntegerFilter::Instance(), "-1.5e3", u"-153"},
                        Case{"utf-8", false, nullptr, "\xc3\xa9t\xc3\xa9", u"\u00e9t\u00e9"}}) {
    auto* edit = c.multiLine ? static_cast<MEdit*>(new MMultiLineEdit(&window, MString("p"), MString(), false))
                             : new MEdit(&window, MString("p"), MString(), false);
    edit->size = {112, 50};
    Lay();
    edit->SetCharFilter(c.filter);
    PutOnClipboard(c.clip);
    Key(*edit, 'V', kCtrl);
    EXPECT_EQ(edit->GetText(), MString(c.result)) << c.name;
    EXPECT_EQ(edit->caret, edit->GetText().GetLength()) << c.name;
    delete edit;
  }
}

TEST_F(EditInputTest, PasteAtTheMaximumLengthStillDeletesTheSelectionAndNotifies) {
  MEdit& edit = Single("abcd");
  edit.SetMaxLength(4);
  PutOnClipboard("xyz");
  NotifyCounter counter;
  edit.changed.AddHandler(&counter, &NotifyCounter::OnNotify);
  // The text already has four characters and nothing is selected, so this paste changes nothing
  // and does not notify.
  Key(edit, 'V', kCtrl);
  EXPECT_EQ(Text(edit), "abcd");
  edit.SetSelection(1, 3);
  // Removing "bc" frees two places, so only "xy" of "xyz" goes in between "a" and "d".
  Key(edit, 'V', kCtrl);
  EXPECT_EQ(Text(edit), "axyd");
  Deliver();
  EXPECT_EQ(counter.count, 1);
  // A text longer than the maximum (set by the program) loses the
  // selection, and nothing is pasted.
  edit.SetText(MString("abcdef"));
  // Written to the field directly, which leaves the six characters in place. Deleting one still
  // leaves five against a maximum of three, yet the deletion notifies.
  edit.maxLength = 3;
  edit.SetSelection(0, 1);
  Key(edit, 'V', kCtrl);
  EXPECT_EQ(Text(edit), "bcdef");
  Deliver();
  EXPECT_EQ(counter.count, 2);
}

TEST_F(EditInputTest, PasteOfAnEmptyClipboardShowsNoError) {
  MEdit& edit = Single("ab");
  // The provider is global and the replacement is a local object, so the saved one must be back
  // before the test ends.
  MClipboard::Provider* saved = MClipboard::GetProvider();
  MMemoryClipboard empty;
  MClipboard::SetProvider(&empty);
  Key(edit, 'V', kCtrl);
  MClipboard::SetProvider(nullptr);
  // Here there is no provider at all. Of the two pastes only this one reports an error, hence one
  // message.
  Key(edit, 'V', kCtrl);
  MClipboard::SetProvider(saved);
  EXPECT_EQ(Text(edit), "ab");
  ASSERT_EQ(errors.messages.size(), 1u);
}

// --- context menu -------------------------------------------------------------------------------------

TEST_F(EditInputTest, ContextMenuEntriesFollowTheState) {
  MEdit& edit = Single("");
  struct Case {
    const char* text;
    bool selection, readOnly, masked;
    bool copy, paste, cut, clear;
  };
  // Copy needs a selection and no mask, paste needs a writable edit, and cut and clear need both a
  // selection and a writable edit in these rows. A mask turns off copy alone.
  for (const Case& c : {Case{"", false, false, false, false, true, false, false},
                        Case{"ab", true, false, false, true, true, true, true},
                        Case{"ab", true, true, false, true, false, false, false},
                        Case{"ab", true, false, true, false, true, true, true}}) {
    edit.SetText(MString(c.text));
    edit.SetReadOnly(c.readOnly);
    edit.maskChar = c.masked ? u'*' : 0;
    if (c.selection) edit.SetSelection(0, 1);
    MEdit::MenuEntry entries[MEdit::kMenuEntries];
    edit.GetContextMenuEntries(entries);
    EXPECT_EQ(std::string(entries[0].caption), "Copy");
    EXPECT_EQ(int32_t(entries[1].icon), 37);
    EXPECT_EQ(entries[2].value, 2);
    EXPECT_EQ((std::vector<bool>{entries[0].enabled, entries[1].enabled, entries[2].enabled, entries[3].enabled}),
              (std::vector<bool>{c.copy, c.paste, c.cut, c.clear}))
        << c.text << c.selection << c.readOnly << c.masked;
  }
}

TEST_F(EditInputTest, CutCopiesAndRemovesClearEmptiesWithoutASelection) {
  MEdit& edit = Single("abcd");
  NotifyCounter counter;
  edit.changed.AddHandler(&counter, &NotifyCounter::OnNotify);
  edit.SetSelection(1, 3);
  // The argument is the entry's value: 0 copy, 1 paste, 2 cut, 3 clear.
  edit.OnContextMenuChosen(2);
  EXPECT_EQ(Text(edit), "ad");
  EXPECT_EQ(Clipboard(), MString("bc"));
  edit.OnContextMenuChosen(3);
  EXPECT_EQ(Text(edit), "");
  // A negative choice changes nothing and does not notify, so the count stays at two: one for the
  // cut, one for the clear.
  edit.OnContextMenuChosen(-1);
  Deliver();
  EXPECT_EQ(counter.count, 2);
}

TEST_F(EditInputTest, TheContextMenuIsHandedToTheInstalledMenu) {
  MEdit& edit = Single("ab");
  // Static so that the lambda can reach it without a capture; set to zero separately because the
  // initializer runs only once per process.
  static int32_t shown = 0;
  shown = 0;
  MEdit::contextMenuHook = [](MEdit&, const MEdit::MenuEntry*, int32_t count) { shown = count; };
  EXPECT_TRUE(Mouse(edit, kInputRightUp, 5, 5));
  // The hook is shared by all edits, so it is removed before other tests run.
  MEdit::contextMenuHook = nullptr;
  EXPECT_EQ(shown, 4);
}

}  // namespace
