/*
 * Carries a filter section's coefficients into the platform's biquad states and runs samples
 * through them. Update in the header calls Renew only when a state is absent or its stamp is out
 * of date; Renew then creates the state or replaces its taps. Filter uses whatever state exists at
 * that moment, so Update has to come first.
 */
#include "dsp/filters/IIRStateSet.h"

#include "platform/dsp/vector_ops.h"

namespace {

namespace platform = vellisant::platform;

// The fourth tap, a0, is 1 because the section's coefficients are already divided by it.
void Taps(const MAudioFilters::Filter<double>& f, double taps[6]) {
  taps[0] = f.b0;
  taps[1] = f.b1;
  taps[2] = f.b2;
  taps[3] = 1.0;
  taps[4] = f.a1();
  taps[5] = f.a2();
}

// Overload for the one state with 32-bit taps; the other states take the doubles through the
// template below.
bool Load(platform::biquad_32f* s, const double taps[6], bool create) {
  float t[6];
  for (int i = 0; i < 6; ++i) t[i] = static_cast<float>(taps[i]);
  return create ? platform::biquad_init(s, t) : platform::biquad_set_taps(s, t);
}

template <typename State>
bool Load(State* s, const double taps[6], bool create) {
  return create ? platform::biquad_init(s, taps) : platform::biquad_set_taps(s, taps);
}

}  // namespace

template <typename State>
void MBiquadPrimitive<State>::Renew(const MAudioFilters::Filter<double>& filter) {
  double taps[6];
  Taps(filter, taps);
  if (!present_) {
    // A state that cannot be made stays absent and is tried again next time.
    present_ = Load(&state_, taps, true);
  } else {
    Load(&state_, taps, false);
  }
  // Recorded even if creation failed: Update also tests present_, so the retry still happens.
  stamp_ = filter.changeCount;
}

template <typename State>
void MBiquadPrimitive<State>::Filter(const Sample* src, Sample* dst, int32_t n) {
  if (present_) {
    platform::biquad_filter(&state_, src, dst, n);
  } else if constexpr (std::is_same_v<Sample, double>) {
    platform::move_f64(dst, src, n);
  } else {
    platform::move_f32(dst, src, n);
  }
}

// The member templates are defined in this source file, so another state type needs its own
// instantiation here to link.
template class MBiquadPrimitive<platform::biquad_32f>;
template class MBiquadPrimitive<platform::biquad_64f>;
template class MBiquadPrimitive<platform::biquad_64f_32f>;
