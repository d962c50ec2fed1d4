/*
 * Runs audio through a loaded effect in fixed-size blocks and describes how the signal's channels
 * meet the effect's inputs. RenderThrough calls Vst2BlockRenderer::Process for consecutive ranges;
 * each call copies input into the renderer's own buffers, sets the host's time, runs the effect
 * and copies the result out. InputSources settles the routing in the constructor and ChannelNotes
 * puts the same rules into words, so the two have to change together.
 */
#include "host/Vst2Render.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellisant::tools {

// The buffers are sized here and not again, because inPointers_ and outPointers_ keep their
// addresses. A block below 1 becomes 1.
Vst2BlockRenderer::Vst2BlockRenderer(Vst2Host& host, std::size_t channels, double sampleRate, std::int32_t block)
    : host_(host), sampleRate_(sampleRate), block_(std::max(block, 1)) {
  const auto identity = host.Identity();
  const std::int32_t inputs = std::max(identity.inputs, 0);
  const std::int32_t outputs = std::max(identity.outputs, 0);
  in_.assign(inputs, std::vector<float>(block_, 0.0f));
  out_.assign(outputs, std::vector<float>(block_, 0.0f));
  inPointers_.assign(std::max(inputs, 1), nullptr);
  outPointers_.assign(std::max(outputs, 1), nullptr);
  for (std::int32_t c = 0; c < inputs; ++c) inPointers_[c] = in_[c].data();
  for (std::int32_t c = 0; c < outputs; ++c) outPointers_[c] = out_[c].data();
  sources_ = InputSources(channels, inputs);
  host.TimeInfo().flags |= platform::vst2::kVstTransportPlaying;
}

// A larger n is cut to block_. Both signals must already hold the ranges asked for, as nothing is
// resized here.
void Vst2BlockRenderer::Process(const std::vector<std::vector<float>>& input, std::size_t from, std::size_t n,
                                std::vector<std::vector<float>>& output, std::size_t to) {
  const auto frames = static_cast<std::int32_t>(std::min<std::size_t>(n, static_cast<std::size_t>(block_)));
  for (std::size_t c = 0; c < in_.size(); ++c) {
    // The whole buffer is cleared, so inputs without a source stay silent and nothing of an
    // earlier block lies behind a short one.
    std::fill(in_[c].begin(), in_[c].end(), 0.0f);
    if (sources_[c] >= 0) {
      std::copy_n(input[sources_[c]].begin() + static_cast<std::ptrdiff_t>(from), frames, in_[c].begin());
    }
  }
  auto& time = host_.TimeInfo();
  time.samplePos = static_cast<double>(position_);
  // Quarter notes up to the block's first frame: 44100 frames at 44100 Hz and tempo 120 give 1 *
  // 120 / 60 = 2. Set before the effect runs, so that it sees this block's time.
  time.ppqPos = static_cast<double>(position_) / sampleRate_ * time.tempo / 60.0;
  host_.Process(inPointers_.data(), outPointers_.data(), frames);
  for (std::size_t c = 0; c < out_.size(); ++c) {
    std::copy_n(out_[c].begin(), frames, output[c].begin() + static_cast<std::ptrdiff_t>(to));
  }
  position_ += static_cast<std::size_t>(frames);
}

// The result is as long as the input: an effect's delay stays in it, and a tail past the last
// frame is not rendered.
WavAudio RenderThrough(Vst2Host& host, const WavAudio& input, const Vst2RenderOptions& options) {
  const std::size_t frames = input.Frames();
  Vst2BlockRenderer renderer(host, input.channels.size(), input.sampleRate, options.block);
  WavAudio result;
  result.sampleRate = input.sampleRate;
  result.channels.assign(renderer.Outputs(), std::vector<float>(frames, 0.0f));
  // The renderer's block, not options.block, is the step: it is at least 1, so the loop moves on.
  // With 1000 frames and 512 the blocks are 512 and 488.
  const auto block = static_cast<std::size_t>(renderer.Block());
  for (std::size_t at = 0; at < frames; at += block) {
    const std::size_t n = std::min(block, frames - at);
    renderer.Process(input.channels, at, n, result.channels, at);
    if (options.progress) options.progress(at + n, frames);
  }
  return result;
}

// One channel into four inputs gives 0, 0, -1, -1; four channels into two inputs give 0, 1.
std::vector<int> InputSources(std::size_t channels, std::int32_t inputs) {
  std::vector<int> sources(static_cast<std::size_t>(std::max(inputs, 0)), -1);
  for (std::size_t c = 0; c < sources.size(); ++c) {
    if (channels == 1 && c < 2) {
      sources[c] = 0;
    } else if (c < channels) {
      sources[c] = static_cast<int>(c);
    }
  }
  return sources;
}

namespace {

// "channel 3", "channels 3 and 4", "channels 3 to 8" (counted from 1).
std::string Numbers(const char* one, const char* many, std::size_t first, std::size_t last) {
  if (first == last) return one + (" " + std::to_string(first));
  return many + (" " + std::to_string(first) + (last == first + 1 ? " and " : " to ") + std::to_string(last));
}

// The labels of inputs first to last (counted from 1) in quotes and
// parentheses, or nothing when the effect names none of them.
std::string Labels(const std::vector<std::string>& labels, std::size_t first, std::size_t last) {
  std::string text;
  for (std::size_t i = first; i <= last && i <= labels.size(); ++i) {
    if (labels[i - 1].empty()) continue;
    text += (text.empty() ? " (\"" : ", \"") + labels[i - 1] + "\"";
  }
  return text.empty() ? text : text + ")";
}

}  // namespace

// Six channels into four inputs give two notes: channels 3 and 4 feed inputs 3 and 4, and channels
// 5 and 6 are dropped. Stereo into two or more inputs gives none.
std::vector<std::string> ChannelNotes(std::size_t channels, const std::vector<std::string>& inputLabels) {
  const std::size_t inputs = inputLabels.size();
  std::vector<std::string> notes;
  if (channels == 1 && inputs >= 2) {
    notes.push_back("the mono input feeds " + Numbers("input", "inputs", 1, 2) + Labels(inputLabels, 1, 2));
  }
  if (channels > 2 && inputs > 2) {
    const std::size_t last = std::min(channels, inputs);
    notes.push_back(Numbers("channel", "channels", 3, last) + " of the input " + (last == 3 ? "feeds " : "feed ") +
                    Numbers("input", "inputs", 3, last) + Labels(inputLabels, 3, last));
  }
  if (channels > inputs) {
    notes.push_back(Numbers("channel", "channels", inputs + 1, channels) + " of the input " +
                    (channels == inputs + 1 ? "is" : "are") + " dropped: the plug-in takes " + std::to_string(inputs) +
                    (inputs == 1 ? " input channel" : " input channels"));
  }
  return notes;
}

WavAudio DemoSignal(double sampleRate, double seconds) {
  DemoSignalSource source(sampleRate, seconds);
  WavAudio audio;
  audio.sampleRate = sampleRate;
  source.Read(audio.channels, static_cast<std::size_t>(source.Frames()));
  return audio;
}

DemoSignalSource::DemoSignalSource(double sampleRate, double seconds)
    : sampleRate_(sampleRate), frames_(static_cast<std::uint64_t>(std::max(0.0, seconds) * sampleRate)) {}

std::size_t DemoSignalSource::Read(std::vector<std::vector<float>>& channels, std::size_t frames) {
  // next_ stops at frames_, so this unsigned difference cannot wrap.
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, frames_ - next_));
  channels.resize(2);
  for (auto& channel : channels) channel.resize(n);
  for (std::size_t k = 0; k < n; ++k, ++next_) {
    const double t = static_cast<double>(next_) / sampleRate_;
    const double envelope = std::exp(-1.5 * std::fmod(t, 1.0));
    const double chord =
        std::sin(2.0 * std::numbers::pi * 220.0 * t) + 0.7 * std::sin(2.0 * std::numbers::pi * 330.0 * t);
    // Wraps modulo 2^32. Since noise_ and next_ live on between calls, the signal is the same
    // however the reads are cut.
    noise_ = noise_ * 1664525u + 1013904223u;
    // The top 24 bits, 0 to 16777215, become -1 up to just under 1 before scaling. The opposite
    // signs below make the channels differ.
    const double hiss = (static_cast<double>(noise_ >> 8) / 8388608.0 - 1.0) * 0.05;
    channels[0][k] = static_cast<float>(0.3 * envelope * chord + hiss);
    channels[1][k] = static_cast<float>(0.3 * envelope * chord - hiss);
  }
  return n;
}

}  // namespace vellisant::tools
