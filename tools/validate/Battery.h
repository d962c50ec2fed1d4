#pragma once
// What the battery's cases share: the plug-in named on the command line,
// the signals, and the checks on what comes out.

#include "validate/PluginUnderTest.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vellisant::validate {

struct Settings {
  Format format = Format::kVst2;
  std::string path;
  // Smaller counts for the sanitizer builds.
  bool quick = false;
  // Texts read back must also be written the same where a value sits on
  // the edge between two precisions of the display.
  bool strict = false;
  std::uint32_t seed = 20261227;
};

Settings& CurrentSettings();
// `normal` in the release build, `quick` in the sanitizer builds.
inline int Count(int normal, int quick) { return CurrentSettings().quick ? quick : normal; }

enum class Signal { kSilence, kImpulses, kSine, kNoise, kDenormals };
const char* SignalName(Signal signal);

// Two channels of `frames` samples of the signal at the rate.
std::vector<std::vector<float>> MakeSignal(Signal signal, double sampleRate, std::size_t frames, std::mt19937& random);

// Runs the input through in blocks of the given lengths (cycled), stereo;
// the blocks must not exceed the largest block the plug-in was started with.
std::vector<std::vector<float>> Render(PluginUnderTest& plugin, const std::vector<std::vector<float>>& input,
                                       const std::vector<std::int32_t>& blocks);

// The first sample that is NaN, infinite, subnormal (when asked) or above
// the bound, described; empty when there is none.
std::string FirstBadSample(const std::vector<std::vector<float>>& output, float bound, bool subnormalsToo);

// Replaces the value of every `name="..."` in a state's document; false when
// there is none.
bool SetAttribute(std::string& document, const std::string& name, const std::string& value);

// The text of a state (zlib-inflated, or as it is when it is not deflated).
std::string StateText(const std::vector<unsigned char>& state);
std::vector<unsigned char> Deflate(const std::string& text);

}  // namespace vellisant::validate
