#pragma once
// The outgoing note queue of the VST 3 adapter.

#include "foundation/threads/MEventRing.h"
#include "platform/vst3/vst3_abi.h"

using MVST3EventQueue = MEventRing<vellisant::platform::vst3::Event>;
