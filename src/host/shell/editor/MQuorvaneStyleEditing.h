#pragma once
// The main menu's "Style" command: the default style's own configuration
// window over the editor, then the style's configuration written as
// "Style.cfg" in the module's data folder and the editor's size told to
// the host, as new size factors may have changed it.
//
// Threads: the editor's GUI thread; the configuration window is modal.

class MQuorvaneAudioEffectPlugin;

// An MException (a file that cannot be written) is dropped and the steps
// after it do not run; any other failure is reported. The style keeps the
// user's changes in memory either way.
void EditQuorvaneStyle(MQuorvaneAudioEffectPlugin& plugin);
