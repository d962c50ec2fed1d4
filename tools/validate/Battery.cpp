/*
 * Makes test signals, sends them through a plug-in block by block, and looks over what comes out.
 * MakeSignal's audio goes to Render, which cuts it into blocks and joins the output again, and
 * FirstBadSample describes the first sample that breaks a limit. For states, StateText unpacks the
 * document, SetAttribute edits it in place and Deflate packs it for loading again.
 */
#include "validate/Battery.h"

#include <algorithm>
#include <cmath>
#include <zlib.h>

namespace vellisant::validate {

Settings& CurrentSettings() {
  static Settings settings;
  return settings;
}

const char* SignalName(Signal signal) {
  switch (signal) {
    case Signal::kSilence:
      return "silence";
    case Signal::kImpulses:
      return "impulses";
    case Signal::kSine:
      return "sine";
    case Signal::kNoise:
      return "noise";
    case Signal::kDenormals:
      return "denormals";
  }
  return "?";
}

std::vector<std::vector<float>> MakeSignal(Signal signal, double sampleRate, std::size_t frames, std::mt19937& random) {
  std::vector<std::vector<float>> audio(2, std::vector<float>(frames, 0.0f));
  std::uniform_real_distribution<float> full(-1.0f, 1.0f);
  for (std::size_t c = 0; c < 2; ++c) {
    for (std::size_t i = 0; i < frames; ++i) {
      float& x = audio[c][i];
      switch (signal) {
        case Signal::kSilence:
          break;
        // The spacing is cut to whole samples, 6300 at 44,100 Hz and 1142 at 8000 Hz; the rate
        // must be at least 7.
        case Signal::kImpulses:
          // Full-scale clicks a few times a second, opposite on the right.
          x = i % std::size_t(sampleRate / 7.0) == 0 ? (c == 0 ? 1.0f : -1.0f) : 0.0f;
          break;
        case Signal::kSine:
          x = float(std::sin(2.0 * M_PI * (c == 0 ? 997.0 : 61.0) * double(i) / sampleRate));
          break;
        case Signal::kNoise:
          x = full(random);
          break;
        case Signal::kDenormals:
          // Subnormal magnitudes of both signs.
          x = full(random) * 1.0e-39f;
          break;
      }
    }
  }
  return audio;
}

std::vector<std::vector<float>> Render(PluginUnderTest& plugin, const std::vector<std::vector<float>>& input,
                                       const std::vector<std::int32_t>& blocks) {
  const std::size_t frames = input[0].size();
  std::vector<std::vector<float>> output(2, std::vector<float>(frames, 0.0f));
  std::size_t at = 0;
  std::size_t next = 0;
  while (at < frames) {
    // The last block is cut to what is left: 100 frames in blocks of 64 go as 64 and 36. The list
    // needs at least one length, each above zero.
    const std::int32_t n =
        std::int32_t(std::min<std::size_t>(std::size_t(blocks[next++ % blocks.size()]), frames - at));
    const float* in[2] = {input[0].data() + at, input[1].data() + at};
    float* out[2] = {output[0].data() + at, output[1].data() + at};
    plugin.Process(const_cast<float* const*>(in), out, n);
    at += std::size_t(n);
  }
  return output;
}

std::string FirstBadSample(const std::vector<std::vector<float>>& output, float bound, bool subnormalsToo) {
  for (std::size_t c = 0; c < output.size(); ++c) {
    for (std::size_t i = 0; i < output[c].size(); ++i) {
      const float x = output[c][i];
      const char* what = nullptr;
      // NaN comes first because it compares false with any bound; infinity comes before the bound
      // to get a name of its own.
      if (std::isnan(x))
        what = "NaN";
      else if (std::isinf(x))
        what = "infinity";
      else if (std::fabs(x) > bound)
        what = "above the bound";
      else if (subnormalsToo && std::fpclassify(x) == FP_SUBNORMAL)
        what = "subnormal";
      if (what != nullptr)
        return std::string(what) + " (" + std::to_string(x) + ") at channel " + std::to_string(c) + " sample " +
               std::to_string(i);
    }
  }
  return {};
}

bool SetAttribute(std::string& document, const std::string& name, const std::string& value) {
  // The leading space keeps a name from matching the tail of a longer one: upsampling is not found
  // inside hqupsampling.
  const std::string key = " " + name + "=\"";
  bool found = false;
  for (std::size_t at = document.find(key); at != std::string::npos; at = document.find(key, at + 1)) {
    const std::size_t start = at + key.size();
    document.replace(start, document.find('"', start) - start, value);
    found = true;
  }
  return found;
}

std::string StateText(const std::vector<unsigned char>& state) {
  // 0x78 is the usual first byte of a zlib stream and also the letter x, so a plain document must
  // not start with it.
  if (state.size() < 2 || state[0] != 0x78) return std::string(state.begin(), state.end());
  std::string text;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  z.next_in = const_cast<Bytef*>(state.data());
  z.avail_in = uInt(state.size());
  char piece[16384];
  int result = Z_OK;
  // A stream cut short runs out of input, inflate stops returning Z_OK, and an empty string is
  // returned instead of half a document.
  while (result == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(piece);
    z.avail_out = sizeof piece;
    result = inflate(&z, Z_NO_FLUSH);
    text.append(piece, sizeof piece - z.avail_out);
  }
  inflateEnd(&z);
  return result == Z_STREAM_END ? text : std::string();
}

std::vector<unsigned char> Deflate(const std::string& text) {
  // compressBound gives the worst case; compress2 then sets size to the bytes used, and the rest
  // is cut off.
  std::vector<unsigned char> bytes(compressBound(uLong(text.size())));
  uLongf size = uLongf(bytes.size());
  compress2(bytes.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 9);
  bytes.resize(size);
  return bytes;
}

}  // namespace vellisant::validate
