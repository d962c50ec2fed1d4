#pragma once
// The text edit field: one line or several of UTF-16 text with a caret, a
// selection, optional line wrapping, a maximum length, a character filter
// and an optional mask character for hidden input. A multi-line edit lays
// its text out in a line table and scrolls it with its own scroll bars; a
// single-line edit scrolls by whole characters while it is drawn.
//
// Indices are character indices into the text. The selection runs from
// min(anchor, end) up to but not including max(anchor, end); an end of -1
// means none, and the anchor then equals the caret. Every reader limits the
// selection to the text.
//
// Locks: changes take the root's window lock exclusively, readers take it
// shared; the changing operations call reading ones inside (the lock nests
// within one thread). Change notifications are posted, never delivered
// inside the lock.
//
// Threads: GUI thread.

#include "controls/core/MControl.h"
#include "foundation/MCharFilter.h"
#include "foundation/MList.h"
#include "graphics/MAlphaMask.h"

#include <atomic>
#include <cstdint>

class MButton;
class MFont;
class MScrollBar;

class MEdit : public MControl {
 public:
  // One displayed line: its first character and its length without the
  // line feed (or the break blank) that ends it.
  struct Line {
    int32_t start = 0;
    int32_t length = 0;
  };

  // With keyboardButton the edit carries the "Key" button that opens the
  // on-screen keyboard for it.
  MEdit(MControl* parent, const MString& id, const MString& text, bool keyboardButton);
  ~MEdit() override;

  // MControl's attributes, then "wraplines", "readonly", "multiline",
  // "centertext", "maxlength", "text", "cursorpos", "showchar",
  // "selectionstart", "selectionend" and "filter" ("int", "float", any
  // other word: every character; without regard to case).
  void LoadFromXML(MXMLItem& item) override;
  // The height becomes rows times the font's line height.
  void GetContentSize(int32_t& width, int32_t& height) override;
  // A multi-line edit stretches both ways (3), a single line across (1).
  uint8_t GetPlasticDirections() override;
  // The style's update, then the lines laid out for the new rectangle.
  void UpdateStyle() override;
  // Text, selection (inverted) and caret inside the text rectangle.
  void DrawContent(MDrawer& drawer) override;
  // Caret placement and drag selection, word selection by double click,
  // the editing keys, typed characters through the filter and the maximum
  // length, the wheel of a multi-line edit, the context menu and the
  // caret's blinking while focused.
  bool HandleEvent(const MInputEvent& event) override;
  MStdCursor GetCursor(int32_t x, int32_t y, MCursor*& custom) override;
  // "Edit" with the five lines of the editing keys (also a multi-line edit).
  void CollectHelpItems(MXMLItem& help) override;
  // "text", except for an edit with a mask character: a hidden entry is not
  // written into the state file. Always true: an edit's item is kept.
  bool SaveState(MXMLItem& item) override;
  // "text" (the current one when absent); the caret and the selection are
  // limited to it, the maximum length applies and the lines are laid out;
  // then the first callback fires.
  void LoadState(MXMLItem& item) override;
  // The caret blinks: shown and hidden in turn, painted at once.
  void OnTimer() override;

  // 41: the text area inside a control rectangle; here the rectangle.
  virtual MRect& GetTextRect(MRect& out, const MRect& rect);

  // --- text -------------------------------------------------------------------------------
  MString GetText();
  // A single-line edit with a mask character shows only that character.
  MString GetDisplayText();
  // Replaces a different text (compared exactly), limits the caret, lays the
  // lines out, clears the selection and repaints; no notification, and
  // neither the maximum length nor the filter apply.
  void SetText(const MString& text);
  // Cuts a longer text to the new maximum (limiting the caret with it).
  void SetMaxLength(int32_t maximum);
  // Removes the selected characters; the caret goes to the first of them.
  void DeleteSelection();
  // Replaces the selection by the character at the caret, scrolls to it,
  // repaints and posts the change. The callers check read-only, maximum
  // length and filter.
  void InsertChar(char16_t character);
  // Not owned; null selects the filter that takes every character.
  void SetCharFilter(const MCharFilter::Interface* filter);

  // --- caret and selection ------------------------------------------------------------------
  // Limited to 0..length; repaints when it changed.
  void SetCursorPos(int32_t position);
  void SetSelection(int32_t anchor, int32_t end);
  void ClearSelection();
  void ExtendSelectionToCaret();
  bool HasSelection() const noexcept { return selectionEnd >= 0; }
  // The first and last selected index, each limited to length - 1;
  // meaningful only while a selection exists.
  void GetSelection(int32_t& first, int32_t& last);
  // The first line holding the caret (the last line takes everything after
  // its start); -1 without lines.
  int32_t GetCaretLine();
  // Control coordinates. A centred field answers the caret; -1 left of
  // the first character of an unscrolled single line.
  int32_t GetCharIndexAt(int32_t x, int32_t y);

  // --- caret blinking -----------------------------------------------------------------------
  void ShowCaret();
  void HideCaret();

  // --- layout and scrolling -----------------------------------------------------------------
  // The style's font of the control's font and draw state; may be null.
  MFont* GetFont();
  // The line table of a multi-line edit, then the scroll bars.
  void UpdateTextLines();
  void UpdateScrollBars();
  // A multi-line edit scrolls its view to the caret's line and column.
  void EnsureCaretVisible();
  // Single line: first visible character; multi-line: pixels. Below 0: 0.
  void SetHorizontalScroll(int32_t value);
  // The scroll bars' change events: the view follows their positions.
  void OnScrollBarChange(MOnNotifyParams& params);

  // --- clipboard and context menu -------------------------------------------------------------
  // The selection as Unicode text (format 13); nothing without a selection
  // or with a mask character. False when the clipboard failed (the error is
  // shown).
  bool CopyToClipboard();
  // Replaces the selection by the clipboard's text, filtered, cut to the
  // maximum length; a single line takes control characters as spaces.
  void PasteFromClipboard();

  struct MenuEntry {
    const char* caption;  // translated by the menu
    MStdIcon icon;
    int32_t value;
    bool enabled;
  };
  static constexpr int32_t kMenuEntries = 4;
  // "Copy", "Paste", "Cut" and "Clear" with their enabling rules.
  void GetContextMenuEntries(MenuEntry (&entries)[kMenuEntries]);
  // The chosen entry's value: 0 copy, 1 paste, 2 cut (copy, then delete; a
  // masked field only deletes), 3 clear; any other value does nothing.
  void OnContextMenuChosen(int32_t value);
  // Shows the entries as the edit's context menu and calls
  // OnContextMenuChosen when it closes; the menus' library installs it
  // (none: no menu).
  using ContextMenuHook = void (*)(MEdit& edit, const MenuEntry* entries, int32_t count);
  static std::atomic<ContextMenuHook> contextMenuHook;

  // Opens the on-screen keyboard window over the edit, with a copy of the
  // edit that takes the typing; a window opened before is deleted. When the
  // window closes the copy's state comes back (OnKeyboardClosed).
  void ShowKeyboard();
  // The target takes the source's text, font, caret, selection, length
  // limit, character filter, mask character, minimal client size and its
  // multi-line, wrap, centring and clipboard options; never the read-only
  // option.
  static void CopyStateFrom(MEdit& source, MEdit& target);
  // The keyboard window's closed notification: the keyboard's edit is
  // copied back into this edit, then the change notification is posted;
  // a one-line edit then posts enterPressed, as its Enter key does.
  void OnKeyboardClosed(MOnNotifyParams& params);
  // Return in the keyboard's one-line copy: the keyboard window closes.
  void OnKeyboardEnter(MOnNotifyParams& params);

  // --- options --------------------------------------------------------------------------------
  void SetWrapLines(bool on);
  void SetReadOnly(bool on);
  void SetMultiLine(bool on);
  void SetCenterText(bool on);
  bool IsMultiLine() const noexcept { return editFlags.multiLine; }
  bool IsReadOnly() const noexcept { return editFlags.readOnly; }

  // --- record ---------------------------------------------------------------------------------
  MList<Line> lines;
  int32_t caret = 0;
  int32_t horizontalScroll = 0;
  int32_t firstLine = 0;
  int32_t visibleLineCount = 1;
  int32_t textWidth = 0;
  bool caretShown = false;
  MString text;
  int32_t selectionAnchor = 0;
  int32_t selectionEnd = -1;
  MScrollBar* verticalScrollBar = nullptr;
  MScrollBar* horizontalScrollBar = nullptr;
  int32_t maxLength = 2147483647;
  const MCharFilter::Interface* charFilter = &MCharFilter::AllFilter::Instance();
  char16_t maskChar = 0;
  int32_t rows = 1;
  MAlphaMask keyIcon;
  MButton* keyButton = nullptr;
  NotifyEvent enterPressed;
  MControl* contextMenu = nullptr;
  bool contextMenuOwned = true;
  MControl* keyboardWindow = nullptr;
  bool keyboardWindowOwned = true;
  MEdit* keyboardEdit = nullptr;  // the keyboard window's edit while it lives

  struct EditFlags {
    bool wrapLines = true;
    bool readOnly = false;
    bool multiLine = false;
    bool centerText = false;
    bool clipboard = true;  // clipboard commands allowed
  } editFlags;

 protected:
  // The "Key" button's click; the on-screen keyboard opens for this edit.
  virtual void OnKeyButton(MOnClickParams& params);

 private:
  bool HandleKeyDown(const MInputEvent& event);
  bool HandleKeyUp(const MInputEvent& event);
  // Caret moves end alike: extend the selection with Shift, else clear it,
  // then scroll to the caret.
  void FinishCaretMove(bool shift);
  // The caret to the same pixel column of another line.
  void MoveToLine(int32_t target, bool shift);
  // Delete and Backspace end alike, also when nothing was removed.
  void FinishDeletion();
  void SelectWordAt(int32_t x, int32_t y);
  void ShowError(const MString& message);
  // Sum of the characters' widths (advance plus spacing).
  static int32_t Width(MFont& font, const MString& text, int32_t from, int32_t count);
  void LayOutUnwrapped(MFont& font, const MString& copy);
  void LayOutWrapped(MFont& font, const MString& copy, int32_t width);
  // Single line, while drawing: the first visible character follows the
  // caret.
  void ScrollToCaretWhileDrawing(MFont& font, const MString& shown, const MRect& r);
};

// The same edit, multi-line from its creation and stretching vertically.
class MMultiLineEdit : public MEdit {
 public:
  MMultiLineEdit(MControl* parent, const MString& id, const MString& text, bool keyboardButton);
};
