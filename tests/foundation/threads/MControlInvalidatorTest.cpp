/*
 * Follows a dirty rectangle from marking to repaint: InvalidateAll records the control's area,
 * Process posts a call to the global event processor, and pumping the manual GUI wakeup runs that
 * call, which takes the rectangle and repaints the control. Some tests call Process themselves to
 * fix the order of steps; the last two start the global invalidator thread and let it do the
 * posting. That thread and the event processor are shared by all tests, so the fixture stops the
 * one and empties the other.
 */
#include "foundation/threads/MControlInvalidator.h"
#include "foundation/threads/MEventProcessor.h"
#include "foundation/threads/ThreadTestTools.h"
#include "support/ManualGuiWakeup.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using Rect = MControlInvalidator::Rect;
using vellisant::test::ManualGuiWakeup;
using vellisant::test::WaitUntil;

// EXPECT_EQ would have to find this operator from inside the gtest templates, where one in this
// unnamed namespace is not visible, so the tests write the comparison inside EXPECT_TRUE.
bool operator==(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Stands in for a real control and records each repaint request. The optional size doubles as the
// zoom flag, so a zoom to 0 by 0 still counts as zoomed.
class FakeControl : public MControlInvalidator::Control {
 public:
  FakeControl(int32_t width, int32_t height) : size_{width, height} {}
  Size GetInvalidatorSize() const noexcept override { return size_; }
  bool IsInvalidatorZoomed() const noexcept override { return zoomed_.has_value(); }
  Size GetInvalidatorZoomedSize() const noexcept override { return zoomed_.value_or(Size{}); }
  void InvalidateDirtyRect(const Rect& rect) override { repaints.push_back(rect); }

  void Zoom(int32_t width, int32_t height) { zoomed_ = Size{width, height}; }
  std::vector<Rect> repaints;  // GUI thread (the test's) only

 private:
  Size size_;
  std::optional<Size> zoomed_;
};

// Every test leaves the global invalidator thread stopped and the global
// processor empty.
class MControlInvalidatorTest : public ::testing::Test {
 protected:
  // The thread is stopped and waited for before the queue is drained, since a running thread could
  // post again afterwards. The wait must also succeed in tests that never started it. The locals
  // of the test body are already destroyed at this point.
  void TearDown() override {
    MControlInvalidatorThread& thread = GetControlInvalidatorThread();
    thread.RequestStop();
    EXPECT_TRUE(thread.WaitForEnd(10000));
    GetGlobalEventProcessor().ProcessPendingEvents();
  }
};

TEST_F(MControlInvalidatorTest, NothingIsRecordedWithoutAWindowSystem) {
  FakeControl control(100, 20);
  MControlInvalidator invalidator(&control);
  invalidator.InvalidateAll();
  EXPECT_TRUE(invalidator.GetDirty().IsEmpty());
  invalidator.Process();
  EXPECT_EQ(GetGlobalEventProcessor().GetPendingCount(), 0);
}

TEST_F(MControlInvalidatorTest, TheWholeControlBecomesDirty) {
  ManualGuiWakeup gui;
  // Right and bottom are inclusive, so a width of 100 ends at 99 and an empty control gives -1. A
  // zoomed side of 0 falls back to the plain size for that side alone: 200 by 0 over 100 by 20
  // gives 199 and 19.
  struct Case {
    int32_t width, height;
    bool zoomed;
    int32_t zoomedWidth, zoomedHeight;
    Rect expected;
  } cases[] = {
      {100, 20, false, 0, 0, {0, 0, 99, 19}},   {100, 20, true, 200, 40, {0, 0, 199, 39}},
      {100, 20, true, 200, 0, {0, 0, 199, 19}},  // each side separately
      {100, 20, true, 0, 0, {0, 0, 99, 19}},    {0, 0, false, 0, 0, {0, 0, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " zoomed " << c.zoomed);
    FakeControl control(c.width, c.height);
    if (c.zoomed) control.Zoom(c.zoomedWidth, c.zoomedHeight);
    MControlInvalidator invalidator(&control);
    invalidator.InvalidateAll();
    EXPECT_TRUE(invalidator.GetDirty() == c.expected);
  }
  MControlInvalidator withoutControl(nullptr);
  withoutControl.InvalidateAll();
  EXPECT_TRUE(withoutControl.GetDirty().IsEmpty());
}

TEST_F(MControlInvalidatorTest, OnePassPostsOneRepaintAndTheGuiTakesTheRectangle) {
  ManualGuiWakeup gui;
  FakeControl control(100, 20);
  MControlInvalidator invalidator(&control);
  invalidator.InvalidateAll();
  // Marking twice before a pass still leaves a single rectangle and leads to a single post.
  invalidator.InvalidateAll();
  invalidator.Process();
  EXPECT_EQ(gui.Requests(), 1);
  EXPECT_EQ(GetGlobalEventProcessor().GetPendingCount(), 1);
  EXPECT_FALSE(invalidator.GetDirty().IsEmpty()) << "still dirty until the GUI thread takes it";

  // A slow GUI thread: a second pass posts again, and that call finds
  // nothing left to do.
  invalidator.Process();
  // Two calls are queued by now; the first takes the rectangle, so the second repaints nothing and
  // the count stays at one.
  gui.Pump();
  ASSERT_EQ(control.repaints.size(), 1u);
  EXPECT_TRUE(control.repaints[0] == (Rect{0, 0, 99, 19}));
  EXPECT_TRUE(invalidator.GetDirty().IsEmpty());
  invalidator.Process();
  EXPECT_EQ(GetGlobalEventProcessor().GetPendingCount(), 0) << "nothing dirty, nothing posted";
}

TEST_F(MControlInvalidatorTest, AQueuedCallGoesWithItsInvalidator) {
  ManualGuiWakeup gui;
  FakeControl control(10, 10);
  MControlInvalidatorThread& thread = GetControlInvalidatorThread();
  // Counts are compared with this starting value, so invalidators registered elsewhere in the
  // process do not matter.
  const int32_t before = thread.GetCount();
  {
    MControlInvalidator invalidator(&control);
    EXPECT_EQ(thread.GetCount(), before + 1);
    invalidator.InvalidateAll();
    invalidator.Process();
    EXPECT_EQ(GetGlobalEventProcessor().GetPendingCount(), 1);
  }
  EXPECT_EQ(thread.GetCount(), before);
  // The destructor must withdraw the queued call, because running it later would reach an
  // invalidator that no longer exists.
  EXPECT_EQ(GetGlobalEventProcessor().GetPendingCount(), 0);
  gui.Pump();
  EXPECT_TRUE(control.repaints.empty());
}

TEST_F(MControlInvalidatorTest, TheThreadPostsWhatOtherThreadsMarkAndResumesAfterARestart) {
  ManualGuiWakeup gui;
  FakeControl control(64, 32);
  MControlInvalidator invalidator(&control);
  MControlInvalidatorThread& thread = GetControlInvalidatorThread();
  ASSERT_FALSE(thread.HasSystemThread()) << "no thread before the window system starts one";

  thread.Start();
  thread.SetPriority(MThread::Priority::Idle);
  std::thread([&] { invalidator.InvalidateAll(); }).join();  // as the audio thread would
  // The thread posts in its own time, so the test waits for the request before pumping. The
  // repaint itself runs inside Pump on the test's thread, which is why the vector of repaints
  // needs no lock.
  ASSERT_TRUE(WaitUntil([&] { return gui.Requests() >= 1; }));
  gui.Pump();
  ASSERT_EQ(control.repaints.size(), 1u);
  EXPECT_TRUE(control.repaints[0] == (Rect{0, 0, 63, 31}));

  // Stopped: the rectangle is only recorded.
  thread.RequestStop();
  ASSERT_TRUE(thread.WaitForEnd(10000));
  // Read after the thread has ended, so nothing can raise the number in between and the equality
  // check below does not depend on timing.
  const int requests = gui.Requests();
  invalidator.InvalidateAll();
  EXPECT_EQ(gui.Requests(), requests);
  EXPECT_FALSE(invalidator.GetDirty().IsEmpty());

  thread.Start();
  // No new mark is made after the restart; the rectangle recorded while the thread was stopped is
  // enough to cause this request.
  ASSERT_TRUE(WaitUntil([&] { return gui.Requests() > requests; }));
  gui.Pump();
  EXPECT_EQ(control.repaints.size(), 2u);
}

TEST_F(MControlInvalidatorTest, InvalidatorsComeAndGoWhileTheThreadRuns) {
  ManualGuiWakeup gui;
  GetControlInvalidatorThread().Start();
  std::vector<std::thread> threads;
  std::atomic<int> made{0};
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      // Declared outside the loop so that it outlives all 50 invalidators that point to it.
      FakeControl control(8, 8);
      for (int i = 0; i < 50; ++i) {
        MControlInvalidator invalidator(&control);
        invalidator.InvalidateAll();
        ++made;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(made, 150);
  // The controls ended with their threads, so a call left in the queue would touch destroyed
  // objects. The invalidator thread is still running, but these invalidators are gone and it has
  // nothing of theirs to post.
  gui.Pump();  // calls of dead invalidators went with them
  EXPECT_EQ(GetGlobalEventProcessor().GetPendingCount(), 0);
}

}  // namespace
