/*
 * Draws a square and a strip that together show every combination of three HSV bytes, and lets the
 * mouse pick one. The three bytes are the state; both bitmaps are derived from them, so whatever
 * changes a byte has to repaint the bitmap that depends on it before the control is invalidated.
 * Mouse input writes bytes directly and announces the change, while SetColor converts from RGB and
 * stays silent. Drawing only copies the finished bitmaps and adds the ring and ticks on top.
 */
#include "editors/misc/MColorEditorField.h"

#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "graphics/base/MInputEvent.h"
#include "graphics/base/MRenderer.h"
#include "graphics/base/MStyle.h"

#include <algorithm>

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

MColor HSV(uint8_t h, uint8_t s, uint8_t v) noexcept {
  MColor c = MColor::FromRGBA(0, 0, 0, 255);
  c.SetHSV(h, s, v);
  return c;
}

// Clamps instead of wrapping, so a drag that leaves the square sticks to its edge: 300 becomes
// 255, where a bare cast would give 44.
uint8_t Byte(int32_t v) noexcept { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

MColorEditorField::MColorEditorField(MControl* parent, const MString& id) : MControl(parent, id) {
  controlType = MControlType::NoBackground;
  flags.tabstop = false;
  square.Create({kSquareSize, kSquareSize}, true);
  strip.Create({kStripWidth, kSquareSize}, true);
  // The paint calls need the pixels created just above and use the member defaults, so the first
  // picture is hue 0 with the ring at half saturation and value.
  PaintSquare();
  PaintStrip();
}

MColorEditorField::~MColorEditorField() {
  strip.Destroy();
  square.Destroy();
}

void MColorEditorField::GetContentSize(int32_t& width, int32_t& height) {
  width = 312;
  height = kSquareSize;
}

// Hue is a byte circle with red at 0, green at 85 and blue at 170. For (255, 0, 128) the red case
// gives -128 * 255 / 1530 = -21, and the mask with 255 wraps it to 235. Pure blue gives -86, which
// wraps to 170.
void MColorEditorField::ApplyRGB(MColor color, uint8_t& h, uint8_t& s, uint8_t& v) noexcept {
  const int32_t r = color.red, g = color.green, b = color.blue;
  const int32_t max = std::max({r, g, b});
  const int32_t d = max - std::min({r, g, b});
  int32_t newHue = 0, newSaturation = 0;
  // A non-zero spread implies max > 0, so neither division can hit zero.
  if (d != 0) {
    newSaturation = d * 255 / max;
    if (r == max)
      newHue = (g - b) * 255 / (6 * d);
    else if (g == max)
      newHue = (b - r) * 255 / (6 * d) + 85;
    else
      newHue = (r - g) * 255 / (6 * d) - 86;
  }
  v = static_cast<uint8_t>(max);
  // Leaving before s and h are written is what keeps the caller's previous saturation and hue for
  // black.
  if (max == 0) return;
  s = static_cast<uint8_t>(newSaturation);
  if (newSaturation != 0) h = static_cast<uint8_t>(newHue & 255);
}

void MColorEditorField::SetColor(MColor color) {
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  // Must precede both paints, which read the new bytes. Either bitmap may depend on any of them,
  // so both are redone.
  ApplyRGB(color, hue, saturation, value);
  PaintStrip();
  PaintSquare();
  Invalidate();
}

// The result is recomputed from HSV bytes, so it can differ slightly from the RGB colour last
// passed to SetColor.
MColor& MColorEditorField::GetColor(MColor& color) {
  MSynchronizationGuard guard(GetWindowLock(), kShared);
  color.SetHSV(hue, saturation, value);
  return color;
}

uint8_t MColorEditorField::StripComponent() const noexcept { return mode == 0 ? hue : mode == 1 ? saturation : value; }

int32_t MColorEditorField::RingX() const noexcept { return mode == 0 ? saturation : hue; }

// Rows run downwards from 255, hence the inversion. RingX and RingY must stay the inverse of the
// mapping in HandleEvent, or the ring would jump away from the mouse.
int32_t MColorEditorField::RingY() const noexcept { return 255 - (mode == 2 ? saturation : value); }

void MColorEditorField::UpdateRendererBitmap(MBitmap& bitmap) {
  MStyle* style = GetStyle();
  if (MRenderer* renderer = style ? style->GetRenderer(*this) : nullptr) renderer->UpdateBitmap(bitmap);
}

void MColorEditorField::PaintStrip() {
  MSynchronizationGuard guard(GetWindowLock(), kShared);
  MColor* pixels = strip.GetPixels();
  if (pixels != nullptr) {
    const MRect clip = strip.GetClipRect();
    const int32_t left = std::max(clip.left, 0), right = std::min(clip.right, kStripWidth - 1);
    for (int32_t y = std::max(clip.top, 0); y <= std::min(clip.bottom, kSquareSize - 1); ++y) {
      // The top row is 255 and the bottom row 0. In mode 0 the strip ignores the current
      // saturation and value and shows the pure hues.
      const auto c = static_cast<uint8_t>(255 - y);
      const MColor color = mode == 0 ? HSV(c, 255, 255) : mode == 1 ? HSV(hue, c, value) : HSV(hue, saturation, c);
      for (int32_t x = left; x <= right; ++x) pixels[y * kStripWidth + x] = color;
    }
  }
  UpdateRendererBitmap(strip);
}

void MColorEditorField::PaintSquare() {
  MSynchronizationGuard guard(GetWindowLock(), kShared);
  if (MColor* pixels = square.GetPixels()) {
    for (int32_t y = 0; y < kSquareSize; ++y) {
      const auto c = static_cast<uint8_t>(255 - y);
      MColor* row = pixels + y * kSquareSize;
      for (int32_t x = 0; x < kSquareSize; ++x) {
        const auto b = static_cast<uint8_t>(x);
        // Only the strip's component is fixed here; x and the row supply the other two. That is
        // why a pick inside the square needs no square repaint.
        row[x] = mode == 0 ? HSV(hue, b, c) : mode == 1 ? HSV(b, saturation, c) : HSV(b, c, value);
      }
    }
  }
  UpdateRendererBitmap(square);
}

void MColorEditorField::DrawContent(MDrawer& drawer) {
  const int32_t left = clientRect.left, top = clientRect.top;
  drawer.BitBlt({left, top, left + kSquareSize - 1, top + kSquareSize - 1}, &square, {0, 0}, 255, MColorOp::Copy);

  const int32_t mx = RingX(), my = RingY();
  MColor ring = MColor::FromRGBA(255, 255, 255, 255);
  if (const MColor* pixels = square.GetPixels()) {
    const MColor under = pixels[my * kSquareSize + mx];
    // Integer brightness with weights summing to 65535, so the shift by 16 yields 0 to 254. Grey
    // 128 gives 127 and keeps the white ring, grey 129 gives 128 and switches to black.
    const uint32_t luma = (19595u * under.red + 38469u * under.green + 7471u * under.blue) >> 16;
    if (luma >= 128) ring = MColor::FromRGBA(0, 0, 0, 255);
  }
  drawer.Circle({left + mx, top + my}, 4, ring, MColorOp::Alphablend);

  drawer.BitBlt({left + kStripLeft, top, left + kStripLeft + kStripWidth - 1, top + kSquareSize - 1}, &strip, {0, 0},
                255, MColorOp::Copy);

  // The ticks flank the strip, which covers x 272 to 295: the left one starts at 264, the right
  // one at 296.
  const int32_t r = top + 255 - StripComponent();
  const MColor shape = drawer.GetColor(MStdColor::Shape);
  drawer.MoveTo({left + kStripZone, r});
  drawer.LineTo({left + 271, r}, shape, MColorOp::Alphablend);
  drawer.MoveTo({left + 296, r});
  drawer.LineTo({left + 304, r}, shape, MColorOp::Alphablend);
}

bool MColorEditorField::HandleEvent(const MInputEvent& event) {
  if (event.type != kInputLeftDown && event.type != kInputMove) return MControl::HandleEvent(event);
  // Moves without a press are consumed but change nothing.
  if (!flags.leftPressed) return true;
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    const int32_t px = event.x - windowPosition.x, py = event.y - windowPosition.y;
    // The zone is decided anew for each event, so a drag can cross from one part to the other. The
    // gap from 256 to 263 still belongs to the square and clamps to its last column.
    if (px >= kStripZone) {
      const uint8_t c = static_cast<uint8_t>(255 - Byte(py));
      (mode == 0 ? hue : mode == 1 ? saturation : value) = c;
      PaintSquare();
    } else {
      const uint8_t x = Byte(px), c = static_cast<uint8_t>(255 - Byte(py));
      if (mode == 0) {
        saturation = x, value = c;
      } else if (mode == 1) {
        hue = x, value = c;
      } else {
        hue = x, saturation = c;
      }
      PaintStrip();
    }
  }
  Invalidate();
  // Posted after the guard's block has ended, so this method's own exclusive lock is already
  // released.
  PostNotify();
  return true;
}
