// The colour editor's clipboard on a real X server: another client asks
// for the "QuorvaneColor" target of a copied colour and reads the
// document, and a document that client offers is pasted.

#include "display/window/XvfbTest.h"
#include "editors/misc/MColorEditor.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/base/TestStyle.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

namespace vellisant::test {
namespace {

// The other X client: its own connection and a window to receive on.
class OtherClient {
 public:
  // Atoms are shared across the X server by name, so these equal the ones another connection gets
  // for the same names. If no display opens, the members keep their zero defaults, and the test
  // checks display before going on.
  OtherClient() {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    // The window is not mapped; it serves as an address, first as requestor and later as selection
    // owner.
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    clipboard = XInternAtom(display, "CLIPBOARD", False);
    target = XInternAtom(display, "QuorvaneColor", False);
    targets = XInternAtom(display, "TARGETS", False);
    property = XInternAtom(display, "OTHER_TRANSFER", False);
  }
  ~OtherClient() {
    if (display == nullptr) return;
    XDestroyWindow(display, window);
    XCloseDisplay(display);
  }
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;

  // Answers requests for the target with `document` until told to stop.
  void Serve(const std::string& document, const std::atomic<bool>& stop) {
    // XPending does not block, whereas XNextEvent does on an empty queue, so stop is noticed
    // within about one sleep even when no request arrives.
    while (!stop.load()) {
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != SelectionRequest) continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // None means the conversion is refused. It stays for a target other than the two below, so
        // that requestor still gets a reply.
        reply.property = None;
        if (request.target == target) {
          // The property is written before the notification goes out, because the requestor reads
          // it as soon as it is notified.
          XChangeProperty(display, request.requestor, request.property, target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(document.data()), int(document.size()));
          reply.property = request.property;
        } else if (request.target == targets) {
          // Xlib takes format 32 data as long-sized items, which Atom matches; the 2 counts items,
          // not bytes.
          const Atom offered[] = {targets, target};
          XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(offered), 2);
          reply.property = request.property;
        }
        XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(display);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  Display* display = nullptr;
  Window window = 0;
  Atom clipboard = 0, target = 0, targets = 0, property = 0;
};

class ColorEditorX11Test : public platform::XvfbTest {
 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    // After a skipped or failed base setup, system, context and editor stay null, which TearDown
    // has to cope with.
    if (IsSkipped() || HasFailure()) return;
    system = MNativeWindowSystem::CreateX11();
    MWindows::CreateInstance(nullptr, new TestStyle, system);
    context = MWindows::GetInstance();
    editor = std::make_unique<MColorEditor>(nullptr, MString("editor"), MValueLink<MColor>());
  }
  void TearDown() override {
    // The editor goes first and pending events run while the context still exists; clearing the
    // instance afterwards leaves no pointer to the deleted context.
    editor.reset();
    GetGlobalEventProcessor().ProcessPendingEvents();
    if (context != nullptr) {
      delete context;
      MWindows::SetInstance(nullptr);
    }
  }

  MNativeWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  std::unique_ptr<MColorEditor> editor;
};

TEST_F(ColorEditorX11Test, AnotherClientReadsACopiedColourAndOffersOneToPaste) {
  OtherClient other;
  ASSERT_NE(other.display, nullptr);

  // Four different bytes make a swapped channel visible: 12, 34, 56, 78 must come out as 12345678.
  editor->SetColor(MValueLink<MColor>::Holding(MColor::FromRGBA(0x12, 0x34, 0x56, 0x78)), true);
  editor->CopyToClipboard();
  XConvertSelection(other.display, other.clipboard, other.target, other.property, other.window, CurrentTime);
  XFlush(other.display);
  // The editor's side answers while its window system is pumped.
  std::string document;
  bool answered = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!answered && std::chrono::steady_clock::now() < deadline) {
    // Both sides run on this thread, so the loop polls: a blocking wait for the reply would keep
    // the editor from sending it.
    system->PumpMessages();
    XEvent event;
    if (XCheckTypedWindowEvent(other.display, other.window, SelectionNotify, &event)) {
      answered = true;
      ASSERT_EQ(event.xselection.property, other.property);
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      // The length is in 32-bit units, so up to 262144 bytes are read. True deletes the property
      // once it is read to the end.
      ASSERT_EQ(XGetWindowProperty(other.display, other.window, other.property, 0, 1 << 16, True, AnyPropertyType,
                                   &type, &format, &count, &after, &data),
                Success);
      document.assign(reinterpret_cast<const char*>(data), count);
      XFree(data);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ASSERT_TRUE(answered);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(document.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << document;
  EXPECT_NE(document.find("<MColor>12345678</MColor>"), std::string::npos) << document;

  // Now the other client holds the clipboard with a document of its own.
  XSetSelectionOwner(other.display, other.clipboard, other.window, CurrentTime);
  // The ownership change must have reached the server before the paste, or the request could still
  // go to the previous owner.
  XSync(other.display, False);
  ASSERT_EQ(XGetSelectionOwner(other.display, other.clipboard), other.window);
  std::atomic<bool> stop{false};
  // The paste needs an answer while it runs, hence the second thread. Until the join only that
  // thread touches the other client's connection.
  std::thread server([&] { other.Serve("<?xml version=\"1.0\" encoding=\"utf-8\"?><MColor>c0ffee80</MColor>", stop); });
  editor->PasteFromClipboard();
  // Set after the paste has returned, so the requests it waits for are still served; the join then
  // ends the use of the captured locals.
  stop = true;
  server.join();
  const MColor pasted = editor->GetColor();
  EXPECT_EQ(pasted.red, 0xC0);
  EXPECT_EQ(pasted.green, 0xFF);
  EXPECT_EQ(pasted.blue, 0xEE);
  EXPECT_EQ(pasted.alpha, 0x80);
}

}  // namespace
}  // namespace vellisant::test
