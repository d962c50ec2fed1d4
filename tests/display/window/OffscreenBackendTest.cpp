/*
 * Runs the offscreen window backend without a display and checks mainly what comes out of its
 * event queue. Each test makes a backend of its own, feeds it timers, posts, invalidations or
 * masks, and reads the events with next_event, which returns false once nothing is due. Time is a
 * fake clock moved by advance and wait, so deadlines can be compared exactly.
 */
#include "display/offscreen/offscreen_backend.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace vellisant::platform {
namespace {

TEST(OffscreenBackendTest, DesktopEventsComeBeforePostsAndPostsBeforeTimers) {
  offscreen_backend backend;
  window_create_params params;
  params.rect = {0, 0, 10, 10};
  const window_id window = backend.create_window(params);
  // The three events are caused in the reverse of the order expected, so the result cannot come
  // from the order of arrival.
  backend.set_timer(window, 1, 5);
  backend.advance(5);
  backend.post(window, 2000, 1, 2);
  backend.invalidate(window, {0, 0, 4, 4});
  std::vector<event_kind> kinds;
  window_event event;
  while (backend.next_event(event)) kinds.push_back(event.kind);
  EXPECT_EQ(kinds, (std::vector<event_kind>{event_kind::paint, event_kind::posted, event_kind::timer}));
}

// A window invalidated again before it paints keeps one paint in the queue,
// covering every area asked for; another window's paint stays its own, and
// once taken the next invalidation queues a paint again.
TEST(OffscreenBackendTest, InvalidatingAWindowAgainBeforeItPaintsGrowsItsQueuedPaint) {
  offscreen_backend backend;
  window_create_params params;
  params.rect = {0, 0, 40, 40};
  const window_id a = backend.create_window(params);
  const window_id b = backend.create_window(params);
  backend.invalidate(a, {0, 0, 4, 4});
  backend.invalidate(b, {1, 1, 2, 2});
  for (int i = 0; i < 100; ++i) backend.invalidate(a, {10, 2, 12, 20});
  // The box around {0, 0, 4, 4}, {10, 2, 12, 20} and this one is {0, 0, 12, 30}. Growing a paint
  // keeps its place, so a still comes before b.
  backend.invalidate(a, {3, 1, 5, 30});
  EXPECT_EQ(backend.queued_events(), 2u);
  window_event event;
  ASSERT_TRUE(backend.next_event(event));
  EXPECT_EQ(event.kind, event_kind::paint);
  EXPECT_EQ(event.window, a);
  EXPECT_EQ(event.area, (window_box{0, 0, 12, 30}));
  ASSERT_TRUE(backend.next_event(event));
  EXPECT_EQ(event.window, b);
  EXPECT_EQ(event.area, (window_box{1, 1, 2, 2}));
  EXPECT_FALSE(backend.next_event(event));

  backend.invalidate(a, {5, 5, 6, 6});
  ASSERT_TRUE(backend.next_event(event));
  EXPECT_EQ(event.area, (window_box{5, 5, 6, 6}));
  EXPECT_EQ(backend.queued_events(), 0u);
}

TEST(OffscreenBackendTest, WaitingMovesTheFakeClockToTheNextDeadline) {
  offscreen_backend backend;
  backend.set_timer(0, 7, 250);
  // With -1 the wait has no limit of its own, so the clock must jump to the timer's deadline at
  // 250.
  backend.wait(-1);
  EXPECT_EQ(backend.now_ms(), 250u);
  window_event event;
  ASSERT_TRUE(backend.next_event(event));
  EXPECT_EQ(event.kind, event_kind::timer);
  EXPECT_EQ(event.param1, 7u);
  // Late by several intervals: one tick, then the next interval from now.
  backend.advance(1000);
  // The clock went from 250 to 1250, past the deadlines at 500, 750, 1000 and 1250.
  ASSERT_TRUE(backend.next_event(event));
  EXPECT_FALSE(backend.next_event(event));
  EXPECT_EQ(backend.next_timer_deadline(), int64_t(1250 + 250));
}

TEST(OffscreenBackendTest, DestroyingAWindowEndsItsTimersAndDesktopEvents) {
  offscreen_backend backend;
  const window_id window = backend.create_window({});
  backend.set_timer(window, 1, 10);
  backend.invalidate(window, {0, 0, 1, 1});
  backend.set_rect(window, {0, 0, 5, 5});
  backend.destroy_window(window);
  // Moves past the timer's 10 only after the window is gone, so a timer left behind would show up
  // as an event.
  backend.advance(100);
  window_event event;
  EXPECT_FALSE(backend.next_event(event));
  EXPECT_FALSE(backend.has_timer(window, 1));
  EXPECT_EQ(backend.next_timer_deadline(), -1);
}

TEST(OffscreenBackendTest, PostsFromManyThreadsAllArrive) {
  offscreen_backend backend;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&backend, t] {
      for (int i = 0; i < 250; ++i) backend.post(0, 1025, uint64_t(t), uint64_t(i));
    });
  // Draining starts after the join; earlier, an empty queue could just mean that a thread had not
  // posted yet.
  for (std::thread& thread : threads) thread.join();
  int count = 0;
  window_event event;
  while (backend.next_event(event)) ++count;
  EXPECT_EQ(count, 1000);
}

TEST(OffscreenBackendTest, ShapesKeepThePixelsAtOrAboveTheThreshold) {
  offscreen_backend backend;
  const window_id window = backend.create_window({});
  const uint8_t mask[4] = {0, 99, 100, 255};
  backend.set_shape(window, mask, 2, 2, 100);
  EXPECT_EQ(backend.find(window)->shape, (std::vector<uint8_t>{0, 0, 1, 1}));
  // With each value below 100 the shape becomes four zeros and not an empty list, and it replaces
  // the first one.
  const uint8_t none[4] = {0, 50, 99, 1};
  backend.set_shape(window, none, 2, 2, 100);
  EXPECT_EQ(backend.find(window)->shape, std::vector<uint8_t>(4, 0));
}

}  // namespace
}  // namespace vellisant::platform
