#pragma once
// The probe library of the unload test: the plug-in's real load and unload
// hooks, the module and the window code, with a window-system module that
// reports, as it goes at unload, how many system fonts it still finds to
// release. Shared by the library and the test that loads it.

extern "C" {
using WindowsProbeRecorder = void (*)(const char* step);
using WindowsProbeSetRecorderFunction = void (*)(WindowsProbeRecorder recorder);
// What an editor does: starts the module, makes the GUI context on the
// off-screen backend with the default style found in the current folder,
// opens, paints and closes a window and looks up a system font. The
// context stays with the module. Answers an empty text, or what failed.
using WindowsProbeOpenAndCloseEditorFunction = const char* (*)();
}
