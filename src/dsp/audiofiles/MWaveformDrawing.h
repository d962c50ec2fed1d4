#pragma once
// What MAudioData::DrawWaveform asks of the shapes' editor half
// (shapes/editor), which installs the drawing of the waveform picture; while
// none is installed the call draws nothing.
//
// Threads: install before the first picture (or in a test's set-up); the
// drawing on the GUI thread.

#include "values/MColor.h"

#include <cstdint>

class MAudioData;
class MBitmap;

class MWaveformDrawing {
 public:
  virtual ~MWaveformDrawing() = default;

  // The arguments of MAudioData::DrawWaveform, after the buffer.
  virtual void DrawWaveform(const MAudioData& data, MBitmap& bitmap, bool vertical, int32_t first, int32_t last,
                            float bottom, float top, const MColor* colorA, const MColor* colorB, int32_t scale) = 0;

  // The installed drawing; null while there is no editor half.
  static MWaveformDrawing*& Installed() {
    static MWaveformDrawing* drawing = nullptr;
    return drawing;
  }
};
