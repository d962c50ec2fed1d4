/*
 * Holds the table of modulation protection levels and converts between a position in it and its
 * block size. SetProtectionBlockSize takes the selected position into the field, and
 * FindModulationProtectionChoice leads back from the field to the position, which is unambiguous
 * because no block size occurs twice in the table.
 */
#include "adapter/MModulationProtection.h"

#include "foundation/MStringFormatter.h"

const MModulationProtectionChoice kModulationProtectionChoices[kModulationProtectionChoiceCount] = {
    {"Minimal protection", "Minimal quality, minimal CPU hit.", 2048},
    {"Normal protection", "Normal quality, average CPU hit, usually good enough.", 256},
    {"High protection", "High quality, higher CPU hit.", 32},
    {"Very high protection", "Very high quality, very high CPU hit, artifacts very rare.", 8},
    {"Extreme protection", "Maximum quality, extreme CPU hit, artifacts caused only by digital audio limitations.", 1},
};

MString GetModulationProtectionText(int32_t position) {
  if (position < 0 || position >= kModulationProtectionChoiceCount) return MString();
  const MModulationProtectionChoice& choice = kModulationProtectionChoices[position];
  return MStringFormatter::Create("<p><b>{0}</b><p>{1}")
      .AddArgument(choice.name)
      .AddArgument(choice.description)
      .GetResult();
}

int32_t FindModulationProtectionChoice(int32_t maxLFOBlockSize) noexcept {
  for (int32_t i = 0; i < kModulationProtectionChoiceCount; ++i) {
    // Only an exact match counts: 256 gives position 1, while 100 lies between two choices and
    // gives -1.
    if (kModulationProtectionChoices[i].maxLFOBlockSize == maxLFOBlockSize) return i;
  }
  return -1;
}

void SetProtectionBlockSize(int32_t& maxLFOBlockSize, int32_t selectedPosition) noexcept {
  if (selectedPosition < 0 || selectedPosition >= kModulationProtectionChoiceCount) return;
  maxLFOBlockSize = kModulationProtectionChoices[selectedPosition].maxLFOBlockSize;
}
