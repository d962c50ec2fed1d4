// The textured style's services that need no control class: the slider of
// trackers and progress bars, the tracker's value box and value mapping,
// item check boxes and backgrounds, tree expanders and lines, tab and
// menu-bar items and splitter bars.

#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "graphics/base/MControlBase.h"
#include "windowing/styles/MTexturedStyle.h"

#include <algorithm>
#include <cmath>

namespace {

// Draws the parts of a control that need only the style's images, colours and alpha factors, and
// maps tracker positions to values. Drawing starts from the drawer's current state or one passed
// in; the state picks the image, or through GetStateAlphaFactor scales the alpha of check boxes
// and tree marks. Slider drawing, the tracker's hit mapping and its value rectangle share
// GetValueBoxWidth, so a change to the box rule moves all three together. Sliders change the
// drawer's clip and put it back through a guard; tree lines are blended pixel by pixel instead.
uint8_t ScaleAlpha(int32_t alpha, float factor) {
  const double scaled = std::trunc(alpha * static_cast<double>(factor));
  // Clamped before the cast because converting an out-of-range double to a byte is undefined; 160
  // at factor 0.5 gives 80.
  return static_cast<uint8_t>(std::clamp(scaled, 0.0, 255.0));
}

MColor WithAlpha(MColor color, uint8_t alpha) {
  color.alpha = alpha;
  return color;
}

// The rectangle's columns from `left` to `right`, its rows cut to the clip.
MRect Columns(const MRect& rect, const MRect& clip, int32_t left, int32_t right) {
  return {left, std::max(rect.top, clip.top), right, std::min(rect.bottom, clip.bottom)};
}

// The image is still laid out over the whole rect and only the clip narrows, so separately drawn
// pieces line up as one picture. An empty clip draws nothing and leaves the drawer's clip as it
// was.
void DrawClipped(const MStyleStateImage& set, MDrawer& drawer, const MRect& rect, const MRect& clip, MDrawState state) {
  if (clip.IsEmpty()) return;
  drawer.SetClipRect(clip);
  DrawStateImage(set, drawer, rect, state);
}

// Restores the drawer's clip rectangle on every way out.
class ClipGuard {
 public:
  explicit ClipGuard(MDrawer& drawer) : drawer_(drawer), saved_(drawer.GetClipRect()) {}
  ~ClipGuard() { drawer_.SetClipRect(saved_); }
  // A copy would restore the clip a second time, at the end of its own scope.
  ClipGuard(const ClipGuard&) = delete;
  ClipGuard& operator=(const ClipGuard&) = delete;
  // Stays the clip found on entry even while the drawer's clip is being changed; the reference is
  // valid only as long as the guard.
  const MRect& Saved() const noexcept { return saved_; }

 private:
  MDrawer& drawer_;
  MRect saved_;
};

}  // namespace

float MTexturedStyle::GetStateAlphaFactor(MDrawState state) const noexcept {
  // A missing enabled bit selects the disabled factor. The other factors multiply onto it and
  // nothing here limits the product, so callers bound the scaled alpha themselves.
  float factor = (state & kDrawStateEnabled) ? 1.0f : alphaFactors[kDisabledFactor];
  if (state & kDrawStateFocused) factor *= alphaFactors[kFocusedFactor];
  if (state & kDrawStateHighlighted) factor *= alphaFactors[kHighlightedFactor];
  if (state & kDrawStateClicked) factor *= alphaFactors[kClickedFactor];
  return factor;
}

int32_t MTexturedStyle::GetValueBoxWidth(const MStyleSliderDefinition& slider, const MControlBase& control,
                                         int32_t width) {
  if (slider.enableValueButton == 0 || !control.flags.showValue) return 0;
  int32_t natural = 0, h = 0;
  NaturalSize(slider.valueButton, natural, h);
  // Wide enough for the widest text the value shows, beside a track of at
  // least the share the natural box leaves it.
  const int32_t w = std::max(natural, control.valueTextWidth > 0 ? control.valueTextWidth + kValueTextPadding : 0);
  // With a natural width of 40 and a text of 60, w is 72 and needs a width of 84. At width 80 the
  // box falls back to 40, which needs 52; at width 50 there is no box and the result is 0.
  if (w + natural * 0.3 <= static_cast<double>(width)) return w;
  return natural * 1.3 <= static_cast<double>(width) ? natural : 0;
}

double MTexturedStyle::GetTrackerValueAt(const MControlBase& control, int32_t position) {
  int32_t width = control.GetCurrentWidth();
  // The extra 1 is the column left between track and box, as in DrawSlider.
  if (const int32_t box = GetValueBoxWidth(tracker, control, width); box > 0) width -= box + 1;
  const int32_t span = width - 2 * tracker.borderSize;
  // A track without length maps every point to its start.
  if (span <= 0) return 0.0;
  // Not clamped: a position inside the left border gives a negative value and one past the track
  // gives more than 1. With width 200, box 40 and border 5 the span is 149, so position 5 maps to
  // 0 and 154 to 1.
  return static_cast<double>(position - tracker.borderSize) / span;
}

MRect& MTexturedStyle::GetTrackerValueRect(MRect& rect, const MControlBase& control) {
  const int32_t width = control.GetCurrentWidth();
  const int32_t box = GetValueBoxWidth(tracker, control, width);
  // Right and bottom are inclusive, hence the - 1; Empty tells the caller that no value box is
  // shown.
  rect = box > 0 ? MRect{std::max(0, width - box), 0, width - 1, control.GetCurrentHeight() - 1} : MRect::Empty();
  return rect;
}

void MTexturedStyle::DrawSlider(const MStyleSliderDefinition& slider, MDrawer& drawer, const MControlBase& control,
                                double from, double to, const MRect& area, MDrawState state) {
  ClipGuard guard(drawer);
  const MRect& clip = guard.Saved();
  MRect rect = area;
  if (const int32_t box = GetValueBoxWidth(slider, control, static_cast<int32_t>(rect.Width())); box > 0) {
    // Drawn before the first DrawClipped call, while the caller's clip is still in force; a
    // narrowed clip would cut the box off.
    DrawStateImage(slider.valueButton, drawer, {rect.right - box, rect.top, rect.right, rect.bottom}, state);
    rect.right = rect.right - box - 1;
  }
  const int32_t b = slider.borderSize;
  const int32_t span = rect.right - 2 * b - rect.left;
  // For columns 0 to 199 with box 40 and border 5, the track ends at 158 and the span is 148. From
  // 0 to 0.5 then gives start 5 and end 79: selector on 5 to 79, background on 0 to 4 and 80 to
  // 158.
  const int32_t start = static_cast<int32_t>(std::trunc(span * from)) + b + rect.left;
  const int32_t end = static_cast<int32_t>(std::trunc(span * to)) + b + rect.left;
  // Without overlay the background is left out under the selector, so a translucent selector does
  // not blend with it. With overlay the full background is drawn first.
  if (slider.selectorOverlay == 0) {
    if (clip.left < start)
      DrawClipped(slider.image, drawer, rect,
                  Columns(rect, clip, std::max(rect.left, clip.left), std::min(start - 1, clip.right)), state);
    if (end < clip.right)
      DrawClipped(slider.image, drawer, rect,
                  Columns(rect, clip, std::max(end + 1, clip.left), std::min(rect.right, clip.right)), state);
  } else {
    DrawStateImage(slider.image, drawer, rect, state);
  }
  DrawClipped(slider.selector, drawer, rect, Columns(rect, clip, std::max(start, clip.left), std::min(end, clip.right)),
              state);
}

void MTexturedStyle::DrawItemCheckBox(MControlBase&, MDrawer& drawer, uint8_t checkState, const MRect& rect) {
  const uint8_t low = checkState & 3;
  // Only the low two bits count: 0 is off, 2 is grayed, and both 1 and 3 are on.
  MBitmap* icon = low == 0 ? &itemCheckBoxOff : low == 2 ? &itemCheckBoxGrayed : &itemCheckBoxOn;
  if (icon->GetWidth() <= 0 || icon->GetHeight() <= 0) return;
  const uint8_t alpha = static_cast<uint8_t>(
      std::min(255.0, std::trunc(itemCheckBoxAlpha * static_cast<double>(GetStateAlphaFactor(drawer.GetDrawState())))));
  drawer.StretchBlt(rect, icon, {0, 0, icon->GetWidth() - 1, icon->GetHeight() - 1}, alpha, MColorOp::Alphablend);
}

void MTexturedStyle::DrawItemBackground(MControlBase& control, MDrawer& drawer, const MRect& rect, uint8_t itemFlags,
                                        bool current) {
  const bool menuItems = control.controlType == MControlType::Menu;
  const MStyleStateImage& selected = menuItems ? menuSelectedItem : listSelectedItem;
  const MStyleStateImage& selector = menuItems ? menuSelector : listSelector;
  MDrawState state = drawer.GetDrawState();
  // The flag can only take the enabled bit away; an item in a disabled control stays disabled
  // whatever its flags say.
  if ((itemFlags & kItemEnabled) == 0) state = static_cast<MDrawState>(state & ~kDrawStateEnabled);
  if ((itemFlags & kItemSelected) != 0) DrawStateImage(selected, drawer, rect, state);
  // Comes second so that the selector lies over the selected image when an item has both.
  if (current) DrawStateImage(selector, drawer, rect, state);
}

void MTexturedStyle::DrawTreeExpander(MControlBase&, MDrawer& drawer, const MRect& rect, int32_t, int32_t,
                                      int32_t expanded) {
  const float factor = GetStateAlphaFactor(drawer.GetDrawState());
  const MColor fill = WithAlpha(treeFillColor, ScaleAlpha(treeFillColor.alpha, factor));
  const MColor line = WithAlpha(treeLineColor, ScaleAlpha(treeLineColor.alpha, factor));
  const MVector2DT<int32_t> centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  // A rect from 0 to 15 gives centre 7 and radius 6; with offset 3 the stroke runs between 3 and
  // 11, evenly around the centre.
  const int32_t radius = (rect.right - rect.left + 1) / 2 - 2;
  drawer.FillCircle(centre, radius, fill, MColorOp::Alphablend);
  drawer.Circle(centre, radius, line, MColorOp::Alphablend);
  const int32_t offset = treeCrossOffset;
  drawer.MoveTo({rect.left + offset, centre.y});
  drawer.LineTo({rect.right - offset - 1, centre.y}, line, MColorOp::Alphablend);
  // The second stroke turns the minus of an expanded node into the plus of a collapsed one.
  if (expanded == 0) {
    drawer.MoveTo({centre.x, rect.top + offset});
    drawer.LineTo({centre.x, rect.bottom - offset - 1}, line, MColorOp::Alphablend);
  }
}

namespace {

uint8_t Blend(uint8_t under, uint8_t over, uint8_t alpha) {
  // The weights add up to 255, so the shifted sum always fits a byte.
  return static_cast<uint8_t>((under * (255 - alpha) + over * alpha) >> 8);
}

// A pixel of the dotted line: colour A on even x + y, B on odd.
void PaintDot(MDrawer& drawer, const MRect& clip, int32_t x, int32_t y, MColor a, MColor b) {
  if (!clip.Contains(x, y)) return;
  // Parity comes from absolute coordinates, not from the line's start, so separate lines that meet
  // continue one dot pattern.
  const MColor colour = ((x + y) & 1) == 0 ? a : b;
  MColor c = drawer.GetPixel({x, y});
  c.red = Blend(c.red, colour.red, colour.alpha);
  c.green = Blend(c.green, colour.green, colour.alpha);
  c.blue = Blend(c.blue, colour.blue, colour.alpha);
  c.alpha = Blend(c.alpha, colour.alpha, colour.alpha);
  drawer.SetPixel({x, y}, c);
}

}  // namespace

void MTexturedStyle::DrawTreeLine(MControlBase&, MDrawer& drawer, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const uint8_t alpha = ScaleAlpha(treeLineColor.alpha, GetStateAlphaFactor(drawer.GetDrawState()));
  const MColor a = WithAlpha(treeLineColor, alpha);
  // About half the alpha, 80 for 160, which makes every second dot fainter.
  const MColor b = WithAlpha(treeLineColor, static_cast<uint8_t>(((alpha + 1) * 128) >> 8));
  const MRect clip = drawer.GetClipRect();
  // 64 bits keep the differences, and the product with 256 below, from overflowing.
  const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
  const bool horizontal = std::llabs(dx) >= std::llabs(dy);
  const int64_t major = horizontal ? std::llabs(dx) : std::llabs(dy);
  const int64_t minor = horizontal ? dy : dx;
  const int32_t stepMajor = (horizontal ? dx : dy) < 0 ? -1 : 1;
  const int32_t stepMinor = minor < 0 ? -1 : 1;
  // Steps along the longer axis and stops before the end point, which is painted after the loop.
  // When both ends coincide the loop does not run, so the division by major never sees zero.
  for (int64_t i = 0; i < major; ++i) {
    // The ideal minor offset in 1/256 pixel.
    const int64_t exact = std::llabs(minor) * i * 256 / major;
    const int32_t whole = static_cast<int32_t>(exact / 256) * stepMinor;
    const bool between = exact % 256 != 0;
    const int32_t along = static_cast<int32_t>(i) * stepMajor;
    const int32_t x = horizontal ? x0 + along : x0 + whole;
    const int32_t y = horizontal ? y0 + whole : y0 + along;
    PaintDot(drawer, clip, x, y, a, b);
    // A point between two pixels paints both. From (0,0) to (4,1), step 1 has exact 64, so (1,0)
    // and (1,1) are drawn; being neighbours, they get different dot colours.
    if (between) PaintDot(drawer, clip, horizontal ? x : x + stepMinor, horizontal ? y + stepMinor : y, a, b);
  }
  PaintDot(drawer, clip, x1, y1, a, b);
}

void MTexturedStyle::DrawTabItem(MControlBase&, MDrawer& drawer, const MRect& rect, bool selected) {
  DrawStateImage(selected ? tabset.selectedItem : tabset.item, drawer, rect, drawer.GetDrawState());
}

void MTexturedStyle::DrawMenuBarItem(MControlBase&, MDrawer& drawer, const MRect& rect, bool selected, bool enabled) {
  MDrawState state = drawer.GetDrawState();
  if (!enabled) state = static_cast<MDrawState>(state & ~kDrawStateEnabled);
  DrawStateImage(selected ? menubar.selectedItem : menubar.item, drawer, rect, state);
}

void MTexturedStyle::DrawSplitterBar(MControlBase&, MDrawer& drawer, const MRect& rect, int32_t orientation,
                                     bool pressed) {
  MDrawState state = drawer.GetDrawState();
  // The pressed argument alone decides the clicked bit, replacing whatever the drawer's state
  // held.
  state = static_cast<MDrawState>(pressed ? state | kDrawStateClicked : state & ~kDrawStateClicked);
  DrawStateImage(orientation == 2 ? vSplitterImage : hSplitterImage, drawer, rect, state);
}
