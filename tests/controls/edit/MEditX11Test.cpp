// Copy and paste between edits of two X connections, both ways, with text
// beyond ASCII and line feeds: each connection lives on its own thread,
// which serves the clipboard requests of the other while it waits.
#include "controls/edit/MEdit.h"
#include "display/window/XvfbTest.h"
#include "streams/xml/MClipboard.h"
#include "windowing/MNativeClipboard.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace vellisant::test {
namespace {

using platform::window_backend;
using platform::window_event;

class EditX11Test : public platform::XvfbTest {
 protected:
  // The provider points at a clipboard object local to the test, so it is cleared before the next
  // test.
  void TearDown() override { MClipboard::SetProvider(nullptr); }

  // Answers the other connection's requests until the stage is reached.
  static void Serve(window_backend& backend, std::atomic<int>& stage, int until) {
    window_event event;
    const auto start = std::chrono::steady_clock::now();
    while (stage.load() < until && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
      // Taking events from the queue lets the backend answer the other side's requests; the events
      // themselves aren't needed.
      while (backend.next_event(event)) {
      }
      backend.wait(10);
    }
  }
  static void SelectAllAndCopy(MEdit& edit) {
    edit.SetSelection(0, 2147483647);
    EXPECT_TRUE(edit.CopyToClipboard());
  }
};

TEST_F(EditX11Test, CopyAndPasteBetweenTwoConnectionsBothWays) {
  // The stages hand over the turn. At 1 the other thread has copied and serves while this one
  // pastes; at 2 this one has finished; at 3 it has copied in turn and serves; at 4 the other has
  // pasted. The copying side has to keep serving, because the text is fetched from it only when
  // the paste asks. A stage of -1 means the other connection couldn't be opened.
  std::atomic<int> stage{0};
  MString pastedThere;
  std::thread other([&] {
    std::unique_ptr<window_backend> backend = Open();
    if (!backend) {
      stage = -1;
      return;
    }
    MNativeClipboard clipboard(*backend);
    MEdit edit(nullptr, MString("there"), MString(u"Gr\u00fc\u00dfe\nzwei \u20ac"), false);
    MClipboard::SetProvider(&clipboard);
    SelectAllAndCopy(edit);
    stage = 1;
    Serve(*backend, stage, 2);
    while (stage.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Set again, as the main thread has set its own clipboard in the meantime.
    MClipboard::SetProvider(&clipboard);
    MEdit multi(nullptr, MString("paste"), MString(), false);
    multi.SetMultiLine(true);
    multi.PasteFromClipboard();
    pastedThere = multi.GetText();
    stage = 4;
  });
  std::unique_ptr<window_backend> backend = Open();
  ASSERT_TRUE(backend);
  MNativeClipboard clipboard(*backend);
  while (stage.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(stage.load(), 1);
  MClipboard::SetProvider(&clipboard);
  MEdit multi(nullptr, MString("here"), MString(), false);
  multi.SetMultiLine(true);
  multi.PasteFromClipboard();
  EXPECT_EQ(multi.GetText(), MString(u"Gr\u00fc\u00dfe\nzwei \u20ac"));
  MEdit single(nullptr, MString("single"), MString(), false);
  single.PasteFromClipboard();
  // A single-line edit takes the line feed as a space.
  EXPECT_EQ(single.GetText(), MString(u"Gr\u00fc\u00dfe zwei \u20ac"));
  stage = 2;

  MEdit source(nullptr, MString("source"), MString(u"\u00e7a va\n\u65e5\u672c"), false);
  SelectAllAndCopy(source);
  stage = 3;
  Serve(*backend, stage, 4);
  other.join();
  EXPECT_EQ(pastedThere, MString(u"\u00e7a va\n\u65e5\u672c"));
}

}  // namespace
}  // namespace vellisant::test
