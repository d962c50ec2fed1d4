#pragma once
// Rendering a whole signal through a loaded VST 2.4 effect in host-sized
// blocks, as a host's offline export does.

#include "host/Vst2Host.h"
#include "host/WavFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vellisant::tools {

struct Vst2RenderOptions {
  std::int32_t block = 512;
  // Called after each block with the frames done and the total.
  std::function<void(std::size_t, std::size_t)> progress;
};

// Feeds `input` through the effect (its channels to the effect's inputs as
// InputSources gives them) and returns the effect's outputs. The host must
// be started at the input's rate with at least the block size. The
// transport runs from 0 and advances with every block.
WavAudio RenderThrough(Vst2Host& host, const WavAudio& input, const Vst2RenderOptions& options);

// The channel of a `channels`-channel signal that feeds each of `inputs`
// inputs, -1 for silence: channel c feeds input c, and a mono signal feeds
// the first two (a stereo pair), as a host feeds a mono track into a stereo
// plug-in. Channels beyond the inputs are dropped.
std::vector<int> InputSources(std::size_t channels, std::int32_t inputs);
// For the user, how a `channels`-channel signal meets the inputs (one label
// each, as the effect names them; empty labels are left out) where it is
// not a stereo signal into a stereo pair: which inputs a mono signal feeds,
// which inputs the channels beyond the second feed and which are dropped.
std::vector<std::string> ChannelNotes(std::size_t channels, const std::vector<std::string>& inputLabels);

// A stereo test signal: a decaying two-note chord over soft noise.
WavAudio DemoSignal(double sampleRate, double seconds);

}  // namespace vellisant::tools
