#include "editors/signal/MSignalGeneratorViewer.h"

#include "editors/signal/MSignalGeneratorReference.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "graphics/MRect.h"
#include "graphics/base/MStyle.h"
#include "shapes/generator/MSignalGenerator.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kTable = MSignalGenerator::kTableLength;

// The alpha of a part of the picture: share/256 of the base alpha + 1.
MColor WithShare(MColor base, int32_t share) {
  base.alpha = static_cast<uint8_t>(((int32_t{base.alpha} + 1) * share) >> 8);
  return base;
}

// Linear reading at a table position; the guard entry serves the step past
// the last sample, so p = 8192 reads entry 0.
float ReadTable(const float* table, float p) {
  const int32_t i = static_cast<int32_t>(p);
  const float f = p - static_cast<float>(i);
  const int32_t k = ((i % kTable) + kTable) % kTable;
  const float v = (1.0f - f) * table[k] + f * table[k + 1];
  return std::isfinite(v) ? v : 0.0f;
}

}  // namespace

void DrawSignalCycle(MDrawer& drawer, const MRect& client, const float* table) {
  if (client.IsEmpty()) return;
  const MColor base = drawer.GetColor(MStdColor::Shape);
  const MColor zeroColor = WithShare(base, 80);
  const MColor fillColor = WithShare(base, 100);
  const MColor curveColor = WithShare(base, 200);
  constexpr MColorOp kOp = MColorOp::Alphablend;

  const int32_t left = client.left, top = client.top, right = client.right, bottom = client.bottom;
  const int32_t y0 = static_cast<int32_t>((int64_t{bottom} - 1 + (int64_t{top} + 1)) / 2);
  drawer.MoveTo({left + MSignalGeneratorViewer::kInset, y0});
  drawer.LineTo({right - MSignalGeneratorViewer::kInset, y0}, zeroColor, kOp);

  const int64_t w = int64_t{right} - left - 9;
  const int64_t h = (int64_t{bottom} - top - 9) / 2;
  if (w <= 0 || h <= 0 || table == nullptr) return;
  const float step = 1.0f / static_cast<float>(w);
  const double height = static_cast<double>(h);
  // Columns 0 .. W: the last one reads position 8192, the start of the next
  // cycle, so the picture closes on the first sample.
  for (int64_t c = 0; c <= w; ++c) {
    const int32_t x = static_cast<int32_t>(left + MSignalGeneratorViewer::kInset + c);
    const float p = static_cast<float>(c) * step * static_cast<float>(kTable);
    const double v = ReadTable(table, p);
    const double y = (bottom - MSignalGeneratorViewer::kInset) - (v * height + height);
    if (c == 0) drawer.MoveToF({static_cast<double>(x), y});
    const int32_t rounded = static_cast<int32_t>(std::floor(y + 0.5));
    drawer.FillRectangle({x, std::min(rounded, y0), x, std::max(rounded, y0)}, fillColor, kOp);
    drawer.LineToF({static_cast<double>(x), y}, curveColor, kOp);
  }
}

MSignalGeneratorViewer::MSignalGeneratorViewer(MControl* parent, const MString& id,
                                               const MSignalGeneratorReference& reference)
    : MControl(parent, id), bound(reference.bound) {
  controlType = MControlType::NoBackground;
  if (reference.HasOutsideTarget()) {
    generator_ = reference.target;
  } else {
    own_ = std::make_unique<MSignalGenerator>();
    generator_ = &reference.Resolve(*own_);
  }
}

MSignalGeneratorViewer::~MSignalGeneratorViewer() = default;

void MSignalGeneratorViewer::GetContentSize(int32_t& width, int32_t& height) {
  MStyle* style = GetStyle();
  width = 1;
  height = style ? style->ScaleY(kContentHeight) : kContentHeight;
}

void MSignalGeneratorViewer::DrawContent(MDrawer& drawer) {
  // The table the generator has published; a rebuild on another thread
  // waits for the lock (the audio thread only tries it and rebuilds later).
  MLockGuard guard(generator_->LockTarget);
  DrawSignalCycle(drawer, clientRect, generator_->GetWaveTable());
}

bool MSignalGeneratorViewer::HandleEvent(const MInputEvent& event) {
  if (phase_ == nullptr) return MControl::HandleEvent(event);
  const Point at{event.x - windowPosition.x, event.y - windowPosition.y};
  switch (event.type) {
    case kInputLeftDown:
      dragging_ = true;
      pressPosition = at;
      return true;
    case kInputLeftUp:
      dragging_ = false;
      return true;
    case kInputLeftDoubleClick:
      SetPhase(0.0);
      return true;
    case kInputMove: {
      if (!dragging_) break;
      const int64_t width = int64_t{clientRect.right} - clientRect.left + 1;
      if (width > 0) SetPhase(*phase_ + static_cast<double>(at.x - pressPosition.x) / static_cast<double>(width));
      // Back to the press point, so that the drag never meets the screen's
      // edge; where the pointer cannot be moved (tablet mode) the drag goes
      // on from where it is.
      if (at != pressPosition && !SetCursorPosition(pressPosition)) pressPosition = at;
      return true;
    }
    case kInputWheel: {
      const int32_t d = event.wheelDelta;
      const int32_t steps = (d >= 120 || d <= -120) ? d / 120 : (d > 0) - (d < 0);
      SetPhase(*phase_ + steps * kWheelStep);
      return true;
    }
    default:
      break;
  }
  return MControl::HandleEvent(event);
}

MStdCursor MSignalGeneratorViewer::GetCursor(int32_t x, int32_t y, MCursor*& custom) {
  if (dragging_) return MStdCursor::Hollow;
  if (phase_ != nullptr) return MStdCursor::ArrowLR;
  return MControl::GetCursor(x, y, custom);
}

void MSignalGeneratorViewer::SetPhase(double phase) {
  {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    *phase_ = std::clamp(phase, -1.0, 1.0);
  }
  PostNotify();
  phaseChanged.Post(MOnNotifyParams{});
}
