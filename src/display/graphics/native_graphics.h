#pragma once
// The native drawing objects: bitmaps over blocks of pixels, pens, brushes,
// regions (lists of rectangles, for clips and window shapes), icons and
// drawing contexts, with the calls the graphics core makes on them. They
// stand in for a system graphics interface: a handle is a pointer to one of
// these objects, failures come back as null or false, and rectangles have
// exclusive right and bottom edges.
//
// Objects are used by one thread at a time; nothing here locks.

#include "display/graphics/pixel_raster.h"

#include <cstdint>
#include <vector>

namespace vellisant::platform {

enum class native_kind : std::uint8_t { bitmap, pen, brush, region, context, icon };

struct native_object {
  explicit native_object(native_kind k) noexcept : kind(k) {}
  virtual ~native_object() = default;
  native_object(const native_object&) = delete;
  native_object& operator=(const native_object&) = delete;

  native_kind kind;
  bool stock = false;  // shared default objects: never deleted
};

// 32-bit pixels (blue, green, red, alpha) or 8-bit palette indices; rows
// top-down without padding.
struct native_bitmap : native_object {
  native_bitmap() noexcept : native_object(native_kind::bitmap) {}
  ~native_bitmap() override;

  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bits_per_pixel = 32;
  std::uint8_t* bits = nullptr;
  bool owns_bits = false;
  std::uint32_t palette[256] = {};  // 8-bit: entries in pixel byte order

  pixel_block block() const noexcept {
    return bits_per_pixel == 32 ? pixel_block{reinterpret_cast<std::uint32_t*>(bits), width, height} : pixel_block{};
  }
};

// Pen styles.
constexpr std::int32_t kPenSolid = 0;
constexpr std::int32_t kPenNull = 5;

struct native_pen : native_object {
  native_pen() noexcept : native_object(native_kind::pen) {}
  std::int32_t style = kPenSolid;
  std::int32_t width = 1;
  std::uint32_t color = 0;  // red + 256 green + 65536 blue
};

struct native_brush : native_object {
  native_brush() noexcept : native_object(native_kind::brush) {}
  bool hollow = false;
  std::uint32_t color = 0;
};

struct native_region : native_object {
  native_region() noexcept : native_object(native_kind::region) {}
  std::vector<raster_rect> rects;  // disjoint
};

struct native_icon : native_object {
  native_icon() noexcept : native_object(native_kind::icon) {}
  ~native_icon() override;
  native_bitmap* color = nullptr;  // null: a monochrome icon
  native_bitmap* mask = nullptr;   // 8-bit; non-zero bytes are transparent
};

struct native_context : native_object {
  native_context() noexcept : native_object(native_kind::context) {}
  native_bitmap* bitmap = nullptr;
  native_pen* pen = nullptr;
  native_brush* brush = nullptr;
  bool clipped = false;
  std::vector<raster_rect> clip;  // when clipped; cut to the bitmap when drawing
  void* window = nullptr;         // a window's context
};

// Creation. Sizes of 1 to 16384 on a side and at most 2^26 pixels; bits 32
// or 8 (with a palette of 256 entries). The pixels start at 0. Null when the
// size is refused or memory runs out.
native_bitmap* create_dib_section(std::int32_t width, std::int32_t height, std::int32_t bits_per_pixel,
                                  const std::uint32_t* palette) noexcept;
// A 32-bit bitmap over pixels someone else keeps alive (a window's back
// buffer); deleting it leaves the pixels.
native_bitmap* create_bitmap_over(std::uint32_t* pixels, std::int32_t width, std::int32_t height) noexcept;
native_pen* create_pen(std::int32_t style, std::int32_t width, std::uint32_t color) noexcept;
native_brush* create_solid_brush(std::uint32_t color) noexcept;
native_brush* stock_hollow_brush() noexcept;
// Reversed rectangles give empty regions.
native_region* create_rect_region(std::int32_t left, std::int32_t top, std::int32_t right,
                                  std::int32_t bottom) noexcept;
native_region* create_elliptic_region(std::int32_t left, std::int32_t top, std::int32_t right,
                                      std::int32_t bottom) noexcept;
// A region of the given rectangles, which must not overlap.
native_region* create_region_of(const raster_rect* rects, std::int32_t count) noexcept;
// An icon of copies of the two bitmaps (mask: 8-bit, its own size).
native_icon* create_icon(const native_bitmap* color, const native_bitmap* mask) noexcept;
// A memory context with the stock 1 x 1 bitmap, a black pen and a white
// brush; `compatible` is checked only for being a context.
native_context* create_compatible_context(const native_context* compatible) noexcept;

// Deletion of bitmaps, pens, brushes, regions, icons and memory contexts;
// stock objects stay. False for null.
bool delete_object(native_object* object) noexcept;

// Width and height of a bitmap.
bool get_bitmap_size(const native_object* object, std::int32_t& width, std::int32_t& height) noexcept;
// Copies lines first .. first + count - 1 of a bitmap into `out` as 32-bit
// rows (8-bit bitmaps through their palette) or as 8-bit rows padded to a
// multiple of 4 bytes (8-bit bitmaps only). Returns the lines copied, 0 on
// failure.
std::int32_t get_dib_bits(const native_bitmap* bitmap, std::int32_t first, std::int32_t count, void* out,
                          std::int32_t bits_per_pixel) noexcept;
// Copies of an icon's bitmaps, which the caller deletes; false for a null
// icon.
bool get_icon_info(const native_icon* icon, native_bitmap*& color, native_bitmap*& mask) noexcept;

// A window's drawing surface, supplied by the window backend.
struct window_surface {
  std::uint32_t* pixels = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
};
using window_surface_provider = bool (*)(void* window, window_surface& surface);
// Installs the backend's provider (null: windows have no surface); returns
// the previous one. Set once at start-up, before any drawing.
window_surface_provider set_window_surface_provider(window_surface_provider provider) noexcept;
// A window's context over its surface; null without a surface.
native_context* get_window_context(void* window) noexcept;
bool release_window_context(void* window, native_context* context) noexcept;

// Puts a bitmap, pen or brush into a context and returns the one it
// replaces; null on failure (a region, an 8-bit bitmap, null arguments).
native_object* select_object(native_context* context, native_object* object) noexcept;
// The context's clip becomes a copy of the region (null: no clip). Returns
// 0 on failure, else 1 (empty), 2 (one rectangle) or 3 (more).
std::int32_t select_clip_region(native_context* context, const native_region* region) noexcept;

// Drawing with the selected pen and brush; false on failure (no context).
bool draw_rectangle(native_context* context, std::int32_t left, std::int32_t top, std::int32_t right,
                    std::int32_t bottom) noexcept;
bool draw_round_rect(native_context* context, std::int32_t left, std::int32_t top, std::int32_t right,
                     std::int32_t bottom, std::int32_t ellipse_width, std::int32_t ellipse_height) noexcept;
bool draw_ellipse(native_context* context, std::int32_t left, std::int32_t top, std::int32_t right,
                  std::int32_t bottom) noexcept;
bool draw_polygon(native_context* context, const raster_point* points, std::int32_t count) noexcept;
bool draw_focus_rect(native_context* context, const raster_rect& box) noexcept;

// Raster operation of the block copies: source copy.
constexpr std::uint32_t kSourceCopy = 0x00CC0020u;
// Block copies with sizes, not corners; only the source copy is known.
bool bit_blt(native_context* target, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
             const native_context* source, std::int32_t sx, std::int32_t sy, std::uint32_t operation) noexcept;
bool stretch_blt(native_context* target, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                 const native_context* source, std::int32_t sx, std::int32_t sy, std::int32_t swidth,
                 std::int32_t sheight, std::uint32_t operation) noexcept;
// Source-over (blend_premultiplied) of the source area onto the target
// area; false for negative or zero sizes or a source area outside the
// source bitmap.
bool alpha_blend(native_context* target, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                 const native_context* source, std::int32_t sx, std::int32_t sy, std::int32_t swidth,
                 std::int32_t sheight, std::uint8_t constant_alpha, bool per_pixel) noexcept;

}  // namespace vellisant::platform
