// A control as a window of its own: its creation, opening, showing (modal or
// modeless), closing and first layout, and the activation of the top modal
// window among the windows it owns.

#include "controls/core/MControl.h"
#include "controls/core/MControlWindowBridge.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/base/MStyle.h"
#include "windowing/MWindowSystem.h"
#include "windowing/MWindows.h"

#include <algorithm>

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

}  // namespace

// --- window life cycle --------------------------------------------------------------------------

void MControl::InitAsWindow(MControl* newOwner, const MString& title, bool applicationWindow, Point at, Point extent,
                            uint32_t) {
  if (!windowLock) windowLock = new MERWLock;
  if (newOwner && newOwner->root->style) SetStyle(newOwner->root->style);
  root = this;
  flags.resizableX = flags.resizableY = true;
  flags.topLevel = true;
  if (controlType == MControlType::Empty || controlType == MControlType::NoBackground ||
      controlType == MControlType::Control)
    controlType = MControlType::Window;
  if (captionType == MCaptionType::None) captionType = MCaptionType::Large;
  position = at;
  MStyle* style = GetStyle();
  // The style scales the extent when there is one, and neither side goes below 1: without a style,
  // an extent of 0 x 300 becomes 1 x 300.
  size = {std::max(style ? style->ScaleX(extent.x) : extent.x, 1),
          std::max(style ? style->ScaleY(extent.y) : extent.y, 1)};
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    flags.tabstop = false;
    coreFlags.window = false;
    caption = title;
    // The system window has to exist before SetOwner(), which passes it to SetParentWindow().
    // windowCreated is set after both, and until then UpdateWindowLayout() sends no size.
    if (MWindowSystem* system = control_window::GetWindowSystem())
      system->CreateWindow(*this, caption, applicationWindow, position, size);
    SetOwner(newOwner);
    flags.windowCreated = true;
  }
  if (MWindows* context = MWindows::GetInstance()) context->AddWindow(this);
  AddToRootWindowList(this);
}

// The owner is the root of the control passed in, so a button inside a window makes that window
// the owner; null leaves none. The link is kept on both sides: this window leaves the old owner's
// ownedWindows and joins the new one's. The same owner again returns early, without a second
// entry.
void MControl::SetOwner(MControl* newOwner) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControlBase* resolved = newOwner ? newOwner->root : nullptr;
  if (resolved == owner) return;
  if (owner) {
    // Backwards, so that RemoveAt() shifts only entries already looked at.
    for (int32_t i = owner->ownedWindows.GetCount() - 1; i >= 0; --i)
      if (owner->ownedWindows[i] == this) owner->ownedWindows.RemoveAt(i);
  }
  owner = resolved;
  if (resolved) {
    resolved->ownedWindows.Add(this);
    SetStyleFrom(dynamic_cast<MControl*>(resolved));
  }
  if (MWindowSystem* system = control_window::GetWindowSystem())
    system->SetParentWindow(*this, resolved, flags.parentedToOwner);
}

void MControl::SyncFromSystemWindow(bool applySize) {
  MRect rect;
  {
    MSynchronizationGuard guard(Lock(), kShared);
    MWindowSystem* system = control_window::GetWindowSystem();
    if (!system) return;
    system->GetWindowRect(rect, *this);
  }
  if (rect.IsEmpty()) return;
  position = {rect.left, rect.top};
  // The edges are inclusive: left 100 and right 499 make a width of 400.
  const Point extent{rect.right - rect.left + 1, rect.bottom - rect.top + 1};
  if (!applySize) return;
  // A collapsed window stores the reported extent in collapsedSize, which leaves its full size
  // alone; the minimal size limits only the full one.
  if (flags.collapsed) {
    if (collapsedSize == extent) return;
    collapsedSize = extent;
  } else {
    SetSize({std::max(extent.x, minimalSize.x), std::max(extent.y, minimalSize.y)});
  }
  Update();
}

void MControl::OpenWindow() {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    flags.open = true;
    flags.visible = true;
  }
  const bool laidOut = flags.laidOut;
  {
    // The position only: a window manager answers a mapped window's resize
    // later, and until then the system window still has its old size,
    // which would undo the size this control asked for.
    MLayoutSuspendGuard suspended(*this);
    SyncFromSystemWindow(false);
  }
  if (laidOut) {
    Update();
  } else {
    UpdateWindowLayout();
  }
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    if (!focusedControl)
      if (MControl* first = FindNextFocusable(); first && first != this) first->SetFocus();
  }
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->ShowWindow(*this);
  // A copy, as opening a window can change the list. CloseWindow() hides owned windows without
  // clearing their open flag, so those hidden at the end of a modal run come back here.
  MList<MControlBase*> owned = ownedWindows;
  for (MControlBase* each : owned) {
    auto* window = dynamic_cast<MControl*>(each);
    if (window && window->flags.open) window->OpenWindow();
  }
}

namespace {

// Steps 1 to 4 of both displays; answers whether there is a loop to run.
void BeginDisplay(MControl& window, MControl* newOwner, bool modeless) {
  // Off while the window opens and activates, so that a change of activation on the way does not
  // count; put back only when it was set before.
  const bool closeWhenDeactivated = window.coreFlags.closeWhenDeactivated;
  {
    MSynchronizationGuard guard(window.GetWindowLock(), MERWLock::kExclusive);
    // KeepOwner() is a marker, not a window: it leaves the owner as it is, whereas null detaches
    // the window.
    if (newOwner != MControl::KeepOwner()) window.SetOwner(newOwner);
    window.coreFlags.window = true;
    window.flags.modeless = modeless;
    window.flags.modal = !modeless;
    window.coreFlags.closeWhenDeactivated = false;
    window.modalResult = 0;
  }
  {
    MSynchronizationGuard guard(window.GetWindowLock(), MERWLock::kShared);
    window.OpenWindow();
    window.ActivateWindow();
  }
  if (closeWhenDeactivated) window.coreFlags.closeWhenDeactivated = true;
}

}  // namespace

// Opens the window, waits in the modal loop, then hides the window and returns modalResult.
// Without a window system there is no loop, and the window closes straight away.
uint32_t MControl::ShowModal(MControl* newOwner) {
  BeginDisplay(*this, newOwner, false);
  // The lock is not held here: other windows and the invalidator work on.
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->RunModalLoop(*this);
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    coreFlags.window = false;
    flags.open = false;
    // Cleared before the owner is activated: GetTopModalWindow() chooses by this flag, and a
    // finished dialog must no longer count as modal.
    flags.modal = false;
  }
  {
    MSynchronizationGuard guard(Lock(), kShared);
    CloseWindow();
    if (auto* ownerWindow = dynamic_cast<MControl*>(owner)) {
      ownerWindow->modalResult = 0;
      ownerWindow->ActivateWindow();
    }
  }
  return modalResult;
}

void MControl::ShowModeless(MControl* newOwner) { BeginDisplay(*this, newOwner, true); }

// Acts on the root, so a control inside the window can call it. A window not on display just
// closes and the result is dropped; a modeless one stores it and closes. A modal one is not closed
// here: EndModal() gets the result, and ShowModal() hides the window once its loop has returned.
void MControl::CloseWithResult(uint32_t result) {
  MControl& window = *GetRootControl();
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (!window.coreFlags.window) {
    window.Close();
  } else if (window.flags.modeless) {
    window.modalResult = result;
    window.Close();
  } else if (MWindowSystem* system = control_window::GetWindowSystem()) {
    system->EndModal(window, result);
  } else if (window.modalResult == 0) {
    // Without a window system the first nonzero result stays: after 1, a later 2 changes nothing.
    window.modalResult = result;
  }
}

void MControl::Cancel() {
  MControl& window = *GetRootControl();
  MList<MControlBase*> owned = window.ownedWindows;
  for (MControlBase* each : owned)
    if (auto* ownedWindow = dynamic_cast<MControl*>(each)) ownedWindow->Cancel();
  window.CloseWithResult(kResultCancel);
}

// Owned windows are closed even when this one is hidden. The rest needs a visible window, so a
// second call neither activates the owner nor repeats NotifyClosed().
void MControl::Close() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MList<MControlBase*> owned = ownedWindows;
  for (MControlBase* each : owned) each->Close();
  if (!flags.visible) return;
  CloseWindow();
  flags.open = false;
  if (auto* ownerWindow = dynamic_cast<MControl*>(owner)) ownerWindow->ActivateWindow();
  NotifyClosed();
}

// Hides this window and, level by level, those it owns. The open flag is not touched; Close() and
// ShowModal() clear it themselves.
void MControl::CloseWindow() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  coreFlags.window = false;
  // Saved before the window is hidden. With saveOnlyOnOK, a modalResult of 0 or 1 saves and 2 does
  // not.
  if (root == this && flags.autosavestate && !(coreFlags.saveOnlyOnOK && modalResult > 1)) SaveStateFile();
  MList<MControlBase*> owned = ownedWindows;
  for (MControlBase* each : owned)
    if (auto* ownedWindow = dynamic_cast<MControl*>(each)) ownedWindow->CloseWindow();
  ReleaseMouse();
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->HideWindow(*this);
  flags.visible = false;
  NotifyHidden();
}

void MControl::UpdateWindowLayout() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // The steps below size the window more than once (the current contents'
  // needs, then the minimal size): the system window takes the last size
  // only. A host that fits its window to the one inside it, or a window
  // manager, would otherwise take a size that is gone at once.
  struct SizeHeld {
    // The previous value is remembered, so in nested layouts only the outermost holder sends a
    // size, and only when it differs from the one at its start.
    explicit SizeHeld(MControl& window) : window_(window), held_(window.coreFlags.windowSizeHeld) {
      window.coreFlags.windowSizeHeld = true;
    }
    // Since held is declared after the guard, it is destroyed first and the size goes out with the
    // lock still taken.
    ~SizeHeld() {
      window_.coreFlags.windowSizeHeld = held_;
      const Point now{window_.GetCurrentWidth(), window_.GetCurrentHeight()};
      if (!held_ && window_.flags.windowCreated && now != start_) control_window::SetWindowSize(window_, now);
    }
    SizeHeld(const SizeHeld&) = delete;
    SizeHeld& operator=(const SizeHeld&) = delete;
    MControl& window_;
    const bool held_;
    const Point start_{window_.GetCurrentWidth(), window_.GetCurrentHeight()};
  } held(*this);
  flags.laidOut = false;
  bool loadedNow = false;
  // The state file is read once per control, not at each layout. loadedNow keeps the centring
  // below from moving a window whose placement was just restored.
  if (flags.autosavestate && !coreFlags.stateLoaded) {
    LoadStateFile();
    coreFlags.stateLoaded = true;
    loadedNow = true;
  }
  MStyle* style = GetStyle();
  if (flags.collapsed && style) {
    int32_t w = 0, h = 0;
    style->GetCollapsedSize(*this, w, h);
    collapsedSize = {w, h};
  }
  RebuildTraversalList();
  if (!coreFlags.sizesAdapted) {
    UpdateAdaptSizeLimits();
    coreFlags.sizesAdapted = true;
  }
  if (flags.autodetectminimalsize && !coreFlags.minimalSizeDetected) {
    ApplyStyleDefaultSizes();
    PrepareCaptions();
    DetectMinimalSize();
    coreFlags.minimalSizeDetected = true;
    // Bit 0 allows resizing in x and bit 1 in y: a value of 2 leaves only the height adjustable.
    const uint8_t directions = GetPlasticDirections();
    flags.resizableX = (directions & 1) != 0;
    flags.resizableY = (directions & 2) != 0;
  }
  flags.laidOut = true;
  // Windows stay rectangular unless a style gives them a shape.
  if (style) style->UpdateWindowShape(*this);
  UpdateStyleRecursive();
  if (flags.movetoscreencenter) {
    if (!(loadedNow && coreFlags.placementRestored)) CenterOnMonitor();
    flags.movetoscreencenter = false;
  }
  Invalidate();
  UpdateCursorFromMouse();
}

void MControl::PrepareCaptions() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (captionType != MCaptionType::None)
    if (MStyle* style = GetStyle()) style->PrepareControl(*this);
  for (MControlBase* child : children)
    if (auto* control = dynamic_cast<MControl*>(child); control != nullptr && control->flags.visible)
      control->PrepareCaptions();
}

// Children first, so a control that adapts its size asks for its limits after its contents have.
// GetSizeLimits() is called for its effect; nothing it returns is used here.
void MControl::UpdateAdaptSizeLimits() {
  for (MControlBase* child : children)
    if (auto* control = dynamic_cast<MControl*>(child)) control->UpdateAdaptSizeLimits();
  if (flags.adaptsize) GetSizeLimits();
}

// Sets size directly, not through SetSize(), ahead of DetectMinimalSize(). A control without both
// flags keeps its size, but its children are still visited.
void MControl::ApplyStyleDefaultSizes() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (flags.layoutPlaced && coreFlags.sizeFromStyle) {
    int32_t w = 0, h = 0;
    if (MStyle* style = GetStyle()) style->GetDefaultSize(*this, w, h);
    size = {w, h};
  }
  for (MControlBase* child : children)
    if (auto* control = dynamic_cast<MControl*>(child)) control->ApplyStyleDefaultSizes();
}

void MControl::CenterOnMonitor() {
  MSynchronizationGuard guard(Lock(), kShared);
  MRect area;
  GetMonitorWorkArea(area, owner ? owner : this);
  if (area.IsEmpty()) return;
  // In a work area from 0 to 1919, a width of 400 gives 959 - 200 = 759; a width of 2400 gives
  // -241, which the limit below raises to 0.
  Point at{(area.left + area.right) / 2 - GetCurrentWidth() / 2, (area.top + area.bottom) / 2 - GetCurrentHeight() / 2};
  // A window larger than the work area keeps its caption and its left edge
  // on the monitor, where the user can reach them.
  at.x = std::max(at.x, area.left);
  at.y = std::max(at.y, area.top);
  position = at;
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->SetWindowPosition(*this, at);
}

// --- modal windows and activation ---------------------------------------------------------------

MControl* MControl::FindModalOwnedWindow(MControlBase& window) {
  // Depth first, in list order. A visible modal window is returned before its own owned windows
  // are looked at; the others are searched through, so a dialog owned by a modeless window is
  // found too.
  MSynchronizationGuard guard(window.GetWindowLock(), kShared);
  for (MControlBase* each : window.ownedWindows) {
    auto* owned = dynamic_cast<MControl*>(each);
    if (!owned) continue;
    if (owned->flags.modal && owned->IsEffectivelyVisible()) return owned;
    if (MControl* found = FindModalOwnedWindow(*owned)) return found;
  }
  return nullptr;
}

MControl* MControl::FindInnermostModalWindow(MControlBase& window) {
  // Goes down one modal window at a time until none is left: if dialog A owns dialog B, the answer
  // is B. The starting window itself is not considered.
  MControl* last = nullptr;
  for (MControl* found = FindModalOwnedWindow(window); found; found = FindModalOwnedWindow(*found)) last = found;
  return last;
}

MControlBase* MControl::GetTopModalWindow() {
  MSynchronizationGuard guard(Lock(), kShared);
  // Climbs to the nearest modal window, or to the one without an owner, and searches down from
  // there. Null means there is no modal window below that point; ActivateWindow() then takes its
  // own root, so a modeless window owned by a dialog can still be activated.
  MControlBase* window = root;
  while (!window->flags.modal && window->owner) window = window->owner;
  return FindInnermostModalWindow(*window);
}

void MControl::ActivateWindow() {
  MSynchronizationGuard guard(Lock(), kShared);
  MControlBase* top = GetTopModalWindow();
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->ActivateWindow(top ? *top->root : *root);
}

void MControl::MovePopupInsideWorkArea(Point screen) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MWindowSystem* system = control_window::GetWindowSystem();
  if (!system) return;
  MRect area;
  system->GetMonitorWorkArea(area, &screen);
  Point at = screen;
  const int32_t w = GetCurrentWidth(), h = GetCurrentHeight();
  if (!area.IsEmpty()) {
    // Right and bottom are corrected before left and top, so an oversized pop-up ends up at the
    // left and top edges. With right at 1919, a pop-up 200 wide at 1800 would reach 1999 and moves
    // back by 80 to 1720.
    if (at.x + w - 1 > area.right) at.x -= at.x + w - 1 - area.right;
    if (at.x < area.left) at.x = area.left;
    if (at.y + h - 1 > area.bottom) at.y -= at.y + h - 1 - area.bottom;
    if (at.y < area.top) at.y = area.top;
  }
  // The system window takes the size it was placed for: a pop-up whose
  // content needs just the size it was made with was never resized, and
  // its system window kept the 1 x 1 it was created at.
  if (w > 0 && h > 0) {
    system->SetWindowRect(*this, {at.x, at.y, at.x + w - 1, at.y + h - 1});
  } else {
    system->SetWindowPosition(*this, at);
  }
  position = at;
}

bool MControl::ForwardEvent(MControl& source, MControl& target, const MInputEvent& event) {
  MInputEvent forwarded = event;
  if (event.type < kInputKeyDown) {
    // Window coordinates: the windows' places on the screen tell them apart.
    const MControlBase& from = *source.root;
    const MControlBase& to = *target.root;
    // With the source window at 100 and the target at 300, x 250 becomes 50: both are 350 on the
    // screen.
    forwarded.x = event.x + from.position.x - to.position.x;
    forwarded.y = event.y + from.position.y - to.position.y;
  }
  return target.DispatchEvent(forwarded);
}

void MControl::AttachToParentWindow(uint64_t host) {
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->AttachToParentWindow(*this, host);
  flags.attachedToHost = host != 0;
}

bool MControl::IsWindowVisible() { return control_window::IsWindowVisible(*root); }

bool MControl::HasOpenOwnedWindow() {
  MSynchronizationGuard guard(Lock(), kShared);
  // Only directly owned windows count, and only while on display: BeginDisplay() sets
  // coreFlags.window and CloseWindow() clears it.
  for (MControlBase* each : ownedWindows) {
    auto* owned = dynamic_cast<MControl*>(each);
    if (owned && owned->coreFlags.window && owned->IsEffectivelyVisible()) return true;
  }
  return false;
}
