#pragma once
// The base of every graph a graph editor shows. A graph is data, not a
// control: the editor owns the rectangle, the zoom and the mouse, and calls
// the virtual operations below to draw the graph, hand it input, ask it for
// a cursor and for help, and bring its coordinate transform up to date
// (MGraphWithRanges.h). The graphs here: MGraphIntervals (the transform,
// Draw, ProcessInput, GetCursor, GetHelp and DrawInterval) and the bar
// graphs MBarGraph<...> (Draw and ProcessInput); the others override what
// their own classes need.
//
// Flag bits 0 to 3 mean the same for every graph; bits 4 and up belong to
// the class. The editor's passes over its graphs that follow from them are
// the functions at the end.
//
// Threads: GUI thread, inside the editor's paint and input handling; events
// that graphs raise are posted, never fired.

#include "foundation/MObject.h"
#include "graphics/base/MInputEvent.h"
#include "shapes/editor/MGraphEditorInterface.h"
#include "shapes/editor/PixelTruncation.h"
#include "values/MColor.h"

#include <cstdint>
#include <span>

class MCursor;
class MDrawer;
class MXMLItem;

class MGraph : public MObject {
 public:
  // The editor offers input and cursor questions (only with kVisible).
  static constexpr uint32_t kInteractive = 1;
  static constexpr uint32_t kVisible = 2;
  // Painted by an overlay painter of its own, which the editor makes when
  // the graph is added; the editor's own paint skips it.
  static constexpr uint32_t kOwnOverlay = 4;
  // Painted in the editor's second pass, over the graphs without it.
  static constexpr uint32_t kTopLayer = 8;

  // The editor's child control that paints one kOwnOverlay graph by itself,
  // so that the graph repaints without the editor. The graph editors make
  // and own it; the graph only reaches it through its pointer.
  class MOverlayPainter {
   public:
    // Any thread: asks for a repaint of the painter.
    virtual void InvalidateOverlay() = 0;

   protected:
    ~MOverlayPainter() = default;
  };

  // Interactive and visible, colour number 1, own alpha 0, opacity 1.
  MGraph() noexcept = default;
  MGraph(const MGraph&) = delete;
  MGraph& operator=(const MGraph&) = delete;
  // The graph never deletes its overlay painter.
  ~MGraph() override;

  // The own colour unless its alpha is 0, else the drawer's style colour
  // colorNumber; its alpha times opacity, clamped to 0..255, truncated and
  // raised to at least 1.
  virtual MColor GetDrawColor(MGraphEditorInterface& editor, MDrawer& drawer);
  // 0, 1, 0, 1 here.
  virtual void GetRange(double& minX, double& maxX, double& minY, double& maxY);
  // Nothing here.
  virtual void Draw(MGraphEditorInterface& editor, MDrawer& drawer);
  // Nonzero when the graph took the event; 0 here.
  virtual int32_t ProcessInput(MGraphEditorInterface& editor, const MInputEvent& event);
  // An MStdCursor value for the control-coordinate point, -1 for none (as
  // here); a cursor object of the graph's own goes into custom.
  virtual int32_t GetCursor(MGraphEditorInterface& editor, int32_t x, int32_t y, MCursor*& custom);
  // Adds the graph's mouse-help items to the editor's help item; none here.
  virtual void GetHelp(MXMLItem& help);
  // After the editor laid out its graph rectangle or changed its view;
  // nothing here.
  virtual void UpdateTransform(MGraphEditorInterface& editor);
  // The graph's settings into an element: nothing here, false.
  virtual bool Store(MXMLItem& item);
  virtual void Load(MXMLItem& item);

  bool HasFlags(uint32_t mask) const noexcept { return (flags & mask) == mask; }
  void SetFlags(uint32_t mask, bool on) noexcept { flags = on ? flags | mask : flags & ~mask; }
  // Drawn by the editor's own paint: visible and without its own overlay.
  bool IsPaintedByEditor() const noexcept { return HasFlags(kVisible) && !HasFlags(kOwnOverlay); }
  // Offered input and cursor questions: interactive and visible.
  bool TakesInput() const noexcept { return HasFlags(kInteractive | kVisible); }

  uint32_t flags = kInteractive | kVisible;
  // Set by the editor for a kOwnOverlay graph; not owned.
  MOverlayPainter* overlayPainter = nullptr;
  // A style colour (MStdColor) asked of the drawer.
  int32_t colorNumber = 1;
  // Used instead of the style colour unless its alpha is 0.
  MColor ownColor;
  // Multiplied into the alpha of whichever colour is used.
  float opacity = 1.0f;
};

// The graph editor's passes over its list of graphs. Painting: the graphs
// that IsPaintedByEditor, from the last to the first, first those without
// kTopLayer, then those with it. Input and cursor: the graphs that
// TakesInput, from the first to the last, until one takes the event
// (answering its nonzero result) or answers a cursor other than -1 (the
// answer); 0 and -1 when none does.
void DrawGraphs(std::span<MGraph* const> graphs, MGraphEditorInterface& editor, MDrawer& drawer);
int32_t OfferInputToGraphs(std::span<MGraph* const> graphs, MGraphEditorInterface& editor, const MInputEvent& event);
int32_t AskGraphsForCursor(std::span<MGraph* const> graphs, MGraphEditorInterface& editor, int32_t x, int32_t y,
                           MCursor*& custom);
