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

// Feeds a signal through the effect a host block at a time (its channels
// to the effect's inputs as InputSources gives them). The host must be
// started at the signal's rate with at least the block size. The transport
// runs from 0 and advances with every block.
class Vst2BlockRenderer {
 public:
  Vst2BlockRenderer(Vst2Host& host, std::size_t channels, double sampleRate, std::int32_t block);
  // The effect's outputs.
  std::size_t Outputs() const { return out_.size(); }
  std::int32_t Block() const { return block_; }
  // Frames [from, from + n) of `input`'s channels (n at most the block
  // size) into frames [to, to + n) of `output`'s Outputs() channels.
  void Process(const std::vector<std::vector<float>>& input, std::size_t from, std::size_t n,
               std::vector<std::vector<float>>& output, std::size_t to);

 private:
  Vst2Host& host_;
  double sampleRate_;
  std::int32_t block_;
  std::vector<int> sources_;
  std::vector<std::vector<float>> in_, out_;
  std::vector<float*> inPointers_, outPointers_;
  std::size_t position_ = 0;
};

// The whole of `input` through a Vst2BlockRenderer: the effect's outputs.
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
// The same signal a block at a time.
class DemoSignalSource {
 public:
  DemoSignalSource(double sampleRate, double seconds);
  std::uint64_t Frames() const { return frames_; }
  // Up to `frames` frames into two channels (resized to the frames made);
  // 0 at the end.
  std::size_t Read(std::vector<std::vector<float>>& channels, std::size_t frames);

 private:
  double sampleRate_;
  std::uint64_t frames_;
  std::uint64_t next_ = 0;
  std::uint32_t noise_ = 0x12345678u;
};

}  // namespace vellisant::tools
