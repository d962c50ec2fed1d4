// The graph editor's paint: axis lines, the labels of the three axes from
// renderers or formatters, the two-level grid, the graphs in two passes,
// the information box beside the pointer and the zoom rectangle.

#include "editors/graph/MAxisRendererList.h"
#include "editors/graph/MGraphEditor.h"
#include "foundation/threads/MLock.h"
#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "graphics/MTextLayout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr MColorOp kBlend = MColorOp::Alphablend;

// Text flags of the default labels.
constexpr uint8_t kLine = MTextLayout::kSingleLine;
constexpr uint8_t kMiddle = MTextLayout::kVerticalCentre;
constexpr uint8_t kBottom = MTextLayout::kBottom;
constexpr uint8_t kCentre = MTextLayout::kCentre;
constexpr uint8_t kRight = MTextLayout::kRight;

// Content alignments of the renderers' labels on vertical axes.
constexpr uint8_t kAlignLeftCentre = uint8_t(MAlignment::LeftCenter);
constexpr uint8_t kAlignRightCentre = uint8_t(MAlignment::RightCenter);
// It lies outside the range of uint8_t, so no real alignment value can be mistaken for it.
constexpr int32_t kKeepAlignment = -1;

// NaN gives 0, and values beyond the int32_t range are clamped before the cast, which would
// otherwise be undefined: 3e9 becomes 2147483647, -2.7 becomes -2.
int32_t Truncate(double v) noexcept {
  if (!(v == v)) return 0;
  return int32_t(std::trunc(std::fmax(-2147483648.0, std::fmin(2147483647.0, v))));
}

// Half up: floor, plus one from a remainder of 0.5 on.
int32_t Round(double v) noexcept {
  // Unlike std::round, a negative half also moves up: -2.5 has the floor -3 and the remainder 0.5,
  // so the result is -2.
  const double floor = std::floor(v);
  return Truncate(floor + (v - floor >= 0.5 ? 1.0 : 0.0));
}

// Adding 1 to the alpha makes 256 parts a full share: an alpha of 255 with 150 parts gives 150, an
// alpha of 127 with 50 parts gives 25, and 0 stays 0 for shares below 256.
uint8_t Share(uint8_t alpha, int32_t of256) noexcept { return uint8_t(((alpha + 1) * of256) >> 8); }

MColor Inverse(MColor c) noexcept {
  return {uint8_t(255 - c.blue), uint8_t(255 - c.green), uint8_t(255 - c.red), c.alpha};
}

// Lets callers pass corners in either order, as a zoom drag up or to the left produces them.
MRect Ordered(const MRect& r) noexcept {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

// The colours of one paint.
struct Palette {
  // Also the colour of the labels; the two grid colours below are the inverse of its base colour.
  MColor line;
  MColor major;
  MColor minor;
};

// A label drawn from a copy of its content, so that the renderer's own
// contents (shared by every editor that shows it) keep their look.
void DrawLabel(MDrawer& drawer, const MAxisLabel& label, MColor color, int32_t alignment) {
  if (label.content.IsNull()) return;
  MContentRef copy = label.content;
  MContentData& data = copy.GetWritableData();
  data.colorRole = MContentData::kOwnColor;
  data.SetOwnColor(color.blue, color.green, color.red, color.alpha);
  data.font = int32_t(MStdFont::Small);
  if (alignment != kKeepAlignment) data.alignment = uint8_t(alignment);
  data.Draw(copy, drawer, label.rectangle);
}

// One-pixel grid lines as filled rectangles across the graph rectangle.
void Column(MDrawer& drawer, const MRect& g, int32_t x, MColor color) {
  // Rectangle edges are inclusive, so equal left and right values still fill one column.
  drawer.FillRectangle(Ordered({x, g.top, x, g.bottom}), color, kBlend);
}

void Row(MDrawer& drawer, const MRect& g, int32_t y, MColor color) {
  drawer.FillRectangle(Ordered({g.left, y, g.right, y}), color, kBlend);
}

}  // namespace

void DrawSelectionRectangle(MDrawer& drawer, const MRect& rect, MStdColor color) {
  MColor c = drawer.GetColor(color);
  const MRect r = Ordered(rect);
  MColor fill = c;
  // An opaque style colour gives the fill an alpha of 50. The fill is a copy, so making the
  // outline opaque below does not change it.
  fill.alpha = Share(c.alpha, 50);
  drawer.FillRectangle(r, fill, kBlend);
  c.alpha = 255;
  drawer.Rectangle(r, c, kBlend);
}

// The order of the parts matters. The axis sections refill the grid value lists that snapping
// reads, the graphs then draw over the grid and may set infoText, and the box and the zoom
// rectangle follow so that they lie on top.
void MGraphEditor::DrawContent(MDrawer& drawer) {
  const MRect g = graphRect;
  // Before the first layout there is nothing to draw into; the grid values and infoText then stay
  // as they were.
  if (g.IsEmpty()) return;
  const MRect c = clientRect;
  MColor base;
  GetColor(base, MStdColor::Shape);
  Palette colors{base, Inverse(base), Inverse(base)};
  colors.line.alpha = Share(base.alpha, 150);
  colors.major.alpha = Share(base.alpha, 120);
  colors.minor.alpha = Share(base.alpha, 50);
  MFont* font = drawer.GetFont(MStdFont::Small);

  if (Has(kAxisLines)) {
    if (Has(kBottomAxis)) {
      drawer.MoveTo({g.left, g.bottom});
      drawer.LineTo({g.right, g.bottom}, colors.line, kBlend);
    }
    if (Has(kLeftAxis) || Has(kRightAxis)) {
      drawer.MoveTo({g.left, g.top});
      drawer.LineTo({g.left, g.bottom}, colors.line, kBlend);
    }
  }
  // The lists and their prepared bits must be reset together: with a bit left set, SnapToGrid
  // would search a new list that is unsorted and lacks its ends 0 and 1. The default grid adds no
  // values, so an axis drawn without its renderer leaves its list empty and snapping on it returns
  // the value unchanged.
  xGridValues.Clear();
  yGridValues.Clear();
  gridValuesPrepared = 0;
  MString text;
  {
    MLockGuard model(modelLock);
    // --- X axis
    MAxisRendererList* renderer = xOverrideRenderer != nullptr ? xOverrideRenderer : xRenderer;
    // A renderer is used while more than a tenth of the range is visible. A view from 0.25 to 0.30
    // spans 0.05, so it falls back to the formatter's labels and the default grid even with a
    // renderer set.
    if (renderer != nullptr && xView1 - xView0 > 0.1) {
      MAxisRenderResult result;
      renderer->Render(drawer, {g.left, g.bottom + 1, g.right, c.bottom}, 1, result, MAxisRenderOptions{}, &xView0,
                       &xView1);
      // The clip covers the label band and the graph rectangle, because both the labels and the
      // grid columns are drawn while it is in force.
      MDrawerClipGuard clip(drawer, {g.left, g.top, g.right, c.bottom});
      if (Has(kBottomAxis))
        for (const MAxisLabel* label : result.labels) DrawLabel(drawer, *label, colors.line, kKeepAlignment);
      DrawRendererGrid(drawer, result, true, colors.major, colors.minor);
    } else {
      // The values at the two edges of the view: a range of 0 to 200 seen from 0.25 to 0.5 runs
      // from 50 to 100.
      const double first = minX + (maxX - minX) * xView0, last = minX + (maxX - minX) * xView1;
      const int32_t width = g.right - g.left + 1;
      if (Has(kBottomAxis)) {
        const MRect band{g.left, g.bottom + 1, g.right, c.bottom};
        const auto measure = [&](const MString& t) { return font != nullptr ? font->GetTextWidth(t) : 0; };
        // The text buffer is shared by all labels, so each label must be measured before the next
        // FormatX overwrites it.
        drawer.AlignedTextOut(font, band, FormatX(text, first), kLine | kMiddle, colors.line, kBlend);
        // Where the texts stand: the first from the left edge, the last up
        // to the right one; an inner label that would touch a neighbour
        // (4 pixels apart) is left out.
        int64_t taken = int64_t(g.left) + measure(text) - 1;
        drawer.AlignedTextOut(font, band, FormatX(text, last), kLine | kMiddle | kRight, colors.line, kBlend);
        const int64_t lastStart = int64_t(g.right) - measure(text) + 1;
        constexpr int32_t kLabelGap = 4;
        // The number of label cells: 300 pixels at a spacing of 60 give 5 cells and 4 inner
        // labels. A spacing of 0 or less, or a width below two spacings, leaves just the two end
        // labels.
        const int32_t n = xLabelSpacing > 0 ? width / xLabelSpacing : 0;
        for (int32_t i = 1; i < n; ++i) {
          const int32_t centre = g.left + (width * i) / n;
          FormatX(text, first + i * (last - first) / n);
          const int32_t w = measure(text);
          const int64_t start = int64_t(centre) - w / 2, end = start + w - 1;
          // With the previous text ending at pixel 40, a label starting at 44 is dropped and one
          // starting at 45 is drawn. A dropped label does not advance the taken position, so it
          // costs its successor no room.
          if (start <= taken + kLabelGap || end >= lastStart - kLabelGap) continue;
          taken = end;
          drawer.AlignedTextOut(font, {centre - xLabelSpacing, g.bottom + 1, centre + xLabelSpacing, c.bottom}, text,
                                kLine | kMiddle | kCentre, colors.line, kBlend);
        }
      }
      DrawDefaultGrid(drawer, true, colors.major, colors.minor);
    }

    // --- Y axis
    const double yFirst = minY + (maxY - minY) * yView0, yLast = minY + (maxY - minY) * yView1;
    renderer = yOverrideRenderer != nullptr ? yOverrideRenderer : yRenderer;
    if (renderer != nullptr && yView1 - yView0 > 0.1) {
      MAxisRenderResult result;
      renderer->Render(drawer, {c.left, g.top, g.left - 4, g.bottom}, 2, result, MAxisRenderOptions{}, &yView0,
                       &yView1);
      // The clip extends over the graph rectangle, since the grid rows are drawn under it as well
      // as the labels beside it.
      MDrawerClipGuard clip(drawer, {c.left, g.top, g.right, g.bottom});
      for (const MAxisLabel* label : result.labels) DrawLabel(drawer, *label, colors.line, kAlignRightCentre);
      DrawRendererGrid(drawer, result, false, colors.major, colors.minor);
    } else {
      if (Has(kLeftAxis))
        DrawDefaultVerticalLabels(drawer, font, {c.left, g.top, g.left - 4, g.bottom}, yFirst, yLast,
                                  &MGraphEditor::FormatY, kRight, colors.line);
      DrawDefaultGrid(drawer, false, colors.major, colors.minor);
    }

    // --- right axis: labels only
    renderer = rightOverrideRenderer != nullptr ? rightOverrideRenderer : rightRenderer;
    const MRect rightBand{g.right + 4, g.top, c.right, g.bottom};
    // The right axis shares the Y view, so the same limit on the visible part applies. Its result
    // adds nothing to yGridValues, so snapping follows the Y axis.
    if (renderer != nullptr && yView1 - yView0 > 0.1) {
      MAxisRenderResult result;
      renderer->Render(drawer, rightBand, 2, result, MAxisRenderOptions{}, &yView0, &yView1);
      // This clip starts at the graph's right edge because no grid lines are drawn for this axis.
      MDrawerClipGuard clip(drawer, {g.right, g.top, c.right, g.bottom});
      for (const MAxisLabel* label : result.labels) DrawLabel(drawer, *label, colors.line, kAlignLeftCentre);
    } else if (Has(kRightAxis)) {
      DrawDefaultVerticalLabels(drawer, font, rightBand, minRight + (maxRight - minRight) * yView0,
                                minRight + (maxRight - minRight) * yView1, &MGraphEditor::FormatRight, 0, colors.line);
    }
  }

  // Cleared before the graphs draw, so a text shows for as long as some graph sets it again in
  // each paint; one set between paints is dropped here.
  infoText = MString();
  DrawGraphs(GetGraphs(), *this, drawer);

  if (!infoText.IsEmpty()) {
    DrawInfoBox(drawer, infoText, infoColor);
  } else if (Has(kPointerReadout) && !pointerLeft_) {
    Point mouse;
    MControl::GetMousePosition(mouse);
    if (InsideGraph(mouse)) {
      const double fx = FractionX(mouse.x), fy = FractionY(mouse.y);
      FormatPoint(text, {minX + (maxX - minX) * fx, minY + (maxY - minY) * fy});
      // A local copy, because DrawInfoBox may write another colour back through its reference.
      MColor color = drawer.GetColor(MStdColor::Shape);
      DrawInfoBox(drawer, text, color);
    }
  }

  if (Has(kZoomRectangle)) {
    // Turns a fraction of the range into a pixel, so the rectangle stays with the data when the
    // view changes. With the graph from 50 to 250 and a view from 0.2 to 0.6, the fraction 0.3
    // lands on 100. The Y form counts up from the bottom row.
    const auto px = [&](double f) { return Round(g.left + (f - xView0) * (g.right - g.left) / (xView1 - xView0)); };
    const auto py = [&](double f) { return Round(g.bottom - (g.bottom - g.top) * (f - yView0) / (yView1 - yView0)); };
    DrawSelectionRectangle(drawer, {px(firstCorner.x), py(firstCorner.y), px(secondCorner.x), py(secondCorner.y)},
                           MStdColor::Blue);
  }
}

// Each line drawn is also recorded by its fraction, in drawing order; SnapToGrid sorts the list
// when it is first needed.
void MGraphEditor::DrawRendererGrid(MDrawer& drawer, const MAxisRenderResult& result, bool vertical, MColor major,
                                    MColor minor) {
  const MRect g = graphRect;
  MList<double>& values = vertical ? xGridValues : yGridValues;
  const auto line = [&](double pixel, MColor color) {
    if (vertical) {
      Column(drawer, g, Truncate(pixel), color);
    } else {
      Row(drawer, g, Truncate(pixel), color);
    }
  };
  const int32_t count = result.labels.GetCount();
  // The end labels mark the rectangle's edges, not grid lines.
  for (int32_t i = 1; i + 1 < count; ++i) {
    line(result.labels[i]->pixel, major);
    values.Add(result.labels[i]->fraction);
  }
  // With the flag set the renderer's own minor lines replace the even subdivision, even when it
  // supplied none.
  if (result.minorLinesFlag) {
    for (const MAxisRenderResult::MinorLine& minorLine : result.minorLines) {
      line(minorLine.pixel, minor);
      values.Add(minorLine.value);
    }
    return;
  }
  const int32_t s = vertical ? xSubdivisions : ySubdivisions;
  if (s <= 1) return;
  // Unlike the major lines, this loop includes the end labels, since the outer cells are
  // subdivided too: 4 labels give 2 major lines but 3 cells.
  for (int32_t i = 0; i + 1 < count; ++i) {
    const MAxisLabel& a = *result.labels[i];
    const MAxisLabel& b = *result.labels[i + 1];
    const int32_t at = Truncate(a.pixel), delta = Truncate(b.pixel - at);
    const double fa = a.fraction, df = b.fraction - fa;
    for (int32_t k = 1; k < s; ++k) {
      // Labels at 10.6 and 51.2 with 4 subdivisions give a start of 10 and a distance of 41, so
      // the lines fall on 20, 30 and 40. The recorded fraction is computed separately and does not
      // carry this pixel rounding.
      const int32_t p = at + int32_t((int64_t(k) * delta) / s);
      if (vertical) {
        Column(drawer, g, p, minor);
      } else {
        Row(drawer, g, p, minor);
      }
      values.Add(fa + k * df / s);
    }
  }
}

void MGraphEditor::DrawDefaultGrid(MDrawer& drawer, bool vertical, MColor major, MColor minor) {
  const MRect g = graphRect;
  // Both spacings are needed for either direction, as one divides the other below.
  if (xLabelSpacing <= 0 || yLabelSpacing <= 0) return;
  const int32_t along = vertical ? xLabelSpacing : yLabelSpacing, across = vertical ? yLabelSpacing : xLabelSpacing;
  const int32_t s = vertical ? xSubdivisions : ySubdivisions;
  const int64_t length = vertical ? int64_t(g.right) - g.left + 1 : int64_t(g.bottom) - g.top + 1;
  // Cells as wide as high: the finer direction subdivides more.
  const int64_t k = std::max<int64_t>(along / across, 1);
  // With spacings of 60 and 30, 4 subdivisions and 300 pixels, columns get 5 * 2 * 4 = 40 cells
  // and rows 10 * 1 * 4 = 40, so major lines are 30 pixels apart both ways. A length below one
  // spacing, or 0 subdivisions, gives 0 and the loop, with its division by s, does not run.
  const int64_t n = (length / along) * k * s;
  for (int64_t j = 1; j < n; ++j) {
    const MColor color = j % s == 0 ? major : minor;
    if (vertical) {
      Column(drawer, g, int32_t(g.left + (length * j) / n), color);
    } else {
      Row(drawer, g, int32_t(g.bottom - (length * j) / n), color);
    }
  }
}

// Serves the left and the right axis; the format member and the side flag make the difference. The
// first value stands at the bottom and the last at the top.
void MGraphEditor::DrawDefaultVerticalLabels(MDrawer& drawer, MFont* font, const MRect& band, double first, double last,
                                             MString& (MGraphEditor::*format)(MString&, double), uint8_t side,
                                             MColor color) {
  const MRect g = graphRect;
  MString text;
  drawer.AlignedTextOut(font, band, (this->*format)(text, first), kLine | kBottom | side, color, kBlend);
  drawer.AlignedTextOut(font, band, (this->*format)(text, last), kLine | side, color, kBlend);
  const int32_t height = g.bottom - g.top + 1;
  const int32_t n = yLabelSpacing > 0 ? height / yLabelSpacing : 0;
  for (int32_t i = 1; i < n; ++i) {
    // The same division as in DrawDefaultGrid, so with positive spacings and subdivisions each
    // inner label is centred on a major grid row.
    const int32_t centre = g.bottom - (height * i) / n;
    drawer.AlignedTextOut(font, {band.left, centre - 10, band.right, centre + 10},
                          (this->*format)(text, first + i * (last - first) / n), kLine | kMiddle | side, color, kBlend);
  }
}

void MGraphEditor::DrawInfoBox(MDrawer& drawer, const MString& text, MColor& color) {
  const MRect g = graphRect;
  Point p;
  MControl::GetMousePosition(p);
  MFont* own = drawer.GetFont(font);
  const MVector2DT<int32_t> size = own != nullptr ? own->GetTextSize(text) : MVector2DT<int32_t>{};
  const int32_t w = size.x, h = size.y;
  MRect box;
  // The box leaves 2 pixels around the text on each side: a text 16 high gets a box of 20 rows,
  // starting 10 above the pointer.
  box.top = p.y - (h + 4) / 2;
  if (box.top <= g.top) box.top = g.top + 1;
  box.bottom = box.top + h + 3;
  if (box.bottom >= g.bottom) {
    box.bottom = g.bottom - 1;
    box.top = box.bottom - h - 3;
    // Checked again because moving the box up may have crossed the top edge. For a text taller
    // than the graph, the box then fills the height inside the edges.
    if (box.top <= g.top) box.top = g.top + 1;
  }
  box.left = std::max(g.left, p.x) + 20;
  box.right = box.left + w + 3;
  if (box.right >= g.right) {
    // The other side of the pointer.
    box.right = std::min(p.x, g.right) - 20;
    box.left = box.right - w - 3;
  }
  // Alpha 0 asks for the style's look. The colour chosen is written back opaque, so a later call
  // with the same variable takes the other path.
  if (color.alpha == 0) {
    // The style's own tooltip look: its light text on its dark colour,
    // framed in the shape colour, opaque over whatever the graph drew.
    color = drawer.GetColor(MStdColor::Text);
    MColor fill = drawer.GetColor(MStdColor::Dark);
    fill.alpha = 255;
    color.alpha = 255;
    MColor frame = drawer.GetColor(MStdColor::Shape);
    frame.alpha = 255;
    drawer.Rectangle(box, frame, kBlend);
    drawer.FillRectangle({box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, fill, kBlend);
    drawer.AlignedTextOut(own, {box.left + 2, box.top + 2, box.right - 2, box.bottom - 2}, text, 0, color, kBlend);
    return;
  }
  // The brightness of the inverse colour, with weights that add up to 65535 for the 16-bit shift:
  // white text gives a level of 0, black text 254, so the frame contrasts with the text.
  const auto level =
      uint8_t(((255 - color.red) * 19595 + (255 - color.green) * 38469 + (255 - color.blue) * 7471) >> 16);
  const MColor frame{level, level, level, color.alpha};
  DrawInfoText(drawer, text, color, frame, own, box);
}

void MGraphEditor::DrawInfoText(MDrawer& drawer, const MString& text, MColor color, MColor frame, MFont* textFont,
                                const MRect& box) {
  drawer.Rectangle(box, frame, kBlend);
  MColor fill = frame;
  // An opaque frame colour gives a fill alpha of 100, so the graph shows through the box, unlike
  // the opaque look in DrawInfoBox.
  fill.alpha = Share(frame.alpha, 100);
  drawer.FillRectangle({box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, fill, kBlend);
  drawer.AlignedTextOut(textFont, {box.left + 2, box.top + 2, box.right - 2, box.bottom - 2}, text, 0, color, kBlend);
}
