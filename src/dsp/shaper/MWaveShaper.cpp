/*
 * Setup turns a shape number and a knee into a function pointer and two scales, which Process in
 * the header applies to the part of a sample above the knee. The curves take that part as u and
 * read the scales from the record. Setup therefore fills the scales before it calls the chosen
 * curve to find the normalisation.
 */
#include "dsp/shaper/MWaveShaper.h"

#include <cmath>

namespace {

double SineCurve(const MWaveShaper& s, const double& u) { return s.outputScale * std::sin(s.inputScale * u); }

double PolynomialCurve(const MWaveShaper& s, const double& u) {
  const double v = s.inputScale * u;
  return s.outputScale * (v - 0.15 * v * v - 0.15 * v * v * v);
}

double ParabolaCurve(const MWaveShaper& s, const double& u) {
  // The slope at u = 0 is 2ab here, so the output factor of 0.5 is what makes it 1.
  const double d = s.inputScale * u - 1.0;
  return s.outputScale * (1.0 - d * d);
}

double RationalCurve(const MWaveShaper& s, const double& u) {
  const double v = s.inputScale * u;
  // The maximum lies at v = 1, which is u = 1 - k, where the result is u / 2.
  return u / (v * v + 1.0);
}

double TanhCurve(const MWaveShaper& s, const double& u) { return s.outputScale * std::tanh(s.inputScale * u); }

double PadeTanhCurve(const MWaveShaper& s, const double& u) {
  const double v = s.inputScale * u;
  return s.outputScale * v * (v * v + 27.0) / (9.0 * v * v + 27.0);
}

double ArcTanCurve(const MWaveShaper& s, const double& u) { return s.outputScale * std::atan(s.inputScale * u); }

double IdentityCurve(const MWaveShaper&, const double& u) { return u; }

struct Shape {
  double inputFactor, outputFactor;
  MWaveShaper::Curve curve;
};

// The factors make a * b = 1 and put u = 1 - k at each curve's
// characteristic point (a maximum, or tanh(pi) and atan(2 pi)).
const Shape kShapes[7] = {
    {1.5707963267948966, 0.6366197723675814, SineCurve},
    {1.1941918983186133, 0.837386354243376, PolynomialCurve},
    {1.0, 0.5, ParabolaCurve},
    {1.0, 1.0, RationalCurve},
    {3.141592653589793, 0.3183098861837907, TanhCurve},
    {3.0, 0.3333333333333333, PadeTanhCurve},
    {6.283185307179586, 0.15915494309189535, ArcTanCurve},
};

}  // namespace

void MWaveShaper::Setup(int32_t type, double kneeValue) {
  knee = kneeValue;
  // A knee of 1 leaves no span above it and would divide by zero.
  inputScale = kneeValue == 1.0 ? 1.0 : 1.0 / (1.0 - kneeValue);
  outputScale = 1.0 - kneeValue;
  // The unsigned cast turns a negative type into a large number, so one comparison rejects both
  // ends.
  if (static_cast<uint32_t>(type) < 7) {
    const Shape& shape = kShapes[type];
    inputScale *= shape.inputFactor;
    outputScale *= shape.outputFactor;
    curve = shape.curve;
    this->type = type;
  } else {
    curve = IdentityCurve;
    this->type = -1;
  }
  // Comes last because the curve reads both scales. Sine with knee 0.5: a = 3.1416, b = 0.3183,
  // curve(0.5) = 0.3183, so the factor is 1 / 0.8183 = 1.222.
  normalisation = 1.0 / (curve(*this, 1.0 - kneeValue) + kneeValue);
}
