#include "modulation/MModulationPluginBase.h"

#include "platform/dsp/cpu_features.h"
#include "platform/dsp/table_ramp.h"
#include "platform/dsp/table_ramp_avx2.h"

#include <cstring>
#include <immintrin.h>

namespace {

const bool runsAvx2 = vellisant::platform::cpu_runs_avx2();

// Two starts alike bit for bit: then the two ramps are too.
inline bool SamePhase(double start0, double start1) { return std::memcmp(&start0, &start1, sizeof(double)) == 0; }

// SameDeclickState in two vector compares.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) bool SameDeclickStateAVX2(const MDeclickRamp& a,
                                                                                        const MDeclickRamp& b) {
  static_assert(offsetof(MDeclickRamp, length) == 32 && sizeof(MDeclickRamp::length) == 4);
  const __m256i first = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(&a)),
                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&b)));
  return _mm256_movemask_epi8(first) == -1 && a.length == b.length;
}

}  // namespace

void MModulationPluginBase::FillModulatorBlocks(int32_t c, double start0, double start1, double phaseIncrement,
                                                int32_t n, MSampleBlock* buffers, const double** values) {
  if (runsAvx2)
    FillModulatorBlocksAVX2(c, start0, start1, phaseIncrement, n, buffers, values);
  else
    FillModulatorBlocksSSE2(c, start0, start1, phaseIncrement, n, buffers, values);
}

// The shared block, the common case, reads its ramp inline: no call and no
// set-up of one per block.
__attribute__((target("avx2"))) void MModulationPluginBase::FillModulatorBlocksAVX2(int32_t c, double start0,
                                                                                    double start1,
                                                                                    double phaseIncrement, int32_t n,
                                                                                    MSampleBlock* buffers,
                                                                                    const double** values) {
  double* values0 = buffers[0].Ensure(n);
  const float* table = shape->GetTable().table;
  const MBlockRampState* rampState = info.rampStateRef;
  const bool declick = rampState == nullptr || rampState->declick.Load() != 0;
  MDeclickRamp& ramp0 = declickers[c];
  MDeclickRamp& ramp1 = (&ramp0)[1];
  if (shapeChanged != 0 && declick) ramp0.pending = ramp1.pending = 1;
  if (SamePhase(start0, start1) && (!declick || SameDeclickStateAVX2(ramp0, ramp1))) {
    vellisant::platform::table_ramp_f32_avx2_inline(values0, table, MShapeTableView::kTableLength, start0,
                                                    phaseIncrement, n);
    if (declick) ApplySharedDeclickRamp(ramp0, ramp1, values0, n);
    values[0] = values[1] = values0;
    return;
  }
  double* values1 = buffers[1].Ensure(n);
  vellisant::platform::table_ramp_f32_pair_avx2(values0, values1, table, MShapeTableView::kTableLength, start0, start1,
                                                phaseIncrement, n);
  values[0] = values0;
  values[1] = values1;
  if (!declick) return;
  ApplyDeclickRamp(ramp0, values0, n);
  ApplyDeclickRamp(ramp1, values1, n);
}

void MModulationPluginBase::FillModulatorBlocksSSE2(int32_t c, double start0, double start1, double phaseIncrement,
                                                    int32_t n, MSampleBlock* buffers, const double** values) {
  double* values0 = buffers[0].Ensure(n);
  const float* table = shape->GetTable().table;
  const MBlockRampState* rampState = info.rampStateRef;
  const bool declick = rampState == nullptr || rampState->declick.Load() != 0;
  MDeclickRamp& ramp0 = declickers[c];
  MDeclickRamp& ramp1 = (&ramp0)[1];
  if (shapeChanged != 0 && declick) ramp0.pending = ramp1.pending = 1;
  if (SamePhase(start0, start1) && (!declick || SameDeclickState(ramp0, ramp1))) {
    vellisant::platform::table_ramp_f32_sse2(values0, table, MShapeTableView::kTableLength, start0, phaseIncrement, n);
    if (declick) ApplySharedDeclickRamp(ramp0, ramp1, values0, n);
    values[0] = values[1] = values0;
    return;
  }
  double* values1 = buffers[1].Ensure(n);
  vellisant::platform::table_ramp_f32_pair_sse2(values0, values1, table, MShapeTableView::kTableLength, start0, start1,
                                                phaseIncrement, n);
  values[0] = values0;
  values[1] = values1;
  if (!declick) return;
  ApplyDeclickRamp(ramp0, values0, n);
  ApplyDeclickRamp(ramp1, values1, n);
}
