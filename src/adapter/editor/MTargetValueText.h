#pragma once
// The texts of a target's value fields in the modulator and multiparameter
// editors: the target parameter's own text of the field's value, and a
// typed text read in the parameter's units.
//
// Threads: GUI thread.

#include "foundation/MString.h"

#include <cstdint>

class MAudioEffectPluginToAudioPluginAdapter;
class MPluginParameter;

// `record` is a target's Value or MaxValue record and `index` the target's
// parameter, both read by the caller under the driver kind's lock (a
// host's load replaces targets); the text is made outside it. An empty
// text gives the display text of the record's value, in percent while the
// parameter is not known; a typed text is parsed and held to 0..1, and one
// the parser cannot read changes nothing. Returns the text shown.
MString ConvertTargetValueText(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index, MPluginParameter& record,
                               const MString& text);
