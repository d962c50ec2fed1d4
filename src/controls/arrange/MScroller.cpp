#include "controls/arrange/MScroller.h"

#include "controls/arrange/MScrollBar.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/base/MStyle.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/MLayout.h"
#include "windowing/layout/MLayoutCorner.h"

#include <algorithm>

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

// Pixels per arrow click and wheel notch.
constexpr int32_t kScrollStep = 16;

}  // namespace

MScroller::MScroller(MControl* parent, const MString& id, uint8_t scrollBars, MControlType type)
    : MControl(parent, id) {
  flags.tabstop = false;
  flags.passive = true;
  controlType = type;
  auto* corner = new MLayoutCorner(this);
  horizontalBar = new MScrollBar(this, MString("hscrollbar"), 1, 0, 100, 0, 10, 1);
  horizontalBar->changed.AddHandler(this, &MScroller::OnBarChanged);
  horizontalBar->step = kScrollStep;
  horizontalBar->SetVisible((scrollBars & 1) != 0);
  corner->GetBottomBand().AppendControl(*horizontalBar);
  if (MStyle* style = GetStyle()) corner->SetSpace(style->GetMetric(MStdMetric::ScrollerLayoutSpace));
  verticalBar = new MScrollBar(this, MString("vscrollbar"), 2, 0, 100, 0, 10, 1);
  verticalBar->changed.AddHandler(this, &MScroller::OnBarChanged);
  verticalBar->step = kScrollStep;
  verticalBar->SetVisible((scrollBars & 2) != 0);
  corner->GetRightBand().AppendControl(*verticalBar);
  // Not a tab stop, passive, type "empty", the style's default size and
  // help when a child has some.
  container = new MContainer(this, MString("container"));
  container->minimalSize = {0, 0};
  // The container is larger than the view by design: it must not raise the
  // scroller's own minimal size.
  flags.childrenExtendMinimalSize = false;
  ResetSizeFromStyle();
}

void MScroller::OnBarChanged(MOnNotifyParams&) { Update(); }

void MScroller::LoadFromXML(MXMLItem& item) {
  MControl::LoadFromXML(item);
  if (item.HasAttribute(MString("hscrollbar")))
    horizontalBar->SetVisible(MLayout::ReadInteger(item.GetAttribute()) != 0);
  if (item.HasAttribute(MString("vscrollbar"))) verticalBar->SetVisible(MLayout::ReadInteger(item.GetAttribute()) != 0);
}

void MScroller::GetContentSize(int32_t& width, int32_t& height) {
  MSynchronizationGuard guard(Lock(), kShared);
  if (!horizontalBar->flags.visible) width = container->minimalSize.x;
  if (!verticalBar->flags.visible) height = container->minimalSize.y;
}

void MScroller::UpdateStyle() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControl::UpdateStyle();
  const bool showH = horizontalBar->flags.visible, showV = verticalBar->flags.visible;
  if (!showH && !showV) return;
  const int32_t vw = std::max(clientRect.right - clientRect.left + 1, 0);
  const int32_t vh = std::max(clientRect.bottom - clientRect.top + 1, 0);
  const int32_t cw = std::max(vw, container->minimalSize.x);
  int32_t ch = std::max(vh, container->minimalSize.y);
  // A plastic client shown only as wide as the view is as tall as it wraps
  // to there: the bar may leave it narrower than the width its minimal
  // height was measured at, and its last lines would lie beyond the range.
  if (!showH && container->clientControl != nullptr && container->clientControl->flags.plastic &&
      container->clientControl->flags.visible)
    ch = std::max(ch, container->clientControl->GetPlasticCrossSize(0, vw));
  // A range of content length - 1: the last position shows the content's
  // last pixel at the view's edge, never a pixel beyond it.
  const auto axis = [](MScrollBar& bar, bool shown, int32_t content, int32_t view, int32_t& offset, int32_t& length) {
    if (!shown) {
      offset = 0;
      length = view;
      return;
    }
    if (content > view) {
      bar.SetRange(0, content - 1, bar.scrollPosition, view, false);
    } else {
      bar.Reset(false);
    }
    offset = -bar.scrollPosition;
    length = content;
  };
  container->position = {0, 0};
  axis(*horizontalBar, showH, cw, vw, container->scrollOffset.x, container->size.x);
  axis(*verticalBar, showV, ch, vh, container->scrollOffset.y, container->size.y);
}

void MScroller::Refresh() {
  container->DetectMinimalSize();
  Update();
}

bool MScroller::HandleEvent(const MInputEvent& event) {
  if (event.type == kInputWheel && verticalBar) return verticalBar->HandleEvent(event);
  return MControl::HandleEvent(event);
}
