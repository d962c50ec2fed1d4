/*
 * Software drawing on plain heap objects: bitmaps, pens, brushes, regions and contexts, with
 * shapes written straight into 32-bit pixel memory. A context only points at its selected bitmap,
 * pen and brush, so these must outlive their selection; a new one starts with shared stock
 * objects. Drawing calls go through for_each_clip, which runs a raster routine once per clip
 * rectangle, or once over the whole bitmap when no clip is set. Window contexts wrap pixels from
 * an installed provider and go back through release_window_context. Failed allocations come back
 * as null, false or zero, not as exceptions.
 */
#include "display/graphics/native_graphics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vellisant::platform {

namespace {

constexpr std::int64_t kMaxSide = 16384;
// 2^26 pixels take 256 MiB at four bytes each. A 16384 x 4096 bitmap just fits, while 16384 x
// 16384 passes the side limit but not this one.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;

bool size_allowed(std::int64_t width, std::int64_t height) noexcept {
  // The sides are tested before the product, which therefore stays at or below 2^28 and cannot
  // overflow.
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// The objects a new context starts with. The stock bitmap has no pixels to
// draw into, so drawing into a context without a bitmap of its own does
// nothing.
struct stock_objects {
  native_bitmap bitmap;
  native_pen black_pen;
  native_brush white_brush;
  native_brush hollow_brush;

  stock_objects() noexcept {
    // The stock mark makes delete_object leave these alone; they are members of a static object
    // and must not reach delete.
    bitmap.stock = black_pen.stock = white_brush.stock = hollow_brush.stock = true;
    bitmap.width = bitmap.height = 1;
    white_brush.color = 0xFFFFFF;
    hollow_brush.hollow = true;
  }
};

stock_objects& stock() noexcept {
  // Built on first use, which C++ makes thread-safe, and shared by all contexts, so nothing may
  // change these objects afterwards.
  static stock_objects objects;
  return objects;
}

std::atomic<window_surface_provider> g_surface_provider{nullptr};

// The exclusive end of a start and a size, kept inside 32 bits.
std::int32_t end_of(std::int32_t start, std::int32_t size) noexcept {
  // The sum is formed in 64 bits: start 2147483000 with size 1000 would pass INT32_MAX and is cut
  // to it. Only the upper end is limited, so callers pass sizes that are not negative.
  const std::int64_t end = static_cast<std::int64_t>(start) + size;
  return end > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(end);
}

// True means that the context was valid, not that a pixel changed: a missing, stock or 8-bit
// bitmap gives true without calling draw. Because the function is noexcept, an exception from draw
// would end the program.
template <typename Draw>
bool for_each_clip(native_context* context, Draw draw) noexcept {
  if (context == nullptr || context->kind != native_kind::context) return false;
  native_bitmap* bitmap = context->bitmap;
  if (bitmap == nullptr || bitmap->stock || bitmap->bits_per_pixel != 32) return true;
  const pixel_block block = bitmap->block();
  if (!context->clipped) {
    draw(block, raster_rect{0, 0, block.width, block.height});
  } else {
    // A clip that is set but holds no rectangles runs this loop zero times, so nothing is drawn.
    for (const raster_rect& r : context->clip) draw(block, r);
  }
  return true;
}

// Pen and brush pixels of a context; null where nothing is drawn.
const std::uint32_t* pen_pixel(const native_context* context, std::uint32_t& storage) noexcept {
  const native_pen* pen = context->pen;
  if (pen == nullptr || pen->style == kPenNull) return nullptr;
  // The result points into the caller's storage, which has to live until the raster call returns.
  storage = opaque_pixel(pen->color);
  return &storage;
}

const std::uint32_t* brush_pixel(const native_context* context, std::uint32_t& storage) noexcept {
  const native_brush* brush = context->brush;
  if (brush == nullptr || brush->hollow) return nullptr;
  storage = opaque_pixel(brush->color);
  return &storage;
}

bool is_context(const native_context* context) noexcept {
  return context != nullptr && context->kind == native_kind::context;
}

// A deep copy with pixels of its own, used where icons take in or hand out bitmaps. Null gives
// null, so a caller with an optional bitmap must tell absence from failure itself.
native_bitmap* copy_bitmap(const native_bitmap* bitmap) noexcept {
  if (bitmap == nullptr) return nullptr;
  native_bitmap* copy = create_dib_section(bitmap->width, bitmap->height, bitmap->bits_per_pixel, bitmap->palette);
  if (copy == nullptr) return nullptr;
  // Rows are stored without padding, so one block copy covers the whole image.
  const std::size_t bytes = static_cast<std::size_t>(bitmap->width) * static_cast<std::size_t>(bitmap->height) *
                            static_cast<std::size_t>(bitmap->bits_per_pixel / 8);
  if (bitmap->bits != nullptr) std::memcpy(copy->bits, bitmap->bits, bytes);
  return copy;
}

}  // namespace

native_bitmap::~native_bitmap() {
  // Only create_dib_section sets this flag here, and it takes the pixels from calloc, which free
  // matches.
  if (owns_bits) std::free(bits);
}

native_icon::~native_icon() {
  // An icon owns both bitmaps; either may be null here, as after a failed copy in create_icon.
  delete color;
  delete mask;
}

native_bitmap* create_dib_section(std::int32_t width, std::int32_t height, std::int32_t bits_per_pixel,
                                  const std::uint32_t* palette) noexcept {
  if (!size_allowed(width, height) || (bits_per_pixel != 32 && bits_per_pixel != 8)) return nullptr;
  // An 8-bit pixel is an index, meaningless without a palette; for 32 bits the palette is
  // optional.
  if (bits_per_pixel == 8 && palette == nullptr) return nullptr;
  const std::size_t bytes =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(bits_per_pixel / 8);
  // The pixels start as zero. At most 2^26 pixels of four bytes are asked for, so the byte count
  // cannot overflow.
  auto* bits = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
  if (bits == nullptr) return nullptr;
  auto* bitmap = new (std::nothrow) native_bitmap;
  if (bitmap == nullptr) {
    // No bitmap owns the pixels yet, so they are released by hand.
    std::free(bits);
    return nullptr;
  }
  bitmap->width = width;
  bitmap->height = height;
  bitmap->bits_per_pixel = bits_per_pixel;
  bitmap->bits = bits;
  bitmap->owns_bits = true;
  // Copies as many bytes as the bitmap's own palette holds, so the caller must supply a full table
  // even if few entries are used.
  if (palette != nullptr) std::memcpy(bitmap->palette, palette, sizeof bitmap->palette);
  return bitmap;
}

native_bitmap* create_bitmap_over(std::uint32_t* pixels, std::int32_t width, std::int32_t height) noexcept {
  if (pixels == nullptr || !size_allowed(width, height)) return nullptr;
  auto* bitmap = new (std::nothrow) native_bitmap;
  if (bitmap == nullptr) return nullptr;
  bitmap->width = width;
  bitmap->height = height;
  // The bitmap refers to the caller's pixels without copying: drawing changes them directly, and
  // they must stay valid as long as the bitmap is used.
  bitmap->bits = reinterpret_cast<std::uint8_t*>(pixels);
  return bitmap;
}

native_pen* create_pen(std::int32_t style, std::int32_t width, std::uint32_t color) noexcept {
  if (style != kPenSolid && style != kPenNull) return nullptr;
  auto* pen = new (std::nothrow) native_pen;
  if (pen == nullptr) return nullptr;
  pen->style = style;
  pen->width = width;
  // Only the low 24 bits are kept, so 0xFF112233 becomes 0x112233; the drawing calls add opacity
  // through opaque_pixel.
  pen->color = color & 0xFFFFFFu;
  return pen;
}

native_brush* create_solid_brush(std::uint32_t color) noexcept {
  auto* brush = new (std::nothrow) native_brush;
  if (brush != nullptr) brush->color = color & 0xFFFFFFu;
  return brush;
}

native_brush* stock_hollow_brush() noexcept { return &stock().hollow_brush; }

native_region* create_rect_region(std::int32_t left, std::int32_t top, std::int32_t right,
                                  std::int32_t bottom) noexcept {
  auto* region = new (std::nothrow) native_region;
  if (region == nullptr) return nullptr;
  // A reversed rectangle is an empty region, so that a clip the software
  // path finds empty stays empty here.
  try {
    // push_back may throw. The catch turns that into a null result, since an exception leaving a
    // noexcept function ends the program.
    if (right > left && bottom > top) region->rects.push_back({left, top, right, bottom});
  } catch (...) {
    delete region;
    return nullptr;
  }
  return region;
}

// Approximates the ellipse by one rectangle, a pixel high, per row. In the box 0, 0, 4, 4, row 0
// has dy = -0.75 and a half width of about 1.32, giving x from 1 to 3; row 1 has about 1.94 and
// spans 0 to 4.
native_region* create_elliptic_region(std::int32_t left, std::int32_t top, std::int32_t right,
                                      std::int32_t bottom) noexcept {
  auto* region = new (std::nothrow) native_region;
  if (region == nullptr) return nullptr;
  const double cx = (static_cast<double>(left) + right) / 2.0;
  const double cy = (static_cast<double>(top) + bottom) / 2.0;
  // Widening to double before subtracting avoids integer overflow with far apart edges.
  const double rx = (static_cast<double>(right) - left) / 2.0;
  const double ry = (static_cast<double>(bottom) - top) / 2.0;
  try {
    // A flat or reversed box has a radius of zero or less and yields an empty region; the test
    // also keeps the division by ry below from meeting zero.
    for (std::int32_t y = top; y < bottom && rx > 0 && ry > 0; ++y) {
      // Each row is sampled at its centre, hence the 0.5.
      const double dy = (y + 0.5 - cy) / ry;
      const double q = 1.0 - dy * dy;
      if (q <= 0) continue;
      const double half = rx * std::sqrt(q);
      const auto x0 = static_cast<std::int32_t>(std::lround(cx - half));
      const auto x1 = static_cast<std::int32_t>(std::lround(cx + half));
      if (x1 > x0) region->rects.push_back({x0, y, x1, y + 1});
    }
  } catch (...) {
    delete region;
    return nullptr;
  }
  return region;
}

// Empty and reversed rectangles are dropped, so the result code of select_clip_region counts only
// real ones. The rest are not merged: a draw runs once for each, so the list should not overlap.
native_region* create_region_of(const raster_rect* rects, std::int32_t count) noexcept {
  auto* region = new (std::nothrow) native_region;
  if (region == nullptr) return nullptr;
  try {
    for (std::int32_t i = 0; i < count; ++i) {
      if (rects[i].right > rects[i].left && rects[i].bottom > rects[i].top) region->rects.push_back(rects[i]);
    }
  } catch (...) {
    delete region;
    return nullptr;
  }
  return region;
}

native_icon* create_icon(const native_bitmap* color, const native_bitmap* mask) noexcept {
  // The mask is required and must be 8-bit; the colour bitmap may be null. Both are copied, so the
  // caller keeps its own.
  if (mask == nullptr || mask->bits_per_pixel != 8) return nullptr;
  auto* icon = new (std::nothrow) native_icon;
  if (icon == nullptr) return nullptr;
  icon->mask = copy_bitmap(mask);
  icon->color = copy_bitmap(color);
  // A null colour copy is a failure only if a colour bitmap was given. Deleting the icon also
  // frees whichever copy succeeded.
  if (icon->mask == nullptr || (color != nullptr && icon->color == nullptr)) {
    delete icon;
    return nullptr;
  }
  return icon;
}

native_context* create_compatible_context(const native_context* compatible) noexcept {
  // The argument is only checked for its kind; nothing is taken over from it.
  if (compatible != nullptr && compatible->kind != native_kind::context) return nullptr;
  auto* context = new (std::nothrow) native_context;
  if (context == nullptr) return nullptr;
  context->bitmap = &stock().bitmap;
  context->pen = &stock().black_pen;
  context->brush = &stock().white_brush;
  return context;
}

// Stock objects also report true but stay alive. Deselect an object before deleting it, since a
// context keeps a bare pointer.
bool delete_object(native_object* object) noexcept {
  if (object == nullptr) return false;
  if (!object->stock) delete object;
  return true;
}

bool get_bitmap_size(const native_object* object, std::int32_t& width, std::int32_t& height) noexcept {
  if (object == nullptr || object->kind != native_kind::bitmap) return false;
  const auto* bitmap = static_cast<const native_bitmap*>(object);
  width = bitmap->width;
  height = bitmap->height;
  return true;
}

// Returns the number of rows written, 0 on refusal. A 32-bit request accepts both depths,
// expanding indices through the palette; an 8-bit request needs an 8-bit bitmap. The caller's
// buffer must hold all the rows asked for that exist.
std::int32_t get_dib_bits(const native_bitmap* bitmap, std::int32_t first, std::int32_t count, void* out,
                          std::int32_t bits_per_pixel) noexcept {
  if (bitmap == nullptr || bitmap->stock || bitmap->bits == nullptr || out == nullptr) return 0;
  if (first < 0 || count < 1 || first >= bitmap->height) return 0;
  // Height 10, first 8 and count 5 give 2 rows. Subtracting avoids the overflow that first + count
  // could cause.
  count = std::min(count, bitmap->height - first);
  const std::size_t width = static_cast<std::size_t>(bitmap->width);
  if (bits_per_pixel == 32) {
    auto* target = static_cast<std::uint32_t*>(out);
    for (std::int32_t y = 0; y < count; ++y) {
      const std::size_t row = static_cast<std::size_t>(first + y) * width;
      if (bitmap->bits_per_pixel == 32) {
        std::memcpy(target + y * width, bitmap->bits + row * 4, width * 4);
      } else {
        for (std::size_t x = 0; x < width; ++x) target[y * width + x] = bitmap->palette[bitmap->bits[row + x]];
      }
    }
    return count;
  }
  if (bits_per_pixel == 8 && bitmap->bits_per_pixel == 8) {
    // Output rows of 8-bit data are padded to a multiple of four bytes, unlike the packed rows in
    // memory: width 5 gives a stride of 8 with three zero bytes.
    const std::size_t stride = (width + 3) & ~std::size_t{3};
    auto* target = static_cast<std::uint8_t*>(out);
    for (std::int32_t y = 0; y < count; ++y) {
      std::memcpy(target + y * stride, bitmap->bits + static_cast<std::size_t>(first + y) * width, width);
      std::memset(target + y * stride + width, 0, stride - width);
    }
    return count;
  }
  return 0;
}

// On success the caller owns the copies and must delete them; the colour stays null for an icon
// with a mask only. On failure both are null and nothing is left to free.
bool get_icon_info(const native_icon* icon, native_bitmap*& color, native_bitmap*& mask) noexcept {
  color = mask = nullptr;
  if (icon == nullptr || icon->kind != native_kind::icon) return false;
  mask = copy_bitmap(icon->mask);
  if (mask == nullptr) return false;
  if (icon->color != nullptr) {
    color = copy_bitmap(icon->color);
    if (color == nullptr) {
      delete mask;
      mask = nullptr;
      return false;
    }
  }
  return true;
}

window_surface_provider set_window_surface_provider(window_surface_provider provider) noexcept {
  // The former provider is returned, so a caller can put it back later.
  return g_surface_provider.exchange(provider);
}

native_context* get_window_context(void* window) noexcept {
  // Loaded once into a local, so the null test and the call see the same provider even if another
  // is installed in between.
  window_surface_provider provider = g_surface_provider.load();
  window_surface surface;
  if (provider == nullptr || window == nullptr || !provider(window, surface)) return nullptr;
  // Also refuses null pixels and sizes beyond the limits, whatever the provider reported.
  native_bitmap* bitmap = create_bitmap_over(surface.pixels, surface.width, surface.height);
  if (bitmap == nullptr) return nullptr;
  native_context* context = create_compatible_context(nullptr);
  if (context == nullptr) {
    delete bitmap;
    return nullptr;
  }
  context->bitmap = bitmap;
  // This mark makes select_object refuse another bitmap and lets release_window_context match the
  // context to its window.
  context->window = window;
  return context;
}

bool release_window_context(void* window, native_context* context) noexcept {
  // Without the null test, a memory context released with a null window would match and lose a
  // bitmap it does not own.
  if (!is_context(context) || context->window == nullptr || context->window != window) return false;
  // Still the wrapper made by get_window_context, because select_object does not replace a window
  // context's bitmap. Only the wrapper goes; the window's pixels remain.
  delete context->bitmap;
  delete context;
  return true;
}

// Returns the object selected before, without transferring ownership; callers select it again
// before deleting their own. Null means that nothing was changed.
native_object* select_object(native_context* context, native_object* object) noexcept {
  if (!is_context(context) || object == nullptr) return nullptr;
  native_object* previous = nullptr;
  switch (object->kind) {
    case native_kind::bitmap: {
      auto* bitmap = static_cast<native_bitmap*>(object);
      // Drawing handles 32-bit pixels only, and a window context must keep the bitmap over its
      // surface.
      if (bitmap->bits_per_pixel != 32 || context->window != nullptr) return nullptr;
      previous = context->bitmap;
      context->bitmap = bitmap;
      // A new bitmap drops the clip, as a memory context does.
      context->clipped = false;
      context->clip.clear();
      break;
    }
    case native_kind::pen:
      previous = context->pen;
      context->pen = static_cast<native_pen*>(object);
      break;
    case native_kind::brush:
      previous = context->brush;
      context->brush = static_cast<native_brush*>(object);
      break;
    default:
      // Regions end here too; they are set through select_clip_region.
      return nullptr;
  }
  return previous;
}

// Returns 0 on failure, 1 for an empty clip, 2 for a single rectangle or no clip at all, and 3 for
// several.
std::int32_t select_clip_region(native_context* context, const native_region* region) noexcept {
  if (!is_context(context)) return 0;
  if (region == nullptr) {
    context->clipped = false;
    context->clip.clear();
    return 2;
  }
  if (region->kind != native_kind::region) return 0;
  try {
    // The rectangles are copied, so the region may be deleted right after the call.
    context->clip = region->rects;
  } catch (...) {
    return 0;
  }
  // The flag separates an empty clip, which blocks all drawing, from no clip, which opens the
  // whole bitmap.
  context->clipped = true;
  return context->clip.empty() ? 1 : context->clip.size() == 1 ? 2 : 3;
}

bool draw_rectangle(native_context* context, std::int32_t left, std::int32_t top, std::int32_t right,
                    std::int32_t bottom) noexcept {
  return for_each_clip(context, [&](const pixel_block& block, const raster_rect& clip) {
    std::uint32_t pen, brush;
    // The pixel block as first argument selects the raster routine of the same name, not this
    // function. A null pen or brush pixel leaves out the outline or the fill.
    draw_rectangle(block, clip, {left, top, right, bottom}, pen_pixel(context, pen), brush_pixel(context, brush));
  });
}

bool draw_round_rect(native_context* context, std::int32_t left, std::int32_t top, std::int32_t right,
                     std::int32_t bottom, std::int32_t ellipse_width, std::int32_t ellipse_height) noexcept {
  return for_each_clip(context, [&](const pixel_block& block, const raster_rect& clip) {
    std::uint32_t pen, brush;
    draw_round_rect(block, clip, {left, top, right, bottom}, ellipse_width, ellipse_height, pen_pixel(context, pen),
                    brush_pixel(context, brush));
  });
}

bool draw_ellipse(native_context* context, std::int32_t left, std::int32_t top, std::int32_t right,
                  std::int32_t bottom) noexcept {
  return for_each_clip(context, [&](const pixel_block& block, const raster_rect& clip) {
    std::uint32_t pen, brush;
    draw_ellipse(block, clip, {left, top, right, bottom}, pen_pixel(context, pen), brush_pixel(context, brush));
  });
}

bool draw_polygon(native_context* context, const raster_point* points, std::int32_t count) noexcept {
  // Checked before the context, so fewer than two points fail even where nothing would be drawn.
  if (points == nullptr || count < 2) return false;
  return for_each_clip(context, [&](const pixel_block& block, const raster_rect& clip) {
    std::uint32_t pen, brush;
    draw_polygon(block, clip, points, count, pen_pixel(context, pen), brush_pixel(context, brush));
  });
}

bool draw_focus_rect(native_context* context, const raster_rect& box) noexcept {
  return for_each_clip(context,
                       [&](const pixel_block& block, const raster_rect& clip) { draw_focus_rect(block, clip, box); });
}

bool bit_blt(native_context* target, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
             const native_context* source, std::int32_t sx, std::int32_t sy, std::uint32_t operation) noexcept {
  // Equal source and target sizes make the stretch a plain one-to-one copy.
  return stretch_blt(target, x, y, width, height, source, sx, sy, width, height, operation);
}

bool stretch_blt(native_context* target, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                 const native_context* source, std::int32_t sx, std::int32_t sy, std::int32_t swidth,
                 std::int32_t sheight, std::uint32_t operation) noexcept {
  if (operation != kSourceCopy || !is_context(source) || source->bitmap == nullptr) return false;
  if (width < 0 || height < 0 || swidth < 0 || sheight < 0) return false;
  // An empty area is a success with nothing to copy, provided the target is a context.
  if (width == 0 || height == 0 || swidth == 0 || sheight == 0) return is_context(target);
  const pixel_block src = source->bitmap->block();
  const raster_rect dst_area{x, y, end_of(x, width), end_of(y, height)};
  const raster_rect src_area{sx, sy, end_of(sx, swidth), end_of(sy, sheight)};
  bool ok = true;
  const bool reached = for_each_clip(target, [&](const pixel_block& block, const raster_rect& clip) {
    // The copy stands before && ok, so the remaining clip rectangles are still copied after one
    // has failed.
    ok = copy_stretched(block, clip, dst_area, src, src_area) && ok;
  });
  return reached && ok;
}

bool alpha_blend(native_context* target, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                 const native_context* source, std::int32_t sx, std::int32_t sy, std::int32_t swidth,
                 std::int32_t sheight, std::uint8_t constant_alpha, bool per_pixel) noexcept {
  if (!is_context(source) || source->bitmap == nullptr) return false;
  // Unlike stretch_blt, an empty area is a failure here.
  if (width <= 0 || height <= 0 || swidth <= 0 || sheight <= 0) return false;
  const pixel_block src = source->bitmap->block();
  const raster_rect src_area{sx, sy, end_of(sx, swidth), end_of(sy, sheight)};
  // The source area must lie wholly inside the source bitmap. An end cut to INT32_MAX by end_of is
  // still far beyond the largest width of 16384, so it is refused as well.
  if (src.pixels == nullptr || sx < 0 || sy < 0 || src_area.right > src.width || src_area.bottom > src.height) {
    return false;
  }
  const raster_rect dst_area{x, y, end_of(x, width), end_of(y, height)};
  return for_each_clip(target, [&](const pixel_block& block, const raster_rect& clip) {
    blend_premultiplied(block, clip, dst_area, src, src_area, constant_alpha, per_pixel);
  });
}

}  // namespace vellisant::platform
