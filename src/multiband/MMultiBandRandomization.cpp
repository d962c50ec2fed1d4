// The multiband layer's randomisers: random results keep the band structure
// (limits ascending, gains and panoramas neutral) and modulation of band
// parameters gets ranges that keep neighbouring limits apart.

#include "adapter/MAllPluginLocks.h"
#include "foundation/MException.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "foundation/threads/MRandom.h"
#include "multiband/MAudioEffectPluginToAudioPluginMultiBandAdapter.h"
#include "plugin/MLockOrder.h"
#include "plugin/MPluginEditorView.h"

#include <algorithm>
#include <vector>

namespace {

// One draw of the shared generator: the advanced state's upper half.
uint32_t Draw() noexcept { return MRandom::NextState() >> 16; }
// A value in 0 .. 1.
double Uniform() noexcept { return double(Draw() & 0x7FFFu) / 32767.0; }

}  // namespace

// One draw in six restores the modulators' targets, one in six randomises the modulators, and the
// other four hand over to RandomizeBandParameters. GenerateRandomSettingsSmart calls this with its
// MAllPluginLocks held and RandomizeBandParameters takes them again, so those locks have to nest
// on one thread.
void MAudioEffectPluginToAudioPluginMultiBandAdapter::GenerateRandomModulation() {
  const uint32_t k = Draw() % 6;
  if (k == 0) {
    RestoreModulatorTargets();
  } else if (k == 1) {
    RandomizeModulators();
  } else {
    // An odd a allows kinds 0 to 3, an even one only 0 and 1, so the band limits (kinds 0 and 1)
    // come up three times in four and gains and panoramas one time in eight each.
    const uint32_t a = Draw();
    const uint32_t c = Draw();
    RandomizeBandParameters(int32_t((a & 1) != 0 ? (c & 3) : (c & 1)));
  }
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::GenerateRandomSettings(double amount) {
  MAllPluginLocks locks(*this);
  MAudioEffectPluginToAudioPluginAdapter::GenerateRandomSettings(amount);
  const int32_t count = std::clamp(bands_.GetBandCount(), 1, kMaxBands);
  std::vector<double> values;
  // Only the count - 1 limits in use are sorted: 0.7, 0.2, 0.5 go back as 0.2, 0.5, 0.7. With one
  // band both loops do nothing.
  for (int32_t i = 0; i < count - 1; ++i) values.push_back(bands_.limits[i].asFloat.value.Load());
  std::sort(values.begin(), values.end());
  for (int32_t i = 0; i < count - 1; ++i) bands_.limits[i].asFloat.value = values[size_t(i)];
  for (int32_t b = 0; b < count; ++b) {
    bands_.gains[b].asFloat.value = 0.0;
    bands_.pans[b].asFloat.value = 0.0;
  }
  // The records were written directly, so the band set is told once, after the last of them.
  bands_.OnGlobalChange(false);
}

int32_t MAudioEffectPluginToAudioPluginMultiBandAdapter::GenerateRandomSettingsSmart() {
  MAllPluginLocks locks(*this);
  const int32_t count = std::clamp(bands_.GetBandCount(), 1, kMaxBands);
  for (int32_t b = 0; b < count; ++b) {
    // The mixing presets belong to the band's panel, which the editor makes.
    MAudioEffectPlugin* effect = bandEffects_[b];
    // A band without a panel or an effect keeps its settings.
    if (bandPanels_[b] == nullptr || effect == nullptr) continue;
    const int32_t n = editorContents_ != nullptr ? editorContents_->MixBandPresets(b) : 0;
    // Testing n < 2 first also keeps the modulo from dividing by zero when there is no editor.
    // With four presets, one draw in four still randomises everything.
    if (n < 2 || Draw() % uint32_t(n) == 0) {
      effect->RandomizeParameters(1.0);
    } else {
      // The mix stays; its shapes are new.
      effect->RandomizeSpecialParameters();
      effect->RandomizeGroupsFromPresets();
    }
  }
  GenerateRandomModulation();
  bands_.OnGlobalChange(false);
  InitProcessing();
  restartInterpolation = true;
  return 0x10000;
}

// Kinds 0 and 1 spread the band limits over the modulators, 2 the gains, 3 the panoramas; each
// parameter becomes the target of exactly one modulator.
void MAudioEffectPluginToAudioPluginMultiBandAdapter::RandomizeBandParameters(int32_t kind) {
  if (kind < 0 || kind > 3) return;
  {
    MAllPluginLocks locks(*this);
    RestoreModulatorTargets();
    const int32_t bandCount = std::clamp(bands_.GetBandCount(), 1, kMaxBands);
    const char* prefix = kind <= 1 ? "Band limit " : (kind == 2 ? "Band gain " : "Band panorama ");
    const int32_t count = kind <= 1 ? bandCount - 1 : bandCount;
    // With one band there is no limit to move: kinds 0 and 1 end here, with the targets already
    // restored.
    if (count < 1) return;

    std::vector<int32_t> candidates;
    for (int32_t p = 1; p <= count; ++p) candidates.push_back(p);

    // Boundaries of the limit intervals, one per band, ascending.
    std::vector<double> bounds;
    if (bandCount == 2) {
      const double u = Uniform() - 0.5;
      // u * u lies in 0 .. 0.25, so d lies in 0.25 .. 0.375 and the single limit's interval is
      // centred on 0.5.
      const double d = (u * u + 0.5) * 0.5;
      bounds = {d, 1.0 - d};
    } else {
      const double step = 1.0 / (bandCount + 1);
      for (int32_t i = 1; i <= bandCount; ++i) {
        // The offset is at most a quarter of the step, so boundaries can't cross: four bands give
        // a step of 0.2 and a first boundary in 0.2 .. 0.25.
        const double u = Uniform() - 0.5;
        bounds.push_back(u * u * step + i * step);
      }
      std::sort(bounds.begin(), bounds.end());
    }
    // 0.3 to 1.0 in tenths; gains get half of that.
    double depth = double(Draw() & 7u) * 0.1 + 0.3;
    if (kind == 2) depth *= 0.5;

    for (int32_t m = 0; m < kModulatorCount && !candidates.empty(); ++m) {
      MAdapterLFO& modulator = modulators[m];
      OnRandomizeModulator(modulator);
      MOrderedLockGuard guard(GetModulatorsGlobalLock(), MLockLevel::Modulators);
      modulator.KeepFirstTargetOnly();
      if (modulator.GetTargetCount() == 0) modulator.AddTarget(new MLFOParameter());
      const int32_t left = int32_t(candidates.size());
      // At least one parameter each, and the last modulator takes all that remain. If they run out
      // sooner, the later modulators are left untouched.
      const int32_t taken = m < kModulatorCount - 1 ? int32_t(Draw() % uint32_t(left)) + 1 : left;
      for (int32_t j = 0; j < taken; ++j) {
        if (j >= 1) {
          auto* added = new MLFOParameter();
          added->valueBackup = -1.0;
          modulator.AddTarget(added);
        }
        MLFOParameter& target = modulator.GetTarget(j);
        const size_t pick = Draw() % candidates.size();
        const int32_t p = candidates[pick];
        candidates.erase(candidates.begin() + std::ptrdiff_t(pick));
        // Parameter names count from 1, as p does. A name not found leaves a target with a
        // negative index, an empty name and a backup of -1.
        const int32_t index = FindParameterByExactName(MString(prefix) + IntegerToString(p));
        target.index = index;
        target.name = index >= 0 ? GetParameterID(index) : MString();
        target.valueBackup = index >= 0 ? GetParameter(index) : -1.0;
        target.invert = j == 0 ? 0 : uint8_t(Draw() & 1u);
        target.enabled = 1;
        if (kind == 0) {
          target.rangeMode = uint32_t(MAdapterRangeMode::Interval);
          // Limit p stays between boundaries p - 1 and p, so neighbouring intervals share only an
          // end point. The last p is bandCount - 1, the last index of bounds.
          target.value.asFloat.value = bounds[size_t(p - 1)];
          target.maxValue.asFloat.value = bounds[size_t(p)];
        } else if (kind == 1) {
          target.rangeMode = uint32_t(MAdapterRangeMode::Interval);
          const uint32_t r1 = Draw();
          // The start is drawn from the boundaries below index p, the end from index p up, so
          // start stays below end, though neighbouring intervals may overlap. With count 3 and p
          // 1, r2 is 0 or 1 and the end is bounds[1] or bounds[2].
          const uint32_t r2 = p < count ? Draw() % uint32_t(count - p) : 0;
          target.value.asFloat.value = bounds[size_t(r1 % uint32_t(p))];
          target.maxValue.asFloat.value = bounds[size_t(r2) + size_t(p)];
        } else {
          target.rangeMode = uint32_t(MAdapterRangeMode::FullRange);
          target.value.asFloat.value = 0.5;
          target.range.asFloat.value = depth;
        }
      }
      modulator.enabledRecord.asBool.state = 1;
      modulator.appliedEnabled = 1;
      modulator.restoreWhenDisabled = 1;
      for (int32_t j = 0; j < modulator.GetTargetCount(); ++j) {
        MLFOParameter& target = modulator.GetTarget(j);
        if (target.index >= 0) target.valueBackup = GetParameter(target.index);
      }
    }
    restartInterpolation = true;
  }
  // Outside the block above, so this function's locks are released before the editor updates.
  if (GetEditor() != nullptr) GetEditor()->Update();
}
