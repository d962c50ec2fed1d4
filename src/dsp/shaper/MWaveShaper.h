#pragma once
// A memoryless, odd saturation curve: linear below the knee, one of seven
// curves between the knee and full scale, and a ceiling at +-1. Every curve
// continues the linear part with slope 1 and ends at exactly 1 for an input
// of 1, so the shape changes the character of the saturation, not the level
// of a full-scale signal.

#include <cstdint>

struct MWaveShaper {
  enum ShapeType : int32_t {
    Sine = 0,
    Polynomial = 1,
    Parabola = 2,
    Rational = 3,
    Tanh = 4,
    PadeTanh = 5,
    ArcTan = 6,
  };

  // The curve of the chosen shape at u >= 0; reads the record's scales.
  using Curve = double (*)(const MWaveShaper& shaper, const double& u);

  double knee = 0.0;           // k, 0 <= k <= 1
  double normalisation = 1.0;  // 1 / (curve(1 - k) + k)
  double inputScale = 1.0;     // a
  double outputScale = 1.0;    // b (not used by Rational)
  Curve curve = nullptr;
  int32_t type = -1;  // the chosen ShapeType; -1 for the identity curve

  // Starts as the identity curve (a clip to +-1) until Setup chooses one.
  MWaveShaper() { Setup(-1, 0.0); }

  // Chooses the curve and computes every field. A type outside 0 to 6 (also
  // a negative one) gives the identity curve. Not for the audio thread's
  // inner loop, but cheap and allocation-free.
  void Setup(int32_t type, double kneeValue);

  // The shaped sample. Pure; audio thread.
  double Process(double x) const {
    if (x >= 0.0) return Positive(x);
    return -Positive(-x);
  }

 private:
  double Positive(double x) const {
    if (x < knee) return x * normalisation;
    if (x < 1.0) return (curve(*this, x - knee) + knee) * normalisation;
    return 1.0;
  }
};
