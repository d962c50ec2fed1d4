#include "foundation/ReferencePitch.h"

// 2^0.25 · 440 as the nearest double, written out so that it is constant-
// initialised: static initialisers of other files may read it.
const double ReferencePitchC5 = 523.25113060119725;
