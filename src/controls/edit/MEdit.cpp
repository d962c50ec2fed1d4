/*
 * Holds a text as one string, with caret, anchor and selection end as character indices, and lays
 * it out, scrolls and draws it as one line or many. Edits change the string, then UpdateTextLines
 * rebuilds the line table and UpdateScrollBars brings bars and scroll fields into agreement. The
 * horizontal offset counts characters in a one-line edit and pixels in a multi-line one. Methods
 * call each other while holding the control's lock, so it is taken again on the same thread. The
 * on-screen keyboard works on a separate edit whose state is copied there and back.
 */
#include "controls/edit/MEdit.h"

#include "controls/arrange/MScrollBar.h"
#include "controls/buttons/MButton.h"
#include "controls/core/MControlWindowBridge.h"
#include "controls/edit/MKeyboardControl.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MStyle.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/MWindowSystem.h"
#include "windowing/layout/MLayout.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

// Each tick flips the caret, so a full on and off cycle takes 400 ms.
constexpr int32_t kBlinkMs = 200;
// Text flags: single line, centred vertically; 1 centres horizontally.
constexpr uint8_t kSingleLineFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr uint8_t kTopLineFlags = MTextLayout::kSingleLine;
constexpr uint8_t kCentreFlag = MTextLayout::kCentre;
// Characters handed to the wrap count at once; doubled while a scan runs
// to the end of the piece (a whole text would be copied for every line).
constexpr int32_t kWrapPiece = 256;

// A missing attribute leaves value as it was, so callers can preload a default. GetAttribute takes
// no name: it reads the attribute HasAttribute has just found, so the two calls must stay
// together.
bool ReadNumber(MXMLItem& item, const char* name, int32_t& value) {
  if (!item.HasAttribute(MString(name))) return false;
  value = MLayout::ReadInteger(item.GetAttribute());
  return true;
}

// Both edges belong to the rectangle: left 10 and right 19 give 10.
int32_t RectWidth(const MRect& r) { return r.right - r.left + 1; }

// An interval of 0 stops the timer. Without a window system the request is dropped.
void SetControlTimer(MControlBase& control, int32_t interval) {
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->SetTimer(control, interval);
}

}  // namespace

// --- construction ---------------------------------------------------------------------------------

MEdit::MEdit(MControl* parent, const MString& id, const MString& text_, bool keyboardButton)
    : MControl(parent, id), text(text_) {
  controlType = MControlType::Edit;
  // A one-line edit has both bars too, because UpdateScrollBars uses them without a null check.
  // They start hidden and are shown once the edit is multi-line.
  verticalScrollBar = new MScrollBar(this, MString("VScrollBar"), 2, 0, 100, 0, 10, 1);
  horizontalScrollBar = new MScrollBar(this, MString("HScrollBar"), 1, 0, 100, 0, 10, 1);
  verticalScrollBar->SetVisible(false);
  horizontalScrollBar->SetVisible(false);
  verticalScrollBar->changed.AddHandler(this, &MEdit::OnScrollBarChange);
  horizontalScrollBar->changed.AddHandler(this, &MEdit::OnScrollBarChange);
  (new MLayoutRight(this))->AppendControl(*verticalScrollBar);
  (new MLayoutBottom(this))->AppendControl(*horizontalScrollBar);
  flags.pressedLook = true;
  layoutRatio.y = 0;
  ResetSizeFromStyle();
  // The edit inside the keyboard window is built without the button, so keyButton can be null and
  // must be tested before use.
  if (!keyboardButton) return;
  MKeyboardControl::LoadIcon(keyIcon, "KeyboardKey");
  keyButton = new MButton(this, MString("Key"), MContentRef::FromBitmapObject(&keyIcon, 0, 0),
                          MButton::Handler::Make(this, &MEdit::OnKeyButton));
  keyButton->controlType = MControlType::Button;
  keyButton->flags.tabstop = false;
  (new MLayoutRight(this))->AppendControl(*keyButton);
}

MEdit::~MEdit() {
  // A keyboard window closing now has nothing to hand back.
  keyboardEdit = nullptr;
  if (keyboardWindowOwned) delete keyboardWindow;
  if (contextMenuOwned) delete contextMenu;
  // The key button shows keyIcon, a member: it goes before the mask does,
  // unless the parent's DeleteChildren, which deletes a child's children
  // first, has already deleted it.
  if (keyButton) {
    // The search compares addresses only, since keyButton may already be deleted and must not be
    // dereferenced. The break leaves the loop before the list is touched again after the delete.
    for (MControlBase* child : children) {
      if (child != keyButton) continue;
      delete keyButton;
      break;
    }
    keyButton = nullptr;
  }
}

MMultiLineEdit::MMultiLineEdit(MControl* parent, const MString& id, const MString& text_, bool keyboardButton)
    : MEdit(parent, id, text_, keyboardButton) {
  SetMultiLine(true);
  layoutRatio.y = 100;
}

void MEdit::OnKeyButton(MOnClickParams&) { ShowKeyboard(); }

void MEdit::ShowKeyboard() {
  // Cleared before the old window is deleted, so that a closing notice from it finds no edit to
  // copy from in OnKeyboardClosed.
  keyboardEdit = nullptr;
  auto* keyboard = new MKeyboardControl(nullptr, MString("Keyboard"), charFilter, editFlags.multiLine);
  if (keyboardWindowOwned) delete keyboardWindow;
  keyboardWindow = keyboard;
  keyboardWindowOwned = true;
  auto* copy = new MEdit(keyboard, MString("Edit"), MString(), false);
  CopyStateFrom(*this, *copy);
  // Without a selection to work on, typing goes on after the text, where
  // Backspace takes its last character.
  if (copy->selectionEnd < 0) copy->SetCursorPos(copy->GetText().GetLength());
  // Return in a one-line copy closes the keyboard, which hands the text over.
  if (!copy->editFlags.multiLine) copy->enterPressed.AddHandler(this, &MEdit::OnKeyboardEnter);
  keyboardEdit = copy;
  keyboard->topLayout->AppendControl(*copy);
  keyboard->edit = copy;
  auto* close = new MButton(keyboard, MString("Close"), MButton::kClose);
  close->flags.tabstop = false;
  keyboard->bottomLayout->AppendControl(*close);
  keyboard->InitAsWindow(GetRootControl(), MString("Keyboard"), false, {0, 0}, {0, 0});
  keyboard->Update();
  keyboard->flags.autosavestate = false;
  keyboard->coreFlags.closeWhenDeactivated = true;
  keyboard->flags.movetoscreencenter = false;
  keyboard->flags.moveByCaption = false;
  // The size must be settled before the window is placed, since PlaceOver works with
  // keyboard->size. The rectangle handed to it has inclusive edges: a control 50 wide at x 100
  // covers 100 to 149.
  keyboard->DetectMinimalSize();
  keyboard->flags.autodetectminimalsize = false;
  const Point at = GetScreenPosition();
  MRect work;
  GetMonitorWorkArea(work, this);
  keyboard->SetWindowRect(
      MKeyboardControl::PlaceOver({at.x, at.y, at.x + size.x - 1, at.y + size.y - 1}, keyboard->size, work));
  copy->SetFocus();
  keyboard->closed.AddHandler(this, &MEdit::OnKeyboardClosed);
  keyboard->ShowModeless(this);
}

// Used in both directions: into the keyboard's edit when it opens and back when it closes. The
// text goes first, because SetText clamps the caret and drops the selection, which would undo the
// fields copied after it. The read-only flag is not carried over.
void MEdit::CopyStateFrom(MEdit& source, MEdit& target) {
  target.SetText(source.GetText());
  MEdit::EditFlags options;
  {
    MSynchronizationGuard guard(source.Lock(), kShared);
    // The options are only noted here and go through the setters below, so that the target's lines
    // and scroll bars follow the change.
    options = source.editFlags;
    MSynchronizationGuard targetGuard(target.Lock(), kExclusive);
    target.font = source.font;
    target.caret = source.caret;
    target.selectionAnchor = source.selectionAnchor;
    target.selectionEnd = source.selectionEnd;
    target.maxLength = source.maxLength;
    target.charFilter = source.charFilter;
    target.maskChar = source.maskChar;
    target.minimalClientSize = source.minimalClientSize;
    target.Invalidate();
  }
  target.SetMultiLine(options.multiLine);
  target.UpdateScrollBars();
  target.SetWrapLines(options.wrapLines);
  target.SetCenterText(options.centerText);
  MSynchronizationGuard guard(target.Lock(), kExclusive);
  target.editFlags.clipboard = options.clipboard;
}

void MEdit::OnKeyboardClosed(MOnNotifyParams&) {
  // Null when ShowKeyboard or the destructor has detached the keyboard. The modal result is not
  // looked at, so a closing that reaches this handler hands the text over whatever its cause.
  if (!keyboardEdit) return;
  CopyStateFrom(*keyboardEdit, *this);
  PostNotify();
  // The text comes over as typed here and confirmed: one line takes it as
  // its Enter does.
  if (!editFlags.multiLine && !editFlags.readOnly) enterPressed.Post(MOnNotifyParams{nullptr, this});
}

void MEdit::OnKeyboardEnter(MOnNotifyParams&) {
  // The cast gives null for a null keyboardWindow, and the open flag keeps a second Enter from
  // closing the window again. The copying is left to OnKeyboardClosed.
  if (auto* keyboard = dynamic_cast<MControl*>(keyboardWindow); keyboard != nullptr && keyboard->flags.open)
    keyboard->CloseWithResult(uint32_t(MModalValue::Ok));
}

// --- XML and state --------------------------------------------------------------------------------

void MEdit::SetWrapLines(bool on) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (editFlags.wrapLines == on) return;
  editFlags.wrapLines = on;
  // Before the first layout only the flag is stored; the lines are built by a later
  // UpdateTextLines, such as the one in UpdateStyle.
  if (!root->flags.laidOut) return;
  UpdateTextLines();
  Invalidate();
}

void MEdit::SetReadOnly(bool on) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  editFlags.readOnly = on;
  if (keyButton) keyButton->SetVisible(!on);
}

void MEdit::SetMultiLine(bool on) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (editFlags.multiLine != on) {
    editFlags.multiLine = on;
    if (root->flags.laidOut) {
      UpdateTextLines();
      Invalidate();
    }
  }
  // Runs even when the mode stays the same, so the bars' visibility agrees with it after the call.
  UpdateScrollBars();
}

void MEdit::SetCenterText(bool on) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (editFlags.centerText == on) return;
  editFlags.centerText = on;
  Invalidate();
}

// The order matters: SetText clamps the caret and clears the selection, so cursorpos and the
// selection attributes are applied after it and refer to the new text. With the text "hello" and a
// cursorpos of 9 the caret lands at 5.
void MEdit::LoadFromXML(MXMLItem& item) {
  MControl::LoadFromXML(item);
  int32_t value = 0;
  if (ReadNumber(item, "wraplines", value)) SetWrapLines(value != 0);
  if (ReadNumber(item, "readonly", value)) SetReadOnly(value != 0);
  if (ReadNumber(item, "multiline", value)) SetMultiLine(value != 0);
  if (ReadNumber(item, "centertext", value)) SetCenterText(value != 0);
  if (ReadNumber(item, "maxlength", value)) SetMaxLength(value);
  if (item.HasAttribute(MString("text"))) SetText(item.GetAttribute());
  if (ReadNumber(item, "cursorpos", value)) SetCursorPos(value);
  if (item.HasAttribute(MString("showchar"))) {
    const MString mask = item.GetAttribute();
    if (!mask.IsEmpty()) {
      MSynchronizationGuard guard(Lock(), kExclusive);
      maskChar = mask.GetChar(0);
      Invalidate();
    }
  }
  // Preloaded with the present ends, so one attribute alone changes just its own end.
  int32_t start = selectionAnchor, end = selectionEnd;
  const bool hasStart = ReadNumber(item, "selectionstart", start);
  const bool hasEnd = ReadNumber(item, "selectionend", end);
  if (hasStart || hasEnd) SetSelection(start, end);
  if (item.HasAttribute(MString("filter"))) {
    const MString name = item.GetAttribute().ToLowerCopy();
    if (name == MString("int")) {
      SetCharFilter(&MCharFilter::IntegerFilter::Instance());
    } else if (name == MString("float")) {
      SetCharFilter(&MCharFilter::FloatFilter::Instance());
    } else {
      // Any other name selects AllFilter; without the attribute the present filter stays.
      SetCharFilter(&MCharFilter::AllFilter::Instance());
    }
  }
}

void MEdit::CollectHelpItems(MXMLItem& help) {
  MSynchronizationGuard guard(Lock(), kShared);
  static const char* const kLines[] = {
      "<control>Shift+arrows/home/end</control> modifies selection.",
      "<control>Ctrl+C</control> copies selected text to clipboard.",
      "<control>Ctrl+V</control> pastes text from clipboard replacing selected text or inserting it into current "
      "cursor position.",
      "<control>Ctrl+A</control> selects the whole text.",
      "<control>Ctrl+Tab</control> inserts a tabulator character. This combination is provided because tab key alone "
      "moves keyboard focus to the next control.",
  };
  MControl::CollectHelpItems(help);
  AddKindHelp(help, "Edit",
              "Edit control provides standard way to specify any kind of text string. It can have limited length or "
              "limited set of allowed characters. ",
              kLines);
}

bool MEdit::SaveState(MXMLItem& item) {
  MControl::SaveState(item);
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (maskChar != 0) {
    // A masked text is not written out, and an attribute left from an earlier save is removed.
    // LoadState then finds none and keeps the text the edit has.
    item.RemoveAttribute(MString("text"));
  } else {
    item.SetAttribute(MString("text"), text);
  }
  return true;
}

void MEdit::LoadState(MXMLItem& item) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    MControl::LoadState(item);
    text = item.GetAttributeOrDefault(MString("text"), text);
    const int32_t limit = std::max(maxLength, 0);
    // The stored text may exceed the present limit, and caret and selection may belong to a longer
    // text held before, so all are cut back before the lines are rebuilt. A negative selectionEnd
    // means no selection and is left alone.
    if (text.GetLength() > limit) text = text.Mid(0, limit);
    const int32_t length = text.GetLength();
    caret = std::clamp(caret, 0, length);
    selectionAnchor = std::clamp(selectionAnchor, 0, length);
    if (selectionEnd >= 0) selectionEnd = std::min(selectionEnd, length);
    UpdateTextLines();
    Invalidate();
  }
  // Fired after the block, so handlers do not run under the exclusive hold taken there.
  firstCallback.Fire(MOnNotifyParams{nullptr, this});
}

// --- sizes, cursor, focus -------------------------------------------------------------------------

void MEdit::GetContentSize(int32_t&, int32_t& height) {
  MSynchronizationGuard guard(Lock(), kShared);
  // Only the height is answered. The width, and without a font the height too, keep the caller's
  // values.
  if (MFont* font = GetFont()) height = rows * font->GetLineHeight();
}

uint8_t MEdit::GetPlasticDirections() { return editFlags.multiLine ? 3 : 1; }

MStdCursor MEdit::GetCursor(int32_t, int32_t, MCursor*&) { return MStdCursor::IBeam; }

MFont* MEdit::GetFont() {
  MStyle* style = GetStyle();
  return style ? style->GetFont(font, this, GetDrawState()) : nullptr;
}

// Layout, hit testing, scrolling and drawing all get the text area here. A different area in one
// of them would put the caret or a click beside the text.
MRect& MEdit::GetTextRect(MRect& out, const MRect& rect) { return out = rect; }

void MEdit::UpdateStyle() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControl::UpdateStyle();
  // A new style can bring another font, which changes widths and line heights, so the lines are
  // measured again.
  UpdateTextLines();
}

void MEdit::ShowCaret() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  caretShown = true;
  Invalidate();
  flags.timerRunning = true;
  SetControlTimer(*this, kBlinkMs);
}

void MEdit::HideCaret() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  caretShown = false;
  Invalidate();
  if (!flags.timerRunning) return;
  flags.timerRunning = false;
  SetControlTimer(*this, 0);
}

void MEdit::OnTimer() {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    caretShown = !caretShown;
  }
  MRect whole{0, 0, GetCurrentWidth() - 1, GetCurrentHeight() - 1};
  // One blink repaints the whole control. The lock is already released here, because drawing takes
  // it itself.
  InvalidateRect(whole);
  UpdateWindowNow();
}

// --- text -----------------------------------------------------------------------------------------

MString MEdit::GetText() {
  MSynchronizationGuard guard(Lock(), kShared);
  return text;
}

MString MEdit::GetDisplayText() {
  MSynchronizationGuard guard(Lock(), kShared);
  if (editFlags.multiLine || maskChar == 0) return text;
  MString shown;
  const int32_t length = text.GetLength();
  // One mask character stands for each character of the text, so "abc" with the mask * is shown as
  // "***", and caret, selection and scroll indices fit both strings. A failed Reserve gives an
  // empty result.
  if (length == 0 || !shown.Reserve(length)) return shown;
  char16_t* out = shown.GetWritableText();
  for (int32_t i = 0; i < length; ++i) out[i] = maskChar;
  shown.SetLength(length);
  return shown;
}

void MEdit::SetText(const MString& newText) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (newText == text) return;
  text = newText;
  // The caret is clamped first, then ClearSelection puts the anchor on it. A caret at 8 goes to 3
  // when the new text has 3 characters. An equal text has returned above and keeps its selection.
  SetCursorPos(caret);
  UpdateTextLines();
  ClearSelection();
  Invalidate();
}

void MEdit::SetMaxLength(int32_t maximum) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (maximum == maxLength) return;
  maxLength = maximum;
  // A negative maximum is stored as given but cuts the text as 0 does.
  const int32_t limit = std::max(maximum, 0);
  if (text.GetLength() <= limit) return;
  text = text.Mid(0, limit);
  // Caret, anchor and lines must not point past the shorter text.
  caret = std::min(caret, limit);
  selectionAnchor = std::min(selectionAnchor, limit);
  UpdateTextLines();
  Invalidate();
}

void MEdit::DeleteSelection() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (selectionEnd < 0) return;
  int32_t first = 0, last = 0;
  GetSelection(first, last);
  if (first >= 0) {
    // GetSelection answers inclusive indices, hence the + 1: anchor 1 and end 3 in "abcd" give 1
    // and 2, so two characters go and "ad" remains with the caret at 1. On an empty text first is
    // -1, nothing is deleted and SetCursorPos clamps to 0.
    const int32_t count = std::min(text.GetLength() - first, last - first + 1);
    if (count > 0) text.Delete(first, count);
  }
  SetCursorPos(first);
  ClearSelection();
  UpdateTextLines();
}

void MEdit::InsertChar(char16_t character) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // Removing the selection leaves the caret at its start, where the character goes: typing x over
  // "bc" in "abcd" gives "axd" with the caret at 2.
  DeleteSelection();
  const int32_t at = std::min(caret, text.GetLength());
  text.Insert(at, MString(character));
  caret = at + 1;
  selectionAnchor = caret;
  // The lines must be rebuilt before EnsureCaretVisible, which looks the new caret up in them.
  UpdateTextLines();
  EnsureCaretVisible();
  Invalidate();
  PostNotify();
}

void MEdit::SetCharFilter(const MCharFilter::Interface* filter) {
  // Null is replaced here, so this method does not store a null filter. Only the pointer is kept,
  // so the filter must outlive its use by this edit.
  if (filter == nullptr) filter = &MCharFilter::AllFilter::Instance();
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (filter == charFilter) return;
  charFilter = filter;
  Update();
}

// --- caret and selection --------------------------------------------------------------------------

void MEdit::SetCursorPos(int32_t position) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // The length itself is allowed: position 5 in a text of 5 characters is after the last one. The
  // selection is left alone; callers that want it gone call ClearSelection next.
  position = std::clamp(position, 0, text.GetLength());
  if (position == caret) return;
  caret = position;
  Invalidate();
}

void MEdit::SetSelection(int32_t anchor, int32_t end) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (anchor == selectionAnchor && end == selectionEnd) return;
  // The ends are stored unclamped and in either order; GetSelection sorts and limits them.
  selectionAnchor = anchor;
  selectionEnd = end;
  Invalidate();
}

void MEdit::ClearSelection() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (selectionEnd >= 0) Invalidate();
  selectionEnd = -1;
  // With the anchor at the caret, a following ExtendSelectionToCaret selects from here. The caret
  // must therefore be set before this call.
  selectionAnchor = caret;
}

void MEdit::ExtendSelectionToCaret() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (selectionEnd == caret) return;
  selectionEnd = caret;
  Invalidate();
}

void MEdit::GetSelection(int32_t& first, int32_t& last) {
  MSynchronizationGuard guard(Lock(), kShared);
  // Turns two caret positions into the inclusive range of characters between them, whichever comes
  // first: anchor 5 and end 2 in a text of 8 give 2 and 4. Callers test selectionEnd beforehand,
  // since -1 there makes first negative.
  const int32_t top = text.GetLength() - 1;
  first = std::min({selectionAnchor, selectionEnd, top});
  last = std::min(std::max(selectionAnchor, selectionEnd) - 1, top);
}

int32_t MEdit::GetCaretLine() {
  MSynchronizationGuard guard(Lock(), kShared);
  const int32_t count = lines.GetCount();
  if (count == 0) return -1;
  for (int32_t i = 0; i < count; ++i) {
    const Line& line = lines[i];
    // A line also takes the position just after its last character, and the first fitting line
    // wins. With lines {0, 5} and {6, 5}, caret 5 belongs to the first and 6 to the second. The
    // last line takes whatever lies beyond it.
    if (caret >= line.start && (caret <= line.start + line.length || i == count - 1)) return i;
  }
  return count - 1;
}

int32_t MEdit::GetCharIndexAt(int32_t x, int32_t y) {
  MSynchronizationGuard guard(Lock(), kShared);
  // Centred text is not hit-tested; the present caret is the answer.
  if (editFlags.centerText) return caret;
  const MString shown = GetDisplayText();
  MFont* font = GetFont();
  MRect r;
  GetTextRect(r, clientRect);
  if (font == nullptr) return caret;
  if (editFlags.multiLine) {
    if (lines.IsEmpty()) return 0;
    const int32_t h = std::max(font->GetLineHeight(), 1);
    const int32_t row = std::clamp((firstLine * h - r.top + y) / h, 0, lines.GetCount() - 1);
    const Line& line = lines[row];
    const int32_t available = x + horizontalScroll - r.left;
    if (available < 0) return line.start;
    return line.start + std::min(font->GetFittingCharCount(shown.Mid(line.start, line.length), available), line.length);
  }
  const int32_t d = x - r.left;
  if (d >= 0) {
    const MString visible = shown.Mid(horizontalScroll, shown.GetLength() - horizontalScroll);
    return horizontalScroll + font->GetFittingCharCount(visible, d);
  }
  // Left of an unscrolled line the answer is -1, which callers must tell from an index.
  if (horizontalScroll == 0) return -1;
  int64_t offset = d;
  // Walks back over the characters scrolled off at the left until their widths cover the distance.
  // With a scroll of 5, characters 10 wide and x 12 left of the area, -12 + 10 + 10 reaches 8 at
  // index 3.
  for (int32_t i = std::min(horizontalScroll, shown.GetLength()) - 1; i >= 1; --i) {
    offset += MTextLayout::CharWidth(*font, shown.GetChar(i));
    if (offset >= 0) return i;
  }
  return 0;
}

// --- layout ---------------------------------------------------------------------------------------

int32_t MEdit::Width(MFont& font, const MString& source, int32_t from, int32_t count) {
  // Summed in 64 bits and capped at the largest int32_t, so a very long text cannot overflow.
  // Positions outside source are not counted, and a negative count gives 0.
  int64_t w = 0;
  const int32_t end = std::min(from + count, source.GetLength());
  for (int32_t i = std::max(from, 0); i < end; ++i) w += MTextLayout::CharWidth(font, source.GetChar(i));
  return static_cast<int32_t>(std::clamp<int64_t>(w, 0, 2147483647));
}

void MEdit::LayOutUnwrapped(MFont& font, const MString& copy) {
  textWidth = 0;
  const int32_t length = copy.GetLength();
  int32_t start = 0;
  while (start < length) {
    int32_t end = copy.Find(u'\n', start);
    if (end < 0) end = length;
    textWidth = std::max(textWidth, Width(font, copy, start, end - start));
    lines.Add({start, end - start});
    start = end + 1;
  }
  // The text "ab\ncd\n" gives {0, 2} and {3, 2} in the loop and {6, 0} here, so the caret has a
  // line to stand on after the closing line feed.
  if (length > 0 && copy.GetChar(length - 1) == u'\n') lines.Add({length, 0});
}

void MEdit::LayOutWrapped(MFont& font, const MString& copy, int32_t width) {
  const int32_t length = copy.GetLength();
  const bool endsWithLineFeed = length > 0 && copy.GetChar(length - 1) == u'\n';
  int32_t start = 0;
  while (start < length) {
    const int32_t remaining = length - start;
    int32_t piece = std::min(kWrapPiece, remaining), n = 0;
    for (;;) {
      n = font.GetWordWrapCharCount(copy.Mid(start, piece), width);
      // A scan that stopped inside the piece gives what the whole rest
      // would; one that reached its end must look further.
      if (n < piece || piece == remaining) break;
      // With 600 characters remaining the pieces are 256, 512 and 600.
      piece = std::min(piece * 2, remaining);
    }
    // A first character wider than the area still takes a line of its own.
    n = std::max(n, 1);
    if (n >= remaining) {
      // The closing line feed is left out of its line and opens an empty one, as in
      // LayOutUnwrapped.
      if (endsWithLineFeed) {
        lines.Add({start, n - 1});
        lines.Add({start + n, 0});
      } else {
        lines.Add({start, n});
      }
      return;
    }
    // The break blank that ends the segment belongs to neither line; a word
    // cut at the width keeps all its characters.
    const bool atBreak = MTextLayout::IsBlank(copy.GetChar(start + n - 1));
    // When "hello world" breaks after the blank, n is 6: the line is {0, 5} and the next one
    // starts at 6.
    lines.Add({start, atBreak ? n - 1 : n});
    start += n;
  }
}

void MEdit::UpdateTextLines() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (!editFlags.multiLine) {
    UpdateScrollBars();
    return;
  }
  const MString copy = GetText();
  lines.Clear();
  MRect r;
  GetTextRect(r, clientRect);
  const int32_t w = RectWidth(r);
  // Without a width or a font the table stays empty. GetCaretLine then answers -1 and
  // EnsureCaretVisible does nothing.
  if (w <= 0) return;
  MFont* font = GetFont();
  if (font == nullptr) return;
  if (!copy.IsEmpty()) {
    if (editFlags.wrapLines) {
      LayOutWrapped(*font, copy, w - 1);
    } else {
      LayOutUnwrapped(*font, copy);
    }
  }
  // Even an empty text gets one line, which the caret needs.
  if (lines.IsEmpty()) lines.Add({0, 0});
  firstLine = std::max(std::min(firstLine, lines.GetCount() - 1), 0);
  // Counts whole lines only: an area 100 high with lines of 16 holds 6.
  visibleLineCount = font->GetLineHeight() > 0 ? (r.bottom - r.top + 1) / font->GetLineHeight() : 0;
  UpdateScrollBars();
}

void MEdit::UpdateScrollBars() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (!editFlags.multiLine) {
    verticalScrollBar->SetVisible(false);
    horizontalScrollBar->SetVisible(false);
    return;
  }
  MRect r;
  GetTextRect(r, clientRect);
  const bool unwrapped = !editFlags.wrapLines;
  horizontalScrollBar->SetVisible(unwrapped);
  if (unwrapped) {
    // The position is read back after SetRange, so the field agrees with what the bar accepted.
    // textWidth comes from LayOutUnwrapped, so the lines must be up to date.
    horizontalScrollBar->SetRange(0, textWidth, horizontalScroll, r.right - r.left, false);
    horizontalScroll = horizontalScrollBar->GetPosition();
  } else {
    // Wrapped lines never reach past the area: an offset left from before
    // would shift every line.
    horizontalScroll = 0;
  }
  verticalScrollBar->SetVisible(true);
  verticalScrollBar->SetRange(0, lines.GetCount() - 1, firstLine, visibleLineCount, false);
  // An empty table makes the inner min -1, which the max turns into 0.
  firstLine = std::max(std::min(verticalScrollBar->GetPosition(), lines.GetCount() - 1), 0);
}

void MEdit::EnsureCaretVisible() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (!editFlags.multiLine) return;
  const int32_t L = GetCaretLine();
  if (L < 0) return;
  // A view shorter than a line still shows the caret's line.
  const int32_t visible = std::max(visibleLineCount, 1);
  if (L < firstLine || L >= firstLine + visible) {
    firstLine = L < firstLine ? L : L - visible + 1;
    UpdateScrollBars();
    Invalidate();
  }
  if (editFlags.wrapLines) return;
  MFont* font = GetFont();
  if (font == nullptr) return;
  const Line& line = lines[L];
  const int32_t x = Width(*font, text, line.start, caret - line.start);
  MRect r;
  GetTextRect(r, clientRect);
  const int32_t w = RectWidth(r);
  if (x < horizontalScroll) {
    SetHorizontalScroll(x);
  } else if (x >= horizontalScroll + w) {
    // With an area 100 wide and the caret at pixel 120 the offset becomes 21, which puts the caret
    // on the last visible column.
    SetHorizontalScroll(x - w + 1);
  }
}

void MEdit::SetHorizontalScroll(int32_t value) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  value = std::max(value, 0);
  if (value == horizontalScroll) return;
  horizontalScroll = value;
  UpdateScrollBars();
  // A single line scrolls while it is drawn; a multi-line view must be
  // drawn again.
  if (editFlags.multiLine) Invalidate();
}

void MEdit::OnScrollBarChange(MOnNotifyParams&) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    if (!editFlags.multiLine) return;
    // Here the bars lead and the fields follow. The hidden horizontal bar of a wrapped view is
    // ignored, so its position cannot shift the lines.
    firstLine = std::max(std::min(verticalScrollBar->GetPosition(), lines.GetCount() - 1), 0);
    if (horizontalScrollBar->flags.visible) horizontalScroll = horizontalScrollBar->GetPosition();
  }
  Invalidate();
}

// --- drawing --------------------------------------------------------------------------------------

void MEdit::ScrollToCaretWhileDrawing(MFont& font, const MString& shown, const MRect& r) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  const int32_t length = shown.GetLength();
  if (caret < horizontalScroll) {
    SetHorizontalScroll(caret);
    return;
  }
  // Characters drop off at the left one at a time until the caret fits. With characters 10 wide,
  // right - left of 49 and the caret at 8, the offset goes from 0 to 4, where 40 pixels remain
  // before the caret.
  while (horizontalScroll < length &&
         Width(font, shown, horizontalScroll, caret - horizontalScroll) > r.right - r.left) {
    ++horizontalScroll;
    UpdateScrollBars();
  }
}

void MEdit::DrawContent(MDrawer& drawer) {
  const MString shown = GetDisplayText();
  if (shown.IsEmpty()) ClearSelection();
  MFont* textFont = drawer.GetFont(font);
  if (textFont == nullptr) return;
  bool selected = false, focused = false, multiLine = false, centred = false;
  int32_t first = 0, last = 0;
  MRect r;
  {
    // State is copied under short shared holds and drawn from the copies, so these holds do not
    // last through the drawing calls.
    MSynchronizationGuard guard(Lock(), kShared);
    selected = selectionEnd >= 0;
    if (selected) GetSelection(first, last);
    focused = root->focusedControl == this;
    multiLine = editFlags.multiLine;
    centred = editFlags.centerText;
    GetTextRect(r, clientRect);
  }
  MDrawerClipGuard clip(drawer, r);
  // An empty edit with the focus goes on, because its caret may have to be drawn.
  if (shown.IsEmpty() && !focused) return;
  MColor color{};
  GetColor(color, MStdColor::Text);
  const uint8_t centre = centred ? kCentreFlag : 0;

  if (!multiLine) {
    ScrollToCaretWhileDrawing(*textFont, shown, r);
    int32_t hs = 0, at = 0;
    bool showCaret = false;
    {
      MSynchronizationGuard guard(Lock(), kShared);
      // Read after the scrolling above, which may have moved the offset.
      hs = std::min(horizontalScroll, shown.GetLength());
      at = caret;
      showCaret = caretShown;
    }
    const MString visible = shown.Mid(hs, shown.GetLength() - hs);
    drawer.AlignedTextOut(textFont, r, visible, kSingleLineFlags | centre, color, MColorOp::Alphablend);
    if (selected) {
      const int32_t a = std::max(first - hs, 0), b = std::max(last - hs, 0);
      const int32_t x0 = Width(*textFont, visible, 0, a), w = Width(*textFont, visible, a, b - a + 1);
      drawer.FillRectangle({r.left + x0, r.top, r.left + x0 + w - 1, r.bottom}, color, MColorOp::Invert);
    }
    if (showCaret) {
      // The visible part starts at character hs, so the caret's index is counted from there.
      const int32_t x = r.left + Width(*textFont, visible, 0, at - hs);
      drawer.MoveTo({x, r.top});
      drawer.LineTo({x, r.bottom}, color, MColorOp::Invert);
    }
    return;
  }

  MList<Line> table;
  int32_t top = 0, hs = 0, at = 0;
  bool showCaret = false;
  {
    MSynchronizationGuard guard(Lock(), kShared);
    table = lines;
    top = firstLine;
    hs = horizontalScroll;
    at = caret;
    showCaret = caretShown;
  }
  const int32_t h = textFont->GetLineHeight();
  // The offset is in pixels here: a scrolled line starts left of the area and the clip cuts it
  // off.
  const int32_t x0 = r.left - hs;
  int32_t y = r.top;
  bool caretDrawn = false;
  for (int32_t i = std::max(top, 0); i < table.GetCount() && y <= r.bottom; ++i, y += std::max(h, 1)) {
    const Line& line = table[i];
    const MString lineText = shown.Mid(line.start, line.length);
    drawer.AlignedTextOut(textFont, {x0, y, r.right, r.bottom}, lineText, kTopLineFlags | centre, color,
                          MColorOp::Alphablend);
    if (selected) {
      // The selection is cut to this line. Characters 3 to 8 over the lines {0, 5} and {6, 5} give
      // 3 to 4 in the first and 0 to 2 in the second; a above b means the line has none of it.
      const int32_t a = std::max(first - line.start, 0), b = std::min(last - line.start, line.length - 1);
      if (a <= b) {
        const int32_t left = x0 + Width(*textFont, lineText, 0, a);
        const int32_t w = Width(*textFont, lineText, a, b - a + 1);
        drawer.FillRectangle({left, y, left + w - 1, y + h - 1}, color, MColorOp::Invert);
      }
    }
    const int32_t d = at - line.start;
    // Where a long word was cut, the end of one line is the start of the next, so position 10 fits
    // both {0, 10} and {10, 5}. caretDrawn leaves it to the first one drawn.
    if (showCaret && !caretDrawn && d >= 0 && (i == table.GetCount() - 1 || d <= line.length)) {
      const int32_t x = x0 + Width(*textFont, lineText, 0, d);
      drawer.MoveTo({x, y});
      drawer.LineTo({x, y + h - 1}, color, MColorOp::Invert);
      caretDrawn = true;
    }
  }
}
