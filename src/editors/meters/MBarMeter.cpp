/*
 * Paints a value scale as whole cells. On each paint DrawContent draws the faint track, lets the
 * enabled ranges copy their linked values, then has them draw in list order, each calling
 * DrawSegment, which turns values into cells. An optional child button passes its clicks on
 * through buttonClicked.
 */
#include "editors/meters/MBarMeter.h"

#include "controls/buttons/MButton.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "graphics/MRect.h"
#include "graphics/MTextLayout.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t kSingleLineCentred = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

MColor StyleOr(MDrawer& drawer, MColor own, int32_t index) {
  return own.alpha != 0 ? own : drawer.GetColor(static_cast<MStdColor>(index));
}

// Nearest integer, halves up.
int32_t RoundHalfUp(double value) { return static_cast<int32_t>(std::floor(value + 0.5)); }

}  // namespace

void MBarMeter::RangeBase::Update() {
  start = *startLink;
  end = *endLink;
}

void MBarMeter::RangeColor::Draw(MBarMeter& meter, MDrawer& drawer) {
  meter.DrawSegment(drawer, start, end, StyleOr(drawer, color, colorIndex));
}

// With start 0, end 0.95 and split 0.9, A covers 0 to 0.9 and B 0.9 to 0.95. For a range wholly
// above the split, min(end, split) lies below start, and DrawSegment drops that first call.
void MBarMeter::Range2Colors::Draw(MBarMeter& meter, MDrawer& drawer) {
  const MColor a = StyleOr(drawer, colorA, colorIndexA);
  const MColor b = StyleOr(drawer, colorB, colorIndexB);
  meter.DrawSegment(drawer, start, std::min(end, split), a);
  if (end > split) meter.DrawSegment(drawer, std::max(start, split), end, b);
}

MBarMeter::MBarMeter(MControl* parent, const MString& id, bool withButton, bool buttonBeside, uint32_t buttonFont,
                     uint32_t buttonWidth, uint32_t buttonHeight)
    : MControl(parent, id) {
  controlType = MControlType::NoBackground;
  if (!withButton) return;
  button = new MButton(this, MString("text"), MContentRef::FromText(MString(), kSingleLineCentred));
  {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    button->controlType = MControlType::NoBackground;
    button->font = static_cast<MStdFont>(buttonFont);
    if (buttonBeside) {
      button->minimalSize.x = static_cast<int32_t>(buttonWidth);
      (new MLayoutRight(this))->AppendControl(*button);
    } else {
      button->minimalSize.y = static_cast<int32_t>(buttonHeight);
      (new MLayoutBottom(this))->AppendControl(*button);
    }
  }
  button->Invalidate();
  button->onClick.AddHandler(this, &MBarMeter::OnButtonClick);
}

MBarMeter::~MBarMeter() = default;

void MBarMeter::OnButtonClick(MOnClickParams& params) { buttonClicked.Relay(params); }

void MBarMeter::GetContentSize(int32_t& width, int32_t& height) {
  width = 10;
  height = 10;
}

void MBarMeter::AddRange(Range* range) { ranges.Add(range); }

void MBarMeter::DrawContent(MDrawer& drawer) {
  MColor track = drawer.GetColor(MStdColor::Shape);
  // An alpha of 255 becomes 32. The sum is done in int, so it cannot wrap.
  track.alpha = static_cast<uint8_t>((track.alpha + 1) / 8);
  DrawSegment(drawer, minimum, maximum, track);
  for (int32_t i = 0; i < ranges.GetCount(); ++i)
    if (ranges[i]->enabled) ranges[i]->Update();
  for (int32_t i = 0; i < ranges.GetCount(); ++i)
    if (ranges[i]->enabled) ranges[i]->Draw(*this, drawer);
}

// Scales the channels so that the largest moves by 64, which keeps the hue: 200, 100, 50 becomes
// 136, 68, 34. Black has nothing to scale and turns into grey 64.
MColor MBarMeter::ContrastColor(MColor c) noexcept {
  const int32_t m = std::max({c.blue, c.green, c.red});
  const int32_t k = m < 128 ? m + 64 : m - 64;
  const auto scale = [&](uint8_t byte) { return static_cast<uint8_t>(m > 0 ? byte * k / m : k); };
  return {scale(c.blue), scale(c.green), scale(c.red), c.alpha};
}

void MBarMeter::DrawSegment(MDrawer& drawer, double from, double to, MColor c) {
  // NaN values and an empty scale draw nothing rather than undefined cells.
  const double span = maximum - minimum;
  // The comparisons are negated so that NaN fails them too. A cell size of 0 would divide by zero
  // below.
  if (!(from <= to) || cellSize == 0 || !(span > 0.0)) return;
  double a = (from - minimum) / span;
  if (a - 1e-20 > 1.0) return;
  double b = (to - minimum) / span;
  // A segment that ends at the minimum stays dark. Without this test the loops, which include both
  // end cells, would light the first cell.
  if (b <= 1e-50) return;
  a = std::clamp(a, 0.0, 1.0);
  b = std::clamp(b, 0.0, 1.0);
  const MColor contrast = ContrastColor(c);
  const MRect r = clientRect;
  const int32_t s = static_cast<int32_t>(cellSize);
  if (r.bottom - r.top + 1 >= r.right - r.left + 1) {
    const int32_t n = (r.bottom - r.top) / s;
    // With top 0, bottom 100 and cells of 2, n is 50. A segment from 0 to 0.5 gives ia 0 and ib
    // 25, so y runs from 50 to 100 and lights 26 cells.
    const int32_t ia = RoundHalfUp(n * a), ib = RoundHalfUp(n * b);
    for (int32_t y = r.bottom - s * ib; y <= r.bottom - s * ia; y += s) {
      // Sizes 2 and 4 fill one row less than the cell size, as the gradient does for larger cells;
      // the free row separates the cells.
      if (s == 2) {
        drawer.FillRectangle({r.left, y, r.right, y}, c, MColorOp::Alphablend);
      } else if (s == 4) {
        drawer.FillRectangle({r.left, y - 2, r.right, y - 2}, contrast, MColorOp::Alphablend);
        drawer.FillRectangle({r.left, y - 1, r.right, y - 1}, c, MColorOp::Alphablend);
        drawer.FillRectangle({r.left, y, r.right, y}, contrast, MColorOp::Alphablend);
      } else {
        drawer.FillRectangleGradient({r.left, y - s + 2, r.right, y}, c, contrast, 2, MColorOp::Alphablend);
      }
    }
    return;
  }
  const int32_t n = (r.right - r.left) / s;
  const int32_t ia = RoundHalfUp(n * a), ib = RoundHalfUp(n * b);
  for (int32_t x = r.left + s * ia; x <= r.left + s * ib; x += s) {
    if (s == 2)
      drawer.FillRectangle({x, r.top, x, r.bottom}, c, MColorOp::Alphablend);
    else
      drawer.FillRectangleGradient({x, r.top, x + s - 2, r.bottom}, c, contrast, 1, MColorOp::Alphablend);
  }
}
