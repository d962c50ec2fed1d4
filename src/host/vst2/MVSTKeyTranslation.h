#pragma once
// The host's keys for the plug-in's editor, shared by the VST 2.4 editor
// and the VST 3 view (whose key codes have the VST 2.4 virtual keys'
// numbers): a character and a virtual key become the character, key-down
// and key-up events the editor's controls know, with Windows virtual-key
// codes.
//
// Threads: the host's GUI thread.

#include <cstdint>

class MPluginEditorWindow;

namespace Vst2 {

// The Windows virtual-key code of a VST 2.4 virtual key; 0 when it has none.
int32_t VstToWindowsKey(int32_t vstKey);

// Sends the key to the editor window: a character event on key down, then
// a key-down or key-up event for letters, digits and the keys without a
// character. Shift makes letters upper case and digits the US keyboard's
// shifted symbols. Non-zero when a control handled an event; a failure
// answers what was handled before it. A null window handles nothing.
int32_t ProcessVSTKeyDown(int32_t character, int32_t keyCode, MPluginEditorWindow* control, bool down);

}  // namespace Vst2
