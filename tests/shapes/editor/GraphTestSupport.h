#pragma once
// The fixtures of the graph tests: a graph editor that hands out what the
// graphs read of it, a bitmap drawer that answers style colours and notes
// the shapes it is asked for, and colour printing.

#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "shapes/editor/MGraphEditorInterface.h"
#include "values/MColor.h"

#include <cstdint>
#include <ostream>
#include <vector>

inline std::ostream& operator<<(std::ostream& out, const MColor& c) {
  return out << "(B" << int{c.blue} << " G" << int{c.green} << " R" << int{c.red} << " A" << int{c.alpha} << ")";
}

inline std::ostream& operator<<(std::ostream& out, const MRect& r) {
  return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

inline MColor Bgra(int b, int g, int r, int a) {
  return {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), static_cast<uint8_t>(a)};
}

class FakeGraphEditor : public MGraphEditorInterface {
 public:
  MRect GetGraphRect() const override { return rect; }
  MRect GetClientRect() const override { return client.IsEmpty() ? rect : client; }
  VisibleFractions GetVisibleFractions() const override { return view; }
  MVector2DT<int32_t> GetPositionInWindow() const override { return position; }
  uint32_t GetHeldButtons() const override { return held; }
  void InvalidateGraphs() override { ++invalidations; }
  MVector2DT<int32_t> GetMousePosition() override { return mouse; }
  // Refused unless pointerMoves: the off-screen backend has no pointer.
  bool SetCursorPosition(MVector2DT<int32_t> point) override {
    if (!pointerMoves) return false;
    mouse = point;
    return true;
  }
  void SetInfoText(const MString& text, MColor color) override {
    infoText = text;
    infoColor = color;
  }

  MRect rect{0, 0, 99, 99};
  VisibleFractions view;
  MVector2DT<int32_t> position;
  uint32_t held = 0;
  int32_t invalidations = 0;
  // Empty: the graph rectangle.
  MRect client = MRect::Empty();
  MVector2DT<int32_t> mouse{-1000, -1000};
  bool pointerMoves = false;
  MString infoText;
  MColor infoColor;
};

// Draws into its own bitmap, cleared to transparent black; style colour i
// is colors[i]. Rectangles, outlines and discs are noted as asked for,
// before the clip.
class StyledDrawer : public MDrawerToMBitmap {
 public:
  enum Kind { kFill, kOutline, kDisc };
  struct Shape {
    Kind kind;
    MRect rect;  // a disc: its centre in left, top and its radius in right
    MColor color;
  };

  StyledDrawer(int32_t width, int32_t height) : MDrawerToMBitmap(&bitmap) {
    bitmap.Create({width, height}, false);
    Clear();
  }
  MColor GetColor(MStdColor color) const override {
    const auto i = static_cast<int32_t>(color);
    return i >= 0 && i < 12 ? colors[i] : MColor{};
  }
  void FillRectangle(const MRect& rect, MColor color, MColorOp op) override {
    shapes.push_back({kFill, rect, color});
    MDrawerToMBitmap::FillRectangle(rect, color, op);
  }
  void Rectangle(const MRect& rect, MColor color, MColorOp op) override {
    shapes.push_back({kOutline, rect, color});
    MDrawerToMBitmap::Rectangle(rect, color, op);
  }
  void FillCircle(MVector2DT<int32_t> centre, int32_t radius, MColor color, MColorOp op) override {
    shapes.push_back({kDisc, {centre.x, centre.y, radius, 0}, color});
    MDrawerToMBitmap::FillCircle(centre, radius, color, op);
  }
  std::vector<Shape> Shapes(Kind kind) const {
    std::vector<Shape> found;
    for (const Shape& shape : shapes)
      if (shape.kind == kind) found.push_back(shape);
    return found;
  }
  void Clear() {
    for (int64_t i = 0; i < int64_t{bitmap.GetWidth()} * bitmap.GetHeight(); ++i) bitmap.GetPixels()[i] = MColor{};
  }
  MColor At(int32_t x, int32_t y) const { return bitmap.GetPixels()[int64_t{y} * bitmap.GetWidth() + x]; }

  MBitmap bitmap;
  MColor colors[12] = {};
  std::vector<Shape> shapes;
};
