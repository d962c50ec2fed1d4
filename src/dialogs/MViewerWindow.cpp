/*
 * Builds a scrolling viewer around one shared content and a top-level window that puts it above an
 * OK row. The viewer sets up its border, text control and container first, and only then, when
 * asked, measures the content and stores the result as minimal size. The window creates its viewer
 * after InitAsWindow. Later key events reach PreHandleEvent, which offers paging keys to the
 * vertical bar ahead of the base class.
 */
#include "dialogs/MViewerWindow.h"

#include "controls/arrange/MScrollBar.h"
#include "controls/content/MControlContent.h"
#include "controls/core/MControlWindowBridge.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MDrawerUsingStyle.h"
#include "graphics/MRect.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MVirtualKeys.h"
#include "windowing/MWindowSystem.h"
#include "windowing/layout/MLayoutOccupyBorder.h"

namespace {

constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint8_t kVerticalBarOnly = 2;

}  // namespace

MViewer::MViewer(MControl* parent, const MString& id, const MContentRef& shown, bool autoSize)
    : MScroller(parent, id, kVerticalBarOnly, MControlType::Panel) {
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    new MLayoutOccupyBorder(this, 10, 10, 10, 10);
  }
  content = new MStaticMultiLine(container, MString("static"), MString(), MTextLayout::kVerticalCentre);
  if (!shown.IsNull()) content->SetContent(shown);
  content->layoutRatio = {100, 100};
  content->minimalClientSize.x = 200;
  content->flags.plastic = true;
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    container->SetClientControl(content);
  }
  // Without auto size or content, the minimal client width of 200 set above is the only size
  // request.
  if (!autoSize || shown.IsNull()) return;

  MScopedControlDrawer drawer(*this);
  MRect area = MRect::Empty();
  // The monitor under the viewer's centre on the screen, wherever its
  // window lies now.
  if (MWindowSystem* system = control_window::GetWindowSystem()) {
    // The position inside the root is added to the root's own: root 1000, viewer 40 and width 600
    // give a centre x of 1340.
    const MWindowSystem::Point centre{root->position.x + windowPosition.x + size.x / 2,
                                      root->position.y + windowPosition.y + size.y / 2};
    system->GetMonitorWorkArea(area, &centre);
  }
  // The area is still empty when there is no window system, so that case also leaves here with the
  // default sizes.
  if (drawer.GetDrawer() == nullptr || area.IsEmpty()) return;
  // Right and bottom are inclusive, hence the + 1: edges 0 and 1919 give 1920 pixels and H = 960.
  const int32_t H = (area.right - area.left + 1) / 2, V = (area.bottom - area.top + 1) / 2;
  // A work area a pixel wide or high leaves nothing to shape after.
  if (H <= 0 || V <= 0) return;
  const MContentData& data = shown.GetData();
  int32_t w = 0, h = 0;
  data.ComputeSize(shown, *drawer.GetDrawer(), w, h);
  // With H = 960 and V = 540, a 400 x 300 content gets the width sqrt(400 * 300 * 960 / 540), cut
  // to 461, and is wrapped again to find its height.
  const Point limit = ComputeAutoSize(w, h, H, V, [&](int32_t width, int32_t& used) {
    return data.MeasureHeightForWidth(shown, *drawer.GetDrawer(), width, &used);
  });
  // The lock is taken only for storing; measuring is done by then.
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  content->minimalClientSize = limit;
  minimalClientSize = limit;
}

MViewerWindow::MViewerWindow(MControl* owner, const MString& id, const MContentRef& content, const MString& title,
                             bool applicationWindow)
    : MWindow(nullptr, id) {
  // Inside a host the window stays with the editor: transient for its owner.
  flags.parentedToOwner = owner != nullptr;
  InitAsWindow(owner, title.IsEmpty() ? TranslateText(MString("Information")) : title, applicationWindow, {0, 0},
               {1, 1});
  // Read at leisure: another window coming to the front does not end it.
  coreFlags.closeWhenDeactivated = false;
  viewer = new MViewer(this, MString("viewer"), content, true);
  viewer->SetControlType(MControlType::NoBackground);
  viewer->Invalidate();
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    SetClientControl(viewer);
  }
  buttons.emplace(this, false);
}

bool MViewerWindow::PreHandleEvent(MControl* child, const MInputEvent& event) {
  const bool key = event.type == kInputKeyDown || event.type == kInputKeyUp;
  // The viewer is null until the constructor assigns it, so keys arriving during InitAsWindow go
  // to the base class.
  if (key && viewer != nullptr && viewer->verticalBar != nullptr) {
    switch (event.key) {
      case kKeyPageUp:
      case kKeyPageDown:
      case kKeyHome:
      case kKeyEnd:
        // The bar's answer is final: for these four keys the base class is not asked, on press or
        // on release.
        return viewer->verticalBar->HandleEvent(event);
      default:
        break;
    }
  }
  return MWindow::PreHandleEvent(child, event);
}
