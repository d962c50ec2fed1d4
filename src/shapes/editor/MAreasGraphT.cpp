/*
 * Draws the enabled areas as translucent boxes with an outline and a centred name, holding the
 * settings' lock from the first read to the last box. A first pass works out each area's
 * displayRow and the height of a row, depending on the row options. A second pass maps value edges
 * to columns and rows to pixel lines, then paints. displayRow is kept in the shared areas, so it
 * is written under that lock too.
 */
#include "shapes/editor/MAreasGraphT.h"

#include "graphics/MDrawer.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MStyle.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// AlignedTextOut: centred on both axes, one line.
constexpr uint8_t kNameFlags = MTextLayout::kVerticalCentre | MTextLayout::kCentre;

int32_t Clamp32(int64_t v) noexcept { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

bool IsEnabled(const MAreasGraphItem& area) noexcept { return area.GetEnabledState() != 0; }

}  // namespace

// Hue and saturation stay, only the value moves: 60 becomes 240, 100 stops at 255, 200 becomes 20.
// The sum is made in 32 bits, so it can't wrap before it is limited to a byte.
MColor AreaContrastColor(MColor color, uint8_t alpha) noexcept {
  const int32_t value = MColor::ValueOf(color);
  const int32_t moved = value < 128 ? std::min(value + 180, 255) : std::max(value - 180, 0);
  MColor contrast;
  contrast.SetHSV(MColor::HueOf(color), MColor::SaturationOf(color), static_cast<uint8_t>(moved));
  contrast.alpha = alpha;
  return contrast;
}

void DrawAreas(MGraphEditorInterface& editor, MDrawer& drawer, MAreasGraphSettings& settings) {
  MLockGuard guard(settings.lock);
  MAreasGraphItemList& areas = settings.areas;
  if (areas.IsEmpty()) return;
  const MRect rect = editor.GetGraphRect();
  MDrawerClipGuard clip(drawer, rect);

  MFont* font = drawer.GetFont(MStdFont::Small);
  // NaN is caught first because std::clamp would pass it on, and converting it to an integer is
  // undefined.
  const double alpha = std::isnan(settings.alpha) ? 0.0 : std::clamp(settings.alpha, 0.0, 1.0);
  const auto alphaByte = static_cast<int32_t>(alpha * 255.0);
  double pitch = drawer.ScaleY(settings.rowHeight);
  const double gap = drawer.ScaleY(0);

  // Starts again from the stored rows at each drawing; otherwise an inversion would be applied on
  // top of the last one.
  for (MAreasGraphItem* area : areas) area->displayRow = area->row;
  if (settings.invertRows || settings.maximizeRows) {
    int64_t end = 0, first = INT64_MAX;
    bool any = false;
    for (const MAreasGraphItem* area : areas) {
      if (!IsEnabled(*area)) continue;
      any = true;
      end = std::max(end, int64_t{area->row} + area->height);
      first = std::min(first, int64_t{area->row});
    }
    // Without an enabled area, first is still INT64_MAX and the sums below would overflow.
    if (!any) return;
    // Mirrors within first..end: with areas at row 1, height 1, and row 2, height 3, first is 1
    // and end is 5, so they move to rows 4 and 1. The used range stays the same, which lets the
    // stretching below subtract the same first.
    if (settings.invertRows)
      for (MAreasGraphItem* area : areas) area->displayRow = Clamp32(end - area->row - area->height + first);
    if (settings.maximizeRows) {
      for (MAreasGraphItem* area : areas) area->displayRow = Clamp32(int64_t{area->displayRow} - first);
      const int64_t rows = end - first;
      // Rows of no height (every area empty) leave nothing to stretch.
      if (rows <= 0) return;
      pitch = (double(rect.bottom) - rect.top - double(rows - 1) * gap) / double(rows);
    }
  }
  double base = rect.bottom;
  if (settings.fromTop) {
    pitch = -pitch;
    base = rect.top;
  }

  const MGraphEditorInterface::VisibleFractions view = editor.GetVisibleFractions();
  const double span = double(rect.right) - rect.left;
  const auto column = [&](double normalized) {
    return TruncatePixel(rect.left + span * (normalized - view.x0) / (view.x1 - view.x0));
  };
  const auto row = [&](int64_t r) { return TruncatePixel(base - RoundPixel(double(r) * (pitch + gap))); };
  for (MAreasGraphItem* area : areas) {
    if (!IsEnabled(*area)) continue;
    const int32_t x0 = column(area->minimum.GetNormalized()), x1 = column(area->maximum.GetNormalized());
    const int32_t y0 = row(area->displayRow), y1 = row(int64_t{area->displayRow} + area->height);
    // Rows counted upwards put y1 above y0, and an area's maximum may lie below its minimum, so
    // the edges are sorted.
    const MRect box{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    MColor fill = area->color;
    // The + 1 keeps full opacity exact: 255 with alphaByte 255 stays 255, and with 127 gives 127.
    fill.alpha = static_cast<uint8_t>(((fill.alpha + 1) * alphaByte) >> 8);
    drawer.FillRectangle(box, fill, MColorOp::Alphablend);
    const MColor contrast = AreaContrastColor(area->color, static_cast<uint8_t>(alphaByte));
    drawer.Rectangle(box, contrast, MColorOp::Alphablend);
    const MRect inner{Clamp32(int64_t{box.left} + 1), Clamp32(int64_t{box.top} + 1), Clamp32(int64_t{box.right} - 1),
                      Clamp32(int64_t{box.bottom} - 1)};
    drawer.AlignedTextOut(font, inner, area->name, kNameFlags, contrast, MColorOp::Alphablend);
  }
}
