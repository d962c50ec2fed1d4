#pragma once
// The sample buffer of the signal generator and the audio-file readers is
// MAudioData itself: up to eight channels of float samples with one guard
// sample on each side, and an assignment that makes an independent copy
// owning its arrays, also of a buffer whose arrays are external.

#include "dsp/audiofiles/MAudioData.h"

using MSampleBuffer = MAudioData;
