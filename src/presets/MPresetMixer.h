#pragma once
// New settings by crossbreeding presets: a few presets drawn from the
// top-level "Randomizer" or "Randomizer Multi" folder (every preset of the
// file when there is neither) are merged into one element with random
// choices. Every draw comes from the framework's shared random state
// (MRandom), which the crossbreeding itself draws from too.

#include "foundation/MString.h"

#include <cstdint>

class MXMLItem;

class MPresetMixer {
 public:
  // One draw: the advanced state >> 16, 0 to 65535.
  static uint32_t Draw();

  // How many presets are mixed into the first one, from the number of
  // candidates: n / 2 (multi) or the integer part of n^0.3333, clamped to
  // 1-8 (multi) or 1-5.
  static int32_t GetMixCount(int32_t candidates, bool multi);

  // Mixes presets of a presets tree into result (unpacked, plain, with the
  // child "ActivePreset" having "Edit" = "1"); false, with no change and no
  // draw beyond the folder choice, when fewer than two candidates exist.
  // A damaged packed candidate throws its decoder's MException. `mixed`,
  // when given, receives how many presets went into the result (0 when
  // none did).
  static bool Mix(MXMLItem& root, MXMLItem& result, int32_t* mixed = nullptr);

  // The same for the presets file at path (read into a root named
  // rootName); false as well when the file cannot be read.
  static bool MixFromFile(const MString& path, const MString& rootName, MXMLItem& result, int32_t* mixed = nullptr);
};
