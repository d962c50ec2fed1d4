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

  WavAudio result;
  result.sampleRate = input.sampleRate;
  result.channels.assign(outputs, std::vector<float>(frames, 0.0f));
  auto& time = host.TimeInfo();
  time.flags |= platform::vst2::kVstTransportPlaying;
  for (std::size_t at = 0; at < frames; at += block) {
    const std::int32_t n = static_cast<std::int32_t>(std::min<std::size_t>(block, frames - at));
    for (std::int32_t c = 0; c < inputs; ++c) {
      std::fill(in[c].begin(), in[c].end(), 0.0f);
      if (static_cast<std::size_t>(c) < input.channels.size()) {
        std::copy_n(input.channels[c].begin() + static_cast<std::ptrdiff_t>(at), n, in[c].begin());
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
