/*
 * Moves a follower's level towards its input by a fraction read from a drawn shape. StepFactor
 * turns the distance into that fraction, and the four steps apply it to the values or to their
 * logarithms.
 */
#include "shapes/envelope/ShapedSteps.h"

#include "shapes/envelope/MEnvelopeComputer.h"

#include <cmath>

namespace {

// g = (v^2 + 1e-10)(1 - k), at most 1, with v the shape at the distance.
inline double StepFactor(MEnvelopeComputer& shape, double distance, double k) {
  const double v = shape.GetValueAt(distance);
  // The 1e-10 keeps the level moving where the shape is zero. A shape value of 0.5 with k 0.9
  // gives about 0.025.
  const double g = (v * v + 1e-10) * (1.0 - k);
  return g < 1.0 ? g : 1.0;
}

inline double LogStep(double s, double x, double g) { return std::exp(std::log(s) * (1.0 - g) + std::log(x) * g); }

}  // namespace

double ShapedAttackStepLinear(MEnvelopeComputer& attackShape, double s, double x, double k) noexcept {
  const double d = x - s;
  const double g = StepFactor(attackShape, d, k);
  // A full step lands on the input exactly.
  return g >= 1.0 ? x : s + d * g;
}

double ShapedReleaseStepLinear(MEnvelopeComputer& releaseShape, double s, double x, double k) noexcept {
  // Turned round against the attack, so that a falling level gives a positive distance.
  const double d = s - x;
  const double g = StepFactor(releaseShape, d, k);
  return g >= 1.0 ? x : s - d * g;
}

double ShapedAttackStepLog(MEnvelopeComputer& attackShape, double s, double x, double k) noexcept {
  return LogStep(s, x, StepFactor(attackShape, x - s, k));
}

double ShapedReleaseStepLog(MEnvelopeComputer& releaseShape, double s, double x, double k) noexcept {
  return LogStep(s, x, StepFactor(releaseShape, s - x, k));
}
