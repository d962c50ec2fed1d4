// The sound battery: every parameter alone at its minimum, maximum and
// centre, and random settings of all parameters at once (with the band
// count, the crossover, the reader and the up-sampling of the state drawn
// too), each heard for seven seconds of a full-scale input at one of the
// rates and block sizes hosts use. What comes out must be finite, its peak
// must not grow and its mean over the last second must stay within 0.01
// where the setting makes no offset of its own (Judge tells how each is
// measured).
//
// Seven seconds: the oscillators' default rate is 0.2 Hz, and the last
// second meets the second second's place in the sweep again; the peak
// moves with the sweep by some 15 %, more than a check of 10 % allows for
// seconds that see the sweep elsewhere.
//
// The whole product of settings, rates, block sizes and signals would take
// hours. Each setting is heard once, with both signals at once (noise on
// the left, a sine on the right), at the rate and block size that a fixed
// walk gives its row: row i takes place i mod 251 of the rates and place
// i mod 127 of the block sizes below, lengths that are primes other than two
// and three, so that each of the three values meets every rate and block
// size across the table, and so does each half of it (the battery runs in
// two parts, alternate rows). The cheapest rate fills most of the walk,
// which keeps each part within half a minute. Blocks of one sample, a call
// each, run at 8 kHz only (17 samples elsewhere). The sanitizer builds,
// some thirty times slower, take every 29th single parameter's row and every
// 19th random setting of a part.

#include "support/TempHome.h"
#include "validate/Battery.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vellisant::validate {
namespace {

constexpr double kSeconds = 7.0;
// The largest block the plug-in is started with.
constexpr std::int32_t kLargestBlock = 8192;
// The rate and block length of the bad-block cases.
constexpr double kBadBlockRate = 48000.0;
constexpr std::int32_t kBadBlockLength = 64;

struct Slot {
  double rate;
  std::int32_t block;
};

// The walk's rates: 251 places, each rate but the first in a few.
constexpr std::pair<double, int> kRates[] = {{22050.0, 6}, {32000.0, 2},  {44100.0, 1},  {48000.0, 1},
                                             {96000.0, 1}, {192000.0, 1}, {384000.0, 1}, {8000.0, 238}};
// The walk's block sizes: 127 places.
constexpr std::pair<std::int32_t, int> kBlocks[] = {{1, 1}, {17, 10}, {64, 26}, {333, 30}, {4096, 30}, {8192, 30}};

// The n-th place of a list of (item, places) whose places add up to its
// length, the rarer items spread out among the commonest (the last).
template <typename T, std::size_t N>
T Place(const std::pair<T, int> (&list)[N], std::size_t n) {
  int length = 0;
  for (const auto& [item, places] : list) length += places;
  const int at = int(n % std::size_t(length));
  const int spacing = length / std::max(1, length - list[N - 1].second);
  int rare = 0;
  for (std::size_t k = 0; k + 1 < N; ++k) {
    for (int j = 0; j < list[k].second; ++j, ++rare)
      if (at == rare * spacing) return list[k].first;
  }
  return list[N - 1].first;
}

Slot WalkSlot(std::size_t row) {
  const double rate = Place(kRates, row);
  const std::int32_t block = Place(kBlocks, row);
  return {rate, block == 1 && rate > 8000.0 ? 17 : block};
}

// One setting: one parameter at a value, or a random setting of all of
// them (from its own seed) with state attributes of its own.
struct Row {
  std::int32_t parameter = -1;  // -1: a setting of the state's attributes, random values when `random`
  double value = 0.0;
  std::uint32_t seed = 0;
  bool random = true;
  std::vector<std::pair<std::string, std::string>> attributes;
  // Values set after the attributes (and the random values).
  std::vector<std::pair<std::int32_t, double>> sets;
  Slot slot{};
  std::string name;
};

// The render's seconds of both signals, stereo, each repeating every second
// (so that a setting that holds still gives the same second again): on the
// left a second of noise with nothing below 20 Hz (its lines there, the
// mean among them, taken out: a time-varying setting would shift them to
// 0 Hz) scaled to peak at 1, on the right a full-scale sine of 997 Hz, a
// whole number of cycles a second.
std::vector<std::vector<float>> MakeInput(double rate, double seconds, std::mt19937& random) {
  const std::size_t second = std::size_t(rate);
  std::vector<double> noise(second);
  std::uniform_real_distribution<double> full(-1.0, 1.0);
  for (double& x : noise) x = full(random);
  for (int k = 0; k < 20; ++k) {
    // The line of k Hz by projection, the phase turned sample by sample.
    const std::complex<double> turn = std::polar(1.0, -2.0 * M_PI * k / double(second));
    std::complex<double> at = 1.0, line = 0.0;
    for (double x : noise) {
      line += x * at;
      at *= turn;
    }
    line *= (k == 0 ? 1.0 : 2.0) / double(second);
    at = 1.0;
    for (double& x : noise) {
      x -= (line * std::conj(at)).real();
      at *= turn;
    }
  }
  double peak = 0.0;
  for (double x : noise) peak = std::max(peak, std::fabs(x));
  const std::size_t frames = std::size_t(seconds * rate);
  std::vector<std::vector<float>> input(2, std::vector<float>(frames));
  for (std::size_t i = 0; i < frames; ++i) {
    input[0][i] = float(noise[i % second] / peak);
    input[1][i] = float(std::sin(2.0 * M_PI * 997.0 * double(i % second) / rate));
  }
  return input;
}

// What the checks find wrong with an output:
// - a sample that is not finite;
// - a mean over the last second beyond 0.01. A setting that saturates in a
//   band in use has an offset of its own (the curve is asymmetric), of the
//   order of its level: its mean may reach 0.01 of the last second's peak
//   where that lies above full scale, but not what a loop that gathered the
//   offset would make of it. Nothing else here makes an offset: the sweep
//   moves the wet signal's lines off whole cycles a second, which a mean
//   over one second shows by up to their amplitude / (pi f 1 s): for the
//   sine 3.2e-4 of the wet part's, 0.005 at the +24 dB a gain reaches
//   alone (every random setting saturates; those without saturation are
//   single parameters);
// - a peak that grows: the last second's above 1.1 times the highest of the
//   seconds before it from the second on.
struct Findings {
  std::string bad, mean, growth;
  std::string Text() const { return bad + mean + growth; }
};

Findings Judge(const std::vector<std::vector<float>>& output, double rate, bool saturating) {
  Findings found;
  found.bad = FirstBadSample(output, 3.0e38f, false);
  if (!found.bad.empty()) return found;
  const std::size_t second = std::size_t(rate);
  const std::size_t last = output[0].size() - second;
  double earlierPeak = 0.0, lastPeak = 0.0;
  std::ostringstream mean, growth;
  for (std::size_t c = 0; c < output.size(); ++c) {
    double sum = 0.0, peak = 0.0;
    for (std::size_t i = second; i < last; ++i) earlierPeak = std::max(earlierPeak, double(std::fabs(output[c][i])));
    for (std::size_t i = last; i < output[c].size(); ++i) {
      peak = std::max(peak, double(std::fabs(output[c][i])));
      sum += output[c][i];
    }
    lastPeak = std::max(lastPeak, peak);
    const double limit = saturating ? 0.01 * std::max(1.0, peak) : 0.01;
    if (std::fabs(sum / double(second)) > limit)
      mean << "mean " << sum / double(second) << " over the last second of channel " << c << " (peak " << peak
           << (saturating ? ", saturating" : "") << "); ";
  }
  if (lastPeak > 1.1 * earlierPeak)
    growth << "peak " << lastPeak << " in the last second, at most " << earlierPeak << " before; ";
  found.mean = mean.str();
  found.growth = growth.str();
  return found;
}

class SoundBattery : public test::TempHome, public testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    plugin = MakePluginUnderTest(CurrentSettings().format, CurrentSettings().path);
    std::string error;
    ASSERT_TRUE(plugin->Open(error)) << error;
    count = plugin->ParameterCount();
    for (std::int32_t i = 0; i < count; ++i) {
      defaults.push_back(plugin->GetParameter(i));
      names.push_back(plugin->ParameterName(i));
    }
    FindBandParameters("Saturation", saturations);
    FindBandParameters("Feedback", feedbacks);
    FindBandParameters("Shape", shapes);
    FindBandParameters("Step sequencer", stepSequencers);
    defaultState = plugin->SaveState();
    defaultDocument = StateText(defaultState);
    ASSERT_FALSE(defaultDocument.empty());
  }

  // Each band's parameter whose name ends in the word(s) `key` ("Band 2 -
  // Advanced parameters - Saturation", or "B2 Advan Saturation" in VST 2.4's
  // short names; not the modulators' "LFO 1 - Shape - Shape").
  void FindBandParameters(const std::string& key, std::int32_t (&found)[6]) {
    for (std::int32_t i = 0; i < count; ++i) {
      const std::string& name = names[std::size_t(i)];
      if (name.size() <= key.size() + 1 || name[0] != 'B' || name[name.size() - key.size() - 1] != ' ' ||
          name.compare(name.size() - key.size(), key.size(), key) != 0)
        continue;
      const std::size_t digit = name.find_first_of("123456");
      if (digit != std::string::npos) found[name[digit] - '1'] = i;
    }
    for (std::int32_t f : found) ASSERT_GE(f, 0) << "a band's " << key << " is missing";
  }

  // Parameters that random settings leave at their defaults: those that act
  // rather than set (the preset triggers load a preset, VST 3's MIDI
  // controller proxies send a controller event) and VST 3's bypass, which
  // would make half of them the input alone. Alone, each is tried like the
  // rest.
  bool KeptInRandomSettings(std::int32_t i) const {
    const std::string& name = names[std::size_t(i)];
    const bool vst3 = CurrentSettings().format == Format::kVst3;
    return name.rfind("Preset trigger", 0) == 0 || (vst3 && (name.rfind("Controller ", 0) == 0 || name == "Bypass"));
  }

  // Whether a band in use saturates (its Saturation, 0 to 1, above 0).
  bool Saturating(const std::vector<double>& values, int bands) const {
    for (int b = 0; b < bands; ++b)
      if (values[std::size_t(saturations[std::size_t(b)])] > 0.0) return true;
    return false;
  }

  // The row's setting made: its values of every parameter, from the
  // defaults or the random setting's seed.
  std::vector<double> Apply(const Row& row) {
    std::vector<double> values = defaults;
    if (row.parameter >= 0) {
      values[std::size_t(row.parameter)] = row.value;
      plugin->SetParameter(row.parameter, row.value);
      return values;
    }
    std::string document = defaultDocument;
    for (const auto& [key, value] : row.attributes) EXPECT_TRUE(SetAttribute(document, key, value)) << key;
    EXPECT_TRUE(plugin->LoadState(Deflate(document))) << row.name;
    std::mt19937 random(row.seed);
    std::uniform_real_distribution<double> value(0.0, 1.0);
    for (std::int32_t p = 0; p < count && row.random; ++p) {
      const double v = value(random);
      if (KeptInRandomSettings(p)) continue;
      values[std::size_t(p)] = v;
      plugin->SetParameter(p, v);
    }
    for (const auto& [p, v] : row.sets) {
      values[std::size_t(p)] = v;
      plugin->SetParameter(p, v);
    }
    return values;
  }

  // The setting heard for `seconds`, as a host that loads a project and
  // then plays: the settings reach the processing with a first short
  // block (VST 3 delivers them so), and playing starts from a fresh start.
  Findings Hear(const Row& row, double seconds, bool saturating) {
    plugin->Start(row.slot.rate, kLargestBlock);
    Render(*plugin, silence, {64});
    plugin->Stop();
    plugin->Start(row.slot.rate, kLargestBlock);
    const Findings found =
        Judge(Render(*plugin, Input(row.slot.rate, seconds), {row.slot.block}), row.slot.rate, saturating);
    plugin->Stop();
    return found;
  }

  // Renders this part's rows (of two: alternate rows; every `quick`-th of
  // them in the sanitizer builds, a prime other than those of the walk and
  // three), each from the defaults, and reports those whose output fails a
  // check. A peak that rose in the last second is
  // heard once more for twice as long: a slow sweep (an oscillator of
  // 0.01 Hz) or a modulator reaches a new place of its course then, where
  // growth rises again.
  void Run(const std::vector<Row>& rows, std::size_t quick) {
    const std::size_t stride = CurrentSettings().quick ? 2 * quick : 2;
    int failures = 0;
    for (std::size_t i = std::size_t(GetParam()); i < rows.size() && failures < 50; i += stride) {
      const Row& row = rows[i];
      const std::vector<double> values = Apply(row);
      int bands = 3;
      for (const auto& [key, value] : row.attributes)
        if (key == "BandCount") bands = std::stoi(value);
      const bool saturating = Saturating(values, bands);
      Findings found = Hear(row, kSeconds, saturating);
      if (found.bad.empty() && found.mean.empty() && !found.growth.empty()) {
        const Findings again = Hear(row, 2.0 * kSeconds, saturating);
        if (again.growth.empty())
          found.growth.clear();
        else
          found.growth = "heard for twice as long: " + again.Text();
      }
      if (!found.Text().empty()) {
        ++failures;
        ADD_FAILURE() << row.name << " at " << row.slot.rate << " Hz in blocks of " << row.slot.block << ": "
                      << found.Text();
      }
      // Back to the defaults, whatever the setting changed beside itself
      // (VST 3's bypass, for one, is no part of the state).
      ASSERT_TRUE(plugin->LoadState(defaultState));
      for (std::int32_t p = 0; p < count; ++p)
        if (values[std::size_t(p)] != defaults[std::size_t(p)]) plugin->SetParameter(p, defaults[std::size_t(p)]);
    }
    if (failures >= 50) ADD_FAILURE() << "stopped after 50 settings that failed";
  }

  // The settings the bad blocks go into: 0 the defaults, 1 six bands at a
  // feedback of 90 %, 2 the linear-phase crossover, 3 six bands saturating
  // at four times the rate.
  Row BadBlockSetting(int setting) const {
    Row row;
    row.random = false;
    row.slot = {kBadBlockRate, kBadBlockLength};
    if (setting == 0) {
      row.name = "the defaults";
    } else if (setting == 1) {
      row.attributes = {{"BandCount", "6"}};
      for (std::int32_t f : feedbacks) row.sets.push_back({f, 0.95});
      row.name = "six bands at a feedback of 90 %";
    } else if (setting == 2) {
      row.attributes = {{"LinearPhaseCrossover", "1"}};
      row.name = "the linear-phase crossover";
    } else {
      row.attributes = {{"BandCount", "6"}, {"upsampling", "4"}};
      for (std::int32_t f : saturations) row.sets.push_back({f, 1.0});
      row.name = "six bands saturating at 4 times the rate";
    }
    return row;
  }

  // Each row's value as one block on both channels after a second of the
  // signals and before two more (this part's rows; every `quick`-th of them
  // in the sanitizer builds), checked as the bad-block cases tell.
  void HearBadBlocks(const std::vector<Row>& rows, std::size_t quick) {
    constexpr double kRate = kBadBlockRate;
    constexpr std::int32_t kBlock = kBadBlockLength;
    const std::size_t stride = CurrentSettings().quick ? 2 * quick : 2;
    for (std::size_t i = std::size_t(GetParam()); i < rows.size(); i += stride) {
      const Row& row = rows[i];
      SCOPED_TRACE(row.name);
      const std::vector<double> values = Apply(row);
      std::vector<std::vector<float>> input = Input(kRate, 3.0);
      const std::size_t start = std::size_t(kRate), end = start + std::size_t(kBlock);
      for (auto& channel : input)
        std::fill(channel.begin() + std::ptrdiff_t(start), channel.begin() + std::ptrdiff_t(end), float(row.value));
      plugin->Start(kRate, kLargestBlock);
      Render(*plugin, silence, {64});
      plugin->Stop();
      plugin->Start(kRate, kLargestBlock);
      const std::vector<std::vector<float>> output = Render(*plugin, input, {kBlock});
      const std::size_t latency = std::size_t(std::max(plugin->Latency(), 0));
      const std::size_t longest = latency + std::size_t(0.05 * kRate);
      plugin->Stop();
      EXPECT_EQ(FirstBadSample(output, 3.0e38f, true), "");
      const auto loudness = [&](std::size_t from) {
        double sum = 0.0;
        const std::size_t length = std::size_t(0.05 * kRate);
        for (const auto& channel : output)
          for (std::size_t k = from; k < from + length; ++k)
            if (std::isfinite(channel[k])) sum += double(channel[k]) * channel[k];
        return std::sqrt(sum / double(2 * length));
      };
      const double before = loudness(start / 2), after = loudness(end + longest);
      EXPECT_GT(after, 0.25 * before) << "the output's level " << longest << " samples after the bad block";
      const std::size_t back = end + latency + std::size_t(0.5 * kRate);
      const double later = loudness(back);
      EXPECT_TRUE(later > 0.25 * before && later < 4.0 * before)
          << "the output's level " << later << " half a second after the bad block (and the latency of " << latency
          << "), " << before << " before it";
      ASSERT_TRUE(plugin->LoadState(defaultState));
      for (std::int32_t p = 0; p < count; ++p)
        if (values[std::size_t(p)] != defaults[std::size_t(p)]) plugin->SetParameter(p, defaults[std::size_t(p)]);
    }
  }

  // The input of a rate and length, made once.
  const std::vector<std::vector<float>>& Input(double rate, double seconds) {
    for (const auto& [made, input] : inputs)
      if (made.first == rate && made.second == seconds) return input;
    std::mt19937 random(CurrentSettings().seed + std::uint32_t(rate));
    inputs.push_back({{rate, seconds}, MakeInput(rate, seconds, random)});
    return inputs.back().second;
  }

  std::unique_ptr<PluginUnderTest> plugin;
  std::int32_t count = 0;
  std::vector<double> defaults;
  std::vector<std::string> names;
  std::int32_t saturations[6] = {-1, -1, -1, -1, -1, -1};
  std::int32_t feedbacks[6] = {-1, -1, -1, -1, -1, -1};
  std::int32_t shapes[6] = {-1, -1, -1, -1, -1, -1};
  std::int32_t stepSequencers[6] = {-1, -1, -1, -1, -1, -1};
  std::vector<unsigned char> defaultState;
  std::string defaultDocument;
  std::vector<std::pair<std::pair<double, double>, std::vector<std::vector<float>>>> inputs;
  const std::vector<std::vector<float>> silence = std::vector<std::vector<float>>(2, std::vector<float>(64, 0.0f));
};

TEST_P(SoundBattery, EveryParameterAloneAtItsMinimumMaximumAndCentre) {
  std::vector<Row> rows;
  for (std::int32_t i = 0; i < count; ++i) {
    for (const auto& [value, text] : {std::pair{0.0, "minimum"}, {1.0, "maximum"}, {0.5, "centre"}}) {
      Row row;
      row.parameter = i;
      row.value = value;
      row.slot = WalkSlot(rows.size());
      row.name = names[std::size_t(i)] + " at its " + text;
      rows.push_back(row);
    }
  }
  Run(rows, 29);
}

// Random settings of every parameter, on six bands in half of them, with the
// reader, the crossover and the up-sampling of the state drawn too. The
// up-sampling keeps the processing rate within 128 kHz (16 times at 8 kHz,
// none from 192 kHz on): the bands' cost grows with it.
std::vector<Row> RandomRows() {
  static const char* const kModes[] = {"12dB/oct", "24dB/oct", "48dB/oct", "72dB/oct", "96dB/oct", "120dB/oct"};
  std::mt19937 random(CurrentSettings().seed);
  const auto draw = [&](int n) { return int(random() % std::uint32_t(n)); };
  std::vector<Row> rows;
  for (int r = 0; r < 200; ++r) {
    Row row;
    row.seed = std::uint32_t(random());
    // Every 19th place of the walk: the first 13 settings meet its rarer
    // rates, the others 8 kHz, where up-sampling by 16 is not too dear.
    row.slot = WalkSlot(std::size_t(r) * 19);
    const int bands = draw(2) == 0 ? 6 : 1 + draw(5);
    int factor = 1 << draw(5);
    while (factor > 1 && factor * row.slot.rate > 128000.0) factor /= 2;
    row.attributes = {{"BandCount", std::to_string(bands)},
                      {"Sinc", draw(2) == 1 ? "1" : "0"},
                      {"LinearPhaseCrossover", draw(2) == 1 ? "1" : "0"},
                      {"CrossoverMode", kModes[draw(6)]},
                      {"upsampling", std::to_string(factor)},
                      {"hqupsampling", draw(2) == 1 ? "1" : "0"}};
    row.name = "random setting " + std::to_string(r) + " (seed " + std::to_string(row.seed) + ")";
    for (const auto& [key, value] : row.attributes) row.name += " " + key + "=" + value;
    rows.push_back(row);
  }
  return rows;
}

TEST_P(SoundBattery, RandomSettingsOfAllParameters) { Run(RandomRows(), 19); }

// Feedback at +-99 % and +-100 % on every band, with each of the built-in
// shapes (the Shape's 16 places) and the step sequencer on every band,
// Saturation 0: a loop of gain near 1 at 0 Hz must not gather what a
// noise-like or stepped sweep moves there into an offset.
TEST_P(SoundBattery, FeedbackAtItsEndsWithEveryShapeKeepsNoOffset) {
  constexpr int kShapes = 16;
  std::vector<Row> rows;
  for (const auto& [feedback, text] : {std::pair{0.995, "+99 %"}, {1.0, "+100 %"}, {0.005, "-99 %"}, {0.0, "-100 %"}}) {
    for (int shape = 0; shape <= kShapes; ++shape) {
      Row row;
      row.random = false;
      for (int b = 0; b < 6; ++b) {
        row.sets.push_back({feedbacks[b], feedback});
        if (shape < kShapes)
          row.sets.push_back({shapes[b], double(shape) / double(kShapes - 1)});
        else
          row.sets.push_back({stepSequencers[b], 1.0});
      }
      row.slot = WalkSlot(rows.size());
      row.name = std::string("feedback ") + text +
                 (shape < kShapes ? " with shape " + std::to_string(shape) : std::string(" with the step sequencer"));
      rows.push_back(row);
    }
  }
  Run(rows, 7);
}

// One block of a bad input on both channels, after a second of the
// battery's signals and before two more: at the defaults, with six bands at
// a feedback of 90 %, with the linear-phase crossover, and with six bands
// saturating at four times the rate. Every output sample is finite (and
// none subnormal), and within the longest delay of the plug-in (its latency,
// the longest pre-delay of 20 ms and sweep of 10 ms, with room) after the
// bad block the output is at least a quarter as loud as before it (a huge
// input may still ring there): an infinity or a NaN is taken as silence
// where it enters, and nothing is left silenced until a reset. Half a
// second after the block (and the latency) the sound is back: as loud as
// before it within a factor of four either way.
TEST_P(SoundBattery, ABadInputBlockLeavesTheOutputFiniteAndTheSoundBack) {
  const struct {
    const char* name;
    float value;
  } bad[] = {{"NaN", std::numeric_limits<float>::quiet_NaN()},
             {"+infinity", std::numeric_limits<float>::infinity()},
             {"-infinity", -std::numeric_limits<float>::infinity()},
             {"1e30", 1e30f},
             {"a denormal burst", 1e-42f}};
  std::vector<Row> rows;
  for (const auto& input : bad) {
    for (int setting = 0; setting < 4; ++setting) {
      Row row = BadBlockSetting(setting);
      row.value = input.value;
      row.name = std::string(input.name) + " into " + row.name;
      rows.push_back(row);
    }
  }
  HearBadBlocks(rows, 3);
}

// The same for a block of the largest finite values and of values that
// overflowed a sum before (from about 1e36 on), at every up-sampling factor
// with either filter, with the sinc reader, and in the settings above.
TEST_P(SoundBattery, ALoudInputBlockLeavesTheOutputFiniteAndTheSoundBack) {
  const struct {
    const char* name;
    float value;
  } loud[] = {{"+3.4e38", std::numeric_limits<float>::max()}, {"-3e38", -3e38f}, {"1e36", 1e36f}};
  std::vector<Row> settings;
  for (int setting = 0; setting < 4; ++setting) settings.push_back(BadBlockSetting(setting));
  for (const char* factor : {"2", "4", "8", "16"}) {
    for (const char* hq : {"1", "0"}) {
      Row row;
      row.random = false;
      row.slot = {kBadBlockRate, kBadBlockLength};
      row.attributes = {{"upsampling", factor}, {"hqupsampling", hq}};
      row.name = std::string("up-sampling by ") + factor + (hq[0] == '1' ? " (FIR)" : " (cascade)");
      settings.push_back(row);
    }
  }
  Row sinc;
  sinc.random = false;
  sinc.slot = {kBadBlockRate, kBadBlockLength};
  sinc.attributes = {{"Sinc", "1"}};
  sinc.name = "the sinc reader";
  settings.push_back(sinc);
  std::vector<Row> rows;
  for (const auto& input : loud) {
    for (const Row& setting : settings) {
      Row row = setting;
      row.value = input.value;
      row.name = std::string(input.name) + " into " + row.name;
      rows.push_back(row);
    }
  }
  HearBadBlocks(rows, 5);
}

// The random settings on the linear-phase crossover, heard in blocks of 7,
// 64 and 4096 samples and of one (17 above 22,050 Hz, where one-sample
// blocks take too long), their band limits set as a host sets them after
// its start, before the first block, from a thread of its own: the kernels
// are made before that block, and every block size gives the same
// samples, bit for bit, however long the plug-in's update thread takes to
// come round.
TEST_P(SoundBattery, LinearPhaseGivesTheSameOutputAtEveryBlockSize) {
  constexpr double kHeard = 4.0;
  std::vector<std::int32_t> limits;
  for (std::int32_t i = 0; i < count; ++i)
    if (names[std::size_t(i)].rfind("Band limit", 0) == 0) limits.push_back(i);
  ASSERT_EQ(limits.size(), 5u);
  std::vector<Row> rows;
  for (const Row& row : RandomRows())
    for (const auto& [key, value] : row.attributes)
      if (key == "LinearPhaseCrossover" && value == "1") rows.push_back(row);
  const std::size_t stride = CurrentSettings().quick ? 2 * 5 : 2;
  int failures = 0;
  for (std::size_t i = std::size_t(GetParam()); i < rows.size() && failures < 10; i += stride) {
    const Row& row = rows[i];
    const std::vector<double> values = Apply(row);
    const double rate = row.slot.rate;
    std::vector<std::vector<std::vector<float>>> outputs;
    const std::int32_t smallest = rate > 22050.0 ? 17 : 1;
    for (std::int32_t block : {smallest, 7, 64, 4096}) {
      for (std::int32_t p : limits) plugin->SetParameter(p, defaults[std::size_t(p)]);
      plugin->Start(rate, kLargestBlock);
      Render(*plugin, silence, {64});
      plugin->Stop();
      plugin->Start(rate, kLargestBlock);
      // From a thread of the host's own, as its editor or automation sets them.
      std::thread([&] {
        for (std::int32_t p : limits) plugin->SetParameter(p, values[std::size_t(p)]);
      }).join();
      outputs.push_back(Render(*plugin, Input(rate, kHeard), {block}));
      plugin->Stop();
    }
    double peak = 0.0, worst = 0.0;
    std::size_t worstAt = 0, worstBlock = 0;
    for (std::size_t b = 1; b < outputs.size(); ++b) {
      for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t k = 0; k < outputs[0][c].size(); ++k) {
          peak = std::max(peak, double(std::fabs(outputs[0][c][k])));
          const double d = std::fabs(double(outputs[b][c][k]) - outputs[0][c][k]);
          if (d > worst) {
            worst = d;
            worstAt = k;
            worstBlock = b;
          }
        }
      }
    }
    if (worst != 0.0) {
      ++failures;
      static const char* const kBlocks[] = {"", "7", "64", "4096"};
      ADD_FAILURE() << row.name << " at " << rate << " Hz: blocks of " << kBlocks[worstBlock]
                    << " differ from blocks of " << smallest << " by " << worst << " at sample " << worstAt << " (peak "
                    << peak << ")";
    }
    ASSERT_TRUE(plugin->LoadState(defaultState));
    for (std::int32_t p = 0; p < count; ++p)
      if (values[std::size_t(p)] != defaults[std::size_t(p)]) plugin->SetParameter(p, defaults[std::size_t(p)]);
  }
}

// The linear-phase crossover with every band's feedback at +-97, +-99 and
// +-100 %, on three bands with the cubic reader and on six with the sinc
// reader, heard in blocks of 1, 7, 64 and 4096 samples: a loop of gain near
// one carries on whatever a block's length changed, so every block size
// must give the same samples, bit for bit.
TEST_P(SoundBattery, LinearPhaseWithFeedbackAtItsEndsGivesTheSameOutputAtEveryBlockSize) {
  constexpr double kRate = 44100.0, kHeard = 2.0;
  std::vector<Row> rows;
  for (const auto& [feedback, text] : {std::pair{0.985, "+97 %"},
                                       {0.015, "-97 %"},
                                       {0.995, "+99 %"},
                                       {0.005, "-99 %"},
                                       {1.0, "+100 %"},
                                       {0.0, "-100 %"}}) {
    for (int bands : {3, 6}) {
      Row row;
      row.random = false;
      row.slot = {kRate, 1};
      row.attributes = {
          {"LinearPhaseCrossover", "1"}, {"BandCount", std::to_string(bands)}, {"Sinc", bands == 6 ? "1" : "0"}};
      for (int b = 0; b < bands; ++b) row.sets.push_back({feedbacks[b], feedback});
      row.name = std::string("feedback ") + text + " on " + std::to_string(bands) + " bands" +
                 (bands == 6 ? " with the sinc reader" : "");
      rows.push_back(row);
    }
  }
  const std::size_t stride = CurrentSettings().quick ? 2 * 3 : 2;
  for (std::size_t i = std::size_t(GetParam()); i < rows.size(); i += stride) {
    const Row& row = rows[i];
    const std::vector<double> values = Apply(row);
    std::vector<std::vector<std::vector<float>>> outputs;
    for (std::int32_t block : {1, 7, 64, 4096}) {
      plugin->Start(kRate, kLargestBlock);
      Render(*plugin, silence, {64});
      plugin->Stop();
      plugin->Start(kRate, kLargestBlock);
      outputs.push_back(Render(*plugin, Input(kRate, kHeard), {block}));
      plugin->Stop();
    }
    static const char* const kBlocks[] = {"1", "7", "64", "4096"};
    for (std::size_t b = 1; b < outputs.size(); ++b) {
      double worst = 0.0, peak = 0.0;
      std::size_t first = outputs[0][0].size();
      for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t k = 0; k < outputs[0][c].size(); ++k) {
          peak = std::max(peak, double(std::fabs(outputs[0][c][k])));
          if (outputs[b][c][k] == outputs[0][c][k]) continue;
          first = std::min(first, k);
          worst = std::max(worst, std::fabs(double(outputs[b][c][k]) - outputs[0][c][k]));
        }
      }
      EXPECT_EQ(first, outputs[0][0].size())
          << row.name << ": blocks of " << kBlocks[b] << " differ from blocks of 1 from sample " << first
          << ", by up to " << worst << " (peak " << peak << ")";
    }
    ASSERT_TRUE(plugin->LoadState(defaultState));
    for (std::int32_t p = 0; p < count; ++p)
      if (values[std::size_t(p)] != defaults[std::size_t(p)]) plugin->SetParameter(p, defaults[std::size_t(p)]);
  }
}

INSTANTIATE_TEST_SUITE_P(Part, SoundBattery, testing::Values(0, 1));

}  // namespace
}  // namespace vellisant::validate
