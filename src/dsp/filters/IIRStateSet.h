#pragma once
// The biquad states kept in step with one filter section, one per data
// variant. A state is created from the section's taps on its first use and
// given new taps whenever the section's change count moves on; its delay
// line survives the tap change, so parameter changes do not reset a filter.
//
// The states live inside the set rather than on the heap: creating one on the
// audio thread allocates nothing.

#include "dsp/filters/MAudioFilters.h"
#include "platform/dsp/biquad.h"

#include <cstdint>
#include <type_traits>

// One state with the change count of the section whose taps it holds.
template <typename State>
class MBiquadPrimitive {
 public:
  // double for the 64-bit variant, float for the others.
  using Sample = std::conditional_t<std::is_same_v<State, vellisant::platform::biquad_64f>, double, float>;

  // Creates the state from the filter's taps (b0, b1, b2, 1, a1, a2) when it
  // does not exist, sets new taps when the filter changed since; then
  // records the filter's change count. An unchanged filter does nothing.
  // Inline: cascades look at every section each block, and find it unchanged.
  void Update(const MAudioFilters::Filter<double>& filter) {
    if (!present_ || stamp_ != filter.changeCount) Renew(filter);
  }
  // Drops the state; the next Update creates it again with an empty delay
  // line. The stamp stays.
  void Release() { present_ = false; }
  // Filters n samples from src into dst (dst may be src). Without a state,
  // which only happens when the section's taps were unusable, the samples
  // pass unchanged. Audio thread.
  void Filter(const Sample* src, Sample* dst, int32_t n);

  // The state, or null until it is created.
  State* Get() { return present_ ? &state_ : nullptr; }
  const State* Get() const { return present_ ? &state_ : nullptr; }
  uint32_t Stamp() const { return stamp_; }

 private:
  void Renew(const MAudioFilters::Filter<double>& filter);

  uint32_t stamp_ = 0xFFFFFFFFu;
  bool present_ = false;
  State state_{};
};

using MBiquadState32f = MBiquadPrimitive<vellisant::platform::biquad_32f>;
using MBiquadState64f = MBiquadPrimitive<vellisant::platform::biquad_64f>;
using MBiquadState64f32f = MBiquadPrimitive<vellisant::platform::biquad_64f_32f>;

struct IIRStateSet {
  MBiquadState32f single;    // 32-bit data, 32-bit taps
  MBiquadState64f wide;      // 64-bit data, 64-bit taps
  MBiquadState64f32f mixed;  // 32-bit data, 64-bit taps
  double words[4] = {0.0, 0.0, 0.0, 0.0};

  // Keeps the 32-bit-data, 64-bit-taps state in step with the filter.
  void Update(const MAudioFilters::Filter<double>& filter) { mixed.Update(filter); }
  // Frees the three states and zeroes the four words; the stamps stay.
  // Inline: loads reset thousands of sets in a row.
  void Release() {
    single.Release();
    wide.Release();
    mixed.Release();
    for (double& w : words) w = 0.0;
  }
};
