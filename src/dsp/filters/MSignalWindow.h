#pragma once
// Signal windows: nine window shapes generated into a growable buffer and
// measured (sum and sum of squares). Used by the analysis code (Hann) and the
// windowed-sinc filter designs (Kaiser). Design time only: generating may
// allocate.

#include <cstdint>

enum MSignalWindowType : int32_t {
  WindowRectangular = 0,
  WindowHamming = 1,  // 0.53836 - 0.46164 cos(2 pi n / (N-1))
  WindowHann = 2,
  WindowBlackman = 3,  // the standard Blackman window, alpha 0.16
  WindowCosine = 4,    // sin(pi n / (N-1))
  WindowLanczos = 5,   // sin(x) / x, x = 2n / (N-1) - 1 in radians
  WindowBartlett = 6,
  WindowGauss = 7,   // sigma = 0.4 of the half length
  WindowKaiser = 8,  // centred on N/2; beta from the attenuation
};

struct MSignalWindow {
  // The buffer: capacity is the next power of two at or above the size (the
  // size itself when it is 2 or less), reallocated whenever that changes.
  int32_t capacity = 0;
  float* buffer = nullptr;
  int32_t size = 0;
  int32_t type = WindowHann;  // of the last generation
  int32_t length = 0;         // of the last generation
  float sum = 0.0f;
  float sumOfSquares = 0.0f;
  double attenuation = 170.0;  // dB; selects the Kaiser beta

  MSignalWindow() = default;
  MSignalWindow(const MSignalWindow& other);
  MSignalWindow& operator=(const MSignalWindow& other);
  ~MSignalWindow();

  // Grows or shrinks the buffer to `count` samples by the capacity rule.
  void Resize(int32_t count);
};

// Stores type and length, clears the sum, sizes the buffer, fills it with the
// window and measures it. Throws MException "Unknown signal window type."
// for a type outside 0 to 8, with type, length and the zero sum already
// stored. A length of 1 gives the window's centre value.
void GenerateSignalWindow(MSignalWindow& window, int32_t length, int32_t type);

// The modified Bessel function of the first kind, order zero, by its power
// series (to a relative term size of 1e-8, at most 25 terms).
double BesselI0(const double& x);

// The Kaiser beta of a stop-band attenuation in dB.
double KaiserBeta(double attenuation);
