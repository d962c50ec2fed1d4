#include "multiband/MIIRCrossoverLanes.h"

#include "dsp/kernels/ProcessorFeatures.h"

#include <immintrin.h>

// The AVX-typed helpers below are only ever inlined into AVX2 functions, so
// no AVX value crosses a call boundary; GCC warns about the ABI regardless.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

using vellisant::platform::biquad_64f;

// Two lanes in one SSE2 register.
struct Lanes2 {
  using V = __m128d;
  static constexpr int32_t kLanes = 2;

  [[gnu::always_inline]] static V Set1(double v) { return _mm_set1_pd(v); }
  [[gnu::always_inline]] static V Gather(double biquad_64f::*field, biquad_64f* const* s) {
    return _mm_set_pd(s[1]->*field, s[0]->*field);
  }
  [[gnu::always_inline]] static void Scatter(double biquad_64f::*field, biquad_64f* const* s, V v) {
    _mm_storel_pd(&(s[0]->*field), v);
    _mm_storeh_pd(&(s[1]->*field), v);
  }
  [[gnu::always_inline]] static V Load(const double* const* p, int32_t k) {
    return _mm_loadh_pd(_mm_load_sd(p[0] + k), p[1] + k);
  }
  [[gnu::always_inline]] static void Store(double* const* p, int32_t k, V v) {
    _mm_storel_pd(p[0] + k, v);
    _mm_storeh_pd(p[1] + k, v);
  }
  [[gnu::always_inline]] static V Add(V a, V b) { return _mm_add_pd(a, b); }
  [[gnu::always_inline]] static V Sub(V a, V b) { return _mm_sub_pd(a, b); }
  [[gnu::always_inline]] static V Mul(V a, V b) { return _mm_mul_pd(a, b); }
};

// Four lanes in one AVX register (AVX2 processors).
struct Lanes4 {
  using V = __m256d;
  static constexpr int32_t kLanes = 4;

  __attribute__((target("avx2"))) static V Set1(double v) { return _mm256_set1_pd(v); }
  __attribute__((target("avx2"))) static V Gather(double biquad_64f::*field, biquad_64f* const* s) {
    return _mm256_set_pd(s[3]->*field, s[2]->*field, s[1]->*field, s[0]->*field);
  }
  __attribute__((target("avx2"))) static void Scatter(double biquad_64f::*field, biquad_64f* const* s, V v) {
    const __m128d lo = _mm256_castpd256_pd128(v);
    const __m128d hi = _mm256_extractf128_pd(v, 1);
    _mm_storel_pd(&(s[0]->*field), lo);
    _mm_storeh_pd(&(s[1]->*field), lo);
    _mm_storel_pd(&(s[2]->*field), hi);
    _mm_storeh_pd(&(s[3]->*field), hi);
  }
  __attribute__((target("avx2"))) static V Load(const double* const* p, int32_t k) {
    const __m128d lo = _mm_loadh_pd(_mm_load_sd(p[0] + k), p[1] + k);
    const __m128d hi = _mm_loadh_pd(_mm_load_sd(p[2] + k), p[3] + k);
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(lo), hi, 1);
  }
  __attribute__((target("avx2"))) static void Store(double* const* p, int32_t k, V v) {
    const __m128d lo = _mm256_castpd256_pd128(v);
    const __m128d hi = _mm256_extractf128_pd(v, 1);
    _mm_storel_pd(p[0] + k, lo);
    _mm_storeh_pd(p[1] + k, lo);
    _mm_storel_pd(p[2] + k, hi);
    _mm_storeh_pd(p[3] + k, hi);
  }
  __attribute__((target("avx2"))) static V Add(V a, V b) { return _mm256_add_pd(a, b); }
  __attribute__((target("avx2"))) static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
  __attribute__((target("avx2"))) static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
};

// G sections of every lane, sample by sample (three at a time). Per lane
// and section: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2 in biquad_filter's
// order, then the section's output y + 1e-15, the next section's input.
template <typename L, int G, bool Each>
inline void PassBody(const MIIRLanePass& pass, int32_t n) {
  using V = typename L::V;
  V b0[G], b1[G], b2[G], a1[G], a2[G], x1[G], x2[G], y1[G], y2[G];
  double* destination[G][L::kLanes];
#pragma GCC unroll 4
  for (int g = 0; g < G; ++g) {
    biquad_64f* const* s = pass.state[g];
    b0[g] = L::Gather(&biquad_64f::b0, s);
    b1[g] = L::Gather(&biquad_64f::b1, s);
    b2[g] = L::Gather(&biquad_64f::b2, s);
    a1[g] = L::Gather(&biquad_64f::a1, s);
    a2[g] = L::Gather(&biquad_64f::a2, s);
    x1[g] = L::Gather(&biquad_64f::x1, s);
    x2[g] = L::Gather(&biquad_64f::x2, s);
    y1[g] = L::Gather(&biquad_64f::y1, s);
    y2[g] = L::Gather(&biquad_64f::y2, s);
    for (int l = 0; l < L::kLanes; ++l) destination[g][l] = pass.destination[Each ? g : G - 1][l];
  }
  const V offset = L::Set1(1e-15);
#define VELLISANT_SECTION(x, xm1, xm2, ym1, ym2)                                                               \
  L::Sub(L::Sub(L::Add(L::Add(L::Mul(b0[g], x), L::Mul(b1[g], xm1)), L::Mul(b2[g], xm2)), L::Mul(a1[g], ym1)), \
         L::Mul(a2[g], ym2))
  // Three samples per turn: the two-sample delay lines then move on by
  // renaming rather than by register copies.
  int32_t k = 0;
  for (; k + 2 < n; k += 3) {
    V xa = L::Load(pass.source, k);
    V xb = L::Load(pass.source, k + 1);
    V xc = L::Load(pass.source, k + 2);
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      const V ya = VELLISANT_SECTION(xa, x1[g], x2[g], y1[g], y2[g]);
      const V yb = VELLISANT_SECTION(xb, xa, x1[g], ya, y1[g]);
      const V yc = VELLISANT_SECTION(xc, xb, xa, yb, ya);
      x2[g] = xb;
      x1[g] = xc;
      y2[g] = yb;
      y1[g] = yc;
      xa = L::Add(ya, offset);
      xb = L::Add(yb, offset);
      xc = L::Add(yc, offset);
      if (Each || g == G - 1) {
        L::Store(destination[g], k, xa);
        L::Store(destination[g], k + 1, xb);
        L::Store(destination[g], k + 2, xc);
      }
    }
  }
  for (; k < n; ++k) {
    V x = L::Load(pass.source, k);
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      const V y = VELLISANT_SECTION(x, x1[g], x2[g], y1[g], y2[g]);
      x2[g] = x1[g];
      x1[g] = x;
      y2[g] = y1[g];
      y1[g] = y;
      x = L::Add(y, offset);
      if (Each || g == G - 1) L::Store(destination[g], k, x);
    }
  }
#undef VELLISANT_SECTION
#pragma GCC unroll 4
  for (int g = 0; g < G; ++g) {
    biquad_64f* const* s = pass.state[g];
    L::Scatter(&biquad_64f::x1, s, x1[g]);
    L::Scatter(&biquad_64f::x2, s, x2[g]);
    L::Scatter(&biquad_64f::y1, s, y1[g]);
    L::Scatter(&biquad_64f::y2, s, y2[g]);
  }
}

template <int G, bool Each>
__attribute__((flatten)) void PassSSE2(const MIIRLanePass& pass, int32_t n) {
  PassBody<Lanes2, G, Each>(pass, n);
}

template <int G, bool Each>
__attribute__((target("avx2"), flatten)) void PassAVX2(const MIIRLanePass& pass, int32_t n) {
  PassBody<Lanes4, G, Each>(pass, n);
}

using PassFunction = void (*)(const MIIRLanePass&, int32_t);

constexpr PassFunction kPassesSSE2[2][4] = {
    {&PassSSE2<1, false>, &PassSSE2<2, false>, &PassSSE2<3, false>, &PassSSE2<4, false>},
    {&PassSSE2<1, true>, &PassSSE2<2, true>, &PassSSE2<3, true>, &PassSSE2<4, true>}};
constexpr PassFunction kPassesAVX2[2][4] = {
    {&PassAVX2<1, false>, &PassAVX2<2, false>, &PassAVX2<3, false>, &PassAVX2<4, false>},
    {&PassAVX2<1, true>, &PassAVX2<2, true>, &PassAVX2<3, true>, &PassAVX2<4, true>}};

bool Runnable(const MIIRLanePass& pass, int32_t n) {
  return n > 0 && pass.sections >= 1 && pass.sections <= MIIRLanePass::kMaxSections;
}

}  // namespace

MIIRLaneKind SelectIIRLaneKind() {
  if (!ProcessorFeatureFlags::SSE2) return MIIRLaneKind::Scalar;
  return ProcessorFeatureFlags::AVX2 ? MIIRLaneKind::AVX2 : MIIRLaneKind::SSE2;
}

void RunIIRLanePassSSE2(const MIIRLanePass& pass, int32_t n) {
  if (Runnable(pass, n)) kPassesSSE2[pass.storeEach ? 1 : 0][pass.sections - 1](pass, n);
}

void RunIIRLanePassAVX2(const MIIRLanePass& pass, int32_t n) {
  if (Runnable(pass, n)) kPassesAVX2[pass.storeEach ? 1 : 0][pass.sections - 1](pass, n);
}
