// The state chunk's get and set through the built library's VST 2.4
// interface, as a host's main thread calls them when it saves and reloads
// a project, beside the same calls of an earlier build of the library (the
// "before" peer) loaded into the same process. The two run in turns, call
// by turns of ten calls, so that a busy machine weighs on both alike. At a fresh
// instance's settings and with every parameter at a random value (the same
// values in both). Counters, medians of kCalls calls in microseconds:
// get_us and set_us, before_get_us and before_set_us, and the ratios
// get_vs_before and set_vs_before; goal_met is 1 when get and set are
// within their bounds (15 and 40 us at the defaults, twice those at random
// values).
//
//   bench/build-before.sh     # the peer, from main; prints its path
//   VELLISANT_BEFORE_LIBRARY=PATH build/release/bench/bench_StateChunkCalls
//
// Without VELLISANT_BEFORE_LIBRARY only this build is measured.

#include "host/Vst2Host.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

using vellisant::tools::Vst2Host;
namespace vst2abi = vellisant::platform::vst2;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kBlock = 512;
constexpr int kCalls = 200;
constexpr int kTurn = 10;
constexpr double kGetBound = 15.0;
constexpr double kSetBound = 40.0;

// One library's instance, set up and through a block, at the settings asked.
struct Peer {
  Vst2Host host;
  std::vector<std::vector<float>> buffers;
  std::vector<double> gets, sets;
  bool ready = false;

  Peer(const std::string& library, bool random) {
    if (!host.Load(library)) return;
    host.Start(kRate, kBlock);
    if (random) {
      std::mt19937 generator(20261231);
      std::uniform_real_distribution<float> value(0.0f, 1.0f);
      for (int32_t i = 0; i < host.Effect()->numParams; ++i) host.SetParameter(i, value(generator));
    }
    const vst2abi::AEffect* effect = host.Effect();
    const size_t inputs = size_t(std::max(effect->numInputs, 2)), outputs = size_t(std::max(effect->numOutputs, 2));
    buffers.assign(inputs + outputs, std::vector<float>(kBlock, 0.0f));
    std::vector<float*> in, out;
    for (size_t c = 0; c < inputs; ++c) in.push_back(buffers[c].data());
    for (size_t c = 0; c < outputs; ++c) out.push_back(buffers[inputs + c].data());
    host.Process(in.data(), out.data(), kBlock);
    ready = true;
  }

  // One get and one set of what it gave; false when it gives none.
  bool Round(std::vector<unsigned char>& chunk) {
    void* data = nullptr;
    auto start = Clock::now();
    const std::intptr_t size = host.Dispatch(vst2abi::effGetChunk, 0, 0, &data);
    gets.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (size <= 0 || data == nullptr) return false;
    chunk.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
    start = Clock::now();
    host.Dispatch(vst2abi::effSetChunk, 0, std::intptr_t(chunk.size()), chunk.data());
    sets.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    return true;
  }
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_StateChunk(benchmark::State& state) {
  const bool random = state.range(0) != 0;
  Peer now(VELLISANT_LIBRARY, random);
  const char* earlier = std::getenv("VELLISANT_BEFORE_LIBRARY");
  std::unique_ptr<Peer> before =
      earlier != nullptr && *earlier != 0 ? std::make_unique<Peer>(earlier, random) : nullptr;
  if (!now.ready || (before != nullptr && !before->ready)) {
    state.SkipWithError("a library could not be loaded");
    return;
  }
  std::vector<unsigned char> chunk;
  for (auto _ : state) {
    // In turns of kTurn calls: call by call, each instance's calls would
    // find the caches full of the other's data.
    for (int i = 0; i < kCalls; i += kTurn) {
      for (Peer* peer : {&now, before.get()})
        for (int k = 0; k < kTurn && peer != nullptr; ++k)
          if (!peer->Round(chunk)) {
            state.SkipWithError("the plug-in gives no chunk");
            return;
          }
    }
  }
  const double scale = random ? 2.0 : 1.0;
  const double get = Median(now.gets), set = Median(now.sets);
  state.counters["get_us"] = get;
  state.counters["set_us"] = set;
  state.counters["bytes"] = double(chunk.size());
  state.counters["goal_met"] = get <= kGetBound * scale && set <= kSetBound * scale ? 1.0 : 0.0;
  if (before != nullptr) {
    state.counters["before_get_us"] = Median(before->gets);
    state.counters["before_set_us"] = Median(before->sets);
    state.counters["get_vs_before"] = get / Median(before->gets);
    state.counters["set_vs_before"] = set / Median(before->sets);
  }
  state.SetLabel(random ? "random values" : "defaults");
}
BENCHMARK(BM_StateChunk)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
