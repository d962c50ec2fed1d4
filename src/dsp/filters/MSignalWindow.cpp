/*
 * Generates window shapes into an owned buffer and measures them. GenerateSignalWindow sizes the
 * buffer, fills it by type and falls through to a common measuring step at the end. Hann windows
 * are the exception: they are copied, measures included, from a mutex-guarded cache shared by the
 * process. Copying an MSignalWindow duplicates its samples.
 */
#include "dsp/filters/MSignalWindow.h"

#include "dsp/kernels/VectorKernels.h"
#include "foundation/MException.h"
#include "platform/dsp/vector_ops.h"
#include "platform/dsp/windows.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

namespace platform = vellisant::platform;

constexpr double kPi = 3.141592653589793;

// Counts 3 and 4 give 4, and 5 gives 8; 0, 1 and 2 are returned unchanged.
int32_t CapacityFor(int32_t count) {
  if (count <= 2) return count;
  int32_t capacity = 1;
  while (capacity < count) capacity <<= 1;
  return capacity;
}

// Hann windows by length, shared by the whole process: every pitch
// detector of every instance asks for the same long window, and computing
// its cosines was a good part of making an instance. Kept until exit.
class HannWindows {
 public:
  // Copies the window of `n` samples (n > 0) into w and its measures into
  // the window; the first request for a length computes it.
  void CopyInto(MSignalWindow& window, float* w, int32_t n) {
    // Held through the computation and the copy, so two threads asking for the same new length
    // compute it once and the map cannot change during a lookup.
    std::lock_guard<std::mutex> guard(lock_);
    // A new length inserts a null entry. It is replaced only once the window is complete, so an
    // allocation that throws below leaves null behind and the next request tries again.
    std::unique_ptr<Entry>& entry = windows_[n];
    if (entry == nullptr) {
      auto fresh = std::make_unique<Entry>();
      fresh->samples.reset(new float[static_cast<size_t>(n)]);
      platform::fill_f32(fresh->samples.get(), 1.0f, n);
      platform::window_hann_inplace_f32(fresh->samples.get(), n);
      fresh->sum = SumFloats(fresh->samples.get(), n);
      fresh->sumOfSquares = platform::dot_f32(fresh->samples.get(), fresh->samples.get(), n);
      entry = std::move(fresh);
    }
    platform::copy_f32(w, entry->samples.get(), n);
    window.sum = entry->sum;
    window.sumOfSquares = entry->sumOfSquares;
  }

 private:
  struct Entry {
    std::unique_ptr<float[]> samples;
    float sum = 0.0f;
    float sumOfSquares = 0.0f;
  };
  std::mutex lock_;
  std::map<int32_t, std::unique_ptr<Entry>> windows_;
};

HannWindows& SharedHannWindows() {
  // Built on the first call; the language makes that initialisation safe between threads.
  static HannWindows windows;
  return windows;
}

}  // namespace

MSignalWindow::MSignalWindow(const MSignalWindow& other)
    : type(other.type),
      length(other.length),
      sum(other.sum),
      sumOfSquares(other.sumOfSquares),
      attenuation(other.attenuation) {
  // Resize reads capacity, buffer and size, which the initialiser list leaves at their defaults of
  // 0 and null.
  Resize(other.size);
  platform::copy_f32(buffer, other.buffer, size);
}

MSignalWindow& MSignalWindow::operator=(const MSignalWindow& other) {
  if (this != &other) {
    // Comes first because its allocation may throw, and it does so before any member has changed:
    // the window then keeps its old samples and measures.
    Resize(other.size);
    platform::copy_f32(buffer, other.buffer, size);
    type = other.type;
    length = other.length;
    sum = other.sum;
    sumOfSquares = other.sumOfSquares;
    attenuation = other.attenuation;
  }
  return *this;
}

MSignalWindow::~MSignalWindow() { delete[] buffer; }

void MSignalWindow::Resize(int32_t count) {
  if (count < 0) count = 0;
  const int32_t wanted = CapacityFor(count);
  if (wanted != capacity) {
    // The trailing () zeroes the new array, so samples beyond the copied ones start at 0.
    float* fresh = wanted > 0 ? new float[static_cast<size_t>(wanted)]() : nullptr;
    platform::copy_f32(fresh, buffer, count < size ? count : size);
    delete[] buffer;
    buffer = fresh;
    capacity = wanted;
  }
  // Within one capacity only the size moves: going from 5 to 7 samples keeps the array of 8 and
  // exposes whatever elements 5 and 6 held.
  size = count;
}

double BesselI0(const double& x) {
  const double h = x / 2.0;
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k <= 25; ++k) {
    // term is h^k / k! and its square is the series term. For x = 2, h is 1 and sum runs 1, 2,
    // 2.25.
    term = term * h / k;
    sum = sum + term * term;
    if (sum * 1e-8 - term * term > 0.0) break;
  }
  return sum;
}

// 170 dB gives 0.1102 * 161.3 = 17.8. Below 20 dB beta is 0, which makes every Kaiser sample 1.
double KaiserBeta(double attenuation) { return attenuation >= 20.0 ? 0.1102 * (attenuation - 8.7) : 0.0; }

void GenerateSignalWindow(MSignalWindow& window, int32_t length, int32_t type) {
  window.type = type;
  window.length = length;
  window.sum = 0.0f;
  window.Resize(length);
  // A negative length is stored in window.length as given, but size becomes 0 and the loops write
  // nothing.
  const int32_t n = window.size;
  float* w = window.buffer;
  // Infinite for one sample, where 0 * inv would be NaN; the tests of single keep it out of the
  // results.
  const double inv = 1.0 / (static_cast<double>(n) - 1.0);
  // One sample: the centre value of every shape (the formulas divide by
  // N - 1); the Kaiser form needs no such care.
  const bool single = n == 1;
  switch (type) {
    case WindowRectangular:
      platform::fill_f32(w, 1.0f, n);
      break;
    case WindowHamming:
      for (int32_t i = 0; i < n; ++i)
        w[i] = single ? 1.0f : static_cast<float>(0.53836 - 0.46164 * std::cos(2.0 * kPi * i * inv));
      break;
    case WindowHann:
      // CopyInto needs at least one sample; an empty window goes to the common measuring instead.
      if (n > 0) {
        SharedHannWindows().CopyInto(window, w, n);
        return;
      }
      break;
    case WindowBlackman:
      platform::fill_f32(w, 1.0f, n);
      platform::window_blackman_inplace_f32(w, n);
      break;
    case WindowCosine:
      for (int32_t i = 0; i < n; ++i) w[i] = single ? 1.0f : static_cast<float>(std::sin(kPi * i * inv));
      break;
    case WindowLanczos:
      for (int32_t i = 0; i < n; ++i) {
        // x runs from -1 to 1, so the edges are sin(1) = 0.84 rather than 0. The centre of an odd
        // length has x = 0, where the quotient would be 0 / 0.
        const double x = single ? 0.0 : 2.0 * i * inv - 1.0;
        w[i] = std::fabs(x) < 1e-50 ? 1.0f : static_cast<float>(std::sin(x) / x);
      }
      break;
    case WindowBartlett:
      platform::fill_f32(w, 1.0f, n);
      platform::window_bartlett_inplace_f32(w, n);
      break;
    case WindowGauss: {
      const double m = (static_cast<double>(n) - 1.0) / 2.0;
      for (int32_t i = 0; i < n; ++i) {
        // The edges lie at d = -2.5 and 2.5, which gives about 0.044. For one sample m is 0, hence
        // the test.
        const double d = single ? 0.0 : (i - m) / (0.4 * m);
        w[i] = static_cast<float>(std::exp(-0.5 * d * d));
      }
      break;
    }
    case WindowKaiser: {
      const double beta = KaiserBeta(window.attenuation);
      const double denominator = BesselI0(beta);
      // The peak is at n / 2, not (n - 1) / 2. For n = 4, r is 0 at i = 0, 1 at i = 2 and 0.87 at
      // i = 3, so the window is not symmetric about its middle.
      const double half = static_cast<double>(n) / 2.0;
      const double squared = static_cast<double>(n) * static_cast<double>(n);
      for (int32_t i = 0; i < n; ++i) {
        const double d = i - half;
        // fmax stops a rounding error just below zero from turning the root into NaN.
        const double r = std::sqrt(std::fmax(0.0, 1.0 - 4.0 * d * d / squared));
        w[i] = static_cast<float>(BesselI0(beta * r) / denominator);
      }
      break;
    }
    default:
      throw MException(MString("Unknown signal window type."));
  }
  window.sum = SumFloats(w, n);
  window.sumOfSquares = platform::dot_f32(w, w, n);
}
