#pragma once
// The seventeen segment kinds of the envelope computer. P is the left and Q
// the right point of a segment, h = Q.x - P.x, dy = Q.y - P.y, c and cx the
// left point's curvatures. Every item ends at Q.x unless said otherwise.
// The polynomial kinds keep their coefficients expanded in x, so evaluation
// needs no mapping into the segment.
//
// Per-sample fills advance x by adding dx after each sample. Float fills
// compute in double and round each value when storing it. The SSE variants
// differ from their plain kinds only in their fill loops (the order of the
// additions); their values agree up to rounding.

#include "shapes/envelope/MEnvelopeComputer.h"

#include <new>

namespace CorlithInternals {

// The copy operations of every kind, written once.
template <class Derived, class Base>
class MEnvelopeItemKind : public Base {
 public:
  using Base::Base;
  MEnvelopeComputer::Item* Clone() const override { return new Derived(static_cast<const Derived&>(*this)); }
  MEnvelopeComputer::Item* CopyTo(void* place) const override {
    return ::new (place) Derived(static_cast<const Derived&>(*this));
  }
};

// N(c) = max(1, 64 c^2 rounded with halves up), kept as a double so that
// a curvature outside -1 to 1 cannot overflow an integer.
double EnvelopePatternCount(double c) noexcept;

}  // namespace CorlithInternals

class MEnvelopeComputer::ItemConstant final
    : public CorlithInternals::MEnvelopeItemKind<ItemConstant, MEnvelopeComputer::Item> {
 public:
  ItemConstant(double value, double end) noexcept : MEnvelopeItemKind(end), value(value) {}
  void FillFloat(float* out, double x, double dx, int32_t n) const override;
  void FillDouble(double* out, double x, double dx, int32_t n) const override;
  double Value(double) const override { return value; }
  double LeftSlope(double) const override { return 0.0; }
  double RightSlope(double) const override { return 0.0; }

  double value;
};

class MEnvelopeComputer::ItemLinear final
    : public CorlithInternals::MEnvelopeItemKind<ItemLinear, MEnvelopeComputer::Item> {
 public:
  ItemLinear(double px, double py, double qx, double qy) noexcept;
  void FillFloat(float* out, double x, double dx, int32_t n) const override;
  void FillDouble(double* out, double x, double dx, int32_t n) const override;
  double Value(double x) const override { return slope * x + intercept; }
  double LeftSlope(double) const override { return slope; }
  double RightSlope(double) const override { return slope; }

  double intercept;
  double slope;
};

// "Mode 3": P.y + dy (1 - max(0, 1 - u^e)^(1/e)), u = (x - P.x) / h, e = exp(3c).
class MEnvelopeComputer::ItemExponencial final
    : public CorlithInternals::MEnvelopeItemKind<ItemExponencial, MEnvelopeComputer::Item> {
 public:
  ItemExponencial(double px, double py, double qx, double qy, double c) noexcept;
  void FillFloat(float* out, double x, double dx, int32_t n) const override;
  void FillDouble(double* out, double x, double dx, int32_t n) const override;
  double Value(double x) const override;

  double negativeStart;
  double inverseWidth;
  double startY;
  double height;
  double exponent;
  double inverseExponent;
};

// N steps of height dy / N; a fill takes the earlier level exactly on a step
// boundary, Value the later one.
class MEnvelopeComputer::ItemStairs final
    : public CorlithInternals::MEnvelopeItemKind<ItemStairs, MEnvelopeComputer::Item> {
 public:
  ItemStairs(double px, double py, double qx, double qy, double c) noexcept;
  void FillFloat(float* out, double x, double dx, int32_t n) const override;
  void FillDouble(double* out, double x, double dx, int32_t n) const override;
  double Value(double x) const override;
  double LeftSlope(double) const override { return 0.0; }
  double RightSlope(double) const override { return 0.0; }

  double startX;
  double startY;
  double stepWidth;
  double inverseStepWidth;
  double stepHeight;

 private:
  template <class T>
  void Fill(T* out, double x, double dx, int32_t n) const;
};

// N pulses alternating between two levels in equal halves.
class MEnvelopeComputer::ItemPulses final
    : public CorlithInternals::MEnvelopeItemKind<ItemPulses, MEnvelopeComputer::Item> {
 public:
  ItemPulses(double px, double py, double qx, double qy, double c) noexcept;
  void FillFloat(float* out, double x, double dx, int32_t n) const override;
  void FillDouble(double* out, double x, double dx, int32_t n) const override;
  double Value(double x) const override;
  double LeftSlope(double) const override { return 0.0; }
  double RightSlope(double) const override { return 0.0; }

  double startX;
  double first;
  double second;
  double halfPeriod;
  double inverseHalfPeriod;

 private:
  template <class T>
  void Fill(T* out, double x, double dx, int32_t n) const;
};

// N teeth, each rising from A towards B.
class MEnvelopeComputer::ItemSaw final : public CorlithInternals::MEnvelopeItemKind<ItemSaw, MEnvelopeComputer::Item> {
 public:
  ItemSaw(double px, double py, double qx, double qy, double c) noexcept;
  void FillFloat(float* out, double x, double dx, int32_t n) const override;
  void FillDouble(double* out, double x, double dx, int32_t n) const override;
  double Value(double x) const override;

  double startX;
  double from;
  double to;
  double range;
  double frequency;
};

// 2N - 1 half triangles from A at P.x to B at Q.x.
class MEnvelopeComputer::ItemTriangles final
    : public CorlithInternals::MEnvelopeItemKind<ItemTriangles, MEnvelopeComputer::Item> {
 public:
  ItemTriangles(double px, double py, double qx, double qy, double c) noexcept;
  void FillFloat(float* out, double x, double dx, int32_t n) const override;
  void FillDouble(double* out, double x, double dx, int32_t n) const override;
  double Value(double x) const override;

  double startX;
  double from;
  double to;
  double range;
  double frequency;
};

// N - 1/2 sine periods from A at P.x to B at Q.x, flat at both ends.
class MEnvelopeComputer::ItemSines final
    : public CorlithInternals::MEnvelopeItemKind<ItemSines, MEnvelopeComputer::Item> {
 public:
  ItemSines(double px, double py, double qx, double qy, double c) noexcept;
  void FillFloat(float* out, double x, double dx, int32_t n) const override;
  void FillDouble(double* out, double x, double dx, int32_t n) const override;
  double Value(double x) const override;

  double startX;
  double middle;
  double to;
  double amplitude;
  double angularFrequency;
};

// "Mode 2": P.y + dy p((x - P.x) / h) with p(u) = c u^4 + (1 - c) u for c > 0
// and u + c((1 - u)^4 - (1 - u)) otherwise.
class MEnvelopeComputer::ItemFourthOrder
    : public CorlithInternals::MEnvelopeItemKind<ItemFourthOrder, MEnvelopeComputer::Item> {
 public:
  ItemFourthOrder(double px, double py, double qx, double qy, double c) noexcept;
  void FillFloat(float* out, double x, double dx, int32_t n) const override;
  void FillDouble(double* out, double x, double dx, int32_t n) const override;
  double Value(double x) const override;
  double LeftSlope(double x) const override { return Derivative(x); }
  double RightSlope(double x) const override { return Derivative(x); }

  // Expands the segment's curve into coefficients of x^4 ... x^0.
  static void Expand(double px, double py, double qx, double qy, double c, double* coefficients) noexcept;
  static double Evaluate(const double* k, double x) noexcept {
    return (((k[0] * x + k[1]) * x + k[2]) * x + k[3]) * x + k[4];
  }
  double Derivative(double x) const noexcept {
    return ((4.0 * coefficients[0] * x + 3.0 * coefficients[1]) * x + 2.0 * coefficients[2]) * x + coefficients[3];
  }

  double coefficients[5];  // x^4 first
};

class MEnvelopeComputer::ItemFourthOrderSSE final
    : public CorlithInternals::MEnvelopeItemKind<ItemFourthOrderSSE, MEnvelopeComputer::ItemFourthOrder> {
 public:
  using MEnvelopeItemKind::MEnvelopeItemKind;
  void FillFloat(float* out, double x, double dx, int32_t n) const override;
  void FillDouble(double* out, double x, double dx, int32_t n) const override;
};

// "Double 1": the fourth-order curve with c from P to the midpoint M, and
// with -c from M to Q.
class MEnvelopeComputer::ItemDouble final
    : public CorlithInternals::MEnvelopeItemKind<ItemDouble, MEnvelopeComputer::Item> {
 public:
  ItemDouble(double px, double py, double qx, double qy, double c) noexcept;
  void FillFloat(float* out, double x, double dx, int32_t n) const override;
  void FillDouble(double* out, double x, double dx, int32_t n) const override;
  double Value(double x) const override;

  double firstHalf[5];
  double secondHalf[5];
  double middleX;

 private:
  template <class T>
  void Fill(T* out, double x, double dx, int32_t n) const;
};

// Quadratic Bezier from P through a control point C to Q. With x quadratic
// in t (solver mode 0) the value inverts x(t); with x linear in t (mode 1,
// |P.x - 2 C.x + Q.x| < 1e-10) it is a quadratic in x.
class MEnvelopeComputer::ItemBezier : public CorlithInternals::MEnvelopeItemKind<ItemBezier, MEnvelopeComputer::Item> {
 public:
  // The "Free 1" segment: C = (P.x + h (cx + 1) / 2, P.y + dy (c + 1) / 2).
  ItemBezier(double px, double py, double qx, double qy, double cx, double c) noexcept;
  // From three given points, ending at Q.x (the smoothed corners).
  struct ThroughPoints {};
  ItemBezier(ThroughPoints, double px, double py, double cx, double cy, double qx, double qy) noexcept;

  void FillFloat(float* out, double x, double dx, int32_t n) const override;
  void FillDouble(double* out, double x, double dx, int32_t n) const override;
  double Value(double x) const override;

  static constexpr int32_t kSolver = 0;
  static constexpr int32_t kQuadraticInX = 1;

  double output[3];  // of t squared, t, 1 (mode 0) or of x squared, x, 1 (mode 1)
  int32_t mode;
  double t0;
  double d;
  double ax;
  double inverseAx;
};

class MEnvelopeComputer::ItemBezierSSE final
    : public CorlithInternals::MEnvelopeItemKind<ItemBezierSSE, MEnvelopeComputer::ItemBezier> {
 public:
  using MEnvelopeItemKind::MEnvelopeItemKind;
  void FillFloat(float* out, double x, double dx, int32_t n) const override;
  void FillDouble(double* out, double x, double dx, int32_t n) const override;
};

// The Hermite cubic through P with slope s0 and Q with slope s1.
class MEnvelopeComputer::ItemCubic final
    : public CorlithInternals::MEnvelopeItemKind<ItemCubic, MEnvelopeComputer::Item> {
 public:
  ItemCubic(double px, double py, double s0, double qx, double qy, double s1) noexcept;
  void FillFloat(float* out, double x, double dx, int32_t n) const override;
  void FillDouble(double* out, double x, double dx, int32_t n) const override;
  double Value(double x) const override { return Evaluate(coefficients, x); }
  double LeftSlope(double x) const override { return Derivative(x); }
  double RightSlope(double x) const override { return Derivative(x); }

  static void Expand(double px, double py, double s0, double qx, double qy, double s1, double* coefficients) noexcept;
  static double Evaluate(const double* k, double x) noexcept { return ((k[0] * x + k[1]) * x + k[2]) * x + k[3]; }
  double Derivative(double x) const noexcept {
    return (3.0 * coefficients[0] * x + 2.0 * coefficients[1]) * x + coefficients[2];
  }

  double coefficients[4];  // x^3 first
};

// Derives from Item directly and answers its slopes numerically.
class MEnvelopeComputer::ItemCubicSSE final
    : public CorlithInternals::MEnvelopeItemKind<ItemCubicSSE, MEnvelopeComputer::Item> {
 public:
  ItemCubicSSE(double px, double py, double s0, double qx, double qy, double s1) noexcept;
  void FillFloat(float* out, double x, double dx, int32_t n) const override;
  void FillDouble(double* out, double x, double dx, int32_t n) const override;
  double Value(double x) const override { return ItemCubic::Evaluate(coefficients, x); }

  double coefficients[4];
};

// "Mode 1": the quadratic through P with start slope (dy / h)(1 - c) that
// reaches Q.
class MEnvelopeComputer::ItemQuadratic
    : public CorlithInternals::MEnvelopeItemKind<ItemQuadratic, MEnvelopeComputer::Item> {
 public:
  ItemQuadratic(double px, double py, double qx, double qy, double c) noexcept;
  void FillFloat(float* out, double x, double dx, int32_t n) const override;
  void FillDouble(double* out, double x, double dx, int32_t n) const override;
  double Value(double x) const override { return (coefficients[0] * x + coefficients[1]) * x + coefficients[2]; }
  double LeftSlope(double x) const override { return 2.0 * coefficients[0] * x + coefficients[1]; }
  double RightSlope(double x) const override { return 2.0 * coefficients[0] * x + coefficients[1]; }

  double coefficients[3];  // x^2 first
};

class MEnvelopeComputer::ItemQuadraticSSE final
    : public CorlithInternals::MEnvelopeItemKind<ItemQuadraticSSE, MEnvelopeComputer::ItemQuadratic> {
 public:
  using MEnvelopeItemKind::MEnvelopeItemKind;
  void FillFloat(float* out, double x, double dx, int32_t n) const override;
  void FillDouble(double* out, double x, double dx, int32_t n) const override;
};

template <class T, class... Args>
T* MEnvelopeComputer::InsertAt(int32_t index, Args&&... args) {
  static_assert(sizeof(T) <= kSlotSize && alignof(T) <= kSlotAlignment, "an item kind outgrew its slot");
  if (index < 0 || index > count_) index = count_;
  EnsureCapacity(count_ + 1);
  T* item = ::new (TakeSlot()) T(static_cast<Args&&>(args)...);
  for (int32_t i = count_; i > index; --i) items_[i] = items_[i - 1];
  items_[index] = item;
  ++count_;
  return item;
}
