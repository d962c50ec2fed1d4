// What a VST 3 host's writes through the controller cost: the built bundle,
// loaded through the tools' host, every plug-in parameter set through
// setParamNormalized in turn, as hosts built on the widely used frameworks
// do thousands of times in a row from their own thread (a parameter sweep,
// a restored automation snapshot). The sweep is timed as the host's thread
// sees it; seconds_per_write is one write's share.
//
//   build/release/bench/bench_Vst3ControllerWrites

#include "host/Vst3Host.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

using vellisant::tools::Vst3Host;
namespace vst3 = vellisant::platform::vst3;

struct Loaded {
  Loaded() {
    ok = host.Open(VELLISANT_VST3_BUNDLE) && host.Create();
    if (!ok) return;
    for (const vst3::ParameterInfo& p : host.Parameters())
      if (p.id < 10000) ids.push_back(p.id);
  }
  Vst3Host host;
  std::vector<vst3::ParamID> ids;
  bool ok = false;
};

Loaded& Plugin() {
  static Loaded loaded;
  return loaded;
}

// One sweep: every parameter to one value, the next sweep to another.
void BM_EveryParameterOnce(benchmark::State& state) {
  Loaded& p = Plugin();
  if (!p.ok) {
    state.SkipWithError("the bundle did not load");
    return;
  }
  vst3::IEditController& controller = *p.host.Controller();
  double value = 0.25;
  for (auto _ : state) {
    for (vst3::ParamID id : p.ids) controller.setParamNormalized(id, value);
    value = value < 0.5 ? 0.75 : 0.25;
  }
  state.counters["parameters"] = double(p.ids.size());
  state.counters["seconds_per_write"] = benchmark::Counter(
      double(p.ids.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EveryParameterOnce)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
