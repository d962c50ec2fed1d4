// A work loop reporting through the progress window with no pump due (the
// off-screen backend's clock stands still): the cost of one AddProgress
// call (the bar carry, the time text and the pump test) beside the bare
// loop that only adds the same delta. The ratio is the overhead per call
// over the bare step.
#include "dialogs/MProgressWindow.h"
#include "display/offscreen/offscreen_backend.h"
#include "graphics/base/TestStyle.h"
#include "values/MContentRef.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int64_t kCalls = 1000000;

struct Context {
  Context() {
    auto backend = std::make_unique<vellisant::platform::offscreen_backend>();
    backend->advance(50000);
    MWindows::CreateInstance(nullptr, new vellisant::test::TestStyle, new MNativeWindowSystem(std::move(backend)));
  }
  ~Context() {
    delete MWindows::GetInstance();
    MWindows::SetInstance(nullptr);
  }
};

void AddProgressNoPumpDue(benchmark::State& state) {
  Context context;
  MProgressWindow window(MContentRef::FromText(MString("Computing"), 24), nullptr, 0.0, double(kCalls) + 1, 0.0, true,
                         2, MString());
  window.ShowModeless(nullptr);
  // The first pump; none is due after it.
  window.UpdateProgress();
  for (auto _ : state) window.AddProgress(1.0, 0);
}
BENCHMARK(AddProgressNoPumpDue)->Iterations(kCalls);

void BareLoop(benchmark::State& state) {
  double value = 0.0;
  for (auto _ : state) {
    value += 1.0;
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BareLoop)->Iterations(kCalls);

}  // namespace
