#include "controls/core/MControl.h"

#include "controls/core/MControlDialogs.h"
#include "controls/core/MControlWindowBridge.h"
#include "controls/core/MXmlLoader.h"
#include "controls/styles/MTexturedControlServices.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "graphics/base/MRenderer.h"
#include "graphics/base/MStyle.h"
#include "graphics/base/MVirtualKeys.h"
#include "streams/xml/MXMLItem.h"
#include "values/MColorOp.h"
#include "windowing/MWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/layout/MLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>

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

bool ReadNumber(MXMLItem& item, const char* name, int32_t& value) {
  if (!item.HasAttribute(MString(name))) return false;
  value = ToNumber(item.GetAttribute());
  return true;
}

void ReadFlag(MXMLItem& item, const char* name, bool& flag) {
  int32_t value = 0;
  if (ReadNumber(item, name, value)) flag = value != 0;
}

bool SameTextNoCase(const MString& a, const MString& b) {
  return a.GetLength() == b.GetLength() && MString::CompareRange(a, 0, b, 0, a.GetLength()) == 0;
}

}  // namespace

// --- construction -------------------------------------------------------------------------------

MControl::MControl(MControl* parent, const MString& id) : MControlBase(parent, id) {
  // The textured style reaches its control-level bodies through these.
  [[maybe_unused]] static const bool servicesInstalled = (MTexturedControlServices::Install(), true);
  flags.documentationMode = documentationMode.load(std::memory_order_relaxed);
  coreFlags.closeWhenDeactivated = closeWhenDeactivatedDefault.load(std::memory_order_relaxed);
}

MControl::~MControl() {
  // 1. A closing window cancels the windows it owns.
  if (root == this) {
    MSynchronizationGuard guard(Lock(), kExclusive);
    MList<MControlBase*> owned = ownedWindows;
    for (MControlBase* each : owned) {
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

void MControl::LeaveRings() noexcept {
  if (nextInTraversal && previousInTraversal) {
    if (nextInTraversal == previousInTraversal && nextInTraversal != this) {
      // A ring of two: the other one is left alone.
      nextInTraversal->nextInTraversal = nullptr;
      nextInTraversal->previousInTraversal = nullptr;
    } else if (nextInTraversal != this) {
      previousInTraversal->nextInTraversal = nextInTraversal;
      nextInTraversal->previousInTraversal = previousInTraversal;
    }
  } else {
    if (nextInTraversal && nextInTraversal->previousInTraversal == this) nextInTraversal->previousInTraversal = nullptr;
    if (previousInTraversal && previousInTraversal->nextInTraversal == this)
      previousInTraversal->nextInTraversal = nullptr;
  }
  nextInTraversal = previousInTraversal = nullptr;
  if (collapseNext) {
    MControl* before = collapseNext;
    while (before->collapseNext != this) before = before->collapseNext;
    before->collapseNext = collapseNext == before ? nullptr : collapseNext;
    collapseNext = nullptr;
  }
  if (root != this) {
    MList<MControlBase*>& list = GetRootControl()->rootControls;
    for (int32_t i = list.GetCount() - 1; i >= 0; --i)
      if (list[i] == this) list.RemoveAt(i);
  }
  if (parent) {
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
  if (ReadNumber(item, "clientlayout", number) && number != 0 && GetParent()) GetParent()->SetClientControl(this);
  if (item.HasAttribute(MString("layoutplacement")))
    layoutPlacement = static_cast<uint8_t>(MEnumNames<MAlignment>::ParseName(item.GetAttribute()));
  ReadFlag(item, "layoutsaveratio", flags.layoutsaveratio);
  if (item.HasAttribute(MString("caption"))) SetCaption(item.GetAttribute(), MCaptionType::Normal);
  if (item.HasAttribute(MString("captiontype")))
    SetCaptionType(MEnumNames<MCaptionType>::ParseName(item.GetAttribute()));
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
  MXmlLoader::LoadControls(this, &item, false);
}

void MControl::GetContentSize(int32_t& width, int32_t& height) { width = height = 0; }

void MControl::GetSize(int32_t& width, int32_t& height) {
  width = height = 0;
  GetContentSize(width, height);
}

uint8_t MControl::GetPlasticDirections() { return MControlBase::GetPlasticDirections(); }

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

void MControl::UpdateStyle() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (captionType != MCaptionType::None && (helpFlags & kHelpButton) != 0 && !flags.useparenthelp) UpdateHelpFlag();
  if (MStyle* style = GetStyle()) style->PrepareControl(*this);
  flags.styleCurrent = true;
  ArrangeClientArea();
  if (root == this || parent == nullptr) {
    visibleRect = {0, 0, GetCurrentWidth() - 1, GetCurrentHeight() - 1};
    return;
  }
  MRect r = GetRectInParent();
  if (!flags.overlaycontrol) r = MRect::Intersect(r, flags.layoutPlaced ? parent->contentRect : parent->clientRect);
  r = MRect::Intersect(r, parent->visibleRect);
  const Point origin = GetOriginInParent();
  visibleRect = r.Offset(-origin.x, -origin.y);
}

void MControl::ExternalHook(Point, Point) {}

MColor& MControl::GetColor(MColor& color, MStdColor index) {
  MStyle* style = GetStyle();
  return style ? style->GetColor(color, index, this, GetDrawState()) : color;
}

uint8_t MControl::GetDrawState() {
  uint8_t state = IsEffectivelyEnabled() ? kDrawStateEnabled : 0;
  if (flags.hoverLook && flags.hovered) state |= kDrawStateHighlighted;
  {
    MSynchronizationGuard guard(Lock(), kShared);
    if (root->focusedControl == this) state |= kDrawStateFocused;
  }
  if (flags.pressedLook && flags.leftPressed) state |= kDrawStateClicked;
  return state;
}

void MControl::DrawBackground(MDrawer& drawer) {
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

void MControl::OnMouseLeave() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (captureChild) captureChild->OnMouseLeave();
  flags.hovered = false;
  captureChild = nullptr;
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
  if (root == this)
    if (MWindowSystem* system = control_window::GetWindowSystem()) system->TrackMouseLeave(*this, true);
}

void MControl::EndHover() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (root == this)
    if (MWindowSystem* system = control_window::GetWindowSystem()) system->TrackMouseLeave(*this, false);
  if (MControlBase* child = hoverChild) {
    child->EndHover();
    hoverChild = nullptr;
  }
  flags.hovered = false;
  captureChild = nullptr;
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
  if (style && style->ProcessEvent(*this, event) != 0) return;
  OwnTurn(event);
}

MStdCursor MControl::GetCursor(int32_t x, int32_t y, MCursor*& custom) {
  MSynchronizationGuard guard(Lock(), kShared);
  if (root == this) {
    uint8_t zone = 0;
    HitTestBorder(zone, x, y);
    const bool horizontal = (zone & 3) != 0, vertical = (zone & 12) != 0;
    if (horizontal && vertical) return MStdCursor::Size;
    if (horizontal) return MStdCursor::ArrowLR;
    if (vertical) return MStdCursor::ArrowUD;
    return MStdCursor::Arrow;
  }
  if (flags.link) return MStdCursor::Link;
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
  if (!root->flags.laidOut) return;
  if (root == this) {
    UpdateWindowLayout();
  } else if (flags.visible) {
    Invalidate();
    UpdateStyleRecursive();
  }
}

void MControl::SetVisible(bool visible) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (flags.visible == visible) return;
  const bool wasShown = IsEffectivelyVisible();
  const MRect oldRect = GetRectInParent();
  flags.visible = visible;
  if (wasShown && !visible) NotifyHidden();
  if (auto* linked = dynamic_cast<MControl*>(linkedControl)) linked->SetVisible(visible);
  if (!root->flags.laidOut) return;
  if (!visible && HasFocus()) FocusNextControl();
  if (root == this) {
    Invalidate();
    return;
  }
  auto* parentControl = GetParent();
  if (!parentControl || !parentControl->IsEffectivelyVisible()) return;
  if (!flags.layoutPlaced && layout == nullptr) {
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
  if (!enabled && HasFocus()) FocusNextControl();
}

void MControl::SetCollapsed(bool collapsed) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (flags.collapsed == collapsed) return;
  const Point oldSize{GetCurrentWidth(), GetCurrentHeight()};
  flags.collapsed = collapsed;
  OnCollapsedChanged();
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
      parentControl->UpdateStyleRecursive();
      parentControl->Invalidate();
    }
    return;
  }
  Update();
  if (flags.windowCreated) {
    const Point newSize{GetCurrentWidth(), GetCurrentHeight()};
    control_window::SetWindowSize(*this, newSize);
    ExternalHook(oldSize, newSize);
  }
}

void MControl::ToggleCollapsed() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  SetCollapsed(!flags.collapsed);
}

void MControl::SetCaption(const MString& text, MCaptionType type) {
  MSynchronizationGuard guard(Lock(), kExclusive);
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
  helpFlags = flagsValue;
  Update();
}

void MControl::SetHelp(const MString& text) {
  MSynchronizationGuard guard(Lock(), kExclusive);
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
  controlType = button ? MControlType::Button : MControlType::NoBackground;
}

void MControl::SetClientControl(MControl* child) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControlBase::SetClientControl(child);
}

void MControl::AddOwnedObject(MObject* captionButton) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  ownedObjects.Add(captionButton);
}

void MControl::SetDefaultButton() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  flags.defaultButton = true;
  font = MStdFont::Bold;
  Invalidate();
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
    if (object != nullptr && dynamic_cast<MCaptionButtonInfo*>(object) == nullptr) continue;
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
  GetRootControl()->RefreshStyleRecursive();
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
  if (&other == this || collapseNext) return;
  collapseNext = other.collapseNext ? other.collapseNext : &other;
  other.collapseNext = this;
}

// --- tree ---------------------------------------------------------------------------------------

bool MControl::IsEffectivelyEnabled() {
  MSynchronizationGuard guard(Lock(), kShared);
  if (!flags.enabled) return false;
  for (MControlBase* c = this; c->parent; c = c->parent) {
    MControlBase* p = c->parent;
    if (!c->flags.exemptFromParentSwitch && !p->flags.childrenEnabled) return false;
    if (!p->flags.enabled) return false;
  }
  return true;
}

bool MControl::IsEffectivelyVisible() const noexcept {
  for (const MControlBase* c = this; c; c = c->parent)
    if (!c->flags.visible) return false;
  return GetCurrentWidth() > 0 && GetCurrentHeight() > 0;
}

bool MControl::DeleteChild(MControlBase* child) {
  MSynchronizationGuard guard(child->GetWindowLock(), kExclusive);
  bool focusedGone = false;
  if (auto* control = dynamic_cast<MControl*>(child)) {
    focusedGone = control->DeleteChildren(0);
    if (control->HasMouseCapture()) control->ReleaseMouse();
  }
  if (child->root->focusedControl == child) focusedGone = true;
  delete child;
  return focusedGone;
}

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
  last->nextInTraversal = this;
  previousInTraversal = last;
}

void MControl::UpdateHelpFlag() {
  if (!help.IsEmpty() || HasHelpPage()) return;
  if (!flags.container) {
    for (MObject* object : ownedObjects) {
      auto* button = dynamic_cast<MCaptionButtonInfo*>(object);
      if (button && button->IsCaptionButtonVisible() && !button->GetHelp().IsEmpty()) return;
    }
    for (MControlBase* child : children) {
      if (!child->flags.visible) continue;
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
    if (control && control->flags.visible) control->NotifyHidden();
  }
}

// --- focus, capture, painting -------------------------------------------------------------------

void MControl::ClearFocusPath() noexcept {
  for (MControlBase* c = root; c;) {
    MControlBase* next = c->focusedChild;
    c->focusedChild = nullptr;
    c = next;
  }
}

bool MControl::HasFocus() const noexcept {
  for (const MControlBase* c = root->focusedControl; c; c = c->parent)
    if (c == this) return true;
  return false;
}

bool MControl::CanTakeFocus() {
  MSynchronizationGuard guard(Lock(), kShared);
  if (root == this || !flags.tabstop || !flags.acceptsInput || !IsEffectivelyEnabled()) return false;
  if (IsEffectivelyVisible()) return true;
  // A window being built assigns its focus before it is shown.
  return !control_window::IsWindowVisible(*root);
}

namespace {

MControl* FindFocusable(MControl& start, bool forward) {
  MSynchronizationGuard guard(start.GetWindowLock(), MERWLock::kShared);
  for (MControlBase* c = forward ? start.nextInTraversal : start.previousInTraversal; c;
       c = forward ? c->nextInTraversal : c->previousInTraversal) {
    if (c == &start) return &start;
    auto* control = dynamic_cast<MControl*>(c);
    if (control && control->CanTakeFocus()) return control;
  }
  return nullptr;
}

}  // namespace

MControl* MControl::FindNextFocusable() { return FindFocusable(*this, true); }

MControl* MControl::FindPreviousFocusable() { return FindFocusable(*this, false); }

bool MControl::SetFocus() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (root == this) ActivateWindow();
  MControlBase* old = root->focusedControl;
  if (old == this || !CanTakeFocus()) return false;
  ClearFocusPath();
  root->focusedControl = this;
  focusedChild = nullptr;
  for (MControlBase* c = this; c->parent; c = c->parent) c->parent->focusedChild = c;
  MInputEvent event;
  if (old) {
    event.type = kInputFocusLost;
    old->DispatchEvent(event);
  }
  event.type = kInputFocusGained;
  return DispatchEvent(event);
}

namespace {

void MoveFocus(MControl& from, bool forward) {
  MSynchronizationGuard guard(from.GetWindowLock(), MERWLock::kExclusive);
  if (!from.nextInTraversal) from.GetRootControl()->RebuildTraversalList();
  MControl* next = forward ? from.FindNextFocusable() : from.FindPreviousFocusable();
  if (next && (next != &from || from.CanTakeFocus())) {
    next->SetFocus();
    return;
  }
  // Nobody can take it: nobody has it.
  MControlBase* root = from.root;
  if (MControlBase* old = root->focusedControl; old && from.HasFocus()) {
    for (MControlBase* c = root; c;) {
      MControlBase* below = c->focusedChild;
      c->focusedChild = nullptr;
      c = below;
    }
    root->focusedControl = nullptr;
    MInputEvent event;
    event.type = kInputFocusLost;
    old->DispatchEvent(event);
  }
}

}  // namespace

void MControl::FocusNextControl() { MoveFocus(*this, true); }

void MControl::FocusPreviousControl() { MoveFocus(*this, false); }

void MControl::NotifyHiddenRecursive() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  NotifyHidden();
}

// --- capture ------------------------------------------------------------------------------------

namespace {

void SetSystemCapture(MControlBase& root, bool on) {
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->SetMouseCapture(&root, on);
}

}  // namespace

void MControl::CaptureMouse() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  captureChild = nullptr;
  if (parent) {
    SetCaptureChild(*parent, this);
  } else {
    SetSystemCapture(*this, true);
  }
}

void MControl::SetCaptureChild(MControlBase& parentControl, MControlBase* child) {
  MSynchronizationGuard guard(parentControl.GetWindowLock(), kExclusive);
  for (MControlBase *p = &parentControl, *c = child; p; c = p, p = p->parent) {
    p->captureChild = c;
    if (p->hoverChild != c) {
      if (p->hoverChild) p->hoverChild->EndHover();
      p->hoverChild = c;
    }
    if (!p->parent) SetSystemCapture(*p, true);
  }
}

void MControl::ReleaseMouse() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (parent) {
    ClearCaptureChain(*parent);
  } else {
    SetSystemCapture(*this, false);
  }
}

void MControl::ClearCaptureChain(MControlBase& control) {
  MSynchronizationGuard guard(control.GetWindowLock(), kExclusive);
  for (MControlBase* p = &control; p; p = p->parent) {
    p->captureChild = nullptr;
    if (!p->parent) SetSystemCapture(*p, false);
  }
}

bool MControl::HasMouseCapture() const noexcept {
  MSynchronizationGuard guard(Lock(), kShared);
  return parent && parent->captureChild == this && !captureChild;
}

// --- input routing ------------------------------------------------------------------------------

bool MControl::SendEvent(const MInputEvent& event) { return DispatchEvent(event); }

namespace {

bool IsMouse(uint32_t type) { return type <= kInputMouseLeave; }
bool IsKey(uint32_t type) { return type >= kInputKeyDown && type <= kInputCharacter; }

}  // namespace

bool MControl::DispatchEvent(const MInputEvent& event) {
  MStyle* style = GetStyle();
  const uint32_t type = event.type;
  if (IsMouse(type)) {
    MControl* child = GetChildAt(event.x, event.y);
    const bool eligible = child && child->IsEffectivelyEnabled() && child->flags.acceptsInput;
    if (type <= kInputWheel) UpdateHover(event.x, event.y, child);
    if (style && style->ProcessEvent(*this, event) != 0) return true;
    if (PreHandleEvent(child, event)) return FinishEvent(event, false);
    MControlBase* capture = nullptr;
    {
      MSynchronizationGuard guard(Lock(), kShared);
      capture = captureChild;
    }
    if (capture) return capture->DispatchEvent(event) || FinishEvent(event, false);
    bool toChild = false;
    if (eligible && child->IsEffectivelyVisible() && !HasMouseCapture()) {
      toChild = true;
      if (child->DispatchEvent(event)) return true;
    }
    bool handled = false;
    const bool own = (type != kInputLeftUp || flags.leftPressed) && (type != kInputRightUp || flags.rightPressed) &&
                     (type != kInputMiddleUp || flags.middlePressed);
    if (own) handled = OwnTurn(event);
    if (!toChild) UpdateCursor(event.x - windowPosition.x, event.y - windowPosition.y);
    return handled || FinishEvent(event, false);
  }
  if (IsKey(type)) {
    if (style && style->ProcessEvent(*this, event) != 0) return true;
    MControlBase* child = nullptr;
    {
      MSynchronizationGuard guard(Lock(), kShared);
      child = focusedChild;
    }
    if (PreHandleEvent(dynamic_cast<MControl*>(child), event)) return true;
    if (root->focusedControl && child) return child->DispatchEvent(event) || FinishEvent(event, false);
    return OwnTurn(event) || FinishEvent(event, false);
  }
  if (style && style->ProcessEvent(*this, event) != 0) return true;
  return OwnTurn(event) || FinishEvent(event, false);
}

bool MControl::OwnTurn(const MInputEvent& event) {
  PreProcessEvent(event);
  const bool handled = HandleEvent(event);
  return PostProcessEvent(event, handled);
}

bool MControl::FinishEvent(const MInputEvent& event, bool handled) {
  const uint32_t type = event.type;
  if (type == kInputKeyDown) {
    MOnKeyboardShortcutParams params;
    params.source = this;
    params.keyCode = event.key;
    params.modifiers = event.modifiers;
    params.x = event.x;
    params.y = event.y;
    params.kind = 0;
    handled = PostIfMatching(keyboardShortcuts, &GetGlobalEventProcessor(), params);
  } else if (type == kInputKeyUp) {
    handled = MatchesWithButtons(keyboardShortcuts, event.key, event.modifiers);
  }
  if (root == this) {
    if (!handled) {
      MList<MControlBase*> list;
      {
        MSynchronizationGuard guard(Lock(), kShared);
        list = rootControls;
      }
      for (MControlBase* each : list) {
        auto* control = dynamic_cast<MControl*>(each);
        if (control && control->HandleInput(event)) {
          handled = true;
          break;
        }
      }
    }
    if (flags.f1Help && type == kInputKeyDown && event.key == kKeyF1) {
      MControl* deepest = GetDeepestChildAt(event.x, event.y);
      deepest->ShowHelp(deepest);
    }
  }
  if (!flags.exemptFromParentSwitch && root->flags.moveByCaption && type <= kInputMiddleDown) return true;
  return handled;
}

namespace {

bool OverInner(const MControl& control, const MInputEvent& event) {
  return control.innerRect.Contains(event.x - control.windowPosition.x, event.y - control.windowPosition.y);
}

void PostClick(MControl::ClickEvent& click, MControl& control, const MInputEvent& event) {
  if (!OverInner(control, event)) return;
  click.Post(MOnClickParams{nullptr, &control, event.x, event.y});
}

}  // namespace

void MControl::PreProcessEvent(const MInputEvent& event) {
  const bool hoverRepaint = flags.hoverLook && !flags.passive;
  switch (event.type) {
    case kInputLeftDown:
    case kInputRightDown:
    case kInputMiddleDown: {
      MSynchronizationGuard guard(Lock(), kExclusive);
      SetFocus();
      if (event.type == kInputLeftDown && flags.link) PostClick(pressed, *this, event);
      if (event.type != kInputLeftDown || !flags.noCaptureOnPress) CaptureMouse();
      (event.type == kInputLeftDown    ? flags.leftPressed
       : event.type == kInputRightDown ? flags.rightPressed
                                       : flags.middlePressed) = true;
      if (hoverRepaint) Invalidate();
      return;
    }
    case kInputLeftDoubleClick:
    case kInputRightDoubleClick:
    case kInputMiddleDoubleClick: {
      MSynchronizationGuard guard(Lock(), kExclusive);
      CaptureMouse();
      (event.type == kInputLeftDoubleClick    ? flags.leftPressed
       : event.type == kInputRightDoubleClick ? flags.rightPressed
                                              : flags.middlePressed) = true;
      if (hoverRepaint) Invalidate();
      return;
    }
    case kInputMouseEnter: {
      MSynchronizationGuard guard(Lock(), kShared);
      if (hoverRepaint) Invalidate();
      return;
    }
    case kInputFocusGained: {
      MSynchronizationGuard guard(Lock(), kShared);
      if (!flags.passive) Invalidate();
      return;
    }
    case kInputFocusLost: {
      MSynchronizationGuard guard(Lock(), kExclusive);
      if (!flags.passive) Invalidate();
      return;
    }
    case kInputSystemFocus: {
      MSynchronizationGuard guard(Lock(), kExclusive);
      flags.systemFocus = event.on;
      // The window procedure reads the same state as the window-active flag
      // to let mouse input into the window.
      flags.windowActive = event.on;
      if (event.on) UpdateCursorFromMouse();
      return;
    }
    default:
      return;
  }
}

bool MControl::PostProcessEvent(const MInputEvent& event, bool handled) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  const bool hoverRepaint = flags.hoverLook && !flags.passive;
  switch (event.type) {
    case kInputLeftUp:
    case kInputRightUp:
    case kInputMiddleUp:
      (event.type == kInputLeftUp    ? flags.leftPressed
       : event.type == kInputRightUp ? flags.rightPressed
                                     : flags.middlePressed) = false;
      ReleaseMouse();
      if (hoverRepaint) Invalidate();
      PostClick(event.type == kInputLeftUp    ? clicked
                : event.type == kInputRightUp ? rightClicked
                                              : middleClicked,
                *this, event);
      break;
    case kInputLeftDoubleClick:
      PostClick(doubleClicked, *this, event);
      break;
    case kInputRightDoubleClick:
      PostClick(rightDoubleClicked, *this, event);
      break;
    case kInputMiddleDoubleClick:
      PostClick(middleDoubleClicked, *this, event);
      break;
    case kInputMouseLeave:
      flags.leftPressed = flags.rightPressed = flags.middlePressed = false;
      if (hoverRepaint) Invalidate();
      break;
    default:
      break;
  }
  return handled;
}

MControl* MControl::GetChildAt(int32_t x, int32_t y) {
  MSynchronizationGuard guard(Lock(), kShared);
  MStyle* style = GetStyle();
  for (MControlBase* child : children) {
    if (!child->flags.visible) continue;
    const int32_t cx = x - child->windowPosition.x, cy = y - child->windowPosition.y;
    const bool hit = style ? style->HitTest(*child, cx, cy) : child->visibleRect.Contains(cx, cy);
    if (hit)
      if (auto* control = dynamic_cast<MControl*>(child)) return control;
  }
  return nullptr;
}

MControl* MControl::GetDeepestChildAt(int32_t x, int32_t y) {
  MControl* found = this;
  while (MControl* child = found->GetChildAt(x, y)) found = child;
  return found;
}

bool MControl::HitTest(int32_t x, int32_t y) {
  MSynchronizationGuard guard(Lock(), kShared);
  const int32_t cx = x - windowPosition.x, cy = y - windowPosition.y;
  MStyle* style = GetStyle();
  return style ? style->HitTest(*this, cx, cy) : visibleRect.Contains(cx, cy);
}

void MControl::UpdateHover(int32_t x, int32_t y, MControl* child) {
  if (captureChild || flags.mouseTracking || HasMouseCapture()) return;
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (!child) child = GetChildAt(x, y);
  SetHoverChild(child);
  uint32_t kind = 0;
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->GetKind(kind);
  if ((kind & 1) != 0) {
    if (!flags.hovered) OnMouseEnter();
    return;
  }
  const bool hit = HitTest(x, y);
  if (hit && !flags.hovered) {
    OnMouseEnter();
  } else if (!hit && flags.hovered) {
    OnMouseLeave();
  }
}

void MControl::SetHoverChild(MControlBase* child) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (child == hoverChild) return;
  if (MControlBase* old = hoverChild) old->EndHover();
  hoverChild = child;
}

// --- cursor -------------------------------------------------------------------------------------

void MControl::UpdateCursor(int32_t x, int32_t y) {
  MSynchronizationGuard guard(Lock(), kShared);
  MWindows* context = MWindows::GetInstance();
  MWindowSystem* system = context ? context->GetWindowSystem() : nullptr;
  MStyle* style = GetStyle();
  if (!system || !style) return;
  MCursor* cursor = nullptr;
  if (const int32_t forced = context->GetForcedCursor(); forced >= 0) {
    cursor = style->GetCursor(static_cast<MStdCursor>(forced));
  } else if (root->flags.systemFocus) {
    const MStdCursor standard = GetCursor(x, y, cursor);
    if (!cursor) cursor = style->GetCursor(standard);
  } else {
    cursor = style->GetCursor(MStdCursor::Arrow);
  }
  if (cursor) system->SetCursor(this, *cursor);
}

void MControl::UpdateCursorFromMouse() {
  MControl& top = *GetRootControl();
  MSynchronizationGuard guard(Lock(), kShared);
  Point at;
  top.GetCursorPosition(at);
  if (!top.HitTest(at.x, at.y)) return;
  MControl* deepest = top.GetDeepestChildAt(at.x, at.y);
  deepest->UpdateCursor(at.x - deepest->windowPosition.x, at.y - deepest->windowPosition.y);
}

MControl::Point& MControl::GetCursorPosition(Point& point) {
  MSynchronizationGuard guard(Lock(), kShared);
  point = {0, 0};
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->GetCursorClientPos(*root, point);
  return point;
}

MControl::Point& MControl::GetMousePosition(Point& point) {
  MSynchronizationGuard guard(Lock(), kShared);
  GetCursorPosition(point);
  point.x -= windowPosition.x;
  point.y -= windowPosition.y;
  return point;
}

bool MControl::SetCursorPosition(Point point) {
  MSynchronizationGuard guard(Lock(), kShared);
  if (TabletModeQuery query = tabletModeQuery.load(std::memory_order_acquire); query && query()) return false;
  MWindowSystem* system = control_window::GetWindowSystem();
  return system && system->SetCursorPos(*root, {point.x + windowPosition.x, point.y + windowPosition.y});
}

MControl::Point MControl::GetScreenPosition() {
  MSynchronizationGuard guard(Lock(), kShared);
  Point screen, client;
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->GetCursorScreenPos(screen);
  GetCursorPosition(client);
  return {screen.x - client.x + windowPosition.x, screen.y - client.y + windowPosition.y};
}

void RestoreCursorOverride(int32_t saved) {
  MWindows* context = MWindows::GetInstance();
  if (!context) return;
  context->SetForcedCursor(saved);
  MWindowSystem* system = context->GetWindowSystem();
  if (!system) return;
  if (auto* control = dynamic_cast<MControl*>(system->GetForegroundControl())) control->UpdateCursorFromMouse();
}

// --- keyboard shortcuts -------------------------------------------------------------------------

bool PostIfMatching(MOnKeyboardShortcut& shortcuts, MEventProcessor* processor,
                    const MOnKeyboardShortcutParams& params) {
  // Posting asks the table for a match (button bits removed) under the
  // global event lock and queues the record once.
  return shortcuts.Post(processor, params);
}

bool MatchesWithButtons(MOnKeyboardShortcut& shortcuts, uint32_t key, uint32_t modifiers) {
  return shortcuts.AnyHandler([key, modifiers](const MKeyboardShortcut& entry) {
    if (entry.kind != 0 || entry.keyCode != key) return false;
    const uint32_t held = modifiers & 0xFF;
    if (entry.modifiersAtLeast != 0) return (held & entry.modifiers) == entry.modifiers;
    return held == entry.modifiers;
  });
}

// --- painting -----------------------------------------------------------------------------------

bool MControl::IsPaintable() const noexcept { return root->flags.laidOut && IsEffectivelyVisible(); }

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
  rect = MRect::Intersect(rect, visibleRect);
  if (!InvalidateInRenderer(rect)) return;
  InvalidateInWindow(*this, rect);
}

void MControl::UpdateWindowNow() {
  MSynchronizationGuard guard(Lock(), kShared);
  if (!root->flags.laidOut) return;
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->UpdateWindow(*root);
}

// --- geometry and sizing -------------------------------------------------------------------------

void MControl::UpdateClientRect() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (MStyle* style = GetStyle()) style->GetClientRects(*this, innerRect, clientRect);
  AdjustContentSize(innerRect, clientRect);
  contentRect = clientRect;
}

void MControl::ArrangeClientArea() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  UpdateClientRect();
  UpdateAbsolutePosition();
  MStyle* style = GetStyle();
  if (style) {
    for (MControlBase* child : children) {
      if (!child->flags.collapsed) continue;
      int32_t w = 0, h = 0;
      style->GetCollapsedSize(*child, w, h);
      child->collapsedSize = {w, h};
    }
  }
  MRect rest = clientRect;
  for (int32_t i = 0; i < layouts.GetCount(); ++i) rest = MLayout::LayoutAt(*this, i)->Arrange(*this, rest);
  clientRect = rest;
  innerRect = MRect::Intersect(innerRect, clientRect);
  if (clientControl) MLayout::PlaceInCell(*clientControl, clientRect);
}

void MControl::SetSize(Point newSize) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (newSize == size) return;
  const Point oldSize = size;
  size = newSize;
  if (root == this) {
    if (flags.laidOut) Update();
    if (flags.windowCreated) {
      control_window::SetWindowSize(*this, {GetCurrentWidth(), GetCurrentHeight()});
      ExternalHook(oldSize, newSize);
    }
    return;
  }
  if (!root->flags.laidOut) return;
  MControl* parentControl = GetParent();
  if (flags.layoutPlaced && parentControl) {
    parentControl->UpdateStyleRecursive();
    parentControl->Invalidate();
  } else {
    Invalidate();
  }
}

void MControl::ResetSizeFromStyle() {
  int32_t w = 0, h = 0;
  if (MStyle* style = GetStyle()) style->GetDefaultSize(*this, w, h);
  size = {w, h};
  minimalSize = {0, 0};
}

MControl::Point MControl::ComputeNeededSize(bool minimal) {
  MStyle* style = GetStyle();
  MLayout::Accumulators sums;
  for (int32_t i = 0; i < layouts.GetCount(); ++i) {
    MLayout* each = MLayout::LayoutAt(*this, i);
    if (!minimal) {
      each->ComputeCurrentSize(*this, sums);
    } else if (flags.layoutMinimalSizes) {
      each->ComputeMinimalSize(*this, sums);
    }
  }
  int32_t minW = sums.innerWidth, minH = sums.innerHeight;
  int32_t extraW = sums.usedWidth, extraH = sums.usedHeight;
  if (minimalClientSize.x != 0) minW = std::max(minW, style ? style->ScaleX(minimalClientSize.x) : minimalClientSize.x);
  if (minimalClientSize.y != 0) minH = std::max(minH, style ? style->ScaleY(minimalClientSize.y) : minimalClientSize.y);

  bool counted = false;
  if (clientControl && clientControl->flags.visible) {
    counted = true;
    MControlBase& client = *clientControl;
    if (!client.flags.plastic) {
      minW = std::max(minW, minimal ? client.minimalSize.x : client.GetCurrentWidth());
      minH = std::max(minH, minimal ? client.minimalSize.y : client.GetCurrentHeight());
    } else {
      // A keeps the height and asks for the width, B keeps the width and
      // asks for the height; the smaller growth wins, B on a tie.
      const int32_t hA = std::max(client.minimalSize.y, minH);
      const int32_t wA = std::max(client.GetPlasticCrossSize(1, hA), minW);
      const int32_t wB = std::max(client.minimalSize.x, minW);
      const int32_t hB = std::max(client.GetPlasticCrossSize(0, wB), minH);
      const int64_t growthA = int64_t(std::max(wA - minW, 0)) + std::max(hA - minH, 0);
      const int64_t growthB = int64_t(std::max(wB - minW, 0)) + std::max(hB - minH, 0);
      if (growthA < growthB) {
        minW = wA;
        minH = hA;
      } else {
        minW = wB;
        minH = hB;
      }
    }
    minW += 2 * client.layoutBorder.x;
    minH += 2 * client.layoutBorder.y;
  }
  if (flags.childrenExtendMinimalSize) {
    for (MControlBase* child : children) {
      if (!child->flags.visible || child->flags.layoutPlaced || child->flags.overlaycontrol) continue;
      counted = true;
      minW = std::max(minW, child->position.x + child->GetCurrentWidth());
      minH = std::max(minH, child->position.y + child->GetCurrentHeight());
    }
  }
  if (flags.plasticadaptsize) {
    FitPlasticSize(minW, minH);
  } else {
    int32_t w = 0, h = 0;
    if (minimal) {
      GetContentSize(w, h);
    } else {
      GetSize(w, h);
    }
    minW = std::max(minW, w);
    minH = std::max(minH, h);
  }
  if (!counted) {
    extraW -= sums.trailLeft + sums.trailRight;
    extraH -= sums.trailTop + sums.trailBottom;
  }
  int32_t totalW = extraW + minW, totalH = extraH + minH;
  if (!style) return {totalW, totalH};
  int32_t styleW = 0, styleH = 0;
  style->GetMinimalSize(*this, styleW, styleH);
  totalW = std::max(totalW, styleW);
  totalH = std::max(totalH, styleH);
  Point outer;
  style->ComputeOuterSize(*this, totalW, totalH, outer.x, outer.y, MStyle::kInnerFrame);
  return outer;
}

void MControl::DetectMinimalSize() {
  for (MControlBase* child : children)
    if (auto* control = dynamic_cast<MControl*>(child)) control->DetectMinimalSize();
  Point needed = ComputeNeededSize(true);
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (flags.autodetectminimalsize) {
    if (flags.keepMinimalSize) {
      needed = minimalSize;
    } else {
      minimalSize = needed;
    }
  }
  if (flags.minimalSizeAsLayoutRatio) layoutRatio = minimalSize;
  if (!flags.growToMinimalSize || flags.overlaycontrol) return;
  Point grown = flags.fitToMinimalSize ? needed : Point{std::max(needed.x, size.x), std::max(needed.y, size.y)};
  if (root == this && !flags.rootKeepsSize) {
    const uint8_t directions = GetPlasticDirections();
    if ((directions & 1) == 0) grown.x = needed.x;
    if ((directions & 2) == 0) grown.y = needed.y;
  }
  SetSize(grown);
}

namespace {

// Restores the plastic flag however the fitting ends.
class PlasticScope {
 public:
  explicit PlasticScope(MControlBase& control) noexcept : control_(control), was_(control.flags.plastic) {
    control.flags.plastic = true;
  }
  ~PlasticScope() { control_.flags.plastic = was_; }
  PlasticScope(const PlasticScope&) = delete;
  PlasticScope& operator=(const PlasticScope&) = delete;

 private:
  MControlBase& control_;
  bool was_;
};

int32_t RoundHalfUp(double value) {
  const double rounded = std::floor(value + 0.5);
  if (!(rounded > double(INT32_MIN))) return INT32_MIN;
  if (rounded >= double(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(rounded);
}

}  // namespace

void MControl::FitPlasticSize(int32_t& width, int32_t& height) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  PlasticScope plastic(*this);
  int32_t w0 = 0, h0 = 0;
  GetContentSize(w0, h0);
  h0 = ComputePlasticSize(0, w0);
  MRect area;
  GetRootMonitorWorkArea(area);
  const int32_t areaW = area.IsEmpty() ? 0 : area.right - area.left + 1;
  // A headless monitor list has no height: 1 keeps the ratio finite.
  const int32_t areaH = area.IsEmpty() ? 1 : std::max(area.bottom - area.top + 1, 1);
  const double ratio = double(areaW) / double(areaH) * double(aspectFactor);
  MStyle* style = GetStyle();
  const int32_t innerW = style ? style->SubtractFrameSize(*this, false, areaW) : areaW;
  int32_t h1 = ComputePlasticSize(0, innerW);
  int32_t w1 = ComputePlasticSize(1, h1);
  for (int round = 0; round < 4; ++round) {
    const int32_t n = RoundHalfUp(h0 * ratio + h1 * ratio);
    int32_t hm = ComputePlasticSize(0, n / 2);
    int32_t wm = ComputePlasticSize(1, hm);
    if (wm == w0 || wm == w1) {
      hm = ComputePlasticSize(0, int32_t((int64_t(w0) + w1) / 2));
      wm = ComputePlasticSize(1, hm);
    }
    double e0 = h0 * ratio / std::max(w0, 1);
    double e1 = h1 * ratio / std::max(w1, 1);
    if (e0 < 1) e0 = e0 > 0 ? 1 / e0 : HUGE_VAL;
    if (e1 < 1) e1 = e1 > 0 ? 1 / e1 : HUGE_VAL;
    if (e1 < e0) {
      w0 = wm;
      h0 = hm;
    } else {
      w1 = wm;
      h1 = hm;
    }
  }
  width = std::max(width, w1);
  height = std::max(height, h1);
}

MRect& MControl::GetMonitorWorkArea(MRect& area, const MControlBase* control) {
  area = MRect::Empty();
  MWindowSystem* system = control_window::GetWindowSystem();
  if (system == nullptr) return area;
  if (control == nullptr) return system->GetMonitorWorkArea(area, nullptr);
  const MRect r = control->GetRectInParent();
  const MWindowSystem::Point centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  return system->GetMonitorWorkArea(area, &centre);
}

MRect& MControl::GetRootMonitorWorkArea(MRect& area) { return GetMonitorWorkArea(area, root); }

// --- handlers -----------------------------------------------------------------------------------

void MControl::CloseByButton(MOnClickParams&) {
  if (RequestClose()) Cancel();
}

void MControl::ToggleCollapsedHandler(MOnClickParams&) { ToggleCollapsed(); }

void MControl::OnEnableChildrenEvent(MOnEnableChildrenParams& params) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    flags.childrenEnabled = params.enabled;
    Update();
  }
  enableChildren.Relay(params);
}

// --- the invalidator's view ---------------------------------------------------------------------

MControlInvalidator::Control::Size MControl::GetInvalidatorSize() const noexcept { return {size.x, size.y}; }

bool MControl::IsInvalidatorZoomed() const noexcept { return flags.zoomed; }

MControlInvalidator::Control::Size MControl::GetInvalidatorZoomedSize() const noexcept {
  return {zoomedSize.x, zoomedSize.y};
}

void MControl::InvalidateDirtyRect(const MControlInvalidator::Rect& rect) {
  MRect area{rect.left, rect.top, rect.right, rect.bottom};
  InvalidateRect(area);
}

// --- lists --------------------------------------------------------------------------------------

void SetControlsEnabled(const MList<MControl*>& controls, bool enabled) {
  for (MControl* control : controls) control->SetEnabled(enabled);
}

void RefreshControlList(const MList<MControl*>& controls) {
  for (MControl* control : controls) control->Refresh();
}

// --- default input handling ---------------------------------------------------------------------

namespace {

constexpr uint32_t kShift = 64;

bool IsArrow(uint32_t key) { return key >= kKeyLeft && key <= kKeyDown; }

// A window inside a host's window (a plug-in's editor) is the host's to
// close: Escape passes on, whatever the flag says.
bool ClosesOnEscape(const MControl& root) { return root.flags.closeonescape && !root.flags.attachedToHost; }

}  // namespace

bool MControl::PreHandleEvent(MControl*, const MInputEvent& event) {
  switch (event.type) {
    case kInputLeftUp:
      if (root != this || !EndWindowDrag(event.x, event.y)) return false;
      HandleEvent(event);
      return true;
    case kInputMove:
      if (root != this || !TrackWindowDrag(event.x, event.y)) return false;
      HandleEvent(event);
      return true;
    case kInputKeyDown:
    case kInputKeyUp:
      // The shortcuts are the final stage's, where the focused control has
      // seen its keys first.
      UpdateCursorFromMouse();
      return false;
    default:
      return false;
  }
}

bool MControl::HandleInput(const MInputEvent& event) {
  MSynchronizationGuard guard(Lock(), kShared);
  if (root != this || event.type != kInputLeftDown) return false;
  const int32_t x = event.x - windowPosition.x, y = event.y - windowPosition.y;
  if (!flags.collapsed && !backgroundBitmap && (flags.resizableX || flags.resizableY)) {
    uint8_t zone = 0;
    if (HitTestBorder(zone, x, y) != 0) {
      ClearCaptureChain(*this);
      BeginResize(event.x, event.y, zone);
      return true;
    }
  }
  if (!CanDragWindow()) return false;
  if (flags.moveByCaption && !IsInCaption(x, y)) return false;
  ClearCaptureChain(*this);
  BeginMove(event.x, event.y);
  return true;
}

bool MControl::HandleEvent(const MInputEvent& event) {
  MSynchronizationGuard guard(Lock(), kShared);
  MControl& top = *GetRootControl();
  switch (event.type) {
    case kInputKeyDown:
      if (event.key == kKeyTab) {
        if ((event.modifiers & kShift) != 0) {
          FocusPreviousControl();
        } else {
          FocusNextControl();
        }
        return true;
      }
      if (event.key == kKeyEscape) {
        if (!ClosesOnEscape(top)) return false;
        if (top.RequestClose()) top.Cancel();
        return true;
      }
      if (event.key == kKeyLeft || event.key == kKeyUp) {
        FocusPreviousControl();
        return true;
      }
      if (event.key == kKeyRight || event.key == kKeyDown) {
        FocusNextControl();
        return true;
      }
      return false;
    case kInputKeyUp:
      return event.key == kKeyTab || IsArrow(event.key) || (event.key == kKeyEscape && ClosesOnEscape(top));
    case kInputSystemFocus:
      if (!event.on && root == this) {
        MSynchronizationGuard exclusive(Lock(), kExclusive);
        if (coreFlags.closeWhenDeactivated && coreFlags.window && !HasOpenOwnedWindow()) CloseWithResult(kResultCancel);
      }
      return false;
    default:
      return false;
  }
}

bool MControl::RequestClose() {
  if (!coreFlags.askBeforeClosing) return true;
  MControlDialogs* dialogs = GetControlDialogs();
  // Nothing to ask with: the close goes ahead, as it would without the flag.
  if (!dialogs) return true;
  return dialogs->AskYesNo(this, MString(), TranslateText(MString("Are you sure you want to close the application?")));
}

void MControl::ShowHelp(MControl* control) {
  if (root != this) {
    GetRootControl()->ShowHelp(control);
    return;
  }
  if (MControlDialogs* dialogs = GetControlDialogs()) dialogs->ShowHelpWindow(control ? *control : *this);
}

namespace {

const char* const kMAlignmentNames[] = {
    "center,center", "left,center", "right,center",  "yyy",         "center,top",   "left,top",
    "right,top",     "xxx",         "center,bottom", "left,bottom", "right,bottom",
};

constexpr MEnumTable kMAlignmentTable = {.names = kMAlignmentNames,
                                         .nameCount = 11,
                                         .count = 11,
                                         .emptyValue = 0,
                                         .missValue = 0,
                                         .missError = "Invalid MAlignment identifier to parse ({0})."};

uint32_t gMAlignmentStorage[2 * 11];
constinit MEnumNameHash gMAlignmentNames(kMAlignmentTable, gMAlignmentStorage);

}  // namespace

const MEnumNameHash& MEnumDeclaration<MAlignment>::Names() noexcept { return gMAlignmentNames; }
