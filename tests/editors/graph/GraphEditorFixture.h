#pragma once
// Graph editors on the off-screen backend: graphs that record what the
// editor asks of them, and a 300 x 200 editor inside a window, laid out as
// the window code lays it out. The editor sits at (20, 10) of its window,
// so events (window coordinates) and the editor's own coordinates differ.
//
// By default the style gives controls no size, so the zoomers take no room
// and the editor's client rectangle is (0, 0, 299, 199). A test that asks
// for sized zoomers gets a Y zoomer 13 pixels wide and an X zoomer 17
// pixels high: the client becomes (0, 0, 286, 182) and the graph rectangle
// (41, 5, 281, 165), 240 by 160 steps, on which the fractions of the
// gesture cases fall on whole pixels.

#include "controls/arrange/MScrollBar.h"
#include "controls/arrange/MZoomer.h"
#include "controls/core/ControlFixture.h"
#include "editors/graph/MGraphEditor.h"
#include "foundation/threads/MEventProcessor.h"
#include "shapes/editor/MGraph.h"
#include "streams/xml/MXMLItem.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vellisant::test {

inline std::ostream& operator<<(std::ostream& out, const MRect& r) {
  return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

// Notes every call in a log shared by the graphs of a test, as
// "<name>.<operation>".
class RecordingGraph : public MGraph {
 public:
  RecordingGraph(std::string graphName, std::vector<std::string>& sharedLog)
      : name(std::move(graphName)), log(sharedLog) {}

  void GetRange(double& minX_, double& maxX_, double& minY_, double& maxY_) override {
    Note("range");
    minX_ = range[0];
    maxX_ = range[1];
    minY_ = range[2];
    maxY_ = range[3];
  }
  void Draw(MGraphEditorInterface& editor, MDrawer&) override {
    Note("draw");
    if (!info.empty()) static_cast<MGraphEditor&>(editor).infoText = MString::CreateCopy(info.c_str());
  }
  int32_t ProcessInput(MGraphEditorInterface&, const MInputEvent& event) override {
    Note("input");
    events.push_back(event);
    return (takes & (1u << event.type)) != 0 ? 1 : 0;
  }
  int32_t GetCursor(MGraphEditorInterface&, int32_t x, int32_t y, MCursor*&) override {
    Note("cursor");
    cursorAt = {x, y};
    return cursor;
  }
  void GetHelp(MXMLItem& help) override {
    Note("help");
    (new MXMLItem(&help, MString("graphhelp")))->value = MString::CreateCopy(name.c_str());
  }
  void UpdateTransform(MGraphEditorInterface& editor) override {
    ++transforms;
    rect = editor.GetGraphRect();
    view = editor.GetVisibleFractions();
  }
  bool Store(MXMLItem& item) override {
    Note("store");
    item.SetAttribute(MString("name"), MString::CreateCopy(name.c_str()));
    return stores;
  }
  void Load(MXMLItem& item) override {
    Note("load");
    loaded = item.GetAttributeOrDefault(MString("name"), MString("?"));
  }

  void Note(const char* operation) { log.push_back(name + "." + operation); }

  std::string name;
  std::vector<std::string>& log;
  double range[4] = {0, 1, 0, 1};
  uint32_t takes = 0;  // bit per event type answered non-zero
  int32_t cursor = -1;
  std::string info;  // set as the editor's info text while drawing
  bool stores = true;
  std::vector<MInputEvent> events;
  MVector2DT<int32_t> cursorAt;
  int32_t transforms = 0;
  MRect rect;
  MGraphEditorInterface::VisibleFractions view;
  MString loaded;
};

// Scroll bars of 13 (vertical) and 17 (horizontal) pixels when asked; a
// shape colour whose alpha tells the paint's grid colours apart.
class GraphEditorStyle : public RecordingStyle {
 public:
  MColor& GetColor(MColor& color, MStdColor role, const MControlBase*, uint8_t) override {
    if (role == MStdColor::Shape) color = shape;
    return color;
  }
  void GetDefaultSize(const MControlBase& control, int32_t& width, int32_t& height) override {
    width = height = 0;
    if (!sizedZoomers) return;
    if (control.controlType == MControlType::HScrollBar) height = 17;
    if (control.controlType == MControlType::VScrollBar) width = 13;
  }
  void GetMinimalSize(const MControlBase& control, int32_t& width, int32_t& height) override {
    GetDefaultSize(control, width, height);
  }
  // A renderer that measures (null: the recorder, which gives no drawer).
  MRenderer* GetRenderer(const MControlBase& control) override {
    return measuring != nullptr ? measuring : RecordingStyle::GetRenderer(control);
  }
  bool sizedZoomers = false;
  MColor shape{40, 60, 80, 180};
  MRenderer* measuring = nullptr;
};

class GraphEditorTest : public ::testing::Test {
 protected:
  static constexpr int32_t kLeft = 20;  // the editor in its window
  static constexpr int32_t kTop = 10;

  GraphEditorTest() {
    backend = new platform::offscreen_backend;
    system = new RecordingWindowSystem(std::unique_ptr<platform::window_backend>(backend));
    MWindows::CreateInstance(nullptr, style, system);
    context = MWindows::GetInstance();
  }
  ~GraphEditorTest() override {
    Deliver();
    window.reset();
    graphs.clear();
    delete context;
    MWindows::SetInstance(nullptr);
  }

  // A window of 340 x 230 holding a new 300 x 200 editor, not laid out.
  MGraphEditor& NewEditor() {
    window = std::make_unique<MControl>(nullptr, MString("window"));
    window->size = {340, 230};
    editor = new MGraphEditor(window.get(), MString("editor"));
    editor->position = {kLeft, kTop};
    editor->size = {300, 200};
    return *editor;
  }
  RecordingGraph& NewGraph(const std::string& name) {
    graphs.push_back(std::make_unique<RecordingGraph>(name, log));
    return *graphs.back();
  }
  // A window lock, a bound system window and a first layout.
  void LayOut() { OpenLaidOut(*window, *system, *backend); }
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  // Mouse events at editor coordinates, sent to the window as the window
  // procedure sends them.
  bool Send(uint32_t type, int32_t x, int32_t y, uint32_t modifiers = 0, int32_t wheel = 0) {
    MInputEvent event;
    event.type = type;
    event.x = x + kLeft;
    event.y = y + kTop;
    event.modifiers = modifiers;
    event.wheelDelta = wheel;
    return window->SendEvent(event);
  }
  bool SendKey(uint32_t type, uint32_t key, uint32_t character = 0) {
    MInputEvent event;
    event.type = type;
    event.key = key;
    event.character = character;
    return window->SendEvent(event);
  }

  GraphEditorStyle* style = new GraphEditorStyle;
  platform::offscreen_backend* backend = nullptr;
  RecordingWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  std::vector<std::string> log;
  // Graphs outlive the editor, as the hosts' graphs do.
  std::vector<std::unique_ptr<RecordingGraph>> graphs;
  std::unique_ptr<MControl> window;
  MGraphEditor* editor = nullptr;  // a child of the window
};

}  // namespace vellisant::test
