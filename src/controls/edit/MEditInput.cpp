// The edit's input: mouse, keys, typed characters, clipboard and the
// context menu's commands.

#include "controls/arrange/MScrollBar.h"
#include "controls/core/MControlDialogs.h"
#include "controls/edit/MEdit.h"
#include "foundation/MException.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/MFont.h"
#include "graphics/base/MVirtualKeys.h"
#include "streams/MEncoding.h"
#include "streams/xml/MClipboard.h"

#include <algorithm>

std::atomic<MEdit::ContextMenuHook> MEdit::contextMenuHook{nullptr};

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

constexpr uint32_t kCtrl = 16;
constexpr uint32_t kShift = 64;

constexpr uint32_t kFormatUnicodeText = 13;

bool IsLetterOrDigitKey(uint32_t key) { return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'); }

// Letters with accents are not word characters: only ASCII letters and
// digits are.
bool IsWordCharacter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool StartsWith(const MString& text, const char* prefix) {
  const MString p(prefix);
  return text.GetLength() >= p.GetLength() && text.Mid(0, p.GetLength()) == p;
}

}  // namespace

// --- events ---------------------------------------------------------------------------------------

bool MEdit::HandleEvent(const MInputEvent& event) {
  const bool shift = (event.modifiers & kShift) != 0;
  switch (event.type) {
    case kInputLeftDown: {
      MSynchronizationGuard guard(Lock(), kExclusive);
      SetCursorPos(GetCharIndexAt(event.x - windowPosition.x, event.y - windowPosition.y));
      FinishCaretMove(shift);
      return true;
    }
    case kInputRightDown:
      return true;
    case kInputRightUp: {
      MenuEntry entries[kMenuEntries];
      GetContextMenuEntries(entries);
      if (ContextMenuHook hook = contextMenuHook.load(std::memory_order_acquire)) hook(*this, entries, kMenuEntries);
      return true;
    }
    case kInputLeftDoubleClick:
      SelectWordAt(event.x - windowPosition.x, event.y - windowPosition.y);
      return true;
    case kInputMove: {
      if (!flags.leftPressed) return MControl::HandleEvent(event);
      MSynchronizationGuard guard(Lock(), kExclusive);
      SetCursorPos(GetCharIndexAt(event.x - windowPosition.x, event.y - windowPosition.y));
      ExtendSelectionToCaret();
      EnsureCaretVisible();
      return true;
    }
    case kInputWheel:
      if (editFlags.multiLine) return verticalScrollBar->HandleEvent(event);
      return MControl::HandleEvent(event);
    case kInputKeyDown:
      return HandleKeyDown(event);
    case kInputKeyUp:
      return HandleKeyUp(event);
    case kInputCharacter: {
      MSynchronizationGuard guard(Lock(), kShared);
      const char16_t c = char16_t(event.character);
      if (!editFlags.readOnly && text.GetLength() < maxLength && c >= 32 && charFilter->Accepts(c)) InsertChar(c);
      return true;
    }
    case kInputFocusGained:
      ShowCaret();
      return MControl::HandleEvent(event);
    case kInputFocusLost:
      HideCaret();
      return MControl::HandleEvent(event);
    default:
      return MControl::HandleEvent(event);
  }
}

void MEdit::FinishCaretMove(bool shift) {
  if (shift) {
    ExtendSelectionToCaret();
  } else {
    ClearSelection();
  }
  EnsureCaretVisible();
}

void MEdit::MoveToLine(int32_t target, bool shift) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  const int32_t current = GetCaretLine();
  MFont* font = GetFont();
  if (current < 0 || font == nullptr || target < 0 || target >= lines.GetCount()) return;
  const Line& from = lines[current];
  const int32_t x = Width(*font, text, from.start, caret - from.start);
  const Line& to = lines[target];
  const int32_t column = std::min(font->GetFittingCharCount(text.Mid(to.start, to.length), x), to.length);
  SetCursorPos(to.start + column);
  FinishCaretMove(shift);
}

void MEdit::FinishDeletion() {
  ClearSelection();
  UpdateTextLines();
  EnsureCaretVisible();
  Invalidate();
  PostNotify();
}

bool MEdit::HandleKeyDown(const MInputEvent& event) {
  MSynchronizationGuard guard(Lock(), kShared);
  const bool readOnly = editFlags.readOnly, multiLine = editFlags.multiLine;
  const bool ctrl = (event.modifiers & kCtrl) != 0, shift = (event.modifiers & kShift) != 0;
  switch (event.key) {
    case kKeySpace:
      if (!readOnly) return true;
      break;
    case kKeyTab:
      if (!readOnly && ctrl) {
        InsertChar(u'\t');
        return true;
      }
      break;
    case kKeyEnter:
      if (readOnly) break;
      if (multiLine) {
        InsertChar(u'\n');
        return true;
      }
      if (enterPressed.Post(MOnNotifyParams{nullptr, this})) return true;
      break;
    case kKeyLeft:
    case kKeyRight: {
      MSynchronizationGuard exclusive(Lock(), kExclusive);
      const bool left = event.key == kKeyLeft;
      if (!shift && selectionEnd >= 0) {
        SetCursorPos(left ? std::min(selectionAnchor, selectionEnd)
                          : std::min(std::max(selectionAnchor, selectionEnd), text.GetLength()));
      } else {
        SetCursorPos(left ? caret - 1 : caret + 1);
      }
      FinishCaretMove(shift);
      return true;
    }
    case kKeyUp:
    case kKeyDown:
    case kKeyPageUp:
    case kKeyPageDown: {
      if (!multiLine) break;
      const int32_t line = GetCaretLine(), last = lines.GetCount() - 1;
      const int32_t page = std::max(visibleLineCount, 1);
      if (line < 0) return true;
      if (event.key == kKeyUp && line > 0) MoveToLine(line - 1, shift);
      if (event.key == kKeyDown && line < last) MoveToLine(line + 1, shift);
      if (event.key == kKeyPageUp && line > 0) MoveToLine(std::max(line - page, 0), shift);
      if (event.key == kKeyPageDown && line < last) MoveToLine(std::min(line + page, last), shift);
      return true;
    }
    case kKeyHome:
    case kKeyEnd: {
      MSynchronizationGuard exclusive(Lock(), kExclusive);
      const bool home = event.key == kKeyHome;
      if (multiLine) {
        const int32_t line = GetCaretLine();
        // Without a line table there is no line to go along.
        if (line < 0) return true;
        SetCursorPos(home ? lines[line].start : lines[line].start + lines[line].length);
      } else {
        SetCursorPos(home ? 0 : text.GetLength());
      }
      FinishCaretMove(shift);
      return true;
    }
    case kKeyDelete:
    case kKeyBackspace: {
      if (readOnly) break;
      MSynchronizationGuard exclusive(Lock(), kExclusive);
      if (selectionEnd >= 0) {
        DeleteSelection();
      } else if (event.key == kKeyDelete && caret < text.GetLength()) {
        text.Delete(caret, 1);
      } else if (event.key == kKeyBackspace && caret > 0) {
        SetCursorPos(caret - 1);
        text.Delete(caret, 1);
      }
      FinishDeletion();
      return true;
    }
    case 'C':
      if (ctrl && editFlags.clipboard) {
        CopyToClipboard();
        return true;
      }
      break;
    case 'V':
      if (!readOnly && ctrl && editFlags.clipboard) {
        PasteFromClipboard();
        return true;
      }
      break;
    case 'A':
      if (ctrl) {
        MSynchronizationGuard exclusive(Lock(), kExclusive);
        selectionAnchor = 0;
        caret = text.GetLength();
        selectionEnd = caret;
        Invalidate();
        return true;
      }
      break;
    default:
      break;
  }
  if (!readOnly && !ctrl && IsLetterOrDigitKey(event.key)) return true;
  return MControl::HandleEvent(event);
}

bool MEdit::HandleKeyUp(const MInputEvent& event) {
  if (editFlags.readOnly) return MControl::HandleEvent(event);
  const bool ctrl = (event.modifiers & kCtrl) != 0;
  switch (event.key) {
    case 'A':
    case 'C':
    case 'V':
      if (ctrl) return true;
      break;
    case kKeyBackspace:
    case kKeySpace:
    case kKeyHome:
    case kKeyEnd:
    case kKeyLeft:
    case kKeyRight:
    case kKeyDelete:
      return true;
    case kKeyEnter:
      if (editFlags.multiLine || enterPressed.HasHandlers()) return true;
      return MControl::HandleEvent(event);
    case kKeyUp:
    case kKeyDown:
      if (editFlags.multiLine) return true;
      return MControl::HandleEvent(event);
    default:
      break;
  }
  if (IsLetterOrDigitKey(event.key)) return true;
  return MControl::HandleEvent(event);
}

void MEdit::SelectWordAt(int32_t x, int32_t y) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    SetCursorPos(GetCharIndexAt(x, y));
    int32_t anchor = caret, end = caret;
    while (anchor > 0 && IsWordCharacter(text.GetChar(anchor - 1))) --anchor;
    while (end < text.GetLength() && IsWordCharacter(text.GetChar(end))) ++end;
    selectionAnchor = anchor;
    selectionEnd = end;
    EnsureCaretVisible();
  }
  Invalidate();
}

// --- clipboard ------------------------------------------------------------------------------------

void MEdit::ShowError(const MString& message) {
  if (MControlDialogs* dialogs = GetControlDialogs()) dialogs->ShowError(this, MString(), message);
}

bool MEdit::CopyToClipboard() {
  MString part;
  {
    MSynchronizationGuard guard(Lock(), kShared);
    if (selectionEnd < 0 || maskChar != 0) return true;
    int32_t first = 0, last = 0;
    GetSelection(first, last);
    if (first < 0 || last < first) return true;
    part = text.Mid(first, last - first + 1);
  }
  MSharedBuffer* buffer = EncodeStringUTF8(part, true);
  try {
    MClipboard::SetData(kFormatUnicodeText, buffer);
  } catch (const MException& error) {
    if (buffer) buffer->Release();
    ShowError(error.GetMessage());
    return false;
  }
  if (buffer) buffer->Release();
  return true;
}

void MEdit::PasteFromClipboard() {
  MString clip;
  try {
    clip = MClipboard::GetText();
  } catch (const MException& error) {
    // An empty clipboard pastes nothing; any other failure is shown.
    if (!StartsWith(error.GetMessage(), "No data present in clipboard.")) {
      ShowError(error.GetMessage());
      return;
    }
  }
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    const bool hadSelection = selectionEnd >= 0;
    DeleteSelection();
    if (text.GetLength() >= maxLength) {
      // The selection is gone: the owner must hear of it.
      if (hadSelection) {
        Invalidate();
        PostNotify();
      }
      return;
    }
    std::u16string kept;
    for (int32_t i = 0; i < clip.GetLength(); ++i) {
      char16_t c = clip.GetChar(i);
      if (!editFlags.multiLine && c < 33) c = u' ';
      if (charFilter->Accepts(c)) kept.push_back(c);
    }
    const int32_t room = maxLength - text.GetLength();
    if (int64_t(kept.size()) > room) kept.resize(size_t(room));
    const int32_t at = std::min(caret, text.GetLength());
    text.Insert(at, MString(kept.data(), int32_t(kept.size())));
    SetCursorPos(at + int32_t(kept.size()));
    selectionAnchor = caret;
    UpdateTextLines();
    Invalidate();
  }
  PostNotify();
}

// --- context menu ---------------------------------------------------------------------------------

void MEdit::GetContextMenuEntries(MenuEntry (&entries)[kMenuEntries]) {
  MSynchronizationGuard guard(Lock(), kShared);
  const bool selection = selectionEnd >= 0, readOnly = editFlags.readOnly, clipboard = editFlags.clipboard;
  entries[0] = {"Copy", MStdIcon(36), 0, selection && clipboard && maskChar == 0};
  entries[1] = {"Paste", MStdIcon(37), 1, !readOnly && clipboard};
  entries[2] = {"Cut", MStdIcon(5), 2, !readOnly && selection};
  entries[3] = {"Clear", MStdIcon(28), 3, !readOnly && !text.IsEmpty()};
}

void MEdit::OnContextMenuChosen(int32_t value) {
  switch (value) {
    case 0:
      CopyToClipboard();
      return;
    case 1:
      if (!editFlags.readOnly) PasteFromClipboard();
      return;
    case 2: {
      if (editFlags.readOnly) return;
      // What does not reach the clipboard is not deleted.
      if (!CopyToClipboard()) return;
      {
        MSynchronizationGuard guard(Lock(), kExclusive);
        DeleteSelection();
        ClearSelection();
        Invalidate();
      }
      PostNotify();
      return;
    }
    case 3:
      if (editFlags.readOnly) return;
      SetText(MString());
      Invalidate();
      PostNotify();
      return;
    default:
      return;
  }
}
