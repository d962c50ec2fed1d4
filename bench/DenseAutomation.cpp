// Dense automation against quiet blocks: the built library in either format,
// six bands, up-sampling x2 and the sinc reader at 48 kHz, every host
// parameter automated in a shuffled order at 1 kHz of audio time (about ten
// changes in a block of 512, one or two in a block of 64), as a host's
// automation lanes send them. VST 2.4 changes come as setParameter calls
// before the block (a host's other thread makes them; they are not timed),
// VST 3 changes inside the process call, which is timed with them.
//
// Each run plays the same number of blocks without changes first (quiet)
// and then with them (automated); the counters give both p99.9 figures, in
// microseconds, the ratio of the two and the mean block of each.
//
//   build/release/bench/bench_DenseAutomation [--benchmark_filter=vst3/512]
//
// VELLISANT_BENCH_LIBRARY names another build's library to measure (both
// formats load it), for a comparison on the same machine.

#include "validate/Battery.h"
#include "validate/PluginUnderTest.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using vellisant::validate::Format;
using vellisant::validate::PluginUnderTest;
using Clock = std::chrono::steady_clock;

constexpr double kRate = 48000.0;
// Automation points per second of audio.
constexpr double kChangesPerSecond = 1000.0;
// Audio time of each of the two runs.
constexpr double kSeconds = 60.0;

bool SetSetting(std::string& document, const std::string& key, const std::string& value) {
  const std::size_t head = document.find("<settings ");
  if (head == std::string::npos) return false;
  const std::size_t end = document.find('>', head);
  const std::size_t at = document.find(" " + key + "=\"", head);
  if (at == std::string::npos || at > end) return false;
  const std::size_t from = at + key.size() + 3;
  document.replace(from, document.find('"', from) - from, value);
  return true;
}

double Percentile(std::vector<double> times, double share) {
  std::sort(times.begin(), times.end());
  const std::size_t at = std::size_t(std::ceil(share * double(times.size()))) - 1;
  return times[std::min(at, times.size() - 1)];
}

void BM_DenseAutomation(benchmark::State& state, Format format, std::int32_t block) {
  const char* other = std::getenv("VELLISANT_BENCH_LIBRARY");
  auto plugin = vellisant::validate::MakePluginUnderTest(format, other != nullptr          ? other
                                                                 : format == Format::kVst2 ? VELLISANT_LIBRARY
                                                                                           : VELLISANT_VST3_BUNDLE);
  std::string error;
  if (!plugin->Open(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  plugin->Start(kRate, block);
  std::string document = vellisant::validate::StateText(plugin->SaveState());
  if (!SetSetting(document, "BandCount", "6") || !SetSetting(document, "Sinc", "1") ||
      !SetSetting(document, "upsampling", "2") || !plugin->LoadState(vellisant::validate::Deflate(document))) {
    state.SkipWithError("the set-up state was refused");
    return;
  }
  const std::int32_t count = plugin->ParameterCount();
  std::mt19937 random(20261227u + std::uint32_t(block));
  std::vector<std::vector<float>> input(2, std::vector<float>(std::size_t(block)));
  std::vector<std::vector<float>> output(2, std::vector<float>(std::size_t(block)));
  std::uniform_real_distribution<float> noise(-1.0e-3f, 1.0e-3f);
  const std::int64_t blocks = std::int64_t(kSeconds * kRate / double(block));

  // A bypassed plug-in measures nothing: the host's bypass switch (a VST 3
  // parameter of its own) is left alone.
  std::vector<std::int32_t> order;
  for (std::int32_t i = 0; i < count; ++i)
    if (plugin->ParameterName(i) != "Bypass") order.push_back(i);
  std::uniform_real_distribution<double> value(0.0, 1.0);
  std::size_t next = order.size();
  double due = 0.0;  // changes owed to the automated blocks so far
  auto play = [&](bool changes) {
    for (auto& channel : input)
      for (float& x : channel) x = noise(random);
    for (due += changes ? kChangesPerSecond * double(block) / kRate : 0.0; due >= 1.0; due -= 1.0) {
      if (next == order.size()) {
        std::shuffle(order.begin(), order.end(), random);
        next = 0;
      }
      plugin->SetParameter(order[next++], value(random));
    }
    const float* in[2] = {input[0].data(), input[1].data()};
    float* out[2] = {output[0].data(), output[1].data()};
    const Clock::time_point start = Clock::now();
    plugin->Process(const_cast<float* const*>(in), out, block);
    return std::chrono::duration<double>(Clock::now() - start).count();
  };

  std::vector<double> defaults, automated, after, quiet;
  for (auto _ : state) {
    for (std::int64_t b = 0; b < blocks; ++b) defaults.push_back(play(false));
    for (std::int64_t b = 0; b < blocks; ++b) {
      automated.push_back(play(true));
      after.push_back(play(false));
      quiet.push_back(play(false));
    }
    state.SetIterationTime(std::accumulate(automated.begin(), automated.end(), 0.0));
  }
  const auto mean = [](const std::vector<double>& t) {
    return std::accumulate(t.begin(), t.end(), 0.0) / double(t.size());
  };
  const double quietP999 = Percentile(quiet, 0.999);
  const double automatedP999 = Percentile(automated, 0.999);
  state.counters["automated_p999_us"] = automatedP999 * 1e6;
  state.counters["quiet_p999_us"] = quietP999 * 1e6;
  state.counters["ratio_p999"] = automatedP999 / quietP999;
  state.counters["after_p999_us"] = Percentile(after, 0.999) * 1e6;
  state.counters["defaults_p999_us"] = Percentile(defaults, 0.999) * 1e6;
  state.counters["automated_mean_us"] = mean(automated) * 1e6;
  state.counters["quiet_mean_us"] = mean(quiet) * 1e6;
  state.counters["defaults_mean_us"] = mean(defaults) * 1e6;
  plugin->Close();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (const auto& [format, name] : {std::pair{Format::kVst2, "vst2"}, std::pair{Format::kVst3, "vst3"}}) {
    for (std::int32_t block : {512, 64}) {
      benchmark::RegisterBenchmark(("BM_DenseAutomation/" + std::string(name) + "/" + std::to_string(block)).c_str(),
                                   BM_DenseAutomation, format, block)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
