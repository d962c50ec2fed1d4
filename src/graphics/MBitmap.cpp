/*
 * Manages the memory behind a bitmap and copies pixels between its own store, system bitmaps and
 * icons. The pixels live either in malloc memory or in the system bitmap, and pixelsInSysBitmap_
 * records which, so that Destroy frees them once. The creating and copying methods call Destroy
 * first or as soon as the new pixels are read, then set the size and finally the clip through
 * SetWholeClip. A separate system bitmap or the alpha system bitmap is a snapshot that later pixel
 * changes do not reach.
 */
#include "graphics/MBitmap.h"

#include "foundation/MException.h"
#include "foundation/MList.h"
#include "foundation/MTranslationTable.h"
#include "graphics/raster/BlockClip.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform = vellisant::platform;

// 256 palette entries and where the index bytes are: in the system bitmap,
// or right behind the block (copies).
struct MBitmap::PaletteBlock {
  // The index bytes are never freed through the pointer: they go with the system bitmap or with
  // this block's own allocation.
  MColor palette[256];
  uint8_t* indices;
};

namespace {

[[noreturn]] void ThrowDirectAccess() {
  throw MException(TranslateText(MString("Could not create system bitmap with direct access.")), 0);
}

// The memory must be released with std::free, as Destroy does.
void* AllocateOrThrow(size_t bytes) {
  void* block = std::malloc(bytes);
  if (block == nullptr) ThrowOutOfMemory();
  return block;
}

size_t PixelCount(int32_t width, int32_t height) noexcept {
  return static_cast<size_t>(width) * static_cast<size_t>(height);
}

}  // namespace

MBitmap EqualizerPointBitmaps[6];

namespace {

constexpr MColor EqualizerPointColor(uint8_t hue, uint8_t value) noexcept {
  MColor c{0, 0, 0, 255};
  c.SetHSV(hue, 100, value);
  return c;
}

}  // namespace

// Hues rise in steps of about 32 while the value alternates between 120 and 60; the last two
// entries repeat the first two.
const MColor EqualizerPointColors[10] = {EqualizerPointColor(0, 120),   EqualizerPointColor(31, 60),
                                         EqualizerPointColor(63, 120),  EqualizerPointColor(95, 60),
                                         EqualizerPointColor(127, 120), EqualizerPointColor(159, 60),
                                         EqualizerPointColor(191, 120), EqualizerPointColor(223, 60),
                                         EqualizerPointColor(0, 120),   EqualizerPointColor(31, 60)};

MBitmap::MBitmap(MVector2DT<int32_t> size, bool system) { Create(size, system); }

MBitmap::~MBitmap() { Destroy(); }

// Reads width_ and height_, so callers set those first. The system bitmap, when there is one, is
// opened to its own full size.
void MBitmap::SetWholeClip() noexcept {
  clip_ = {0, 0, width_ - 1, height_ - 1};
  if (sysBitmap_ != nullptr) sysBitmap_->SetClipRect({0, 0, sysBitmap_->GetWidth() - 1, sysBitmap_->GetHeight() - 1});
}

void MBitmap::Create(MVector2DT<int32_t> size, bool system) {
  // On this return the old pixels and the clip rectangle also stay as they were.
  if (width_ == size.x && height_ == size.y && !palettised_) return;
  Destroy();
  if (size.x < 1 || size.y < 1) return;
  if (!IsSizeAllowed(size.x, size.y)) ThrowOutOfMemory();
  if (system) {
    platform::native_bitmap* native = platform::create_dib_section(size.x, size.y, 32, nullptr);
    if (native == nullptr) ThrowDirectAccess();
    sysBitmap_ = new MSysBitmap(native, true);
    // pixels_ only borrows the system bitmap's memory here; the flag below keeps Destroy from
    // passing it to std::free.
    pixels_ = reinterpret_cast<MColor*>(native->bits);
    pixelsInSysBitmap_ = true;
  } else {
    pixels_ = static_cast<MColor*>(AllocateOrThrow(PixelCount(size.x, size.y) * sizeof(MColor)));
  }
  // The size is set after everything that can throw for lack of memory or a native bitmap, so a
  // bitmap with a width has its pixels.
  width_ = size.x;
  height_ = size.y;
  SetWholeClip();
}

// palette256 must hold 256 entries and lie outside this bitmap's own palette, which Destroy frees
// before the entries are read.
void MBitmap::CreatePalettised(MVector2DT<int32_t> size, const MColor* palette256) {
  // A bitmap already palettised at this size keeps its old palette, and palette256 is not applied.
  if (width_ == size.x && height_ == size.y && palettised_) return;
  Destroy();
  if (size.x < 1 || size.y < 1) return;
  if (!IsSizeAllowed(size.x, size.y)) ThrowOutOfMemory();
  // Allocated before the native bitmap, so a failure there has only this block to give back.
  auto* block = static_cast<PaletteBlock*>(AllocateOrThrow(sizeof(PaletteBlock)));
  uint32_t nativePalette[256];
  std::memcpy(nativePalette, palette256, sizeof nativePalette);
  platform::native_bitmap* native = platform::create_dib_section(size.x, size.y, 8, nativePalette);
  if (native == nullptr) {
    std::free(block);
    ThrowDirectAccess();
  }
  std::memcpy(block->palette, palette256, sizeof block->palette);
  block->indices = native->bits;
  palette_ = block;
  palettised_ = true;
  pixelsInSysBitmap_ = true;
  sysBitmap_ = new MSysBitmap(native, true);
  width_ = size.x;
  height_ = size.y;
  SetWholeClip();
}

void MBitmap::Destroy() {
  delete alphaSysBitmap_;
  alphaSysBitmap_ = nullptr;
  // The system bitmap may hold the pixels or the index bytes: free what the
  // bitmap allocated itself first.
  if (!pixelsInSysBitmap_) std::free(pixels_);
  // For a plain palettised copy this also frees the index bytes, which share the allocation.
  std::free(palette_);
  delete sysBitmap_;
  sysBitmap_ = nullptr;
  pixels_ = nullptr;
  palette_ = nullptr;
  palettised_ = false;
  pixelsInSysBitmap_ = false;
  width_ = height_ = 0;
  clip_ = MRect::Empty();
}

// On a 100 x 50 bitmap, (-5, 10, 200, 20) becomes (0, 10, 99, 20).
void MBitmap::SetClipRect(const MRect& r) {
  clip_.left = r.left > 0 ? r.left : 0;
  clip_.top = r.top > 0 ? r.top : 0;
  clip_.right = r.right < width_ - 1 ? r.right : width_ - 1;
  clip_.bottom = r.bottom < height_ - 1 ? r.bottom : height_ - 1;
  if (sysBitmap_ != nullptr) sysBitmap_->SetClipRect(r);
}

MColor* MBitmap::GetPalette() noexcept { return palette_ != nullptr ? palette_->palette : nullptr; }
const MColor* MBitmap::GetPalette() const noexcept { return palette_ != nullptr ? palette_->palette : nullptr; }
uint8_t* MBitmap::GetIndices() noexcept { return palette_ != nullptr ? palette_->indices : nullptr; }
const uint8_t* MBitmap::GetIndices() const noexcept { return palette_ != nullptr ? palette_->indices : nullptr; }

// There is no range check: the bitmap must not be empty and the pixel must be inside it.
MColor MBitmap::GetColorAt(int32_t x, int32_t y) const noexcept {
  const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  return palettised_ ? palette_->palette[palette_->indices[i]] : pixels_[i];
}

void MBitmap::CopyFrom(const MBitmap& source) {
  // Without this test Destroy would free the very pixels about to be copied.
  if (&source == this) return;
  Destroy();
  if (source.IsEmpty()) return;
  const size_t count = PixelCount(source.width_, source.height_);
  if (source.palettised_) {
    // Header and index bytes share one allocation, so a single free releases both.
    auto* block = static_cast<PaletteBlock*>(AllocateOrThrow(sizeof(PaletteBlock) + count));
    block->indices = reinterpret_cast<uint8_t*>(block + 1);
    std::memcpy(block->palette, source.palette_->palette, sizeof block->palette);
    std::memcpy(block->indices, source.palette_->indices, count);
    palette_ = block;
    palettised_ = true;
  } else {
    pixels_ = static_cast<MColor*>(AllocateOrThrow(count * sizeof(MColor)));
    std::memcpy(pixels_, source.pixels_, count * sizeof(MColor));
  }
  width_ = source.width_;
  height_ = source.height_;
  // The copy starts with its whole area as clip, whatever clip the source had.
  SetWholeClip();
}

void MBitmap::CopyRectFrom(MRect& d, const MBitmap& source, MVector2DT<int32_t> sourcePosition) {
  int32_t sx = sourcePosition.x, sy = sourcePosition.y;
  // An empty rectangle returns unchanged. Past this point d receives the clipped rectangle, even
  // when the target turns out to be palettised and nothing is copied.
  if (d.left > d.right || d.top > d.bottom) return;
  const MBlockClip c = ClipBlockTransfer(d, clip_, sx, sy, source.width_, source.height_);
  d = c.ToRect();
  const int64_t left = c.left, top = c.top, right = c.right, bottom = c.bottom, x = c.x, y = c.y;
  if (right < left || bottom < top) return;
  if (palettised_ || pixels_ == nullptr) return;
  const int32_t w = static_cast<int32_t>(right - left + 1);
  const int32_t h = static_cast<int32_t>(bottom - top + 1);
  // Moving rows down within one bitmap must start at the bottom. With rows 0 to 3 going to 1 to 4,
  // row 3 is copied first; from the top, row 0 would overwrite row 1 before it was read.
  const bool upwards = &source == this && top > y;
  for (int32_t i = 0; i < h; ++i) {
    const int32_t row = upwards ? h - 1 - i : i;
    MColor* target = pixels_ + (top + row) * static_cast<int64_t>(width_) + left;
    if (source.palettised_) {
      for (int32_t u = 0; u < w; ++u)
        target[u] = source.GetColorAt(static_cast<int32_t>(x) + u, static_cast<int32_t>(y) + row);
    } else {
      // Source and target may overlap within a row when both are the same bitmap, which memcpy
      // does not permit.
      std::memmove(target, source.pixels_ + (y + row) * static_cast<int64_t>(source.width_) + x,
                   static_cast<size_t>(w) * sizeof(MColor));
    }
  }
}

void MBitmap::CreateSysBitmap() {
  if (pixelsInSysBitmap_ || IsEmpty()) return;
  // An earlier snapshot is replaced, so calling this again brings the system bitmap up to date.
  // pixelsInSysBitmap_ stays false, since the bitmap keeps its own store.
  delete sysBitmap_;
  sysBitmap_ = nullptr;
  platform::native_bitmap* native;
  if (palettised_) {
    uint32_t nativePalette[256];
    std::memcpy(nativePalette, palette_->palette, sizeof nativePalette);
    native = platform::create_dib_section(width_, height_, 8, nativePalette);
    if (native != nullptr) std::memcpy(native->bits, palette_->indices, PixelCount(width_, height_));
  } else {
    native = platform::create_dib_section(width_, height_, 32, nullptr);
    if (native != nullptr) std::memcpy(native->bits, pixels_, PixelCount(width_, height_) * sizeof(MColor));
  }
  sysBitmap_ = new MSysBitmap(native, true);
}

void MBitmap::CreateAlphaSysBitmap() {
  // The old copy goes first, so a failure below leaves no outdated one behind.
  delete alphaSysBitmap_;
  alphaSysBitmap_ = nullptr;
  platform::native_bitmap* native = platform::create_dib_section(width_, height_, 32, nullptr);
  if (native == nullptr) throw MException(TranslateText(MString("Could not create system bitmap with alpha.")), 0);
  auto* target = reinterpret_cast<MColor*>(native->bits);
  const size_t count = PixelCount(width_, height_);
  for (size_t i = 0; i < count; ++i) {
    const MColor c = palettised_ ? palette_->palette[palette_->indices[i]] : pixels_[i];
    const uint32_t a = c.alpha;
    // A channel of 200 at alpha 128 becomes 25600 >> 8 = 100. At alpha 255 a channel of 255
    // becomes 254, so even opaque pixels darken slightly.
    target[i] = {static_cast<uint8_t>((c.blue * a) >> 8), static_cast<uint8_t>((c.green * a) >> 8),
                 static_cast<uint8_t>((c.red * a) >> 8), c.alpha};
  }
  alphaSysBitmap_ = new MSysBitmap(native, true);
}

void MBitmap::ReleaseAlphaSysBitmap() {
  delete alphaSysBitmap_;
  alphaSysBitmap_ = nullptr;
}

void MBitmap::FlipVertical() {
  if (IsEmpty()) return;
  const size_t rowBytes = static_cast<size_t>(width_) * (palettised_ ? 1 : sizeof(MColor));
  auto* base = palettised_ ? palette_->indices : reinterpret_cast<uint8_t*>(pixels_);
  std::unique_ptr<uint8_t[]> scratch(new uint8_t[rowBytes]);
  // Each pass swaps a row with its mirror; with height 5, rows 0 and 1 swap with 4 and 3, and row
  // 2 stays.
  for (int32_t y = 0; y < height_ / 2; ++y) {
    uint8_t* a = base + static_cast<size_t>(y) * rowBytes;
    uint8_t* b = base + static_cast<size_t>(height_ - 1 - y) * rowBytes;
    std::memcpy(scratch.get(), a, rowBytes);
    std::memcpy(a, b, rowBytes);
    std::memcpy(b, scratch.get(), rowBytes);
  }
}

bool MBitmap::CreateFromSysBitmap(const MSysBitmap& sys) {
  // Read before destroying: sys may be this bitmap's own system bitmap.
  int32_t w = 0, h = 0;
  const platform::native_bitmap* native = sys.GetBitmap();
  // The size limits are tested before the allocation below depends on them.
  if (native == nullptr || !platform::get_bitmap_size(native, w, h) || w < 1 || h < 1 || !IsSizeAllowed(w, h)) {
    Destroy();
    return false;
  }
  auto* pixels = static_cast<MColor*>(AllocateOrThrow(PixelCount(w, h) * sizeof(MColor)));
  if (platform::get_dib_bits(native, 0, h, pixels, 32) == 0) {
    std::free(pixels);
    Destroy();
    return false;
  }
  // This may delete sys together with its native bitmap, so nothing below uses either.
  Destroy();
  pixels_ = pixels;
  width_ = w;
  height_ = h;
  SetWholeClip();
  const size_t count = PixelCount(w, h);
  bool anyAlpha = false;
  // Stops at the first non-zero alpha; a single one is enough to keep all alpha values as read.
  for (size_t i = 0; i < count && !anyAlpha; ++i) anyAlpha = pixels_[i].alpha != 0;
  if (!anyAlpha) {
    for (size_t i = 0; i < count; ++i) pixels_[i].alpha = 255;
  }
  return true;
}

bool MBitmap::CreateFromIcon(const platform::native_icon* icon) {
  // Emptying the bitmap first makes each early false return leave it empty.
  Destroy();
  platform::native_bitmap* color = nullptr;
  platform::native_bitmap* mask = nullptr;
  if (!platform::get_icon_info(icon, color, mask)) return false;
  // Owns the mask from here on, so every return below releases it.
  std::unique_ptr<platform::native_bitmap> maskOwner(mask);
  if (color == nullptr) return false;
  {
    // The wrapper takes the colour bitmap and releases it at the end of this scope, after its
    // pixels were copied.
    MSysBitmap colorWrapper(color, true);
    if (!CreateFromSysBitmap(colorWrapper)) return false;
  }
  int32_t mw = 0, mh = 0;
  // An unreadable mask is no failure: the icon keeps the alpha it got from its colour bitmap.
  if (!platform::get_bitmap_size(mask, mw, mh)) return true;
  // Rows of the 8-bit copy are padded to a multiple of 4 bytes, so a width of 17 takes 20.
  const size_t stride = (static_cast<size_t>(mw) + 3) & ~size_t{3};
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[stride * static_cast<size_t>(mh)]);
  if (platform::get_dib_bits(mask, 0, mh, bytes.get(), 8) == 0) return true;
  // Both sizes bound the loops because the mask's size is queried separately and may differ;
  // pixels beyond the mask keep their alpha.
  for (int32_t y = 0; y < height_ && y < mh; ++y) {
    for (int32_t x = 0; x < width_ && x < mw; ++x) {
      if (bytes[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] != 0) {
        pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)].alpha = 0;
      }
    }
  }
  return true;
}
