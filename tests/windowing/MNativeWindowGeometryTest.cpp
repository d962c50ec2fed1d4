// Where a window stays when its size changes: a window inside a host's
// window keeps its place in that window, wherever the host's window is on
// the screen; a window of its own keeps its place on the screen.
#include "windowing/WindowSystemFixture.h"

#include <gtest/gtest.h>

namespace vellisant::test {
namespace {

using platform::window_box;

constexpr uint64_t kHostWindow = 0x5000;

TEST_F(WindowSystemTest, ResizingKeepsAWindowWhereItIsInItsHostsWindowOrOnTheScreen) {
  const struct {
    const char* name;
    bool inHost;
    window_box placed;  // where the window is in its parent (the screen without one)
    window_box onScreen;
  } cases[] = {
      {"inside a host window at +100+300", true, {0, 0, 400, 250}, {100, 300, 500, 550}},
      {"a window of its own", false, {10, 20, 410, 270}, {10, 20, 410, 270}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CountingControl window;
    const uint64_t id = MakeWindow(window);  // at (10, 20) on the screen
    if (c.inHost) {
      Backend().set_foreign_origin(kHostWindow, {100, 300});
      Backend().set_foreign_parent(id, kHostWindow);
    }
    // The two sizes a host's resizes hand on, one after the other.
    system->ResizeSystemWindow(window, {300, 200});
    system->ResizeSystemWindow(window, {400, 250});
    EXPECT_EQ(Backend().find(id)->rect, c.placed);
    MRect rect;
    system->GetWindowRect(rect, window);
    EXPECT_EQ(rect, (MRect{c.onScreen.left, c.onScreen.top, c.onScreen.right - 1, c.onScreen.bottom - 1}));
    Backend().destroy_window(id);
  }
}

}  // namespace
}  // namespace vellisant::test
