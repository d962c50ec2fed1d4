#pragma once
// The texts of a target's value fields in the modulator and multiparameter
// editors: the target parameter's own text of the field's value, and a
// typed text read in the parameter's units.
//
// Threads: GUI thread.

#include "foundation/MString.h"

class MAudioEffectPluginToAudioPluginAdapter;
class MParameterToEdit;

// An empty text gives the display text of the field (Value, or Maximal
// value with `maximum`), in percent while the target's parameter is not
// known; a typed text is parsed and held to 0..1, and one the parser
// cannot read changes nothing. Returns the text shown.
MString ConvertTargetValueText(MAudioEffectPluginToAudioPluginAdapter& adapter, MParameterToEdit& target, bool maximum,
                               const MString& text);
