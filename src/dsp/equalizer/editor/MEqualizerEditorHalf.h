#pragma once
// The equalizer's editor half: the graph sets of the equalizer's graph
// editors (MEqualizerEditorGraphs) and the commands of the band settings
// window (type captions, the edit handler, the close command). The
// equalizer reaches it through MEqualizerBase::EditorHalf, which
// InstallEqualizerEditor puts in place.
//
// Threads: GUI thread.

#include "dsp/equalizer/MEqualizerBase.h"
#include "graphics/MBitmap.h"

// The nine band-type images "eq" + short name of the module's resource
// pack, read once per process; images that cannot be read stay empty.
MBitmap* EqualizerBandTypeImages() noexcept;

// Installs the editor half (and the band graph) for every equalizer; later
// calls change nothing.
void InstallEqualizerEditor();
