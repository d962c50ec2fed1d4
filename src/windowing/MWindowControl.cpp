/*
 * Carries a window's repaint from request to drawing, and serves its minimizing, restoring, hit
 * testing and file drops. InvalidateWholeWindow hands a rectangle to the renderer,
 * CollectRepaintAreas turns pending rectangles into repaint ones, and DrawDirtyControls draws
 * those, so collecting has to come before drawing unless the root repaints fully. The passes share
 * the dirty state kept in the control records, which the render lock guards while it is recorded
 * and collected.
 */
#include "windowing/MWindowControl.h"

#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/base/MControlBase.h"
#include "graphics/base/MRenderer.h"
#include "graphics/base/MStyle.h"
#include "windowing/MWindowSystem.h"
#include "windowing/MWindows.h"

namespace MWindowControl {
namespace {

// The render lock of the GUI context, when there is one.
class RenderLock {
 public:
  // Waits without limit. With no GUI context, or a context without a render lock, the guard holds
  // nothing and the caller goes on unlocked.
  RenderLock() {
    MWindows* context = MWindows::GetInstance();
    lock_ = context ? context->GetRenderLock() : nullptr;
    if (lock_) lock_->Lock(MSynchronizer::kWaitForever);
  }
  ~RenderLock() {
    if (lock_) lock_->Unlock();
  }
  RenderLock(const RenderLock&) = delete;
  RenderLock& operator=(const RenderLock&) = delete;

 private:
  MSynchronizer* lock_ = nullptr;
};

MWindowSystem* System() noexcept {
  MWindows* context = MWindows::GetInstance();
  return context ? context->GetWindowSystem() : nullptr;
}

// Recurses without locking, so the caller must already hold the render lock.
void Collect(MControlBase& control, const MRect* clip) {
  control.repaint = control.pendingDirty;
  control.repaintRect = control.pendingDirtyRect;
  // The clip joins the pending area as one bounding rectangle: pending {0,0,9,9} with clip
  // {5,5,19,19} gives {0,0,19,19}. An empty pending rectangle is replaced instead, since its edges
  // would distort the minimum and maximum.
  if (clip != nullptr) {
    control.repaint = true;
    if (control.pendingDirtyRect.IsEmpty()) {
      control.repaintRect = *clip;
    } else if (!clip->IsEmpty()) {
      control.repaintRect = {
          std::min(control.repaintRect.left, clip->left), std::min(control.repaintRect.top, clip->top),
          std::max(control.repaintRect.right, clip->right), std::max(control.repaintRect.bottom, clip->bottom)};
    }
  }
  for (MControlBase* child : control.children) {
    if (!IsEffectivelyVisible(*child) || child->GetCurrentWidth() < 1 || child->GetCurrentHeight() < 1) {
      child->pendingDirty = false;
      child->repaint = false;
      child->pendingDirtyRect = MRect::Empty();
      child->repaintRect = MRect::Empty();
      continue;
    }
    // Drawing the parent paints over what its children showed there, so the overlap becomes the
    // child's clip. A parent area {10,10,50,50} and a child at {30,30,80,80} overlap in
    // {30,30,50,50}, which is {0,0,20,20} in the child's coordinates.
    const MRect inParent = child->GetRectInParent();
    const MRect overlap = MRect::Intersect(inParent, control.repaintRect);
    if (overlap.IsEmpty()) {
      // The parent's area misses this child, but it or its descendants may have pending areas of
      // their own.
      Collect(*child, nullptr);
    } else {
      const MRect inChild = overlap.Offset(-inParent.left, -inParent.top);
      Collect(*child, &inChild);
    }
  }
  control.pendingDirty = false;
  control.pendingDirtyRect = MRect::Empty();
}

// One try of a contents lock (none: nothing to take) for a scope.
class ContentsTry {
 public:
  // The order of the members matters: outer_ must be set before lock_ takes the lock, or
  // IsHeldByCaller would report this very try. A null lock counts as held and leaves nothing to
  // unlock.
  explicit ContentsTry(MLock* lock) noexcept
      : outer_(lock != nullptr && !lock->IsHeldByCaller()),
        lock_(lock != nullptr && lock->Lock(MSynchronizer::kNoWait) == 0 ? lock : nullptr),
        held_(lock == nullptr || lock_ != nullptr) {}
  ~ContentsTry() {
    if (lock_ != nullptr) lock_->Unlock();
  }
  ContentsTry(const ContentsTry&) = delete;
  ContentsTry& operator=(const ContentsTry&) = delete;
  bool Held() const noexcept { return held_; }
  // Another thread waits for the lock: the painting stops to let it in
  // (unless this thread held it before, and goes on holding it).
  bool Wanted() const noexcept { return outer_ && lock_ != nullptr && lock_->IsWaitedFor(); }

 private:
  bool outer_;
  MLock* lock_;
  bool held_;
};

// False when the contents lock was busy or wanted: the drawing stops.
// The lock is held per control, not for the whole paint, so the other
// thread waits for one control at most; the window's own frame and
// background show nothing of the contents.
bool Draw(MControlBase& control, bool fullRepaint, MLock* contents) {
  // True here means the branch is finished, not that something was drawn, so the caller goes on
  // with the siblings.
  if (!IsEffectivelyVisible(control) || control.GetCurrentWidth() < 1 || control.GetCurrentHeight() < 1) return true;
  MRect area = MRect::Empty();
  if (fullRepaint)
    area = control.visibleRect;
  else if (control.repaint)
    area = MRect::Intersect(control.repaintRect, control.visibleRect);
  if (!area.IsEmpty())
    if (MRenderer* renderer = GetRenderer(control)) {
      // The root passes null and so draws even while another thread holds the contents lock.
      ContentsTry held(&control != control.root ? contents : nullptr);
      if (!held.Held()) return false;
      renderer->DrawControl(control, area);
      // This control is already drawn; the false stops its children, its handlers and the rest of
      // the walk.
      if (held.Wanted()) return false;
    }
  for (MControlBase* child : control.children)
    if (!Draw(*child, fullRepaint, contents)) return false;
  // Handlers run after the children, and also for a visible control that had nothing to repaint.
  // Unlike the drawing above, the root's handlers take the contents lock too.
  for (const MAfterPaintHandler& handler : control.afterPaintHandlers) {
    if (!handler.function) continue;
    ContentsTry held(contents);
    if (!held.Held()) return false;
    handler.function(handler.object, handler.argument, control);
    if (held.Wanted()) return false;
  }
  return true;
}

// From the window up its chain of modal or modeless owners.
bool MayMinimize(MControlBase& root) {
  // An owner may be a control deep inside its window, hence the step to its root. The first window
  // that is neither modal nor modeless is still asked, then ends the chain.
  for (MControlBase* window = &root; window != nullptr; window = window->owner ? window->owner->root : nullptr) {
    if (window->flags.noMinimize) return false;
    if (!window->flags.modal && !window->flags.modeless) break;
  }
  return true;
}

}  // namespace

MRenderer* GetRenderer(MControlBase& control) {
  MStyle* style = control.root->style;
  // The root's own style wins, then the context's, then whatever the control itself reports.
  if (style == nullptr) {
    MWindows* context = MWindows::GetInstance();
    style = context ? context->GetStyle() : nullptr;
  }
  if (style == nullptr) style = control.GetStyle();
  return style ? style->GetRenderer(control) : nullptr;
}

bool IsEffectivelyVisible(const MControlBase& control) noexcept {
  for (const MControlBase* c = &control; c != nullptr; c = c->parent)
    if (!c->flags.visible) return false;
  return true;
}

void InvalidateWholeWindow(MControlBase& control) {
  MSynchronizationGuard guard(control.root->windowLock, MERWLock::kShared);
  if (control.GetCurrentWidth() < 1 || control.GetCurrentHeight() < 1 || control.root->flags.fullRepaint) return;
  MRenderer* renderer = GetRenderer(control);
  if (renderer == nullptr) return;
  // Taken inside the window lock, as in CollectRepaintAreas; both must keep this order so that
  // they cannot block each other.
  RenderLock render;
  // Rectangles include their right and bottom edges: a control of 100 by 20 gives {0,0,99,19}.
  renderer->InvalidateRect(control, {0, 0, control.GetCurrentWidth() - 1, control.GetCurrentHeight() - 1});
}

void CollectRepaintAreas(MControlBase& control, const MRect* clip) {
  MSynchronizationGuard guard(control.root->windowLock, MERWLock::kShared);
  // A full repaint draws the visible rectangles instead, so the pending ones stay untouched.
  if (control.root->flags.fullRepaint) return;
  RenderLock render;
  Collect(control, clip);
}

bool DrawDirtyControls(MControlBase& control) {
  return Draw(control, control.root->flags.fullRepaint, control.root->GetContentsLock());
}

void MinimizeWindow(MControlBase& control) {
  MControlBase& root = *control.root;
  MSynchronizationGuard guard(root.windowLock, MERWLock::kExclusive);
  MWindowSystem* system = System();
  // The whole chain is asked before the first window is minimized, so a refusal further up leaves
  // none of them half done.
  if (system == nullptr || !MayMinimize(root)) return;
  for (MControlBase* window = &root; window != nullptr;) {
    system->SetMouseCapture(window, false);
    system->MinimizeWindow(*window);
    if (!window->flags.modal && !window->flags.modeless) break;
    window = window->owner ? window->owner->root : nullptr;
  }
  // Ends a resize or move in progress, since the mouse capture was given up above.
  root.resizeZone = 0;
  root.flags.moving = false;
}

void RestoreWindow(MControlBase& control) {
  MControlBase& root = *control.root;
  MSynchronizationGuard guard(root.windowLock, MERWLock::kExclusive);
  MWindowSystem* system = System();
  // One maximal direction is enough to restore; a window with neither is left alone.
  if (system == nullptr || (!root.flags.maximalWidth && !root.flags.maximalHeight)) return;
  system->SetMouseCapture(&root, false);
  system->RestoreWindow(root);
  root.resizeZone = 0;
  root.flags.moving = false;
}

bool IsInputAllowed(MControlBase& control) {
  MSynchronizationGuard guard(control.root->windowLock, MERWLock::kShared);
  return control.GetTopModalWindow() == nullptr;
}

MControlBase* GetDeepestChildAt(MControlBase& root, MVector2DT<int32_t> point) {
  MControlBase* found = &root;
  // Kept in the coordinates of the control found so far: point (50,40) in a child at left 30, top
  // 10 becomes (20,30). The topmost child hit is final, with no return to a sibling beneath it,
  // and without a hit the starting control is the result.
  MVector2DT<int32_t> local = point;
  for (bool deeper = true; deeper;) {
    deeper = false;
    // Later children lie above earlier ones.
    for (int32_t i = found->children.GetCount() - 1; i >= 0; --i) {
      MControlBase* child = found->children[i];
      if (!child->flags.visible || child->GetCurrentWidth() < 1 || child->GetCurrentHeight() < 1) continue;
      const MRect r = child->GetRectInParent();
      if (!r.Contains(local.x, local.y)) continue;
      found = child;
      local = {local.x - r.left, local.y - r.top};
      deeper = true;
      break;
    }
  }
  return found;
}

bool DropFiles(MControlBase& control, const MStringList& files) {
  MControlBase& root = *control.root;
  MControlBase* target = nullptr;
  {
    MSynchronizationGuard guard(root.windowLock, MERWLock::kShared);
    if (root.GetTopModalWindow() != nullptr) return false;
    MWindowSystem* system = System();
    // Stays at (-1,-1) without a window system, which misses children at non-negative positions,
    // so the search for a taker then starts at the root.
    MWindowSystem::Point cursor{-1, -1};
    if (system) system->GetCursorClientPos(root, cursor);
    for (MControlBase* c = GetDeepestChildAt(root, cursor); c != nullptr; c = c->parent)
      if (c->flags.acceptsFiles) {
        target = c;
        break;
      }
  }
  // The window lock is not held while a control takes the files: it may
  // open documents and windows.
  return target != nullptr && target->OnFilesDropped(files);
}

}  // namespace MWindowControl
