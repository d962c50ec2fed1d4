/*
 * Shows one shared content inside a control and builds statics, labelled rows and two-state
 * contents on top of it. Readers fetch a reference through the virtual GetContent and hand it,
 * with a drawer, to the content's own measuring and drawing. Writers go through GetWritableData,
 * which gives a private copy, so other holders of the same content keep theirs. Changes are made
 * under the exclusive window lock and then the content lock, and the repaint or update follows
 * once both are released.
 */
#include "controls/content/MControlContent.h"

#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "graphics/MDrawerUsingStyle.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MStyle.h"
#include "richtext/MSTMLItem.h"
#include "windowing/layout/MLayout.h"
#include "windowing/layout/MLayoutGrid.h"

#include <algorithm>

// Single line, centred vertically.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

}  // namespace

// --- content control ----------------------------------------------------------------

MControlContent::MControlContent(MControl* parent, const MString& id, const MContentRef& content)
    : MControl(parent, id), content_(content) {
  // A null reference becomes an empty content of the control's own, so a control built without
  // content measures and draws as an empty one. Readers still test for null, because GetContent
  // can be overridden.
  if (content_.IsNull()) content_.GetWritableData();
}

MControlContent::~MControlContent() { content_.Release(); }

void MControlContent::LoadFromXML(MXMLItem& item) {
  // The base runs first and outside the guards below; it takes the window lock itself where it
  // needs it and also loads the child controls.
  MControl::LoadFromXML(item);
  MSynchronizationGuard guard(Lock(), kExclusive);
  MLockGuard content(contentLock_);
  content_.GetWritableData().LoadFromXML(item);
}

void MControlContent::GetContentSize(int32_t& width, int32_t& height) {
  MLockGuard guard(contentLock_);
  // Zeroed before the early returns, so a control without a drawer or content answers 0 by 0
  // instead of leaving the caller's variables as they were.
  width = height = 0;
  MScopedControlDrawer drawer(*this);
  if (drawer.GetDrawer() == nullptr) return;
  const MContentRef content = GetContent();
  if (content.IsNull()) return;
  if (flags.plastic) {
    width = content.GetData().GetMinimalWidth(content, *drawer.GetDrawer());
    height = content.GetData().GetNaturalHeight(content, *drawer.GetDrawer());
  } else {
    content.GetData().ComputeSize(content, *drawer.GetDrawer(), width, height);
  }
}

int32_t MControlContent::ComputePlasticSize(int32_t axis, int32_t length) {
  MSynchronizationGuard guard(Lock(), kShared);
  MLockGuard lock(contentLock_);
  MScopedControlDrawer drawer(*this);
  const MContentRef content = GetContent();
  if (drawer.GetDrawer() == nullptr || content.IsNull()) return 0;
  return axis == 1 ? content.GetData().MeasureWidthForHeight(content, *drawer.GetDrawer(), length)
                   : content.GetData().MeasureHeightForWidth(content, *drawer.GetDrawer(), length);
}

void MControlContent::DrawBackground(MDrawer& drawer) {
  if (!flags.ownInversion) {
    MControl::DrawBackground(drawer);
    return;
  }
  MColor color = MSTMLItem::InvertChannels(drawer.GetColor(MStdColor::Shape));
  // Scales the alpha by the drawer's state metric in 256ths. Alpha 255 with metric 128 gives (256
  // * 128) >> 8 = 128; with metric 256 it gives 256, which the clamp brings back to 255 before the
  // cast would wrap it to 0.
  color.alpha = uint8_t(std::clamp<int64_t>(((int64_t{color.alpha} + 1) * drawer.GetStateMetric()) >> 8, 0, 255));
  drawer.FillRectangle(MRect{0, 0, GetCurrentWidth() - 1, GetCurrentHeight() - 1}, color, MColorOp::Alphablend);
}

void MControlContent::DrawContent(MDrawer& drawer) {
  MSynchronizationGuard guard(Lock(), kShared);
  MLockGuard lock(contentLock_);
  const MContentRef content = GetContent();
  if (content.IsNull()) return;
  MRect rect = clientRect;
  if (MStyle* style = GetStyle()) {
    MRect second;
    style->GetClientRects(*this, rect, second);
    // Controls placed by the layouts (a button's slider, its pencil) keep
    // their room: the content takes what the layouts left.
    if (layouts.GetCount() > 0) rect = MRect::Intersect(rect, innerRect);
    // After the intersection, so that the pressed shift moves the rectangle already narrowed;
    // shifted first, it would be cut again at the inner rectangle's edge.
    style->OffsetPressedContent(*this, rect);
  }
  content.GetData().Draw(content, drawer, rect);
}

void MControlContent::AdjustContent(MContentRef*) {}

MContentRef MControlContent::GetContent() {
  MSynchronizationGuard guard(Lock(), kShared);
  MLockGuard lock(contentLock_);
  return content_;
}

MContentRef* MControlContent::GetContentHolder() { return &content_; }

void MControlContent::SetContent(const MContentRef& content) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    MLockGuard lock(contentLock_);
    content_.Assign(content);
    if (content_.IsNull()) content_.GetWritableData();
    AdjustContent(&content_);
  }
  // A repaint without a new layout, in contrast to SetText, which ends in Update.
  Invalidate();
}

void MControlContent::SetText(const MString& text) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    MLockGuard lock(contentLock_);
    content_.GetWritableData().SetText(text);
    AdjustContent(&content_);
  }
  Update();
}

// --- statics ----------------------------------------------------------------------------

MStatic::MStatic(MControl* parent, const MString& id, const MContentRef& content, bool stretch)
    : MControlContent(parent, id, content) {
  flags.tabstop = false;
  // A static shows its parent's cursor.
  flags.passive = true;
  controlType = MControlType::Static;
  if (!stretch) layoutRatio.x = 0;
  ResetSizeFromStyle();
}

MStatic::~MStatic() = default;

MStaticMultiLine::MStaticMultiLine(MControl* parent, const MString& id, const MString& text, uint8_t textFlags)
    : MStatic(parent, id, MContentRef::FromText(text, uint8_t(textFlags & ~MTextLayout::kSingleLine)), true) {
  layoutRatio = {100, 100};
}

MStatic* AddLabeledControl(MControl& parent, const MContentRef& caption, MControl& control) {
  MSynchronizationGuard guard(parent.GetWindowLock(), kExclusive);
  MLayout* layout =
      parent.layouts.IsEmpty() ? nullptr : dynamic_cast<MLayout*>(parent.layouts.GetAt(parent.layouts.GetCount() - 1));
  // Reached when the parent has no layout and also when its last one is not an MLayout.
  if (layout == nullptr) layout = new MLayoutGrid(&parent, 2, 0);
  MString id = control.GetID();
  id.Append(MString("Label"));
  auto* label = new MStatic(&parent, id, caption, false);
  label->layoutRatio = {0, 0};
  layout->AppendControl(*label);
  control.layoutRatio.x = 100;
  // SetVisible and SetEnabled pass their change on to the linked control, so hiding or disabling
  // the control does the same to its label. The link runs one way: changing the label leaves the
  // control alone.
  control.linkedControl = label;
  layout->AppendControl(control);
  return label;
}

MContentRef GetCaptionContent(MControl& control) {
  MSynchronizationGuard guard(control.GetWindowLock(), kShared);
  // A content set for the control wins over its caption text. SetCaption releases it, after which
  // the text below is built anew on each call.
  if (!control.captionContent.IsNull()) return control.captionContent;
  return MContentRef::FromText(control.caption, kTextFlags);
}

// --- two-state content ------------------------------------------------------------------

namespace {

MContentRef Centred(const MContentRef& content) {
  // The copy starts as a second reference to the same content; GetWritableData then separates it,
  // so border and alignment change here and not for the caller.
  MContentRef copy = content;
  MContentData& data = copy.GetWritableData();
  data.SetBorder({0, 0});
  data.alignment = 0;
  return copy;
}

}  // namespace

MTwoStateContent::MTwoStateContent(bool* external, bool initial, const MContentRef& offContent,
                                   const MContentRef& onContent, uint8_t kindByte)
    : link(external), ownValue(initial), off(Centred(offContent)), on(Centred(onContent)), kind(kindByte) {
  if (link == nullptr) link = &ownValue;
}

MTwoStateContent::MTwoStateContent(const MTwoStateContent& other)
    : link(other.link), ownValue(other.ownValue), off(Centred(other.off)), on(Centred(other.on)), kind(other.kind) {
  // A copy that used its own bool must point at its own ownValue; the pointer taken over in the
  // initialiser list still aims into the other object and would dangle once that is gone. An
  // external bool stays shared by both.
  if (other.link == &other.ownValue) link = &ownValue;
}
