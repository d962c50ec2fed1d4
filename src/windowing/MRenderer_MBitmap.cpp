/*
 * Gives each control that isn't of type Empty a bitmap of its own, kept in the control's
 * attachedData under kImageKey, and copies the drawn part on to the window's drawer if there is
 * one. InvalidateRect gathers dirty areas in pendingDirtyRect; DrawControl is handed its rectangle
 * and itself neither reads nor clears that state. A child starts from the pixels of its nearest
 * ancestor that isn't Empty, so ancestors have to be drawn before their descendants. Rectangles
 * are in the control's own coordinates, with right and bottom inclusive.
 */
#include "windowing/MRenderer_MBitmap.h"

#include "graphics/MBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "graphics/base/MControlBase.h"
#include "windowing/MWindowSystem.h"
#include "windowing/MWindows.h"

#include <algorithm>

namespace {

bool Inside(const MRect& r, const MRect& p) {
  return p.left <= r.left && p.top <= r.top && r.right <= p.right && r.bottom <= p.bottom;
}

// One rectangle stands for all dirty areas, so it can cover pixels nobody asked for: {0,0,9,9} and
// {20,20,29,29} give {0,0,29,29}.
MRect BoundingBox(const MRect& a, const MRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Takes r in the ancestor's coordinates. An area already covered by the pending one leaves the
// ancestor untouched, its pendingDirty flag included.
void MergeInto(MControlBase& ancestor, const MRect& r) {
  MRect& pending = ancestor.pendingDirtyRect;
  if (Inside(r, pending)) return;
  if (!pending.IsEmpty()) {
    if (!r.IsEmpty()) pending = BoundingBox(pending, r);
  } else {
    pending = r;
  }
  ancestor.pendingDirty = true;
}

MVector2DT<int32_t> ImageSize(const MControlBase& control) {
  return {control.GetCurrentWidth(), control.GetCurrentHeight()};
}

}  // namespace

MBitmap* MRenderer_MBitmap::GetImage(MControlBase& control) noexcept {
  MTaggedValue* value = control.attachedData.Get(kImageKey);
  return value ? static_cast<MBitmap*>(value->GetObject()) : nullptr;
}

// Returns false only when a non-empty rect already lies within the pending area; the ancestors are
// then not visited either.
bool MRenderer_MBitmap::InvalidateRect(MControlBase& control, const MRect& rect) {
  MRect& pending = control.pendingDirtyRect;
  // An empty rectangle is never "already recorded": it still asks for a
  // repaint of what is pending.
  if (!rect.IsEmpty() && Inside(rect, pending)) return false;
  if (!pending.IsEmpty()) {
    if (!rect.IsEmpty()) pending = BoundingBox(pending, rect);
  } else {
    pending = rect;
  }
  control.pendingDirty = true;
  // An Empty control has no image to repaint, so its area must also go to the nearest ancestor
  // that has one.
  if (control.controlType != MControlType::Empty) return true;
  // Origins add up on the way: a control at (10,5) in an Empty parent at (20,30) turns {0,0,9,9}
  // into {30,35,39,44} for the grandparent, then clipped to its visibleRect.
  MVector2DT<int32_t> offset = control.GetOriginInParent();
  for (MControlBase* ancestor = control.parent; ancestor != nullptr; ancestor = ancestor->parent) {
    if (ancestor->controlType != MControlType::Empty) {
      MergeInto(*ancestor, MRect::Intersect(rect.Offset(offset.x, offset.y), ancestor->visibleRect));
      break;
    }
    const MVector2DT<int32_t> step = ancestor->GetOriginInParent();
    offset = {offset.x + step.x, offset.y + step.y};
  }
  return true;
}

void MRenderer_MBitmap::DrawControl(MControlBase& control, const MRect& rect) {
  if (control.controlType == MControlType::Empty) return;
  const MVector2DT<int32_t> size = ImageSize(control);
  MBitmap* image = GetImage(control);
  if (image == nullptr) {
    image = new MBitmap(size, true);
    MTaggedValue* slot = control.attachedData.Get(kImageKey);
    // ReleaseControlBitmap resets the value but leaves its key in the table, so an existing slot
    // is refilled here. Either way the table owns the image.
    if (slot != nullptr) {
      *slot = MTaggedValue::FromOwned(image);
    } else if (control.attachedData.Set(kImageKey, MTaggedValue::FromOwned(image)) < 0) {
      return;  // the table is full (and deleted the image): nothing to draw into
    }
    if (MColor* pixels = image->GetPixels())
      std::fill(pixels, pixels + int64_t(image->GetWidth()) * image->GetHeight(), MColor{0, 0, 0, 255});
  } else {
    // Runs on every later draw, so the image follows the control's current size.
    image->Create(size, true);
  }
  if (image->GetPixels() == nullptr) return;
  const MRect whole{0, 0, image->GetWidth() - 1, image->GetHeight() - 1};
  image->SetClipRect(rect);

  if (control.parent == nullptr) {
    if (control.controlType != MControlType::Window && clearRoot_) {
      const MRect part = MRect::Intersect(rect, image->GetClipRect());
      MColor* pixels = image->GetPixels();
      // Both edges are inclusive, hence the <= and the + 1 on the end pointer.
      for (int32_t y = part.top; y <= part.bottom; ++y)
        std::fill(pixels + int64_t(y) * image->GetWidth() + part.left,
                  pixels + int64_t(y) * image->GetWidth() + part.right + 1, MColor{0, 0, 0, 255});
    }
  } else {
    // Same walk as in InvalidateRect, here to find where the control lies in the ancestor's image.
    MVector2DT<int32_t> offset = control.GetOriginInParent();
    MControlBase* ancestor = control.parent;
    while (ancestor != nullptr && ancestor->controlType == MControlType::Empty) {
      const MVector2DT<int32_t> step = ancestor->GetOriginInParent();
      offset = {offset.x + step.x, offset.y + step.y};
      ancestor = ancestor->parent;
    }
    // Without an ancestor's image there is nothing behind the control yet.
    if (MBitmap* backdrop = ancestor ? GetImage(*ancestor) : nullptr) {
      MRect destination = rect;
      image->CopyRectFrom(destination, *backdrop, {rect.left + offset.x, rect.top + offset.y});
    }
  }

  PaintControl(control, *image, rect);
  // The image outlives this call, so the narrow clip must not stay on it.
  image->SetClipRect(whole);

  MWindows* context = MWindows::GetInstance();
  MWindowSystem* system = context ? context->GetWindowSystem() : nullptr;
  if (MDrawer* window = system ? system->GetWindowDrawer(control) : nullptr)
    window->BitBlt(rect.Offset(control.windowPosition.x, control.windowPosition.y), image, {rect.left, rect.top}, 255,
                   MColorOp::Copy);
}

// A collapsed control gets its background but no content.
void MRenderer_MBitmap::PaintControl(MControlBase& control, MBitmap& image, const MRect& rect) {
  MDrawerUsingStyle<MDrawerToMBitmap> drawer(&control, &image, nativeDrawers_);
  image.SetClipRect(rect);
  control.DrawBackground(drawer);
  if (!control.flags.collapsed) control.DrawContent(drawer);
}

// The caller hands the drawer back through ReleaseDrawer, which deletes it.
MDrawer* MRenderer_MBitmap::CreateDrawer(MControlBase& control) {
  return new MDrawerUsingStyle<MDrawerToMBitmap>(&control, nullptr, false);
}

void MRenderer_MBitmap::ReleaseDrawer(MControlBase&, MDrawer* drawer) { delete drawer; }

void MRenderer_MBitmap::UpdateBitmap(MBitmap& bitmap) { MDrawerToMBitmap(nullptr).UpdateBitmap(bitmap); }

void MRenderer_MBitmap::CreateBitmap(MBitmap& bitmap, MVector2DT<int32_t> size) {
  MDrawerToMBitmap(nullptr).CreateBitmap(bitmap, size);
}

void MRenderer_MBitmap::ReleaseControlBitmap(MControlBase& control) {
  if (MTaggedValue* value = control.attachedData.Get(kImageKey)) value->Reset();
}
