/*
 * Reduces blocks of samples to one peak per channel and keeps three readings from it: a decaying
 * power, a held level and a highest level shared by the meter's channels. Levels pass from Feed
 * through ProcessBlock to SetLevel, which alone raises them; the display methods take roots of
 * what it stored. The group maps a window of bus channels onto meter channels and compares rounded
 * readings to tell the GUI whether a repaint is due.
 */
#include "plugin/MPeakMeterLevels.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The single-precision value of 1e-15, added against denormal powers.
constexpr double kPowerFloor = 1.0000000036274937e-15;

}  // namespace

template <int32_t C>
MPeakMeterLevelsT<C>::MPeakMeterLevelsT() {
  // Power falls to 1/e in 256 samples, the same length as the initial holdSamples.
  for (Follower& follower : followers_) follower.coefficient = std::exp(-1.0 / 256.0);
}

template <int32_t C>
void MPeakMeterLevelsT<C>::SetSampleRate(double rate) noexcept {
  // The decay time in samples: at 48000 Hz tau is 14400 and the hold 96000 samples. A rate of 0
  // would divide by zero below, so it gets coefficient 0.
  const double tau = 0.3 * rate;
  for (int32_t c = 0; c < kChannels; ++c) {
    followers_[c].coefficient = std::fabs(tau) < 1e-50 ? 0.0 : std::exp(-1.0 / tau);
    holds_[c].holdSamples = static_cast<int32_t>(2.0 * rate);
  }
}

template <int32_t C>
void MPeakMeterLevelsT<C>::ResetState() noexcept {
  for (int32_t c = 0; c < kChannels; ++c) {
    followers_[c].power = 0.0;
    holds_[c].held = 0.0;
    holds_[c].counter = 0;
  }
}

template <int32_t C>
void MPeakMeterLevelsT<C>::SetLevel(int32_t channel, double level, int32_t samples) noexcept {
  if (channel < 0 || channel >= kChannels) return;
  // An infinite level would never decay out of the follower or leave the peak, so it counts as
  // silence.
  if (!std::isfinite(level)) level = 0.0;
  Follower& follower = followers_[channel];
  // Raising the per-sample factor to the block length makes the fall independent of block size:
  // 512 samples decay like two blocks of 256.
  const double decayed = follower.power.Load() * std::pow(follower.coefficient, static_cast<double>(samples));
  follower.power = std::max(level * level, decayed) + kPowerFloor;
  Hold& hold = holds_[channel];
  // Only a strictly higher level restarts the hold; an equal one lets it age. With 96000 hold
  // samples and quieter blocks of 512, the 188th block reaches the limit and the hold drops to
  // that block's level.
  if (level > hold.held.Load()) {
    hold.held = level;
    hold.counter = 0;
  } else {
    hold.counter += samples;
    if (hold.counter >= hold.holdSamples) {
      hold.held = level;
      hold.counter = 0;
    }
  }
  if (level > peak_.Load()) peak_ = level;
}

template <int32_t C>
void MPeakMeterLevelsT<C>::ProcessBlock(int32_t channel, const float* samples, int32_t count) noexcept {
  SetLevel(channel, BlockPeak(samples, count), count);
}

template <int32_t C>
double MPeakMeterLevelsT<C>::BlockPeak(const float* samples, int32_t count) noexcept {
  if (samples == nullptr || count < 1) return 0.0;
  float peak = 0.0f;
  // With this argument order std::max keeps the old peak when a sample is NaN.
  for (int32_t i = 0; i < count; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return static_cast<double>(peak);
}

template <int32_t C>
double MPeakMeterLevelsT<C>::DisplayLevel(int32_t channel) const noexcept {
  // Power is amplitude squared, so two roots give the scale DisplayHold reaches with one:
  // amplitude 0.25 shows as 0.5 in both.
  return std::sqrt(std::sqrt(followers_[channel].power.Load()));
}

template <int32_t C>
double MPeakMeterLevelsT<C>::DisplayHold(int32_t channel) const noexcept {
  return std::sqrt(holds_[channel].held.Load());
}

// The member bodies exist only here, so another channel count needs its own instantiation to link.
template class MPeakMeterLevelsT<2>;
template class MPeakMeterLevelsT<8>;

void MMultiBandMeterGroup::Feed(MPeakMeterLevels* meter, float* const* slots, int32_t channels,
                                int32_t samples) const noexcept {
  if (meter == nullptr) return;
  // Read once, so a menu change during the loop cannot split the block between two windows. With
  // first 2 and metered 2, bus channels 2 and 3 feed meter channels 0 and 1.
  const int32_t first = firstChannel;
  const int32_t metered = meteredChannels;
  for (int32_t c = 0; c < channels; ++c) {
    const int32_t m = c - first;
    if (m >= 0 && m < metered && slots[c] != nullptr) meter->ProcessBlock(m, slots[c], samples);
  }
}

void MMultiBandMeterGroup::FeedSilence(MPeakMeterLevels* meter, int32_t channels, int32_t samples) const noexcept {
  if (meter == nullptr) return;
  const int32_t first = firstChannel;
  const int32_t metered = meteredChannels;
  for (int32_t c = 0; c < channels; ++c) {
    const int32_t m = c - first;
    if (m >= 0 && m < metered) meter->SetLevel(m, 0.0, samples);
  }
}

void MMultiBandMeterGroup::Configure(int32_t channels, double rate) noexcept {
  channelCount = std::max(channels, 0);
  const int32_t metered = std::min(channelCount, MPeakMeterLevels::kChannels);
  meteredChannels = metered;
  // Going from two channels to one with firstChannel 1 leaves 0 as the only valid start.
  firstChannel = std::clamp(firstChannel.Load(), 0, std::max(0, channelCount - metered));
  sampleRate = rate;
  for (MPeakMeterLevels* meter : items) {
    if (meter == nullptr) continue;
    meter->SetSampleRate(rate);
    meter->ResetState();
  }
}

bool MMultiBandMeterGroup::TakeShownChange() noexcept {
  // Finer than a pixel of any bar the editor draws.
  constexpr double kSteps = 1024.0;
  const auto steps = [](double place) { return int32_t(std::lround(std::clamp(place, 0.0, 1.0) * kSteps)); };
  bool changed = false;
  const int32_t first = firstChannel;
  if (first != shownFirstChannel) {
    shownFirstChannel = first;
    changed = true;
  }
  for (int32_t i = 0; i < kMeterCount; ++i) {
    const MPeakMeterLevels* meter = items[i];
    if (meter == nullptr) continue;
    for (int32_t c = 0; c < MPeakMeterLevels::kChannels; ++c) {
      const int32_t level = steps(meter->DisplayLevel(c));
      const int32_t hold = steps(meter->DisplayHold(c));
      // Two entries per channel, bar then hold: channel 1 uses entries 2 and 3.
      int32_t* shown = shownSteps[i] + 2 * c;
      if (shown[0] != level || shown[1] != hold) {
        shown[0] = level;
        shown[1] = hold;
        // No early return: the remaining readings must be stored too, or the next call would
        // report them again.
        changed = true;
      }
    }
    // The peak's text: hundredths of a decibel.
    const double peak = meter->GetPeak();
    // A peak of 0.5 gives -602. The clamp keeps real readings away from INT32_MIN, which stands
    // for no peak.
    const int32_t peakSteps =
        peak > 1e-50 ? int32_t(std::lround(std::clamp(2000.0 * std::log10(peak), -1e6, 1e6))) : INT32_MIN;
    if (peakSteps != shownPeak[i]) {
      shownPeak[i] = peakSteps;
      changed = true;
    }
  }
  return changed;
}
