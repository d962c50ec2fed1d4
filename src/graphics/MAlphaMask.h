#pragma once
// An 8-bit coverage image (0 uncovered, 255 covered) held sparsely in
// sectors of 16 x 16 pixels: a sector is one uniform value until a pixel
// written into it differs, then a block of 256 bytes (16 rows of 16).
// Glyph masks also carry the list of their runs of non-zero coverage.
//
// The mask stream: width and height (u32), sector counts (u16, skipped),
// two spare i32, then per sector row by row a u32 kind: 0 with a u32 whose
// low byte is the uniform value, or 1 with 256 coverage bytes; then the
// bytes "MASK". Integers little-endian.

#include "graphics/MBaseBitmap.h"
#include "values/MColor.h"

#include <cstdint>

class MBitmap;
class MNativeRegion;
class MStream;

struct MAlphaMaskSector {
  uint8_t uniform = 0;       // the coverage of all pixels while there is no block
  uint8_t* block = nullptr;  // 256 bytes, or none
};

struct MAlphaMaskRun {
  int32_t row;
  int32_t first;
  int32_t last;  // inclusive
};

struct MAlphaMaskRunList {
  uint32_t capacity = 0;
  MAlphaMaskRun* runs = nullptr;
  int32_t count = 0;
};

class MAlphaMask : public MBaseBitmap {
 public:
  MAlphaMask() noexcept = default;
  ~MAlphaMask() override;

  // Frees everything and makes a mask of that size with every sector
  // uniform 0. Sizes beyond the image limits fail like an allocation
  // ("Out of memory."), leaving the mask empty; a negative one counts as 0.
  void Create(int32_t width, int32_t height);
  // Reads the mask stream. A size beyond the image limits is refused:
  // "Invalid file contents. " + "Invalid alpha mask size." (code 256).
  void Load(MStream& stream);
  void LoadFromMemory(const uint8_t* data, uint32_t size);
  // The bitmap becomes a 32-bit system bitmap of the mask's size in the
  // colour, alpha ((colour alpha + 1) * coverage) >> 8.
  void ToBitmap(MBitmap& target, const MColor& color) const;
  // The region becomes the pixels whose coverage is at least the threshold.
  void CreateRegion(MNativeRegion& region, uint8_t threshold) const;
  // Replaces the run list by the runs of non-zero coverage, row by row.
  void BuildRunList();

  // Coverage of a pixel inside the mask.
  uint8_t GetCoverage(int32_t u, int32_t v) const noexcept {
    const MAlphaMaskSector& s = sectors_[(u >> 4) + sectorsPerRow_ * (v >> 4)];
    return s.block != nullptr ? s.block[((v & 15) << 4) + (u & 15)] : s.uniform;
  }
  // The sector rule: a sector gets its block when a value differs from its
  // uniform coverage; the uniform value itself never changes.
  void SetCoverage(int32_t u, int32_t v, uint8_t coverage);

  int16_t GetSectorsPerRow() const noexcept { return sectorsPerRow_; }
  int16_t GetSectorRows() const noexcept { return sectorRows_; }
  const MAlphaMaskSector* GetSectors() const noexcept { return sectors_; }
  MAlphaMaskSector* GetSectors() noexcept { return sectors_; }
  // Null unless a run list was built.
  const MAlphaMaskRunList* GetRunList() const noexcept { return runList_; }

 private:
  void FreeAll() noexcept;

  MAlphaMaskSector* sectors_ = nullptr;
  int16_t sectorsPerRow_ = 0;
  int16_t sectorRows_ = 0;
  MAlphaMaskRunList* runList_ = nullptr;
};
