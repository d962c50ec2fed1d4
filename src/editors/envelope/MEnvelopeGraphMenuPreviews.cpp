// The pictures of the twelve point types in the envelope graph menu's type
// selector: sketches with fixed example settings, drawn in the graph
// editor's shape colour into 48 x 48 bitmaps. The square runs from pixel 3
// to 45: x = 3 + 42 u, y = 45 - 42 v for u and v in 0..1.

#include "editors/envelope/MEnvelopeGraphMenu.h"
#include "editors/graph/MGraphEditor.h"
#include "graphics/MTextLayout.h"
#include "graphics/raster/CircleKernel.h"
#include "graphics/raster/LineFKernel.h"
#include "shapes/envelope/MEnvelopeComputerItems.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kLeft = 3.0;
constexpr double kBottom = 45.0;
constexpr double kSpan = 42.0;
constexpr int32_t kDotRadius = 2;

MVector2DT<double> At(double u, double v) { return {kLeft + kSpan * u, kBottom - kSpan * v}; }

// An anti-aliased line from the pen, unless the point is the pen's; the
// pen moves there either way.
void LineTo(MBitmap& bitmap, MVector2DT<double> to, const MColor& color) {
  MVector2DT<double>& pen = bitmap.CurrentPositionF();
  if (std::fabs(to.x - pen.x) >= 1e-50 || std::fabs(to.y - pen.y) >= 1e-50)
    LineFKernel<MColorOp::Overlay>(bitmap, pen, to, color);
  pen = to;
}

void Dot(MBitmap& bitmap, double x, double y, const MColor& color) {
  FillCircleKernel<MColorOp::Overlay>(bitmap, {int32_t(std::trunc(x)), int32_t(std::trunc(y))}, kDotRadius, color);
}

// The sampled types' value at u.
double Sample(int32_t type, double u, const MEnvelopeComputer::ItemDouble& doubleSegment) {
  switch (type) {
    case MEnvelope::kMode1:
      return u * u;
    case MEnvelope::kMode2:
      return u * u * u * u;
    case MEnvelope::kMode3: {
      const double e = std::exp(2.7);
      return 1.0 - std::pow(std::max(0.0, 1.0 - std::pow(u, e)), 1.0 / e);
    }
    case MEnvelope::kFree1: {
      // The Bezier from (0, 0) over (1, 0.6) to (1, 1).
      const double t = 1.0 - std::sqrt(1.0 - u);
      return 1.2 * t - 0.2 * t * t;
    }
    case MEnvelope::kDouble1:
      return doubleSegment.Value(u);
    case MEnvelope::kSmooth1:
    case MEnvelope::kSmooth2:
      return 3.0 * u * u * u - 4.0 * u * u + 2.0 * u;
    case MEnvelope::kSaw:
      return std::fmod(3.0 * u, 1.0);
    case MEnvelope::kTriangles:
      return 1.0 - std::fabs(std::fmod(5.0 * u, 2.0) - 1.0);
    case MEnvelope::kSines:
      return 0.5 + 0.5 * std::sin(5.0 * std::numbers::pi * u - std::numbers::pi / 2.0);
    default:
      return 0.0;
  }
}

}  // namespace

const char* const MEnvelopeGraphMenu::kTypeNames[MEnvelope::kPointTypeCount] = {
    "Mode 1",   "Mode 2", "Mode 3", "Free 1", "Double 1",  "Smooth 1",
    "Smooth 2", "Stairs", "Pulses", "Saw",    "Triangles", "Sines",
};

void MEnvelopeGraphMenu::DrawTypePreviews() {
  if (previews[0].GetWidth() > 0 && previews[0].GetHeight() > 0) return;
  MColor color{};
  if (graphEditor != nullptr) graphEditor->GetColor(color, MStdColor::Shape);
  // The model's own Double segment, as a point of curvature 0.9 makes it.
  const MEnvelopeComputer::ItemDouble doubleSegment(0.0, 0.0, 1.0, 1.0, 0.9);

  for (int32_t type = 0; type < MEnvelope::kPointTypeCount; ++type) {
    MBitmap& bitmap = previews[type];
    bitmap.Create({kPreviewSize, kPreviewSize}, true);
    if (MColor* pixels = bitmap.GetPixels()) std::fill_n(pixels, size_t(kPreviewSize) * kPreviewSize, MColor{});
    bitmap.CurrentPositionF() = {kLeft, kBottom};

    if (type == MEnvelope::kStairs) {
      const double steps[][2] = {{0.25, 0.0},  {0.25, 0.33}, {0.5, 0.33}, {0.5, 0.66},
                                 {0.75, 0.66}, {0.75, 1.0},  {1.0, 1.0}};
      for (const auto& s : steps) LineTo(bitmap, At(s[0], s[1]), color);
      continue;
    }
    if (type == MEnvelope::kPulses) {
      const double corners[][2] = {{0.0, 1.0},  {0.25, 1.0}, {0.25, 0.0}, {0.5, 0.0}, {0.5, 1.0},
                                   {0.75, 1.0}, {0.75, 0.0}, {1.0, 0.0},  {1.0, 1.0}};
      for (const auto& c : corners) LineTo(bitmap, At(c[0], c[1]), color);
      continue;
    }

    const bool dotted = type == MEnvelope::kMode1 || type == MEnvelope::kMode2 || type == MEnvelope::kMode3 ||
                        type == MEnvelope::kDouble1;
    for (int32_t k = 1; k <= 41; ++k) {
      const double u = double(k) / kSpan;
      const double v = Sample(type, u, doubleSegment);
      LineTo(bitmap, {kLeft + k, kBottom - kSpan * v}, color);
      if (dotted && k == 21) Dot(bitmap, 24.0, kBottom - kSpan * v, color);
    }
    if (type == MEnvelope::kMode3) LineTo(bitmap, At(1.0, 1.0), color);
    if (type == MEnvelope::kFree1) Dot(bitmap, 45.0, kBottom - std::trunc(kSpan * 0.2), color);
  }
}

MContentRef MEnvelopeGraphMenu::MakeTypeItem(int32_t type) {
  MContentRef content = MContentRef::FromTextAndBitmap(kTypeNames[type], &previews[type], MContentData::kLeftOfText);
  // Picture above the name, both centred.
  MContentData& data = content.GetWritableData();
  data.textFlags = MTextLayout::kVerticalCentre | MTextLayout::kCentre;
  data.iconPosition = MContentData::kAboveText;
  return content;
}
