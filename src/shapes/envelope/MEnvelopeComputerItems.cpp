/*
 * Turns the two end points, curvatures or slopes of a segment into stored parameters, and
 * evaluates them at one x or over equally spaced blocks. Constructors do the divisions and
 * expansions up front; Value and the fills are const and only read the results, so an item needs
 * no call order after construction. Smooth curves go sample by sample through FillEach, linear
 * segments add a fixed step to the value, and stairs and pulses write whole plateaus as runs.
 * Polynomial kinds share static Expand helpers, and their SSE variants hand the same coefficients
 * to other loops.
 */
#include "shapes/envelope/MEnvelopeComputerItems.h"

#include "dsp/kernels/PolynomialFills.h"
#include "platform/dsp/vector_ops.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Per-sample fill with an accumulated x.
template <class T, class F>
double FillEach(T* out, double x, double dx, int32_t n, F value) {
  // Rounding of x builds up from sample to sample, so a caller that continues the block must go on
  // from the returned x, as ItemDouble::Fill does. With n below 1 nothing is written and x comes
  // back unchanged.
  for (int32_t i = 0; i < n; ++i) {
    out[i] = static_cast<T>(value(x));
    x += dx;
  }
  return x;
}

// The float overload narrows the level once for the whole run; having both overloads lets the
// templated fills call SetRun for either output type.
void SetRun(float* out, double value, int32_t n) { vellisant::platform::fill_f32(out, static_cast<float>(value), n); }
void SetRun(double* out, double value, int32_t n) { vellisant::platform::fill_f64(out, value, n); }

// Samples of the run that starts at x and lasts up to and including the
// boundary, at least one and at most n: (boundary - x) / dx truncated, plus
// one.
int32_t RunLength(double boundary, double x, double dx, int32_t n) {
  // With boundary 1, x 0 and dx 0.25 this is 4 + 1 = 5 samples, the last one exactly on the
  // boundary.
  const double run = std::trunc((boundary - x) / dx) + 1.0;
  // The negated test also catches NaN. At least one sample per run is what makes the while loops
  // of the stairs and pulses fills advance even if rounding puts x at or past the boundary.
  if (!(run >= 1.0)) return 1;
  // The comparison is made in double before the cast, since a tiny dx can give a run far beyond
  // the int32_t range.
  return run < static_cast<double>(n) ? static_cast<int32_t>(run) : n;
}

// The shared loops of the SSE variants. They sum in another order than the
// plain kinds' Horner forms; results agree up to rounding.
inline double FourthOrderSum(const double* k, double x) {
  // k has x^4 first, as ItemFourthOrder::Expand writes it. Changing the grouping of the sum
  // changes the last bits of the output.
  const double x2 = x * x;
  return ((k[3] * x + k[4]) + k[1] * (x2 * x)) + (k[2] * x2 + k[0] * (x2 * x2));
}

template <class T>
void FillFourthOrderLoop(const double* k, T* out, double x, double dx, int32_t n) {
  FillEach(out, x, dx, n, [k](double v) { return FourthOrderSum(k, v); });
}

// p is positional: t0, d, ax, inverseAx, as ItemBezierSSE::FillFloat packs it. coef holds the
// factors of t squared, t and 1, so this is the solver branch of ItemBezier::Value in another
// order of additions.
void FillBezierFloat(const double* coef, const double* p, float* out, double x, double dx, int32_t n) {
  FillEach(out, x, dx, n, [coef, p](double v) {
    const double t = p[0] + p[3] * std::sqrt(std::fmax(0.0, p[2] * v + p[1]));
    return (coef[1] * t + coef[2]) + coef[0] * (t * t);
  });
}

}  // namespace

namespace CorlithInternals {

// The square drops the sign of c, so the kinds take the direction from c themselves. For c = 0.2,
// v is 2.56 and the count 3; for c = 0.5 it is exactly 16; for c = 0 the floor gives 0 and the
// last line lifts it to 1, which keeps the callers from dividing by zero. A NaN also ends as 1.
double EnvelopePatternCount(double c) noexcept {
  const double v = 64.0 * c * c;
  double count = std::floor(v);
  if (v - count >= 0.5) count += 1.0;
  return count >= 1.0 ? count : 1.0;
}

}  // namespace CorlithInternals

using CorlithInternals::EnvelopePatternCount;

// --- base -----------------------------------------------------------------

MEnvelopeComputer::Item* MEnvelopeComputer::Item::Clone() const { return nullptr; }
// Copies only the base part, which is end; MEnvelopeItemKind overrides this so that a kind keeps
// its own fields. The memory belongs to the caller, so the copy must be destroyed in place and not
// deleted.
MEnvelopeComputer::Item* MEnvelopeComputer::Item::CopyTo(void* place) const {
  return ::new (place) MEnvelopeComputer::Item(*this);
}
// The base fills leave the buffer as it was, not zeroed, although the base Value returns 0.
void MEnvelopeComputer::Item::FillFloat(float*, double, double, int32_t) const {}
void MEnvelopeComputer::Item::FillDouble(double*, double, double, int32_t) const {}
double MEnvelopeComputer::Item::Value(double) const { return 0.0; }
// Each slope looks to its own side only, so the left slope at a segment's end and the right slope
// at its start use values from inside the segment.
double MEnvelopeComputer::Item::LeftSlope(double x) const { return (Value(x) - Value(x - 1e-10)) * 1e10; }
double MEnvelopeComputer::Item::RightSlope(double x) const { return (Value(x + 1e-10) - Value(x)) * 1e10; }

// --- constant and linear ----------------------------------------------------

void MEnvelopeComputer::ItemConstant::FillFloat(float* out, double, double, int32_t n) const {
  if (n > 0) SetRun(out, value, n);
}
void MEnvelopeComputer::ItemConstant::FillDouble(double* out, double, double, int32_t n) const {
  if (n > 0) SetRun(out, value, n);
}

// Needs qx different from px. The intercept is the line's value at x = 0, not at the point: (1, 2)
// to (3, 6) gives slope 2 and intercept 0.
MEnvelopeComputer::ItemLinear::ItemLinear(double px, double py, double qx, double qy) noexcept : MEnvelopeItemKind(qx) {
  slope = (qy - py) / (qx - px);
  intercept = py - slope * px;
}

namespace {
// Accumulates the value instead of x, which costs one addition per sample; the results can
// therefore differ from Value by rounding.
template <class T>
void FillLinear(T* out, double value, double step, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    out[i] = static_cast<T>(value);
    value += step;
  }
}
}  // namespace

void MEnvelopeComputer::ItemLinear::FillFloat(float* out, double x, double dx, int32_t n) const {
  FillLinear(out, slope * x + intercept, slope * dx, n);
}
void MEnvelopeComputer::ItemLinear::FillDouble(double* out, double x, double dx, int32_t n) const {
  FillLinear(out, slope * x + intercept, slope * dx, n);
}

// --- exponential ------------------------------------------------------------

MEnvelopeComputer::ItemExponencial::ItemExponencial(double px, double py, double qx, double qy, double c) noexcept
    : MEnvelopeItemKind(qx),
      negativeStart(-px),
      inverseWidth(1.0 / (qx - px)),
      startY(py),
      height(qy - py),
      exponent(std::exp(3.0 * c)),
      inverseExponent(1.0 / exponent) {}

// At c = 0 the exponent is 1 and the curve is the straight line. A larger exponent holds the start
// back: with exponent 2, u = 0.5 gives 1 - sqrt(0.75), about 0.134 of the height. The fmax matters
// when rounding takes u just past 1, because pow of a negative base with a fractional exponent is
// NaN.
double MEnvelopeComputer::ItemExponencial::Value(double x) const {
  const double u = (x + negativeStart) * inverseWidth;
  return startY + height * (1.0 - std::pow(std::fmax(0.0, 1.0 - std::pow(u, exponent)), inverseExponent));
}

void MEnvelopeComputer::ItemExponencial::FillFloat(float* out, double x, double dx, int32_t n) const {
  FillEach(out, x, dx, n, [this](double v) { return Value(v); });
}
void MEnvelopeComputer::ItemExponencial::FillDouble(double* out, double x, double dx, int32_t n) const {
  FillEach(out, x, dx, n, [this](double v) { return Value(v); });
}

// --- stairs and pulses --------------------------------------------------------

MEnvelopeComputer::ItemStairs::ItemStairs(double px, double py, double qx, double qy, double c) noexcept
    : MEnvelopeItemKind(qx), startX(px), startY(py) {
  // For (0, 0) to (1, 1) with c = 0.25 there are 4 steps, each 0.25 wide and 0.25 high. The levels
  // inside the segment are 0, 0.25, 0.5 and 0.75; qy would first be reached at qx, which belongs
  // to the next item.
  const double count = EnvelopePatternCount(c);
  stepWidth = (qx - px) / count;
  inverseStepWidth = 1.0 / stepWidth;
  stepHeight = (qy - py) / count;
}

double MEnvelopeComputer::ItemStairs::Value(double x) const {
  return startY + std::trunc((x - startX) * inverseStepWidth) * stepHeight;
}

template <class T>
void MEnvelopeComputer::ItemStairs::Fill(T* out, double x, double dx, int32_t n) const {
  while (n > 0) {
    const double k = std::trunc((x - startX) * inverseStepWidth);
    const int32_t run = RunLength((k + 1.0) * stepWidth + startX, x, dx, n);
    SetRun(out, startY + k * stepHeight, run);
    out += run;
    n -= run;
    // One multiplication per run, so rounding in x grows with the number of runs and not with the
    // number of samples.
    x += run * dx;
  }
}

void MEnvelopeComputer::ItemStairs::FillFloat(float* out, double x, double dx, int32_t n) const { Fill(out, x, dx, n); }
void MEnvelopeComputer::ItemStairs::FillDouble(double* out, double x, double dx, int32_t n) const {
  Fill(out, x, dx, n);
}

MEnvelopeComputer::ItemPulses::ItemPulses(double px, double py, double qx, double qy, double c) noexcept
    : MEnvelopeItemKind(qx), startX(px) {
  // A positive curvature starts on the right point's level.
  if (c - 1e-20 > 0.0) {
    first = qy;
    second = py;
  } else {
    first = py;
    second = qy;
  }
  // Each pulse has two halves, so 4 pulses over a width of 1 give 0.125. The number of halves is
  // even, so the segment closes on the second level.
  halfPeriod = (qx - px) / (2.0 * EnvelopePatternCount(c));
  inverseHalfPeriod = 1.0 / halfPeriod;
}

double MEnvelopeComputer::ItemPulses::Value(double x) const {
  const double k = std::trunc((x - startX) * inverseHalfPeriod);
  // k stays a double and its parity comes from fmod, so a large k cannot overflow an integer.
  return std::fmod(k, 2.0) == 0.0 ? first : second;
}

// Works like the stairs fill with half periods as plateaus; the boundary is the end of the current
// half.
template <class T>
void MEnvelopeComputer::ItemPulses::Fill(T* out, double x, double dx, int32_t n) const {
  while (n > 0) {
    const double k = std::trunc((x - startX) * inverseHalfPeriod);
    const int32_t run = RunLength((k + 1.0) * halfPeriod + startX, x, dx, n);
    SetRun(out, std::fmod(k, 2.0) == 0.0 ? first : second, run);
    out += run;
    n -= run;
    x += run * dx;
  }
}

void MEnvelopeComputer::ItemPulses::FillFloat(float* out, double x, double dx, int32_t n) const { Fill(out, x, dx, n); }
void MEnvelopeComputer::ItemPulses::FillDouble(double* out, double x, double dx, int32_t n) const {
  Fill(out, x, dx, n);
}

// --- saw, triangles, sines ----------------------------------------------------

namespace {
// A negative curvature runs the pattern from the right point's level.
void PatternLevels(double py, double qy, double c, double& from, double& to) {
  // The sign works the other way round than in ItemPulses: here zero and positive c start on the
  // left point's level. The tiny offset lets a c that is negative only by a trace count as zero.
  if (c + 1e-50 >= 0.0) {
    from = py;
    to = qy;
  } else {
    from = qy;
    to = py;
  }
}
}  // namespace

MEnvelopeComputer::ItemSaw::ItemSaw(double px, double py, double qx, double qy, double c) noexcept
    : MEnvelopeItemKind(qx), startX(px) {
  // range keeps its sign, so a tooth falls when the target level is lower. frequency is in teeth
  // per unit of x.
  PatternLevels(py, qy, c, from, to);
  range = to - from;
  frequency = EnvelopePatternCount(c) / (qx - px);
}

// The fmod phase stays below 1, so a tooth approaches the target level and jumps back without
// reaching it. With frequency 4, x - startX = 0.3125 gives 1.25 teeth, phase 0.25, a quarter of
// the range.
double MEnvelopeComputer::ItemSaw::Value(double x) const {
  return from + range * std::fmod((x - startX) * frequency, 1.0);
}
void MEnvelopeComputer::ItemSaw::FillFloat(float* out, double x, double dx, int32_t n) const {
  FillEach(out, x, dx, n, [this](double v) { return Value(v); });
}
void MEnvelopeComputer::ItemSaw::FillDouble(double* out, double x, double dx, int32_t n) const {
  FillEach(out, x, dx, n, [this](double v) { return Value(v); });
}

MEnvelopeComputer::ItemTriangles::ItemTriangles(double px, double py, double qx, double qy, double c) noexcept
    : MEnvelopeItemKind(qx), startX(px) {
  PatternLevels(py, qy, c, from, to);
  range = to - from;
  // An odd number of half triangles makes the pattern finish on the opposite level. For c = 0.25
  // the count is 4, giving 7 halves.
  frequency = (2.0 * EnvelopePatternCount(c) - 1.0) / (qx - px);
}

// The phase runs from 0 to 2: the fold around 1 gives 0 at phase 0, 1 at phase 1 and falls back to
// 0 towards 2. After 7 halves the phase is 1, so the segment ends on the target level.
double MEnvelopeComputer::ItemTriangles::Value(double x) const {
  return from + range * (1.0 - std::fabs(std::fmod((x - startX) * frequency, 2.0) - 1.0));
}
void MEnvelopeComputer::ItemTriangles::FillFloat(float* out, double x, double dx, int32_t n) const {
  FillEach(out, x, dx, n, [this](double v) { return Value(v); });
}
void MEnvelopeComputer::ItemTriangles::FillDouble(double* out, double x, double dx, int32_t n) const {
  FillEach(out, x, dx, n, [this](double v) { return Value(v); });
}

MEnvelopeComputer::ItemSines::ItemSines(double px, double py, double qx, double qy, double c) noexcept
    : MEnvelopeItemKind(qx), startX(px) {
  // from is needed only to derive the middle and the amplitude, so it is a local, while
  // PatternLevels writes the other level into the member. The amplitude is negative when the
  // pattern starts on the higher level.
  double from = 0.0;
  PatternLevels(py, qy, c, from, to);
  middle = (from + to) / 2.0;
  amplitude = (to - from) / 2.0;
  angularFrequency = (2.0 * kPi * EnvelopePatternCount(c) - kPi) / (qx - px);
}

// The shift by a quarter period starts the sine at -1, where the value is middle - amplitude, the
// starting level, and the slope is 0. With a count of 1 the angle runs from -pi/2 to pi/2, a
// single smooth transition.
double MEnvelopeComputer::ItemSines::Value(double x) const {
  return middle + amplitude * std::sin((x - startX) * angularFrequency - kPi / 2.0);
}
void MEnvelopeComputer::ItemSines::FillFloat(float* out, double x, double dx, int32_t n) const {
  FillEach(out, x, dx, n, [this](double v) { return Value(v); });
}
void MEnvelopeComputer::ItemSines::FillDouble(double* out, double x, double dx, int32_t n) const {
  FillEach(out, x, dx, n, [this](double v) { return Value(v); });
}

// --- fourth order and double ----------------------------------------------------

void MEnvelopeComputer::ItemFourthOrder::Expand(double px, double py, double qx, double qy, double c,
                                                double* coefficients) noexcept {
  // The normalised curve p(u) from (0, 0) to (1, 1).
  double a4, a3, a2, a1;
  // The factors add up to 1 in both branches, so p(1) = 1. Opposite curvatures are point mirrors
  // of each other: p(0.5) is 0.28125 for c = 0.5 and 0.71875 for c = -0.5. c = 0 takes the second
  // branch and gives the straight line.
  if (c > 0.0) {
    a4 = c;
    a3 = 0.0;
    a2 = 0.0;
    a1 = 1.0 - c;
  } else {
    a4 = c;
    a3 = -4.0 * c;
    a2 = 6.0 * c;
    a1 = 1.0 - 3.0 * c;
  }
  // y = py + sum of A_j (x - px)^j with A_j = dy a_j / h^j, multiplied out.
  const double dy = qy - py;
  // Requires qx different from px.
  const double k = 1.0 / (qx - px);
  const double A1 = dy * a1 * k;
  const double A2 = dy * a2 * k * k;
  const double A3 = dy * a3 * k * k * k;
  const double A4 = dy * a4 * k * k * k * k;
  const double p = px;
  const double p2 = p * p;
  const double p3 = p2 * p;
  const double p4 = p2 * p2;
  // These are the binomial expansions of (x - p)^j collected by power of x, highest first;
  // Evaluate, Derivative and the SSE loop depend on that order. For c = 0 from (1, 2) to (3, 6)
  // only A1 = 2 remains, so the last two become 2 and 0.
  coefficients[0] = A4;
  coefficients[1] = A3 - 4.0 * A4 * p;
  coefficients[2] = A2 - 3.0 * A3 * p + 6.0 * A4 * p2;
  coefficients[3] = A1 - 2.0 * A2 * p + 3.0 * A3 * p2 - 4.0 * A4 * p3;
  coefficients[4] = py - A1 * p + A2 * p2 - A3 * p3 + A4 * p4;
}

MEnvelopeComputer::ItemFourthOrder::ItemFourthOrder(double px, double py, double qx, double qy, double c) noexcept
    : MEnvelopeItemKind(qx) {
  Expand(px, py, qx, qy, c, coefficients);
}

double MEnvelopeComputer::ItemFourthOrder::Value(double x) const { return Evaluate(coefficients, x); }

void MEnvelopeComputer::ItemFourthOrder::FillFloat(float* out, double x, double dx, int32_t n) const {
  FillEach(out, x, dx, n, [this](double v) { return Evaluate(coefficients, v); });
}
void MEnvelopeComputer::ItemFourthOrder::FillDouble(double* out, double x, double dx, int32_t n) const {
  FillEach(out, x, dx, n, [this](double v) { return Evaluate(coefficients, v); });
}

// Only the loop changes: the coefficients, Value and the analytic slopes come from
// ItemFourthOrder.
void MEnvelopeComputer::ItemFourthOrderSSE::FillFloat(float* out, double x, double dx, int32_t n) const {
  FillFourthOrderLoop(coefficients, out, x, dx, n);
}
void MEnvelopeComputer::ItemFourthOrderSSE::FillDouble(double* out, double x, double dx, int32_t n) const {
  FillFourthOrderLoop(coefficients, out, x, dx, n);
}

MEnvelopeComputer::ItemDouble::ItemDouble(double px, double py, double qx, double qy, double c) noexcept
    : MEnvelopeItemKind(qx) {
  middleX = (px + qx) / 2.0;
  // The opposite curvatures also make the slopes meet at the midpoint, not only the values. For c
  // = 0.5 the first half ends at 1 + 3c = 2.5 times the straight slope, and the second starts at
  // the same 2.5.
  const double middleY = (py + qy) / 2.0;
  ItemFourthOrder::Expand(px, py, middleX, middleY, c, firstHalf);
  ItemFourthOrder::Expand(middleX, middleY, qx, qy, -c, secondHalf);
}

double MEnvelopeComputer::ItemDouble::Value(double x) const {
  return ItemFourthOrder::Evaluate(x < middleX ? firstHalf : secondHalf, x);
}

template <class T>
void MEnvelopeComputer::ItemDouble::Fill(T* out, double x, double dx, int32_t n) const {
  if (n <= 0) return;
  if (x < middleX) {
    // A sample exactly at the middle goes to the first half; both agree there.
    const int32_t first = RunLength(middleX, x, dx, n);
    x = FillEach(out, x, dx, first, [this](double v) { return ItemFourthOrder::Evaluate(firstHalf, v); });
    out += first;
    n -= first;
  }
  // Continues at the x that the first fill returned. If the first half used up the block, n is 0
  // here and nothing more is written.
  FillEach(out, x, dx, n, [this](double v) { return ItemFourthOrder::Evaluate(secondHalf, v); });
}

void MEnvelopeComputer::ItemDouble::FillFloat(float* out, double x, double dx, int32_t n) const { Fill(out, x, dx, n); }
void MEnvelopeComputer::ItemDouble::FillDouble(double* out, double x, double dx, int32_t n) const {
  Fill(out, x, dx, n);
}

// --- Bezier ---------------------------------------------------------------------

MEnvelopeComputer::ItemBezier::ItemBezier(double px, double py, double qx, double qy, double cx, double c) noexcept
    : ItemBezier(ThroughPoints{}, px, py, px + (qx - px) * (cx + 1.0) / 2.0, py + (qy - py) * (c + 1.0) / 2.0, qx, qy) {
}

MEnvelopeComputer::ItemBezier::ItemBezier(ThroughPoints, double px, double py, double cx, double cy, double qx,
                                          double qy) noexcept
    : MEnvelopeItemKind(qx) {
  // Power form of the Bezier curve: y = ay t^2 + by t + py, and x likewise with ax as its leading
  // factor.
  const double ay = py - 2.0 * cy + qy;
  const double by = 2.0 * (cy - py);
  ax = px - 2.0 * cx + qx;
  if (std::fabs(ax) >= 1e-10) {
    mode = kSolver;
    // Solves x(t) = x for t, completing the square: t = sqrt(ax x + d) / ax + t0. Taking the
    // positive root fits a control x between px and qx. For px = 0, cx = 0.25, qx = 1: ax = 0.5,
    // t0 = -0.5 and d = 0.0625, so x = 0 gives 0.25 * 2 - 0.5 = 0 and x = 1 gives 0.75 * 2 - 0.5 =
    // 1.
    inverseAx = 1.0 / ax;
    t0 = (px - cx) * inverseAx;
    d = cx * cx - px * qx;
    output[0] = ay;
    output[1] = by;
    output[2] = py;
  } else {
    // x is linear in t: rewrite the output polynomial in x.
    mode = kQuadraticInX;
    inverseAx = 0.0;
    t0 = 0.0;
    d = 0.0;
    // Here t = (x - px) * k, and the output polynomial is that substituted into the power form.
    // Dividing by ax would blow up in this case, so the solver fields stay at 0 and are not read
    // in this mode.
    const double k = 1.0 / (qx - px);
    const double c2 = ay * k * k;
    output[0] = c2;
    output[1] = by * k - 2.0 * c2 * px;
    output[2] = c2 * px * px - by * k * px + py;
  }
}

double MEnvelopeComputer::ItemBezier::Value(double x) const {
  if (mode == kQuadraticInX) return (output[0] * x + output[1]) * x + output[2];
  // When the control point lies straight above or below an end point, the radicand is 0 at that
  // end, and rounding could make it negative; the clamp keeps sqrt from returning NaN.
  const double t = std::sqrt(std::fmax(0.0, ax * x + d)) * inverseAx + t0;
  return (output[0] * t + output[1]) * t + output[2];
}

void MEnvelopeComputer::ItemBezier::FillFloat(float* out, double x, double dx, int32_t n) const {
  // The qualified name makes this a direct call; the class is not final, so a plain Value would be
  // a virtual call per sample.
  FillEach(out, x, dx, n, [this](double v) { return ItemBezier::Value(v); });
}
void MEnvelopeComputer::ItemBezier::FillDouble(double* out, double x, double dx, int32_t n) const {
  FillEach(out, x, dx, n, [this](double v) { return ItemBezier::Value(v); });
}

void MEnvelopeComputer::ItemBezierSSE::FillFloat(float* out, double x, double dx, int32_t n) const {
  if (n <= 0) return;
  if (mode == kQuadraticInX) {
    // In this mode output already holds factors of x squared, x and 1, so the plain quadratic fill
    // fits.
    FillQuadraticFloat(output, out, &x, &dx, n);
  } else {
    const double p[4] = {t0, d, ax, inverseAx};
    FillBezierFloat(output, p, out, x, dx, n);
  }
}
void MEnvelopeComputer::ItemBezierSSE::FillDouble(double* out, double x, double dx, int32_t n) const {
  if (n <= 0) return;
  if (mode == kQuadraticInX) {
    FillQuadraticDouble(output, out, &x, &dx, n);
  } else {
    // Same order as in the float path: t0, d, ax, inverseAx.
    const double p[4] = {t0, d, ax, inverseAx};
    FillBezierDouble(output, p, out, &x, &dx, n);
  }
}

// --- cubic and quadratic --------------------------------------------------------------

void MEnvelopeComputer::ItemCubic::Expand(double px, double py, double s0, double qx, double qy, double s1,
                                          double* coefficients) noexcept {
  // With t = x - px the curve is py + s0 t + b t^2 + a t^3; b and a follow from reaching qy with
  // slope s1 at t = h. For h = 1, dy = 1 and both slopes 0, b = 3 and a = -2, the familiar 3t^2 -
  // 2t^3. h must not be 0.
  const double h = qx - px;
  const double dy = qy - py;
  const double b = (3.0 * dy - (2.0 * s0 + s1) * h) / (h * h);
  const double a = (dy - b * h * h - s0 * h) / (h * h * h);
  // Multiplies out the powers of x - px, highest power first, as Evaluate and the cubic fills take
  // it.
  coefficients[0] = a;
  coefficients[1] = b - 3.0 * a * px;
  coefficients[2] = s0 - 2.0 * b * px + 3.0 * a * px * px;
  coefficients[3] = py - s0 * px + b * px * px - a * px * px * px;
}

MEnvelopeComputer::ItemCubic::ItemCubic(double px, double py, double s0, double qx, double qy, double s1) noexcept
    : MEnvelopeItemKind(qx) {
  Expand(px, py, s0, qx, qy, s1, coefficients);
}

void MEnvelopeComputer::ItemCubic::FillFloat(float* out, double x, double dx, int32_t n) const {
  FillEach(out, x, dx, n, [this](double v) { return Evaluate(coefficients, v); });
}
void MEnvelopeComputer::ItemCubic::FillDouble(double* out, double x, double dx, int32_t n) const {
  FillEach(out, x, dx, n, [this](double v) { return Evaluate(coefficients, v); });
}

MEnvelopeComputer::ItemCubicSSE::ItemCubicSSE(double px, double py, double s0, double qx, double qy, double s1) noexcept
    : MEnvelopeItemKind(qx) {
  // Uses the same expansion as ItemCubic, so a change there reaches both kinds.
  ItemCubic::Expand(px, py, s0, qx, qy, s1, coefficients);
}

void MEnvelopeComputer::ItemCubicSSE::FillFloat(float* out, double x, double dx, int32_t n) const {
  if (n > 0) FillCubicFloat(coefficients, out, &x, &dx, n);
}
void MEnvelopeComputer::ItemCubicSSE::FillDouble(double* out, double x, double dx, int32_t n) const {
  if (n > 0) FillCubicDouble(coefficients, out, &x, &dx, n);
}

MEnvelopeComputer::ItemQuadratic::ItemQuadratic(double px, double py, double qx, double qy, double c) noexcept
    : MEnvelopeItemKind(qx) {
  const double h = qx - px;
  const double dy = qy - py;
  // The end slope comes out as (dy / h)(1 + c), the mirror of the start slope. For (0, 0) to (1,
  // 1) with c = 0.5 the start slope is 0.5, a is 0.5 and the end slope 1.5; c = 0 gives a = 0, a
  // straight line.
  const double s = (dy / h) * (1.0 - c);
  const double a = (dy - h * s) / (h * h);
  coefficients[0] = a;
  coefficients[1] = s - 2.0 * a * px;
  coefficients[2] = a * px * px - s * px + py;
}

void MEnvelopeComputer::ItemQuadratic::FillFloat(float* out, double x, double dx, int32_t n) const {
  FillEach(out, x, dx, n, [this](double v) { return ItemQuadratic::Value(v); });
}
void MEnvelopeComputer::ItemQuadratic::FillDouble(double* out, double x, double dx, int32_t n) const {
  FillEach(out, x, dx, n, [this](double v) { return ItemQuadratic::Value(v); });
}

void MEnvelopeComputer::ItemQuadraticSSE::FillFloat(float* out, double x, double dx, int32_t n) const {
  // Shares its fill function with the quadratic mode of ItemBezierSSE, so both must keep their
  // factors with x squared first.
  if (n > 0) FillQuadraticFloat(coefficients, out, &x, &dx, n);
}
void MEnvelopeComputer::ItemQuadraticSSE::FillDouble(double* out, double x, double dx, int32_t n) const {
  if (n > 0) FillQuadraticDouble(coefficients, out, &x, &dx, n);
}
