#pragma once
// The envelope graph in a laid-out graph editor on the off-screen backend,
// and a drawer that records what the graph draws. The editor's graph
// rectangle is (41, 5, 281, 165); with the envelope ranges 0..240 and
// 0..160 of the fixture one envelope unit is one pixel: a value (x, y) lies
// at pixel (41 + x, 165 - y).

#include "editors/envelope/MEnvelopeGraph.h"
#include "editors/graph/GraphEditorFixture.h"
#include "foundation/threads/MLock.h"
#include "graphics/MDrawer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellisant::test {

// A lock that counts what is asked of it.
class EnvelopeCountingLock final : public MSynchronizer {
 public:
  int32_t Lock(int32_t) override {
    ++locks;
    ++held;
    return 0;
  }
  void Unlock() override { --held; }
  int32_t locks = 0;
  int32_t held = 0;
};

// Every drawing call with the clip it met. Style colour n is the entry
// colours[n] (transparent black beyond).
class EnvelopeDrawRecorder : public MDrawer {
 public:
  struct Call {
    std::string op;            // "move", "line", "fill", "gradient", "outline", "disc", "circle"
    MRect rect;                // fill, gradient, outline
    MVector2DT<double> point;  // move, line; disc and circle centres
    int32_t radius = 0;
    MColor color;
    MColor color2;  // the gradient's second colour
    int32_t direction = 0;
    MRect clip;
    int32_t heldLocks = 0;
  };

  MColor GetColor(MStdColor id) const override {
    const auto n = size_t(id);
    return n < colors.size() ? colors[n] : MColor{};
  }
  MRect GetClipRect() const override { return clip; }
  void SetClipRect(const MRect& rect) override { clip = rect; }
  void MoveToF(MVector2DT<double> p) override { Note("move", {}, p, 0, {}); }
  void LineToF(MVector2DT<double> p, MColor color, MColorOp op) override { Note("line", {}, p, 0, color, op); }
  void FillRectangle(const MRect& rect, MColor color, MColorOp op) override { Note("fill", rect, {}, 0, color, op); }
  void FillRectangleGradient(const MRect& rect, MColor from, MColor to, int32_t direction, MColorOp op) override {
    Note("gradient", rect, {}, 0, from, op).color2 = to;
    calls.back().direction = direction;
  }
  void Rectangle(const MRect& rect, MColor color, MColorOp op) override { Note("outline", rect, {}, 0, color, op); }
  void FillCircle(MVector2DT<int32_t> c, int32_t radius, MColor color, MColorOp op) override {
    Note("disc", {}, {double(c.x), double(c.y)}, radius, color, op);
  }
  void Circle(MVector2DT<int32_t> c, int32_t radius, MColor color, MColorOp op) override {
    Note("circle", {}, {double(c.x), double(c.y)}, radius, color, op);
  }

  std::vector<Call> Of(const std::string& op) const {
    std::vector<Call> found;
    for (const Call& call : calls)
      if (call.op == op) found.push_back(call);
    return found;
  }
  // The order of the kinds of call, repeats folded: "gradient line disc".
  std::string Sequence() const {
    std::string s;
    std::string last;
    for (const Call& call : calls) {
      if (call.op == last) continue;
      if (!s.empty()) s += " ";
      s += call.op;
      last = call.op;
    }
    return s;
  }

  std::vector<MColor> colors = std::vector<MColor>(8, MColor{0, 0, 0, 255});
  MRect clip{-10000, -10000, 10000, 10000};
  std::vector<Call> calls;
  const int32_t* lockDepth = nullptr;
  bool blendOnly = true;

 private:
  Call& Note(const char* op, const MRect& rect, MVector2DT<double> point, int32_t radius, MColor color,
             MColorOp colorOp = MColorOp::Alphablend) {
    if (colorOp != MColorOp::Alphablend) blendOnly = false;
    Call& call = calls.emplace_back();
    call.op = op;
    call.rect = rect;
    call.point = point;
    call.radius = radius;
    call.color = color;
    call.clip = clip;
    call.heldLocks = lockDepth != nullptr ? *lockDepth : 0;
    return call;
  }
};

inline MEnvelope::Point EnvelopePoint(double x, double y, uint64_t flags = 0, int32_t type = MEnvelope::kMode2) {
  MEnvelope::Point p;
  p.x = x;
  p.y = y;
  p.Flags = flags;
  p.Type = type;
  return p;
}

class EnvelopeGraphFixture : public GraphEditorTest {
 protected:
  static constexpr MRect kGraph{41, 5, 281, 165};

  EnvelopeGraphFixture() {
    style->sizedZoomers = true;
    NewEditor();
    LayOut();
    envelope().MinX = 0;
    envelope().MaxX = 240;
    envelope().MinY = 0;
    envelope().MaxY = 160;
    graph.UpdateTransform(*editor);
  }
  // The graph goes before the editor: the editor forgets the lock it lent.
  ~EnvelopeGraphFixture() override { editor->modelLock = nullptr; }

  MEnvelope& envelope() { return *graph.GetEnvelope(); }
  // Replaces the points; the end points at x 0 and 240 when asked.
  void SetPoints(std::vector<MEnvelope::Point> points) {
    envelope().ClearPoints();
    for (const MEnvelope::Point& p : points) envelope().AddPoint(p);
  }
  // Pixel of a value.
  static int32_t Column(double x) { return int32_t(41 + x); }
  static int32_t Row(double y) { return int32_t(165 - y); }

  // A paint into a fresh recorder.
  EnvelopeDrawRecorder& Paint() {
    recorder.calls.clear();
    recorder.clip = {-10000, -10000, 10000, 10000};
    recorder.colors[1] = drawColor;
    recorder.colors[6] = bandColor;
    graph.Draw(*editor, recorder);
    return recorder;
  }

  MEnvelopeGraph graph;
  EnvelopeDrawRecorder recorder;
  MColor drawColor{40, 200, 100, 255};  // blue, green, red, alpha
  MColor bandColor{90, 80, 70, 160};
};

}  // namespace vellisant::test
