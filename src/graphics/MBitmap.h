#pragma once
// The 32-bit image every window and control paints into: pixels of bytes
// blue, green, red, alpha (an MColor), top-down, rows without padding, so
// pixel (x, y) is element y * width + x. Colour channels are stored
// straight; only the alpha system bitmap holds premultiplied copies.
//
// A bitmap keeps its pixels in memory of its own or in its system bitmap
// (created with the system flag), which native drawing contexts draw into.
// A palettised bitmap keeps one index byte per pixel and 256 palette
// entries; it has no 32-bit pixels (GetPixels is null), so operations on
// 32-bit pixels read it through its palette as a source and leave it alone
// as a target.
//
// A bitmap has no lock; its owner serialises access.

#include "foundation/MVector2DT.h"
#include "graphics/MBaseBitmap.h"
#include "graphics/native/MSysBitmap.h"
#include "streams/module/MResourcePack.h"
#include "values/MColor.h"

#include <cstdint>

class MAlphaMask;
class MStream;

class MBitmap : public MBaseBitmap {
 public:
  MBitmap() noexcept = default;
  MBitmap(MVector2DT<int32_t> size, bool system);
  ~MBitmap() override;

  // (Re)creates a 32-bit pixel store; nothing happens when the bitmap is
  // 32-bit and already has the size (the system flag is not compared). A
  // size below 1 leaves the bitmap empty; one above the limits fails like
  // an allocation ("Out of memory."), leaving it empty. Pixels are not
  // initialised. With the system flag the pixels are the system bitmap's;
  // when that fails: "Could not create system bitmap with direct access.".
  void Create(MVector2DT<int32_t> size, bool system);
  // (Re)creates a palettised bitmap whose index bytes are its system
  // bitmap's; nothing happens when it is palettised with that size already.
  void CreatePalettised(MVector2DT<int32_t> size, const MColor* palette256);
  // Frees everything; the bitmap becomes empty.
  void Destroy();
  // The clip becomes r cut to the bitmap (it may end up empty); the system
  // bitmap keeps r itself for the clip region of native drawing.
  void SetClipRect(const MRect& r);

  // Becomes a plain copy (never a system bitmap) of the source, destroying
  // what it held first.
  virtual void CopyFrom(const MBitmap& source);
  // Copies source pixels unchanged onto the destination rectangle, clipped
  // (in place) to the clip rectangle and the source. A palettised source is
  // read through its palette; a palettised target is left alone.
  void CopyRectFrom(MRect& destination, const MBitmap& source, MVector2DT<int32_t> sourcePosition);
  // The mask becomes the bitmap's alpha channel, written by the sector rule.
  virtual void GetAlphaMask(MAlphaMask& mask) const;
  // Gives the bitmap a system bitmap holding a copy of its pixels; nothing
  // for a bitmap whose pixels are its system bitmap already. A failed
  // native bitmap leaves a system bitmap without handle.
  virtual void CreateSysBitmap();
  // Makes the premultiplied copy for native alpha blending: each colour
  // channel (c * alpha) >> 8. Throws "Could not create system bitmap with
  // alpha." when the native bitmap cannot be made.
  virtual void CreateAlphaSysBitmap();
  virtual void ReleaseAlphaSysBitmap();
  void FlipVertical();
  // The bilinear sample at (x, y), expected in 0 .. width - 1 and
  // 0 .. height - 1: two horizontal blends and one vertical, weights out
  // of 255 shifted by 8 (so a constant byte v comes back as v - 2).
  // Transparent black for an empty bitmap.
  MColor SampleBilinear(float x, float y) const noexcept;
  // Rescales the pixels bilinearly to the new size (a system bitmap); to
  // (0, 0) the bitmap becomes a plain copy of itself, to any other size
  // below 1 it becomes empty. The attached data and positions stay.
  void Resize(MVector2DT<int32_t> newSize);
  // Reads a native bitmap into a plain 32-bit store; one whose alpha bytes
  // are all 0 becomes opaque. False (and empty) when it cannot be read.
  bool CreateFromSysBitmap(const MSysBitmap& sys);
  // Reads an icon's colour bitmap and makes the pixels its mask marks
  // transparent. False (and empty) for a monochrome or unreadable icon.
  bool CreateFromIcon(const vellisant::platform::native_icon* icon);

  // Colour transforms of all pixels (or of the palette), ignoring the clip.
  // Every pixel takes the colour's hue; the colour's alpha mixes the result
  // with the old pixel. Alpha stays.
  void Colorize(const MColor& color);
  // The same with the colour's hue and saturation.
  void ColorizeHueAndSaturation(const MColor& color);
  // Saturation becomes trunc(S * factor) + offset, clamped to 0..255.
  void AdjustSaturation(int32_t offset, float factor);
  // Inside the clip rectangle each colour channel c becomes
  // trunc((c - 127) * contrast / 255) + brightness + 127, clamped; contrast
  // is in 255ths. Palettised bitmaps are left alone.
  void ChangeContrastAndBrightness(int32_t contrast, int32_t brightness);
  // Softens the interior in place toward the mean of each pixel's four
  // neighbours, by amount (0 to 1; weight trunc(amount * 255) & 255),
  // ignoring the clip; the border rows and columns stay. In place: the
  // neighbours above and left are already softened. Bitmaps under 3 x 3
  // and palettised ones are left alone.
  void Smooth(float amount);

  // Image files. LoadPNG reads from the stream's position: true-colour and
  // grey-with-alpha images become 32-bit system bitmaps, palette and grey
  // ones palettised bitmaps (grey over a grey ramp); 16-bit, packed and
  // interlaced images are normalised to those forms. Every libpng failure,
  // a short stream and an image beyond the size limits throw "Error loading
  // a PNG file."; the bitmap keeps the rows read so far.
  static void LoadPNG(MBitmap& bitmap, MStream& stream);
  // Writes 8-bit RGBA, or a palette image of 256 entries (with all 256
  // alphas when one is not 255). Throws "Empty image cannot be saved to
  // PNG." for an empty bitmap and "Error loading a PNG file." on a failure
  // of libpng or of the stream.
  static void SavePNG(const MBitmap& bitmap, MStream& stream);
  // Reads a TGA image (true-colour of 8, 16, 24 or 32 bits, or colour-mapped
  // with entries of 24 or 32 bits, raw or run-length encoded); system: an
  // image without colour map becomes a system bitmap. Throws "Invalid file
  // contents. " followed by "No TGA header present." or "Invalid TGA
  // header." (code 256), or the stream read error; zero or negative sizes
  // give an empty bitmap.
  static void LoadTGA(MBitmap& bitmap, MStream& stream, bool system);
  // The same from a resource pack entry, inflated when stored compressed.
  static void LoadTGAResource(MBitmap& bitmap, MResourcePack::Entry& entry, bool system);

  bool IsEmpty() const noexcept { return width_ == 0; }
  bool IsPalettised() const noexcept { return palettised_; }
  // The 32-bit pixels; null when empty or palettised.
  MColor* GetPixels() noexcept { return palettised_ ? nullptr : pixels_; }
  const MColor* GetPixels() const noexcept { return palettised_ ? nullptr : pixels_; }
  // The 256 palette entries and the index bytes; null unless palettised.
  MColor* GetPalette() noexcept;
  const MColor* GetPalette() const noexcept;
  uint8_t* GetIndices() noexcept;
  const uint8_t* GetIndices() const noexcept;
  // The colour of pixel (x, y), through the palette when palettised.
  MColor GetColorAt(int32_t x, int32_t y) const noexcept;

  MSysBitmap* GetSysBitmap() const noexcept { return sysBitmap_; }
  MSysBitmap* GetAlphaSysBitmap() const noexcept { return alphaSysBitmap_; }
  bool HasSysBitmap() const noexcept { return sysBitmap_ != nullptr; }
  // True when the pixels are the system bitmap's memory.
  bool ArePixelsSystemMemory() const noexcept { return pixelsInSysBitmap_; }

  // Starts of the next integer and floating-point lines.
  MVector2DT<int32_t>& CurrentPosition() noexcept { return position_; }
  MVector2DT<double>& CurrentPositionF() noexcept { return positionF_; }

 private:
  struct PaletteBlock;

  void SetWholeClip() noexcept;

  bool palettised_ = false;
  bool pixelsInSysBitmap_ = false;
  MColor* pixels_ = nullptr;         // 32-bit mode
  PaletteBlock* palette_ = nullptr;  // palettised mode
  MSysBitmap* sysBitmap_ = nullptr;
  MSysBitmap* alphaSysBitmap_ = nullptr;
  MVector2DT<int32_t> position_;
  MVector2DT<double> positionF_;
};

// The equalizer's six point images, made when the library starts.
extern MBitmap EqualizerPointBitmaps[6];
// Their colours: SetHSV with saturation 100 and alpha 255.
extern const MColor EqualizerPointColors[10];
