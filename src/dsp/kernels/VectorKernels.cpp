/*
 * Scales, mixes, clamps and measures float arrays. A dispatching kernel tests
 * ProcessorFeatureFlags::SSE and runs either its SSE version or a plain loop. An SSE version packs
 * pointers and broadcast gains into an Op struct and passes it to RunShape, which picks the
 * aligned or unaligned RunBody. The Op's One and Four must compute the same thing, because the
 * address and length of the array decide which of them handles an element.
 */
#include "dsp/kernels/VectorKernels.h"

#include "dsp/kernels/ProcessorFeatures.h"
#include "platform/dsp/vector_ops.h"

#include <cmath>
#include <cstdint>
#include <xmmintrin.h>

namespace {

namespace platform = vellisant::platform;

bool IsAligned(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

// _mm_load_ps may fault on an address that is not a multiple of 16, so A may be true only where
// the pointer's alignment has been tested.
template <bool A>
__m128 Load(const float* p) {
  if constexpr (A)
    return _mm_load_ps(p);
  else
    return _mm_loadu_ps(p);
}

template <bool A>
void Store(float* p, __m128 v) {
  if constexpr (A)
    _mm_store_ps(p, v);
  else
    _mm_storeu_ps(p, v);
}

// The common shape of the SSE kernels: single elements until `alignOn` is
// 16-byte aligned, then 16 floats per step (when `sixteen`), then 4, then
// single elements. Op::Four<A> reads its other pointers aligned when A holds.
template <bool A, typename Op>
void RunBody(Op& op, int32_t i, int32_t n, bool sixteen) {
  // With i = 3 and n = 24, one step of sixteen reaches 19, one of four reaches 23 and a single
  // element finishes.
  if (sixteen) {
    for (; i + 16 <= n; i += 16) {
      op.template Four<A>(i);
      op.template Four<A>(i + 4);
      op.template Four<A>(i + 8);
      op.template Four<A>(i + 12);
    }
  }
  for (; i + 4 <= n; i += 4) op.template Four<A>(i);
  for (; i < n; ++i) op.One(i);
}

template <typename Op>
void RunShape(const float* alignOn, int32_t n, Op& op, bool sixteen = true) {
  if (n <= 0) return;
  int32_t i = 0;
  while (i < n && !IsAligned(alignOn + i)) op.One(i++);
  // The array ended before a boundary was reached, so One has already handled all of it.
  if (i == n) return;
  // One test at the first aligned index is enough: the vector steps advance by 4 floats, or 16
  // bytes, which leaves every pointer's alignment unchanged.
  if (op.OthersAligned(i))
    RunBody<true>(op, i, n, sixteen);
  else
    RunBody<false>(op, i, n, sixteen);
}

struct ScaleOp {
  float* x;
  float g;
  __m128 vg;
  // x is the pointer RunShape aligned on, so there is no other to test.
  bool OthersAligned(int32_t) const { return true; }
  void One(int32_t i) { x[i] *= g; }
  template <bool>
  void Four(int32_t i) {
    _mm_store_ps(x + i, _mm_mul_ps(_mm_load_ps(x + i), vg));
  }
};

struct CopyScaledOp {
  float* dst;
  const float* src;
  float g;
  __m128 vg;
  bool OthersAligned(int32_t i) const { return IsAligned(src + i); }
  void One(int32_t i) { dst[i] = src[i] * g; }
  template <bool A>
  void Four(int32_t i) {
    // The store can be aligned whatever A is, because RunShape aligned on dst; A speaks only for
    // src.
    _mm_store_ps(dst + i, _mm_mul_ps(Load<A>(src + i), vg));
  }
};

struct AddScaledOp {
  float* dst;
  const float* src;
  float g;
  __m128 vg;
  bool OthersAligned(int32_t i) const { return IsAligned(src + i); }
  void One(int32_t i) { dst[i] += src[i] * g; }
  template <bool A>
  void Four(int32_t i) {
    _mm_store_ps(dst + i, _mm_add_ps(_mm_load_ps(dst + i), _mm_mul_ps(Load<A>(src + i), vg)));
  }
};

struct MultiplyOp {
  float* dst;
  const float* a;
  const float* b;
  // One flag covers both inputs: if either is misaligned, both are loaded unaligned.
  bool OthersAligned(int32_t i) const { return IsAligned(a + i) && IsAligned(b + i); }
  void One(int32_t i) { dst[i] = a[i] * b[i]; }
  template <bool A>
  void Four(int32_t i) {
    _mm_store_ps(dst + i, _mm_mul_ps(Load<A>(a + i), Load<A>(b + i)));
  }
};

struct MixOp {
  float* dst;
  const float* a;
  const float* b;
  float ga, gb;
  __m128 vga, vgb;
  bool OthersAligned(int32_t i) const { return IsAligned(a + i) && IsAligned(b + i); }
  void One(int32_t i) { dst[i] = a[i] * ga + b[i] * gb; }
  template <bool A>
  void Four(int32_t i) {
    _mm_store_ps(dst + i, _mm_add_ps(_mm_mul_ps(Load<A>(a + i), vga), _mm_mul_ps(Load<A>(b + i), vgb)));
  }
};

// Both inputs are loaded before either output is stored, so the outputs may
// be the inputs.
struct StereoMatrixOp {
  float* outL;
  float* outR;
  const float* inL;
  const float* inR;
  float cLL, cRL, cLR, cRR;
  __m128 vLL, vRL, vLR, vRR;
  // RunShape aligns on outL alone, so outR is tested with the inputs and written through Store<A>.
  bool OthersAligned(int32_t i) const { return IsAligned(outR + i) && IsAligned(inL + i) && IsAligned(inR + i); }
  void One(int32_t i) {
    const float l = inL[i], r = inR[i];
    outL[i] = l * cLL + r * cRL;
    outR[i] = l * cLR + r * cRR;
  }
  template <bool A>
  void Four(int32_t i) {
    const __m128 l = Load<A>(inL + i), r = Load<A>(inR + i);
    _mm_store_ps(outL + i, _mm_add_ps(_mm_mul_ps(l, vLL), _mm_mul_ps(r, vRL)));
    Store<A>(outR + i, _mm_add_ps(_mm_mul_ps(l, vLR), _mm_mul_ps(r, vRR)));
  }
};

struct ClampOp {
  float* x;
  float lo, hi;
  __m128 vlo, vhi;
  bool OthersAligned(int32_t) const { return true; }
  // Uses the same min and max instructions as Four, so both treat special values alike. max
  // returns its second operand when either is NaN, so a NaN sample becomes lo.
  void One(int32_t i) { x[i] = _mm_cvtss_f32(_mm_min_ss(_mm_max_ss(_mm_set_ss(x[i]), vlo), vhi)); }
  template <bool>
  void Four(int32_t i) {
    _mm_store_ps(x + i, _mm_min_ps(_mm_max_ps(_mm_load_ps(x + i), vlo), vhi));
  }
};

struct SumOp {
  const float* x;
  __m128 acc;  // lanes s0 .. s3
  bool OthersAligned(int32_t) const { return true; }
  // Adds to lane 0 only and leaves lanes 1 to 3 as they are, so single elements can come before or
  // after the vector steps.
  void One(int32_t i) { acc = _mm_add_ss(acc, _mm_set_ss(x[i])); }
  template <bool>
  void Four(int32_t i) {
    acc = _mm_add_ps(acc, _mm_load_ps(x + i));
  }
};

struct AbsMaxOp {
  const float* x;
  __m128 mask;
  __m128 acc;
  bool OthersAligned(int32_t) const { return true; }
  // The and with mask clears the sign bit, giving the absolute value; only lane 0 takes part.
  void One(int32_t i) { acc = _mm_max_ss(acc, _mm_and_ps(_mm_set_ss(x[i]), mask)); }
  template <bool>
  void Four(int32_t i) {
    acc = _mm_max_ps(acc, _mm_and_ps(_mm_load_ps(x + i), mask));
  }
};

float Lane(__m128 v, int lane) {
  // _mm_store_ps needs the 16-byte alignment requested here.
  alignas(16) float f[4];
  _mm_store_ps(f, v);
  return f[lane];
}

}  // namespace

// SSE kernels.

void ScaleFloatsSSE(float* x, int32_t n, float g) {
  ScaleOp op{x, g, _mm_set1_ps(g)};
  RunShape(x, n, op);
}

void CopyScaledFloatsSSE(float* dst, const float* src, int32_t n, float g) {
  CopyScaledOp op{dst, src, g, _mm_set1_ps(g)};
  RunShape(dst, n, op);
}

void AddScaledFloatsSSE(float* dst, const float* src, int32_t n, float g) {
  AddScaledOp op{dst, src, g, _mm_set1_ps(g)};
  RunShape(dst, n, op);
}

void MultiplyFloatsSSE(float* dst, const float* a, const float* b, int32_t n) {
  MultiplyOp op{dst, a, b};
  RunShape(dst, n, op);
}

void MixFloatsSSE(float* dst, const float* a, float ga, const float* b, float gb, int32_t n) {
  // The initialisers follow the struct's field order, both pointers and then both gains, not the
  // parameter order a, ga, b, gb.
  MixOp op{dst, a, b, ga, gb, _mm_set1_ps(ga), _mm_set1_ps(gb)};
  RunShape(dst, n, op);
}

void StereoMatrixSSE(float* outL, float* outR, const float* inL, const float* inR, int32_t n, float cLL, float cRL,
                     float cLR, float cRR) {
  StereoMatrixOp op{
      outL, outR, inL, inR, cLL, cRL, cLR, cRR, _mm_set1_ps(cLL), _mm_set1_ps(cRL), _mm_set1_ps(cLR), _mm_set1_ps(cRR)};
  // false leaves out the steps of sixteen. The result is the same, since each element is computed
  // independently of the others.
  RunShape(outL, n, op, false);
}

void ClampFloatsSSE(float* x, int32_t n, float lo, float hi) {
  ClampOp op{x, lo, hi, _mm_set1_ps(lo), _mm_set1_ps(hi)};
  RunShape(x, n, op);
}

void SumFloatsSSE(const float* x, int32_t n, float* out) {
  // Four partial sums are added up at the end. For an aligned x holding 1 to 6, the lanes are 1,
  // 2, 3, 4 after Four; One then adds 5 and 6 to lane 0, and (12 + 3) + (2 + 4) = 21. Which lane
  // takes a value depends on the alignment of x, and so can the rounding.
  SumOp op{x, _mm_setzero_ps()};
  RunShape(x, n, op);
  *out = (Lane(op.acc, 0) + Lane(op.acc, 2)) + (Lane(op.acc, 1) + Lane(op.acc, 3));
}

void AbsMaxFloatsSSE(const float* x, int32_t n, float* out) {
  if (n < 4) {  // too short for the first vector: a plain loop
    // An empty array leaves the peak at 0.
    float peak = 0.0f;
    for (int32_t i = 0; i < n; ++i) peak = std::fmax(peak, std::fabs(x[i]));
    *out = peak;
    return;
  }
  const __m128 mask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  // The first four values seed the accumulator through an unaligned load, so the Op starts at x +
  // 4 and its index 0 means x[4]. With n = 4 nothing remains for RunShape and the seed alone gives
  // the peak.
  AbsMaxOp op{x + 4, mask, _mm_and_ps(_mm_loadu_ps(x), mask)};
  RunShape(x + 4, n - 4, op);
  const float m01 = std::fmax(Lane(op.acc, 0), Lane(op.acc, 1));
  const float m23 = std::fmax(Lane(op.acc, 2), Lane(op.acc, 3));
  *out = std::fmax(m01, m23);
}

// Dispatching kernels; the generic loops do four elements per step.

void ScaleVector(float* dst, const float* src, int32_t n, float g) {
  if (ProcessorFeatureFlags::SSE) return CopyScaledFloatsSSE(dst, src, n, g);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    // Each element is written before the next is read, so dst may be src; the SSE version also
    // loads a group before storing it.
    dst[i] = g * src[i];
    dst[i + 1] = g * src[i + 1];
    dst[i + 2] = g * src[i + 2];
    dst[i + 3] = g * src[i + 3];
  }
  for (; i < n; ++i) dst[i] = g * src[i];
}

void ScaleFloats(float* x, int32_t n, float g) {
  if (ProcessorFeatureFlags::SSE) return ScaleFloatsSSE(x, n, g);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    x[i] = g * x[i];
    x[i + 1] = g * x[i + 1];
    x[i + 2] = g * x[i + 2];
    x[i + 3] = g * x[i + 3];
  }
  // Takes the last one to three elements, or all of them when n is below 4; a count of zero or
  // less does nothing.
  for (; i < n; ++i) x[i] = g * x[i];
}

void AddScaledFloats(float* dst, const float* src, int32_t n, float g) {
  if (ProcessorFeatureFlags::SSE) return AddScaledFloatsSSE(dst, src, n, g);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    dst[i] += g * src[i];
    dst[i + 1] += g * src[i + 1];
    dst[i + 2] += g * src[i + 2];
    dst[i + 3] += g * src[i + 3];
  }
  for (; i < n; ++i) dst[i] += g * src[i];
}

void MixFloats(float* dst, const float* a, float ga, const float* b, float gb, int32_t n) {
  if (ProcessorFeatureFlags::SSE) return MixFloatsSSE(dst, a, ga, b, gb, n);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    dst[i] = ga * a[i] + gb * b[i];
    dst[i + 1] = ga * a[i + 1] + gb * b[i + 1];
    dst[i + 2] = ga * a[i + 2] + gb * b[i + 2];
    dst[i + 3] = ga * a[i + 3] + gb * b[i + 3];
  }
  for (; i < n; ++i) dst[i] = ga * a[i] + gb * b[i];
}

void ApplyStereoBalance(float* outL, float* outR, const float* inL, const float* inR, int32_t n, float gain,
                        float balance) {
  // The first letter after c is the input and the second the output: cRL is the share of right
  // that goes into left.
  float cLL, cRL, cLR, cRR;
  // Turning the balance moves signal across instead of dropping it. With gain 1 and balance -0.25,
  // left becomes l + 0.25 r and right 0.75 r; at -1, left is l + r and right is silent.
  if (balance < 0.0f) {
    cLL = gain;
    cRL = -gain * balance;
    cLR = 0.0f;
    cRR = (balance + 1.0f) * gain;
  } else if (balance >= 0.0f) {
    cLL = (1.0f - balance) * gain;
    cRL = 0.0f;
    cLR = gain * balance;
    cRR = gain;
  } else {
    // NaN fails both comparisons above. Giving it to all four coefficients makes every output
    // sample NaN instead of leaving them uninitialised.
    cLL = cRL = cLR = cRR = balance;  // not a number
  }
  if (ProcessorFeatureFlags::SSE) return StereoMatrixSSE(outL, outR, inL, inR, n, cLL, cRL, cLR, cRR);
  for (int32_t i = 0; i < n; ++i) {
    // Both inputs are read before either output is written, so this loop also works in place.
    const float l = inL[i], r = inR[i];
    outL[i] = r * cRL + l * cLL;
    outR[i] = r * cRR + l * cLR;
  }
}

void CopyWithGainRamp(float* dst, const float* src, int32_t n, float g, float step) {
  // A step this small counts as a constant gain, which needs no ramp.
  if (std::fabs(static_cast<double>(step)) < 1e-20) {
    // Floats next to 1 differ from it by far more than 1e-20, so this amounts to g != 1. At unit
    // gain the samples are only moved, and in place nothing is done.
    if (std::fabs(static_cast<double>(g - 1.0f)) >= 1e-20)
      ScaleVector(dst, src, n, g);
    else if (dst != src)
      platform::move_f32(dst, src, n);
    return;
  }
  float gain = g;
  int32_t i = 0;
  // The gain is still added up one sample at a time, so the unrolled steps give the same values as
  // the tail loop. With g = 0, step = 0.25 and n = 4 the gains are 0, 0.25, 0.5 and 0.75. The 1.0
  // reached afterwards is not returned, so the caller must work out the next block's start itself.
  for (; i + 4 <= n; i += 4) {
    dst[i] = gain * src[i];
    gain += step;
    dst[i + 1] = gain * src[i + 1];
    gain += step;
    dst[i + 2] = gain * src[i + 2];
    gain += step;
    dst[i + 3] = gain * src[i + 3];
    gain += step;
  }
  for (; i < n; ++i) {
    dst[i] = gain * src[i];
    gain += step;
  }
}

void ConvertInt32ToFloat(float* dst, const int32_t* src, int32_t n, float scale) {
  // Conversion comes first, so integers beyond 2^24 in magnitude may be rounded to float precision
  // before the scale is applied.
  platform::convert_i32_to_f32(dst, src, n);
  platform::mul_constant_inplace_f32(dst, scale, n);
}

void MultiplyFloats(float* dst, const float* a, const float* b, int32_t n) {
  if (ProcessorFeatureFlags::SSE) return MultiplyFloatsSSE(dst, a, b, n);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    // Every product depends only on its own index, so dst may be a or b.
    dst[i] = a[i] * b[i];
    dst[i + 1] = a[i + 1] * b[i + 1];
    dst[i + 2] = a[i + 2] * b[i + 2];
    dst[i + 3] = a[i + 3] * b[i + 3];
  }
  for (; i < n; ++i) dst[i] = a[i] * b[i];
}

void ClampFloats(float* x, int32_t n, float low, float high) {
  if (n <= 0) return;
  if (ProcessorFeatureFlags::SSE) return ClampFloatsSSE(x, n, low, high);
  for (int32_t i = 0; i < n; ++i) {
    float v = x[i];
    if (v > high) v = high;
    if (low > v) v = low;
    x[i] = v;
  }
}

float SumFloats(const float* x, int32_t n) {
  if (ProcessorFeatureFlags::SSE) {
    float sum = 0.0f;
    SumFloatsSSE(x, n, &sum);
    return sum;
  }
  float sum = 0.0f;
  for (int32_t i = 0; i < n; ++i) sum += x[i];
  return sum;
}

float AbsMaxFloats(const float* x, int32_t n) {
  if (n < 1) return 0.0f;
  // Fewer than four values cannot fill the first vector, so they use the loop below.
  if (ProcessorFeatureFlags::SSE && n >= 4) {
    float peak = 0.0f;
    AbsMaxFloatsSSE(x, n, &peak);
    return peak;
  }
  float peak = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    const float m = std::fabs(x[i]);
    // Starting from 0, the peak cannot be negative; a NaN fails this comparison and is passed over
    // by this loop.
    if (m > peak) peak = m;
  }
  return peak;
}
