/*
 * Shows the colour behind colorLink as a button's swatch and keeps it in step with XML, saved
 * state and the colour editor. Loading and the editor both change it through SetColorLink, which
 * assigns under the exclusive lock and repaints only on a change. A click on the select button
 * runs the installed window, whose colours come back through OnEditorColor to that same setter.
 */
#include "controls/buttons/MColorButton.h"

#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MStyle.h"
#include "streams/xml/MXMLItem.h"

// Single line, centred vertically.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

}  // namespace

MColorButton::MColorButton(MControl* parent, const MString& id, const MValueLink<MColor>& link)
    : MButton(parent, id, MContentRef::FromText(MString(), kTextFlags)) {
  AssignValueLink(colorLink, link);
}

void MColorButton::LoadFromXML(MXMLItem& item) {
  MButton::LoadFromXML(item);
  // GetAttribute is called without a name, so it depends on the HasAttribute call just before it.
  if (item.HasAttribute(MString("color")))
    SetColorLink(MValueLink<MColor>::Holding(MColor::FromHexString(item.GetAttribute())));
}

void MColorButton::GetContentSize(int32_t& width, int32_t& height) {
  MStyle* style = GetStyle();
  width = style ? style->ScaleX(32) : 32;
  height = style ? style->ScaleY(16) : 16;
}

void MColorButton::DrawContent(MDrawer& drawer) {
  MSynchronizationGuard guard(Lock(), kShared);
  MRect rect = innerRect;
  if (MStyle* style = GetStyle()) style->OffsetPressedContent(*this, rect);
  // An inner rectangle of 0..31 by 0..15 leaves the outline at 4..27 by 4..11 and the fill at
  // 5..26 by 5..10.
  rect = {rect.left + 4, rect.top + 4, rect.right - 4, rect.bottom - 4};
  MColor shape;
  GetColor(shape, MStdColor::Shape);
  drawer.Rectangle(rect, shape, MColorOp::Alphablend);
  MColor fill = *colorLink.target;
  // The linked colour's own alpha is not shown; the swatch fades together with its outline.
  fill.alpha = shape.alpha;
  drawer.FillRectangle({rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, fill, MColorOp::Alphablend);
}

bool MColorButton::SaveState(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControl::SaveState(item);
  item.SetAttribute(MString("color"), MColor::ToHexString(*colorLink.target));
  return true;
}

void MColorButton::LoadState(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControl::LoadState(item);
  // Without the attribute the current colour's own hex text is parsed back, so the button keeps
  // its colour.
  const MString text = item.GetAttributeOrDefault(MString("color"), MColor::ToHexString(*colorLink.target));
  SetColorLink(MValueLink<MColor>::Holding(MColor::FromHexString(text)));
}

void MColorButton::SetColorLink(const MValueLink<MColor>& link) {
  bool changed = false;
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    changed = AssignValueLink(colorLink, link);
  }
  // The flag carries the result out of the block, so this guard is released before the repaint is
  // requested.
  if (changed) Invalidate();
}

MColor MColorButton::GetLinkedColor() {
  MSynchronizationGuard guard(Lock(), kShared);
  return *colorLink.target;
}

std::atomic<MColorSelectButton::SelectWindow> MColorSelectButton::selectWindow{nullptr};

bool MColorSelectButton::Click(int32_t x, int32_t y) {
  const bool posted = MColorButton::Click(x, y);
  const SelectWindow window = selectWindow.load(std::memory_order_acquire);
  if (window == nullptr) return posted;
  // Copied before the window opens, because OnEditorColor overwrites the button's colour while it
  // is open.
  const MColor previous = GetLinkedColor();
  MColor chosen = previous;
  const uint32_t result = window(*this, chosen);
  OnEditorColor(result == uint32_t(MModalValue::Ok) ? chosen : previous);
  return true;
}

void MColorSelectButton::OnEditorColor(const MColor& color) {
  SetColorLink(MValueLink<MColor>::Holding(color));
  PostNotify();
}
