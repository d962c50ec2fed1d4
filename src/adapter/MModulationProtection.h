#pragma once
// The modulation protection choices of the settings window: each limits
// the length of the blocks in which the adapter runs its modulation
// (the adapter's MaxLFOBlockSize, in samples).
//
// Threads: GUI thread.

#include "foundation/MString.h"

#include <cstdint>

struct MModulationProtectionChoice {
  const char* name;
  const char* description;
  int32_t maxLFOBlockSize;
};

inline constexpr int32_t kModulationProtectionChoiceCount = 5;
extern const MModulationProtectionChoice kModulationProtectionChoices[kModulationProtectionChoiceCount];

// The choice's text in the window: "<p><b>{0}</b><p>{1}" with its name and
// description; empty outside the table.
MString GetModulationProtectionText(int32_t position);
// The position of the choice whose block size equals the field (the one
// shown selected), or -1 when none does.
int32_t FindModulationProtectionChoice(int32_t maxLFOBlockSize) noexcept;
// The settings window's handler: the block size of the selected position
// into the field; a position outside the table (nothing selected) leaves
// the field as it is.
void SetProtectionBlockSize(int32_t& maxLFOBlockSize, int32_t selectedPosition) noexcept;
