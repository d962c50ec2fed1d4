// PNG images through libpng. libpng reports errors by a long jump, so no
// C++ object lives in the frames it jumps across: the stream callbacks
// catch every exception and turn it into a libpng error, and the libpng
// calls run in small functions whose locals are plain values.

#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "graphics/MBitmap.h"
#include "streams/MStream.h"

#include <climits>
#include <csetjmp>
#include <cstring>
#include <png.h>
#include <vector>

namespace {

// Bounds both sides in ReadPngHeader. At the limit a truecolour row is 16384 * 4 = 65536 bytes and
// the whole image 1 GiB, and both sides still fit the int32_t casts in LoadPNG.
constexpr uint32_t kMaxPngSide = 16384;

// Called only from LoadPNG, SavePNG and the struct constructors, after the setjmp functions have
// returned, so the exception unwinds ordinary C++ frames.
[[noreturn]] void ThrowPng(const char* message) { throw MException(TranslateText(MString(message))); }

// A short read counts as a failure just like an exception. png_error does not return, so it is
// raised after the try block has ended and the caught exception has been released.
void ReadCallback(png_structp png, png_bytep data, size_t length) {
  auto* stream = static_cast<MStream*>(png_get_io_ptr(png));
  bool complete = false;
  try {
    complete = length <= static_cast<size_t>(INT32_MAX) &&
               stream->Read(data, static_cast<int32_t>(length)) == static_cast<int32_t>(length);
  } catch (...) {
  }
  if (!complete) png_error(png, "read error");
}

void WriteCallback(png_structp png, png_bytep data, size_t length) {
  auto* stream = static_cast<MStream*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    while (length > 0) {
      // The stream counts in int32_t, so a longer block goes out in pieces of at most INT32_MAX
      // bytes.
      const int32_t n = length > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(length);
      stream->Write(data, n);
      data += n;
      length -= static_cast<size_t>(n);
    }
  } catch (...) {
    failed = true;
  }
  if (failed) png_error(png, "write error");
}

void FlushCallback(png_structp png) {
  auto* stream = static_cast<MStream*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    stream->Flush();
  } catch (...) {
    failed = true;
  }
  if (failed) png_error(png, "flush error");
}

// What the header and the transformations make of an image.
struct PngHeader {
  png_uint_32 width;
  png_uint_32 height;
  bool truecolour;  // 32-bit rows of blue, green, red, alpha; else index bytes
  // Row size after the transformations, not as stored in the file; LoadPNG checks it against the
  // bitmap's own row size.
  size_t rowBytes;
  // 1 for a plain image, 7 for an Adam7 interlaced one.
  int passes;
};

// Reads the header and sets the transformations that leave one of the two
// row forms. False on a libpng error.
bool ReadPngHeader(png_structp png, png_infop info, MStream* stream, PngHeader* header) {
  // setjmp gives 0 when first called and non-zero when png_error jumps back. The target is valid
  // only while this function is running, so each helper that can fail sets its own before any
  // other libpng call.
  if (setjmp(png_jmpbuf(png))) return false;
  // Has to come before png_read_info, which parses the header and applies the limits.
  png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
  png_set_read_fn(png, stream, ReadCallback);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, type = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
  if (depth == 16) png_set_strip_16(png);
  // Grey samples are scaled to the full range, so 1-bit values become 0 and 255 and can index the
  // grey ramp that LoadPNG builds. Palette indices are only unpacked to one byte each: index 3
  // must stay 3.
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (type == PNG_COLOR_TYPE_PALETTE && depth < 8) png_set_packing(png);
  // Turns two channels into four, so that grey with alpha shares the truecolour path.
  if (type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  const bool truecolour =
      type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_RGB_ALPHA || type == PNG_COLOR_TYPE_GRAY_ALPHA;
  if (truecolour) {
    // Adds an opaque alpha byte to RGB rows; rows that already carry alpha are left as they are.
    png_set_filler(png, 255, PNG_FILLER_AFTER);
    // Gives the byte order of MColor, so rows can be decoded straight into the pixel memory.
    png_set_bgr(png);
  }
  // Must precede png_read_update_info, as must the transformations above; that call makes
  // png_get_rowbytes report the size of the converted row.
  header->passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  header->width = width;
  header->height = height;
  header->truecolour = truecolour;
  header->rowBytes = png_get_rowbytes(png, info);
  return true;
}

// Each pass of an interlaced image visits every row again and adds pixels to what earlier passes
// left there, so the row pointers must lead to the same memory throughout.
bool ReadPngRows(png_structp png, png_infop info, png_bytepp rows, int passes, png_uint_32 height) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, rows[y], nullptr);
  }
  // Reads on to the end of the PNG data, so an error after the last row also makes the load fail.
  png_read_end(png, nullptr);
  (void)info;
  return true;
}

// The returned arrays belong to the info struct and stay valid only as long as it does. A missing
// chunk leaves its count at 0, which is the normal case for a grey image.
bool ReadPngPalette(png_structp png, png_infop info, png_colorp* colours, int* count, png_bytep* alphas,
                    int* alphaCount) {
  if (setjmp(png_jmpbuf(png))) return false;
  *count = 0;
  *alphaCount = 0;
  png_get_PLTE(png, info, colours, count);
  if (png_get_tRNS(png, info, alphas, alphaCount, nullptr) == 0) *alphaCount = 0;
  return true;
}

// Owns the two libpng read structs, so that a throw anywhere in LoadPNG still frees them.
class PngReadStructs {
 public:
  // With no error handlers given, libpng uses its default one, which jumps to the setjmp target of
  // the running helper.
  PngReadStructs() : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr)) {
    if (png_ == nullptr) ThrowPng("Could not initialize libpng.");
    info_ = png_create_info_struct(png_);
    if (info_ == nullptr) {
      // The destructor does not run for an object whose constructor throws, so the first struct is
      // freed by hand.
      png_destroy_read_struct(&png_, nullptr, nullptr);
      ThrowPng("Could not initialize libpng info structure.");
    }
  }
  ~PngReadStructs() { png_destroy_read_struct(&png_, &info_, nullptr); }
  PngReadStructs(const PngReadStructs&) = delete;
  PngReadStructs& operator=(const PngReadStructs&) = delete;
  png_structp png() const noexcept { return png_; }
  png_infop info() const noexcept { return info_; }

 private:
  png_structp png_;
  png_infop info_ = nullptr;
};

// The counterpart of PngReadStructs for writing, with the same ownership rules; libpng needs its
// own create and destroy calls here.
class PngWriteStructs {
 public:
  PngWriteStructs() : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr)) {
    if (png_ == nullptr) ThrowPng("Could not initialize libpng.");
    info_ = png_create_info_struct(png_);
    if (info_ == nullptr) {
      png_destroy_write_struct(&png_, nullptr);
      ThrowPng("Could not initialize libpng info structure.");
    }
  }
  ~PngWriteStructs() { png_destroy_write_struct(&png_, &info_); }
  PngWriteStructs(const PngWriteStructs&) = delete;
  PngWriteStructs& operator=(const PngWriteStructs&) = delete;
  png_structp png() const noexcept { return png_; }
  png_infop info() const noexcept { return info_; }

 private:
  png_structp png_;
  png_infop info_ = nullptr;
};

// Plain values handed to WritePng. The pointers are borrowed from SavePNG's locals and from the
// bitmap, which must outlive the call.
struct PngImage {
  png_uint_32 width;
  png_uint_32 height;
  bool palettised;
  png_colorp palette;  // 256 entries when palettised
  png_bytep alphas;    // 256 entries, or null for none
  png_bytepp rows;
};

bool WritePng(png_structp png, png_infop info, MStream* stream, const PngImage* image) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, stream, WriteCallback, FlushCallback);
  // The strongest zlib level: it costs time, never image quality.
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, image->width, image->height, 8,
               image->palettised ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (image->palettised) {
    png_set_PLTE(png, info, image->palette, 256);
    // Without this chunk every palette entry is read back as opaque.
    if (image->alphas != nullptr) png_set_tRNS(png, info, image->alphas, 256, nullptr);
  } else {
    // The rows are in MColor order, blue first, while the file stores red first.
    png_set_bgr(png);
  }
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < image->height; ++y) png_write_row(png, image->rows[y]);
  png_write_end(png, info);
  return true;
}

}  // namespace

// Header first, then bitmap, then rows: the pixel memory is made only once the header has passed
// the checks. The old content goes at once, so a failed load does not bring it back.
void MBitmap::LoadPNG(MBitmap& bitmap, MStream& stream) {
  bitmap.Destroy();
  PngReadStructs structs;
  PngHeader header{};
  if (!ReadPngHeader(structs.png(), structs.info(), &stream, &header)) ThrowPng("Error loading a PNG file.");
  const size_t pixelBytes = header.truecolour ? 4 : 1;
  // The row pointers below step by rowBytes, so it must equal the bitmap's row: a truecolour width
  // of 10 needs exactly 40 bytes. Any other value would make the rows run out of the pixel memory.
  if (!IsSizeAllowed(header.width, header.height) || header.width == 0 || header.height == 0 ||
      header.rowBytes != header.width * pixelBytes) {
    ThrowPng("Error loading a PNG file.");
  }
  const MVector2DT<int32_t> size{static_cast<int32_t>(header.width), static_cast<int32_t>(header.height)};
  uint8_t* first = nullptr;
  if (header.truecolour) {
    bitmap.Create(size, true);
    first = reinterpret_cast<uint8_t*>(bitmap.GetPixels());
  } else {
    MColor palette[256];
    png_colorp colours = nullptr;
    png_bytep alphas = nullptr;
    int count = 0, alphaCount = 0;
    if (!ReadPngPalette(structs.png(), structs.info(), &colours, &count, &alphas, &alphaCount)) {
      ThrowPng("Error loading a PNG file.");
    }
    // Keeps the copy loop below inside palette[256].
    if (count > 256) ThrowPng("Error loading PNG palette.");
    // A grey image is stored as palettised, with a ramp in which index v is the colour v, v, v.
    const bool grey = png_get_color_type(structs.png(), structs.info()) == PNG_COLOR_TYPE_GRAY;
    for (int i = 0; i < 256; ++i) {
      const uint8_t v = static_cast<uint8_t>(i);
      // Indices past the file's palette are opaque black.
      palette[i] = grey ? MColor{v, v, v, 255} : MColor{0, 0, 0, 255};
    }
    if (!grey) {
      for (int i = 0; i < count; ++i) palette[i] = {colours[i].blue, colours[i].green, colours[i].red, 255};
      // The file may give fewer alphas than colours; the remaining entries keep 255.
      for (int i = 0; i < alphaCount && i < 256; ++i) palette[i].alpha = alphas[i];
    }
    bitmap.CreatePalettised(size, palette);
    first = bitmap.GetIndices();
  }
  if (first == nullptr) ThrowPng("Error loading a PNG file.");
  // The vector lives here and not in ReadPngRows, where a long jump would skip its destructor.
  std::vector<png_bytep> rows(header.height);
  for (png_uint_32 y = 0; y < header.height; ++y) rows[y] = first + size_t{y} * header.rowBytes;
  if (!ReadPngRows(structs.png(), structs.info(), rows.data(), header.passes, header.height)) {
    ThrowPng("Error loading a PNG file.");
  }
}

// Collects everything WritePng needs into plain values first, so that nothing with a destructor is
// created inside the setjmp frame.
void MBitmap::SavePNG(const MBitmap& bitmap, MStream& stream) {
  if (bitmap.GetWidth() < 1 || bitmap.GetHeight() < 1) ThrowPng("Empty image cannot be saved to PNG.");
  PngWriteStructs structs;
  PngImage image{static_cast<png_uint_32>(bitmap.GetWidth()),
                 static_cast<png_uint_32>(bitmap.GetHeight()),
                 bitmap.IsPalettised(),
                 nullptr,
                 nullptr,
                 nullptr};
  // Both arrays are declared at function level because image points to them until WritePng
  // returns.
  png_color palette[256];
  png_byte alphas[256];
  const uint8_t* first = nullptr;
  size_t rowBytes = 0;
  if (image.palettised) {
    const MColor* entries = bitmap.GetPalette();
    bool translucent = false;
    for (int i = 0; i < 256; ++i) {
      palette[i] = {entries[i].red, entries[i].green, entries[i].blue};
      alphas[i] = entries[i].alpha;
      translucent = translucent || alphas[i] != 255;
    }
    image.palette = palette;
    // A fully opaque palette is written without a transparency chunk; a single alpha other than
    // 255 brings in all 256.
    image.alphas = translucent ? alphas : nullptr;
    first = bitmap.GetIndices();
    rowBytes = image.width;
  } else {
    first = reinterpret_cast<const uint8_t*>(bitmap.GetPixels());
    rowBytes = size_t{image.width} * 4;
  }
  if (first == nullptr) ThrowPng("Empty image cannot be saved to PNG.");
  std::vector<png_bytep> rows(image.height);
  // libpng only reads the rows it is given.
  for (png_uint_32 y = 0; y < image.height; ++y) rows[y] = const_cast<png_bytep>(first + size_t{y} * rowBytes);
  image.rows = rows.data();
  if (!WritePng(structs.png(), structs.info(), &stream, &image)) ThrowPng("Error loading a PNG file.");
}
