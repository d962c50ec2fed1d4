#pragma once
// How the native drawing calls rasterise, over raw blocks of 32-bit pixels
// (bytes blue, green, red, alpha; rows top-down, stride = width). Every
// rectangle here has exclusive right and bottom edges, as the native calls
// take them, and every call writes only inside its clip rectangle and the
// block. Nothing allocates or locks.

#include <cstdint>

namespace vellisant::platform {

struct pixel_block {
  std::uint32_t* pixels = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct raster_rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

struct raster_point {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Exact rounding of x * y / 255 for bytes: t = x * y + 128,
// (t + (t >> 8)) >> 8. mul(x, 255) is x, mul(x, 0) is 0.
constexpr std::uint32_t mul_un8(std::uint32_t x, std::uint32_t y) noexcept {
  const std::uint32_t t = x * y + 128;
  return (t + (t >> 8)) >> 8;
}

// The opaque pixel of a native colour value red + 256 green + 65536 blue.
constexpr std::uint32_t opaque_pixel(std::uint32_t color_value) noexcept {
  return 0xFF000000u | ((color_value & 0xFFu) << 16) | (color_value & 0xFF00u) | ((color_value >> 16) & 0xFFu);
}

// The intersection of the clip with the block.
raster_rect clip_to_block(const pixel_block& block, const raster_rect& clip) noexcept;

// Source-over of the source area onto the destination area, the source
// scaled by nearest sample when the sizes differ. With per_pixel the source
// is premultiplied: result = mul(s, alpha) + mul(d, 255 - mul(s.alpha,
// alpha)) in all four bytes; without it the source counts as opaque:
// result = mul(s, alpha) + mul(d, 255 - alpha). Alpha 0 leaves the target
// as it was. The source area must lie inside the source block (false
// otherwise, nothing drawn); empty areas draw nothing.
bool blend_premultiplied(const pixel_block& dst, const raster_rect& clip, const raster_rect& dst_area,
                         const pixel_block& src, const raster_rect& src_area, std::uint8_t alpha,
                         bool per_pixel) noexcept;

// The plain reference form of blend_premultiplied: one pixel at a time,
// kept to test the fast form against.
bool blend_premultiplied_reference(const pixel_block& dst, const raster_rect& clip, const raster_rect& dst_area,
                                   const pixel_block& src, const raster_rect& src_area, std::uint8_t alpha,
                                   bool per_pixel) noexcept;

// Copies the source area onto the destination area by nearest sample (a
// plain copy when the sizes agree). The source area must lie inside the
// source block; source and destination may be one block only when the areas
// do not overlap.
bool copy_stretched(const pixel_block& dst, const raster_rect& clip, const raster_rect& dst_area,
                    const pixel_block& src, const raster_rect& src_area) noexcept;

// The shapes: aliased, one-pixel outline in the pen pixel and the inside in
// the brush pixel; a null pointer draws no outline or no inside. Without an
// outline the shape is one pixel narrower and lower, as with a null pen.
// Round rectangles take the size of their corner ellipse (radius = size / 2).
void draw_rectangle(const pixel_block& dst, const raster_rect& clip, const raster_rect& box, const std::uint32_t* pen,
                    const std::uint32_t* brush) noexcept;
void draw_round_rect(const pixel_block& dst, const raster_rect& clip, const raster_rect& box,
                     std::int32_t ellipse_width, std::int32_t ellipse_height, const std::uint32_t* pen,
                     const std::uint32_t* brush) noexcept;
void draw_ellipse(const pixel_block& dst, const raster_rect& clip, const raster_rect& box, const std::uint32_t* pen,
                  const std::uint32_t* brush) noexcept;
// Filled by the even-odd rule at pixel centres; the outline joins the points
// in order and closes the figure.
void draw_polygon(const pixel_block& dst, const raster_rect& clip, const raster_point* points, std::int32_t count,
                  const std::uint32_t* pen, const std::uint32_t* brush) noexcept;
// A dotted frame: every other pixel of the rectangle's border, those with
// (x + y) even, has its colour bytes inverted; alpha stays. Drawing it twice
// restores the pixels.
void draw_focus_rect(const pixel_block& dst, const raster_rect& clip, const raster_rect& box) noexcept;

}  // namespace vellisant::platform
