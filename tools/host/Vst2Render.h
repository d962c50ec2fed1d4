#pragma once
// Rendering a whole signal through a loaded VST 2.4 effect in host-sized
// blocks, as a host's offline export does.

#include "host/Vst2Host.h"
#include "host/WavFile.h"

#include <cstdint>
#include <functional>

namespace vellisant::tools {

struct Vst2RenderOptions {
  std::int32_t block = 512;
  // Called after each block with the frames done and the total.
  std::function<void(std::size_t, std::size_t)> progress;
};

// Feeds `input` through the effect (its channels to the effect's inputs,
// silence to inputs beyond them) and returns the effect's outputs. The host
// must be started at the input's rate with at least the block size. The
// transport runs from 0 and advances with every block.
WavAudio RenderThrough(Vst2Host& host, const WavAudio& input, const Vst2RenderOptions& options);

// A stereo test signal: a decaying two-note chord over soft noise.
WavAudio DemoSignal(double sampleRate, double seconds);

}  // namespace vellisant::tools
