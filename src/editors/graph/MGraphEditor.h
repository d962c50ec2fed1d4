#pragma once
// The control that shows one or more graphs over one shared view: value
// axes with labels, a grid, two zoomers that choose the visible part of the
// ranges, and the mouse and keyboard gestures that zoom and scroll. The
// graphs (MGraph, shapes/editor) belong to their hosts, which add them with
// AddGraph and keep them alive as long as the editor lives; the editor owns
// none and removes none.
//
// The view is a pair of fractions per direction, (start, end) of the range,
// 0 and 1 when everything is visible. Pixel rows grow downwards and values
// upwards: the bottom row of the graph rectangle shows the Y view's start.
// The X zoomer writes the X view itself; the Y zoomer runs from the top, so
// the Y view is its page inverted (ApplyZoomerView).
//
// Hosts set the ranges, renderers, formatters, options, spacings,
// subdivisions and the model lock directly, then call MControl::Update.
//
// Threads: GUI thread under the root's window lock (shared for input,
// cursor, help and margins; exclusive for changes), except InvalidateGraph.

#include "controls/core/MControl.h"
#include "foundation/MList.h"
#include "foundation/MString.h"
#include "foundation/MVector2DT.h"
#include "foundation/threads/MControlInvalidator.h"
#include "graphics/MRect.h"
#include "shapes/editor/MGraph.h"
#include "shapes/editor/MGraphEditorInterface.h"
#include "values/MColor.h"

#include <cstdint>
#include <span>

class MAxisRendererList;
class MFont;
class MGraphOverlayPainter;
struct MAxisRenderResult;
class MSynchronizer;
class MZoomer;

class MGraphEditor : public MControl, public MGraphEditorInterface {
 public:
  // Option bits. The last three are the drag states of the gestures and the
  // right axis (the second byte).
  static constexpr uint16_t kZoomX = 1;
  static constexpr uint16_t kZoomY = 2;
  static constexpr uint16_t kBottomAxis = 4;
  static constexpr uint16_t kLeftAxis = 8;
  static constexpr uint16_t kAxisLines = 16;
  static constexpr uint16_t kPointerReadout = 32;
  static constexpr uint16_t kZoomRectangle = 64;
  static constexpr uint16_t kScrollDrag = 128;
  static constexpr uint16_t kRightAxis = 256;

  // The text of a value, or of a point (X value, then Y value), into
  // `result`, which is answered.
  using ValueFormatter = MString& (*)(MString& result, MGraphEditor& editor, double value);
  using PointFormatter = MString& (*)(MString& result, MGraphEditor& editor, MVector2DT<double> point);

  // Pixels between the client rectangle and the graph rectangle.
  struct Margins {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
  };

  MGraphEditor(MControl* parent, const MString& id);
  // Empties the list without deleting a graph; a graph's pointer to its
  // overlay painter, which goes with the child controls, becomes null.
  ~MGraphEditor() override;

  // Appends the graph (not owned). Only the first graph, and only with
  // takeRange, gives the X and Y ranges; the right-axis range never comes
  // from a graph. A graph with MGraph::kOwnOverlay gets its overlay
  // painter here.
  void AddGraph(MGraph* graph, bool takeRange);
  std::span<MGraph* const> GetGraphs() const noexcept { return {graphs.GetData(), size_t(graphs.GetCount())}; }

  // The texts of axis values and of points; a null formatter stands for
  // the default.
  MString& FormatX(MString& result, double value);
  MString& FormatY(MString& result, double value);
  MString& FormatRight(MString& result, double value);
  MString& FormatPoint(MString& result, MVector2DT<double> point);
  // The percent text of the value (FormatPercents).
  static MString& FormatPercentValue(MString& result, MGraphEditor& editor, double value);
  // The X text, a line feed, the Y text.
  static MString& FormatXYPoint(MString& result, MGraphEditor& editor, MVector2DT<double> point);

  // A normalised value (0 to 1 over the range) moved to the nearer end of
  // the interval of grid values around it, the upper end on a tie; 0 and
  // 1 count as grid values. Without grid lines in the last paint the value
  // stays. (MGraphEditorGrid.cpp)
  double SnapXToGrid(double value);
  double SnapYToGrid(double value);

  // 41 left with the left axis, 41 right with the right axis, 17 bottom
  // with the bottom axis, 5 otherwise and at the top.
  Margins GetMargins();
  // The widest of the default labels a side band shows for the graph's
  // height and values from `first` to `last`.
  int32_t WidestVerticalLabel(MFont& small, int32_t graphHeight, double first, double last,
                              MString& (MGraphEditor::*format)(MString&, double));

  // The Y view from the Y zoomer, then re-layout, repaint and every
  // graph's transform. The second form is the zoomers' change handler.
  void ApplyZoomerView();
  void ApplyZoomerView(MOnNotifyParams&) { ApplyZoomerView(); }

  // Zoom in or out by one zoomer step about a point (control coordinates)
  // in each direction whose zoom option is set.
  void ZoomInAt(Point point);
  void ZoomOutAt(Point point);

  // Any thread: a repaint of one graph, through its overlay painter's
  // invalidator for a kOwnOverlay graph, else through the editor's. A
  // kOwnOverlay graph without painter (its editor is gone, which the
  // static form allows: editor null) asks nothing.
  void InvalidateGraph(MGraph& graph) { InvalidateGraph(this, graph); }
  static void InvalidateGraph(MGraphEditor* editor, MGraph& graph);

  // A text in a framed box beside the mouse pointer, inside the graph
  // rectangle: right of the pointer unless that crosses the right edge,
  // centred on it unless that crosses the top or bottom edge. A colour
  // with alpha 0 becomes the inverse of style colour 1 (its alpha kept),
  // and the caller gets that colour back.
  void DrawInfoBox(MDrawer& drawer, const MString& text, MColor& color);
  // The box's outline and fill in the frame colour, the text inside.
  void DrawInfoText(MDrawer& drawer, const MString& text, MColor color, MColor frame, MFont* textFont,
                    const MRect& box);

  // The lock of the editor's window, which graphs take exclusively around
  // their changes.
  MSynchronizationObject* GetWindowLock() const noexcept { return Lock(); }

  // Sets the options; the zoomers show or hide at once, so that the first
  // minimal size counts only the zoomers that will show.
  void SetOptions(uint16_t bits);

  // --- MControl ----------------------------------------------------------------------
  void GetContentSize(int32_t& width, int32_t& height) override;
  void GetSize(int32_t& width, int32_t& height) override;
  // The window around the editor may grow in width and height.
  uint8_t GetPlasticDirections() override { return 3; }
  void UpdateStyle() override;
  // Axis lines, the labels of the three axes (renderers or formatters),
  // the grid, the graphs from the last to the first (those with
  // MGraph::kTopLayer after the others), the information box and the zoom
  // rectangle. The model lock is held for the axes and the grid only.
  void DrawContent(MDrawer& drawer) override;
  // Re-lays out and repaints (MControl::Update).
  void Refresh() override;
  void CollectHelpItems(MXMLItem& help) override;
  bool HasHelpPage() override { return true; }
  bool HandleEvent(const MInputEvent& event) override;
  MStdCursor GetCursor(int32_t x, int32_t y, MCursor*& custom) override;
  // The control's state, then each graph under "graph" and its index.
  bool SaveState(MXMLItem& item) override;
  void LoadState(MXMLItem& item) override;

  // --- MGraphEditorInterface ---------------------------------------------------------
  MRect GetGraphRect() const override { return graphRect; }
  MRect GetClientRect() const override { return clientRect; }
  VisibleFractions GetVisibleFractions() const override { return {xView0, xView1, yView0, yView1}; }
  MVector2DT<int32_t> GetPositionInWindow() const override { return windowPosition; }
  uint32_t GetHeldButtons() const override;
  void InvalidateGraphs() override { Invalidate(); }
  MVector2DT<int32_t> GetMousePosition() override;
  bool IsPointerOver() const override { return !pointerLeft_; }
  bool SetCursorPosition(MVector2DT<int32_t> point) override;
  void SetInfoText(const MString& text, MColor color) override {
    infoText = text;
    infoColor = color;
  }
  // The client rectangle: points on the graph's edge show whole.
  MRect GetPointRect() const override { return clientRect; }
  MString FormatXText(double value) override;
  MString FormatPointText(MVector2DT<double> point) override;

  // --- record --------------------------------------------------------------------------
  MList<MGraph*> graphs;  // not owned
  // Control coordinates, inclusive; empty until the first layout.
  MRect graphRect = MRect::Empty();
  MRect frameRect = MRect::Empty();    // the graph rectangle grown by 1
  MRect overlayRect = MRect::Empty();  // where overlay painters sit
  int32_t xLabelSpacing = 60;
  int32_t yLabelSpacing = 30;
  int32_t xSubdivisions = 4;
  int32_t ySubdivisions = 4;
  double minX = 0.0;
  double maxX = 1.0;
  double minY = 0.0;
  double maxY = 1.0;
  // Labels the right axis; shares the Y view.
  double minRight = 0.0;
  double maxRight = 1.0;
  double xView0 = 0.0;
  double xView1 = 1.0;
  double yView0 = 0.0;
  double yView1 = 1.0;
  ValueFormatter xFormatter = &FormatPercentValue;
  ValueFormatter yFormatter = &FormatPercentValue;
  ValueFormatter rightFormatter = &FormatPercentValue;
  PointFormatter pointFormatter = &FormatXYPoint;
  MZoomer* zoomerX = nullptr;  // children
  MZoomer* zoomerY = nullptr;
  // Not owned; an override renderer is used instead of its ordinary one.
  MAxisRendererList* xRenderer = nullptr;
  MAxisRendererList* yRenderer = nullptr;
  MAxisRendererList* rightRenderer = nullptr;
  MAxisRendererList* xOverrideRenderer = nullptr;
  MAxisRendererList* yOverrideRenderer = nullptr;
  MAxisRendererList* rightOverrideRenderer = nullptr;
  // The fractions at which the last paint drew renderer grid lines; graphs
  // may snap to them.
  MList<double> xGridValues;
  MList<double> yGridValues;
  // Bit 0 (X), bit 1 (Y): that list holds its ends 0 and 1 and is sorted;
  // cleared by each paint.
  uint8_t gridValuesPrepared = 0;
  // In view units: the anchor of a scroll drag, the corners of a zoom
  // rectangle.
  MVector2DT<double> firstCorner;
  MVector2DT<double> secondCorner;
  MControlInvalidator invalidator{this};
  // Not owned: held while the axes and the grid are painted.
  MSynchronizer* modelLock = nullptr;
  // Set by a graph while it draws: a text shown beside the pointer.
  MString infoText;
  MColor infoColor;
  uint16_t options = kZoomX | kZoomY | kBottomAxis | kLeftAxis | kAxisLines;

 private:
  bool Has(uint16_t bits) const noexcept { return (options & bits) == bits; }
  // Set when the pointer leaves, cleared when it enters or moves over.
  bool pointerLeft_ = false;
  double SnapToGrid(MList<double>& values, uint8_t preparedBit, double value);
  // The view fractions under a point (control coordinates).
  double FractionX(int32_t x) const noexcept;
  double FractionY(int32_t y) const noexcept;
  bool InsideGraph(Point p) const noexcept;
  // Puts a painter of this editor over the overlay rectangle.
  void PlaceOverlayPainter(MGraph& graph);
  MGraphOverlayPainter* OwnPainter(const MGraph& graph) const noexcept;
  // The gestures before the graphs see the event; true when one used it.
  bool HandleGesture(const MInputEvent& event, Point p);
  // What no graph used.
  bool HandleUnused(const MInputEvent& event, Point p);
  void UpdateTransforms();
  // The paint's parts: the grid lines of a renderer's labels and minor
  // lines (columns for X), the grid of the default labels, and the default
  // labels of a vertical axis on the left or right side.
  void DrawRendererGrid(MDrawer& drawer, const MAxisRenderResult& result, bool vertical, MColor major, MColor minor);
  void DrawDefaultGrid(MDrawer& drawer, bool vertical, MColor major, MColor minor);
  void DrawDefaultVerticalLabels(MDrawer& drawer, MFont* font, const MRect& band, double first, double last,
                                 MString& (MGraphEditor::*format)(MString&, double), uint8_t side, MColor color);
};

// The zoom-drag rectangle: its corners ordered, filled with the style
// colour at a fifth of its alpha, outlined with it opaque.
void DrawSelectionRectangle(MDrawer& drawer, const MRect& rect, MStdColor color);
