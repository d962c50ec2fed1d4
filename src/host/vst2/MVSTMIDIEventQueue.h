#pragma once
// The outgoing MIDI queue of the VST 2.4 adapter.

#include "foundation/threads/MEventRing.h"
#include "platform/vst2/vst2_abi.h"

namespace Vst2 {

using MVSTMIDIEventQueue = MEventRing<vellisant::platform::vst2::VstMidiEvent>;

}  // namespace Vst2
