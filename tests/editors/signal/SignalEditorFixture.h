#pragma once
// The signal editors on the off-screen backend: a style with distinct
// shape, red and blue colours and a vertical scale factor, a window of
// 340 x 230 laid out as the window code lays it out, and a drawer that
// records the viewer's drawing operations while it draws.

#include "controls/core/ControlFixture.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vellisant::test {

// Counts the bitmaps it is told have changed.
class CountingRenderer : public RecordingRenderer {
 public:
  void UpdateBitmap(MBitmap& bitmap) override { updated.push_back(&bitmap); }
  std::vector<MBitmap*> updated;
};

class SignalEditorStyle : public RecordingStyle {
 public:
  // The style owns its renderer: the recording one goes.
  SignalEditorStyle() {
    delete renderer_;
    renderer_ = recorder = counter = new CountingRenderer;
  }
  MColor& GetColor(MColor& color, MStdColor role, const MControlBase*, uint8_t) override {
    if (role == MStdColor::Shape) color = shape;
    if (role == MStdColor::Red) color = red;
    if (role == MStdColor::Blue) color = blue;
    return color;
  }
  int32_t ScaleY(int32_t length) override { return length * scaleY; }

  MColor shape = MColor::FromRGBA(200, 220, 240, 255);
  // Alphas below 255, which the audio image raises to 255.
  MColor red = MColor::FromRGBA(255, 0, 0, 90);
  MColor blue = MColor::FromRGBA(0, 0, 255, 90);
  int32_t scaleY = 1;
  CountingRenderer* counter;
};

// What the viewer asked of the drawer, in order, each also drawn.
struct DrawCall {
  enum Kind { MoveTo, LineTo, MoveToF, LineToF, Fill } kind;
  double x, y;    // the point; a fill's left and top
  double x2, y2;  // a fill's right and bottom
  MColor color;
  MColorOp op;
};

class RecordingDrawer : public MDrawerToMBitmap {
 public:
  RecordingDrawer(MBitmap* target, MColor shapeColor) : MDrawerToMBitmap(target), shape(shapeColor) {}
  MColor GetColor(MStdColor id) const override { return id == MStdColor::Shape ? shape : MColor{}; }
  void MoveTo(MVector2DT<int32_t> p) override {
    calls.push_back({DrawCall::MoveTo, double(p.x), double(p.y), 0, 0, {}, MColorOp::None});
    MDrawerToMBitmap::MoveTo(p);
  }
  void LineTo(MVector2DT<int32_t> p, MColor color, MColorOp op) override {
    calls.push_back({DrawCall::LineTo, double(p.x), double(p.y), 0, 0, color, op});
    MDrawerToMBitmap::LineTo(p, color, op);
  }
  void MoveToF(MVector2DT<double> p) override {
    calls.push_back({DrawCall::MoveToF, p.x, p.y, 0, 0, {}, MColorOp::None});
    MDrawerToMBitmap::MoveToF(p);
  }
  void LineToF(MVector2DT<double> p, MColor color, MColorOp op) override {
    calls.push_back({DrawCall::LineToF, p.x, p.y, 0, 0, color, op});
    MDrawerToMBitmap::LineToF(p, color, op);
  }
  void FillRectangle(const MRect& r, MColor color, MColorOp op) override {
    calls.push_back({DrawCall::Fill, double(r.left), double(r.top), double(r.right), double(r.bottom), color, op});
    MDrawerToMBitmap::FillRectangle(r, color, op);
  }
  std::vector<DrawCall> Only(DrawCall::Kind kind) const {
    std::vector<DrawCall> found;
    for (const DrawCall& call : calls)
      if (call.kind == kind) found.push_back(call);
    return found;
  }

  MColor shape;
  std::vector<DrawCall> calls;
};

class SignalEditorTest : public ::testing::Test {
 protected:
  static constexpr int32_t kLeft = 20;  // the control in its window
  static constexpr int32_t kTop = 10;

  SignalEditorTest() {
    backend = new platform::offscreen_backend;
    system = new RecordingWindowSystem(std::unique_ptr<platform::window_backend>(backend));
    MWindows::CreateInstance(nullptr, style, system);
    context = MWindows::GetInstance();
  }
  ~SignalEditorTest() override {
    Deliver();
    MControl::tabletModeQuery.store(nullptr);
    window.reset();
    delete context;
    MWindows::SetInstance(nullptr);
  }

  // A new window of 340 x 230, not yet laid out.
  MControl& NewWindow() {
    window = std::make_unique<MControl>(nullptr, MString("window"));
    window->size = {340, 230};
    return *window;
  }
  // A window lock, a bound system window and a first layout.
  void LayOut() { OpenLaidOut(*window, *system, *backend); }
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  // Mouse events at control coordinates, sent to the window.
  bool Send(uint32_t type, int32_t x, int32_t y, uint32_t modifiers = 0, int32_t wheel = 0) {
    MInputEvent event;
    event.type = type;
    event.x = x + kLeft;
    event.y = y + kTop;
    event.modifiers = modifiers;
    event.wheelDelta = wheel;
    return window->SendEvent(event);
  }
  // The pointer in control coordinates.
  MControlBase::Point Pointer() {
    MControlBase::Point p;
    system->GetCursorClientPos(*window, p);
    return {p.x - kLeft, p.y - kTop};
  }

  SignalEditorStyle* style = new SignalEditorStyle;
  platform::offscreen_backend* backend = nullptr;
  RecordingWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  std::unique_ptr<MControl> window;
};

}  // namespace vellisant::test
