#pragma once
// The main menu's "Style" command: the default style's own configuration
// window over the editor, then the style's configuration written as
// "Style.cfg" in the module's data folder and the editor's size told to
// the host, as new size factors may have changed it.
//
// Threads: the editor's GUI thread; the configuration window is modal.

#include "foundation/MString.h"

class MQuorvaneAudioEffectPlugin;

// An MException (a file that cannot be written) is dropped and the steps
// after it do not run; any other failure is reported. The style keeps the
// user's changes in memory either way.
void EditQuorvaneStyle(MQuorvaneAudioEffectPlugin& plugin);

// The product's look when its window system is made (MQuorvaneStyleServices):
// the configured style, installed from the fallback definition when the
// styles folder has none of that name, with the configured colours and
// factors; a configured style that cannot be loaded leaves the fallback
// definition with those colours and factors. Installs once per process.
void InstallQuorvaneStyle();

// How the installation error reaches the user: by default the X server's
// own warning box (no owner, the module's name as caption). A test puts a
// recorder in its place; null: the default.
using MQuorvaneWarningBox = void (*)(const MString& caption, const MString& text);
void SetQuorvaneWarningBox(MQuorvaneWarningBox box) noexcept;
