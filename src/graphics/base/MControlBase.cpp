/*
 * Keeps the control tree consistent and supplies the default behaviour that derived controls
 * override. Construction links a control into its parent and takes over the parent's root, through
 * which style, focus and window lock are reached. Destruction undoes every link in a fixed order,
 * from the holding layout down to the parent's child list. The geometry functions turn a position
 * into parent coordinates and then, step by step, into root-window coordinates.
 */
#include "graphics/base/MControlBase.h"

#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/base/MStyle.h"

#include <atomic>

namespace {

// Ids of controls constructed without one: "0", "1", ... in a process.
std::atomic<uint32_t> gNextControlId{0};

}  // namespace

MControlBase::MControlBase(MControlBase* parent, const MString& id) : parent(parent) {
  if (id.IsEmpty()) {
    // Relaxed order is enough, since the counter only has to hand out different numbers and guards
    // no other data.
    this->id = MString::FromUnsignedInteger(gNextControlId.fetch_add(1, std::memory_order_relaxed));
  } else {
    this->id = id;
  }
  root = parent ? parent->root : this;
  if (parent) parent->children.Add(this);
}

// The order matters: layouts go before the children they may hold, and the window lock goes only
// after the children, which reach it through the root.
MControlBase::~MControlBase() {
  if (layout) {
    try {
      // RemoveControl throws when the control is not in the layout, and an exception must not
      // leave a destructor.
      layout->RemoveControl(*this);
    } catch (...) {
      // A layout that lost track of the control has nothing to remove.
    }
    layout = nullptr;
  }
  if (parent) {
    // Nothing above may keep pointing at a deleted control.
    if (parent->clientControl == this) parent->clientControl = nullptr;
    if (parent->focusedChild == this) parent->focusedChild = nullptr;
    if (parent->hoverChild == this) parent->hoverChild = nullptr;
    if (parent->captureChild == this) parent->captureChild = nullptr;
    if (root->focusedControl == this) root->focusedControl = nullptr;
  }
  DeleteLayouts();
  clientControl = nullptr;
  // Each child leaves this list in its own destructor.
  while (!children.IsEmpty()) delete children.GetAt(children.GetCount() - 1);
  // Owned windows are not deleted with their owner; they only lose the pointer to it.
  for (MControlBase* window : ownedWindows) {
    if (window->owner == this) window->owner = nullptr;
  }
  if (owner) {
    for (int32_t i = 0; i < owner->ownedWindows.GetCount(); ++i) {
      if (owner->ownedWindows.GetAt(i) == this) {
        owner->ownedWindows.RemoveAt(i);
        break;
      }
    }
  }
  for (MObject* object : ownedObjects) delete object;
  ownedObjects.Clear();
  if (root == this) {
    delete windowLock;
    windowLock = nullptr;
  }
  // A parent that is deleting its children depends on this removal: its loop runs until the list
  // is empty and would otherwise delete the same child again.
  if (parent) {
    for (int32_t i = 0; i < parent->children.GetCount(); ++i) {
      if (parent->children.GetAt(i) == this) {
        parent->children.RemoveAt(i);
        break;
      }
    }
  }
}

uint8_t MControlBase::GetDrawState() { return flags.enabled ? kDrawStateEnabled : 0; }

void MControlBase::DrawBackground(MDrawer&) {}

void MControlBase::DrawContent(MDrawer&) {}

int32_t MControlBase::ComputePlasticSize(int32_t, int32_t) {
  throw MException(MStringFormatter::Create(TranslateText(MString("Service \"{0}\" is not implemented.")))
                       .AddArgument(TranslateText(MString("compute plastic control size")))
                       .GetResult(),
                   MException::CodeNotImplemented);
}

// A hidden client control adds nothing, but the layouts still count. A client answering 1 and a
// layout answering 2 give 3, both directions.
uint8_t MControlBase::GetPlasticDirections() {
  uint8_t directions = 0;
  if (clientControl && clientControl->flags.visible) {
    directions = clientControl->GetPlasticDirections();
    if (directions == 3) return directions;
  }
  for (MLayoutBase* each : layouts) directions |= each->GetPlasticDirections();
  return directions;
}

MControlBase::Point MControlBase::GetSizeLimits() { return minimalSize; }

void MControlBase::Resize(int32_t width, int32_t height) { size = {width, height}; }

bool MControlBase::DispatchEvent(const MInputEvent&) { return false; }

void MControlBase::OnTimer() {}
MLock* MControlBase::GetContentsLock() { return nullptr; }

void MControlBase::EndHover() {}

void MControlBase::OnMouseLeave() {}

bool MControlBase::OnFilesDropped(const MStringList& files) { return parent ? parent->OnFilesDropped(files) : false; }

bool MControlBase::RequestClose() { return true; }

void MControlBase::Close() {}

void MControlBase::CloseFromDesktop() {
  if (RequestClose()) Close();
}

void MControlBase::ActivateWindow() {}

MControlBase* MControlBase::GetTopModalWindow() { return nullptr; }

bool MControlBase::HitTest(int32_t x, int32_t y) { return innerRect.Contains(x, y); }

void MControlBase::UpdateCursor() {}

void MControlBase::SetVisible(bool visible) { flags.visible = visible; }

void MControlBase::Update() {}

void MControlBase::InvalidateMinimalSize() { Update(); }

MStyle* MControlBase::GetStyle() const noexcept { return root->style ? root->style : GetDefaultStyle(); }

// The overlay flag is tested first and wins over the others; rawPosition matters only for a
// layout-placed control. Position (10, 20) with scroll offset (0, -5) gives (10, 15) when
// layout-placed, and (14, 39) otherwise if the parent's client area starts at (4, 24).
MControlBase::Point MControlBase::GetOriginInParent() const noexcept {
  if (flags.overlaycontrol) return position;
  if (flags.layoutPlaced) {
    if (flags.rawPosition) return position;
    return {position.x + scrollOffset.x, position.y + scrollOffset.y};
  }
  Point origin{position.x + scrollOffset.x, position.y + scrollOffset.y};
  if (parent) {
    origin.x += parent->clientRect.left;
    origin.y += parent->clientRect.top;
  }
  return origin;
}

// Edges are inclusive, so an origin of 10 and a width of 50 end at 59, and a width of 0 puts right
// one before left. A collapsed control is measured by its collapsed size.
MRect MControlBase::GetRectInParent() const noexcept {
  const Point origin = GetOriginInParent();
  return {origin.x, origin.y, origin.x + GetCurrentWidth() - 1, origin.y + GetCurrentHeight() - 1};
}

// Reads the parent's stored windowPosition without refreshing it, so a moved subtree must be
// updated from the top down.
void MControlBase::UpdateAbsolutePosition() noexcept {
  if (!parent) {
    windowPosition = {0, 0};
    return;
  }
  const Point origin = GetOriginInParent();
  windowPosition = {parent->windowPosition.x + origin.x, parent->windowPosition.y + origin.y};
}

int32_t MControlBase::GetPlasticCrossSize(int32_t direction, int32_t length) {
  MStyle* style = GetStyle();
  const bool vertical = direction != 0;
  // The frame comes off along the given direction and is added across it. With a frame of 8 in
  // both axes, a width of 200 asks for the height at 192, and an answer of 50 becomes 58.
  const int32_t inner = style ? style->SubtractFrameSize(*this, vertical, length) : length;
  const int32_t across = ComputePlasticSize(direction, inner);
  return style ? style->AddFrameSize(*this, !vertical, across) : across;
}

void MControlBase::SetClientControl(MControlBase* child) noexcept {
  if (child == clientControl) return;
  // The old client control keeps the flag, so GetOriginInParent goes on leaving the parent's
  // client origin out of its place.
  if (clientControl) clientControl->flags.layoutPlaced = true;
  if (child) child->flags.layoutPlaced = true;
  clientControl = child;
}

// Must run while the controls held by the layouts still exist, which is why the destructor calls
// it before deleting the children.
void MControlBase::DeleteLayouts() noexcept {
  // Take the list first: a layout's destructor touches its controls, never
  // this list.
  MList<MLayoutBase*> doomed = std::move(layouts);
  for (MLayoutBase* each : doomed) delete each;
}
