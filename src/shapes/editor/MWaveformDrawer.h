#pragma once
// The waveform picture of an audio buffer (MAudioData::DrawWaveform), and
// the two pixel-run blends it draws with.
//
// Time runs along one axis of length T (the width, or, vertical, the height
// from the bottom up), values along the other of length E: value v lies at
// trunc((top - f(v)) * E / (top - bottom)) through the value scale f. With
// more samples than T each pixel line j blends the range of its samples
// floor(j * count / T) .. floor((j + 1) * count / T) - 1 (joined to the
// previous line's, limited to -1..1; a folding scale shows a range across
// 0 from its larger magnitude to the far edge); otherwise the samples are
// joined by anti-aliased lines. Finally the whole bitmap is softened by 0.2.
// Sizes are multiplied in 64 bits; one picture costs O(samples + pixels).
//
// Threads: InstallWaveformDrawer before the first picture (or in a test's
// set-up); the drawing on the GUI thread.

#include "dsp/audiofiles/MWaveformDrawing.h"
#include "graphics/MLines.h"

#include <cstdint>

class MBitmap;

class MWaveformDrawer final : public MWaveformDrawing {
 public:
  void DrawWaveform(const MAudioData& data, MBitmap& bitmap, bool vertical, int32_t first, int32_t last, float bottom,
                    float top, const MColor* colorA, const MColor* colorB, int32_t scale) override;
};

// Installs the drawer once per process; later calls change nothing.
void InstallWaveformDrawer();

// The value scales: 0 identity, 1 magnitude, 2 square, 3 a 90 dB range
// (0 below 3.16227766e-05), 4 a 120 dB range (0 below 1e-6); any other
// scale is the identity.
double ScaleWaveformValue(int32_t scale, double v) noexcept;

// Blend the colour into row y from min(x1, x2) to max(x1, x2), or into
// column x from min(y1, y2) to max(y1, y2), inside the bitmap's clip: each
// colour channel is multiplied by the run's colour with strength
// a = (colour alpha + 1) * 255 / 256, and the pixel's alpha becomes
// (run alpha + 1) * 255 / 256.
void BlendHorizontalRun(MBitmap& bitmap, int32_t x1, int32_t y, int32_t x2, const MLineColor& color);
void BlendVerticalRun(MBitmap& bitmap, int32_t x, int32_t y1, int32_t y2, const MLineColor& color);
