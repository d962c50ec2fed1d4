#pragma once
// Cuts a stream into overlapping Hann-windowed frames, transforms each frame
// with a forward real FFT (packed layout, unscaled) and hands the spectrum to
// ProcessFFT. A frame is analysed every hop = frameSize - overlapSamples
// samples, whatever the sizes of the blocks fed to Process.
//
// Threads: construction and UpdateSettings allocate (set-up only); Process
// belongs to one thread and allocates nothing.

#include "dsp/filters/MRealFFT.h"
#include "dsp/filters/MSignalWindow.h"
#include "foundation/MObject.h"
#include "platform/dsp/zeroed_floats.h"

#include <cstdint>
#include <memory>

class MAudioFFTReader : public MObject {
 public:
  // Room of each sample buffer: the largest frame.
  static constexpr int32_t kBufferLength = 32768;
  static constexpr int32_t kMinFrameSize = 16;

  MAudioFFTReader();
  ~MAudioFFTReader() override;
  MAudioFFTReader(const MAudioFFTReader&) = delete;
  MAudioFFTReader& operator=(const MAudioFFTReader&) = delete;

  // Set-up: brings frameSize to a power of two in kMinFrameSize ..
  // kBufferLength and overlap into 0 .. 1 (not a number: 0.5), limits
  // fillCount to the frame, regenerates the window when it is not a Hann
  // window of the frame's length, plans the transform and derives
  // overlapSamples = trunc(frameSize * overlap), at most frameSize - 1.
  virtual void UpdateSettings();

  // The spectrum of one frame of n samples, in the packed layout with 1e-15
  // added to every value. The reader does nothing with it.
  virtual void ProcessFFT(int32_t n, float* spectrum);

  // Appends count samples; analyses a frame each time frameSize samples are
  // collected and keeps the last overlapSamples of them for the next one.
  void Process(const float* samples, int32_t count);

  int32_t GetHop() const noexcept { return frameSize - overlapSamples; }
  float* GetInputBuffer() noexcept { return inputBuffer_.get(); }
  float* GetFrameBuffer() noexcept { return frameBuffer_.get(); }

  int32_t fillCount = 0;         // samples in the input buffer
  int32_t frameSize = 4096;      // N
  double overlap = 0.5;          // requested, as a fraction of a frame
  double overlapFraction = 0.5;  // overlapSamples / N
  int32_t overlapSamples = 2048;
  MSignalWindow analysisWindow;
  MRealFFT frameFFT{true};

 private:
  // Backed only where written: a modulator that never tracks pitch never
  // touches them.
  vellisant::platform::zeroed_floats inputBuffer_;
  vellisant::platform::zeroed_floats frameBuffer_;
};
