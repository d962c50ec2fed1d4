#include "shapes/editor/MGraphIntervals.h"

#include "graphics/MDrawer.h"

#include <algorithm>
#include <utility>

namespace {

int32_t Clamp32(int64_t v) noexcept { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

MGraphIntervals::MGraphIntervals() { flags = (flags | kSelectByClick) & ~kDeselectByClick; }

MGraphIntervals::~MGraphIntervals() = default;

void MGraphIntervals::DrawInterval(MGraphEditorInterface& editor, MDrawer& drawer, MColor color, int32_t index,
                                   double x0, double x1, bool highlighted) {
  if (!HasTransform() || index < 0 || index >= intervals.GetCount()) return;
  Interval& interval = *intervals[index];
  const MRect rect = editor.GetGraphRect();
  const int32_t left = TruncatePixel(x0), right = TruncatePixel(x1);
  const int32_t yBase = TruncatePixel(YToPixel(baseline));

  if (interval.value != nullptr) {
    const int32_t yValue = TruncatePixel(YToPixel(interval.value->GetNormalized()));
    const MRect bar{std::min(left, right), std::min(yValue, yBase), std::max(left, right), std::max(yValue, yBase)};
    color.alpha = static_cast<uint8_t>(((color.alpha + 1) * (highlighted ? 200 : 60)) >> 8);
    drawer.FillRectangle(bar, color, MColorOp::Alphablend);
  }

  // Only these intervals have a movable boundary on both sides, so only they
  // can be dragged as a whole.
  if (index > 0 && index < boundaries.GetCount()) {
    const int32_t middle = TruncatePixel((x0 + x1) * 0.5);
    drawer.FillCircle({middle, yBase}, 2, drawer.GetColor(static_cast<MStdColor>(1)), MColorOp::Alphablend);
  }

  if (interval.labels.IsEmpty()) return;
  // A column narrower than the spacing gives an area whose right edge lies
  // left of its left edge; the labels are laid out and drawn with it as it is.
  const MRect area{
      Clamp32(int64_t{std::max(left, rect.left)} + kLabelSpacing), Clamp32(int64_t{rect.top} + kLabelSpacing),
      Clamp32(int64_t{std::min(rect.right, right)} - kLabelSpacing), Clamp32(int64_t{rect.bottom} - kLabelSpacing)};
  int32_t w = 0, h = 0;
  for (MTwoStateContent* label : interval.labels) {
    if (label == nullptr || label->off.IsNull()) continue;
    int32_t lw = 0, lh = 0;
    label->off.GetData().ComputeSize(label->off, drawer, lw, lh);
    w = std::max(w, lw);
    h = std::max(h, lh);
  }
  // The right-aligned labels stack in stacks[1], all others in stacks[0].
  MRect stacks[2] = {area, area};
  for (MTwoStateContent* label : interval.labels) {
    if (label == nullptr) continue;
    MRect& free = stacks[(label->kind & kLabelRight) != 0 ? 1 : 0];
    int64_t l, t;
    if ((label->kind & kLabelLeft) != 0) {
      l = free.left;
    } else if ((label->kind & kLabelRight) != 0) {
      l = int64_t{free.right} - w;
    } else {
      l = free.left + (int64_t{free.right} - free.left - w + 1) / 2;
    }
    if ((label->kind & kLabelTop) != 0) {
      t = free.top;
    } else if ((label->kind & kLabelBottom) != 0) {
      t = int64_t{free.bottom} - h;
    } else {
      t = free.top + (int64_t{free.bottom} - free.top - h + 1) / 2;
    }
    const MRect placed{Clamp32(l), Clamp32(t), Clamp32(l + w), Clamp32(t + h)};
    const MContentRef& shown = label->GetShown();
    if (!shown.IsNull()) shown.GetData().Draw(shown, drawer, placed);
    label->rect = placed;
    if ((label->kind & kLabelTop) != 0) {
      free.top = Clamp32(int64_t{placed.bottom} + kLabelSpacing);
    } else {
      free.bottom = Clamp32(int64_t{placed.top} - kLabelSpacing);
    }
  }
}

MColor MGraphIntervals::GetIntervalColor(int32_t index, MGraphEditorInterface& editor, MDrawer& drawer) {
  if (index >= 0 && index < intervals.GetCount() && intervals[index]->color.alpha != 0) return intervals[index]->color;
  return GetDrawColor(editor, drawer);
}

void MGraphIntervals::GetIntervalExtent(int32_t index, double& from, double& to) const {
  const int32_t count = boundaries.GetCount();
  auto position = [&](int32_t i) {
    const MValue* value = boundaries[i]->value;
    return value != nullptr ? value->GetNormalized() : 0.0;
  };
  from = index > 0 && index - 1 < count ? position(index - 1) : 0.0;
  to = index >= 0 && index < count ? position(index) : 1.0;
}

void MGraphIntervals::SetSelection(int32_t index) noexcept {
  *selection = index;
  selectionChanged = 1;
}

void MGraphIntervals::ClearIntervals(MOwnedList<MTwoStateContent>& labels) noexcept { labels.Clear(); }

void MGraphIntervals::ClearGroups(MOwnedList<Interval>& intervals) noexcept { intervals.Clear(); }
