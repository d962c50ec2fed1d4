#pragma once
// Merging a received presets tree into a local one: presets and folders the
// local tree lacks (by name, without regard to case) are added, marked with
// the exchange index they came with; nothing local is changed or removed.

#include "foundation/MString.h"

#include <cstdint>

class MXMLItem;

// Merges source's presets and folders into destination; returns how many
// presets were added. Presets and folders need their names ("name",
// "Name"); a missing one throws "Could not find required attribute ({0}).".
int32_t MergePresetTrees(MXMLItem& destination, MXMLItem& source, int32_t index);

// Merges the presets file at sourcePath into the one at destinationPath and
// writes the destination back when something was added; returns the count.
// Either file failing to load throws its MException, and nothing is written.
int32_t MergePresetFiles(const MString& destinationPath, const MString& sourcePath, int32_t index);

// Gives "ExchangeIndex" = value to the "preset" children of folder and,
// recursively, of its "Directory" children (names matched exactly); with
// all false only to those that have none. Returns how many were set.
int32_t SetExchangeIndex(MXMLItem& folder, bool all, const MString& value);
