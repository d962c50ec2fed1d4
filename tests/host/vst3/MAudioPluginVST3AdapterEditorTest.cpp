// The VST 3 views of the adapter, on the off-screen backend: which names
// make a view and how long it lives, the platform types, attaching into
// the host's window with its run loop and removing, the size, its
// constraint and the host's resize requests both ways, and the keys.

#include "host/HostEditorFixture.h"
#include "host/Vst3Host.h"
#include "host/vst3/MAudioPluginVST3AdapterEditor.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vst3 = vellisant::platform::vst3;
using vellisant::test::EditorTestPlugin;
using vellisant::tools::Vst3HostApplication;
using vellisant::tools::Vst3HostObject;
using View = MAudioPluginVST3Adapter::MEditor;

namespace {

// Never opened as a window: it is handed over as the parent and later compared with the parent the
// off-screen window recorded.
constexpr std::uintptr_t kHostWindow = 0x5a0003;

// What a view registered with the host's run loop.
class RecordingRunLoop final : public Vst3HostObject<vst3::IRunLoop> {
 public:
  vst3::tresult registerEventHandler(vst3::IEventHandler* handler, vst3::FileDescriptor fd) override {
    handlers.push_back({handler, fd});
    return vst3::kResultOk;
  }
  vst3::tresult unregisterEventHandler(vst3::IEventHandler* handler) override {
    // Removes every entry of the handler, so a double registration leaves nothing behind. A
    // handler that was never registered is accepted too.
    std::erase_if(handlers, [&](const auto& h) { return h.first == handler; });
    return vst3::kResultOk;
  }
  vst3::tresult registerTimer(vst3::ITimerHandler* handler, vst3::TimerInterval ms) override {
    timers.push_back({handler, ms});
    return vst3::kResultOk;
  }
  vst3::tresult unregisterTimer(vst3::ITimerHandler* handler) override {
    std::erase_if(timers, [&](const auto& t) { return t.first == handler; });
    return vst3::kResultOk;
  }

  // Plain pointers without a reference: an entry may be called only while the view that registered
  // it is still attached.
  std::vector<std::pair<vst3::IEventHandler*, vst3::FileDescriptor>> handlers;
  std::vector<std::pair<vst3::ITimerHandler*, vst3::TimerInterval>> timers;
};

// The host's side of a view: gives its run loop (when it has one) and
// answers resize requests by calling the view's onSize with what it grants.
class RecordingFrame final : public Vst3HostObject<vst3::IPlugFrame> {
 public:
  // The run loop is a separate object with its own count, so the caller gets a reference on the
  // loop, not on the frame. With no loop set, the request falls through to the base class like any
  // other interface.
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override {
    if (obj != nullptr && loop != nullptr && vst3::SameID(iid, vst3::IRunLoop::iid)) {
      *obj = static_cast<vst3::IRunLoop*>(loop);
      loop->addRef();
      return vst3::kResultOk;
    }
    return Vst3HostObject<vst3::IPlugFrame>::queryInterface(iid, obj);
  }
  // Calls back into the view before returning, as a host may, so the view has to cope with onSize
  // while its own request is still open. Only the width is limited: with widest at 450, a request
  // for 600 x 350 is granted as 450 x 350.
  vst3::tresult resizeView(vst3::IPlugView* view, vst3::ViewRect* rect) override {
    requests.push_back(*rect);
    vst3::ViewRect granted = *rect;
    granted.right = std::min(granted.right, granted.left + widest);
    if (view != nullptr) view->onSize(&granted);
    // Returned whatever was granted above, so a test can have the host resize the view and still
    // answer no.
    return answer;
  }

  // Not owned. Null stands for a host that offers no run loop.
  RecordingRunLoop* loop = nullptr;
  std::vector<vst3::ViewRect> requests;
  // About a million pixels, which is no limit until a test lowers it.
  int32_t widest = 1 << 20;
  vst3::tresult answer = vst3::kResultOk;
};

// Gives each test a fresh, initialised adapter around an editor plug-in, plus a frame and run loop
// that record what the view asks of them. The frame is not connected here: a test calls setFrame
// itself, because several tests check what happens without one. A test also releases its own
// views, since each holds a reference on the adapter.
class Vst3ViewTest : public vellisant::test::HostEditorTest {
 protected:
  void SetUp() override {
    HostEditorTest::SetUp();
    Make();
  }
  void TearDown() override {
    // The adapter goes before the base fixture is taken down, because its plug-in may still hold
    // an editor.
    Drop();
    HostEditorTest::TearDown();
  }

  void Make() {
    auto made = std::make_unique<EditorTestPlugin>();
    // The adapter takes ownership on the next line; this pointer only observes, and is good for as
    // long as the adapter lives.
    plugin = made.get();
    adapter = new MAudioPluginVST3Adapter(std::move(made));
    ASSERT_EQ(adapter->initialize(&application), vst3::kResultOk);
    frame.loop = &loop;
  }
  void Drop() {
    // Does nothing when there is no adapter, so a second call is harmless.
    if (adapter == nullptr) return;
    adapter->terminate();
    adapter->release();
    adapter = nullptr;
  }
  // The caller owns the one reference the new view starts with. A refused name would come back as
  // null, which the cast keeps.
  View* NewView() { return static_cast<View*>(adapter->createView("editor")); }
  vst3::tresult Attach(View* view) {
    return view->attached(reinterpret_cast<void*>(kHostWindow), vst3::kPlatformTypeX11EmbedWindowID);
  }

  Vst3HostApplication application;
  RecordingRunLoop loop;
  RecordingFrame frame;
  EditorTestPlugin* plugin = nullptr;
  MAudioPluginVST3Adapter* adapter = nullptr;
};

TEST_F(Vst3ViewTest, OnlyTheNameEditorMakesAViewWhichItsLastReleaseDeletes) {
  // The cast gives the null a pointer type; with a bare nullptr the braced list would mix two
  // types and not compile.
  for (const char* name : {"Editor", "editorx", "edito", "EDITOR", "", static_cast<const char*>(nullptr)})
    EXPECT_EQ(adapter->createView(name), nullptr) << (name != nullptr ? name : "null");
  EXPECT_EQ(adapter->GetEditorView(), nullptr);

  // Taken before any view exists, so the later checks count views and do not depend on what the
  // adapter itself starts with.
  const vst3::uint32 adapterReferences = adapter->GetReferenceCount();
  View* first = NewView();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetReferenceCount(), 1u);
  EXPECT_EQ(adapter->GetEditorView(), first);
  // A wrong name later leaves the view the adapter names alone.
  EXPECT_EQ(adapter->createView("editor "), nullptr);
  EXPECT_EQ(adapter->GetEditorView(), first);

  View* second = NewView();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(adapter->GetEditorView(), second);
  // Each view keeps the adapter while it lives.
  EXPECT_EQ(adapter->GetReferenceCount(), adapterReferences + 2);

  // A successful query adds a reference, which the release below takes back from 2 to 1.
  void* asked = nullptr;
  ASSERT_EQ(first->queryInterface(vst3::IPlugView::iid.bytes, &asked), vst3::kResultOk);
  EXPECT_EQ(asked, static_cast<vst3::IPlugView*>(first));
  EXPECT_EQ(first->GetReferenceCount(), 2u);
  EXPECT_EQ(first->release(), 1u);
  // asked still holds the pointer from the successful query, so the null below shows that a
  // refusal clears it.
  EXPECT_EQ(first->queryInterface(vst3::IEditController::iid.bytes, &asked), vst3::kNoInterface);
  EXPECT_EQ(asked, nullptr);

  // The older view goes while the newer one is current: its end must not clear the adapter's
  // pointer to the other view.
  EXPECT_EQ(first->release(), 0u);
  EXPECT_EQ(adapter->GetEditorView(), second);
  EXPECT_EQ(adapter->GetReferenceCount(), adapterReferences + 1);
  // The view's end clears the adapter's pointer to it.
  EXPECT_EQ(second->release(), 0u);
  EXPECT_EQ(adapter->GetEditorView(), nullptr);
  EXPECT_EQ(adapter->GetReferenceCount(), adapterReferences);
}

// The list has near misses on both sides of the accepted name, one character longer and two
// shorter, so a comparison of prefixes would be caught.
TEST_F(Vst3ViewTest, OnlyX11WindowsAreSupported) {
  View* view = NewView();
  const struct {
    const char* type;
    vst3::tresult answer;
  } cases[] = {{"X11EmbedWindowID", vst3::kResultOk},
               {vst3::kPlatformTypeHWND, vst3::kResultFalse},
               {"X11EmbedWindowIDx", vst3::kResultFalse},
               {"X11EmbedWindow", vst3::kResultFalse},
               {vst3::kPlatformTypeNSView, vst3::kResultFalse},
               {"", vst3::kResultFalse},
               {nullptr, vst3::kResultFalse}};
  for (const auto& c : cases) EXPECT_EQ(view->isPlatformTypeSupported(c.type), c.answer) << (c.type ? c.type : "null");
  // attached refuses what isPlatformTypeSupported refuses.
  view->setFrame(&frame);
  // The frame has a run loop by now, so a missing one cannot be the reason for the refusal.
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(kHostWindow), vst3::kPlatformTypeHWND), vst3::kResultFalse);
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(kHostWindow), nullptr), vst3::kResultFalse);
  EXPECT_EQ(plugin->GetEditor(), nullptr);
  EXPECT_FALSE(plugin->editorOpened);
  view->release();
}

TEST_F(Vst3ViewTest, TheFirstGetSizeMeasuresAnEditorItFreesAndTheAttachedOneHasItsSize) {
  View* view = NewView();
  // Starts at -1 so that a left or top the view failed to write would show up.
  vst3::ViewRect size{-1, -1, -1, -1};
  ASSERT_EQ(view->getSize(&size), vst3::kResultOk);
  EXPECT_EQ(size.left, 0);
  EXPECT_EQ(size.top, 0);
  EXPECT_EQ(size.right, 400);
  EXPECT_EQ(size.bottom, 250);
  EXPECT_EQ(plugin->editorsMade, 1);
  // A host that never attaches it keeps no editor.
  EXPECT_EQ(plugin->GetEditor(), nullptr);
  EXPECT_FALSE(plugin->editorAttached);
  // The second answer must come from the remembered size: the count of editors stays at 1.
  size = {};
  ASSERT_EQ(view->getSize(&size), vst3::kResultOk);
  EXPECT_EQ(size.right, 400);
  EXPECT_EQ(plugin->editorsMade, 1);

  view->setFrame(&frame);
  ASSERT_EQ(Attach(view), vst3::kResultOk);
  // The measured editor was freed, so attaching builds a second one.
  EXPECT_EQ(plugin->editorsMade, 2);
  MAudioPlugin::MEditor* editor = &plugin->Editor();
  EXPECT_EQ(editor->GetCurrentWidth(), 400);
  EXPECT_EQ(editor->GetCurrentHeight(), 250);
  // The host already knows 400 x 250 from getSize, so there is nothing to ask for.
  EXPECT_TRUE(frame.requests.empty());
  EXPECT_TRUE(plugin->editorOpened);
  EXPECT_EQ(WindowOf(*editor)->parent, kHostWindow);
  EXPECT_TRUE(WindowOf(*editor)->visible);
  view->removed();
  view->release();
}

// The first view's attach and removal leave a size that outlives the view and is known to another
// plug-in instance.
TEST_F(Vst3ViewTest, AFreshInstanceIsToldTheSizeOfAnEditorAttachedBeforeWithoutBuildingOne) {
  View* view = NewView();
  view->setFrame(&frame);
  ASSERT_EQ(Attach(view), vst3::kResultOk);
  view->removed();
  view->release();

  auto made = std::make_unique<EditorTestPlugin>();
  EditorTestPlugin* fresh = made.get();
  auto* other = new MAudioPluginVST3Adapter(std::move(made));
  ASSERT_EQ(other->initialize(&application), vst3::kResultOk);
  auto* otherView = static_cast<View*>(other->createView("editor"));
  // A frame of its own keeps this view's requests apart from those of the fixture's frame; the run
  // loop is shared.
  RecordingFrame otherFrame;
  otherFrame.loop = &loop;
  otherView->setFrame(&otherFrame);
  vst3::ViewRect size{};
  ASSERT_EQ(otherView->getSize(&size), vst3::kResultOk);
  EXPECT_EQ(size.right, 400);
  EXPECT_EQ(size.bottom, 250);
  EXPECT_EQ(fresh->editorsMade, 0);
  EXPECT_EQ(fresh->contents, 0);
  EXPECT_EQ(fresh->GetEditor(), nullptr);

  // It is built when it is attached, at the size the host was told.
  ASSERT_EQ(otherView->attached(reinterpret_cast<void*>(kHostWindow), vst3::kPlatformTypeX11EmbedWindowID),
            vst3::kResultOk);
  EXPECT_EQ(fresh->editorsMade, 1);
  EXPECT_EQ(fresh->Editor().GetCurrentWidth(), 400);
  EXPECT_EQ(fresh->Editor().GetCurrentHeight(), 250);
  EXPECT_TRUE(otherFrame.requests.empty());
  otherView->removed();
  // The view is released first because it holds a reference on its adapter.
  otherView->release();
  other->terminate();
  other->release();
}

// The limit applies to each side alone: 4 x 250 is reported as 0 x 250, while 40000 x 5 is
// reported in full.
TEST_F(Vst3ViewTest, SidesOfFourPixelsOrLessAreReportedAsNone) {
  View* view = NewView();
  const struct {
    EditorTestPlugin::Size size;
    int32_t right;
    int32_t bottom;
  } cases[] = {{{3, 3}, 0, 0}, {{4, 250}, 0, 250}, {{40000, 5}, 40000, 5}};
  for (const auto& c : cases) {
    // The size of the contents has to be set before the editor is built, so each case starts with
    // a new one.
    plugin->DestroyEditor();
    plugin->contentsSize = c.size;
    // An editor that stands answers its own size.
    ASSERT_TRUE(plugin->CreateEditor());
    plugin->PrepareEditor();
    vst3::ViewRect size{};
    ASSERT_EQ(view->getSize(&size), vst3::kResultOk);
    // The editor really has the small width, so a 0 in the answer comes from getSize and not from
    // the editor.
    ASSERT_EQ(plugin->Editor().GetCurrentWidth(), c.size.x);
    EXPECT_EQ(size.right, c.right) << c.size.x;
    EXPECT_EQ(size.bottom, c.bottom) << c.size.y;
  }
  view->release();
}

TEST_F(Vst3ViewTest, AttachedNeedsTheHostsRunLoopAndRegistersTheWindowSystemWithIt) {
  View* view = NewView();
  // No plug frame, then a frame without a run loop.
  EXPECT_EQ(Attach(view), vst3::kResultFalse);
  frame.loop = nullptr;
  view->setFrame(&frame);
  EXPECT_EQ(Attach(view), vst3::kResultFalse);
  EXPECT_FALSE(plugin->editorOpened);

  frame.loop = &loop;
  // Attaching must take exactly one reference on the loop, and removing must give it back.
  const vst3::uint32 loopReferences = loop.references;
  ASSERT_EQ(Attach(view), vst3::kResultOk);
  // The window system's wake-up (the off-screen backend has no desktop
  // connection) and the 10 ms timer.
  const int wake = System()->GetWakeDescriptor();
  ASSERT_GE(wake, 0);
  ASSERT_EQ(loop.handlers.size(), 1u);
  EXPECT_EQ(loop.handlers[0].second, wake);
  ASSERT_EQ(loop.timers.size(), 1u);
  EXPECT_EQ(loop.timers[0].second, 10u);
  EXPECT_EQ(loop.references, loopReferences + 1);

  // Either call of the run loop pumps: what was posted is dispatched.
  System()->offscreen.post(0, 0x7771, 0, 0);
  loop.handlers[0].first->onFDIsSet(wake);
  // Posted only after the first call has returned, so that call cannot have dispatched this
  // message.
  System()->offscreen.post(0, 0x7772, 0, 0);
  loop.timers[0].first->onTimer();
  const std::vector<uint32_t> posted = System()->PostedMessages();
  for (uint32_t message : {0x7771u, 0x7772u})
    EXPECT_NE(std::find(posted.begin(), posted.end(), message), posted.end()) << message;

  // Kept across removed, which hides the window and takes it off its parent but does not destroy
  // the editor.
  MAudioPlugin::MEditor& editor = plugin->Editor();
  EXPECT_EQ(view->removed(), vst3::kResultOk);
  EXPECT_TRUE(loop.handlers.empty());
  EXPECT_TRUE(loop.timers.empty());
  EXPECT_EQ(loop.references, loopReferences);
  EXPECT_FALSE(plugin->editorOpened);
  EXPECT_EQ(WindowOf(editor)->parent, 0u);
  EXPECT_FALSE(WindowOf(editor)->visible);
  // The editor stays for the next attached.
  EXPECT_EQ(&plugin->Editor(), &editor);
  ASSERT_EQ(Attach(view), vst3::kResultOk);
  EXPECT_EQ(plugin->editorsMade, 1);
  // A host that releases the view without removing it first leaves nothing
  // registered behind.
  EXPECT_EQ(view->release(), 0u);
  EXPECT_TRUE(loop.handlers.empty());
  EXPECT_TRUE(loop.timers.empty());
  EXPECT_EQ(loop.references, loopReferences);
}

TEST_F(Vst3ViewTest, TheSizeConstraintWidensFromTheLeftAndTopEdges) {
  View* view = NewView();
  // A rectangle of 5 x 5 away from the origin, so that widening from the left and top differs from
  // setting right and bottom to the minimum itself.
  vst3::ViewRect rect{10, 20, 15, 25};
  EXPECT_EQ(view->checkSizeConstraint(&rect), vst3::kResultFalse);  // not prepared
  plugin->contentsAreMinimum = false;
  plugin->minimumEditorSize = {300, 200};
  ASSERT_TRUE(plugin->CreateEditor());
  plugin->PrepareEditor();
  MAudioPlugin::MEditor& editor = plugin->Editor();
  editor.DetectMinimalSize();
  // Read from the editor and not assumed to be 300 x 200. With a minimum width of 300, for
  // example, the right side would become 10 + 300 = 310.
  const MVector2DT<int32_t> minimal = editor.minimalSize;
  // Were the minimum no larger than the rectangle, nothing would need widening and the checks
  // below would prove little.
  ASSERT_GT(minimal.x, 5);
  ASSERT_GT(minimal.y, 5);
  ASSERT_EQ(view->checkSizeConstraint(&rect), vst3::kResultOk);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 10 + minimal.x);
  EXPECT_EQ(rect.bottom, 20 + minimal.y);
  // Never limited above.
  vst3::ViewRect large{0, 0, 5000, 4000};
  ASSERT_EQ(view->checkSizeConstraint(&large), vst3::kResultOk);
  EXPECT_EQ(large.right, 5000);
  EXPECT_EQ(large.bottom, 4000);
  view->release();
}

TEST_F(Vst3ViewTest, TheHostsResizesReachTheEditorAndItsRequestsTheHostOnce) {
  View* view = NewView();
  vst3::ViewRect size{};
  ASSERT_EQ(view->getSize(&size), vst3::kResultOk);
  // Without a plug frame there is nobody to ask.
  EXPECT_FALSE(adapter->ChangeEditorSize({500, 300}));

  view->setFrame(&frame);
  ASSERT_EQ(Attach(view), vst3::kResultOk);
  MAudioPlugin::MEditor& editor = plugin->Editor();
  // The host's own resize: the editor takes it and asks nothing back.
  vst3::ViewRect hosts{0, 0, 520, 330};
  EXPECT_EQ(view->onSize(&hosts), vst3::kResultOk);
  EXPECT_EQ(editor.GetCurrentWidth(), 520);
  EXPECT_EQ(editor.GetCurrentHeight(), 330);
  EXPECT_TRUE(frame.requests.empty());

  // The editor's own new size goes to the host once, although the host
  // answers with onSize from inside its resizeView.
  frame.widest = 450;
  editor.SetSize({600, 350});
  ASSERT_EQ(frame.requests.size(), 1u);
  EXPECT_EQ(frame.requests[0].left, 0);
  EXPECT_EQ(frame.requests[0].top, 0);
  EXPECT_EQ(frame.requests[0].right, 600);
  EXPECT_EQ(frame.requests[0].bottom, 350);
  // The host's answer is the answer.
  frame.answer = vst3::kResultFalse;
  // The frame still calls onSize here; the result follows what resizeView returned, not whether
  // the size was applied.
  EXPECT_FALSE(adapter->ChangeEditorSize({610, 360}));
  frame.answer = vst3::kResultOk;
  EXPECT_TRUE(adapter->ChangeEditorSize({620, 370}));
  // One each for 600, 610 and 620 wide. The calls below find no frame or no view and must not add
  // to it.
  EXPECT_EQ(frame.requests.size(), 3u);

  view->removed();
  view->setFrame(nullptr);
  EXPECT_FALSE(adapter->ChangeEditorSize({500, 300}));
  view->release();
  EXPECT_FALSE(adapter->ChangeEditorSize({500, 300}));
  EXPECT_EQ(frame.requests.size(), 3u);
}

TEST_F(Vst3ViewTest, OnlyAnAttachedViewAsksTheHostForASize) {
  View* view = NewView();
  // As hosts do: the frame first, then the size, then attached.
  view->setFrame(&frame);
  // An editor that stands before it is attached.
  ASSERT_TRUE(plugin->CreateEditor());
  plugin->PrepareEditor();
  vst3::ViewRect size{};
  ASSERT_EQ(view->getSize(&size), vst3::kResultOk);
  MAudioPlugin::MEditor& editor = plugin->Editor();
  // The frame is already set, so only the missing attach keeps this change from reaching the host.
  editor.SetSize({600, 350});
  EXPECT_FALSE(adapter->ChangeEditorSize({610, 360}));
  EXPECT_TRUE(frame.requests.empty());
  ASSERT_EQ(Attach(view), vst3::kResultOk);
  // Attaching may itself have asked for a size, so the count is taken here and not assumed to be
  // zero.
  const size_t asked = frame.requests.size();
  EXPECT_TRUE(adapter->ChangeEditorSize({620, 370}));
  EXPECT_EQ(frame.requests.size(), asked + 1);
  view->removed();
  EXPECT_FALSE(adapter->ChangeEditorSize({630, 380}));
  EXPECT_EQ(frame.requests.size(), asked + 1);
  view->release();
}

TEST_F(Vst3ViewTest, KeysReachTheEditorWindow) {
  View* view = NewView();
  view->setFrame(&frame);
  ASSERT_EQ(Attach(view), vst3::kResultOk);
  // The two ways a key comes in: a key code without a character arrives as a key-down, here 11 as
  // key 37, and a character without a key code arrives as a character event.
  EXPECT_EQ(view->onKeyDown(0, 11, 0), vst3::kResultOk);
  EXPECT_EQ(view->onKeyDown(u'\u00e9', 0, 0), vst3::kResultOk);
  // The window still receives the next key, but its refusal must be passed on so that the host can
  // use the key itself.
  plugin->record->handlesKeys = false;
  EXPECT_EQ(view->onKeyUp(0, 11, 0), vst3::kResultFalse);
  const std::vector<MInputEvent>& keys = plugin->record->keys;
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].type, uint32_t(kInputKeyDown));
  EXPECT_EQ(keys[0].key, 37u);
  EXPECT_EQ(keys[1].type, uint32_t(kInputCharacter));
  EXPECT_EQ(keys[1].character, 0xE9u);
  EXPECT_EQ(keys[2].type, uint32_t(kInputKeyUp));
  // The wheel and focus calls are left to the host, while resizing is allowed.
  EXPECT_EQ(view->onWheel(1.0f), vst3::kResultFalse);
  EXPECT_EQ(view->onFocus(1), vst3::kResultFalse);
  EXPECT_EQ(view->canResize(), vst3::kResultOk);
  view->removed();
  view->release();
}

// The handler's calls as "b1 p1 e1".
std::string Calls(const vellisant::tools::Vst3ComponentHandler& handler) {
  std::string text;
  // The values are left out, so a test that cares about them reads the calls themselves.
  for (const auto& call : handler.calls) {
    if (!text.empty()) text += ' ';
    text += call.what + std::to_string(call.id);
  }
  return text;
}

// The handler's calls are compared as text after each step, because the point at which a gesture
// ends matters as much as its content.
TEST_F(Vst3ViewTest, ADragIsOneGestureAndATypedValueAGestureOfItsOwn) {
  vellisant::tools::Vst3ComponentHandler handler;
  ASSERT_EQ(adapter->setComponentHandler(&handler), vst3::kResultOk);
  View* view = NewView();
  view->setFrame(&frame);
  ASSERT_EQ(Attach(view), vst3::kResultOk);

  // A drag: the left button held through its steps, then released.
  System()->offscreen.set_modifiers(1);
  // Only the first step opens the gesture; the later ones add a value to it.
  for (double value : {0.2, 0.4, 0.6}) plugin->SendAutomation(1, value);
  EXPECT_EQ(Calls(handler), "b1 p1 p1 p1");
  System()->offscreen.set_modifiers(0);
  // Letting go of the button sends nothing by itself. The editor's timer notices it, and the test
  // calls that timer by hand.
  plugin->Editor().OnTimer();
  EXPECT_EQ(Calls(handler), "b1 p1 p1 p1 e1");
  // Guards the index below: call 0 is the begin, so call 3 is the third value, 0.6.
  ASSERT_EQ(handler.calls.size(), 5u);
  EXPECT_DOUBLE_EQ(handler.calls[3].value, 0.6);

  // A typed value, and a change from another thread: the typed value's
  // gesture ends at the editor's timer once a process call has run after it.
  handler.calls.clear();
  plugin->SendAutomation(2, 0.5);
  // Joined at once, so its calls land in a fixed order. This change opens and closes its own
  // gesture, while that of parameter 2 stays open.
  std::thread([&] { plugin->SendAutomation(1, 0.3); }).join();
  plugin->Editor().OnTimer();
  EXPECT_EQ(Calls(handler), "b2 p2 b1 p1 e1");
  // No samples and no buses: even an empty process call counts as one that ran after the typed
  // value.
  vst3::ProcessData data{};
  data.symbolicSampleSize = vst3::kSample32;
  ASSERT_EQ(adapter->process(data), vst3::kResultOk);
  // The process call sends no end itself; that is left to the next timer.
  EXPECT_EQ(Calls(handler), "b2 p2 b1 p1 e1");
  plugin->Editor().OnTimer();
  EXPECT_EQ(Calls(handler), "b2 p2 b1 p1 e1 e2");

  view->removed();
  view->release();
  // The handler is local to this test, and the adapter lives on until TearDown, so it must let go
  // of it here.
  adapter->setComponentHandler(nullptr);
}

TEST_F(Vst3ViewTest, WithoutADisplayTheViewFailsCleanly) {
  const char* display = std::getenv("DISPLAY");
  // Copied before the variable is removed, since the pointer from getenv need not stay valid after
  // that.
  const std::string saved = display != nullptr ? display : "";
  ::unsetenv("DISPLAY");
  MPluginEditorHalf::SetContextMaker(nullptr);  // the X11 window system
  View* view = NewView();
  vst3::ViewRect size{};
  EXPECT_EQ(view->getSize(&size), vst3::kResultFalse);
  // With the frame and its run loop in place, the missing display is what makes attaching fail.
  view->setFrame(&frame);
  EXPECT_EQ(Attach(view), vst3::kResultFalse);
  EXPECT_TRUE(loop.handlers.empty());
  EXPECT_TRUE(loop.timers.empty());
  // Nothing was attached, so there is nothing to remove and the answer is no.
  EXPECT_EQ(view->removed(), vst3::kResultFalse);
  vst3::ViewRect rect{0, 0, 1, 1};
  EXPECT_EQ(view->checkSizeConstraint(&rect), vst3::kResultFalse);
  EXPECT_EQ(view->release(), 0u);
  EXPECT_EQ(plugin->GetEditor(), nullptr);
  EXPECT_EQ(MWindows::GetInstance(), nullptr);
  // Restored for the tests that follow in this process, and only if it was set before. The checks
  // above are all EXPECTs, which carry on after a failure, so this line is still reached.
  if (display != nullptr) ::setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
