// The JACK client's editor in a top-level window of its own, on a virtual X
// server under openbox as on a user's desktop: titled with the client's
// name, the editor inside it, Ctrl+S saves the state and closing the window
// ends the program with the state saved.

#include "display/window/XvfbTest.h"
#include "host/jack/JackTestRig.h"
#include "host/jack/MHostJackStateFile.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <thread>
#include <vector>
// After the others: Xlib's macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

using namespace vellisant::test;
using namespace std::chrono_literals;

// Given to the program as --name and searched for as the window title, so the two stay the same
// string.
constexpr const char* kClient = "vlj-editor";

// The top-level window (a child of the root, or of the manager's frame)
// named `title`, 0 when there is none.
Window FindNamed(Display* display, Window under, const std::string& title, int depth = 0) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  // Called on the root at depth 0, the search reaches windows up to four levels below it. A failed
  // query counts as nothing found.
  if (depth > 3 || !XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name != nullptr) {
      if (title == name) found = children[i];
      XFree(name);
    }
    // A child's own name is tried before its descendants', and the first match ends the loops at
    // all levels.
    if (found == 0) found = FindNamed(display, children[i], title, depth + 1);
  }
  // Xlib allocates the list, also when the match came early; with no children it stays null.
  if (children != nullptr) XFree(children);
  return found;
}

// 0 stands for a failed query as well as for no children, so WaitForWindow keeps polling in both
// cases.
unsigned ChildCount(Display* display, Window window) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  if (children != nullptr) XFree(children);
  return count;
}

class VellisantJackEditorX11Test : public vellisant::platform::XvfbTest {
 protected:
  static void SetUpTestSuite() { StartServer("1280x1024x24", vellisant::platform::WindowManager::openbox); }

  void SetUp() override {
    XvfbTest::SetUp();
    // A skip or fatal failure in the base only returns from the base's SetUp, so it has to be
    // checked here before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    if (!vellisant::platform::Installed("jackd")) {
      if (vellisant::platform::InCi()) FAIL() << "jackd is not installed (Debian package jackd2)";
      GTEST_SKIP() << "jackd is not installed (Debian package jackd2)";
    }
    // mkdtemp writes the final name over the X's in place. home is set only once that worked, and
    // TearDown deletes nothing while it is empty.
    std::string folder = (std::filesystem::temp_directory_path() / "vellisant-jack-editor-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    home = folder;
    std::string why;
    ASSERT_TRUE(server.Start(JackTestServer::UniqueName(), 256, home + "/jackd.log", why)) << why;
    display = XOpenDisplay(display_.c_str());
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    int status = 0;
    // Runs after a skipped or failed SetUp too, hence the checks. The program goes first, while
    // its JACK server is still up.
    if (program.Running()) {
      program.Signal(SIGTERM);
      program.Wait(20s, status);
    }
    if (display != nullptr) XCloseDisplay(display);
    server.Stop();
    std::error_code ignored;
    if (!home.empty()) std::filesystem::remove_all(home, ignored);
  }

  Window WaitForWindow() {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
      const Window window = FindNamed(display, DefaultRootWindow(display), kClient);
      // The title alone is not enough: the window counts only once it has a child, the editor.
      if (window != 0 && ChildCount(display, window) > 0) return window;
      if (std::chrono::steady_clock::now() > deadline || !program.Running()) return 0;
      std::this_thread::sleep_for(20ms);
    }
  }

  std::string home;
  JackTestServer server;
  // Declared after server and so destroyed before it: a program still running is killed before
  // jackd is stopped.
  ChildProcess program;
  Display* display = nullptr;
};

TEST_F(VellisantJackEditorX11Test, TheWindowIsTitledWithTheClientsNameAndClosingItEndsTheProgram) {
  const std::string state = home + "/vellisant.state";
  const std::string log = home + "/vellisant-jack.log";
  ASSERT_TRUE(program.Start({VELLISANT_JACK_FILE, "--name", kClient, "--state", state},
                            {"JACK_DEFAULT_SERVER=" + server.Name(), "HOME=" + home, "DISPLAY=" + display_}, log));
  const Window window = WaitForWindow();
  ASSERT_NE(window, 0u) << "no window titled " << kClient << " with the editor in it\n" << ReadText(log);
  ASSERT_TRUE(WaitForText(log, "Ctrl+S in the window saves the state")) << ReadText(log);

  // Ctrl+S, as the keyboard gives it to the window.
  XEvent key{};
  key.xkey.type = KeyPress;
  key.xkey.display = display;
  key.xkey.window = window;
  key.xkey.root = DefaultRootWindow(display);
  key.xkey.state = ControlMask;
  // Key events carry keycodes, which depend on the server's keyboard mapping, so the code for S is
  // looked up there.
  key.xkey.keycode = XKeysymToKeycode(display, XK_s);
  key.xkey.same_screen = True;
  XSendEvent(display, window, True, KeyPressMask, &key);
  // Without the flush the event could stay in Xlib's buffer, as the wait below reads only the log.
  XFlush(display);
  EXPECT_TRUE(WaitForText(log, "state saved to " + state)) << ReadText(log);
  // With the first save gone, the Load at the end can succeed only on a file written at the close.
  std::filesystem::remove(state);

  // The manager's close (_NET_CLOSE_WINDOW), which asks the window to go.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = CurrentTime;
  close.xclient.data.l[1] = 2;  // from a pager or a user's tool
  // Goes to the root with the masks a window manager listens on there; the window meant is named
  // in the event itself.
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &close);
  XFlush(display);
  int status = -1;
  ASSERT_TRUE(program.Wait(20s, status)) << "still running after the window's close\n" << ReadText(log);
  EXPECT_EQ(status, 0) << ReadText(log);
  EXPECT_NE(ReadText(log).find("the window was closed"), std::string::npos) << ReadText(log);
  std::vector<uint8_t> document;
  std::string why;
  // kLoaded also means that length and checksum matched, so the save was complete before the
  // program ended.
  EXPECT_EQ(MHostJackStateFile::Load(state, document, why), MHostJackStateFile::Read::kLoaded) << why;
}

}  // namespace
