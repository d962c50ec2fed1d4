/*
 * Builds one new preset out of several: Mix settles on a source folder, gathers its presets,
 * unpacks a random one into the result and has MixRandomly work further ones into it. MixFromFile
 * only puts a file read in front of that. The draws advance one shared random state, so the number
 * and order of Draw calls are part of the outcome.
 */
#include "presets/MPresetMixer.h"

#include "foundation/threads/MRandom.h"
#include "presets/MPresetPacking.h"
#include "presets/MPresetStore.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <cmath>

namespace {

// The exponent is the decimal 0.3333, not one third: 27 candidates give 2.
constexpr double kSingleExponent = 0.3333;

}  // namespace

uint32_t MPresetMixer::Draw() { return MRandom::NextState() >> 16; }

int32_t MPresetMixer::GetMixCount(int32_t candidates, bool multi) {
  if (multi) return std::clamp(candidates / 2, 1, 8);
  // The cast drops the fraction: 8 candidates give just under 2 and so 1, while 9 give about 2.08
  // and so 2.
  const int32_t k = int32_t(std::pow(double(candidates), kSingleExponent));
  return std::clamp(k, 1, 5);
}

bool MPresetMixer::Mix(MXMLItem& root, MXMLItem& result, int32_t* mixed) {
  if (mixed != nullptr) *mixed = 0;
  MXMLItem* source = &root;
  bool multi = false;
  MXMLItem* single = root.FindSubItemByAttribute("Directory", "Name", "Randomizer");
  if (single != nullptr) {
    source = single;
    // This draw is spent even when there is no "Randomizer Multi" folder to switch to; the single
    // folder then stays the source.
    if ((Draw() & 1) != 0) {
      if (MXMLItem* several = root.FindSubItemByAttribute("Directory", "Name", "Randomizer Multi")) {
        source = several;
        multi = true;
      }
    }
  } else if (MXMLItem* several = root.FindSubItemByAttribute("Directory", "Name", "Randomizer Multi")) {
    source = several;
    multi = true;
  }

  MPresetItemList candidates;
  CollectPresetItems(*source, candidates);
  int32_t n = candidates.GetCount();
  if (n < 2) return false;
  const int32_t k = GetMixCount(n, multi);

  int32_t pick = int32_t(Draw() % uint32_t(n));
  UnpackPreset(*candidates[pick], result);
  candidates.RemoveAt(pick);
  --n;
  // k is at most half the original count, so n is at least 1 at each modulo below: 2 candidates
  // give k = 1, and the only round draws from the 1 left. Removing each pick keeps a preset from
  // being mixed in twice.
  for (int32_t round = 0; round < k; ++round) {
    pick = int32_t(Draw() % uint32_t(n));
    MXMLItem other{MString()};
    UnpackPreset(*candidates[pick], other);
    candidates.RemoveAt(pick);
    --n;
    result.MixRandomly(other, true);
  }
  result.GetOrAddSubItem("ActivePreset")->SetAttribute("Edit", "1");
  if (mixed != nullptr) *mixed = k + 1;
  return true;
}

bool MPresetMixer::MixFromFile(const MString& path, const MString& rootName, MXMLItem& result, int32_t* mixed) {
  if (mixed != nullptr) *mixed = 0;
  MXMLItem root(rootName);
  if (MPresetStore::Read(path, root) != MPresetStore::ReadResult::kLoaded) return false;
  return Mix(root, result, mixed);
}
