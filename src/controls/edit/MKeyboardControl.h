#pragma once
// The on-screen keyboard: key buttons that type into an edit by sending it
// the input events the real keyboard would. Each key button carries its
// character (letters in upper case) or its virtual-key code as attached
// data under tag 0.
//
// Threads: GUI thread.

#include "controls/core/MControl.h"

#include <cstdint>

class MEdit;

class MKeyboardControl : public MControl {
 public:
  MKeyboardControl(MControl* parent, const MString& id);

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

  bool autoCaps = false;
  bool capsLock = false;
  MControl* firstTarget = nullptr;  // may be null
  MEdit* edit = nullptr;            // may be null

 private:
  void Send(MInputEvent& event);
};
