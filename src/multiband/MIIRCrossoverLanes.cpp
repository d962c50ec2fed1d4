#include "multiband/MIIRCrossoverLanes.h"

#include "dsp/kernels/ProcessorFeatures.h"

namespace {

using vellisant::platform::biquad_64f;

// The lane vectors: two doubles (SSE2) or four (AVX, in the AVX2 functions).
// Their operators are the plain IEEE operations of each lane, and the
// kernel below is inlined whole into the function that sets the target, so
// no vector value ever crosses a call.
typedef double Lanes2 __attribute__((vector_size(16)));
typedef double Lanes4 __attribute__((vector_size(32)));

// G sections of every lane, sample by sample (three at a time). Per lane
// and section: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2 in biquad_filter's
// order, then the section's output y + 1e-15, the next section's input.
template <typename V, int G, bool Each>
[[gnu::always_inline]] inline void PassBody(const MIIRLanePass& pass, int32_t n) {
  constexpr int W = int(sizeof(V) / sizeof(double));
  V b0[G], b1[G], b2[G], a1[G], a2[G], x1[G], x2[G], y1[G], y2[G];
  const double* source[W];
  double* destination[G][W];
  for (int l = 0; l < W; ++l) source[l] = pass.source[l];
#pragma GCC unroll 4
  for (int g = 0; g < G; ++g) {
#pragma GCC unroll 4
    for (int l = 0; l < W; ++l) {
      const biquad_64f& s = *pass.state[g][l];
      b0[g][l] = s.b0;
      b1[g][l] = s.b1;
      b2[g][l] = s.b2;
      a1[g][l] = s.a1;
      a2[g][l] = s.a2;
      x1[g][l] = s.x1;
      x2[g][l] = s.x2;
      y1[g][l] = s.y1;
      y2[g][l] = s.y2;
      destination[g][l] = pass.destination[Each ? g : G - 1][l];
    }
  }
  const V offset = V{} + 1e-15;
#define VELLISANT_LOAD(v, k) \
  _Pragma("GCC unroll 4") for (int l = 0; l < W; ++l) { v[l] = source[l][k]; }
#define VELLISANT_STORE(g, k, v) \
  _Pragma("GCC unroll 4") for (int l = 0; l < W; ++l) { destination[g][l][k] = v[l]; }
  // Three samples per turn: the two-sample delay lines then move on by
  // renaming rather than by register copies.
  int32_t k = 0;
  for (; k + 2 < n; k += 3) {
    V xa, xb, xc;
    VELLISANT_LOAD(xa, k)
    VELLISANT_LOAD(xb, k + 1)
    VELLISANT_LOAD(xc, k + 2)
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      const V ya = b0[g] * xa + b1[g] * x1[g] + b2[g] * x2[g] - a1[g] * y1[g] - a2[g] * y2[g];
      const V yb = b0[g] * xb + b1[g] * xa + b2[g] * x1[g] - a1[g] * ya - a2[g] * y1[g];
      const V yc = b0[g] * xc + b1[g] * xb + b2[g] * xa - a1[g] * yb - a2[g] * ya;
      x2[g] = xb;
      x1[g] = xc;
      y2[g] = yb;
      y1[g] = yc;
      xa = ya + offset;
      xb = yb + offset;
      xc = yc + offset;
      if (Each || g == G - 1) {
        VELLISANT_STORE(g, k, xa)
        VELLISANT_STORE(g, k + 1, xb)
        VELLISANT_STORE(g, k + 2, xc)
      }
    }
  }
  for (; k < n; ++k) {
    V x;
    VELLISANT_LOAD(x, k)
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      const V y = b0[g] * x + b1[g] * x1[g] + b2[g] * x2[g] - a1[g] * y1[g] - a2[g] * y2[g];
      x2[g] = x1[g];
      x1[g] = x;
      y2[g] = y1[g];
      y1[g] = y;
      x = y + offset;
      if (Each || g == G - 1) VELLISANT_STORE(g, k, x)
    }
  }
#undef VELLISANT_LOAD
#undef VELLISANT_STORE
#pragma GCC unroll 4
  for (int g = 0; g < G; ++g) {
#pragma GCC unroll 4
    for (int l = 0; l < W; ++l) {
      biquad_64f& s = *pass.state[g][l];
      s.x1 = x1[g][l];
      s.x2 = x2[g][l];
      s.y1 = y1[g][l];
      s.y2 = y2[g][l];
    }
  }
}

template <int G, bool Each>
void PassSSE2(const MIIRLanePass& pass, int32_t n) {
  PassBody<Lanes2, G, Each>(pass, n);
}

template <int G, bool Each>
__attribute__((target("avx2"))) void PassAVX2(const MIIRLanePass& pass, int32_t n) {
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
