#pragma once
// One mouse, keyboard, focus or state event handed to a control.
// Positions are root-window coordinates. The window procedure fills the
// types 0 to 10 and 13 to 18; the controls make the others.

#include <cstdint>

class MControlBase;

enum MInputEventType : uint32_t {
  kInputLeftDown = 0,
  kInputRightDown = 1,
  kInputMiddleDown = 2,
  kInputLeftUp = 3,
  kInputRightUp = 4,
  kInputMiddleUp = 5,
  kInputLeftDoubleClick = 6,
  kInputRightDoubleClick = 7,
  kInputMiddleDoubleClick = 8,
  kInputMove = 9,
  kInputWheel = 10,
  kInputMouseEnter = 11,
  kInputMouseLeave = 12,
  kInputKeyDown = 13,
  kInputKeyUp = 14,
  kInputCharacter = 15,
  kInputFocusGained = 16,
  kInputFocusLost = 17,
  kInputSystemFocus = 18,
  kInputCollapsedChanged = 19,
  kInputHidden = 20,
  kInputMenuClosed = 21,
};

struct MInputEvent {
  uint32_t type = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t modifiers = 0;           // 1 left, 2 middle, 4 right button, 16 Ctrl, 32 Alt, 64 Shift
  uint32_t key = 0;                 // virtual-key code of 13 and 14
  uint32_t character = 0;           // UTF-16 unit of 15
  int32_t wheelDelta = 0;           // 120 per notch
  bool on = false;                  // 18: the window gained (true) or lost the focus
  MControlBase* control = nullptr;  // 18: the root of ours that receives the focus, or null
};
