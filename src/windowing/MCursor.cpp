/*
 * Converts an MCursor's image into a two-level picture, has the backend make a desktop cursor of
 * it, and destroys that cursor with the object.
 */
#include "windowing/MCursor.h"

#include "display/window/window_backend.h"
#include "foundation/MException.h"
#include "graphics/MBitmap.h"

#include <vector>

MCursor::~MCursor() {
  for (int32_t i = 0; i < attachedData.kSize; ++i) attachedData.GetValueAt(i).Reset();
  delete image;
}

MSystemCursor::MSystemCursor(vellisant::platform::window_backend& backend, const MCursor& cursor) : backend_(backend) {
  const MBitmap* image = cursor.image;
  if (image == nullptr || image->IsEmpty()) throw MException(MString("Could not create system cursor."));
  const int32_t width = image->GetWidth();
  const int32_t height = image->GetHeight();
  // Two levels only: below the threshold transparent, else opaque in the
  // pixel's colour.
  std::vector<uint32_t> argb(size_t(width) * size_t(height));
  // With a threshold of 128, alpha 127 becomes 0 and an opaque red pixel 0xFFFF0000. A threshold
  // of 0 makes the whole image opaque, since no alpha is below it.
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const MColor c = image->GetColorAt(x, y);
      argb[size_t(y) * size_t(width) + size_t(x)] =
          c.alpha < cursor.alphaThreshold
              ? 0u
              : 0xFF000000u | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | uint32_t(c.blue);
    }
  }
  handle_ = backend_.create_cursor(argb.data(), width, height, cursor.hotSpotX, cursor.hotSpotY);
  // Throwing from the constructor means the destructor does not run, so destroy_cursor is not
  // called with 0.
  if (handle_ == 0) throw MException(MString("Could not create system cursor."));
}

MSystemCursor::~MSystemCursor() { backend_.destroy_cursor(handle_); }
