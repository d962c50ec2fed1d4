/*
 * Stores coverage per 16 x 16 sector and converts it to and from streams, bitmaps, native regions
 * and run lists. Create sizes the sector table and must come before pixel access; Load calls it
 * once the stream's size has passed the check. Writers go through SetCoverage or fill sectors
 * directly, and the conversions read through GetCoverage, so they never see whether a sector has a
 * block. The mask owns the table, the blocks and the run list, and FreeAll releases them together.
 */
#include "graphics/MAlphaMask.h"

#include "foundation/MException.h"
#include "foundation/MList.h"
#include "foundation/MTranslationTable.h"
#include "graphics/MBitmap.h"
#include "graphics/native/MNativeObject.h"
#include "streams/MMemoryStream.h"
#include "streams/MStream.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

[[noreturn]] void ThrowInvalidContents(const char* message) {
  throw MException(TranslateText(MString("Invalid file contents. ")) + TranslateText(MString(message)),
                   MException::CodeDataReadWrite);
}

// A short read counts as a failure, so callers never go on with a partly filled buffer.
void ReadChecked(MStream& stream, void* buffer, int32_t count) {
  if (stream.Read(static_cast<uint8_t*>(buffer), count) != count) ThrowStreamReadError();
}

uint32_t ReadU32(MStream& stream) {
  uint8_t b[4];
  ReadChecked(stream, b, 4);
  // Built byte by byte, the value does not depend on the machine's byte order: 02 01 00 00 gives 2
  // + 256 = 258.
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// The caller owns the block and must release it with std::free, as FreeAll does.
uint8_t* NewBlock(uint8_t fill) {
  auto* block = static_cast<uint8_t*>(std::malloc(256));
  if (block == nullptr) ThrowOutOfMemory();
  std::memset(block, fill, 256);
  return block;
}

// Run arrays grow to 1, 2, then the next power of two at or above the count.
uint32_t RunCapacityFor(uint32_t count) noexcept {
  if (count <= 2) return count;
  // Three runs give 4 and five give 8, so adding runs one at a time reallocates seldom.
  uint32_t capacity = 4;
  while (capacity < count) capacity <<= 1;
  return capacity;
}

}  // namespace

MAlphaMask::~MAlphaMask() { FreeAll(); }

void MAlphaMask::FreeAll() noexcept {
  if (sectors_ != nullptr) {
    // The table's length is known only from these two fields, so they are reset after the blocks
    // are freed.
    const int32_t count = int32_t{sectorsPerRow_} * sectorRows_;
    for (int32_t i = 0; i < count; ++i) std::free(sectors_[i].block);
    std::free(sectors_);
    sectors_ = nullptr;
  }
  if (runList_ != nullptr) {
    std::free(runList_->runs);
    delete runList_;
    runList_ = nullptr;
  }
  sectorsPerRow_ = sectorRows_ = 0;
  width_ = height_ = 0;
  clip_ = MRect::Empty();
}

void MAlphaMask::Create(int32_t width, int32_t height) {
  FreeAll();
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  if (!IsSizeAllowed(width, height)) ThrowOutOfMemory();
  // Rounds up so that a partly used sector counts: width 17 gives 2. The side limit of 16384 gives
  // 1024, which fits the int16_t fields.
  const int32_t perRow = (width + 15) >> 4;
  const int32_t rows = (height + 15) >> 4;
  const size_t count = static_cast<size_t>(perRow) * static_cast<size_t>(rows);
  if (count > 0) {
    // Zeroed memory makes each sector uniform 0 without a block. The size fields are still 0 here,
    // so a failed allocation leaves a consistent empty mask.
    sectors_ = static_cast<MAlphaMaskSector*>(std::calloc(count, sizeof(MAlphaMaskSector)));
    if (sectors_ == nullptr) ThrowOutOfMemory();
  }
  sectorsPerRow_ = static_cast<int16_t>(perRow);
  sectorRows_ = static_cast<int16_t>(rows);
  width_ = width;
  height_ = height;
  clip_ = {0, 0, width - 1, height - 1};
}

void MAlphaMask::SetCoverage(int32_t u, int32_t v, uint8_t coverage) {
  // Pixel (35, 20) lies in sector column 2, row 1, at byte (4 << 4) + 3 = 67 of its block. There
  // is no range check: the pixel must be inside the mask.
  MAlphaMaskSector& s = sectors_[(u >> 4) + sectorsPerRow_ * (v >> 4)];
  if (s.block == nullptr) {
    if (coverage == s.uniform) return;
    // Filling with the uniform value keeps the coverage of the sector's other 255 pixels.
    s.block = NewBlock(s.uniform);
  }
  s.block[((v & 15) << 4) + (u & 15)] = coverage;
}

void MAlphaMask::Load(MStream& stream) {
  const uint32_t width = ReadU32(stream);
  const uint32_t height = ReadU32(stream);
  uint8_t skipped[12];
  ReadChecked(stream, skipped, 4);  // the sector counts
  ReadChecked(stream, skipped, 8);  // two spare integers
  // The unsigned values widen to 64 bits, so a huge one is refused as too large instead of turning
  // negative.
  if (!IsSizeAllowed(width, height)) {
    FreeAll();
    ThrowInvalidContents("Invalid alpha mask size.");
  }
  Create(static_cast<int32_t>(width), static_cast<int32_t>(height));
  // The number of sectors to read follows from the checked size, not from the counts skipped
  // above.
  const int32_t count = int32_t{sectorsPerRow_} * sectorRows_;
  for (int32_t i = 0; i < count; ++i) {
    MAlphaMaskSector& s = sectors_[i];
    const uint32_t kind = ReadU32(stream);
    if (kind == 0) {
      s.uniform = static_cast<uint8_t>(ReadU32(stream));
    } else if (kind == 1) {
      // The block is attached before it is read, so FreeAll still finds it if the read throws.
      s.block = NewBlock(s.uniform);
      ReadChecked(stream, s.block, 256);
    } else {
      ThrowInvalidContents("Invalid sector state.");
    }
  }
  uint8_t terminator[4];
  ReadChecked(stream, terminator, 4);
  if (std::memcmp(terminator, "MASK", 4) != 0) ThrowInvalidContents("No alpha mask terminator found.");
}

void MAlphaMask::LoadFromMemory(const uint8_t* data, uint32_t size) {
  // The stream takes a signed size, which a larger value would not fit.
  if (size > static_cast<uint32_t>(INT32_MAX)) ThrowStreamReadError();
  MMemoryStream stream;
  // The stream only reads the block.
  stream.AttachBuffer(const_cast<uint8_t*>(data), static_cast<int32_t>(size));
  Load(stream);
}

void MAlphaMask::ToBitmap(MBitmap& target, const MColor& color) const {
  target.Create({width_, height_}, true);
  MColor* pixels = target.GetPixels();
  // A mask without pixels leaves the bitmap empty, and there is nothing to write.
  if (pixels == nullptr) return;
  for (int32_t v = 0; v < height_; ++v) {
    for (int32_t u = 0; u < width_; ++u) {
      MColor& p = pixels[static_cast<size_t>(v) * static_cast<size_t>(width_) + static_cast<size_t>(u)];
      p = color;
      // The added 1 lets an opaque colour pass coverage on exactly: (256 * 200) >> 8 = 200.
      p.alpha = static_cast<uint8_t>(((color.alpha + 1u) * GetCoverage(u, v)) >> 8);
    }
  }
}

void MAlphaMask::CreateRegion(MNativeRegion& region, uint8_t threshold) const {
  // The mask's rectangle with every pixel below the threshold taken out,
  // built as one rectangle per row run of the pixels that stay.
  std::vector<MRect> rects;
  for (int32_t v = 0; v < height_; ++v) {
    int32_t u = 0;
    while (u < width_) {
      while (u < width_ && GetCoverage(u, v) < threshold) ++u;
      const int32_t first = u;
      while (u < width_ && GetCoverage(u, v) >= threshold) ++u;
      // Edges are inclusive: coverages 0, 9, 9, 0 at threshold 5 give columns 1 to 2. Threshold 0
      // keeps whole rows.
      if (u > first) rects.push_back({first, v, u - 1, v});
    }
  }
  region.SetRectangles(rects.data(), static_cast<int32_t>(rects.size()));
}

void MAlphaMask::BuildRunList() {
  if (runList_ != nullptr) {
    std::free(runList_->runs);
    delete runList_;
    runList_ = nullptr;
  }
  auto* list = new MAlphaMaskRunList;
  // The list is attached while still empty, so the mask can free it if growing it throws.
  runList_ = list;
  for (int32_t v = 0; v < height_; ++v) {
    int32_t u = 0;
    while (u < width_) {
      while (u < width_ && GetCoverage(u, v) == 0) ++u;
      const int32_t first = u;
      while (u < width_ && GetCoverage(u, v) != 0) ++u;
      // The rest of the row was uncovered, so there is no run to add.
      if (u == first) continue;
      const uint32_t needed = static_cast<uint32_t>(list->count) + 1;
      if (needed > list->capacity) {
        const uint32_t capacity = RunCapacityFor(needed);
        auto* runs = static_cast<MAlphaMaskRun*>(std::realloc(list->runs, capacity * sizeof(MAlphaMaskRun)));
        if (runs == nullptr) ThrowOutOfMemory();
        // Stored only after the null test: a failed realloc leaves the old array valid and still
        // owned by the list.
        list->runs = runs;
        list->capacity = capacity;
      }
      list->runs[list->count++] = {v, first, u - 1};
    }
  }
}

void MBitmap::GetAlphaMask(MAlphaMask& mask) const {
  mask.Create(width_, height_);
  for (int32_t y = 0; y < height_; ++y) {
    // Sectors start at uniform 0, so fully transparent ones stay without a block, while fully
    // opaque ones get a block of 255s.
    for (int32_t x = 0; x < width_; ++x) mask.SetCoverage(x, y, GetColorAt(x, y).alpha);
  }
}
