/*
 * Carries one channel up to f times the host rate and back through two high-rate buffers: Upsample
 * fills the input buffer and clears the output buffer, the caller's processing fills the output,
 * and Downsample filters that and picks from it. A setter rebuilds the filters but sizes no
 * buffers, so Prepare has to follow it before blocks can run without allocating. On the cascade
 * path a settled constant block is copied instead of filtered, and channels can be filtered in
 * pairs. Both shortcuts have to leave the samples and states of the plain path, since the next
 * block continues from them.
 */
#include "plugin/MUpsampler.h"

#include "platform/dsp/vector_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

namespace platform = vellisant::platform;

// Added to the stuffed samples so that silence reaches the filters as a tiny constant, not as
// zeros: the recursive states then settle near this size instead of decaying into denormal
// numbers, which are slow to compute with.
constexpr float kOffset = 1e-15f;
// The cascade's corner as a fraction of the host rate: 20 kHz at 44.1 kHz.
constexpr double kCascadeCorner = 0.45351473922902497;
// The FIR cutoff as a fraction of the host rate, just under half of it: 23520 Hz at 48 kHz.
constexpr double kKernelCorner = 0.49;
// Ten sections: the 20th-order Butterworth low-pass.
constexpr int32_t kCascadeSections = 10;

// d(phase)/d(w) at w = 0 of one section, in samples: for b(z) / a(z) the
// first moment of each coefficient set over its sum, numerator minus
// denominator.
double GroupDelayAtZero(const MAudioFilters::Filter<double>& s) {
  const double b = s.b0 + s.b1 + s.b2;
  const double a = 1.0 + s.a1() + s.a2();
  // A zero sum means a zero or a pole at 0 Hz, where the quotient has no value. For a numerator of
  // 1, 2, 1 the first term is (2 + 2) / 4 = 1 sample.
  if (b == 0.0 || a == 0.0) return 0.0;
  return (s.b1 + 2.0 * s.b2) / b - (s.a1() + 2.0 * s.a2()) / a;
}

}  // namespace

MUpsampler::MUpsampler() { Reconfigure(); }

MUpsampler::~MUpsampler() {
  ReleaseStates();
  if (smallFilter_ != nullptr) smallFilter_->Release();
  if (largeFilter_ != nullptr) largeFilter_->Release();
}

void MUpsampler::ReleaseStates() {
  // The saved start states describe the histories dropped here, so the watch for a repeat ends
  // with them.
  ForgetRepeat();
  for (IIRStateSet& s : upStates_) s.Release();
  for (IIRStateSet& s : downStates_) s.Release();
}

void MUpsampler::SetFactor(int32_t factor) {
  // Limited before the comparison, so asking for 20 while at 16 rebuilds nothing.
  factor = std::clamp(factor, int32_t(1), kMaxFactor);
  if (factor == factor_) return;
  factor_ = factor;
  Reconfigure();
}

void MUpsampler::SetHighQuality(bool highQuality) {
  if (highQuality == highQuality_) return;
  highQuality_ = highQuality;
  Reconfigure();
}

void MUpsampler::SetSampleRate(double hostRate) {
  if (hostRate == hostRate_) return;
  hostRate_ = hostRate;
  Reconfigure();
}

void MUpsampler::Reconfigure() {
  // Output filtered ahead and samples kept for a repeat belong to the old settings; both marks go
  // before the early return, so also at factor 1.
  filteredAhead_ = 0;
  ForgetRepeat();
  if (factor_ < 2) return;
  // The FIR filters exist from the first high-quality set-up on; at factor 1
  // and with the cascade they are never used.
  if (highQuality_ && smallFilter_ == nullptr) {
    smallFilter_ = std::make_unique<SmallFilter>();
    largeFilter_ = std::make_unique<LargeFilter>();
  }
  // A rate the host has not given yet designs nothing; the old filters stay.
  if (!(hostRate_ > 0.0)) return;
  // The internal rate picks the kernel: 4 x 48 kHz = 192 kHz stays with the small filter, 4 x 96
  // kHz = 384 kHz takes the large one.
  const double rate = factor_ * hostRate_;
  if (highQuality_) {
    large_ = rate > kLargeFilterRate;
    const float cutoff = static_cast<float>(kKernelCorner * hostRate_);
    if (large_) {
      largeFilter_->DesignLowPass(cutoff, static_cast<float>(rate), LargeFilter::kernelTaps, -1.0, true);
      largeFilter_->TransformKernel();
      largeUp_.Reset(LargeFilter::hop);
      largeDown_.Reset(LargeFilter::hop);
    } else {
      smallFilter_->DesignLowPass(cutoff, static_cast<float>(rate), SmallFilter::kernelTaps, -1.0, true);
      smallFilter_->TransformKernel();
      smallUp_.Reset(SmallFilter::hop);
      smallDown_.Reset(SmallFilter::hop);
    }
  } else {
    // Histories made with the old coefficients do not fit the new ones.
    ReleaseStates();
    DesignLowPassCascade(cascade_, hostRate_ * kCascadeCorner, rate, kCascadeSections);
    // The sections run in series, so their delays add up.
    cascadeDelay_ = 0.0;
    for (int32_t k = 0; k < cascade_.count; ++k) cascadeDelay_ += GroupDelayAtZero(cascade_.sections[k]);
  }
}

namespace {

// A queue that has held `samples` keeps its array: a later Clear or Reset
// leaves the room in place.
void ReserveQueue(MArrayQueue<float>& queue, int32_t samples) {
  if (queue.GetCapacity() >= samples) return;
  const int32_t queued = queue.GetQueued();
  static const float kZeros[1024] = {};
  // Filling the queue up to `samples` is what makes it grow. With 100 queued and 3000 wanted this
  // writes 1024, 1024 and 852 zeros; all 3000 are then read out and the first 100 written back.
  for (int32_t left = samples - queued; left > 0; left -= 1024) queue.Write(kZeros, left < 1024 ? left : 1024);
  // Back to what it held; the content past it was zeros only.
  std::vector<float> keep(size_t(samples), 0.0f);
  queue.Read(keep.data(), samples);
  queue.Write(keep.data(), queued);
}

}  // namespace

void MUpsampler::Prepare(int32_t maxHostBlock) {
  if (maxHostBlock < 1) maxHostBlock = 1;
  const int32_t total = factor_ * maxHostBlock;
  // Grow also sets the length, which DownsampleLength takes as the size of the last block. Set-up
  // makes room only, so the lengths are put back.
  const int32_t inputLength = input_.length;
  const int32_t outputLength = output_.length;
  input_.Grow(total);
  output_.Grow(total);
  input_.length = inputLength;
  output_.length = outputLength;
  ForgetRepeat();
  // RepeatBlock turns down blocks longer than this buffer, so the cascade path repeats nothing
  // until it has been sized here.
  if (factor_ >= 2 && !highQuality_) repeatSamples_.Grow(total);
  if (factor_ < 2 || !highQuality_) return;
  // A pass holds less than a hop in its input queue and its lead of one
  // hop plus up to a hop of output beyond the block.
  if (large_) {
    // Only the queues of the filter in use get room. A block of 512 at factor 4 with the small
    // filter (hop 512) reserves 2048 + 1024 = 3072 samples in each.
    for (MArrayQueue<float>* q : {&largeUp_.input, &largeUp_.output, &largeDown_.input, &largeDown_.output})
      ReserveQueue(*q, total + 2 * LargeFilter::hop);
  } else {
    for (MArrayQueue<float>* q : {&smallUp_.input, &smallUp_.output, &smallDown_.input, &smallDown_.output})
      ReserveQueue(*q, total + 2 * SmallFilter::hop);
  }
}

int32_t MUpsampler::GetFilterLatency() const {
  if (factor_ < 2 || !highQuality_) return 0;
  return large_ ? kLargeFilterLatency : kSmallFilterLatency;
}

int32_t MUpsampler::GetHostLatency() const {
  if (factor_ < 2) return 0;
  // Whole host samples only: 1536 / 4 gives 384, while 1536 / 5 drops its fraction and gives 307.
  if (highQuality_) return GetFilterLatency() / factor_;
  // Twice the delay of one pass, for up and down: 10 internal samples a pass at factor 4 make 5
  // host samples.
  return static_cast<int32_t>(std::lround(2.0 * cascadeDelay_ / factor_));
}

void MUpsampler::BeginBlock(int32_t n) {
  const int32_t total = factor_ * n;
  input_.Grow(total);
  output_.Grow(total);
  // A new block: nothing of the output is filtered yet.
  filteredAhead_ = 0;
}

void MUpsampler::Stuff(const float* input, int32_t n) {
  BeginBlock(n);
  const int32_t f = factor_;
  float* hi = input_.data;
  // Stuffing leaves one sample in f, so the low-pass would return 1/f of the level. At factor 4 a
  // constant 1 becomes 4, 0, 0, 0 (offset aside), whose mean is 1 again.
  const float gain = static_cast<float>(f);
  // The branches for 2 and 4 are unrolled forms of the general loop at the end and have to give
  // the same samples.
  if (f == 2) {
    int32_t k = 0;
    for (; k + 4 <= n; k += 4) {
      float* d = hi + 2 * k;
      d[0] = (input[k] + kOffset) * gain;
      d[1] = kOffset;
      d[2] = (input[k + 1] + kOffset) * gain;
      d[3] = kOffset;
      d[4] = (input[k + 2] + kOffset) * gain;
      d[5] = kOffset;
      d[6] = (input[k + 3] + kOffset) * gain;
      d[7] = kOffset;
    }
    for (; k < n; ++k) {
      hi[2 * k] = (input[k] + kOffset) * gain;
      hi[2 * k + 1] = kOffset;
    }
  } else if (f == 4) {
    int32_t k = 0;
    for (; k + 4 <= n; k += 4) {
      float* d = hi + 4 * k;
      for (int32_t u = 0; u < 4; ++u) {
        d[4 * u] = (input[k + u] + kOffset) * gain;
        d[4 * u + 1] = kOffset;
        d[4 * u + 2] = kOffset;
        d[4 * u + 3] = kOffset;
      }
    }
    for (; k < n; ++k) {
      float* d = hi + 4 * k;
      d[0] = (input[k] + kOffset) * gain;
      d[1] = kOffset;
      d[2] = kOffset;
      d[3] = kOffset;
    }
  } else {
    for (int32_t k = 0; k < n; ++k) {
      float* d = hi + f * k;
      d[0] = (input[k] + kOffset) * gain;
      for (int32_t j = 1; j < f; ++j) d[j] = kOffset;
    }
  }
}

void MUpsampler::FilterUp(int32_t total) {
  // At factor 1 the block passes unfiltered, changed by the offset alone.
  if (factor_ < 2) return;
  float* hi = input_.data;
  if (!highQuality_) {
    cascade_.Process(upStates_, hi, hi, total);
  } else if (large_) {
    largeFilter_->Process(largeUp_, hi, hi, total);
  } else {
    smallFilter_->Process(smallUp_, hi, hi, total);
  }
}

void MUpsampler::RunUpsample(const float* input, int32_t n) {
  Stuff(input, n);
  FilterUp(factor_ * n);
  // Has to come after the filter, which works in place: the kept samples are the filtered ones.
  KeepForRepeat(n);
  platform::zero_f32(output_.data, factor_ * n);
}

void MUpsampler::Upsample(const float* input, int32_t n) {
  // Asked before any filtering, because RepeatBlock compares and saves the states as they stand at
  // the start of the block.
  if (n <= 0 || RepeatBlock(input, n)) return;
  RunUpsample(input, n);
}

// Two blocks in a row are needed. The first constant block has its start states saved and is
// filtered; if the next one has the same bits and length and finds the states back where the first
// began, filtering it would only reproduce the kept samples. If not, its own start states are
// saved and the watch goes on.
bool MUpsampler::RepeatBlock(const float* input, int32_t n) {
  const int32_t total = factor_ * n;
  // The FIR queues are not watched, and a block longer than the kept-sample buffer could not be
  // stored.
  if (highQuality_ || factor_ < 2 || total > repeatSamples_.capacity) {
    ForgetRepeat();
    return false;
  }
  uint32_t first;
  // Reads one sample, so n must be at least 1; the callers return earlier on less.
  std::memcpy(&first, input, sizeof first);
  // Bits, not values: a repeat must be exact.
  const bool constant = platform::all_bits_equal_f32(input, n);
  if (!constant || first != repeatValue_ || n != repeatLength_) {
    repeatValue_ = first;
    // A length of 0 never equals a block's n, so a varying block cannot be taken for the start of
    // a repeat.
    repeatLength_ = constant ? n : 0;
    repeating_ = false;
  } else if (!repeating_) {
    // The same input from the same states gives the same block.
    repeating_ = true;
    const int32_t count = std::clamp(cascade_.count, int32_t(0), int32_t(kCascadeSections));
    for (int32_t k = 0; k < count && repeating_; ++k) {
      // A state that does not exist yet cannot be compared and counts as a difference. Once a
      // repeat runs, this check is skipped: the states are not touched until the input changes.
      const platform::biquad_64f_32f* state = upStates_[k].mixed.Get();
      repeating_ = state != nullptr && std::memcmp(state, &repeatStart_[k], sizeof *state) == 0;
    }
  }
  if (repeating_) {
    BeginBlock(n);
    // Copied, not handed out: the caller gets a writable pointer to the high-rate input, and the
    // kept samples must last for further repeats.
    platform::copy_f32(input_.data, repeatSamples_.data, total);
    platform::zero_f32(output_.data, total);
    return true;
  }
  if (repeatLength_ != 0) {
    const int32_t count = std::clamp(cascade_.count, int32_t(0), int32_t(kCascadeSections));
    for (int32_t k = 0; k < count; ++k) {
      const platform::biquad_64f_32f* state = upStates_[k].mixed.Get();
      if (state != nullptr) repeatStart_[k] = *state;
    }
  }
  return false;
}

void MUpsampler::KeepForRepeat(int32_t n) {
  // A matching length also means that the block fitted the buffer, as RepeatBlock sets it only
  // after checking the capacity.
  if (repeatLength_ == n && !repeating_) platform::copy_f32(repeatSamples_.data, input_.data, factor_ * n);
}

// At factor 4 after an Upsample of 128 the output holds 512 samples, so a request for 256 is cut
// to 128.
int32_t MUpsampler::DownsampleLength(int32_t n) const {
  // Processing at another length than the last Upsample reads only what
  // exists; the rest of the block is left as it was.
  return factor_ * n > output_.length ? output_.length / factor_ : n;
}

void MUpsampler::FilterDown(int32_t total) {
  if (factor_ < 2) return;
  float* hi = output_.data;
  if (!highQuality_) {
    cascade_.Process(downStates_, hi, hi, total);
  } else if (large_) {
    largeFilter_->Process(largeDown_, hi, hi, total);
  } else {
    smallFilter_->Process(smallDown_, hi, hi, total);
  }
}

void MUpsampler::Downsample(float* output, int32_t n, bool accumulate) {
  if (n <= 0) return;
  n = DownsampleLength(n);
  if (filteredAhead_ != n) FilterDown(factor_ * n);
  // The mark serves one call; left standing, it would let the next block through unfiltered.
  filteredAhead_ = 0;
  const int32_t f = factor_;
  const float* hi = output_.data;
  if (accumulate) {
    for (int32_t k = 0; k < n; ++k) output[k] += hi[k * f];
  } else {
    for (int32_t k = 0; k < n; ++k) output[k] = hi[k * f];
  }
}

bool MUpsampler::PairsWith(const MUpsampler& other) const {
  // One object paired with itself would run its states twice. Host rates may differ, as each side
  // brings its own cascade; the factor may not, as both share one run length.
  return &other != this && factor_ >= 2 && other.factor_ == factor_ && !highQuality_ && !other.highQuality_;
}

void MUpsampler::UpsamplePair(MUpsampler& a, const float* inputA, MUpsampler& b, const float* inputB, int32_t n) {
  if (n <= 0) return;
  if (!a.PairsWith(b)) {
    a.Upsample(inputA, n);
    b.Upsample(inputB, n);
    return;
  }
  // Both are asked whatever the first answers, since the call also saves the start states of its
  // channel.
  const bool repeatA = a.RepeatBlock(inputA, n);
  const bool repeatB = b.RepeatBlock(inputB, n);
  RunPair(a, inputA, repeatA, b, inputB, repeatB, n);
}

void MUpsampler::RunPair(MUpsampler& a, const float* inputA, bool repeatA, MUpsampler& b, const float* inputB,
                         bool repeatB, int32_t n) {
  if (repeatA || repeatB) {
    // RunUpsample, not Upsample: a second RepeatBlock for the same block would find the states it
    // has just saved and report a repeat before the block's samples exist.
    if (!repeatA) a.RunUpsample(inputA, n);
    if (!repeatB) b.RunUpsample(inputB, n);
    return;
  }
  // The stuffing is made on the way into the cascades.
  a.BeginBlock(n);
  b.BeginBlock(n);
  const int32_t total = a.factor_ * n;
  // The same gain and offset as in Stuff, so that a paired channel gets the samples it would get
  // alone.
  const StuffedPair stuffed{{inputA, inputB}, a.factor_, static_cast<float>(a.factor_), kOffset};
  ProcessFilterCascadesStuffed(a.cascade_, a.upStates_, a.input_.data, b.cascade_, b.upStates_, b.input_.data, stuffed,
                               total);
  a.KeepForRepeat(n);
  b.KeepForRepeat(n);
  platform::zero_f32(a.output_.data, total);
  platform::zero_f32(b.output_.data, total);
}

void MUpsampler::UpsampleTwoPairs(MUpsampler* const up[4], const float* const input[4], int32_t n) {
  if (n <= 0) return;
  // Four distinct cascades of one length at one factor share the run.
  const int32_t count = up[0]->cascade_.count;
  bool together = up[0]->PairsWith(*up[1]) && up[2]->PairsWith(*up[3]) && up[2]->factor_ == up[0]->factor_ &&
                  count >= 0 && count <= MFilterCascade<10>::capacity;
  for (int32_t i = 1; i < 4; ++i) {
    together = together && up[i]->cascade_.count == count;
    // A channel listed twice would have its states advanced twice in one run; the pairs are then
    // done one after the other.
    for (int32_t j = 0; j < i; ++j) together = together && up[i] != up[j];
  }
  if (!together) {
    UpsamplePair(*up[0], input[0], *up[1], input[1], n);
    UpsamplePair(*up[2], input[2], *up[3], input[3], n);
    return;
  }
  bool repeat[4];
  for (int32_t i = 0; i < 4; ++i) repeat[i] = up[i]->RepeatBlock(input[i], n);
  // One repeat breaks up the joint run. The answers are passed on, not asked for again.
  if (repeat[0] || repeat[1] || repeat[2] || repeat[3]) {
    RunPair(*up[0], input[0], repeat[0], *up[1], input[1], repeat[1], n);
    RunPair(*up[2], input[2], repeat[2], *up[3], input[3], repeat[3], n);
    return;
  }
  const int32_t f = up[0]->factor_;
  StuffedPairCascades pairs[2];
  for (int32_t p = 0; p < 2; ++p) {
    for (int32_t i = 0; i < 2; ++i) {
      MUpsampler& u = *up[2 * p + i];
      u.BeginBlock(n);
      pairs[p].sections[i] = u.cascade_.sections;
      pairs[p].states[i] = u.upStates_;
      pairs[p].destination[i] = u.input_.data;
    }
    pairs[p].stuffed = StuffedPair{{input[2 * p], input[2 * p + 1]}, f, static_cast<float>(f), kOffset};
  }
  ProcessFilterCascadeTwoPairsStuffed(pairs[0], pairs[1], count, f * n);
  for (int32_t i = 0; i < 4; ++i) {
    up[i]->KeepForRepeat(n);
    platform::zero_f32(up[i]->output_.data, f * n);
  }
}

void MUpsampler::FilterDownPair(MUpsampler& a, MUpsampler& b, int32_t n) {
  if (n <= 0 || !a.PairsWith(b)) return;
  n = a.DownsampleLength(n);
  // Both must have the same length left: with 128 host samples in one and 64 in the other nothing
  // is filtered here, and each Downsample filters for itself.
  if (n <= 0 || n != b.DownsampleLength(n)) return;
  const int32_t total = a.factor_ * n;
  ProcessFilterCascades(a.cascade_, a.downStates_, a.output_.data, a.output_.data, b.cascade_, b.downStates_,
                        b.output_.data, b.output_.data, total);
  // The shortened length is noted; Downsample shortens its n in the same way before comparing.
  a.filteredAhead_ = n;
  b.filteredAhead_ = n;
}
