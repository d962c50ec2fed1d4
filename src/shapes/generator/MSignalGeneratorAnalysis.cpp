// The custom sample layer and the harmonics generator of the signal
// generator: a sample squeezed into one period, and a harmonic spectrum
// from an analysed sample, a seed and five musical settings.

#include "dsp/filters/BlockOperations.h"
#include "dsp/kernels/VectorKernels.h"
#include "dsp/pitch/MPitchDetectorFFT.h"
#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MRandom.h"
#include "shapes/generator/MSignalGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t N = MSignalGenerator::kTableLength;
constexpr int32_t H = MSignalGenerator::kHarmonicCount;

// Weight of each interval above the fundamental, by semitones modulo 12.
constexpr double kPitchClassWeights[12] = {1.0, 0.1, 0.6, 0.3, 0.3, 0.5, 0.15, 0.8, 0.15, 0.4, 0.45, 0.2};

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// The product wraps modulo 2^64, so a given state yields the same sequence on every run.
uint64_t Advance(uint64_t& state) {
  state = state * 214013u + 2531011u;
  return state;
}
// The range is 0 to 1 with 1 included, because the highest states round up to 2^64 in the
// conversion to double.
double Draw(uint64_t& state) { return double(Advance(state)) * 0x1p-64; }

}  // namespace

void MSignalGenerator::SetCustomSample(const MAudioData& audio) {
  const float* x = audio.channels[0];
  if (audio.length < 1 || x == nullptr) throw MException(MString(), TranslateText("Specified sample is empty"), 0);
  const int64_t length = audio.length;
  float* table = customTable_;
  // The 64-bit index keeps j * length from overflowing on long samples. A sample of 4096 values
  // has each one repeated twice, one of 16384 has every second one dropped.
  for (int64_t j = 0; j < N; ++j) table[j] = Finite(x[j * length / N]);
  const float peak = AbsMaxFloats(table, N);
  // A practically silent sample stays as it is instead of being divided by a peak near 0.
  if (peak > 1e-8f) ScaleFloats(table, N, 1.0f / peak);
  CustomSampleEnabled = 1;
}

// AnalyzeSample leaves the sample's spectrum in Magnitudes and Phases, and GenerateSpectrum blends
// over it by the returned share. A failed analysis returns 1, so the result is then purely
// generated; SampleRatio 1 returns 0 and skips generation. The caller has to recalculate because
// the rebuild inside AnalyzeSample precedes the blend and the post-processing.
void MSignalGenerator::AnalyzeCustomSample() {
  const double share = AnalyzeSample();
  CustomSample& h = Harmonics;
  const uint64_t seed = h.Seed;
  uint64_t state = (seed + 1) * (seed * 2882400018u);
  const bool generated = std::fabs(share) >= 1e-50;
  if (generated) GenerateSpectrum(share, state);
  float peak = 0.0f;
  for (float m : h.Magnitudes) peak = std::max(peak, m);
  // The clean and compress steps compare levels with fixed points between 0 and 1, so the peak is
  // brought to 1 before them.
  if (peak > 1e-10f) ScaleFloats(h.Magnitudes, H, 1.0f / peak);
  PostProcessSpectrum(state);
}

// The sample part: returns the share of the generated spectrum.
double MSignalGenerator::AnalyzeSample() {
  CustomSample& h = Harmonics;
  MAudioData& sample = h.SampleData;
  const int32_t length = sample.length;
  if (length < N || sample.channels[0] == nullptr) {
    h.AnalysisMessage = TranslateText("Sample not loaded or too short.");
    return 1.0;
  }
  const double rate = sample.sampleRate;
  const MString undetected = TranslateText("Unable to detect sample pitch.");
  if (!(rate > 0.0 && rate < 1e9)) {
    h.AnalysisMessage = undetected;
    return 1.0;
  }
  double position = double(length) * h.SamplePosition;
  if (!(position >= 0.0)) position = 0.0;
  // Keeps two table lengths after the start where the sample has them: with 20000 samples and
  // position 0.9, 18000 becomes 3616. Samples shorter than 16384 give a negative limit, which the
  // next line raises to 0.
  int64_t start = std::min(int64_t(std::min(position, double(length))), int64_t(length) - 2 * N);
  start = std::max<int64_t>(start, 0);
  const float* x = sample.channels[0] + start;
  const int32_t available = int32_t(length - start);

  MPitchDetectorFFT detector;
  detector.SetSampleRate(rate);
  detector.minFrequency = 20.0;
  // About one second of audio. The lower bound N stays inside the sample, since at least N samples
  // remain after start.
  const int32_t count = std::max(std::min(int32_t(std::floor(rate + 0.5)), available), N);
  // Fed through the scratch table so that samples that are not numbers
  // reach the detector as 0.
  float* chunk = tables_->scratch;
  for (int32_t done = 0; done < count;) {
    const int32_t n = std::min(N, count - done);
    for (int32_t i = 0; i < n; ++i) chunk[i] = Finite(x[done + i]);
    detector.Process(chunk, n);
    done += n;
  }
  const double pitch = detector.pitch;
  // Written as a negation so that a pitch that is not a number is refused too.
  if (!(pitch > 10.0)) {
    h.AnalysisMessage = undetected;
    return 1.0;
  }
  const int32_t period = int32_t(std::min(std::trunc(rate / pitch), double(N)));

  // The period starts at the first rising zero crossing and ends at the
  // first one about a period later; the cut includes the next period's
  // first sample. Reads stay inside the fed block.
  auto rising = [x](int32_t i) { return x[i] < 0.0f && x[i + 1] >= 0.0f; };
  // N stands for no crossing found; the cut then starts there, if the sample reaches that far.
  int32_t s = N;
  for (int32_t i = 0; i < N && i + 1 < count; ++i) {
    if (rising(i)) {
      s = i + 1;
      break;
    }
  }
  int32_t cut = N;
  // The search begins two samples before the estimated period, so a slightly shorter real period
  // is still found. At 48000 Hz and 440 Hz the estimate is 109 and r starts at 107; a crossing at
  // 109 gives a cut of 110.
  for (int32_t r = std::max(period - 2, 1); r < N && s + r < count; ++r) {
    if (rising(s + r - 1)) {
      cut = r + 1;
      break;
    }
  }
  // A cut reaching past the sample is shortened to what the sample holds.
  cut = std::min(cut, available - s);
  if (cut < 2) {
    h.AnalysisMessage = undetected;
    return 1.0;
  }
  float* cutPeriod = tables_->layer;
  for (int32_t i = 0; i < cut; ++i) cutPeriod[i] = Finite(x[s + i]);
  h.PeriodData.Set(1, rate, N, false);
  ResampleBlockLinear(h.PeriodData.channels[0], N, cutPeriod, cut);
  // Also switches the generator to Harmonics mode, which the failure returns above do not do.
  ConvertToHarmonics(h.PeriodData.channels[0]);
  h.AnalysisMessage = MStringFormatter::Create(TranslateText("Sample analyzed successfuly.") + "\n" +
                                               TranslateText("Detected pitch {0}Hz, length of a period {1} samples"))
                          .AddArgument(pitch)
                          .AddArgument(cut)
                          .GetResult();
  return 1.0 - h.SampleRatio;
}

void MSignalGenerator::GenerateSpectrum(double share, uint64_t& state) {
  CustomSample& h = Harmonics;
  const double a = std::pow(1.0 - h.Fullness, 10.0);
  // Fullness sets how many harmonics survive the clamp of r. At 1 the range is 0 to 1 and r equals
  // the draw; at 0 it is -1000 to 201, so about one harmonic in six is kept, nearly always at full
  // level.
  const double lo = -1000.0 * a;
  const double hi = 200.0 * a + 1.0;
  const double e = 10.0 * h.Slope * h.Slope;
  const double keep = 1.0 - share;
  const double harmonicity = h.Harmonicity;
  float g[H];
  g[0] = float(h.FundamentalMinimum + (1.0 - h.FundamentalMinimum) * Draw(state));
  h.Phases[0] = float(keep * h.Phases[0]);
  for (int32_t k = 1; k < H; ++k) {
    // Each harmonic takes one draw for its phase and then one for its level, whatever the settings
    // are. Changing the number or order of draws would change the spectrum every stored Seed
    // gives.
    h.Phases[k] = float(share * Draw(state) + keep * h.Phases[k]);
    // Distance from the fundamental in semitones. Harmonic 3 lies at 19.02, so n is 19, its class
    // 7 weighs 0.8 and the small detuning leaves w near 0.798.
    const double x = 12.0 * std::log2(double(k + 1));
    const int32_t n = int32_t(std::floor(x + 0.5));
    const double d = (x - n) * 2.0;
    const double w = std::max(kPitchClassWeights[n % 12] - d * d, 0.0);
    double v;
    // The four branches meet at their borders: 1 - w at -0.5, 1 at 0 and w at 0.5. Towards -1 and
    // 1 the exponent grows to 5, favouring inharmonic or harmonic intervals more sharply.
    if (harmonicity <= -0.5)
      v = std::pow(1.0 - w, (-harmonicity - 0.5) * 8.0 + 1.0);
    else if (harmonicity < 0.0)
      v = 1.0 + 2.0 * harmonicity * w;
    else if (harmonicity < 0.5)
      v = (1.0 - 2.0 * harmonicity) + 2.0 * harmonicity * w;
    else
      v = std::pow(w, (harmonicity - 0.5) * 8.0 + 1.0);
    const double u = Draw(state);
    const double r = std::clamp((1.0 - u) * lo + u * hi, 0.0, 1.0);
    // A negative slope fades the high harmonics and a positive one the low; at 0 the exponent is 0
    // and the factor 1. Slope -0.5 gives exponent 2.5, so k = 128 is scaled by about 0.18.
    const double s = h.Slope < 0.0 ? std::pow(1.0 - k / 256.0, e) : std::pow(k / 256.0, e);
    g[k] = float(r * s * v);
  }
  if (std::fabs(share - 1.0) >= 1e-50) {
    for (int32_t k = 0; k < H; ++k) h.Magnitudes[k] = float(keep * h.Magnitudes[k] + share * g[k]);
  } else {
    std::copy(g, g + H, h.Magnitudes);
  }
}

void MSignalGenerator::PostProcessSpectrum(uint64_t& state) {
  CustomSample& h = Harmonics;
  float* m = h.Magnitudes;
  bool ran = false;
  if (std::fabs(h.PostProcessSharpen) >= 1e-50) {
    // The exponent runs from 0.25 to 4: a level of 0.5 becomes 0.84 at -1 and 0.0625 at 1.
    const double exponent = std::pow(4.0, h.PostProcessSharpen);
    for (int32_t k = 0; k < H; ++k) m[k] = float(std::pow(double(m[k]), exponent));
    ran = true;
  }
  if (h.PostProcessNoise > 1e-5) {
    const double amount = h.PostProcessNoise;
    // Starts at 1 to spare the fundamental.
    for (int32_t k = 1; k < H; ++k) {
      const double noise = double(Advance(state)) * 0x1p-63 - 1.0;
      m[k] = float(std::clamp(m[k] + amount * noise, 0.0, 1.0));
    }
    ran = true;
  }
  if (h.PostProcessClean > 1e-5) {
    const double c = h.PostProcessClean;
    // Levels below t vanish and those between t and c are stretched to run from 0 to c, which
    // avoids a jump at c. With c = 0.5, t is 0.45 and 0.47 becomes 0.2.
    const double t = 0.9 * c;
    for (int32_t k = 0; k < H; ++k) {
      if (m[k] < t)
        m[k] = 0.0f;
      else if (m[k] < c)
        m[k] = float((m[k] - t) * c / (c - t));
    }
    ran = true;
  }
  if (h.PostProcessCompress > 1e-5) {
    // Two straight lines through (0, 0), (a, b) and (1, 1). At 0.5, a is 0.2505 and is raised to
    // 0.7495.
    const double a = 0.5 - 0.499 * h.PostProcessCompress;
    const double b = 1.0 - a;
    for (int32_t k = 0; k < H; ++k) m[k] = float(m[k] >= a ? (m[k] - a) * a / b + b : m[k] * b / a);
    ran = true;
  }
  if (h.PostProcessHarmonize > 1e-5) {
    const double q = h.PostProcessHarmonize;
    // Adds each harmonic to its octaves, weaker by q each time. Going downwards reads every source
    // before lower harmonics add to it; upwards, the additions would cascade.
    for (int32_t j = H / 2 - 1; j >= 0; --j) {
      double v = m[j];
      for (int32_t n = 2 * (j + 1); n <= H && v >= 1e-5; n *= 2) {
        v *= q;
        m[n - 1] = float(m[n - 1] + v);
      }
    }
    ran = true;
  }
  if (ran) ClampFloats(m, H, 0.0f, 1.0f);
  for (int32_t k = 0; k < H; ++k) m[k] = Finite(m[k]);
}

void MSignalGenerator::RandomizeHarmonicsGenerator(MSignalGenerator& generator, double amount) {
  CustomSample& h = generator.Harmonics;
  auto draw = [] { return double(MRandom::Next()) / 32767.0; };
  // Probability one half: the lower half of the 15-bit range.
  auto half = [] { return MRandom::Next() < 16384; };
  // An amount that is not a number also takes this branch. The root favours high values and the
  // square low ones: a draw of 0.25 gives Harmonicity 0, a draw of 0.5 gives Slope -0.5.
  if (!(amount < 1.0)) {
    h.Harmonicity = 2.0 * std::sqrt(draw()) - 1.0;
    const double slope = draw();
    h.Slope = 2.0 * slope * slope - 1.0;
    h.Fullness = draw();
    h.FundamentalMinimum = std::sqrt(draw());
    h.Seed = MRandom::NewSeed();
    h.PostProcessSharpen = half() ? -1.0 : 2.0 * draw() - 1.0;
    for (double* v :
         {&h.PostProcessNoise, &h.PostProcessClean, &h.PostProcessCompress, &h.PostProcessHarmonize, &h.SampleRatio})
      *v = half() ? 0.0 : draw();
    return;
  }
  auto nudge = [amount](double& v, double lowest) {
    const double moved = v + amount * double(MRandom::Next() - 16383) / 16384.0;
    v = std::isfinite(moved) ? std::clamp(moved, lowest, 1.0) : lowest;
  };
  nudge(h.Harmonicity, -1.0);
  nudge(h.Slope, -1.0);
  nudge(h.Fullness, 0.0);
  nudge(h.FundamentalMinimum, 0.0);
  nudge(h.PostProcessSharpen, -1.0);
  for (double* v :
       {&h.PostProcessNoise, &h.PostProcessClean, &h.PostProcessCompress, &h.PostProcessHarmonize, &h.SampleRatio})
    nudge(*v, 0.0);
}
