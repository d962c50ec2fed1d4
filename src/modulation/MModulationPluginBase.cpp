#include "modulation/MModulationPluginBase.h"

#include "platform/dsp/cpu_features.h"
#include "platform/dsp/table_ramp.h"
#include "platform/dsp/table_ramp_avx2.h"

#include <cstring>
#include <immintrin.h>

namespace {

using vellisant::platform::table_ramp_f32;
using vellisant::platform::table_ramp_f32_avx2;
using vellisant::platform::table_ramp_f32_pair;
constexpr int32_t kLength = MShapeTableView::kTableLength;

const bool runsAvx2 = vellisant::platform::cpu_runs_avx2();

// Two starts alike bit for bit: then the two ramps are too.
inline bool SamePhase(double start0, double start1) { return std::memcmp(&start0, &start1, sizeof(double)) == 0; }

// The two lanes' blocks once the declickers are known: ramps the pair of
// them (a shape change already marked pending), null while declicking is
// off.
void FillLanes(MDeclickRamp* ramps, const float* table, double start0, double start1, double step, int32_t n,
               MSampleBlock* buffers, const double** values) {
  double* values0 = buffers[0].Ensure(n);
  if (SamePhase(start0, start1) && (ramps == nullptr || SameDeclickState(ramps[0], ramps[1]))) {
    table_ramp_f32(values0, table, kLength, start0, step, n);
    if (ramps != nullptr) ApplySharedDeclickRamp(ramps[0], ramps[1], values0, n);
    values[0] = values[1] = values0;
    return;
  }
  double* values1 = buffers[1].Ensure(n);
  table_ramp_f32_pair(values0, values1, table, kLength, start0, start1, step, n);
  values[0] = values0;
  values[1] = values1;
  if (ramps == nullptr) return;
  ApplyDeclickRamp(ramps[0], values0, n);
  ApplyDeclickRamp(ramps[1], values1, n);
}

// The ends of FillLanesAVX2 that call: the shared block's declickers when
// they are not idle, and the block's rest from start on.
[[gnu::noinline]] void DeclickSharedBlock(MDeclickRamp* ramps, double* values0, int32_t n) {
  if (ramps != nullptr) ApplySharedDeclickRamp(ramps[0], ramps[1], values0, n);
}
[[gnu::noinline]] void FinishSharedBlock(MDeclickRamp* ramps, double* values0, int32_t k, int32_t n, const float* table,
                                         double start, double step) {
  table_ramp_f32_avx2(values0 + k, table, kLength, start, step, n - k);
  DeclickSharedBlock(ramps, values0, n);
}

// SameDeclickState in one vector compare and one of the length.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) bool SameDeclickStateAVX2(const MDeclickRamp& a,
                                                                                        const MDeclickRamp& b) {
  static_assert(offsetof(MDeclickRamp, length) == 32 && sizeof(MDeclickRamp::length) == 4);
  const __m256i first = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(&a)),
                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&b)));
  return _mm256_movemask_epi8(first) == -1 && a.length == b.length;
}

// FillLanes where the processor runs AVX2. The common block (one shared by
// both lanes, no growth, whole fours in the table's range, idle
// declickers) is read here and calls nothing; every other hands over to a
// function that finishes it, as the last thing done, so that this one needs
// no frame of its own.
__attribute__((target("avx2"))) void FillLanesAVX2(MDeclickRamp* ramps, const float* table, double start0,
                                                   double start1, double step, int32_t n, MSampleBlock* buffers,
                                                   const double** values) {
  if (n > buffers[0].capacity || !SamePhase(start0, start1) ||
      (ramps != nullptr && !SameDeclickStateAVX2(ramps[0], ramps[1])))
    return FillLanes(ramps, table, start0, start1, step, n, buffers, values);
  buffers[0].count = n;
  double* values0 = buffers[0].data;
  values[0] = values[1] = values0;
  vellisant::platform::TablePhaseCandidates phases(start0, step);
  const int32_t k = vellisant::platform::table_ramp_f32_avx2_fours(values0, table, kLength, phases, step, n);
  if (k < n) return FinishSharedBlock(ramps, values0, k, n, table, phases.Current(), step);
  if (ramps != nullptr) {
    static_assert(offsetof(MDeclickRamp, remaining) == offsetof(MDeclickRamp, pending) + sizeof(int32_t));
    uint64_t running = 0;  // pending and remaining at once
    std::memcpy(&running, &ramps[0].pending, sizeof(running));
    if (running != 0 || n < 2) return DeclickSharedBlock(ramps, values0, n);
    const __m128 last = _mm256_cvtpd_ps(_mm256_castpd128_pd256(_mm_loadu_pd(values0 + n - 2)));
    _mm_storel_pi(reinterpret_cast<__m64*>(&ramps[0].previous2), last);
    _mm_storel_pi(reinterpret_cast<__m64*>(&ramps[1].previous2), last);
  }
}

// FillModulatorBlocks once the table is known: the declickers, unless
// declicking is off, with a shape change marked, then the lanes.
[[gnu::always_inline]] inline void FillWithTable(MModulationPluginBase& self, const float* table, int32_t c,
                                                 double start0, double start1, double step, int32_t n,
                                                 MSampleBlock* buffers, const double** values) {
  const MBlockRampState* rampState = self.info.rampStateRef;
  MDeclickRamp* ramps = nullptr;
  if (rampState == nullptr || rampState->declick.Load() != 0) {
    ramps = self.declickers + c;
    if (self.shapeChanged != 0) ramps[0].pending = ramps[1].pending = 1;
  }
  if (runsAvx2)
    FillLanesAVX2(ramps, table, start0, start1, step, n, buffers, values);
  else
    FillLanes(ramps, table, start0, start1, step, n, buffers, values);
}

// The same for a shape other than the signal generator's, which gives its
// table through the virtual call.
[[gnu::noinline]] void FillWithAnyShape(MModulationPluginBase& self, int32_t c, double start0, double start1,
                                        double step, int32_t n, MSampleBlock* buffers, const double** values) {
  FillWithTable(self, self.shape->GetTable().table, c, start0, start1, step, n, buffers, values);
}

}  // namespace

void MModulationPluginBase::FillModulatorBlocks(int32_t c, double start0, double start1, double phaseIncrement,
                                                int32_t n, MSampleBlock* buffers, const double** values) {
  const MModulationShape* played = shape;
  if (!played->IsSignalGenerator())
    return FillWithAnyShape(*this, c, start0, start1, phaseIncrement, n, buffers, values);
  const float* table = static_cast<const MSignalGeneratorShape*>(played)->generator.GetPlayedTable();
  FillWithTable(*this, table, c, start0, start1, phaseIncrement, n, buffers, values);
}
