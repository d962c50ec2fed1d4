#pragma once
// A host's keys for the plug-in's editor, whichever format brought them: a
// character and a host virtual key become the character, key-down and
// key-up events the editor's controls know, with Windows virtual-key
// codes. The host virtual keys are numbered as both VST formats number
// them (1 back, 2 tab, ... 23 help); a format with other numbers maps its
// keys to these first.
//
// Threads: the host's GUI thread.

#include <cstdint>

class MPluginEditorWindow;

// The Windows virtual-key code of a host virtual key; 0 when it has none.
int32_t HostVirtualKeyToWindowsKey(int32_t hostKey);

// Sends the key to the editor window: a character event on key down, then
// a key-down or key-up event for letters, digits and the keys without a
// character. Shift makes letters upper case and digits the US keyboard's
// shifted symbols. Non-zero when a control handled an event; a failure
// answers what was handled before it. A null window handles nothing.
int32_t SendHostKeyToEditor(int32_t character, int32_t hostKey, MPluginEditorWindow* window, bool down);
