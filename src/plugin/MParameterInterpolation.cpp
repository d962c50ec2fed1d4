/*
 * Turns jumps of parameter values between blocks into stepped linear ramps. Prepare compares the
 * current values with those remembered and starts the ramps; if it answers true, Process advances
 * them between sub-blocks and Finish ends them and remembers the targets for the next block. The
 * records carry this state from call to call.
 */
#include "plugin/MParameterInterpolation.h"

#include <cmath>

#include "foundation/MException.h"

void MParameterInterpolation::Clear() {
  records_.Clear();
  interpolated_.Clear();
}

void MParameterInterpolation::Add(int32_t block, int32_t local, bool interpolated) {
  Record record;
  record.block = block;
  record.local = local;
  record.interpolated = interpolated;
  const int32_t index = records_.Add(record);
  if (interpolated) {
    try {
      interpolated_.Add(index);
    } catch (...) {
      // Takes the record back when the index list cannot grow, so no interpolated record is left
      // out of that list.
      records_.RemoveAt(index);
      throw;
    }
  }
}

bool MParameterInterpolation::Prepare(Target& target, int32_t n) noexcept {
  return CallGuarded("MAudioPlugin::InterpolationPrepare", false, [&] {
    if (restart_) {
      restart_ = false;
      for (int32_t index : interpolated_) {
        Record& r = records_[index];
        r.previous = target.GetValue(r.block, r.local);
      }
      return false;
    }
    bool any = false;
    for (int32_t index : interpolated_) {
      Record& r = records_[index];
      r.target = target.GetValue(r.block, r.local);
      r.ramping = std::fabs(r.target - r.previous) > kThreshold;
      any = any || r.ramping;
    }
    // The previous values stay as they are here, so small changes add up: steps of 0.000004 pass
    // the threshold at the third block.
    if (!any || n < 2) return false;
    for (int32_t index : interpolated_) {
      Record& r = records_[index];
      if (!r.ramping) {
        r.previous = r.target;
        continue;
      }
      // From 0.2 to 0.6 over 400 samples the increment is 0.001. Sub-blocks of 100 then run at
      // 0.2, 0.3, 0.4 and 0.5, and Finish writes 0.6.
      r.increment = (r.target - r.previous) / n;
      r.current = r.previous;
      target.SetModulated(r.block, r.local, true);
      target.SetValue(r.block, r.local, r.current);
    }
    target.UpdateEffectParameters();
    return true;
  });
}

void MParameterInterpolation::Process(Target& target, int32_t m) noexcept {
  CallGuarded("MAudioPlugin::InterpolationProcess", [&] {
    for (int32_t index : interpolated_) {
      Record& r = records_[index];
      if (!r.ramping) continue;
      r.current += m * r.increment;
      target.SetValue(r.block, r.local, r.current);
    }
    target.UpdateEffectParameters();
  });
}

void MParameterInterpolation::Finish(Target& target) noexcept {
  CallGuarded("MAudioPlugin::InterpolationFinish", [&] {
    for (int32_t index : interpolated_) {
      Record& r = records_[index];
      r.previous = r.target;
      if (!r.ramping) continue;
      target.SetModulated(r.block, r.local, false);
      // Writes the target itself, so rounding gathered in current does not remain.
      target.SetValue(r.block, r.local, r.target);
    }
    target.UpdateEffectParameters();
  });
}
