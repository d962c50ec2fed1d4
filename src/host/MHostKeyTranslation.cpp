#include "host/MHostKeyTranslation.h"

#include "foundation/MException.h"
#include "plugin/MPluginEditorWindow.h"
#include "plugin/MPluginWindowSystem.h"

namespace {

constexpr uint32_t kShift = 0x40;
constexpr int32_t kSpace = 32;
// The characters of Shift with '0' to '9' on a US keyboard.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

}  // namespace

int32_t HostVirtualKeyToWindowsKey(int32_t hostKey) {
  switch (hostKey) {
    case 1:
      return 8;  // back
    case 2:
      return 9;  // tab
    case 4:
    case 19:
      return 13;  // return, enter
    case 6:
      return 27;  // escape
    case 7:
      return 32;  // space
    case 8:
    case 16:
      return 34;  // next, page down
    case 9:
      return 35;  // end
    case 10:
      return 36;  // home
    case 11:
      return 37;  // left
    case 12:
      return 38;  // up
    case 13:
      return 39;  // right
    case 14:
      return 40;  // down
    case 15:
      return 33;  // page up
    case 18:
      return 42;  // print
    case 21:
      return 45;  // insert
    case 22:
      return 46;  // delete
    case 23:
      return 47;  // help
    default:
      return 0;
  }
}

int32_t SendHostKeyToEditor(int32_t character, int32_t hostKey, MPluginEditorWindow* window, bool down) {
  int32_t handled = 0;
  CallGuarded("SendHostKeyToEditor", [&] {
    if (window == nullptr) return;
    MPluginEditorWindow::KeyEvent event;
    event.modifiers = GetPluginMouseKeyFlags();
    const MVector2DT<int32_t> mouse = window->GetEditorCursorPosition();
    event.x = mouse.x;
    event.y = mouse.y;

    int32_t keyCode = hostKey;
    int32_t key = 0;
    // Only a key without a character carries a virtual key that needs
    // translating; then the space is its only character.
    const bool translated = character == 0;
    if (translated) keyCode = HostVirtualKeyToWindowsKey(keyCode);
    if (translated && keyCode == kSpace) {
      character = kSpace;
    } else if (character == 0) {
      key = keyCode;
    }
    if (character != 0) {
      if ((event.modifiers & kShift) != 0) {
        if (character >= 'a' && character <= 'z')
          character -= 'a' - 'A';
        else if (character >= '0' && character <= '9')
          character = kShiftedDigits[character - '0'];
      }
      if (down) {
        event.type = MPluginEditorWindow::KeyEvent::kCharacter;
        // The host's UTF-16 unit as it is.
        event.character = uint32_t(character) & 0xFFFFu;
        if (window->SendEditorKey(event)) handled = 1;
      }
      if (character >= 'a' && character <= 'z') {
        key = character - 32;
      } else if ((character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9')) {
        key = character;
      } else {
        return;
      }
    }
    if (key != 0) {
      event.type = down ? MPluginEditorWindow::KeyEvent::kKeyDown : MPluginEditorWindow::KeyEvent::kKeyUp;
      event.character = 0;
      event.key = uint32_t(key);
      if (window->SendEditorKey(event)) handled = 1;
    }
  });
  return handled;
}
