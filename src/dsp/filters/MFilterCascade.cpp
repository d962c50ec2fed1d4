#include "dsp/filters/MFilterCascade.h"

#include "dsp/kernels/ProcessorFeatures.h"
#include "foundation/MException.h"
#include "platform/dsp/vector_ops.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>
#include <type_traits>
#include <utility>

void DesignLowPassCascade(MFilterCascade<10>& set, double frequency, double sampleRate, int32_t order) {
  if (order < 0 || order > 10) throw MException(MString("Invalid filter type."), 2);
  if (order == 0) {
    set.sections[0].Setup(MAudioFilters::LowPass6, 0.0, frequency, sampleRate, 0.7071067811865476);
    set.count = 1;
    return;
  }
  const double w = 6.283185307179586 * frequency / sampleRate;
  const double c = std::cos(w);
  const double s = std::sin(w);
  const double amplitude = std::pow(10.0, 0.0 * 0.5 * 0.05);
  const ButterworthSections& row = ButterworthTable[order - 1];
  for (int32_t k = 0; k < order; ++k) {
    MAudioFilters::Filter<double>& f = set.sections[k];
    f.type = MAudioFilters::LowPass;
    f.gain = 0.0;
    f.frequency = frequency;
    f.sampleRate = sampleRate;
    f.q = row.q[k];
    f.cosw = c;
    f.alpha = s / (2.0 * row.q[k]);
    f.ComputeCoefficients(amplitude);
  }
  set.count = order;
}

namespace {

constexpr float kSectionOffset = 1e-15f;

// The sections skewed by one sample: at step t section k takes sample t - k,
// which section k - 1 finished at step t - 1. The sections of a step do not
// wait for each other, where one section after the other waits on every
// sample's recursion. Each section computes exactly what biquad_filter
// computes, in the same order, and the offset follows it as before.
void ProcessSkewed(vellisant::platform::biquad_64f_32f* const* states, int32_t count, const float* source,
                   float* destination, int32_t n) {
  constexpr int32_t kMax = 10;
  double b0[kMax], b1[kMax], b2[kMax], a1[kMax], a2[kMax];
  double x1[kMax], x2[kMax], y1[kMax], y2[kMax];
  float carry[kMax];  // the last output of each section but the last
  for (int32_t k = 0; k < count; ++k) {
    const vellisant::platform::biquad_64f_32f& s = *states[k];
    b0[k] = s.b0;
    b1[k] = s.b1;
    b2[k] = s.b2;
    a1[k] = s.a1;
    a2[k] = s.a2;
    x1[k] = s.x1;
    x2[k] = s.x2;
    y1[k] = s.y1;
    y2[k] = s.y2;
  }
  auto section = [&](int32_t k, double x) {
    const double y = b0[k] * x + b1[k] * x1[k] + b2[k] * x2[k] - a1[k] * y1[k] - a2[k] * y2[k];
    x2[k] = x1[k];
    x1[k] = x;
    y2[k] = y1[k];
    y1[k] = y;
    return static_cast<float>(y) + kSectionOffset;
  };
  const int32_t last = count - 1;
  for (int32_t t = 0; t < n + last; ++t) {
    const int32_t high = t < last ? t : last;
    const int32_t low = t >= n ? t - n + 1 : 0;
    // From the last section down, so that each reads its predecessor's
    // output of the step before. In place, sample t - last is written long
    // after the first section read it.
    for (int32_t k = high; k >= low; --k) {
      const float out = section(k, k == 0 ? double(source[t]) : double(carry[k - 1]));
      if (k == last) {
        destination[t - last] = out;
      } else {
        carry[k] = out;
      }
    }
  }
  for (int32_t k = 0; k < count; ++k) {
    vellisant::platform::biquad_64f_32f& s = *states[k];
    s.x1 = x1[k];
    s.x2 = x2[k];
    s.y1 = y1[k];
    s.y2 = y2[k];
  }
}

// The same with four lanes to a vector, for one signal or two side by side
// (Streams of them). Lane j of vector v holds section v + G V of signal
// j mod Streams, G = j / Streams being the lane's group: so a vector's
// inputs are the outputs of vector v - 1, lane for lane, and only vector 0
// takes its lowest lanes from the sources and the others from the group
// below in vector V - 1. At step t section k takes sample t - S k, which
// its predecessor finished S steps before, so a step waits only on the
// step S before it. Each lane computes exactly what biquad_filter computes
// (the same operations in the same order).
//
// The steps run in blocks of S. A section outside its samples (before the
// block it starts in, after the one its last sample is in) runs on whatever
// it is given; its state is put back where it starts and kept where it
// ends, both at block boundaries, which is why n must be a multiple of S.
// A block's inputs are all known when it begins, so each vector first sums
// their terms (b0 x + b1 x1) + b2 x2 over the whole block, its three taps
// loaded once; then every vector's recursion subtracts a1 y1 and a2 y2 a
// step at a time, in the order biquad_filter adds them up. The recursions
// (y1, y2) stay in registers, which hold little more; a1 and a2 are read
// from memory every step, off the recursions' path.
template <int32_t Count, int32_t Signals>
struct BlockLanes {
  static constexpr int32_t Streams = Signals;
  static constexpr int32_t Groups = 4 / Streams;
  static constexpr int32_t V = (Count + Groups - 1) / Groups;
  static constexpr int32_t S = 4;
  static constexpr int32_t last = Count - 1;
  // The last section's vector and group.
  static constexpr int32_t vLast = last % V;
  static constexpr int32_t gLast = last / V;
  static_assert(Count >= 2 && Count <= 10 && gLast < Groups, "two to ten sections");
  // Vector v's last section, and the earliest last section of a vector.
  static constexpr int32_t LastSectionOf(int32_t v) { return v + (last - v) / V * V; }
  static constexpr int32_t FirstEnd() {
    int32_t e = last;
    for (int32_t v = 0; v < V; ++v) e = std::min(e, LastSectionOf(v));
    return e;
  }
};

// Steps one chunk takes; its samples and outputs live on the stack.
constexpr int32_t kChunkSteps = 256;
static_assert(kChunkSteps % BlockLanes<2, 1>::S == 0, "chunks hold whole blocks");

#define SKEWED_TARGET __attribute__((target("avx2")))
#define SKEWED_INLINE __attribute__((target("avx2"), always_inline)) inline

// A vector's inputs from its outputs and those of the vector below: lane j
// takes lane j - Streams's output, the lowest lanes from below.
template <int32_t Streams>
SKEWED_INLINE __m128 Shifted(__m128 own, __m128 below) {
  return _mm_castsi128_ps(_mm_alignr_epi8(_mm_castps_si128(own), _mm_castps_si128(below), 16 - 4 * Streams));
}

// The inputs of vector 0: its lowest Streams lanes take this step's source
// samples, the others the last vector's outputs of S steps ago, a group up.
template <int32_t Streams>
SKEWED_INLINE __m128 FirstInput(const float* in, __m128 last) {
  if constexpr (Streams == 1)
    return Shifted<1>(last, _mm_broadcast_ss(in));
  else
    return _mm_movelh_ps(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(in))), last);
}

// The lanes of group g.
template <int32_t Streams>
SKEWED_INLINE __m256d GroupMask(int32_t g) {
  const __m256i lane = _mm256_setr_epi64x(0, 1, 2, 3);
  const __m256i low = _mm256_set1_epi64x(int64_t(Streams) * g);
  const __m256i high = _mm256_set1_epi64x(int64_t(Streams) * g + Streams - 1);
  return _mm256_castsi256_pd(_mm256_andnot_si256(
      _mm256_or_si256(_mm256_cmpgt_epi64(low, lane), _mm256_cmpgt_epi64(lane, high)), _mm256_set1_epi64x(-1)));
}

// A chunk's source samples side by side, Streams floats a step; zeros past
// the source's end.
template <int32_t Streams>
SKEWED_TARGET void GatherChunk(const float* const* source, int32_t from, int32_t available, int32_t steps, float* in) {
  int32_t j = 0;
  if constexpr (Streams == 2) {
    const float* a = source[0] + from;
    const float* b = source[1] + from;
    for (; j + 4 <= available; j += 4) {
      const __m128 va = _mm_loadu_ps(a + j);
      const __m128 vb = _mm_loadu_ps(b + j);
      _mm_store_ps(in + 2 * j, _mm_unpacklo_ps(va, vb));
      _mm_store_ps(in + 2 * j + 4, _mm_unpackhi_ps(va, vb));
    }
  }
  for (; j < available; ++j)
    for (int32_t i = 0; i < Streams; ++i) in[Streams * j + i] = source[i][from + j];
  for (j *= Streams; j < Streams * steps; ++j) in[j] = 0.0f;
}

// Sample t of stuffed signal i.
inline float StuffedSample(const StuffedPair& stuffed, int32_t i, int32_t t) {
  const int32_t f = stuffed.factor;
  return t % f == 0 ? (stuffed.host[i][t / f] + stuffed.offset) * stuffed.gain : stuffed.offset;
}

// The same made from host samples by zero-stuffing: step from + j takes
// sample from + j of each stuffed signal.
SKEWED_TARGET void GatherStuffedChunk(const StuffedPair& stuffed, int32_t from, int32_t available, int32_t steps,
                                      float* in) {
  const int32_t f = stuffed.factor;
  const float offset = stuffed.offset;
  const float gain = stuffed.gain;
  int32_t j = 0;
  if (f == 2 && from % 2 == 0) {
    // Four host samples of each signal make eight steps' pairs.
    const float* a = stuffed.host[0] + from / 2;
    const float* b = stuffed.host[1] + from / 2;
    const __m128 offsets = _mm_set1_ps(offset);
    const __m128 gains = _mm_set1_ps(gain);
    for (; j + 8 <= available; j += 8) {
      const __m128 va = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(a + j / 2), offsets), gains);
      const __m128 vb = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(b + j / 2), offsets), gains);
      const __m128 low = _mm_unpacklo_ps(va, vb);
      const __m128 high = _mm_unpackhi_ps(va, vb);
      _mm_store_ps(in + 2 * j, _mm_movelh_ps(low, offsets));
      _mm_store_ps(in + 2 * j + 4, _mm_movehl_ps(offsets, low));
      _mm_store_ps(in + 2 * j + 8, _mm_movelh_ps(high, offsets));
      _mm_store_ps(in + 2 * j + 12, _mm_movehl_ps(offsets, high));
    }
  }
  for (; j < available; ++j) {
    const int32_t t = from + j;
    for (int32_t i = 0; i < 2; ++i) in[2 * j + i] = StuffedSample(stuffed, i, t);
  }
  for (j *= 2; j < 2 * steps; ++j) in[j] = 0.0f;
}

// The last section's outputs of steps from .. from + count - 1 back to the
// destinations, at their samples.
template <int32_t Streams>
SKEWED_TARGET void ScatterChunk(const float* out, int32_t count, float* const* destination, int32_t at) {
  int32_t j = 0;
  if constexpr (Streams == 2) {
    float* a = destination[0] + at;
    float* b = destination[1] + at;
    for (; j + 4 <= count; j += 4) {
      const __m128 lo = _mm_loadu_ps(out + 2 * j);
      const __m128 hi = _mm_loadu_ps(out + 2 * j + 4);
      _mm_storeu_ps(a + j, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
      _mm_storeu_ps(b + j, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1)));
    }
  }
  for (; j < count; ++j)
    for (int32_t i = 0; i < Streams; ++i) destination[i][at + j] = out[Streams * j + i];
}

// One run of signals through the lanes: their states (one set per signal),
// their samples (from the sources, or stuffed), the destinations and the
// length, a multiple of the lanes' block.
struct LaneSegment {
  vellisant::platform::biquad_64f_32f* const (*states)[10];
  const float* const* source;
  float* const* destination;
  int32_t n;
  const StuffedPair* stuffed;
};

// Steps from .. from + steps - 1 of the segments one after the other,
// gathered as GatherChunk does; zeros past their end.
template <int32_t Streams>
SKEWED_TARGET void GatherSegments(const LaneSegment* segments, int32_t segmentCount, int32_t from, int32_t steps,
                                  float* in) {
  int32_t j = 0;
  for (int32_t s = 0, begin = 0; s < segmentCount && j < steps; begin += segments[s].n, ++s) {
    const LaneSegment& g = segments[s];
    const int32_t at = from + j - begin;
    if (at >= g.n) continue;
    const int32_t take = std::min(g.n - at, steps - j);
    if constexpr (Streams == 2) {
      if (g.stuffed != nullptr)
        GatherStuffedChunk(*g.stuffed, at, take, take, in + 2 * j);
      else
        GatherChunk<2>(g.source, at, take, take, in + 2 * j);
    } else {
      GatherChunk<Streams>(g.source, at, take, take, in + Streams * j);
    }
    j += take;
  }
  for (j *= Streams; j < Streams * steps; ++j) in[j] = 0.0f;
}

// Outputs of samples from .. from + count - 1 of the segments one after the
// other back to their destinations.
template <int32_t Streams>
SKEWED_TARGET void ScatterSegments(const float* out, int32_t count, const LaneSegment* segments, int32_t segmentCount,
                                   int32_t from) {
  int32_t j = 0;
  for (int32_t s = 0, begin = 0; s < segmentCount && j < count; begin += segments[s].n, ++s) {
    const LaneSegment& g = segments[s];
    const int32_t at = from + j - begin;
    if (at >= g.n) continue;
    const int32_t take = std::min(g.n - at, count - j);
    ScatterChunk<Streams>(out + Streams * j, take, g.destination, at);
    j += take;
  }
}

// What the lanes carry from block to block, but for the recursions (y1,
// y2), which stay apart so that they can live in registers: the taps, each
// vector's inputs of the two steps before a block (x1, x2), the terms of
// the block's inputs ((b0 x + b1 x1) + b2 x2) for each step, each vector's
// outputs of the last S steps as the next sections take them, and x1, x2,
// y1, y2 where each segment starts and ends with the taps of the second.
template <class L, int32_t Segments>
struct LaneTables {
  static constexpr int32_t V = L::V;
  __m256d (&coefficients)[V][5];
  __m256d (&inputs)[2][V];
  __m256d (&sums)[L::S][V];
  __m128 (&passed)[L::S][V];
  __m256d (&initial)[Segments][4][V];
  __m256d (&final)[Segments][4][V];
  __m256d (&nextCoefficients)[Segments][V][5];  // [0] unused
};

// The lanes loaded from the segments' states, and set where the first
// block begins. Lanes past the last section run on zeros.
template <class L, int32_t Segments>
SKEWED_INLINE void LoadLanes(const LaneSegment* segments, const LaneTables<L, Segments>& t, __m256d* y1, __m256d* y2) {
  constexpr int32_t V = L::V;
  constexpr int32_t Streams = L::Streams;
  constexpr int32_t Count = L::last + 1;
  static const vellisant::platform::biquad_64f_32f unused{};
  using State = vellisant::platform::biquad_64f_32f;
  for (int32_t g = 0; g < Segments; ++g) {
#pragma GCC unroll 5
    for (int32_t v = 0; v < V; ++v) {
      const State* s[4];
#pragma GCC unroll 4
      for (int32_t j = 0; j < 4; ++j) {
        const int32_t k = v + (j / Streams) * V;
        s[j] = k < Count ? segments[g].states[j % Streams][k] : &unused;
      }
      const auto lanes = [&s](double State::*field) __attribute__((always_inline, target("avx2"))) {
        return _mm256_setr_pd(s[0]->*field, s[1]->*field, s[2]->*field, s[3]->*field);
      };
      __m256d* taps = (g == 0 ? t.coefficients : t.nextCoefficients[g])[v];
      taps[0] = lanes(&State::b0);
      taps[1] = lanes(&State::b1);
      taps[2] = lanes(&State::b2);
      taps[3] = lanes(&State::a1);
      taps[4] = lanes(&State::a2);
      t.initial[g][0][v] = t.final[g][0][v] = lanes(&State::x1);
      t.initial[g][1][v] = t.final[g][1][v] = lanes(&State::x2);
      t.initial[g][2][v] = t.final[g][2][v] = lanes(&State::y1);
      t.initial[g][3][v] = t.final[g][3][v] = lanes(&State::y2);
    }
  }
  for (int32_t v = 0; v < V; ++v) {
    t.inputs[0][v] = t.initial[0][0][v];
    t.inputs[1][v] = t.initial[0][1][v];
    y1[v] = t.initial[0][2][v];
    y2[v] = t.initial[0][3][v];
    for (int32_t u = 0; u < L::S; ++u) t.passed[u][v] = _mm_setzero_ps();
  }
}

// At block b section b starts, section b - blocksFirst goes from the first
// segment to the second and section b - blocksN has ended. Each vector is
// a constant in the unrolled loop, which keeps y1 and y2 in registers.
template <class L, int32_t Segments>
SKEWED_INLINE void CrossBlockBoundary(int32_t b, int32_t blocksFirst, int32_t blocksN, const LaneTables<L, Segments>& t,
                                      __m256d* y1, __m256d* y2) {
  constexpr int32_t V = L::V;
  constexpr int32_t Streams = L::Streams;
  constexpr int32_t Count = L::last + 1;
  constexpr int32_t last = Segments - 1;
  const int32_t starts = b, switches = b - blocksFirst, ended = b - blocksN;
  // Each event's vector, or -1: found once, where the unrolled loop below
  // only compares.
  const int32_t vStarts = starts >= 1 && starts < Count ? starts % V : -1;
  const int32_t vSwitches = Segments > 1 && switches >= 0 && switches < Count ? switches % V : -1;
  const int32_t vEnded = ended >= 0 && ended < Count ? ended % V : -1;
  if (vStarts < 0 && vSwitches < 0 && vEnded < 0) return;
  auto& inputs = t.inputs;
  auto& initial = t.initial;
  auto& final = t.final;
#pragma GCC unroll 5
  for (int32_t v = 0; v < V; ++v) {
    if (vStarts == v) {
      const __m256d m = GroupMask<Streams>(starts / V);
      inputs[0][v] = _mm256_blendv_pd(inputs[0][v], initial[0][0][v], m);
      inputs[1][v] = _mm256_blendv_pd(inputs[1][v], initial[0][1][v], m);
      y1[v] = _mm256_blendv_pd(y1[v], initial[0][2][v], m);
      y2[v] = _mm256_blendv_pd(y2[v], initial[0][3][v], m);
    }
    if (Segments > 1 && vSwitches == v) {
      const __m256d m = GroupMask<Streams>(switches / V);
      final[0][0][v] = _mm256_blendv_pd(final[0][0][v], inputs[0][v], m);
      final[0][1][v] = _mm256_blendv_pd(final[0][1][v], inputs[1][v], m);
      final[0][2][v] = _mm256_blendv_pd(final[0][2][v], y1[v], m);
      final[0][3][v] = _mm256_blendv_pd(final[0][3][v], y2[v], m);
      inputs[0][v] = _mm256_blendv_pd(inputs[0][v], initial[last][0][v], m);
      inputs[1][v] = _mm256_blendv_pd(inputs[1][v], initial[last][1][v], m);
      y1[v] = _mm256_blendv_pd(y1[v], initial[last][2][v], m);
      y2[v] = _mm256_blendv_pd(y2[v], initial[last][3][v], m);
      for (int32_t c = 0; c < 5; ++c)
        t.coefficients[v][c] = _mm256_blendv_pd(t.coefficients[v][c], t.nextCoefficients[Segments - 1][v][c], m);
    }
    if (vEnded == v) {
      const __m256d m = GroupMask<Streams>(ended / V);
      final[last][0][v] = _mm256_blendv_pd(final[last][0][v], inputs[0][v], m);
      final[last][1][v] = _mm256_blendv_pd(final[last][1][v], inputs[1][v], m);
      final[last][2][v] = _mm256_blendv_pd(final[last][2][v], y1[v], m);
      final[last][3][v] = _mm256_blendv_pd(final[last][3][v], y2[v], m);
    }
  }
}

// Whether vector v computes anything read in block b: at the lanes' edges
// (Edge), a vector whose sections have not started, or have all ended,
// computes only what nothing reads.
template <class L, bool Edge>
SKEWED_INLINE bool ActiveVector(int32_t b, int32_t blocksN, int32_t v) {
  return !Edge || (b >= v && b < blocksN + L::LastSectionOf(v));
}

// The terms of a block's inputs first, a vector over the whole block with
// its taps at hand: its inputs are what the block before passed on, the
// lowest lanes of vector 0 the sources' (from, S steps of Streams samples).
template <class L, bool Edge, int32_t Segments>
SKEWED_INLINE void SumInputTerms(int32_t b, int32_t blocksN, const float* from, const LaneTables<L, Segments>& t) {
  constexpr int32_t V = L::V;
  constexpr int32_t Streams = L::Streams;
  const __m256d* c = &t.coefficients[0][0];
  __m256d* x = &t.inputs[0][0];
  __m256d* f = &t.sums[0][0];
  const __m128* p = &t.passed[0][0];
#pragma GCC unroll 5
  for (int32_t v = 0; v < V; ++v) {
    if (!ActiveVector<L, Edge>(b, blocksN, v)) continue;
    const __m256d b0v = c[5 * v], b1v = c[5 * v + 1], b2v = c[5 * v + 2];
    __m256d input1 = x[v], input2 = x[V + v];
#pragma GCC unroll 4
    for (int32_t u = 0; u < L::S; ++u) {
      const __m256d input =
          _mm256_cvtps_pd(v == 0 ? FirstInput<Streams>(from + Streams * u, p[u * V + V - 1]) : p[u * V + v - 1]);
      f[u * V + v] = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(b0v, input), _mm256_mul_pd(b1v, input1)),
                                   _mm256_mul_pd(b2v, input2));
      input2 = input1;
      input1 = input;
    }
    x[v] = input1;
    x[V + v] = input2;
  }
}

// Then the recursions, every vector a step at a time, the last section's
// outputs to `to`. Pointers the compiler cannot keep: the taps stay memory
// operands and leave the registers to y1 and y2.
template <class L, bool Edge, int32_t Segments>
SKEWED_INLINE void RunRecursions(int32_t b, int32_t blocksN, float* to, const LaneTables<L, Segments>& t, __m256d* y1,
                                 __m256d* y2) {
  constexpr int32_t V = L::V;
  const __m256d* c = &t.coefficients[0][0];
  __m256d* f = &t.sums[0][0];
  __m128* p = &t.passed[0][0];
  const __m128 offset = _mm_set1_ps(kSectionOffset);
#pragma GCC unroll 4
  for (int32_t u = 0; u < L::S; ++u) {
    __asm__("" : "+r"(c), "+r"(f), "+r"(p));
#pragma GCC unroll 5
    for (int32_t v = 0; v < V; ++v) {
      if (!ActiveVector<L, Edge>(b, blocksN, v)) continue;
      const __m256d* k = c + 5 * v;
      const __m256d y =
          _mm256_sub_pd(_mm256_sub_pd(f[u * V + v], _mm256_mul_pd(k[3], y1[v])), _mm256_mul_pd(k[4], y2[v]));
      y2[v] = y1[v];
      y1[v] = y;
      const __m128 o = _mm_add_ps(_mm256_cvtpd_ps(y), offset);
      p[u * V + v] = o;
      if (v == L::vLast) {
        if constexpr (L::Streams == 2)
          _mm_storeh_pi(reinterpret_cast<__m64*>(to + 2 * u), o);
        else
          _mm_store_ss(to + u, _mm_shuffle_ps(o, o, L::gLast));
      }
    }
  }
}

// One block of S steps.
template <class L, bool Edge, int32_t Segments>
SKEWED_INLINE void RunBlock(int32_t b, int32_t blocksN, const float* from, float* to, const LaneTables<L, Segments>& t,
                            __m256d* y1, __m256d* y2) {
  SumInputTerms<L, Edge>(b, blocksN, from, t);
  RunRecursions<L, Edge>(b, blocksN, to, t, y1, y2);
}

// The states where each segment ends back from the lanes.
template <class L, int32_t Segments>
SKEWED_INLINE void StoreLanes(const LaneSegment* segments, const LaneTables<L, Segments>& t) {
  constexpr int32_t V = L::V;
  constexpr int32_t Streams = L::Streams;
  constexpr int32_t Count = L::last + 1;
  for (int32_t g = 0; g < Segments; ++g) {
#pragma GCC unroll 5
    for (int32_t v = 0; v < V; ++v) {
      alignas(32) double d[4][4];
      for (int32_t m = 0; m < 4; ++m) _mm256_store_pd(d[m], t.final[g][m][v]);
#pragma GCC unroll 4
      for (int32_t j = 0; j < 4; ++j) {
        const int32_t k = v + (j / Streams) * V;
        if (k >= Count) continue;
        vellisant::platform::biquad_64f_32f& s = *segments[g].states[j % Streams][k];
        s.x1 = d[0][j];
        s.x2 = d[1][j];
        s.y1 = d[2][j];
        s.y2 = d[3][j];
      }
    }
  }
}

// The segments' samples (one or two runs, each a multiple of L::S) through
// L's lanes one after the other, from and back into states already brought
// up to date: a section goes from one segment's state and taps to the
// next's where its samples do, so the lanes fill and drain once for all.
template <class L, int32_t Segments>
SKEWED_TARGET void RunBlockLanes(const LaneSegment* segments) {
  static_assert(Segments == 1 || Segments == 2, "one or two segments");
  constexpr int32_t V = L::V;
  constexpr int32_t S = L::S;
  constexpr int32_t Streams = L::Streams;
  constexpr int32_t Count = L::last + 1;
  alignas(32) __m256d coefficients[V][5];
  alignas(32) __m256d inputs[2][V];
  alignas(32) __m256d sums[S][V];
  alignas(16) __m128 passed[S][V];
  alignas(32) __m256d initial[Segments][4][V], final[Segments][4][V];
  alignas(32) __m256d nextCoefficients[Segments][V][5];
  const LaneTables<L, Segments> t{coefficients, inputs, sums, passed, initial, final, nextCoefficients};
  __m256d y1[V], y2[V];
  LoadLanes(segments, t, y1, y2);
  const int32_t blocksFirst = segments[0].n / S;
  const int32_t blocksN = blocksFirst + (Segments > 1 ? segments[Segments - 1].n / S : 0);
  alignas(16) float in[kChunkSteps * Streams];
  alignas(16) float out[kChunkSteps * Streams];
  // From block blocksN + firstEnd on, a vector may have ended.
  constexpr int32_t firstEnd = L::FirstEnd();
  const int32_t n = S * blocksN;
  const int32_t shift = S * L::last;
  const int32_t steps = n + shift;
  for (int32_t t0 = 0; t0 < steps; t0 += kChunkSteps) {
    const int32_t t1 = std::min(steps, t0 + kChunkSteps);
    GatherSegments<Streams>(segments, Segments, t0, t1 - t0, in);
    for (int32_t b0 = t0; b0 < t1; b0 += S) {
      const int32_t b = b0 / S;
      if (b < Count || b >= blocksN || (Segments > 1 && b >= blocksFirst && b < blocksFirst + Count))
        CrossBlockBoundary(b, blocksFirst, blocksN, t, y1, y2);
      if (b < V - 1 || b >= blocksN + firstEnd)
        RunBlock<L, true>(b, blocksN, in + Streams * (b0 - t0), out + Streams * (b0 - t0), t, y1, y2);
      else
        RunBlock<L, false>(b, blocksN, in + Streams * (b0 - t0), out + Streams * (b0 - t0), t, y1, y2);
    }
    const int32_t first = std::max(t0, shift);
    if (first < t1)
      ScatterSegments<Streams>(out + Streams * (first - t0), t1 - first, segments, Segments, first - shift);
  }
  CrossBlockBoundary(blocksN + L::last, blocksFirst, blocksN, t, y1, y2);
  StoreLanes(segments, t);
}

#undef SKEWED_TARGET
#undef SKEWED_INLINE

// The states of the first `count` sections brought up to date; false when
// one could not be made (its section then passes its input on, which only
// the one-after-the-other loop does).
bool ReadyStates(const MAudioFilters::Filter<double>* sections, int32_t count, IIRStateSet* states,
                 vellisant::platform::biquad_64f_32f** ready) {
  bool all = true;
  for (int32_t k = 0; k < count; ++k) {
    states[k].Update(sections[k]);
    ready[k] = states[k].mixed.Get();
    all = all && ready[k] != nullptr;
  }
  return all;
}

// Steps in a block of the vector loop.
constexpr int32_t kBlock = BlockLanes<2, 1>::S;

// Segments of `Streams` signals, each a multiple of kBlock samples, through
// the block loop: count sections each (2 to 10), states ready.
template <int32_t Streams, int32_t Segments, int32_t... Counts>
void RunBlocksOf(std::integer_sequence<int32_t, Counts...>, int32_t count, const LaneSegment* segments) {
  using Run = void (*)(const LaneSegment*);
  static constexpr Run runs[] = {&RunBlockLanes<BlockLanes<Counts + 2, Streams>, Segments>...};
  runs[count - 2](segments);
}

template <int32_t Streams>
void RunBlocks(vellisant::platform::biquad_64f_32f* const (*states)[10], int32_t count, const float* const* source,
               float* const* destination, int32_t n, const StuffedPair* stuffed) {
  const LaneSegment segment{states, source, destination, n, stuffed};
  RunBlocksOf<Streams, 1>(std::make_integer_sequence<int32_t, 9>(), count, &segment);
}

// The pair through the vector loop where it takes it, from the sources or
// from the stuffed pair, the samples after the last whole block one
// section after the other; false, having only brought the states' taps up
// to date, where not.
bool ProcessPairAVX2(const MAudioFilters::Filter<double>* sectionsA, IIRStateSet* statesA, const float* sourceA,
                     float* destinationA, const MAudioFilters::Filter<double>* sectionsB, IIRStateSet* statesB,
                     const float* sourceB, float* destinationB, int32_t count, int32_t n, const StuffedPair* stuffed) {
  if (!ProcessorFeatureFlags::AVX2 || count < 2 || count > 10 || n < kBlock) return false;
  vellisant::platform::biquad_64f_32f* ready[2][10];
  const bool readyA = ReadyStates(sectionsA, count, statesA, ready[0]);
  const bool readyB = ReadyStates(sectionsB, count, statesB, ready[1]);
  if (!readyA || !readyB) return false;
  const float* sources[2] = {sourceA, sourceB};
  float* destinations[2] = {destinationA, destinationB};
  const int32_t blocked = n - n % kBlock;
  RunBlocks<2>(ready, count, sources, destinations, blocked, stuffed);
  const int32_t rest = n - blocked;
  if (rest == 0) return true;
  for (int32_t i = 0; i < 2; ++i) {
    if (stuffed != nullptr) {
      float* d = destinations[i] + blocked;
      for (int32_t t = blocked; t < n; ++t) d[t - blocked] = StuffedSample(*stuffed, i, t);
      ProcessSkewed(ready[i], count, d, d, rest);
    } else {
      ProcessSkewed(ready[i], count, sources[i] + blocked, destinations[i] + blocked, rest);
    }
  }
  return true;
}

}  // namespace

void ProcessFilterCascade(const MAudioFilters::Filter<double>* sections, int32_t count, IIRStateSet* states,
                          const float* source, float* destination, int32_t n) {
  if (n <= 0) return;
  if (count <= 0) {
    if (source != destination) vellisant::platform::move_f32(destination, source, n);
    return;
  }
  if (count >= 2 && count <= 10 && n >= count) {
    vellisant::platform::biquad_64f_32f* ready[1][10];
    if (ReadyStates(sections, count, states, ready[0])) {
      const int32_t blocked = ProcessorFeatureFlags::AVX2 ? n - n % kBlock : 0;
      if (blocked > 0) RunBlocks<1>(ready, count, &source, &destination, blocked, nullptr);
      if (blocked < n) ProcessSkewed(ready[0], count, source + blocked, destination + blocked, n - blocked);
      return;
    }
  }
  for (int32_t k = 0; k < count; ++k) {
    states[k].Update(sections[k]);
    states[k].mixed.Filter(source, destination, n);
    vellisant::platform::add_constant_inplace_f32(destination, 1e-15f, n);
    source = destination;
  }
}

void ProcessFilterCascadePair(const MAudioFilters::Filter<double>* sectionsA, IIRStateSet* statesA,
                              const float* sourceA, float* destinationA, const MAudioFilters::Filter<double>* sectionsB,
                              IIRStateSet* statesB, const float* sourceB, float* destinationB, int32_t count,
                              int32_t n) {
  if (ProcessPairAVX2(sectionsA, statesA, sourceA, destinationA, sectionsB, statesB, sourceB, destinationB, count, n,
                      nullptr))
    return;
  ProcessFilterCascade(sectionsA, count, statesA, sourceA, destinationA, n);
  ProcessFilterCascade(sectionsB, count, statesB, sourceB, destinationB, n);
}

void StuffPair(const StuffedPair& stuffed, float* destinationA, float* destinationB, int32_t n) {
  float* destinations[2] = {destinationA, destinationB};
  StuffedPair checked = stuffed;
  if (checked.factor < 1) checked.factor = 1;
  for (int32_t i = 0; i < 2; ++i)
    for (int32_t t = 0; t < n; ++t) destinations[i][t] = StuffedSample(checked, i, t);
}

void ProcessFilterCascadePairStuffed(const MAudioFilters::Filter<double>* sectionsA, IIRStateSet* statesA,
                                     float* destinationA, const MAudioFilters::Filter<double>* sectionsB,
                                     IIRStateSet* statesB, float* destinationB, int32_t count,
                                     const StuffedPair& stuffed, int32_t n) {
  if (n <= 0) return;
  if (stuffed.factor >= 1 && ProcessPairAVX2(sectionsA, statesA, nullptr, destinationA, sectionsB, statesB, nullptr,
                                             destinationB, count, n, &stuffed))
    return;
  StuffPair(stuffed, destinationA, destinationB, n);
  ProcessFilterCascade(sectionsA, count, statesA, destinationA, destinationA, n);
  ProcessFilterCascade(sectionsB, count, statesB, destinationB, destinationB, n);
}

void ProcessFilterCascadeTwoPairsStuffed(const StuffedPairCascades& first, const StuffedPairCascades& second,
                                         int32_t count, int32_t n) {
  if (n <= 0) return;
  const StuffedPairCascades* pairs[2] = {&first, &second};
  if (ProcessorFeatureFlags::AVX2 && count >= 2 && count <= 10 && n % kBlock == 0 && first.stuffed.factor >= 1 &&
      second.stuffed.factor >= 1) {
    vellisant::platform::biquad_64f_32f* ready[2][2][10];
    bool all = true;
    for (int32_t p = 0; p < 2; ++p)
      for (int32_t i = 0; i < 2; ++i)
        all = ReadyStates(pairs[p]->sections[i], count, pairs[p]->states[i], ready[p][i]) && all;
    if (all) {
      const LaneSegment segments[2] = {{ready[0], nullptr, first.destination, n, &first.stuffed},
                                       {ready[1], nullptr, second.destination, n, &second.stuffed}};
      RunBlocksOf<2, 2>(std::make_integer_sequence<int32_t, 9>(), count, segments);
      return;
    }
  }
  for (const StuffedPairCascades* p : pairs)
    ProcessFilterCascadePairStuffed(p->sections[0], p->states[0], p->destination[0], p->sections[1], p->states[1],
                                    p->destination[1], count, p->stuffed, n);
}
