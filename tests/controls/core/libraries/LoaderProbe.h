#pragma once
// The probe library of the registry unload test: the plug-in's real load
// and unload hooks, the module and the controls with their XML loader
// registry, plus one creator of its own that reports when it is destroyed.
// Shared by the library and the test that loads it.

extern "C" {
using LoaderProbeRecorder = void (*)(const char* step);
using LoaderProbeSetRecorderFunction = void (*)(LoaderProbeRecorder recorder);
// Starts the module as an editor would and hands the registry the probe's
// registrar, which adds its creator when the registry is filled.
using LoaderProbeStartFunction = void (*)();
// The first lookup, which fills the registry; answers the number of
// creators then (-1 when a control name was not found).
using LoaderProbeFillFunction = int (*)();
}
