#pragma once
// What a graph reads of the graph editor that shows it, and what it asks
// of it. The graph editor control implements this; the editor
// passes itself to every graph operation (MGraph.h).
//
// Coordinates: the graph rectangle is in the editor's control coordinates;
// input events arrive in root-window coordinates, and a graph subtracts
// GetPositionInWindow to compare them with the rectangle.
//
// Threads: GUI thread, inside the editor's paint, layout and input handling
// (the editor holds its window lock around those calls).

#include "foundation/MString.h"
#include "foundation/MVector2DT.h"
#include "graphics/MRect.h"
#include "values/MColor.h"

#include <cstdint>

class MGraphEditorInterface {
 public:
  // The visible part of the editor's full range, as fractions of it:
  // 0 <= x0 < x1 <= 1 and 0 <= y0 < y1 <= 1; y runs upwards.
  struct VisibleFractions {
    double x0 = 0.0;
    double x1 = 1.0;
    double y0 = 0.0;
    double y1 = 1.0;
  };

  // Bits of GetHeldButtons, as the mouse bits of MInputEvent::modifiers.
  static constexpr uint32_t kLeftHeld = 1;
  static constexpr uint32_t kMiddleHeld = 2;
  static constexpr uint32_t kRightHeld = 4;

  // Where the graphs draw: inclusive edges, empty before the first layout.
  virtual MRect GetGraphRect() const = 0;
  // The editor's client rectangle (control coordinates), around the graph
  // rectangle and its axes.
  virtual MRect GetClientRect() const = 0;
  virtual VisibleFractions GetVisibleFractions() const = 0;
  // The editor's top-left corner in its root window.
  virtual MVector2DT<int32_t> GetPositionInWindow() const = 0;
  // The mouse buttons the editor records as held: set when pressed (or
  // double-clicked) over it, cleared on release.
  virtual uint32_t GetHeldButtons() const = 0;
  // Repaints the editor with all its graphs (a graph that changed its data).
  virtual void InvalidateGraphs() = 0;
  // The pointer in control coordinates, wherever it is.
  virtual MVector2DT<int32_t> GetMousePosition() = 0;
  // False once the pointer left the editor (for another control, or a menu
  // or window opened over it) until it comes back: what the pointer is
  // over is then not shown, wherever the pointer's position lies.
  virtual bool IsPointerOver() const { return true; }
  // Moves the pointer to a point in control coordinates; false when the
  // window system refuses (tablet mode, a backend without a pointer).
  virtual bool SetCursorPosition(MVector2DT<int32_t> point) = 0;
  // While a graph draws: the text the editor shows in its box beside the
  // pointer after the graphs (alpha 0: the inverse of style colour 1).
  virtual void SetInfoText(const MString& text, MColor color) = 0;

  // Where point graphs draw their points, so that a point on the range's
  // edge shows whole: the graph rectangle unless the editor has more room.
  virtual MRect GetPointRect() const { return GetGraphRect(); }
  // The editor's texts of an X value and of a point (X and Y), as its axes
  // and readout show them; empty for an editor without formatters.
  virtual MString FormatXText(double) { return MString(); }
  virtual MString FormatPointText(MVector2DT<double>) { return MString(); }

 protected:
  ~MGraphEditorInterface() = default;
};
