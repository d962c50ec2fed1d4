/*
 * Collects raw samples in one buffer and builds each frame in a second, so windowing and the
 * in-place transform leave the tail intact for the next frame. UpdateSettings has to run before
 * Process, since it creates both buffers and fixes the sizes. fillCount carries a partial frame
 * from one call to the next, and subclasses receive the result through ProcessFFT.
 */
#include "dsp/pitch/MAudioFFTReader.h"

#include "platform/dsp/vector_ops.h"

#include <cmath>

namespace platform = vellisant::platform;

// A subclass override cannot run during base construction, so a subclass constructor has to call
// its own UpdateSettings.
MAudioFFTReader::MAudioFFTReader() { MAudioFFTReader::UpdateSettings(); }

MAudioFFTReader::~MAudioFFTReader() = default;

void MAudioFFTReader::UpdateSettings() {
  if (!inputBuffer_) inputBuffer_ = vellisant::platform::zeroed_floats(kBufferLength);
  if (!frameBuffer_) frameBuffer_ = vellisant::platform::zeroed_floats(kBufferLength);

  // Rounds down to a power of two: 5000 gives 4096, and anything below 32 gives 16.
  int32_t size = kMinFrameSize;
  while (size < kBufferLength && size * 2 <= frameSize) size *= 2;
  frameSize = size;
  if (fillCount > frameSize) fillCount = frameSize;
  if (fillCount < 0) fillCount = 0;

  if (analysisWindow.type != WindowHann || analysisWindow.length != frameSize)
    GenerateSignalWindow(analysisWindow, frameSize, WindowHann);
  frameFFT.Prepare(static_cast<int32_t>(std::log2(static_cast<double>(frameSize))));

  if (!(overlap >= 0.0)) overlap = overlap < 0.0 ? 0.0 : 0.5;
  if (overlap > 1.0) overlap = 1.0;
  const double kept = std::trunc(frameSize * overlap);
  // The cap keeps the hop at 1 or more: overlap 1.0 of 4096 keeps 4095. With a hop of 0, Process
  // would loop without consuming input.
  overlapSamples = kept > frameSize - 1 ? frameSize - 1 : static_cast<int32_t>(kept);
  overlapFraction = static_cast<double>(overlapSamples) / frameSize;
}

void MAudioFFTReader::ProcessFFT(int32_t, float*) {}

void MAudioFFTReader::Process(const float* samples, int32_t count) {
  float* input = inputBuffer_.get();
  float* frame = frameBuffer_.get();
  if (input == nullptr || frame == nullptr) return;
  const int32_t n = frameSize;
  while (count > 0) {
    const int32_t room = n - fillCount;
    const int32_t take = count < room ? count : room;
    platform::copy_f32(input + fillCount, samples, take);
    fillCount += take;
    samples += take;
    count -= take;
    if (fillCount < n) break;

    // A frame whose transform could not be planned is skipped, not analysed
    // from stale data.
    if (frameFFT.size == n) {
      platform::mul_f32(frame, input, analysisWindow.buffer, n);
      frameFFT.Forward(frame);
      platform::add_constant_inplace_f32(frame, 1e-15f, n);
      ProcessFFT(n, frame);
    }
    // Source and destination overlap once more than half a frame is kept, hence a move and not a
    // copy.
    platform::move_f32(input, input + (n - overlapSamples), overlapSamples);
    fillCount = overlapSamples;
  }
}
