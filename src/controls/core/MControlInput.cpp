// MControl's focus, mouse capture, input routing, cursor and keyboard
// shortcuts, and its default handling of input.

#include "controls/content/MControlContent.h"
#include "controls/core/MControl.h"
#include "controls/core/MControlDialogs.h"
#include "controls/core/MControlWindowBridge.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/base/MStyle.h"
#include "graphics/base/MVirtualKeys.h"
#include "windowing/MWindowSystem.h"
#include "windowing/MWindows.h"

namespace {

// What F1 over a control describes: a label without help of its own stands
// for the control it labels (the sibling that names it as linked control).
MControl* HelpSubject(MControl* control) {
  // Only an MStatic with no help text goes on to the sibling search; null comes back as null.
  if (control == nullptr || !control->help.IsEmpty() || dynamic_cast<MStatic*>(control) == nullptr) return control;
  MControl* parent = control->GetParent();
  if (parent == nullptr) return control;
  for (int32_t i = 0; i < parent->children.GetCount(); ++i) {
    MControl* sibling = parent->GetChild(i);
    // The first sibling in child order wins; with no match the label stands for itself.
    if (sibling != control && sibling->linkedControl == control) return sibling;
  }
  return control;
}

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

}  // namespace

// --- focus, capture, painting -------------------------------------------------------------------

void MControl::ClearFocusPath() noexcept {
  // The next link is read before the current one is cleared, or the rest of the path would be
  // lost. No lock is taken here, and root->focusedControl is left for the caller to set.
  for (MControlBase* c = root; c;) {
    MControlBase* next = c->focusedChild;
    c->focusedChild = nullptr;
    c = next;
  }
}

// Walks up from the focused control, so every ancestor of it reports focus as well, not just the
// control itself.
bool MControl::HasFocus() const noexcept {
  for (const MControlBase* c = root->focusedControl; c; c = c->parent)
    if (c == this) return true;
  return false;
}

// The root is turned down whatever its flags say; other controls need tabstop, acceptsInput and an
// enabled state, with visibility asked last.
bool MControl::CanTakeFocus() {
  MSynchronizationGuard guard(Lock(), kShared);
  if (root == this || !flags.tabstop || !flags.acceptsInput || !IsEffectivelyEnabled()) return false;
  if (IsEffectivelyVisible()) return true;
  // A window being built assigns its focus before it is shown.
  return !control_window::IsWindowVisible(*root);
}

namespace {

// Follows the traversal links in one direction until a control can take the focus. Null means the
// chain ended without one, which includes a start control that has no link yet.
MControl* FindFocusable(MControl& start, bool forward) {
  MSynchronizationGuard guard(start.GetWindowLock(), MERWLock::kShared);
  for (MControlBase* c = forward ? start.nextInTraversal : start.previousInTraversal; c;
       c = forward ? c->nextInTraversal : c->previousInTraversal) {
    // Coming back to the start ends the walk on a circular list. The start is returned without
    // asking CanTakeFocus, so the caller has to check it, as MoveFocus does.
    if (c == &start) return &start;
    auto* control = dynamic_cast<MControl*>(c);
    if (control && control->CanTakeFocus()) return control;
  }
  return nullptr;
}

}  // namespace

MControl* MControl::FindNextFocusable() { return FindFocusable(*this, true); }

MControl* MControl::FindPreviousFocusable() { return FindFocusable(*this, false); }

// Moves the focus here and rewrites the focusedChild links that key events follow down from the
// root. Returns false when this control already has the focus or cannot take it. Otherwise the
// result is whether the gained event was handled, so false does not prove that the focus stayed
// where it was.
bool MControl::SetFocus() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // For the root this call only activates the window: CanTakeFocus refuses the root, so nothing
  // below changes the focus.
  if (root == this) ActivateWindow();
  MControlBase* old = root->focusedControl;
  if (old == this || !CanTakeFocus()) return false;
  // The old path goes first, since the new one may branch off higher up and would leave stale
  // links on the old branch. All links are in place before either event is sent, so the handlers
  // of both controls already see the new focus.
  ClearFocusPath();
  root->focusedControl = this;
  focusedChild = nullptr;
  // Written from the bottom up: each parent points to its child on the path, which lets
  // DispatchEvent find the way down again.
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
  // A missing next link is taken to mean that the traversal list has to be built before it can be
  // searched.
  if (!from.nextInTraversal) from.GetRootControl()->RebuildTraversalList();
  MControl* next = forward ? from.FindNextFocusable() : from.FindPreviousFocusable();
  // The search may hand back the start itself unchecked, so that case is tested here before the
  // focus is set.
  if (next && (next != &from || from.CanTakeFocus())) {
    next->SetFocus();
    return;
  }
  // Nobody can take it: nobody has it.
  MControlBase* root = from.root;
  // The focus is dropped only if it lies on this control or below it; a focus elsewhere in the
  // window stays. The old control is remembered so that it can be told after the links are
  // cleared.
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

// Clearing captureChild first makes this control the end of the capture chain, which
// HasMouseCapture depends on. A control without a parent has no chain to set and asks the window
// system directly.
void MControl::CaptureMouse() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  captureChild = nullptr;
  if (parent) {
    SetCaptureChild(*parent, this);
  } else {
    SetSystemCapture(*this, true);
  }
}

// Marks the whole way from the root to the capturing control. For a button B in a panel P in a
// window W, P.captureChild becomes B, W.captureChild becomes P, and the system capture is then
// taken for W, the one without a parent.
void MControl::SetCaptureChild(MControlBase& parentControl, MControlBase* child) {
  MSynchronizationGuard guard(parentControl.GetWindowLock(), kExclusive);
  for (MControlBase *p = &parentControl, *c = child; p; c = p, p = p->parent) {
    p->captureChild = c;
    // Hover follows the capture path, and the child hovered before is told to end its hover before
    // it is replaced.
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

// Clears the links from the given control up to the root and gives the system capture back there.
// Links below the given control are not touched.
void MControl::ClearCaptureChain(MControlBase& control) {
  MSynchronizationGuard guard(control.GetWindowLock(), kExclusive);
  for (MControlBase* p = &control; p; p = p->parent) {
    p->captureChild = nullptr;
    if (!p->parent) SetSystemCapture(*p, false);
  }
}

// True only for the end of the chain. Ancestors on the path have a captureChild of their own, and
// a root, having no parent, answers false even while it holds the system capture.
bool MControl::HasMouseCapture() const noexcept {
  MSynchronizationGuard guard(Lock(), kShared);
  return parent && parent->captureChild == this && !captureChild;
}

// --- input routing ------------------------------------------------------------------------------

bool MControl::SendEvent(const MInputEvent& event) { return DispatchEvent(event); }

namespace {

// These tests rely on the order of the event type values: the mouse types come first, and the key
// types form one unbroken range.
bool IsMouse(uint32_t type) { return type <= kInputMouseLeave; }
bool IsKey(uint32_t type) { return type >= kInputKeyDown && type <= kInputCharacter; }

}  // namespace

// Mouse events go down by position or along the capture chain, key events along the focusedChild
// path, and other events straight to this control. The style may end an event early. What is not
// handled comes back up through FinishEvent level by level, which is where shortcuts and the
// root's controls get their chance.
bool MControl::DispatchEvent(const MInputEvent& event) {
  MStyle* style = GetStyle();
  const uint32_t type = event.type;
  if (IsMouse(type)) {
    MControl* child = GetChildAt(event.x, event.y);
    const bool eligible = child && child->IsEffectivelyEnabled() && child->flags.acceptsInput;
    // Done before the style is asked, so the hover state stays current even when the style
    // consumes the event.
    if (type <= kInputWheel) UpdateHover(event.x, event.y, child);
    if (style && style->ProcessEvent(*this, event) != 0) return true;
    // A mouse event taken here still passes through FinishEvent, unlike a key event, which ends at
    // once.
    if (PreHandleEvent(child, event)) return FinishEvent(event, false);
    MControlBase* capture = nullptr;
    {
      // The lock covers only the reading of the pointer and is released before the event is passed
      // down.
      MSynchronizationGuard guard(Lock(), kShared);
      capture = captureChild;
    }
    // During capture the position no longer chooses the target, and this control gets no turn of
    // its own, only the final stage.
    if (capture) return capture->DispatchEvent(event) || FinishEvent(event, false);
    bool toChild = false;
    // The control that ends the capture chain keeps the event even when the pointer is over one of
    // its children.
    if (eligible && child->IsEffectivelyVisible() && !HasMouseCapture()) {
      toChild = true;
      if (child->DispatchEvent(event)) return true;
    }
    bool handled = false;
    // A button release counts only if the press was seen here. If the left button goes down on one
    // control and up over another that has no leftPressed flag, the second gets no turn and posts
    // no click.
    const bool own = (type != kInputLeftUp || flags.leftPressed) && (type != kInputRightUp || flags.rightPressed) &&
                     (type != kInputMiddleUp || flags.middlePressed);
    if (own) handled = OwnTurn(event);
    // Left out when a child was offered the event, because the child's own dispatch deals with the
    // cursor. The subtraction turns window coordinates into the control's own.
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
    // If the child on the focus path declines the key, this control goes straight to FinishEvent.
    // Its HandleEvent is not asked, so the default key handling runs only at the end of the path.
    if (root->focusedControl && child) return child->DispatchEvent(event) || FinishEvent(event, false);
    return OwnTurn(event) || FinishEvent(event, false);
  }
  if (style && style->ProcessEvent(*this, event) != 0) return true;
  return OwnTurn(event) || FinishEvent(event, false);
}

// The order matters: focus, capture and pressed flags are set before the handler runs, and the
// release and the click events come after it.
bool MControl::OwnTurn(const MInputEvent& event) {
  PreProcessEvent(event);
  const bool handled = HandleEvent(event);
  return PostProcessEvent(event, handled);
}

// The last stage for an event at this level. For key down and key up the passed `handled` value is
// replaced by the outcome of the shortcut lookup.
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
    // The release of a shortcut's key is only matched, not posted, so it counts as handled without
    // triggering the shortcut a second time.
    handled = MatchesWithButtons(keyboardShortcuts, event.key, event.modifiers);
  }
  if (root == this) {
    if (!handled) {
      MList<MControlBase*> list;
      {
        MSynchronizationGuard guard(Lock(), kShared);
        // Taken into a local under the lock, so the lock need not be held while the controls
        // handle the event.
        list = rootControls;
      }
      for (MControlBase* each : list) {
        auto* control = dynamic_cast<MControl*>(each);
        // The first control that takes the event ends the round; HandleInput is where an unclaimed
        // left press starts a resize or a move.
        if (control && control->HandleInput(event)) {
          handled = true;
          break;
        }
      }
    }
    // Runs even if a shortcut or a root control took the key, but not if the focused control
    // handled it, since the root's final stage is then not reached. The control is chosen by the
    // event's position, not by focus.
    if (flags.f1Help && type == kInputKeyDown && event.key == kKeyF1) {
      MControl* deepest = GetDeepestChildAt(event.x, event.y);
      deepest->ShowHelp(HelpSubject(deepest));
    }
  }
  // In a window moved by its caption, mouse events up to kInputMiddleDown count as handled. A
  // press ignored by a child therefore stops at that child and does not climb to the root to start
  // a window move, unless the child is exempt.
  if (!flags.exemptFromParentSwitch && root->flags.moveByCaption && type <= kInputMiddleDown) return true;
  return handled;
}

namespace {

bool OverInner(const MControl& control, const MInputEvent& event) {
  return control.innerRect.Contains(event.x - control.windowPosition.x, event.y - control.windowPosition.y);
}

// Nothing is posted when the pointer is outside the inner rectangle. Capture still brings the
// release here after the pointer was dragged off the control, and this check keeps it from
// becoming a click.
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
      // The result is ignored: a control that cannot take the focus still gets the press, and on
      // the root this activates the window.
      SetFocus();
      if (event.type == kInputLeftDown && flags.link) PostClick(pressed, *this, event);
      // noCaptureOnPress applies to the left button alone; the right and middle buttons capture
      // regardless.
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
      // A double click is treated as a press. Without the pressed flag set here, DispatchEvent
      // would not give this control its turn for the following release, which also posts an
      // ordinary click.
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
      // Must come after the flags: UpdateCursor reads systemFocus from the root and shows the
      // plain arrow while it is off.
      if (event.on) UpdateCursorFromMouse();
      return;
    }
    default:
      return;
  }
}

// Undoes what PreProcessEvent set up and posts the click events. The handler's result is passed
// through unchanged, so posting a click does not make an event handled.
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
      // The pressed flag and the capture are both gone before the click is posted.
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
      // With the flags dropped, a release that arrives after the pointer has left is not taken as
      // this control's own.
      flags.leftPressed = flags.rightPressed = flags.middlePressed = false;
      if (hoverRepaint) Invalidate();
      break;
    default:
      break;
  }
  return handled;
}

// Takes window coordinates and returns the first visible child, in child order, that is hit.
// Disabled children are returned too, so DispatchEvent checks that separately.
MControl* MControl::GetChildAt(int32_t x, int32_t y) {
  MSynchronizationGuard guard(Lock(), kShared);
  MStyle* style = GetStyle();
  for (MControlBase* child : children) {
    if (!child->flags.visible) continue;
    const int32_t cx = x - child->windowPosition.x, cy = y - child->windowPosition.y;
    // The style decides the shape when there is one; the visible rectangle is only the fallback.
    const bool hit = style ? style->HitTest(*child, cx, cy) : child->visibleRect.Contains(cx, cy);
    if (hit)
      if (auto* control = dynamic_cast<MControl*>(child)) return control;
  }
  return nullptr;
}

// Descends until no child is hit. The starting control is returned even if the point lies outside
// it, so a caller that cares has to test that first, as UpdateCursorFromMouse does.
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
  // While the mouse is captured or tracked the hover state is frozen, so no enter or leave comes
  // from here.
  if (captureChild || flags.mouseTracking || HasMouseCapture()) return;
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (!child) child = GetChildAt(x, y);
  SetHoverChild(child);
  uint32_t kind = 0;
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->GetKind(kind);
  // With this bit set the control is entered without a hit test, and this method does not send the
  // leave.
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

// The old child ends its hover before the new one is stored; null simply clears the hover, and the
// same child again does nothing.
void MControl::SetHoverChild(MControlBase* child) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (child == hoverChild) return;
  if (MControlBase* old = hoverChild) old->EndHover();
  hoverChild = child;
}

// --- cursor -------------------------------------------------------------------------------------

void MControl::UpdateCursor(int32_t x, int32_t y) {
  // Expects the control's own coordinates. A forced cursor wins over everything, negative meaning
  // none; then the control's choice counts, but only while the window has the system focus;
  // otherwise the arrow is shown.
  MSynchronizationGuard guard(Lock(), kShared);
  MWindows* context = MWindows::GetInstance();
  MWindowSystem* system = context ? context->GetWindowSystem() : nullptr;
  MStyle* style = GetStyle();
  if (!system || !style) return;
  MCursor* cursor = nullptr;
  if (const int32_t forced = context->GetForcedCursor(); forced >= 0) {
    cursor = style->GetCursor(static_cast<MStdCursor>(forced));
  } else if (root->flags.systemFocus) {
    // GetCursor may fill in a cursor object of its own. The standard cursor it returns is used
    // only if that stays null.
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
  // With the pointer outside the window's shape the cursor is left alone.
  if (!top.HitTest(at.x, at.y)) return;
  MControl* deepest = top.GetDeepestChildAt(at.x, at.y);
  deepest->UpdateCursor(at.x - deepest->windowPosition.x, at.y - deepest->windowPosition.y);
}

// The position is relative to the root window. Without a window system it is 0, 0.
MControl::Point& MControl::GetCursorPosition(Point& point) {
  MSynchronizationGuard guard(Lock(), kShared);
  point = {0, 0};
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->GetCursorClientPos(*root, point);
  return point;
}

// The pointer relative to this control: at 300 in the window, with the control at 120, x becomes
// 180.
MControl::Point& MControl::GetMousePosition(Point& point) {
  MSynchronizationGuard guard(Lock(), kShared);
  GetCursorPosition(point);
  point.x -= windowPosition.x;
  point.y -= windowPosition.y;
  return point;
}

// Takes the control's own coordinates and adds windowPosition, the reverse of GetMousePosition. In
// tablet mode the pointer is not moved and the answer is false.
bool MControl::SetCursorPosition(Point point) {
  MSynchronizationGuard guard(Lock(), kShared);
  if (TabletModeQuery query = tabletModeQuery.load(std::memory_order_acquire); query && query()) return false;
  MWindowSystem* system = control_window::GetWindowSystem();
  return system && system->SetCursorPos(*root, {point.x + windowPosition.x, point.y + windowPosition.y});
}

// Measures the same pointer on the screen and in the window; the difference is the window's
// origin. With the pointer at 500 on the screen and 200 in the window, the origin is 300, and a
// control at 40 lies at 340.
MControl::Point MControl::GetScreenPosition() {
  MSynchronizationGuard guard(Lock(), kShared);
  Point screen, client;
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->GetCursorScreenPos(screen);
  GetCursorPosition(client);
  return {screen.x - client.x + windowPosition.x, screen.y - client.y + windowPosition.y};
}

// Puts the saved override back, then refreshes the cursor of the foreground control at once,
// without waiting for the next mouse event.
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

// Only the low eight modifier bits are compared. With an entry that asks for 64 and 65 held, an
// "at least" entry matches, since 65 & 64 is 64, while an exact entry does not, since 65 is not
// 64.
bool MatchesWithButtons(MOnKeyboardShortcut& shortcuts, uint32_t key, uint32_t modifiers) {
  return shortcuts.AnyHandler([key, modifiers](const MKeyboardShortcut& entry) {
    if (entry.kind != 0 || entry.keyCode != key) return false;
    const uint32_t held = modifiers & 0xFF;
    if (entry.modifiersAtLeast != 0) return (held & entry.modifiers) == entry.modifiers;
    return held == entry.modifiers;
  });
}

// --- default input handling ---------------------------------------------------------------------

namespace {

constexpr uint32_t kShift = 64;

// Relies on the four arrow key codes lying next to each other, from kKeyLeft to kKeyDown.
bool IsArrow(uint32_t key) { return key >= kKeyLeft && key <= kKeyDown; }

// A window inside a host's window (a plug-in's editor) is the host's to
// close: Escape passes on, whatever the flag says.
bool ClosesOnEscape(const MControl& root) { return root.flags.closeonescape && !root.flags.attachedToHost; }

}  // namespace

// Runs before capture and children are considered, so a window drag in progress gets its moves and
// its release wherever the pointer is. Only the root takes part; HandleEvent still sees the event
// the drag used.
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

// The last use of a left press that no control took: near the border it starts a resize, elsewhere
// a move. Only a root control answers.
bool MControl::HandleInput(const MInputEvent& event) {
  MSynchronizationGuard guard(Lock(), kShared);
  if (root != this || event.type != kInputLeftDown) return false;
  const int32_t x = event.x - windowPosition.x, y = event.y - windowPosition.y;
  // A collapsed window or one with a background bitmap skips the border test but can still be
  // moved.
  if (!flags.collapsed && !backgroundBitmap && (flags.resizableX || flags.resizableY)) {
    uint8_t zone = 0;
    if (HitTestBorder(zone, x, y) != 0) {
      // The press may already have captured the mouse in PreProcessEvent; that is undone before
      // the drag begins.
      ClearCaptureChain(*this);
      BeginResize(event.x, event.y, zone);
      return true;
    }
  }
  if (!CanDragWindow()) return false;
  // With moveByCaption only the caption starts a move; without it any unclaimed spot does.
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
        // Escape counts as handled even when the user answers no and the window stays open.
        if (top.RequestClose()) top.Cancel();
        return true;
      }
      // Arrow keys move the focus like Tab, whatever modifiers are held; a control that needs them
      // has to handle them itself.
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
      // Claims the release of the keys whose press is handled above, so that the two halves of a
      // keystroke get the same answer.
      return event.key == kKeyTab || IsArrow(event.key) || (event.key == kKeyEscape && ClosesOnEscape(top));
    case kInputSystemFocus:
      if (!event.on && root == this) {
        MSynchronizationGuard exclusive(Lock(), kExclusive);
        // A window that owns another open window stays, or opening that one would close its owner.
        // The event is still reported as not handled.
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

// Passed on to the root, so null there means the help of the whole window, not of the control
// first asked.
void MControl::ShowHelp(MControl* control) {
  if (root != this) {
    GetRootControl()->ShowHelp(control);
    return;
  }
  if (MControlDialogs* dialogs = GetControlDialogs()) dialogs->ShowHelpWindow(control ? *control : *this);
}
