// Windows of root controls on the off-screen backend: the descriptor,
// geometry, maximizing, showing and hiding, painting from the back buffer.

#include "foundation/threads/MLock.h"
#include "graphics/MAlphaMask.h"
#include "windowing/MWindowControl.h"
#include "windowing/MWindowDescriptor.h"
#include "windowing/WindowTestControls.h"

#include <atomic>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace vellisant::test {
namespace {

using platform::window_box;

// The fixture's window is 40 x 30 at (100, 50). The backend's boxes exclude their right and bottom
// edges, which gives {100, 50, 140, 80}. Control and window must find each other both ways:
// through the descriptor's id and through GetControl.
TEST_F(WindowTest, CreateAttachesADescriptorAndDestroyRemovesWindowAndDescriptor) {
  MWindowDescriptor* descriptor = MWindowDescriptor::Of(root);
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(descriptor->window, id);
  EXPECT_EQ(descriptor->savedRect, MRect::Empty());
  EXPECT_FALSE(descriptor->maximized);
  ASSERT_NE(Backend().find(id), nullptr);
  EXPECT_EQ(Backend().find(id)->rect, (window_box{100, 50, 140, 80}));
  EXPECT_FALSE(Backend().find(id)->visible);
  EXPECT_FALSE(Backend().find(id)->params.taskbar);
  EXPECT_EQ(system->GetControl(id), &root);
  EXPECT_NE(root.windowLock, nullptr);

  system->DestroyWindow(root);
  EXPECT_EQ(MWindowDescriptor::Of(root), nullptr);
  EXPECT_EQ(Backend().find(id), nullptr);
  EXPECT_EQ(system->GetControl(id), nullptr);
  system->DestroyWindow(root);  // nothing left: nothing happens
  system->MaximizeWindow(root);
  EXPECT_FALSE(system->IsWindowMaximized(root));
}

TEST_F(WindowTest, GeometrySlotsMoveSizeAndReportInclusiveRectangles) {
  system->SetWindowPosition(root, {7, 9});
  // A move keeps the size: 7 + 40 = 47 and 9 + 30 = 39.
  EXPECT_EQ(Backend().find(id)->rect, (window_box{7, 9, 47, 39}));
  EXPECT_EQ(root.position, (MWindowSystem::Point{7, 9}));
  system->SetWindowSize(root, {60, 20});
  EXPECT_EQ(root.size, (MWindowSystem::Point{60, 20}));
  EXPECT_EQ(Backend().find(id)->rect, (window_box{7, 9, 67, 29}));
  // An MRect includes its last pixel, unlike the backend's box: {1, 2, 10, 20} is 10 - 1 + 1 = 10
  // wide and 20 - 2 + 1 = 19 high. GetWindowRect has to turn the box back into the same inclusive
  // rectangle.
  system->SetWindowRect(root, {1, 2, 10, 20});
  EXPECT_EQ(root.size, (MWindowSystem::Point{10, 19}));
  MRect rect;
  EXPECT_EQ(system->GetWindowRect(rect, root), (MRect{1, 2, 10, 20}));

  // The title is taken from the control's caption, so the caption is set before the call.
  root.caption = MString("Mixer");
  system->SetWindowTitle(root);
  EXPECT_EQ(Backend().find(id)->params.title, "Mixer");
}

TEST_F(WindowTest, MaximizeThenRestoreGivesBackTheExactRectangle) {
  system->MaximizeWindow(root);
  EXPECT_TRUE(system->IsWindowMaximized(root));
  EXPECT_EQ(Backend().find(id)->rect, (window_box{0, 0, 1920, 1040}));  // the work area
  system->MaximizeWindow(root);                                         // already maximized: the saved rectangle stays
  // Had the second maximize saved the rectangle again, this would bring back the work area instead
  // of {100, 50, 140, 80}.
  system->RestoreWindow(root);
  EXPECT_FALSE(system->IsWindowMaximized(root));
  EXPECT_EQ(Backend().find(id)->rect, (window_box{100, 50, 140, 80}));
}

TEST_F(WindowTest, MinimizeThenRestoreOfAMaximizedWindowKeepsItsSizeAndClearsTheFlag) {
  system->MaximizeWindow(root);
  system->MinimizeWindow(root);
  EXPECT_TRUE(system->IsWindowMinimized(root));
  // One restore ends both states but does not apply the saved rectangle: the window keeps the work
  // area's size while its maximized flag is cleared.
  system->RestoreWindow(root);
  EXPECT_FALSE(system->IsWindowMinimized(root));
  EXPECT_FALSE(system->IsWindowMaximized(root));
  EXPECT_EQ(Backend().find(id)->rect, (window_box{0, 0, 1920, 1040}));
}

TEST_F(WindowTest, ControlMinimizeTakesModalOwnersAlongUnlessOneForbidsIt) {
  InputControl owner;
  system->CreateWindow(owner, MString("Owner"), true, {0, 0}, {10, 10});
  // Minimizing follows the owner link of a modal control, so both the owner and the modal flag are
  // needed for the owner to go along.
  root.owner = &owner;
  root.flags.modal = true;
  root.flags.moving = true;
  MWindowControl::MinimizeWindow(root);
  EXPECT_TRUE(system->IsWindowMinimized(root));
  EXPECT_TRUE(system->IsWindowMinimized(owner));
  // Minimizing also ends a move in progress, so the flag does not stay set for a window that is
  // gone from the screen.
  EXPECT_FALSE(root.flags.moving);

  // Resets both windows through the system itself, because the control's own restore does nothing
  // yet: the root has no flag that makes it resizable.
  system->RestoreWindow(root);
  system->RestoreWindow(owner);
  // An owner that may not be minimized holds back the modal window as well.
  owner.flags.noMinimize = true;
  MWindowControl::MinimizeWindow(root);
  EXPECT_FALSE(system->IsWindowMinimized(root));

  // Restoring from the controls needs a resizable window.
  system->MinimizeWindow(root);
  MWindowControl::RestoreWindow(root);
  EXPECT_TRUE(system->IsWindowMinimized(root));
  // Being able to grow in one direction is enough for the control's restore to act.
  root.flags.maximalWidth = true;
  MWindowControl::RestoreWindow(root);
  EXPECT_FALSE(system->IsWindowMinimized(root));
  // The owner is local to this test while the root belongs to the fixture, so the link is cut
  // before the owner dies.
  root.owner = nullptr;
  system->DestroyWindow(owner);
}

TEST_F(WindowTest, ShowingHandsTheRootsLimitsToTheDesktopAndFixedDirectionsEndAtTheWindowsSize) {
  // 40 x 30: a window manager holds the window to its limits, so the height
  // it may not grow in ends at the 30 it has, not at its minimal 10.
  root.minimalSize = {20, 10};
  root.maximalSize = {300, 200};
  // Only the width may grow. The maximum therefore takes 300 from maximalSize, but its height is
  // the current 30 and not 200.
  root.flags.maximalWidth = true;
  system->ShowWindow(root);
  EXPECT_EQ(Backend().find(id)->minimum_size, (platform::window_point{20, 10}));
  EXPECT_EQ(Backend().find(id)->maximum_size, (platform::window_point{300, 30}));
  // Resized by the program: the limits move with the size first.
  system->SetWindowSize(root, {50, 60});
  // The free width keeps its limit of 300 while the fixed height follows the new size from 30 to
  // 60.
  EXPECT_EQ(Backend().find(id)->maximum_size, (platform::window_point{300, 60}));
}

TEST_F(WindowTest, ShowFromAWorkerThreadShowsOnlyWhenTheGuiThreadPumps) {
  // The call must return without waiting for the GUI thread. That thread is blocked in the join
  // below, so a waiting call would never end.
  std::thread worker([&] { system->ShowWindow(root); });
  worker.join();
  EXPECT_FALSE(Backend().find(id)->visible);
  system->PumpMessages();
  EXPECT_TRUE(Backend().find(id)->visible);
}

// Only what the hidden window began is dropped in the 100 ms after a hide:
// every click acts, whatever came before it.
TEST_F(WindowTest, AfterAHideOnlyTheWheelAndAReleaseWhosePressWentElsewhereAreDroppedFor100Ms) {
  using platform::event_kind;
  root.flags.windowActive = true;
  system->ShowWindow(root);
  InputControl other;
  system->CreateWindow(other, MString("Tool"), false, {0, 0}, {10, 10});
  system->ShowWindow(other);
  // This press goes to the other window, which is then hidden with the button still down. Its
  // release therefore arrives at the root without a press of its own.
  platform::window_event press = Pointer(event_kind::button_down, 5, 5, 3);
  press.window = system->GetWindowHandle(other);
  Inject(press);
  system->HideWindow(other);
  // The backend's clock is moved by hand, so the limit is tested exactly and without real waiting.
  Backend().advance(99);
  // At 99 ms the release of button 3 and the wheel are dropped. The motion and the whole click of
  // button 1 get through.
  Inject(Pointer(event_kind::button_up, 5, 5, 3));
  Inject(Pointer(event_kind::wheel, 5, 5));
  Inject(Pointer(event_kind::motion, 6, 6));
  Inject(Pointer(event_kind::button_down, 5, 5, 1));
  Inject(Pointer(event_kind::button_up, 5, 5, 1));
  EXPECT_EQ(root.Types(), (std::vector<uint32_t>{kInputMove, kInputLeftDown, kInputLeftUp}));
  // 99 + 1 = 100 ms: the limit itself is already outside the period, so the same wheel event now
  // arrives.
  Backend().advance(1);
  Inject(Pointer(event_kind::wheel, 5, 5));
  EXPECT_EQ(root.Types(), (std::vector<uint32_t>{kInputMove, kInputLeftDown, kInputLeftUp, kInputWheel}));
  system->DestroyWindow(other);
}

// A menu bar closes drop-downs that were never opened, or closed already,
// each time its hot item changes: such a hide must not eat the next click.
TEST_F(WindowTest, HidingAWindowThatIsNotShownLetsTheNextClickThrough) {
  using platform::event_kind;
  root.flags.windowActive = true;
  InputControl other;
  system->CreateWindow(other, MString("Drop-down"), false, {0, 0}, {10, 10});
  system->HideWindow(other);  // never shown
  Inject(Pointer(event_kind::button_down, 5, 5, 1));
  Inject(Pointer(event_kind::button_up, 5, 5, 1));
  EXPECT_EQ(root.Types(), (std::vector<uint32_t>{kInputLeftDown, kInputLeftUp}));

  system->ShowWindow(other);
  system->HideWindow(other);
  // Lets the period of the real hide run out first. If the next click were lost, only the second,
  // empty hide could be the cause.
  Backend().advance(100);
  system->HideWindow(other);  // hidden already
  Inject(Pointer(event_kind::button_down, 20, 5, 1));
  Inject(Pointer(event_kind::button_up, 20, 5, 1));
  EXPECT_EQ(root.Types(), (std::vector<uint32_t>{kInputLeftDown, kInputLeftUp, kInputLeftDown, kInputLeftUp}));
  system->DestroyWindow(other);
}

TEST_F(WindowTest, AResizedWindowGetsANewBackBufferAndIsDrawnWhole) {
  root.color = {10, 20, 30, 255};
  system->ShowWindow(root);
  system->PumpMessages();
  MWindowDescriptor* descriptor = MWindowDescriptor::Of(root);
  EXPECT_EQ(descriptor->backBuffer.GetWidth(), 40);
  // Colours are given as blue, green, red, alpha, and the image holds them with alpha on top: 30,
  // 20, 10 become 1E, 14, 0A. The index is that of the last pixel, (39, 29).
  EXPECT_EQ(Backend().find(id)->image.at(29 * 40 + 39), 0xFF1E140Au);

  root.color = {1, 2, 3, 255};
  // The test sets the visible rectangle itself to match the new size: 159 - 100 + 1 = 60 wide and
  // 94 - 50 + 1 = 45 high.
  root.visibleRect = {0, 0, 59, 44};
  system->SetWindowRect(root, {100, 50, 159, 94});
  system->PumpMessages();
  // The descriptor fetched before the resize is still the right one; its back buffer is what
  // changes.
  EXPECT_EQ(descriptor->backBuffer.GetWidth(), 60);
  EXPECT_EQ(descriptor->backBuffer.GetHeight(), 45);
  const std::vector<uint32_t>& image = Backend().find(id)->image;
  ASSERT_EQ(image.size(), 60u * 45u);
  // Every pixel must have the new colour. A paint of the added strip alone would leave the old one
  // in the first 40 x 30.
  EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](uint32_t p) { return p == 0xFF030201u; }));
}

TEST_F(WindowTest, InvalidateNowWaitsForUpdateWindowAndTheDeferredFormRepaintsTheControl) {
  root.color = {0, 0, 200, 255};
  // With true the area is recorded at once on this thread, so UpdateWindow finds it without a
  // pump.
  system->InvalidateWindowRect(root, {0, 0, 40, 30}, true);
  system->UpdateWindow(root);  // paints at once, before any pump
  EXPECT_EQ(root.backgrounds, 1);
  EXPECT_EQ(Backend().find(id)->image.at(0), 0xFFC80000u);

  PaintingControl child(&root, {0, 200, 0, 255});
  child.position = {10, 10};
  child.size = {5, 5};
  child.visibleRect = {0, 0, 4, 4};
  // The absolute position derives from the position, so it is updated after the position is set.
  // Without it the child could land in the wrong place in the window.
  child.UpdateAbsolutePosition();
  // With false the request is deferred, and it may come from another thread. Joining the worker
  // before the check shows that nothing was drawn by the call itself.
  std::thread worker([&] { system->InvalidateWindowRect(child, {}, false); });
  worker.join();
  EXPECT_EQ(child.backgrounds, 0);
  system->PumpMessages();
  EXPECT_EQ(child.backgrounds, 1);
  // The child covers 10 to 14 in both directions, so (12, 12) lies within it. Green 200 is C8.
  EXPECT_EQ(Backend().find(id)->image.at(12 * 40 + 12), 0xFF00C800u);
}

// The window's pending area and the backend's queue belong to the GUI
// thread: an area another thread invalidates "now" reaches them in the GUI
// thread's next pump, which paints it.
TEST_F(WindowTest, AnAreaInvalidatedNowOnAnotherThreadWaitsForTheGuiThreadsPump) {
  root.color = {0, 0, 200, 255};
  std::thread worker([&] { system->InvalidateWindowRect(root, {0, 0, 40, 30}, true); });
  worker.join();
  EXPECT_TRUE(MWindowDescriptor::Of(root)->invalid.IsEmpty());
  // Nothing has been recorded for the window yet, so an update on the GUI thread finds nothing to
  // paint. The pump below first takes the area over and then paints it.
  system->UpdateWindow(root);
  EXPECT_EQ(root.backgrounds, 0);
  system->PumpMessages();
  EXPECT_EQ(root.backgrounds, 1);
  EXPECT_EQ(Backend().find(id)->image.at(29 * 40 + 39), 0xFFC80000u);
}

// A root whose contents another thread rewrites under a lock, with two
// children that paint; the first can run a hook while it draws.
class ContentsRoot : public PaintingControl {
 public:
  ContentsRoot() {
    color = {0, 0, 90, 255};
    size = {40, 30};
    visibleRect = {0, 0, 39, 29};
  }
  // Handing out a lock here is what makes painting this window depend on it.
  MLock* GetContentsLock() override { return &contents; }
  MLock contents;
};

class HookedControl : public PaintingControl {
 public:
  using PaintingControl::PaintingControl;
  // The hook runs after the base has drawn but before this call returns, so for the renderer the
  // control is still drawing.
  void DrawBackground(MDrawer& drawer) override {
    PaintingControl::DrawBackground(drawer);
    if (onDraw) onDraw();
  }
  std::function<void()> onDraw;
};

class ContentsLockTest : public WindowTest {
 protected:
  ContentsLockTest() {
    locked.style = &renderStyle;
    system->CreateWindow(locked, MString("Contents"), false, {200, 50}, {40, 30});
    // The cast gives both list entries one pointer type, which the braced list needs.
    for (PaintingControl* child : {static_cast<PaintingControl*>(&first), &second}) {
      child->size = {10, 10};
      child->visibleRect = {0, 0, 9, 9};
    }
    // Puts the second child at columns 20 to 29, clear of the first at 0 to 9. Both absolute
    // positions are derived afterwards.
    second.position = {20, 0};
    first.UpdateAbsolutePosition();
    second.UpdateAbsolutePosition();
  }
  // Runs before the members are destroyed, so the window goes while its root and children still
  // exist.
  ~ContentsLockTest() override { system->DestroyWindow(locked); }
  // Marks the controls dirty, records the window area at once and then paints on this thread. By
  // its return the paint has been made, cut short or put off.
  void Paint() {
    MWindowControl::InvalidateWholeWindow(locked);
    system->InvalidateWindowRect(locked, {0, 0, 40, 30}, true);
    system->UpdateWindow(locked);
  }
  bool Pending() { return !MWindowDescriptor::Of(locked)->invalid.IsEmpty(); }

  ContentsRoot locked;
  HookedControl first{&locked, {0, 200, 0, 255}};
  PaintingControl second{&locked, {200, 0, 0, 255}};
};

// While another thread holds the contents lock no control of the window
// draws, and the window stays due for a paint, which it gets after.
TEST_F(ContentsLockTest, NoControlDrawsWhileAnotherThreadHoldsTheContentsLock) {
  // The first promise makes sure the lock is held before the paint starts, the second keeps it
  // held until the checks are done. No result depends on timing.
  std::promise<void> taken, release;
  std::thread worker([&] {
    locked.contents.Lock(MSynchronizer::kWaitForever);
    taken.set_value();
    release.get_future().wait();
    locked.contents.Unlock();
  });
  taken.get_future().wait();
  // The paint must give up rather than wait. The lock is released only further down on this same
  // thread, so waiting here would never end.
  Paint();
  EXPECT_EQ(first.backgrounds, 0);
  EXPECT_EQ(second.backgrounds, 0);
  EXPECT_TRUE(Pending());
  release.set_value();
  worker.join();
  // No new invalidation is needed, because the area stayed pending.
  system->UpdateWindow(locked);
  EXPECT_EQ(first.backgrounds, 1);
  EXPECT_EQ(second.backgrounds, 1);
  EXPECT_FALSE(Pending());
}

// A thread that comes for the lock while a control draws gets it when that
// control is done: the paint stops there and is made again afterwards.
TEST_F(ContentsLockTest, AThreadWaitingForTheContentsLockGetsItAfterOneControl) {
  std::atomic<bool> got{false};
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::thread worker;
  // The hook acts on the first draw only. The later repaint draws the first child again and would
  // otherwise start another thread that is never joined.
  bool armed = true;
  first.onDraw = [&] {
    if (!armed) return;
    armed = false;
    // The hook returns only once this thread is seen waiting for the lock, so the painter is
    // certain to meet a waiter after the first control.
    worker = std::thread([&] {
      locked.contents.Lock(MSynchronizer::kWaitForever);
      got = true;
      released.wait();
      locked.contents.Unlock();
    });
    while (!locked.contents.IsWaitedFor()) std::this_thread::yield();
  };
  Paint();
  while (!got.load()) std::this_thread::yield();
  // The paint stopped between the two children: the first has drawn, the second has not, and the
  // window is still due.
  EXPECT_EQ(first.backgrounds, 1);
  EXPECT_EQ(second.backgrounds, 0);
  EXPECT_TRUE(Pending());
  release.set_value();
  worker.join();
  system->UpdateWindow(locked);
  // The repaint starts from the beginning instead of going on where it stopped, so the first child
  // draws twice and the second once.
  EXPECT_EQ(first.backgrounds, 2);
  EXPECT_EQ(second.backgrounds, 1);
  EXPECT_FALSE(Pending());
}

TEST_F(WindowTest, CopyWindowImagePaintsEverythingAndMakesItOpaque) {
  // The alpha of 100 must not survive: the copy keeps the colour but reports 255. The window is
  // neither shown nor painted beforehand, so the call has to do the drawing itself.
  root.color = {9, 8, 7, 100};
  MBitmap image;
  EXPECT_TRUE(system->CopyWindowImage(root, image));
  ASSERT_EQ(image.GetWidth(), 40);
  EXPECT_EQ(image.GetPixels()[5].blue, 9);
  EXPECT_EQ(image.GetPixels()[5].alpha, 255);
}

TEST_F(WindowTest, AShapeBelowTheThresholdEverywhereLeavesNothing) {
  MAlphaMask mask;
  mask.Create(4, 2);
  // Coverage of 99 is cut away and 100 is kept. The shape is stored row by row, so (2, 1) in a
  // mask 4 wide is entry 1 * 4 + 2 = 6.
  for (int32_t x = 0; x < 4; ++x) mask.SetCoverage(x, 0, 99);
  mask.SetCoverage(2, 1, 100);
  system->SetWindowShape(root, mask);
  EXPECT_EQ(Backend().find(id)->shape, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 1, 0}));
  mask.SetCoverage(2, 1, 0);
  system->SetWindowShape(root, mask);
  const std::vector<uint8_t>& shape = Backend().find(id)->shape;
  EXPECT_TRUE(std::none_of(shape.begin(), shape.end(), [](uint8_t kept) { return kept != 0; }));
}

TEST_F(WindowTest, DragFrameIsFourPixelsThickAndTheSecondCallErasesIt) {
  // Width and height are added to the corner and the end is included, so the frame runs from (10,
  // 20) to (19, 29). Its four rings take columns 10 to 13 on the left, which leaves (14, 24)
  // inside the frame untouched.
  system->DrawDragFrame(nullptr, 10, 20, 9, 9);
  const auto& inverted = Backend().inverted();
  EXPECT_TRUE(inverted.count({10, 20}));
  EXPECT_TRUE(inverted.count({19, 29}));  // (x + w, y + h) is inside
  EXPECT_TRUE(inverted.count({13, 23}));  // the fourth ring
  EXPECT_FALSE(inverted.count({14, 24}));
  // Inverting the same pixels twice restores them, so a caller must repeat exactly the same
  // arguments to remove a frame.
  system->DrawDragFrame(nullptr, 10, 20, 9, 9);
  EXPECT_TRUE(Backend().inverted().empty());
}

TEST_F(WindowTest, EmbeddingRecordsTheHostAndOwnersBecomeOwnersOnlyWhenAsked) {
  system->AttachToParentWindow(root, 0x4242);
  EXPECT_EQ(Backend().find(id)->parent, 0x4242u);
  EXPECT_EQ(MWindowDescriptor::Of(root)->host, 0x4242u);
  EXPECT_TRUE(root.flags.attachedToHost);
  // A parent of 0 detaches the window from its host.
  system->AttachToParentWindow(root, 0);
  EXPECT_EQ(Backend().find(id)->parent, 0u);

  InputControl owner;
  system->CreateWindow(owner, MString(), false, {0, 0}, {5, 5});
  // With false the owner is left unset in the backend, although one is passed.
  system->SetParentWindow(root, &owner, false);
  EXPECT_EQ(Backend().find(id)->owner, 0u);
  system->SetParentWindow(root, &owner, true);
  EXPECT_EQ(Backend().find(id)->owner, system->GetWindowHandle(owner));
  system->DestroyWindow(owner);
}

}  // namespace
}  // namespace vellisant::test
