#include "host/Vst2Render.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellisant::tools {

WavAudio RenderThrough(Vst2Host& host, const WavAudio& input, const Vst2RenderOptions& options) {
  const auto identity = host.Identity();
  const std::int32_t inputs = std::max(identity.inputs, 0);
  const std::int32_t outputs = std::max(identity.outputs, 0);
  const std::int32_t block = std::max(options.block, 1);
  const std::size_t frames = input.Frames();

  std::vector<std::vector<float>> in(inputs, std::vector<float>(block, 0.0f));
  std::vector<std::vector<float>> out(outputs, std::vector<float>(block, 0.0f));
  std::vector<float*> inPointers(std::max(inputs, 1), nullptr), outPointers(std::max(outputs, 1), nullptr);
  for (std::int32_t c = 0; c < inputs; ++c) inPointers[c] = in[c].data();
  for (std::int32_t c = 0; c < outputs; ++c) outPointers[c] = out[c].data();

  const std::vector<int> sources = InputSources(input.channels.size(), inputs);

  WavAudio result;
  result.sampleRate = input.sampleRate;
  result.channels.assign(outputs, std::vector<float>(frames, 0.0f));
  auto& time = host.TimeInfo();
  time.flags |= platform::vst2::kVstTransportPlaying;
  for (std::size_t at = 0; at < frames; at += block) {
    const std::int32_t n = static_cast<std::int32_t>(std::min<std::size_t>(block, frames - at));
    for (std::int32_t c = 0; c < inputs; ++c) {
      std::fill(in[c].begin(), in[c].end(), 0.0f);
      if (sources[c] >= 0) {
        std::copy_n(input.channels[sources[c]].begin() + static_cast<std::ptrdiff_t>(at), n, in[c].begin());
      }
    }
    time.samplePos = static_cast<double>(at);
    time.ppqPos = static_cast<double>(at) / input.sampleRate * time.tempo / 60.0;
    host.Process(inPointers.data(), outPointers.data(), n);
    for (std::int32_t c = 0; c < outputs; ++c) {
      std::copy_n(out[c].begin(), n, result.channels[c].begin() + static_cast<std::ptrdiff_t>(at));
    }
    if (options.progress) options.progress(at + n, frames);
  }
  return result;
}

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
  WavAudio audio;
  audio.sampleRate = sampleRate;
  const auto frames = static_cast<std::size_t>(std::max(0.0, seconds) * sampleRate);
  audio.channels.assign(2, std::vector<float>(frames));
  std::uint32_t noise = 0x12345678u;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    const double envelope = std::exp(-1.5 * std::fmod(t, 1.0));
    const double chord =
        std::sin(2.0 * std::numbers::pi * 220.0 * t) + 0.7 * std::sin(2.0 * std::numbers::pi * 330.0 * t);
    noise = noise * 1664525u + 1013904223u;
    const double hiss = (static_cast<double>(noise >> 8) / 8388608.0 - 1.0) * 0.05;
    audio.channels[0][i] = static_cast<float>(0.3 * envelope * chord + hiss);
    audio.channels[1][i] = static_cast<float>(0.3 * envelope * chord - hiss);
  }
  return audio;
}

}  // namespace vellisant::tools
