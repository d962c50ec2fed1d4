/*
 * Draws an array of floats as bars and lets the mouse paint them. Drawing and input both start
 * from the same geometry, so a bar is hit where it is seen, and both give up when that geometry is
 * unusable. Painting goes through the data base's SetStep, which for step sequences may write a
 * step type as well. The value is stored before the change is posted and the graphs are repainted.
 */
#include "shapes/editor/MBarGraph.h"

#include "graphics/MDrawer.h"
#include "shapes/generator/MSignalGenerator.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// What Draw and ProcessInput share; valid only while there are bars of at
// least 2 pixels.
struct Geometry {
  MRect rect;
  MGraphEditorInterface::VisibleFractions view;
  int32_t bars = 0;
  double pxX = 0.0, barWidth = 0.0, offX = 0.0;
  double pxY = 0.0, offY = 0.0, scaleY = 0.0;
  double minimum = 0.0;

  // For a rectangle from 0 to 99 and a full view of the range 0..1, 0.25 lands on row 99 - 25 =
  // 74. The maximum lands on -1, one above the top, which Draw limits to the rectangle.
  int32_t Row(double v) const noexcept {
    return TruncatePixel(rect.bottom - std::trunc((v - minimum) * scaleY - offY));
  }
};

template <class Base>
bool MakeGeometry(const Base& data, MGraphEditorInterface& editor, Geometry& g) {
  g.bars = data.GetBarCount();
  if (g.bars < 1) return false;
  g.rect = editor.GetGraphRect();
  g.view = editor.GetVisibleFractions();
  // The + 1 counts the last pixel column: 0 to 99 is 100 pixels, so 10 bars are 10 wide. With the
  // view 0.5..1, pxX is 200, a bar is 20 wide and offX is 100, which puts bar 5 at the left edge.
  g.pxX = (static_cast<double>(g.rect.right) - g.rect.left + 1) / (g.view.x1 - g.view.x0);
  g.barWidth = g.pxX / g.bars;
  g.offX = g.pxX * g.view.x0;
  g.pxY = (static_cast<double>(g.rect.bottom) - g.rect.top + 1) / (g.view.y1 - g.view.y0);
  g.offY = g.pxY * g.view.y0;
  g.scaleY = g.pxY / (data.maximum - data.minimum);
  g.minimum = data.minimum;
  // A view or range without width or height gives no finite geometry: like
  // too narrow bars, nothing to draw or to hit.
  return g.barWidth >= 2.0 && std::isfinite(g.barWidth) && std::isfinite(g.offX) && std::isfinite(g.scaleY) &&
         std::isfinite(g.offY);
}

}  // namespace

int32_t MStepSequencerGraphBase::GetBarCount() const noexcept {
  if (values == nullptr || count == nullptr) return 0;
  // Only the upper end is limited here; a negative count is turned away by MakeGeometry.
  return std::min(*count, MSignalGenerator::kMaxSteps);
}

void MStepSequencerGraphBase::SetStep(int32_t index, double value) {
  // Clamped before either array is indexed. values itself isn't checked: ProcessInput gets this
  // far only with bars, and there are none without values.
  index = std::clamp(index, 0, MSignalGenerator::kMaxSteps - 1);
  if (target != nullptr && currentType >= 0) {
    const int32_t type = std::min(currentType, MSignalGenerator::kStepTypeCount - 1);
    target->Types[index] = static_cast<int8_t>(type & 0xFF);
    if (notifier != nullptr) notifier->Post(MOnItemParams<int32_t>{nullptr, nullptr, index});
  }
  values[index] = static_cast<float>(value);
}

template <class Base>
MBarGraph<Base>::~MBarGraph() = default;

template <class Base>
void MBarGraph<Base>::Draw(MGraphEditorInterface& editor, MDrawer& drawer) {
  Geometry g;
  if (!MakeGeometry(*this, editor, g)) return;
  MDrawerClipGuard clip(drawer, g.rect);
  const MColor color = GetDrawColor(editor, drawer);
  MColor even = color, odd = color;
  even.alpha = static_cast<uint8_t>(((color.alpha + 1) * 100) >> 8);
  odd.alpha = static_cast<uint8_t>(((color.alpha + 1) * 80) >> 8);
  const int32_t base = g.Row(this->defaultValue);
  const bool outline = HasFlags(kInteractive);
  for (int32_t i = 0; i < g.bars; ++i) {
    const int32_t left = TruncatePixel(g.rect.left + std::trunc(i * g.barWidth - g.offX));
    // One pixel short of the next bar's left edge, so translucent neighbours don't overlap: at
    // width 10.5 and offX 0, bar 0 covers 0 to 9 and bar 1 starts at 10.
    const int32_t right = TruncatePixel(g.rect.left + std::trunc((i + 1) * g.barWidth - g.offX) - 1);
    const int32_t row = g.Row(this->values[i]);
    const MRect bar{left, std::max(std::min(row, base), g.rect.top), right,
                    std::min(std::max(row, base), g.rect.bottom)};
    drawer.FillRectangle(bar, (i & 1) == 0 ? even : odd, MColorOp::Alphablend);
    if (outline) drawer.Rectangle(bar, color, MColorOp::Alphablend);
  }
}

template <class Base>
int32_t MBarGraph<Base>::ProcessInput(MGraphEditorInterface& editor, const MInputEvent& event) {
  const uint32_t held = editor.GetHeldButtons();
  const bool leftHeld = (held & MGraphEditorInterface::kLeftHeld) != 0;
  const bool rightHeld = (held & MGraphEditorInterface::kRightHeld) != 0;
  const bool move = event.type == kInputMove;
  if (event.type != kInputLeftDown && event.type != kInputRightDown && !(move && (leftHeld || rightHeld))) return 0;
  // The left button wins when both are held during a move.
  const bool set = event.type == kInputLeftDown || (move && leftHeld);

  Geometry g;
  // Answers 0 here, so that OfferInputToGraphs goes on to the next graph.
  if (!MakeGeometry(*this, editor, g)) return 0;
  const MVector2DT<int32_t> origin = editor.GetPositionInWindow();
  const double x = static_cast<double>(event.x) - origin.x;
  const double y = static_cast<double>(event.y) - origin.y;
  const double position = std::trunc((g.pxX * g.view.x0 + x - g.rect.left) / g.barWidth);
  double value = this->defaultValue;
  if (set) {
    value = this->maximum - ((y - g.rect.top) + g.offY) / (g.pxY / (this->maximum - this->minimum));
    // The limits are sorted because std::clamp needs them in order and the range may run
    // downwards.
    value = std::clamp(value, std::min(this->minimum, this->maximum), std::max(this->minimum, this->maximum));
  }
  // Tested as a double, before the conversion: a position far outside, or NaN, has no valid
  // int32_t.
  if (!(position >= 0.0 && position < g.bars)) return 1;
  const auto index = static_cast<int32_t>(position);
  this->SetStep(index, value);
  this->onValueChanged.Post(MOnItemParams<int32_t>{nullptr, nullptr, index});
  editor.InvalidateGraphs();
  return 1;
}

// The members are defined in this source file, so a further data base needs its own line here.
template class MBarGraph<MBarGraphArrayWithCountBase<float, 256>>;
template class MBarGraph<MStepSequencerGraphBase>;
