// String copies, appends, no-case comparison and "{0}" formatting.
#include "foundation/MString.h"

#include "foundation/MStringFormatter.h"

#include <benchmark/benchmark.h>

namespace {

// Each benchmark repeats one string operation and passes its result to DoNotOptimize, so the
// compiler can't drop the work. Inputs that can be reused are built before the loop, while copied,
// grown and formatted strings are made inside it and include their destruction in the time.
void BM_MStringCopyShared(benchmark::State& state) {
  MString original(u"a shared settings key");
  for (auto _ : state) {
    MString copy(original);
    benchmark::DoNotOptimize(copy.GetText());
  }
}
BENCHMARK(BM_MStringCopyShared);

void BM_MStringAppendGrowth(benchmark::State& state) {
  const int appends = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Growth must start from empty in each iteration; the larger argument ends at 8192 characters.
    MString text;
    for (int i = 0; i < appends; ++i) text.Append("abcdefgh");
    benchmark::DoNotOptimize(text.GetText());
  }
  state.SetItemsProcessed(state.iterations() * appends);
}
BENCHMARK(BM_MStringAppendGrowth)->Arg(16)->Arg(1024);

void BM_CompareRangeAsciiNames(benchmark::State& state) {
  MString a("DryWetAffectsInputGain");
  // Differs from the other name only in letter case, so no different letter can end the comparison
  // early.
  MString b(u"drywetaffectsinputgaIN");
  for (auto _ : state) benchmark::DoNotOptimize(MString::CompareRange(a, 0, b, 0, MString::kWholeLength));
}
BENCHMARK(BM_CompareRangeAsciiNames);

void BM_CompareRangeAccented(benchmark::State& state) {
  MString a(u"\u00c9l\u00e8ve \u00e0 l'\u00e9cole");
  // The same 15 characters as above without accents or capitals, so positions line up one to one.
  MString b(u"eleve a l'ecole");
  for (auto _ : state) benchmark::DoNotOptimize(MString::CompareRange(a, 0, b, 0, MString::kWholeLength));
}
BENCHMARK(BM_CompareRangeAccented);

void BM_MStringFormatter(benchmark::State& state) {
  for (auto _ : state) {
    MString text = MStringFormatter::Create("Band {0}: {1;.2} dB at {2x;04}")
                       .AddArgument(3)
                       .AddArgument(-1.25)
                       .AddArgument(255)
                       .GetResult();
    benchmark::DoNotOptimize(text.GetText());
  }
}
BENCHMARK(BM_MStringFormatter);

}  // namespace
