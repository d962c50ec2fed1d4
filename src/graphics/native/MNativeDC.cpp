/*
 * Wraps a native device context: creates or borrows one, selects objects and a clip region into
 * it, and draws shapes and bitmaps through it. The handle sits in a record whose kind decides how
 * it is given back. Shape and blend methods take inclusive edges and convert them to the exclusive
 * edges or sizes of the native calls. Failed creation and failed drawing calls end in an
 * MException. An object goes in with SelectObjectChecked and is taken out again with SelectObject.
 */
#include "graphics/native/MNativeDC.h"

#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"

#include <algorithm>
#include <vector>

namespace platform = vellisant::platform;

namespace {

[[noreturn]] void Throw(const char* message, int32_t code = MException::CodeGeneral) {
  throw MException(TranslateText(MString(message)), code);
}

// Passing false always throws, which the methods below also use to reject bad arguments before any
// native call.
void Check(bool result) {
  if (!result) Throw("GDI operation error.", MException::CodeDrawingContext);
}

// Exclusive edge of an inclusive one, kept inside 32 bits.
int32_t After(int32_t edge) noexcept { return edge == INT32_MAX ? edge : edge + 1; }

}  // namespace

MNativeDC::MNativeDC(platform::native_context* handle, bool owns) { SetNewRecord(handle, owns); }

MNativeDC::~MNativeDC() { ReleaseRecord(); }

// Kind 1 is set by GetWindowDC: such a context is borrowed and goes back together with its window.
// Any other kind was created here or handed in, and is deleted.
void MNativeDC::ReleaseHandle(MNativeHandleRecord& record) noexcept {
  auto* context = static_cast<platform::native_context*>(record.handle);
  if (record.kind == 1) {
    platform::release_window_context(record.window, context);
  } else {
    platform::delete_object(context);
  }
}

// The old handle is released first, so it is gone even when creation fails. The new one is
// recorded before the null test, leaving a null handle behind the exception instead of a stale
// one.
void MNativeDC::CreateForDesktop() {
  ReleaseRecord();
  platform::native_context* context = platform::create_compatible_context(nullptr);
  SetNewRecord(context, true);
  if (context == nullptr) Throw("Could not create device context compatible with desktop.");
}

// other must be a different object, because this object's handle is released before other's is
// read.
void MNativeDC::CreateCompatible(const MNativeDC& other) {
  ReleaseRecord();
  platform::native_context* context = platform::create_compatible_context(other.GetContext());
  SetNewRecord(context, true);
  if (context == nullptr) Throw("Could not close a device context.");
}

void MNativeDC::GetWindowDC(void* window) {
  ReleaseRecord();
  platform::native_context* context = platform::get_window_context(window);
  SetNewRecord(context, true, 1, window);
  if (context == nullptr) Throw("Could create device context for a window.");
}

// The object that was selected before is kept in the record of the new object, not in the context.
// One record holds one such handle, so undo a selection with SelectObject before selecting the
// same object again.
void MNativeDC::SelectObjectChecked(MNativePreObject& object) {
  MNativeHandleRecord* record = object.GetRecord();
  if (record == nullptr || record->handle == nullptr) Throw("Not initialized GDI object specified to select.");
  platform::native_object* previous = platform::select_object(GetContext(), record->handle);
  Check(previous != nullptr);
  record->previous = previous;
}

// Undoes SelectObjectChecked: it selects the remembered previous object, not the one passed in.
// Call it on the same context. Without a remembered object it does nothing.
void MNativeDC::SelectObject(MNativePreObject& object) {
  MNativeHandleRecord* record = object.GetRecord();
  if (record == nullptr) Throw("Not initialized GDI object specified to select.");
  if (record->previous != nullptr) platform::select_object(GetContext(), record->previous);
}

void MNativeDC::SelectClipRegion(const MNativeRegion& region) {
  const MNativeHandleRecord* record = region.GetRecord();
  if (record == nullptr || record->handle == nullptr) Throw("Not initialized clipping region specified to select.");
  // Only a result of 0 counts as failure; the other values describe the kind of region and pass.
  Check(platform::select_clip_region(GetContext(), static_cast<platform::native_region*>(record->handle)) != 0);
}

// Edges are inclusive: left 0 and right 9 cover ten columns, so 10 is passed on. An edge of
// INT32_MAX is passed unchanged, as adding 1 would overflow.
void MNativeDC::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Check(platform::draw_rectangle(GetContext(), left, top, After(right), After(bottom)));
}

void MNativeDC::RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ellipseWidth,
                          int32_t ellipseHeight) {
  Check(platform::draw_round_rect(GetContext(), left, top, After(right), After(bottom), ellipseWidth, ellipseHeight));
}

void MNativeDC::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Check(platform::draw_ellipse(GetContext(), left, top, After(right), After(bottom)));
}

void MNativeDC::Polygon(const MVector2DT<int32_t>* points, int32_t count) {
  // Must come before the vector: a negative count cast to size_t would ask for a huge allocation.
  // Null points are refused even with a count of 0.
  if (points == nullptr || count < 0) Check(false);
  std::vector<platform::raster_point> native(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) native[static_cast<size_t>(i)] = {points[i].x, points[i].y};
  Check(platform::draw_polygon(GetContext(), native.data(), count));
}

void MNativeDC::DrawFocusRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Check(platform::draw_focus_rect(GetContext(), {left, top, After(right), After(bottom)}));
}

// Takes sizes, not inclusive edges, so nothing is adjusted; the same holds for StretchBlt.
void MNativeDC::BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const MNativeDC& source, int32_t sx,
                       int32_t sy, uint32_t operation) {
  Check(platform::bit_blt(GetContext(), x, y, width, height, source.GetContext(), sx, sy, operation));
}

void MNativeDC::StretchBlt(int32_t x, int32_t y, int32_t width, int32_t height, const MNativeDC& source, int32_t sx,
                           int32_t sy, int32_t swidth, int32_t sheight, uint32_t operation) {
  Check(platform::stretch_blt(GetContext(), x, y, width, height, source.GetContext(), sx, sy, swidth, sheight,
                              operation));
}

// Both rectangles are inclusive: left 10 and right 19 give a width of 10. Source and destination
// sizes are worked out separately, and where they differ the image is stretched.
void MNativeDC::AlphaBlend(int32_t left, int32_t top, int32_t right, int32_t bottom, const MNativeDC& source,
                           int32_t sleft, int32_t stop, int32_t sright, int32_t sbottom, uint8_t alpha, bool perPixel) {
  if (left > right || top > bottom) return;
  // Computed in 64 bits because right - left + 1 can exceed the 32-bit range, for instance with
  // left 0 and right INT32_MAX. Such sizes throw below instead of being cut by the casts.
  const int64_t width = int64_t{right} - left + 1, height = int64_t{bottom} - top + 1;
  const int64_t swidth = int64_t{sright} - sleft + 1, sheight = int64_t{sbottom} - stop + 1;
  if (width > INT32_MAX || height > INT32_MAX || swidth > INT32_MAX || sheight > INT32_MAX) Check(false);
  Check(platform::alpha_blend(GetContext(), left, top, static_cast<int32_t>(width), static_cast<int32_t>(height),
                              source.GetContext(), sleft, stop, static_cast<int32_t>(swidth),
                              static_cast<int32_t>(sheight), alpha, perPixel));
}

// Repeats the source from the top left corner. The last column and row are cut in source and
// destination alike, so they are not squeezed. With a source of 0 to 3 and a destination of 0 to 9
// the tiles cover 0 to 3, 4 to 7 and 8 to 9, the last one reading source 0 to 1.
void MNativeDC::AlphaBlendTiled(int32_t left, int32_t top, int32_t right, int32_t bottom, const MNativeDC& source,
                                int32_t sleft, int32_t stop, int32_t sright, int32_t sbottom, uint8_t alpha,
                                bool perPixel) {
  // 64-bit steps: a tile may end past the 32-bit range.
  const int64_t sw = int64_t{sright} - sleft + 1;
  const int64_t sh = int64_t{sbottom} - stop + 1;
  // An empty source would give a step of zero or less, and the loops would not advance.
  if (sw < 1 || sh < 1) return;
  for (int64_t y = top; y <= bottom; y += sh) {
    const int64_t b = std::min<int64_t>(y + sh - 1, bottom);
    for (int64_t x = left; x <= right; x += sw) {
      const int64_t r = std::min<int64_t>(x + sw - 1, right);
      // The casts lose nothing: x and y start at 32-bit edges and stay within right and bottom,
      // and r and b are capped there.
      AlphaBlend(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(r), static_cast<int32_t>(b),
                 source, sleft, stop, static_cast<int32_t>(sleft + r - x), static_cast<int32_t>(stop + b - y), alpha,
                 perPixel);
    }
  }
}

// The bitmap is still selected in the returned context, and its record holds the object it
// replaced; SelectObject with the same bitmap puts that back. If a step throws, the local context
// releases its handle.
MNativeDC MNativeDC::CreateMemoryDC(MSysBitmap& bitmap) {
  MNativeDC context;
  context.CreateForDesktop();
  context.SelectObjectChecked(bitmap);
  const MRect& clip = bitmap.GetClipRect();
  // A clip rectangle covering the whole bitmap needs no region: for 100 by 50 pixels that is 0, 0,
  // 99, 49.
  if (clip == MRect{0, 0, bitmap.GetWidth() - 1, bitmap.GetHeight() - 1}) return context;
  MNativeRegion region(clip.left, clip.top, clip.right, clip.bottom, true);
  // The region object ends with this function while the clipping stays, since GDI clips with its
  // own copy of the region.
  context.SelectClipRegion(region);
  return context;
}
