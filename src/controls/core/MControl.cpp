/*
 * Implements the common behaviour of a control in a window's tree: properties, styling, hover,
 * painting and orderly removal. Setters change state under the exclusive window lock and end in
 * Invalidate for a repaint or Update for new style data or layout; both do nothing until the root
 * is laid out, so a tree can be built freely first. Update on the root lays the window out,
 * elsewhere it refreshes the subtree from parent to child, since visible rectangles derive from
 * the parent's. Lock guards nest, as most setters call others that lock again. Repaints pass the
 * renderer before they reach the window system.
 */
#include "controls/core/MControl.h"

#include "controls/core/MControlWindowBridge.h"
#include "controls/core/MXmlLoader.h"
#include "controls/styles/MTexturedControlServices.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "graphics/base/MRenderer.h"
#include "graphics/base/MStyle.h"
#include "streams/xml/MXMLItem.h"
#include "values/MColorOp.h"
#include "windowing/MWindowSystem.h"
#include "windowing/MWindows.h"

#include <algorithm>

// Process-wide defaults. The constructor copies the first two into each new control, so changing
// them does not by itself alter controls that already exist.
std::atomic<bool> MControl::documentationMode{false};
std::atomic<bool> MControl::closeWhenDeactivatedDefault{true};
std::atomic<MControl::TabletModeQuery> MControl::tabletModeQuery{nullptr};

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

MRenderer* RendererOf(MControlBase& control) {
  MStyle* style = control.GetStyle();
  return style ? style->GetRenderer(control) : nullptr;
}

// The render lock of the GUI context, taken after the window lock.
class RenderLockGuard {
 public:
  // Without a GUI context, or with one that has no render lock, the guard holds nothing and its
  // destructor has nothing to release.
  RenderLockGuard() {
    MWindows* context = MWindows::GetInstance();
    lock_ = context ? context->GetRenderLock() : nullptr;
    if (lock_) lock_->Lock(MSynchronizer::kWaitForever);
  }
  ~RenderLockGuard() {
    if (lock_) lock_->Unlock();
  }
  RenderLockGuard(const RenderLockGuard&) = delete;
  RenderLockGuard& operator=(const RenderLockGuard&) = delete;

 private:
  MSynchronizer* lock_ = nullptr;
};

// Decimal number of an attribute: optional "-", digits up to the first other
// character; no digits gives 0.
int32_t ToNumber(const MString& text) { return static_cast<int32_t>(MString::ToInteger(text, 10)); }

// A missing attribute leaves the value untouched and answers false, so callers can pass a member
// directly and keep its present setting. GetAttribute takes no name: it answers for the attribute
// HasAttribute has just found, so no other lookup may come between the two calls.
bool ReadNumber(MXMLItem& item, const char* name, int32_t& value) {
  if (!item.HasAttribute(MString(name))) return false;
  value = ToNumber(item.GetAttribute());
  return true;
}

// The attribute is read as a number: "1" or "2" sets the flag, "0" clears it, and so does a word
// such as "true", which has no digits and reads as 0. A missing attribute changes nothing.
void ReadFlag(MXMLItem& item, const char* name, bool& flag) {
  int32_t value = 0;
  if (ReadNumber(item, name, value)) flag = value != 0;
}

// The lengths are compared first because the range comparison covers just the first text's length;
// without that test "Gain" would match "Gain 2".
bool SameTextNoCase(const MString& a, const MString& b) {
  return a.GetLength() == b.GetLength() && MString::CompareRange(a, 0, b, 0, a.GetLength()) == 0;
}

}  // namespace

// --- construction -------------------------------------------------------------------------------

MControl::MControl(MControl* parent, const MString& id) : MControlBase(parent, id) {
  // The textured style reaches its control-level bodies through these.
  [[maybe_unused]] static const bool servicesInstalled = (MTexturedControlServices::Install(), true);
  // Relaxed loads are enough here: each value stands alone and no other data is published through
  // it.
  flags.documentationMode = documentationMode.load(std::memory_order_relaxed);
  coreFlags.closeWhenDeactivated = closeWhenDeactivatedDefault.load(std::memory_order_relaxed);
}

// The steps run from the outside in: other windows, timer, own window, layout, style data,
// children, and last the links that point here. Parts of derived classes are already destroyed, so
// virtual calls made from this body reach MControl's versions and not a subclass's overrides.
MControl::~MControl() {
  // 1. A closing window cancels the windows it owns.
  if (root == this) {
    MSynchronizationGuard guard(Lock(), kExclusive);
    // The loop walks a copy, so a Cancel that changes the owner's list cannot disturb it.
    MList<MControlBase*> owned = ownedWindows;
    for (MControlBase* each : owned) {
      // Cleared before Cancel, so the window no longer points at this control even when Cancel
      // throws.
      each->owner = nullptr;
      if (auto* window = dynamic_cast<MControl*>(each)) {
        try {
          window->Cancel();
        } catch (...) {
          // A window that cannot end its loop is still disowned.
        }
      }
    }
    ownedWindows.Clear();
  }
  // 2. The cached caption content.
  captionContent.Release();
  // 3. No timer may reach a deleted control, whether or not it was flagged.
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->SetTimer(*this, 0);
  flags.timerRunning = false;
  // 4. A shown window closes first.
  if (root == this && flags.windowCreated && control_window::IsWindowVisible(*this)) {
    // Destructors are noexcept by default; an exception leaving this one would end the program.
    try {
      Close();
    } catch (...) {
      // Destruction goes on; the system window is destroyed below.
    }
  }
  // 5. Out of the layout that holds it.
  if (layout) {
    try {
      layout->RemoveControl(*this);
    } catch (...) {
      // A layout that lost track of the control has nothing to remove.
    }
    // Cleared whether or not the removal threw, so nothing further down goes back to the layout.
    layout = nullptr;
  }
  // 6. Layouts, the control's image and the style's caption buttons.
  DeleteLayouts();
  if (MStyle* style = GetStyle()) {
    if (MRenderer* renderer = style->GetRenderer(*this)) renderer->ReleaseControlBitmap(*this);
    style->ReleaseCaptionButtons(*this);
  }
  // 7. Caption-button descriptions, then the children (each unlinks itself).
  for (MObject* object : ownedObjects) delete object;
  // The entries are dangling now; a walk over them, such as the one in UpdateHelpFlag, would read
  // deleted objects.
  ownedObjects.Clear();
  while (!children.IsEmpty()) delete children.GetAt(children.GetCount() - 1);
  // 8. Out of the rings and lists that point at it, and the system window.
  LeaveRings();
  if (root == this && flags.windowCreated) {
    if (MWindows* context = MWindows::GetInstance()) context->RemoveWindow(this);
    control_window::DestroyWindow(*this);
    flags.windowCreated = false;
  }
  // The rest (parent's list, owner's list, attached data, the window lock
  // last) is the control base's.
}

// Removes each reference this control's neighbours hold to it: the traversal ring, the collapse
// ring, the root's control list, and the links of the parent and siblings. Afterwards its own ring
// pointers are null, so a second call finds no ring to leave.
void MControl::LeaveRings() noexcept {
  if (nextInTraversal && previousInTraversal) {
    if (nextInTraversal == previousInTraversal && nextInTraversal != this) {
      // A ring of two: the other one is left alone.
      nextInTraversal->nextInTraversal = nullptr;
      // Both links of the remaining control are cleared, so it counts as being in no ring instead
      // of forming a ring with itself.
      nextInTraversal->previousInTraversal = nullptr;
    } else if (nextInTraversal != this) {
      // Joins the neighbours to each other: in a ring A, B, C, removing B makes A's next C and C's
      // previous A. A ring of one needs no joining and falls through to the reset below.
      previousInTraversal->nextInTraversal = nextInTraversal;
      nextInTraversal->previousInTraversal = previousInTraversal;
    }
  } else {
    // With just one link set there is no ring to close. A neighbour's pointer is cleared only if
    // it still leads here, so a neighbour that has been linked elsewhere keeps its new link.
    if (nextInTraversal && nextInTraversal->previousInTraversal == this) nextInTraversal->previousInTraversal = nullptr;
    if (previousInTraversal && previousInTraversal->nextInTraversal == this)
      previousInTraversal->nextInTraversal = nullptr;
  }
  nextInTraversal = previousInTraversal = nullptr;
  if (collapseNext) {
    // The collapse ring is linked one way, so the predecessor is found by walking round until a
    // control points here; this relies on the ring being closed. If A and B form the ring and A
    // leaves, the predecessor is B, which is also A's next, so B gets null and not a pointer to
    // itself.
    MControl* before = collapseNext;
    while (before->collapseNext != this) before = before->collapseNext;
    before->collapseNext = collapseNext == before ? nullptr : collapseNext;
    collapseNext = nullptr;
  }
  if (root != this) {
    // Removes duplicates too, since SetDefaultButton adds without looking. Going backwards keeps
    // the indexes still to be visited valid after a removal. A root skips this because the list is
    // its own.
    MList<MControlBase*>& list = GetRootControl()->rootControls;
    for (int32_t i = list.GetCount() - 1; i >= 0; --i)
      if (list[i] == this) list.RemoveAt(i);
  }
  if (parent) {
    // SetVisible and SetEnabled follow linkedControl, so a link left behind would lead them into a
    // deleted control.
    for (MControlBase* sibling : parent->children)
      if (sibling->linkedControl == this) sibling->linkedControl = nullptr;
    if (parent->linkedControl == this) parent->linkedControl = nullptr;
  }
}

// --- virtual operations -------------------------------------------------------------------------

void MControl::LoadFromXML(MXMLItem& item) {
  int32_t number = 0;
  if (item.HasAttribute(MString("id"))) id = item.GetAttribute();
  if (ReadNumber(item, "visible", number)) SetVisible(number != 0);
  if (item.HasAttribute(MString("controltype"))) {
    const MControlType type = MEnumNames<MControlType>::ParseName(item.GetAttribute());
    {
      MSynchronizationGuard guard(Lock(), kExclusive);
      controlType = type;
    }
    Invalidate();
  }
  if (ReadNumber(item, "enabled", number)) SetEnabled(number != 0);
  ReadFlag(item, "tabstop", flags.tabstop);
  if (item.HasAttribute(MString("font"))) {
    const MStdFont value = MEnumNames<MStdFont>::ParseName(item.GetAttribute());
    {
      MSynchronizationGuard guard(Lock(), kExclusive);
      font = value;
    }
    Invalidate();
  }
  // Position, size and the other numbers read this way go straight into the members, with no lock,
  // repaint or update of their own.
  ReadNumber(item, "posx", position.x);
  ReadNumber(item, "posy", position.y);
  ReadNumber(item, "sizex", size.x);
  ReadNumber(item, "sizey", size.y);
  ReadNumber(item, "minclientsizex", minimalClientSize.x);
  ReadNumber(item, "minclientsizey", minimalClientSize.y);
  ReadFlag(item, "autodetectminimalsize", flags.autodetectminimalsize);
  ReadFlag(item, "overlaycontrol", flags.overlaycontrol);
  ReadFlag(item, "adaptsize", flags.adaptsize);
  ReadFlag(item, "plastic", flags.plastic);
  ReadFlag(item, "plasticadaptsize", flags.plasticadaptsize);
  ReadFlag(item, "collapsable", flags.collapsable);
  if (ReadNumber(item, "collapsed", number)) SetCollapsed(number != 0);
  ReadNumber(item, "layoutratiox", layoutRatio.x);
  ReadNumber(item, "layoutratioy", layoutRatio.y);
  ReadNumber(item, "layoutborderx", layoutBorder.x);
  ReadNumber(item, "layoutbordery", layoutBorder.y);
  // Needs a parent; "0" does not undo an earlier choice of client control.
  if (ReadNumber(item, "clientlayout", number) && number != 0 && GetParent()) GetParent()->SetClientControl(this);
  if (item.HasAttribute(MString("layoutplacement")))
    layoutPlacement = static_cast<uint8_t>(MEnumNames<MAlignment>::ParseName(item.GetAttribute()));
  ReadFlag(item, "layoutsaveratio", flags.layoutsaveratio);
  // SetCaption sets the type to Normal, so "captiontype" has to be read after it; the other way
  // round, the type from the XML would be lost whenever a caption is given too.
  if (item.HasAttribute(MString("caption"))) SetCaption(item.GetAttribute(), MCaptionType::Normal);
  if (item.HasAttribute(MString("captiontype")))
    SetCaptionType(MEnumNames<MCaptionType>::ParseName(item.GetAttribute()));
  // Adds the button bit to the help flags already set. "0" leaves them alone and does not take the
  // button away.
  if (ReadNumber(item, "showhelp", number) && number != 0) SetShowHelp(helpFlags | kHelpButton);
  if (item.HasAttribute(MString("help"))) SetHelp(item.GetAttribute());
  ReadFlag(item, "useparenthelp", flags.useparenthelp);
  ReadFlag(item, "closeonescape", flags.closeonescape);
  ReadFlag(item, "movetoscreencenter", flags.movetoscreencenter);
  ReadFlag(item, "autosavestate", flags.autosavestate);
  ReadFlag(item, "savewindowpos", flags.savewindowpos);
  ReadFlag(item, "savewindowsize", flags.savewindowsize);
  ReadFlag(item, "enablesavestate", flags.enablesavestate);
  ReadFlag(item, "savesubcontrolstate", flags.savesubcontrolstate);
  // Children are loaded last, when this control's own attributes are in place.
  MXmlLoader::LoadControls(this, &item, false);
}

void MControl::GetContentSize(int32_t& width, int32_t& height) { width = height = 0; }

void MControl::GetSize(int32_t& width, int32_t& height) {
  width = height = 0;
  GetContentSize(width, height);
}

uint8_t MControl::GetPlasticDirections() { return MControlBase::GetPlasticDirections(); }

// More than a query: it stores the needed size as the minimal size and grows the current size to
// it, never shrinking it. With a size of 50 by 40 and a need of 80 by 30, the size becomes 80 by
// 40 while minimalSize and the answer are 80 by 30.
MControl::Point MControl::GetSizeLimits() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  const Point needed = ComputeNeededSize(false);
  SetSize({std::max(size.x, needed.x), std::max(size.y, needed.y)});
  minimalSize = needed;
  return needed;
}

int32_t MControl::ComputePlasticSize(int32_t axis, int32_t length) {
  return MControlBase::ComputePlasticSize(axis, length);
}

void MControl::AdjustContentSize(MRect&, MRect&) {}

// Brings style data, client area and visible rectangle up to date, in that order. The parent's
// rectangles must already be current, which is why UpdateStyleRecursive goes from parent to child.
void MControl::UpdateStyle() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (captionType != MCaptionType::None && (helpFlags & kHelpButton) != 0 && !flags.useparenthelp) UpdateHelpFlag();
  if (MStyle* style = GetStyle()) style->PrepareControl(*this);
  // Marks that the control holds style data; RefreshStyleRecursive stops at a control without this
  // mark.
  flags.styleCurrent = true;
  ArrangeClientArea();
  if (root == this || parent == nullptr) {
    visibleRect = {0, 0, GetCurrentWidth() - 1, GetCurrentHeight() - 1};
    return;
  }
  MRect r = GetRectInParent();
  // An overlay control may reach outside its parent's content or client area, but the next step
  // still clips it to what is visible of the parent.
  if (!flags.overlaycontrol) r = MRect::Intersect(r, flags.layoutPlaced ? parent->contentRect : parent->clientRect);
  r = MRect::Intersect(r, parent->visibleRect);
  const Point origin = GetOriginInParent();
  // Back into the control's own coordinates. A control of 40 by 20 at (90, 10), in a parent
  // visible from 0 to 99 both ways, keeps 90 to 99 across and 10 to 29 down, which becomes 0 to 9
  // and 0 to 19.
  visibleRect = r.Offset(-origin.x, -origin.y);
}

void MControl::ExternalHook(Point, Point) {}

MColor& MControl::GetColor(MColor& color, MStdColor index) {
  MStyle* style = GetStyle();
  // Without a style the caller's colour comes back as it was passed in, so it serves as the
  // default.
  return style ? style->GetColor(color, index, this, GetDrawState()) : color;
}

uint8_t MControl::GetDrawState() {
  uint8_t state = IsEffectivelyEnabled() ? kDrawStateEnabled : 0;
  // Hovering and pressing show up in the state only for controls that have the matching look
  // switched on; the flags themselves are kept either way.
  if (flags.hoverLook && flags.hovered) state |= kDrawStateHighlighted;
  {
    MSynchronizationGuard guard(Lock(), kShared);
    if (root->focusedControl == this) state |= kDrawStateFocused;
  }
  if (flags.pressedLook && flags.leftPressed) state |= kDrawStateClicked;
  return state;
}

void MControl::DrawBackground(MDrawer& drawer) {
  // A root with a background bitmap shows it at the bitmap's own size from the top left corner,
  // and the style's background is then left out.
  if (root == this && backgroundBitmap != nullptr) {
    const MRect target{0, 0, backgroundBitmap->GetWidth() - 1, backgroundBitmap->GetHeight() - 1};
    drawer.BitBlt(target, backgroundBitmap, {0, 0}, 255, MColorOp::Copy);
    return;
  }
  if (MStyle* style = GetStyle()) style->DrawControlBackground(*this, drawer);
}

void MControl::DrawContent(MDrawer&) {}

void MControl::Refresh() { Invalidate(); }

bool MControl::HasHelpPage() { return false; }

void MControl::PostNotify() { changed.Post(MOnNotifyParams{nullptr, this}); }

void MControl::Notify() { changed.Fire(MOnNotifyParams{nullptr, this}); }

void MControl::OnCollapsedChanged() {}

// Clears the hover state of this control and of the chain below it, reports the leave, then lets
// UpdateHover work out the hover again from where the cursor is now. The capturing child is told
// first, while the pointer to it still exists.
void MControl::OnMouseLeave() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (captureChild) captureChild->OnMouseLeave();
  flags.hovered = false;
  captureChild = nullptr;
  // Follows hoverChild downwards, reading each link before clearing it. The controls below lose
  // their flag here without a leave event from this loop; EndHover is the one that tells each of
  // them.
  for (MControlBase* c = this; c;) {
    MControlBase* next = c->hoverChild;
    c->hoverChild = nullptr;
    c->flags.hovered = false;
    c = next;
  }
  SendHoverEvent(kInputMouseLeave);
  Point at;
  GetCursorPosition(at);
  UpdateHover(at.x, at.y, nullptr);
}

void MControl::OnMouseEnter() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  flags.hovered = true;
  if (parent) parent->hoverChild = this;
  SendHoverEvent(kInputMouseEnter);
  // Leaving is tracked for the whole system window, so just the root asks for it.
  if (root == this)
    if (MWindowSystem* system = control_window::GetWindowSystem()) system->TrackMouseLeave(*this, true);
}

void MControl::EndHover() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (root == this)
    if (MWindowSystem* system = control_window::GetWindowSystem()) system->TrackMouseLeave(*this, false);
  if (MControlBase* child = hoverChild) {
    // The child ends first, so the leave events go out from the innermost control outwards. Unlike
    // OnMouseLeave, no new hover is looked for afterwards.
    child->EndHover();
    hoverChild = nullptr;
  }
  flags.hovered = false;
  captureChild = nullptr;
  // The parent may already have another child under the pointer; its link is cleared only if it
  // still leads here.
  if (parent && parent->hoverChild == this) parent->hoverChild = nullptr;
  SendHoverEvent(kInputMouseLeave);
}

void MControl::SendHoverEvent(uint32_t type) {
  MInputEvent event;
  event.type = type;
  Point at;
  GetCursorPosition(at);
  event.x = at.x;
  event.y = at.y;
  if (MWindowSystem* system = control_window::GetWindowSystem()) {
    uint8_t modifiers = 0;
    event.modifiers = system->GetModifierState(modifiers);
  }
  // The control's own: routed, the event would reach the child under the
  // pointer as well, which enters and leaves by itself.
  MStyle* style = GetStyle();
  // A nonzero answer means that the style has dealt with the event, and the control's own handling
  // is skipped.
  if (style && style->ProcessEvent(*this, event) != 0) return;
  OwnTurn(event);
}

MStdCursor MControl::GetCursor(int32_t x, int32_t y, MCursor*& custom) {
  MSynchronizationGuard guard(Lock(), kShared);
  if (root == this) {
    uint8_t zone = 0;
    HitTestBorder(zone, x, y);
    // The lower two bits of the zone stand for the left and right borders, the next two for top
    // and bottom. Zone 5 has a bit in both groups, a corner, and gives the Size cursor; zone 1
    // gives the horizontal arrow.
    const bool horizontal = (zone & 3) != 0, vertical = (zone & 12) != 0;
    if (horizontal && vertical) return MStdCursor::Size;
    if (horizontal) return MStdCursor::ArrowLR;
    if (vertical) return MStdCursor::ArrowUD;
    return MStdCursor::Arrow;
  }
  if (flags.link) return MStdCursor::Link;
  // A passive control shows its parent's cursor, so the point is moved into the parent's
  // coordinates: x 5 in a control at window x 40 whose parent is at 30 becomes 5 + 40 - 30 = 15.
  if (flags.passive && parent) {
    if (auto* parentControl = GetParent())
      return parentControl->GetCursor(x + windowPosition.x - parent->windowPosition.x,
                                      y + windowPosition.y - parent->windowPosition.y, custom);
  }
  return MStdCursor::Arrow;
}

void MControl::NotifyClosed() { closed.Fire(MOnNotifyParams{nullptr, this}); }

bool MControl::OnFilesDropped(const MStringList& files) { return MControlBase::OnFilesDropped(files); }

void MControl::OnTimer() {
  MSynchronizationGuard guard(Lock(), kShared);
  if (!root->flags.laidOut) return;
  Invalidate();
  UpdateWindowNow();
}

// --- the update rule ----------------------------------------------------------------------------

void MControl::Update() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // Before the first layout there is nothing to bring up to date, so setters may be called while
  // the window is being built.
  if (!root->flags.laidOut) return;
  if (root == this) {
    UpdateWindowLayout();
  } else if (flags.visible) {
    // First, while visibleRect still describes the area shown so far; UpdateStyleRecursive
    // computes it anew.
    Invalidate();
    UpdateStyleRecursive();
  }
}

void MControl::SetVisible(bool visible) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // Also ends the recursion when two controls are linked to each other: the flag is set before the
  // linked control is called, so the call coming back finds nothing to change.
  if (flags.visible == visible) return;
  // Both values are needed from before the change: once the flag is cleared the control no longer
  // counts as visible.
  const bool wasShown = IsEffectivelyVisible();
  const MRect oldRect = GetRectInParent();
  flags.visible = visible;
  if (wasShown && !visible) NotifyHidden();
  if (auto* linked = dynamic_cast<MControl*>(linkedControl)) linked->SetVisible(visible);
  if (!root->flags.laidOut) return;
  // The focus must not stay on a control that can no longer be seen.
  if (!visible && HasFocus()) FocusNextControl();
  if (root == this) {
    Invalidate();
    return;
  }
  auto* parentControl = GetParent();
  if (!parentControl || !parentControl->IsEffectivelyVisible()) return;
  // A control outside any layout changes nobody's place, so repainting its area is enough. A
  // placed one gives up or takes room, and the parent has to update.
  if (!flags.layoutPlaced && layout == nullptr) {
    // A copy, because InvalidateRect narrows the rectangle it is given.
    MRect area = oldRect;
    parentControl->InvalidateRect(area);
  } else {
    parentControl->Update();
  }
}

// --- setters ------------------------------------------------------------------------------------

void MControl::SetEnabled(bool enabled) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (flags.enabled == enabled) return;
  flags.enabled = enabled;
  Invalidate();
  if (auto* linked = dynamic_cast<MControl*>(linkedControl)) linked->SetEnabled(enabled);
  // As with hiding, a disabled control hands the focus on.
  if (!enabled && HasFocus()) FocusNextControl();
}

void MControl::SetCollapsed(bool collapsed) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (flags.collapsed == collapsed) return;
  // Taken before the flag changes, since ExternalHook is told both the old and the new size.
  const Point oldSize{GetCurrentWidth(), GetCurrentHeight()};
  flags.collapsed = collapsed;
  OnCollapsedChanged();
  // The other members of the ring get the flag directly. Calling SetCollapsed on them would send
  // each round the ring again; as it is, they get no OnCollapsedChanged and no event from here.
  // The loop ends back at this control, or at null when there is no ring.
  for (MControl* other = collapseNext; other && other != this; other = other->collapseNext)
    other->flags.collapsed = collapsed;
  if (!root->flags.laidOut) return;
  MInputEvent event;
  event.type = kInputCollapsedChanged;
  event.x = windowPosition.x;
  event.y = windowPosition.y;
  DispatchEvent(event);
  if (root != this) {
    if (auto* parentControl = GetParent()) {
      // The siblings may have to move when this control changes its height or width, so the whole
      // parent is refreshed and not just this control.
      parentControl->UpdateStyleRecursive();
      parentControl->Invalidate();
    }
    return;
  }
  Update();
  if (flags.windowCreated) {
    const Point newSize{GetCurrentWidth(), GetCurrentHeight()};
    // While the window size is held, the system window keeps its size, but the hook still learns
    // of the change.
    if (!coreFlags.windowSizeHeld) control_window::SetWindowSize(*this, newSize);
    ExternalHook(oldSize, newSize);
  }
}

void MControl::ToggleCollapsed() {
  // Held over both the read and the change, so two threads toggling at once cannot act on the same
  // old value.
  MSynchronizationGuard guard(Lock(), kExclusive);
  SetCollapsed(!flags.collapsed);
}

void MControl::SetCaption(const MString& text, MCaptionType type) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // Before the comparison, so setting even the same text drops a caption content and
  // GetCaptionContent goes back to the text.
  captionContent.Release();
  if (type == captionType && SameTextNoCase(text, caption)) return;
  caption = text;
  captionType = type;
  if (root == this && flags.windowCreated) control_window::SetWindowTitle(*this);
  Update();
}

void MControl::SetCaptionType(MCaptionType type) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  captionType = type;
  Update();
}

void MControl::SetShowHelp(uint32_t flagsValue) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (helpFlags == flagsValue) return;
  // Replaces all the help flags; a caller that wants to add one combines it with helpFlags first,
  // as LoadFromXML does.
  helpFlags = flagsValue;
  Update();
}

void MControl::SetHelp(const MString& text) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // Stored without an update; UpdateHelpFlag takes it into account the next time the style data is
  // updated.
  help = text;
}

void MControl::SetFont(MStdFont value) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  font = value;
  Invalidate();
}

void MControl::SetControlType(MControlType type) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  controlType = type;
  Invalidate();
}

void MControl::SetButtonLook(bool button) noexcept {
  // Sets the type without a lock or a repaint, unlike SetControlType; both are left to the caller.
  controlType = button ? MControlType::Button : MControlType::NoBackground;
}

void MControl::SetClientControl(MControl* child) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControlBase::SetClientControl(child);
}

void MControl::AddOwnedObject(MObject* captionButton) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // The control takes the object over and deletes it in its destructor or in DeleteCaptionButtons,
  // so it must come from new and be added once.
  ownedObjects.Add(captionButton);
}

void MControl::SetDefaultButton() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  flags.defaultButton = true;
  font = MStdFont::Bold;
  Invalidate();
  // The entry in the root's list is removed by LeaveRings when the button is deleted.
  AddToRootWindowList(this);
}

void MControl::AddToRootWindowList(MControl* control) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  GetRootControl()->rootControls.Add(control);
}

void MControl::DeleteCaptionButtons() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // The other owned objects (menu links, relays) stay; the list's array
  // goes with its last entry.
  for (int32_t i = ownedObjects.GetCount() - 1; i >= 0; --i) {
    MObject* object = ownedObjects[i];
    // Null entries are not skipped: they are removed as well, and deleting a null pointer does
    // nothing.
    if (object != nullptr && dynamic_cast<MCaptionButtonInfo*>(object) == nullptr) continue;
    // Taken out before the deletion, so the list holds no pointer to a deleted object while the
    // destructor runs.
    ownedObjects.RemoveAt(i);
    delete object;
  }
}

void MControl::RefreshAndUpdate() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  Refresh();
  Update();
}

void MControl::RefreshThunk(MOnNotifyParams&) { Refresh(); }

void MControl::SetStyle(MStyle* newStyle) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (newStyle == GetStyle()) return;
  // Must come before the switch: the style data is released through GetStyle, which would
  // afterwards answer the new style, and that one did not create it.
  GetRootControl()->RefreshStyleRecursive();
  // The style is kept at the root, so the change applies to the window as a whole, whichever
  // control it was called on.
  root->style = newStyle;
  if (GetStyle()) InvalidateMinimalSize();
}

void MControl::SetStyleFrom(MControl* other) {
  if (!other) return;
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (other->root->style != root->style) SetStyle(other->root->style);
}

void MControl::InvalidateMinimalSize() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  coreFlags.minimalSizeDetected = false;
  Update();
}

void MControl::JoinCollapseRing(MControl& other) noexcept {
  // A control already in a ring stays where it is, because its single link cannot serve two rings.
  if (&other == this || collapseNext) return;
  // Inserts this control right after the other. If B joins a lone A, each points to the other; if
  // C then joins A, C takes over A's link to B and the ring runs A, C, B, A.
  collapseNext = other.collapseNext ? other.collapseNext : &other;
  other.collapseNext = this;
}

// --- tree ---------------------------------------------------------------------------------------

bool MControl::IsEffectivelyEnabled() {
  MSynchronizationGuard guard(Lock(), kShared);
  if (!flags.enabled) return false;
  for (MControlBase* c = this; c->parent; c = c->parent) {
    MControlBase* p = c->parent;
    // The exemption covers just the parent's switch for its children; a disabled ancestor still
    // disables the control.
    if (!c->flags.exemptFromParentSwitch && !p->flags.childrenEnabled) return false;
    if (!p->flags.enabled) return false;
  }
  return true;
}

bool MControl::IsEffectivelyVisible() const noexcept {
  for (const MControlBase* c = this; c; c = c->parent)
    if (!c->flags.visible) return false;
  // A control without any area counts as not visible, which keeps Invalidate from doing work for
  // it. Of the sizes, just the control's own is looked at, not its ancestors'.
  return GetCurrentWidth() > 0 && GetCurrentHeight() > 0;
}

// Deletes the child with everything below it and answers whether the focused control was among
// them. DeleteChildren uses the answer to clear the root's focus pointer after its loop.
bool MControl::DeleteChild(MControlBase* child) {
  MSynchronizationGuard guard(child->GetWindowLock(), kExclusive);
  bool focusedGone = false;
  if (auto* control = dynamic_cast<MControl*>(child)) {
    focusedGone = control->DeleteChildren(0);
    if (control->HasMouseCapture()) control->ReleaseMouse();
  }
  // Must be asked before the deletion, while the child and its root pointer can still be read.
  if (child->root->focusedControl == child) focusedGone = true;
  delete child;
  return focusedGone;
}

// Deletes the children from the given index on and answers whether the focus went with them. With
// an index above 0 children marked as kept survive; with 0 they go too and the control's style
// data is released. Layouts are deleted in both cases, and the control leaves the traversal ring
// until RebuildTraversalList links it again.
bool MControl::DeleteChildren(uint32_t from) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (clientControl) {
    clientControl->flags.layoutPlaced = true;
    clientControl = nullptr;
  }
  DeleteLayouts();
  // Out of the traversal ring, the ring staying whole for the others.
  MControlBase* next = nextInTraversal;
  MControlBase* previous = previousInTraversal;
  if (next && previous && next != this) {
    if (next == previous) {
      next->nextInTraversal = next->previousInTraversal = nullptr;
    } else {
      previous->nextInTraversal = next;
      next->previousInTraversal = previous;
    }
  }
  nextInTraversal = previousInTraversal = nullptr;
  bool focusedGone = false;
  if (from > 0) {
    uint32_t i = from;
    while (static_cast<uint32_t>(children.GetCount()) > i) {
      MControlBase* child = children.GetAt(static_cast<int32_t>(i));
      // The index moves on only past a kept child, because a deletion pulls the next one into its
      // place. From index 2 of five children, with number 3 kept: number 2 goes, the kept one
      // slides to 2, the index becomes 3, and number 4 is deleted there.
      if (child->flags.kept) {
        ++i;
        continue;
      }
      if (DeleteChild(child)) focusedGone = true;
    }
  } else {
    flags.styleCurrent = false;
    if (MStyle* style = GetStyle()) {
      if (MRenderer* renderer = style->GetRenderer(*this)) renderer->ReleaseControlBitmap(*this);
      style->ReleaseCaptionButtons(*this);
    }
    while (!children.IsEmpty())
      if (DeleteChild(children.GetAt(0))) focusedGone = true;
  }
  if (focusedGone) root->focusedControl = nullptr;
  scrollOffset = {0, 0};
  // These pointers may lead to children that have just been deleted, so none is carried over.
  hoverChild = captureChild = focusedControl = focusedChild = nullptr;
  rootControls.Clear();
  return focusedGone;
}

void MControl::DeleteLayouts() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControlBase::DeleteLayouts();
}

void MControl::MoveLastLayoutTo(MControl& control, int32_t index) {
  MSynchronizationGuard guard(control.Lock(), kExclusive);
  control.layouts.Move(control.layouts.GetCount() - 1, index);
}

// Links a subtree in drawing-tree order, a control before its children, and answers the last one
// linked so the next sibling can continue from it. For A with children B and D, and C below B, the
// chain is A, B, C, D and the answer is D. The start passes null as predecessor and gets no
// previous link here.
MControlBase* MControl::LinkTraversalSubtree(MControlBase* c, MControlBase* p) noexcept {
  if (p) {
    p->nextInTraversal = c;
    c->previousInTraversal = p;
  }
  MControlBase* last = c;
  for (MControlBase* child : c->children) last = LinkTraversalSubtree(child, last);
  return last;
}

void MControl::RebuildTraversalList() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControlBase* last = LinkTraversalSubtree(this, nullptr);
  // Closes the chain into a ring. A control without children becomes a ring of one that points at
  // itself, the case LeaveRings and DeleteChildren test for.
  last->nextInTraversal = this;
  previousInTraversal = last;
}

// Takes the help button away when neither the control, its visible caption buttons nor its visible
// children have help to show. It can clear the bit but not set it, so help added later needs
// SetShowHelp again.
void MControl::UpdateHelpFlag() {
  if (!help.IsEmpty() || HasHelpPage()) return;
  if (!flags.container) {
    for (MObject* object : ownedObjects) {
      auto* button = dynamic_cast<MCaptionButtonInfo*>(object);
      if (button && button->IsCaptionButtonVisible() && !button->GetHelp().IsEmpty()) return;
    }
    for (MControlBase* child : children) {
      if (!child->flags.visible) continue;
      // A visible container counts as having help without being searched.
      if (child->flags.container) return;
      if (auto* control = dynamic_cast<MControl*>(child); control && !control->help.IsEmpty()) return;
    }
  }
  helpFlags &= ~kHelpButton;
}

void MControl::UpdateStyleRecursive() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (!root->flags.laidOut) return;
  UpdateStyle();
  flags.styleRefreshed = true;
  for (MControlBase* child : children) {
    auto* control = dynamic_cast<MControl*>(child);
    // Hidden children are passed over with all that lies below them; when one is shown again,
    // SetVisible has the parent update if the child is placed by a layout.
    if (control && control->flags.visible) control->UpdateStyleRecursive();
  }
}

void MControl::RefreshStyleRecursive() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // A control without style data ends the walk: its children keep theirs,
  // even where they hold some.
  if (!flags.styleCurrent) return;
  flags.styleCurrent = false;
  if (MStyle* style = GetStyle()) {
    if (MRenderer* renderer = style->GetRenderer(*this)) renderer->ReleaseControlBitmap(*this);
    style->ReleaseCaptionButtons(*this);
  }
  for (MControlBase* child : children)
    if (auto* control = dynamic_cast<MControl*>(child)) control->RefreshStyleRecursive();
}

void MControl::NotifyHidden() {
  if (MRenderer* renderer = RendererOf(*this)) renderer->OnControlHidden(*this);
  MInputEvent event;
  event.type = kInputHidden;
  event.x = windowPosition.x;
  event.y = windowPosition.y;
  DispatchEvent(event);
  for (MControlBase* child : children) {
    auto* control = dynamic_cast<MControl*>(child);
    // A child hidden by its own flag was not on view, so it and its subtree get no notice.
    if (control && control->flags.visible) control->NotifyHidden();
  }
}

// --- painting -----------------------------------------------------------------------------------

bool MControl::IsPaintable() const noexcept { return root->flags.laidOut && IsEffectivelyVisible(); }

// Answers whether the window system still has to be told. An empty rectangle, a missing renderer
// or a renderer that answers false ends the repaint here.
bool MControl::InvalidateInRenderer(const MRect& rect) {
  if (rect.IsEmpty()) return false;
  RenderLockGuard render;
  MRenderer* renderer = RendererOf(*this);
  return renderer != nullptr && renderer->InvalidateRect(*this, rect);
}

namespace {

// The window system takes root-window rectangles with exclusive right and
// bottom edges.
void InvalidateInWindow(MControl& control, const MRect& rect) {
  MWindowSystem* system = control_window::GetWindowSystem();
  if (system == nullptr) return;
  const MControl::Point at = control.windowPosition;
  // Moves the rectangle by the control's place in the window and turns inclusive edges into
  // exclusive ones: 0 to 49 by 0 to 19 in a control at (10, 20) becomes left 10, top 20, right 60,
  // bottom 40.
  system->InvalidateWindowRect(
      control, {at.x + rect.left, at.y + rect.top, at.x + rect.right + 1, at.y + rect.bottom + 1}, true);
}

}  // namespace

void MControl::Invalidate() {
  MSynchronizationGuard guard(Lock(), kShared);
  if (!IsPaintable() || !InvalidateInRenderer(visibleRect)) return;
  InvalidateInWindow(*this, visibleRect);
}

void MControl::InvalidateRect(MRect& rect) {
  if (!IsPaintable()) return;
  // The rectangle is in the control's coordinates and is cut to the visible part in the caller's
  // own variable. If nothing visible is left, it is empty and the next step stops.
  rect = MRect::Intersect(rect, visibleRect);
  if (!InvalidateInRenderer(rect)) return;
  InvalidateInWindow(*this, rect);
}

void MControl::UpdateWindowNow() {
  MSynchronizationGuard guard(Lock(), kShared);
  if (!root->flags.laidOut) return;
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->UpdateWindow(*root);
}

// --- handlers -----------------------------------------------------------------------------------

void MControl::CloseByButton(MOnClickParams&) {
  // RequestClose may refuse, and the window then stays open.
  if (RequestClose()) Cancel();
}

void MControl::CloseFromDesktop() {
  if (RequestClose()) Cancel();
}

void MControl::ToggleCollapsedHandler(MOnClickParams&) { ToggleCollapsed(); }

void MControl::OnEnableChildrenEvent(MOnEnableChildrenParams& params) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    flags.childrenEnabled = params.enabled;
    Update();
  }
  // Passed on after the guard has gone, so this call does not hold the window lock while the
  // receivers run.
  enableChildren.Relay(params);
}

// --- the invalidator's view ---------------------------------------------------------------------

MControlInvalidator::Control::Size MControl::GetInvalidatorSize() const noexcept { return {size.x, size.y}; }

bool MControl::IsInvalidatorZoomed() const noexcept { return flags.zoomed; }

MControlInvalidator::Control::Size MControl::GetInvalidatorZoomedSize() const noexcept {
  return {zoomedSize.x, zoomedSize.y};
}

void MControl::InvalidateDirtyRect(const MControlInvalidator::Rect& rect) {
  // A local copy, since InvalidateRect changes its argument and the one given here is const.
  MRect area{rect.left, rect.top, rect.right, rect.bottom};
  InvalidateRect(area);
}

// --- lists --------------------------------------------------------------------------------------

void SetControlsEnabled(const MList<MControl*>& controls, bool enabled) {
  // Entries are used without a test, so the list must not contain null.
  for (MControl* control : controls) control->SetEnabled(enabled);
}

void RefreshControlList(const MList<MControl*>& controls) {
  for (MControl* control : controls) control->Refresh();
}

namespace {

// The position of a name is its value: the lower two bits give the horizontal part (0 center, 1
// left, 2 right), the next two the vertical (0 center, 4 top, 8 bottom). "left,top" is thus 1 + 4
// = 5. The entries at 3 and 7 belong to no such pair and keep the later names in their places, so
// they must not be removed.
const char* const kMAlignmentNames[] = {
    "center,center", "left,center", "right,center",  "yyy",         "center,top",   "left,top",
    "right,top",     "xxx",         "center,bottom", "left,bottom", "right,bottom",
};

// The counts must follow the array above when it changes. An empty or unknown name has the value
// 0, the same as "center,center".
constexpr MEnumTable kMAlignmentTable = {.names = kMAlignmentNames,
                                         .nameCount = 11,
                                         .count = 11,
                                         .emptyValue = 0,
                                         .missValue = 0,
                                         .missError = "Invalid MAlignment identifier to parse ({0})."};

// Two numbers for each of the 11 names; it has to grow with the table.
uint32_t gMAlignmentStorage[2 * 11];
// Initialised at compile time, so the names can already be used while other global objects are
// being constructed.
constinit MEnumNameHash gMAlignmentNames(kMAlignmentTable, gMAlignmentStorage);

}  // namespace

const MEnumNameHash& MEnumDeclaration<MAlignment>::Names() noexcept { return gMAlignmentNames; }
