#pragma once
// The icon and the font that folders choose for themselves in the file
// browser: a PNG named ".directoryicon" in the folder or a folder above it,
// and the root attribute "font" of an XML file ".dirsettings" in the folder.
// Both files come from wherever the user browses, so they are read only as
// small regular files and never from above the browser's root folder.

#include "foundation/MString.h"

#include <cstdint>

class MBitmap;

inline constexpr int64_t kMaxPathIconFileSize = 256 * 1024;
inline constexpr int32_t kMaxPathIconSide = 256;
inline constexpr int64_t kMaxDirectorySettingsFileSize = 64 * 1024;

// Fills icon with the ".directoryicon" of the nearest folder from `path` up
// to `root`, the folder itself first; files get none. A root that is empty
// or "/" means the whole file system, and then only the folder itself is
// read. Missing, oversized, non-regular or undecodable candidates are
// skipped. The bitmap is left unchanged when nothing is found. `size` is the
// size the caller shows (all pass 16); the image keeps its own size.
void LoadPathIcon(const MString& path, MBitmap& icon, int32_t size, const MString& root);

// The MStdFont value that the ".dirsettings" of the folder names (0 for an
// unknown name), or -1 when the folder, the file or the attribute is missing
// or the file cannot be read.
int32_t ReadDirectorySettingsFont(const MString& folder);
