#pragma once
// The on-screen keyboard: key buttons that type into an edit by sending it
// the input events the real keyboard would. Each key button carries its
// character (letters in upper case) or its virtual-key code as attached
// data under tag 0.
//
// Threads: GUI thread.

#include "controls/core/MControl.h"
#include "foundation/MCharFilter.h"
#include "graphics/MAlphaMask.h"

#include <cstdint>

class MCheckBoxGroup;
class MEdit;
class MLayoutBottom;
class MLayoutTop;

class MKeyboardControl : public MControl {
 public:
  // Sections by the filter's classes (23 without a filter): the caps column
  // and the letters for letters or hexadecimal letters, the numbers for
  // digits, the special keys always (Tab and Enter only for a multi-line
  // edit) and the special characters for digits, signs and all others.
  // Keys the filter rejects are disabled.
  MKeyboardControl(MControl* parent, const MString& id, const MCharFilter::Interface* filter, bool multiLine);
  ~MKeyboardControl() override;
  // Draws nothing of its own: the keys are its children.
  void DrawContent(MDrawer& drawer) override;

  // A row of character keys in a container under `section`, with borders of
  // the indents left and right.
  void AddKeyRow(MControl& section, const char* row, const MCharFilter::Interface* filter, int32_t leftIndent,
                 int32_t rightIndent);
  // The keyboard window's place for an edit at `edit` (screen, inclusive)
  // and a keyboard of the size: centred over the edit's top edge, then moved
  // into the work area per axis.
  static MRect PlaceOver(const MRect& edit, Point size, const MRect& workArea);
  // Reads one of the key symbols from the module's resources
  // ("KeyboardKey", "KeyboardEnter", "KeyboardBackspace"). Without a module,
  // or with a resource missing or unreadable, the mask is left empty and
  // the button shows no symbol.
  static void LoadIcon(MAlphaMask& mask, const char* resourceId);

  // A character key: with automatic capitals the case follows the text
  // before the caret (capital at the start and after '.', '!' or '?',
  // small after a letter or digit); else small unless caps lock is on.
  // Sends one character event.
  void OnCharKey(MOnClickParams& params);
  // A special key: key down and key up with its code; Tab adds Ctrl, so
  // that the edit inserts a tab.
  void OnSpecialKey(MOnClickParams& params);

  // The character an automatic-capitals key types after `before` (the text
  // up to the caret or the selection).
  static char16_t AutoCapital(char16_t upper, const MString& before, int32_t end);

  // Linked to the caps-mode check boxes; one of the three is on.
  uint8_t autoCaps = 1;
  uint8_t capsLock = 0;
  uint8_t noCaps = 0;
  MCheckBoxGroup* capsGroup = nullptr;
  MAlphaMask enterIcon;
  MAlphaMask backspaceIcon;
  MLayoutTop* topLayout = nullptr;        // the keyboard window's copy edit
  MLayoutBottom* bottomLayout = nullptr;  // the keyboard window's Close button
  MControl* firstTarget = nullptr;        // may be null
  MEdit* edit = nullptr;                  // may be null

 private:
  void Send(MInputEvent& event);
};
