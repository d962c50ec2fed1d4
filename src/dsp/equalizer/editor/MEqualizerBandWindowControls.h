#pragma once
// The controls of a band settings window that depend on the band's type;
// the window fills it in. Null controls are skipped. The equalizer passes
// it to its editor half as an opaque object.

#include "dsp/equalizer/MEqualizerBase.h"
#include "foundation/MObject.h"

class MButton;
class MControl;

struct MEqualizerBandWindowControls : MObject {
  MEqualizerBase::BandPoint* band = nullptr;
  MButton* typeButtons[MEqualizerBase::kLastBandType + 1] = {};  // index = filter type
  MControl* orderSelector = nullptr;
  MControl* orderLabel = nullptr;
  MControl* gain = nullptr;
  MControl* q = nullptr;
};
