/*
 * Paints two decorating controls, a one-colour box and a framed gradient panel, and draws the
 * content over them last. Both use an explicit colour when its alpha is not 0 and otherwise ask
 * the drawer for the role's colour at each draw. The box uses ShowsSomething for measuring and for
 * drawing alike, so an empty content takes no room and is not painted. A left press on the panel
 * goes from HandleEvent through the virtual OnClicked to the change notification.
 */
#include "controls/content/MColorBox.h"

#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MStyle.h"

#include <algorithm>
#include <cmath>

// Single line, centred vertically.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

// Adding 1 lets a full alpha pass the factor through unchanged: 255 with 128 gives 256 * 128 >> 8
// = 128. An alpha of 0 stays 0 for factors up to 255, and the clamp catches factors above that.
uint8_t ScaleAlpha(uint8_t alpha, int32_t factor) {
  return uint8_t(std::clamp<int64_t>(((int64_t{alpha} + 1) * factor) >> 8, 0, 255));
}

// An image, rich text, an own drawing or a text that is not empty.
bool ShowsSomething(const MContentRef& content) {
  // Null has to be ruled out before GetData is used.
  if (content.IsNull()) return false;
  const MContentData& data = content.GetData();
  if ((data.flags & (MContentData::kImage | MContentData::kSTML | MContentData::kCustom)) != 0) return true;
  return data.IsTextContent() && !data.GetText(content).IsEmpty();
}

// Blue, green and red times the factor, truncated and cut at 255.
MColor Multiplied(MColor color, float factor) {
  // 101 at 0.5 gives 50.5 and becomes 50, while 200 at 1.5 gives 300 and is cut to 255. The clamp
  // comes before the cast because a double outside the range of uint8_t has no defined conversion.
  // Alpha is left as it was.
  auto channel = [factor](uint8_t value) {
    const double scaled = std::trunc(double(value) * double(factor));
    return uint8_t(std::clamp(scaled, 0.0, 255.0));
  };
  color.blue = channel(color.blue);
  color.green = channel(color.green);
  color.red = channel(color.red);
  return color;
}

}  // namespace

// --- colour box -----------------------------------------------------------------------------

MColorBox::MColorBox(MControl* parent, const MString& id, const MContentRef& content, bool stretch)
    : MControlContent(parent, id, content) {
  controlType = MControlType::NoBackground;
  flags.tabstop = false;
  flags.passive = true;
  ResetSizeFromStyle();
  if (!stretch) layoutRatio.x = 0;
}

MColorBox::MColorBox(MControl* parent, const MString& id)
    : MColorBox(parent, id, MContentRef::FromText(MString(), kTextFlags), true) {}

void MColorBox::GetContentSize(int32_t& width, int32_t& height) {
  if (!ShowsSomething(GetContent())) {
    width = height = 1;
    return;
  }
  MControlContent::GetContentSize(width, height);
}

void MColorBox::DrawContent(MDrawer& drawer) {
  MSynchronizationGuard guard(Lock(), kShared);
  MRect rect = clientRect;
  if (MStyle* style = GetStyle()) {
    MRect second;
    style->GetClientRects(*this, rect, second);
  }
  // The inset is unsigned, so it is capped before the cast; a huge value would otherwise turn
  // negative and widen the box.
  const int32_t margin = int32_t(std::min<uint32_t>(inset, INT32_MAX / 4));
  rect = {rect.left + margin, rect.top + margin, rect.right - margin, rect.bottom - margin};
  MColor color = explicitColor.alpha != 0 ? explicitColor : drawer.GetColor(colorRole);
  // The box's own alpha is applied first, then the drawer's state metric: 255 with alpha 128 gives
  // 128, and a metric of 255 leaves it at 128.
  color.alpha = ScaleAlpha(ScaleAlpha(color.alpha, alpha), drawer.GetStateMetric());
  if (cornerRadius != 0) {
    drawer.FillRoundRectangle(rect, int32_t(std::min<uint32_t>(cornerRadius, INT32_MAX)), color, MColorOp::Alphablend);
  } else {
    drawer.FillRectangle(rect, color, MColorOp::Alphablend);
  }
  if (ShowsSomething(GetContent())) MControlContent::DrawContent(drawer);
}

// --- gradient panel ---------------------------------------------------------------------------

MPanelGradient::MPanelGradient(MControl* parent, const MString& id, const MContentRef& content)
    : MStatic(parent, id, content, false) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    controlType = MControlType::NoBackground;
  }
  Invalidate();
  layoutRatio = {100, 100};
}

void MPanelGradient::DrawContent(MDrawer& drawer) {
  {
    MSynchronizationGuard guard(Lock(), kShared);
    MRect area = clientRect;
    if (MStyle* style = GetStyle()) {
      MRect first;
      // The panel paints in the second rectangle, whereas the box uses the first. Without a style
      // the client rectangle stays.
      style->GetClientRects(*this, first, area);
    }
    int32_t x1 = area.left, y1 = area.top, x2 = area.right, y2 = area.bottom;
    auto edge = [&](uint32_t role, float factor, MVector2DT<int32_t> from, MVector2DT<int32_t> to) {
      // The result tells the caller whether a line was drawn, so an absent edge takes no pixel
      // from the gradient.
      if (role == kNoEdge) return false;
      drawer.MoveTo(from);
      drawer.LineTo(to, Multiplied(drawer.GetColor(MStdColor(role)), factor), MColorOp::Alphablend);
      return true;
    };
    // Each drawn line moves its side in by one before the next is drawn, so no corner is blended
    // twice. With all four edges on 0..99 by 0..19, the top line runs from x 1 to 99, the right
    // from y 1 to 19, the bottom from x 1 to 98, and the gradient fills 1..98 by 1..18.
    if (edge(leftEdgeRole, leftEdgeFactor, {x1, y1}, {x1, y2})) ++x1;
    if (edge(topEdgeRole, topEdgeFactor, {x1, y1}, {x2, y1})) ++y1;
    if (edge(rightEdgeRole, rightEdgeFactor, {x2, y1}, {x2, y2})) --x2;
    if (edge(bottomEdgeRole, bottomEdgeFactor, {x1, y2}, {x2, y2})) --y2;
    MColor start =
        explicitStart.alpha != 0 ? explicitStart : Multiplied(drawer.GetColor(MStdColor(startColorRole)), startFactor);
    MColor end = explicitEnd.alpha != 0 ? explicitEnd : Multiplied(drawer.GetColor(MStdColor(endColorRole)), endFactor);
    // Set after the choice above: an explicit colour's alpha only selects it, and the gradient
    // itself is opaque.
    start.alpha = end.alpha = 255;
    drawer.FillRectangleGradient({x1, y1, x2, y2}, start, end, 2, MColorOp::Alphablend);
  }
  MControlContent::DrawContent(drawer);
}

bool MPanelGradient::HandleEvent(const MInputEvent& event) {
  if (event.type != kInputLeftDown) return MControl::HandleEvent(event);
  OnClicked(event);
  return false;
}

MStdCursor MPanelGradient::GetCursor(int32_t x, int32_t y, MCursor*& custom) {
  if (!flags.passive) return MStdCursor::Link;
  return MControl::GetCursor(x, y, custom);
}

void MPanelGradient::OnClicked(const MInputEvent&) { PostNotify(); }
