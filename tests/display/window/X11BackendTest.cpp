// The X11 backend on a real X server (Xvfb, see XvfbTest).

#include "display/window/XRootWatch.h"
#include "display/window/XvfbTest.h"
#include "display/window/window_backend.h"
#include "display/x11/x11_backend.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vellisant::platform {
namespace {

class X11BackendTest : public XvfbTest {
 protected:
  // A host's window, shown and painted once; 0 if it never showed.
  static window_id ShowHostWindow(window_backend& host, window_box rect) {
    window_create_params params;
    params.rect = rect;
    const window_id window = host.create_window(params);
    host.show(window);
    return WaitFor(host, [&](const window_event& e) { return e.kind == event_kind::paint; }) ? window : 0;
  }
};

TEST_F(X11BackendTest, AWindowOpensPaintsAndTakesImagesCursorsAndShapes) {
  std::unique_ptr<window_backend> backend = Open();
  ASSERT_TRUE(backend);
  EXPECT_STREQ(backend->description(), "X11 window-system");
  EXPECT_GE(backend->connection_descriptor(), 0);
  const std::vector<monitor_info> monitors = backend->monitors();
  ASSERT_FALSE(monitors.empty());
  EXPECT_EQ(monitors[0].bounds, (window_box{0, 0, 1024, 768}));

  window_create_params params;
  params.title = "Vellisant smoke test";
  params.rect = {10, 20, 110, 100};
  const window_id window = backend->create_window(params);
  ASSERT_NE(window, 0u);
  backend->show(window);
  EXPECT_TRUE(
      WaitFor(*backend, [&](const window_event& e) { return e.kind == event_kind::paint && e.window == window; }));
  EXPECT_TRUE(backend->is_visible(window));
  const window_box rect = backend->get_rect(window);
  EXPECT_EQ(rect.right - rect.left, 100);
  EXPECT_EQ(rect.bottom - rect.top, 80);

  std::vector<uint32_t> pixels(100 * 80, 0xFF336699u);
  backend->put_image(window, pixels.data(), 100, 80, {0, 0, 100, 80});
  backend->put_image(window, pixels.data(), 100, 80, {10, 10, 20, 20});

  const std::vector<uint32_t> arrow(16 * 16, 0xFF000000u);
  const cursor_id cursor = backend->create_cursor(arrow.data(), 16, 16, 0, 0);
  EXPECT_NE(cursor, 0u);
  backend->set_cursor(window, cursor);
  std::vector<uint8_t> mask(100 * 80, 255);
  mask[0] = 0;
  backend->set_shape(window, mask.data(), 100, 80, 100);
  backend->set_pointer_position({30, 40});
  EXPECT_EQ(backend->pointer_position(), (window_point{30, 40}));
  backend->hide(window);
  backend->destroy_cursor(cursor);
  backend->destroy_window(window);
  EXPECT_FALSE(backend->is_visible(window));
}

TEST_F(X11BackendTest, AnEditorOpensAsAChildOfAForeignWindow) {
  std::unique_ptr<window_backend> host = Open();
  std::unique_ptr<window_backend> backend = Open();
  ASSERT_TRUE(host && backend);
  const window_id hostWindow = ShowHostWindow(*host, {0, 0, 300, 200});
  ASSERT_NE(hostWindow, 0u);

  window_create_params params;
  params.rect = {5, 5, 105, 55};
  params.foreign_parent = hostWindow;
  const window_id editor = backend->create_window(params);
  ASSERT_NE(editor, 0u);
  backend->show(editor);
  EXPECT_TRUE(
      WaitFor(*backend, [&](const window_event& e) { return e.kind == event_kind::paint && e.window == editor; }));
  EXPECT_EQ(backend->client_origin(editor),
            (window_point{host->client_origin(hostWindow).x + 5, host->client_origin(hostWindow).y + 5}));
  // The host goes first, taking our window with it: our calls stay harmless.
  host.reset();
  backend->set_rect(editor, {0, 0, 50, 50});
  backend->destroy_window(editor);
}

// A window manager holds the size requests of the root's children and
// answers them in its own time: a window made for a host's window is never
// one of them, before it is put into the host's window, in it, or taken out
// again, and each of its sizes holds at once.
TEST_F(X11BackendTest, AHostedWindowIsNeverAChildOfTheRootAndTakesItsSizesAtOnce) {
  std::unique_ptr<window_backend> host = Open();
  std::unique_ptr<window_backend> backend = Open();
  ASSERT_TRUE(host && backend);
  const window_id hostWindow = ShowHostWindow(*host, {200, 100, 500, 300});
  ASSERT_NE(hostWindow, 0u);

  XRootWatch watch;
  ASSERT_TRUE(watch.Watching());
  window_create_params params;
  params.rect = {40, 30, 140, 90};
  params.hosted = true;
  const window_id editor = backend->create_window(params);
  ASSERT_NE(editor, 0u);
  // On the screen where it was asked to be.
  EXPECT_EQ(backend->get_rect(editor), params.rect);
  const struct {
    const char* what;
    std::uint64_t parent;
    std::int32_t width, height;
  } steps[] = {{"waiting", 0, 220, 130},
               {"in the host's window", hostWindow, 260, 150},
               {"taken out", 0, 120, 70},
               {"in again", hostWindow, 300, 200}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    backend->set_foreign_parent(editor, step.parent);
    backend->set_size(editor, step.width, step.height);
    const window_box rect = backend->get_rect(editor);
    EXPECT_EQ(rect.right - rect.left, step.width);
    EXPECT_EQ(rect.bottom - rect.top, step.height);
  }
  backend->show(editor);
  EXPECT_TRUE(
      WaitFor(*backend, [&](const window_event& e) { return e.kind == event_kind::paint && e.window == editor; }));
  EXPECT_EQ(backend->client_origin(editor), host->client_origin(hostWindow));
  watch.Collect();
  EXPECT_FALSE(watch.Created(editor));
  EXPECT_FALSE(watch.Moved(editor));
  backend->destroy_window(editor);
}

// A window asked to take the focus before it is mapped takes it once it is
// viewable, unless another window was activated meanwhile: the last
// activation is the one the user sees through.
TEST_F(X11BackendTest, ALaterActivationWinsOverAnEarlierOneWaitingForItsWindowToMap) {
  std::unique_ptr<window_backend> backend = Open();
  ASSERT_TRUE(backend);
  window_create_params params;
  params.rect = {10, 20, 110, 100};
  const window_id early = backend->create_window(params);
  params.rect = {200, 20, 300, 100};
  const window_id later = backend->create_window(params);
  ASSERT_TRUE(early != 0 && later != 0);
  backend->activate(early);
  backend->show(later);
  ASSERT_TRUE(
      WaitFor(*backend, [&](const window_event& e) { return e.kind == event_kind::paint && e.window == later; }));
  backend->activate(later);
  backend->show(early);
  ASSERT_TRUE(
      WaitFor(*backend, [&](const window_event& e) { return e.kind == event_kind::paint && e.window == early; }));
  EXPECT_EQ(backend->foreground_window(), later);
  backend->destroy_window(early);
  backend->destroy_window(later);
}

// Invalidations of a window before it paints make one paint of all their
// areas, however many there are.
TEST_F(X11BackendTest, InvalidatingAWindowAgainBeforeItPaintsGrowsItsQueuedPaint) {
  std::unique_ptr<window_backend> backend = Open();
  ASSERT_TRUE(backend);
  const window_id window = ShowHostWindow(*backend, {10, 20, 110, 100});
  ASSERT_NE(window, 0u);
  window_event event;
  while (backend->next_event(event)) {
  }
  for (int i = 0; i < 100; ++i) backend->invalidate(window, {10, 2, 12, 20});
  backend->invalidate(window, {3, 1, 5, 30});
  EXPECT_EQ(backend->queued_events(), 1u);
  ASSERT_TRUE(WaitFor(*backend, [&](const window_event& e) {
    return e.kind == event_kind::paint && e.window == window && e.area == window_box{3, 1, 12, 30};
  }));
  backend->destroy_window(window);
}

// A window manager carries out a top-level window's move when it gets to
// it: until then the window answers with the place it asked for (a window
// opened meanwhile takes its place over from it, and keeps it), and once
// the manager has moved it, with the place it is in.
TEST_F(X11BackendTest, AMoveTheWindowManagerHasNotCarriedOutYetAnswersWithThePlaceAskedFor) {
  if (UnderWindowManager()) GTEST_SKIP() << "the stand-in window manager needs a server without one";
  Display* manager = XOpenDisplay(nullptr);
  ASSERT_NE(manager, nullptr);
  XSelectInput(manager, DefaultRootWindow(manager), SubstructureRedirectMask);
  XSync(manager, False);
  std::unique_ptr<window_backend> backend = Open();
  ASSERT_TRUE(backend);
  window_create_params params;
  params.rect = {10, 20, 110, 100};
  const window_id window = backend->create_window(params);
  ASSERT_NE(window, 0u);
  backend->set_rect(window, {300, 200, 400, 280});
  EXPECT_EQ(backend->get_rect(window), (window_box{300, 200, 400, 280}));
  // The manager takes the request, and puts the window a little elsewhere.
  XEvent request{};
  bool asked = false;
  for (int waited = 0; waited < 10000 && !asked; waited += 20) {
    while (!asked && XPending(manager) > 0) {
      XNextEvent(manager, &request);
      asked = request.type == ConfigureRequest && request.xconfigurerequest.window == Window(window);
    }
    if (!asked) ::usleep(20000);
  }
  ASSERT_TRUE(asked);
  XMoveResizeWindow(manager, Window(window), 320, 210, 100, 80);
  XSync(manager, False);
  EXPECT_TRUE(
      WaitFor(*backend, [&](const window_event& e) { return e.kind == event_kind::configure && e.window == window; }));
  EXPECT_EQ(backend->get_rect(window), (window_box{320, 210, 420, 290}));
  backend->destroy_window(window);
  XCloseDisplay(manager);
}

TEST_F(X11BackendTest, APostFromAnotherThreadWakesTheLoop) {
  std::unique_ptr<window_backend> backend = Open();
  ASSERT_TRUE(backend);
  window_event event;
  while (backend->next_event(event)) {
  }
  std::thread other([&] { backend->post(0, 1025, 0, 0); });
  other.join();
  pollfd fd = {backend->wake_descriptor(), POLLIN, 0};
  ASSERT_EQ(::poll(&fd, 1, 10000), 1);
  ASSERT_TRUE(backend->next_event(event));
  EXPECT_EQ(event.kind, event_kind::posted);
  EXPECT_EQ(event.message, 1025u);
}

TEST_F(X11BackendTest, TheClipboardIsReadInProcessAndFromAnotherConnectionAlsoInPieces) {
  std::unique_ptr<window_backend> reader = Open();
  ASSERT_TRUE(reader);
  const uint32_t format = reader->register_format("QuorvaneColor");
  EXPECT_EQ(reader->register_format("QuorvaneColor"), format);

  std::string why;
  std::vector<uint8_t> data;
  const std::vector<uint8_t> text = {'c', 'o', 'l', 'o', 'u', 'r'};
  ASSERT_EQ(reader->clipboard_set(format, text.data(), text.size(), why), clipboard_status::ok) << why;
  ASSERT_EQ(reader->clipboard_get(format, data, why), clipboard_status::ok) << why;
  EXPECT_EQ(data, text);
  EXPECT_EQ(reader->clipboard_get(13, data, why), clipboard_status::no_data);

  // Another connection owns the clipboard and answers from its own thread;
  // a block larger than one request goes in pieces.
  std::vector<uint8_t> large(6u << 20);
  for (size_t i = 0; i < large.size(); ++i) large[i] = uint8_t(i * 7 + (i >> 12));
  std::atomic<int> stage{0};
  std::thread owner([&] {
    std::unique_ptr<window_backend> backend = Open();
    std::string reason;
    const std::string utf8 =
        "Gr\xC3\xBC\xC3\x9F"
        "e";
    backend->clipboard_set(13, reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), reason);
    stage = 1;
    window_event event;
    while (stage < 3) {
      if (stage == 2) {
        backend->clipboard_set(format, large.data(), large.size(), reason);
        stage = 3;
        break;
      }
      while (backend->next_event(event)) {
      }
      backend->wait(20);
    }
    while (stage < 4) {
      while (backend->next_event(event)) {
      }
      backend->wait(20);
    }
  });
  while (stage < 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(reader->clipboard_get(13, data, why), clipboard_status::ok) << why;
  EXPECT_EQ(std::string(data.begin(), data.end()),
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  EXPECT_EQ(reader->clipboard_get(1, data, why), clipboard_status::no_data) << why;
  stage = 2;
  while (stage < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  data.clear();
  EXPECT_EQ(reader->clipboard_get(format, data, why), clipboard_status::ok) << why;
  EXPECT_TRUE(data == large) << "read " << data.size() << " bytes";
  stage = 4;
  owner.join();
  // The owner's connection is gone, and the clipboard with it.
  EXPECT_EQ(reader->clipboard_get(format, data, why), clipboard_status::no_data);
}

}  // namespace
}  // namespace vellisant::platform
