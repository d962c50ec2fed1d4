/*
 * Designs the filters of a level detector's side chain, runs them on one channel at a time, and
 * stores their settings. Prepare designs the sections that depend on the rate alone, while
 * SetupFilters designs the two user filters and decides whether each runs, so both must follow a
 * rate change. Process chains the enabled stages through the output array: the record holds the
 * shared coefficients and work buffers, and a ChannelState holds the running filter memory of one
 * channel. Store moves the settings to or from XML but designs no low-pass or high-pass, so loaded
 * corners take effect at the next SetupFilters.
 */
#include "dynamics/MDynamicsProcessorSideChain.h"

#include "dsp/kernels/VectorKernels.h"
#include "platform/dsp/vector_ops.h"
#include "streams/xml/MXMLItem.h"

#include <cmath>

namespace platform = vellisant::platform;

namespace {

constexpr double kPi = 3.141592653589793;
// Added after every biquad pass: keeps the recursions out of denormals.
constexpr float kDenormalOffset = 1e-15f;

struct SectionDesign {
  int32_t type;
  // Ten to this power is the frequency in Hz: 3.137128 gives about 1371 Hz.
  double log10Frequency;
  double q;
  double gain;
};

// The loudness weighting.
constexpr SectionDesign kPrefilter[MDynamicsProcessorSideChain::kPrefilterSections] = {
    {MAudioFilters::HighPass, 1.973123, 0.273167, 0.0},
    {MAudioFilters::LowShelf, 1.347759, 0.457839, -17.494531},
    {MAudioFilters::Peak, 3.137128, 2.248291, -3.0},
    {MAudioFilters::HighShelf, 3.805944, 0.41, 13.152},
};

struct AllPassDesign {
  double frequency;
  double q;
};

// Stage by stage: branch 0, branch 1. Branch 1 leads branch 0 by about 90
// degrees from 50 Hz to 19 kHz at 44.1 kHz.
constexpr AllPassDesign kQuadrature[2 * MDynamicsProcessorSideChain::kQuadratureStages] = {
    {11629.519168, 0.089854}, {14284.124297, 0.186869}, {13678.52373, 0.282245}, {16529.744963, 0.106929},
    {10391.091572, 0.365443}, {15265.468762, 0.432385}, {72.411621, 0.289566},   {222.787805, 0.342432},
};

// Second-order designs are unstable at and above half the rate: their
// frequencies stay below this fraction of it (as the equalizer's do).
constexpr double kHighestDesignFraction = 0.49;

// The designs divide by the rate, so zero, negative, infinite and NaN rates are turned away before
// any of them runs.
bool UsableRate(double rate) { return std::isfinite(rate) && rate > 0.0; }

// NaN is tested first because both comparisons would be false for it and let it through;
// infinities end at the limits.
double Limit(double v, double low, double high, double fallback) {
  if (std::isnan(v)) return fallback;
  return v < low ? low : (v > high ? high : v);
}

// The section as an identity: b0 = 1, everything else 0.
void MakePassThrough(MAudioFilters::Filter<double>& f) {
  f.b0 = 1.0;
  f.b1 = f.b2 = f.minusA1 = f.minusA2 = 0.0;
  ++f.changeCount;
}

// A cookbook section of the given type at frequency f and Q, gain 0 dB.
void DesignSection(MAudioFilters::Filter<double>& f, int32_t type, double frequency, double q, double rate) {
  f.type = type;
  f.frequency = frequency;
  f.sampleRate = rate;
  f.q = q;
  const double highest = kHighestDesignFraction * rate;
  // Only the design frequency is limited; f.frequency keeps the requested one. At 22050 Hz the
  // limit is 10804.5 Hz, so the 14284 Hz all-pass is designed there. The upper limit is tested
  // first and so wins over the 1 Hz floor at very low rates.
  const double design = frequency > highest ? highest : (frequency < 1.0 ? 1.0 : frequency);
  const double w = 2.0 * kPi * design / rate;
  f.cosw = std::cos(w);
  f.alpha = std::sin(w) / (2.0 * q);
  f.gain = 0.0;
  f.ComputeCoefficients(std::pow(10.0, 0.0 * 0.5 * 0.05));
}

// One section pass of n samples: bring the state up to date, filter, add the
// denormal offset.
void RunSection(IIRStateSet& state, const MAudioFilters::Filter<double>& section, const float* in, float* out,
                int32_t n) {
  // The filter that runs is the state's own, so the section's coefficients must reach it before
  // the pass.
  state.Update(section);
  state.mixed.Filter(in, out, n);
  platform::add_constant_inplace_f32(out, kDenormalOffset, n);
}

}  // namespace

MDynamicsProcessorSideChain::MDynamicsProcessorSideChain()
    : workA(new float[kWorkBlock]()), workB(new float[kWorkBlock]()), workC(new float[kWorkBlock]()) {
  // Until Prepare has seen a usable rate, the fixed sections hand their input on unchanged.
  for (MAudioFilters::Filter<double>& f : prefilter) MakePassThrough(f);
  for (MAudioFilters::Filter<double>& f : quadrature) MakePassThrough(f);
  // The equalizer receives the addresses of two members of this record, not their values.
  equalizer.SetCornerValues(&equalizerHighPassX, &equalizerLowPassX);
}

// Leaves lowPassActive and highPassActive as they are; they follow the new settings at the next
// SetupFilters.
void MDynamicsProcessorSideChain::SetDefaultFilterSettings(MDynamicsProcessorSideChain& r) {
  r.filtersEnabled = false;
  r.minFrequency = 20.0;
  r.maxFrequency = 20000.0;
  r.resonance = 0.707;
  r.maxQ = 0.5;
  r.psychoAcousticPrefiltering = false;
  r.threePhaseFiltering = false;
  r.equalizerEnabled = false;
}

void MDynamicsProcessorSideChain::Prepare(MDynamicsProcessorSideChain& r, double rate) {
  r.sampleRate = rate;
  const bool usable = UsableRate(rate);
  // The sections depend on the rate alone: the preparation after every load
  // would only design them again to the same values.
  if (!usable || rate != r.sectionsRate) {
    // Zero equals no usable rate, so the first usable rate after an unusable one designs the
    // sections again.
    r.sectionsRate = usable ? rate : 0.0;
    for (int32_t k = 0; k < kPrefilterSections; ++k) {
      const SectionDesign& d = kPrefilter[k];
      const double frequency = std::pow(10.0, d.log10Frequency);
      // A section above half the rate is dropped rather than moved down: at 8000 Hz the high
      // shelf, at about 6396 Hz, passes through while the other three are designed.
      if (!usable || frequency > rate / 2.0)
        MakePassThrough(r.prefilter[k]);
      else
        r.prefilter[k].Setup(d.type, d.gain, frequency, rate, d.q);
    }
    for (int32_t k = 0; k < 2 * kQuadratureStages; ++k) {
      if (usable)
        DesignSection(r.quadrature[k], MAudioFilters::AllPass, kQuadrature[k].frequency, kQuadrature[k].q, rate);
      else
        MakePassThrough(r.quadrature[k]);
    }
  }
  // Runs even when the sections were kept, since the equalizer is recalculated by every
  // preparation.
  r.equalizer.Prepare(rate);
}

void MDynamicsProcessorSideChain::SetupFilters(MDynamicsProcessorSideChain& r, double rate) {
  r.sampleRate = rate;
  if (!r.filtersEnabled || !UsableRate(rate)) {
    r.lowPassActive = false;
    r.highPassActive = false;
    return;
  }
  // A corner of 19999.5 Hz leaves the stage off, 19999 Hz turns it on. A NaN corner fails the
  // comparison and also leaves it off. The Q is limited below because the design divides by it.
  r.lowPassActive = std::fabs(r.maxFrequency - 20000.0) >= 1.0;
  if (r.lowPassActive)
    DesignSection(r.lowPass, MAudioFilters::LowPass, r.maxFrequency, Limit(r.resonance, kMinQ, kMaxQ, 0.707), rate);
  r.highPassActive = std::fabs(20.0 - r.minFrequency) >= 1.0;
  if (r.highPassActive)
    DesignSection(r.highPass, MAudioFilters::HighPass, r.minFrequency, Limit(r.maxQ, kMinQ, kMaxQ, 0.5), rate);
}

// The two filters count by their active flags, not by filtersEnabled, so the answer is current
// only after SetupFilters.
bool MDynamicsProcessorSideChain::IsActive(const MDynamicsProcessorSideChain& r) noexcept {
  return r.psychoAcousticPrefiltering || r.threePhaseFiltering || r.lowPassActive || r.highPassActive ||
         r.equalizerEnabled;
}

void MDynamicsProcessorSideChain::ReleaseChannelState(MDynamicsProcessorSideChain& r, ChannelState& s) {
  // Loads release every channel of every modulator, most of them never run.
  if (!s.ran) return;
  s.ran = false;
  s.lowPass.Release();
  s.highPass.Release();
  r.equalizer.ReleaseChannelState(s.equalizer);
  for (IIRStateSet& set : s.prefilter) set.Release();
  for (IIRStateSet& set : s.quadrature) set.Release();
}

// --- audio thread: no allocation, no blocking -----------------------------------

void MDynamicsProcessorSideChain::Process(MDynamicsProcessorSideChain& r, ChannelState& s, const float* x, float* y,
                                          int32_t n) {
  if (n <= 0) return;
  s.ran = true;
  // c is where the next stage reads: the input until a stage has run, then y, which later stages
  // filter in place. The input array is therefore left untouched unless it is also the output.
  const float* c = x;
  if (r.psychoAcousticPrefiltering) {
    for (int32_t k = 0; k < r.prefilterCount && k < kPrefilterSections; ++k) {
      RunSection(s.prefilter[k], r.prefilter[k], c, y, n);
      c = y;
    }
  }
  if (r.lowPassActive) {
    RunSection(s.lowPass, r.lowPass, c, y, n);
    c = y;
  }
  if (r.highPassActive) {
    RunSection(s.highPass, r.highPass, c, y, n);
    c = y;
  }
  if (r.equalizerEnabled) {
    r.equalizer.ProcessChannel(s.equalizer, c, y, n);
    c = y;
  }
  if (!r.threePhaseFiltering) {
    // Reached with c still at the input when no stage ran; the output must then be filled by a
    // copy, unless both are one array.
    if (c != y) platform::copy_f32(y, c, n);
    return;
  }

  // Spectral smoothing, block by block: both branches of a block are
  // filtered before its output is written, so c may be y.
  const float s1 = static_cast<float>(std::sin(kPi / 4.0));
  const float k1 = static_cast<float>(std::cos(kPi / 4.0));
  const float s2 = static_cast<float>(std::sin(3.0 * kPi / 4.0));
  const float k2 = static_cast<float>(std::cos(3.0 * kPi / 4.0));
  // For a unit sine, a and b act as cosine and sine. The four rectified signals then sum to
  // between 2.414 and 2.613, which this factor brings to about 0.854 to 0.924: a nearly flat level
  // where a plain rectified sine would swing from 0 to 1.
  const float scale = 0.3535533845424652f;  // 1 / (2 sqrt 2)
  float* a = r.workA.get();
  float* b = r.workB.get();
  float* m = r.workC.get();
  // 2500 samples run as 1024, 1024 and 452. The filter memory lives in s and carries over, so
  // block borders leave no seam.
  for (int32_t at = 0; at < n; at += kWorkBlock) {
    const int32_t count = n - at < kWorkBlock ? n - at : kWorkBlock;
    const float* in = c + at;
    float* out = y + at;
    for (int32_t stage = 0; stage < kQuadratureStages; ++stage) {
      // Odd sections form branch 1 in b, even ones branch 0 in a. Both first stages read the same
      // input; later stages work in place on their own branch.
      RunSection(s.quadrature[2 * stage + 1], r.quadrature[2 * stage + 1], stage == 0 ? in : b, b, count);
      RunSection(s.quadrature[2 * stage], r.quadrature[2 * stage], stage == 0 ? in : a, a, count);
    }
    ScaleVector(m, a, count, s1);
    AddScaledFloats(m, b, count, k1);
    platform::abs_f32(out, m, count);
    // m can be reused because the first mixture is already rectified into out. With s2 = 0.7071
    // and k2 = -0.7071 this one is the scaled difference of the branches, the first their scaled
    // sum.
    ScaleVector(m, a, count, s2);
    AddScaledFloats(m, b, count, k2);
    platform::abs_f32(m, m, count);
    platform::add_inplace_f32(out, m, count);
    platform::abs_f32(m, a, count);
    platform::add_inplace_f32(out, m, count);
    platform::abs_f32(m, b, count);
    platform::add_inplace_f32(out, m, count);
    ScaleVector(out, out, count, scale);
  }
}

// --- settings thread: storage ---------------------------------------------------

namespace {

// An optional '-' and decimal digits; an 8-bit switch keeps the low eight
// bits of the number ("-1" is on).
bool ReadSwitch(const MString& text) { return static_cast<uint8_t>(MString::ToInteger(text, 10)) != 0; }

// A nonzero mode writes, zero reads. GetAttribute takes no name and relies on the HasAttribute
// call just before it; an absent attribute leaves the value alone.
void StoreSwitch(MXMLItem& item, uint32_t mode, const char* name, bool& value) {
  if (mode != 0)
    item.SetIntAttribute(MString(name), value ? 1 : 0);
  else if (item.HasAttribute(MString(name)))
    value = ReadSwitch(item.GetAttribute());
}

// Limits apply to loading only: a stored Q of 50 becomes 10, and text that parses to NaN keeps the
// current value.
void StoreDecimal(MXMLItem& item, uint32_t mode, const char* name, double& value, double low, double high) {
  if (mode != 0)
    item.SetDoubleAttribute(MString(name), value);
  else if (item.HasAttribute(MString(name)))
    value = Limit(MString::ToDouble(item.GetAttribute()), low, high, value);
}

}  // namespace

void MDynamicsProcessorSideChain::Store(MDynamicsProcessorSideChain& r, MXMLStoreContext& context,
                                        bool withFrequencies) {
  if (context.current == nullptr) return;
  MXMLItem& item = *context.current;
  const uint32_t mode = context.mode;
  StoreSwitch(item, mode, "EnabledSideChain", r.filtersEnabled);
  if (withFrequencies) {
    StoreDecimal(item, mode, "SideChainMinF", r.minFrequency, kMinFrequency, kMaxFrequency);
    StoreDecimal(item, mode, "SideChainMaxF", r.maxFrequency, kMinFrequency, kMaxFrequency);
    StoreDecimal(item, mode, "SideChainResonance", r.resonance, kMinQ, kMaxQ);
    StoreDecimal(item, mode, "SideChainMaxQ", r.maxQ, kMinQ, kMaxQ);
  }
  StoreSwitch(item, mode, "DynamicsPsychoAcousticPrefiltering", r.psychoAcousticPrefiltering);
  StoreSwitch(item, mode, "ThreePhaseFiltering", r.threePhaseFiltering);
  StoreSwitch(item, mode, "SideChainEqEnabled", r.equalizerEnabled);

  // The child is added when absent, so the equalizer's own Store runs in either direction, even
  // for an element saved without it.
  MXMLStoreContext equalizer(mode, item.GetOrAddSubItem(MString("SideChainEq")));
  r.equalizer.Store(equalizer);
}
