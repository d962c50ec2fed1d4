// MEnvelopeGraph: the drawing, and the positions of the drawn objects that
// the hit tests share.

#include "editors/envelope/MEnvelopeGraph.h"
#include "editors/graph/MGraphEditor.h"
#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "graphics/MDrawer.h"
#include "shapes/editor/PixelTruncation.h"
#include "values/ValueTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using Point = MEnvelope::Point;

constexpr MColorOp kBlend = MColorOp::Alphablend;
constexpr double kBandTolerance = 1e-50;
// Points closer than this in x have their handle between them, not on a
// curve too short to evaluate.
constexpr double kShortSegment = 1e-5;
// The smoothing bar reaches at least this far on either side of its point.
constexpr int32_t kMinimumBarHalfWidth = 8;
constexpr int32_t kPointRadius = 2;
constexpr int32_t kHandleRadius = 3;
constexpr MColor kSelectedColor{0, 255, 0, 255};
constexpr MColor kLockedColor{0, 0, 255, 255};
constexpr MStdColor kBandColor = static_cast<MStdColor>(6);

// The sum is formed in 64 bits and then saturates, so a rectangle edge near the end of the int32_t
// range stays there instead of wrapping to the other side: INT32_MAX plus 1 stays INT32_MAX.
int32_t Add(int32_t a, int64_t b) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}

// Adding 1 to alpha lets full opacity yield of256 itself: 255 with 200 gives (256 * 200) >> 8 =
// 200. An alpha of 0 with a share below 256 gives 0, so a transparent colour stays transparent.
uint8_t Share(uint8_t alpha, int32_t of256) noexcept { return static_cast<uint8_t>(((alpha + 1) * of256) >> 8); }

MRect Grown(const MRect& r, int32_t by) noexcept {
  return {Add(r.left, -by), Add(r.top, -by), Add(r.right, by), Add(r.bottom, by)};
}

struct Colors {
  MColor graph;
  MColor firstFill;
  MColor secondFill;
  MColor handleFill;
  MColor bandFill;
  MColor bandOutline;
};

Colors MakeColors(MColor drawColor, MColor bandColor) noexcept {
  Colors c;
  const uint8_t a = drawColor.alpha;
  c.graph = drawColor;
  c.graph.alpha = Share(a, 200);
  c.firstFill = drawColor;
  c.firstFill.alpha = Share(a, 100);
  // The darker end: the brightest channel brought down by 128, the others
  // in proportion.
  const int32_t v = MColor::ValueOf(drawColor);
  // A brightest channel below 128 ends at 0, so a dark draw colour fades to black. Channels 200,
  // 100 and 50 have v = 200 and d = 72 and become 72, 36 and 18.
  const int32_t d = v < 128 ? 0 : v - 128;
  // Black has v = 0, which must not reach the division; it takes d, which is 0 there.
  const auto scaled = [&](uint8_t channel) { return static_cast<uint8_t>(v == 0 ? d : channel * d / v); };
  c.secondFill = {scaled(drawColor.blue), scaled(drawColor.green), scaled(drawColor.red), Share(a, 100)};
  c.handleFill = c.graph;
  // The handles keep the hue and saturation of the curve but take the inverted brightness, so a
  // value of 200 becomes 55 and the fill differs from the outline, which uses the curve's colour.
  c.handleFill.SetHSV(MColor::HueOf(c.graph), MColor::SaturationOf(c.graph),
                      static_cast<uint8_t>(255 - MColor::ValueOf(c.graph)));
  c.bandFill = bandColor;
  c.bandFill.alpha = Share(bandColor.alpha, 50);
  c.bandOutline = bandColor;
  c.bandOutline.alpha = 255;
  return c;
}

// Expects x0 <= x1 and y0 <= y1; with a swapped pair hardly any point would match. Points on the
// edge count as inside.
bool InsideBand(const Point& p, double x0, double y0, double x1, double y1) noexcept {
  return p.x >= x0 - kBandTolerance && p.x <= x1 + kBandTolerance && p.y >= y0 - kBandTolerance &&
         p.y <= y1 + kBandTolerance;
}

}  // namespace

// --- shared positions -----------------------------------------------------------------

MVector2DT<int32_t> MEnvelopeGraph::GetPointPixel(const Point& point) const noexcept {
  const MGraphTransform& t = GetTransform();
  // Points are rounded while curvature handles are truncated. Draw and the hit tests both come
  // through here, so a change of rounding moves the picture and the mouse target together.
  return {RoundPixel(t.ToPixelX(point.x)), RoundPixel(t.ToPixelY(point.y))};
}

bool MEnvelopeGraph::GetCurvatureHandlePixel(const MEnvelope& envelope, int32_t index, MVector2DT<int32_t>& at) {
  // The last point starts no segment, so it has no handle. Callers may pass any index, and on
  // false they must not use at, which stays unwritten.
  if (index < 0 || index + 1 >= envelope.GetPointCount()) return false;
  const Point& p = *envelope.GetPoint(index);
  const Point& q = *envelope.GetPoint(index + 1);
  const MEnvelope::TypeInfo* info = MEnvelope::GetPointTypeInfo(p.Type);
  if (info == nullptr || (info->flags & (MEnvelope::kUsesCX | MEnvelope::kUsesC)) == 0) return false;
  double x, y;
  if ((info->flags & MEnvelope::kHandleOnCurve) == 0) {
    // The weights add up to 2, hence the division. A cx of -1 gives p.x, 0 the middle and 1 gives
    // q.x: with p.x = 0.2, q.x = 0.6 and cx = 0.5 the result is (0.5 * 0.2 + 1.5 * 0.6) / 2 = 0.5.
    x = ((1.0 - p.cx) * p.x + (1.0 + p.cx) * q.x) / 2.0;
    y = ((1.0 - p.c) * p.y + (1.0 + p.c) * q.y) / 2.0;
  } else if (std::fabs(q.x - p.x) < kShortSegment) {
    x = p.x;
    y = (p.y + q.y) / 2.0;
  } else {
    x = (p.x + q.x) / 2.0;
    // The height comes from the envelope last given to the computer, not from the parameter, so
    // the two agree when the caller has just set it, as Draw does.
    y = envelopeComputer.GetValueAt(x);
  }
  const MGraphTransform& t = GetTransform();
  at = {TruncatePixel(t.ToPixelX(x)), TruncatePixel(t.ToPixelY(y))};
  return true;
}

void MEnvelopeGraph::GetSmoothingHandleColumns(const MEnvelope& envelope, int32_t index, int32_t& left,
                                               int32_t& right) const {
  double l, r;
  envelope.GetSmoothingRange(index, l, r);
  const Point& p = *envelope.GetPoint(index);
  const double s1 = p.SmoothX1;
  // With kLockSides the left amount drives both handles and SmoothX2 is ignored.
  const double s2 = (p.Flags & Point::kLockSides) != 0 ? p.SmoothX1 : p.SmoothX2;
  const MGraphTransform& t = GetTransform();
  // An amount of 0 puts the handle on the point and 1 puts it at the end of the smoothing range.
  // For p.x = 0.5, l = 0.3 and an amount of 0.25 it lies at 0.75 * 0.5 + 0.25 * 0.3 = 0.45.
  left = RoundPixel(t.ToPixelX((1.0 - s1) * p.x + s1 * l));
  right = RoundPixel(t.ToPixelX((1.0 - s2) * p.x + s2 * r));
}

// --- Draw -------------------------------------------------------------------------------

void MEnvelopeGraph::Draw(MGraphEditorInterface& editor, MDrawer& drawer) {
  MEnvelope* envelope = GetEnvelope();
  if (envelope == nullptr) return;
  // Only the copy is read from here on, so the lock covers just this.
  MEnvelope copy;
  {
    MLockGuard guard(GetLock());
    // An empty envelope leaves before the computer is touched, so the computer keeps what it held
    // before.
    if (envelope->GetPointCount() == 0) return;
    copy = *envelope;
  }
  try {
    // Has to come before the samples and the curvature handles, which both read the computer. A
    // failure returns before the clip rectangle is changed, so there is nothing to restore.
    envelopeComputer.SetEnvelope(copy);
  } catch (const MException&) {
    // A point type outside the table: nothing that could be drawn.
    return;
  }

  // Restored on the last line. A return added in between would leave the caller's drawer clipped
  // to one of the rectangles below.
  const MRect saved = drawer.GetClipRect();
  const MRect g = editor.GetGraphRect();
  const MRect client = editor.GetClientRect();
  const MRect frame = MRect::Intersect(saved, Grown(g, 1));
  // Wider than frame towards the top and right of the client area, so that points and smoothing
  // bars at the border of the graph are not cut in half.
  const MRect overlay = MRect::Intersect(saved, {Add(g.left, -2), client.top, client.right, Add(g.bottom, 2)});
  drawer.SetClipRect(frame);
  const MRect span = MRect::Intersect(g, frame);
  const int32_t left = span.left;
  const int32_t right = span.right;
  // Both end columns count, so 50 to 449 gives 400. When the graph is clipped away this can be 0
  // or less; the curve is then skipped, while the overlay further down may still reach into view.
  const int64_t n = int64_t{right} - left + 1;

  const Colors colors = MakeColors(GetDrawColor(editor, drawer), drawer.GetColor(kBandColor));
  const MGraphTransform& t = GetTransform();
  const bool interactive = HasFlags(kInteractive);
  const int32_t count = copy.GetPointCount();

  if (n >= 1) {
    std::vector<double> samples(static_cast<size_t>(n));
    const double x0 = t.FromPixelX(left);
    const double step = (t.FromPixelX(right) - x0) / static_cast<double>(n);
    if (step > 0.0) {
      envelopeComputer.SeekBack(x0);
      envelopeComputer.ComputeBlock(samples.data(), x0, step, static_cast<int32_t>(n));
    } else {
      // One column, or a range drawn right to left: one lookup per column.
      for (int64_t k = 0; k < n; ++k) samples[size_t(k)] = envelopeComputer.GetValueAt(x0 + double(k) * step);
    }
    // Takes columns from left to right only; anything else would index outside samples. The
    // segment loop clamps its columns for this reason.
    const auto sampleY = [&](int32_t column) { return t.ToPixelY(samples[size_t(int64_t{column} - left)]); };

    if (HasFlags(kFillArea)) {
      drawer.SetClipRect(span);
      // The base may lie outside the view, as the clip rectangle set above cuts the columns off at
      // the graph.
      const int32_t base = RoundPixel(t.ToPixelY(BaseValue));
      for (int32_t c = left; c <= right; ++c) {
        // MinY wins over an inverted MaxY; a NaN sample becomes MinY too.
        const double v = std::max(copy.MinY, std::min(samples[size_t(int64_t{c} - left)], copy.MaxY));
        const int32_t row = RoundPixel(t.ToPixelY(v));
        // One rectangle per pixel column. The value can lie on either side of the base, so the two
        // rows are sorted first.
        drawer.FillRectangleGradient({c, std::min(row, base), c, std::max(row, base)}, colors.firstFill,
                                     colors.secondFill, 2, kBlend);
      }
    }

    for (int32_t i = 0; i + 1 < count; ++i) {
      const Point& p = *copy.GetPoint(i);
      const Point& q = *copy.GetPoint(i + 1);
      const int32_t p0 = RoundPixel(t.ToPixelX(p.x));
      const int32_t p1 = RoundPixel(t.ToPixelX(q.x));
      if (p1 < 0 || p0 >= g.right) continue;
      // With left = 50, a segment from column 20 to 120 is drawn from 50 to 120. Since c0 then
      // differs from p0, it starts at the sample of column 50.
      const int32_t c0 = std::clamp(p0, left, right);
      const int32_t c1 = std::clamp(p1, left, right);
      // The exact start only where the point itself is in view: from a
      // point scrolled off to the left the curve enters at its sample.
      if (interactive && c0 == p0)
        drawer.MoveToF({double(c0), t.ToPixelY(p.y)});
      else
        drawer.MoveToF({double(c0), sampleY(c0)});
      for (int32_t c = c0 + 1; c <= c1; ++c) drawer.LineToF({double(c), sampleY(c)}, colors.graph, kBlend);
      // Ends exactly on the point, which may fall between two columns, so the line meets the
      // point's circle and the next segment starts where this one stopped.
      if (interactive) drawer.LineToF({t.ToPixelX(q.x), t.ToPixelY(q.y)}, colors.graph, kBlend);
    }
  }

  // In DrawingMode the controllers, points, handles, rubber band and info text are all left out
  // and just the fill and curve remain.
  if (interactive && copy.DrawingMode == 0) {
    // Points inside a band still being dragged are shown as selected before their kSelected flag
    // is set.
    const bool band = HasFlags(kGesture) && dragMode == DragBand;
    // The band may be dragged in any direction, so its corners are sorted for InsideBand, which
    // relies on that order.
    const double bx0 = std::min(bandX0, bandX1), bx1 = std::max(bandX0, bandX1);
    const double by0 = std::min(bandY0, bandY1), by1 = std::max(bandY0, bandY1);

    drawer.SetClipRect(overlay);
    for (int32_t i = 0; i < count; ++i) {
      const Point& p = *copy.GetPoint(i);
      const MVector2DT<int32_t> at = GetPointPixel(p);
      // A single point has no neighbour to smooth towards, and GetSmoothingHandleColumns needs two
      // points.
      if (count >= 2) {
        int32_t lx, rx;
        GetSmoothingHandleColumns(copy, i, lx, rx);
        // Keeps a bar visible and easy to grab when the amounts are small: for a point at column
        // 100 with handles at 97 and 130, the bar runs from 92 to 130.
        lx = std::min(lx, Add(at.x, -kMinimumBarHalfWidth));
        rx = std::max(rx, Add(at.x, kMinimumBarHalfWidth));
        drawer.FillRectangle({lx, Add(at.y, -1), rx, Add(at.y, 1)}, colors.graph, kBlend);
        drawer.FillRectangle({Add(lx, -1), Add(at.y, -5), Add(lx, 1), Add(at.y, 5)}, colors.graph, kBlend);
        drawer.FillRectangle({Add(rx, -1), Add(at.y, -5), Add(rx, 1), Add(at.y, 5)}, colors.graph, kBlend);
      }
      MColor color = colors.graph;
      // The selection colour wins over the locked colour, so a locked point that is selected looks
      // like any other selected one.
      if ((p.Flags & Point::kSelected) != 0 || (band && InsideBand(p, bx0, by0, bx1, by1)))
        color = kSelectedColor;
      else if ((p.Flags & Point::kLocked) != 0)
        color = kLockedColor;
      drawer.FillCircle(at, kPointRadius, color, kBlend);
    }

    // Back to the tighter clip: the curvature handles and the band belong to the graph area and
    // must not spill into the space that overlay opens.
    drawer.SetClipRect(frame);
    for (int32_t i = 0; i + 1 < count; ++i) {
      MVector2DT<int32_t> at;
      if (!GetCurvatureHandlePixel(copy, i, at)) continue;
      drawer.FillCircle(at, kHandleRadius, colors.handleFill, kBlend);
      drawer.Circle(at, kHandleRadius, colors.graph, kBlend);
    }

    if (HasFlags(kGesture)) {
      if (dragMode == DragBand) {
        const MRect r{TruncatePixel(t.ToPixelX(bx0)), TruncatePixel(t.ToPixelY(by1)), TruncatePixel(t.ToPixelX(bx1)),
                      TruncatePixel(t.ToPixelY(by0))};
        // Sorted again in pixels, because the transform can turn an axis round and swap edges that
        // were in order in envelope units.
        const MRect ordered{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                            std::max(r.top, r.bottom)};
        drawer.FillRectangle(ordered, colors.bandFill, kBlend);
        drawer.Rectangle(ordered, colors.bandOutline, kBlend);
      }
      const MString text = GetGestureText(editor, copy);
      if (!text.IsEmpty()) editor.SetInfoText(text, MColor{});
    }
  }
  drawer.SetClipRect(saved);
}

MString MEnvelopeGraph::GetGestureText(MGraphEditorInterface& editor, const MEnvelope& copy) {
  // Coordinates can be formatted only by an MGraphEditor. With another editor the band has no
  // text, and points have one only through PointLabelFunction.
  auto* graphEditor = dynamic_cast<MGraphEditor*>(&editor);
  // The index belongs to the live envelope and may be -1 or not fit the copy, so it is checked
  // against the copy's count; the cases below then fall back to an empty text.
  Point* current = currentIndex >= 0 && currentIndex < copy.GetPointCount() ? copy.GetPoint(currentIndex) : nullptr;
  const auto pointText = [&](Point* point) {
    MString text;
    if (point == nullptr) return text;
    if (PointLabelFunction != nullptr) return PointLabelFunction(*this, *point);
    if (graphEditor != nullptr) graphEditor->FormatPoint(text, {point->x, point->y});
    return text;
  };
  switch (dragMode) {
    case DragBand: {
      if (graphEditor == nullptr) return MString();
      MString texts[4];
      // The corners appear as stored, not sorted, so the text follows the direction of the drag.
      graphEditor->FormatX(texts[0], bandX0);
      graphEditor->FormatY(texts[1], bandY0);
      graphEditor->FormatX(texts[2], bandX1);
      graphEditor->FormatY(texts[3], bandY1);
      return MStringFormatter::Create(MString("{0}, {1}\n{2}, {3}"))
          .AddArgument(texts[0])
          .AddArgument(texts[1])
          .AddArgument(texts[2])
          .AddArgument(texts[3])
          .GetResult();
    }
    case DragPoint:
    case DragSelection:
      return pointText(current);
    case DragCurvature:
      return current != nullptr ? current->GetCurvatureText() : MString();
    case DragLine:
      return MStringFormatter::Create(MString("A = {0}\nB = {1}"))
          .AddArgument(pointText(linePointA))
          .AddArgument(pointText(linePointB))
          .GetResult();
    case DragSmoothLeft:
      return current != nullptr ? FormatPercents(current->SmoothX1) : MString();
    case DragSmoothRight:
      return current != nullptr ? FormatPercents(current->SmoothX2) : MString();
    default:
      return MString();
  }
}
