/*
 * Hosts graphs in a zoomable frame and routes input between them and its two zoomers. The visible
 * part is kept as fractions of the full range: the X zoomer is linked to its pair of fractions,
 * while ApplyZoomerView derives the Y pair and then refreshes the graphs' transforms. UpdateStyle
 * computes the graph rectangle from the margins, and until it has run graphs are offered no input.
 * An event goes first to the Alt gestures, then to the graphs, and last to wheel and key zooming.
 * View and layout state is guarded by the control's lock, shared for reading and exclusive for
 * changes.
 */
#include "editors/graph/MGraphEditor.h"

#include "controls/arrange/MZoomer.h"
#include "controls/core/MControlWindowBridge.h"
#include "editors/graph/MGraphOverlayPainter.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/MDrawerUsingStyle.h"
#include "graphics/MFont.h"
#include "graphics/base/MVirtualKeys.h"
#include "streams/xml/MXMLItem.h"
#include "values/ValueTexts.h"
#include "windowing/MWindowSystem.h"
#include "windowing/layout/MLayoutCorner.h"

#include <algorithm>

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

constexpr uint32_t kCtrlHeld = 16;
constexpr uint32_t kAltHeld = 32;

// A zoom rectangle narrower than this in either direction zooms nothing.
constexpr double kDegenerate = 1e-50;

// SaveState and LoadState both find a graph's item by this name, so saved state follows the order
// in which graphs were added.
MString GraphItemName(int32_t index) { return MString("graph") + MString::FromInteger(index); }

// Relies on the four arrow codes being contiguous, with left the lowest and down the highest.
bool IsArrow(uint32_t key) { return key >= kKeyLeft && key <= kKeyDown; }

}  // namespace

MGraphEditor::MGraphEditor(MControl* parent, const MString& id) : MControl(parent, id) {
  controlType = MControlType::Control;
  auto* corner = new MLayoutCorner(this);
  constexpr uint8_t kButtons = MZoomer::kZoomInButton | MZoomer::kZoomOutButton | MZoomer::kZoomDefaultButton;
  // The cast picks the overload that takes event parameters; both zoomers report to it.
  const auto changed = static_cast<void (MGraphEditor::*)(MOnNotifyParams&)>(&MGraphEditor::ApplyZoomerView);

  zoomerX = new MZoomer(this, MString("ZoomerX"), 1, 0.0, 1.0, kButtons, 1e-8);
  zoomerX->changed.AddHandler(this, changed);
  // With these links the zoomer works on the X view itself, which is why ApplyZoomerView sets only
  // the Y view.
  zoomerX->linkedStart = &xView0;
  zoomerX->linkedEnd = &xView1;
  zoomerX->Update(false);
  corner->GetBottomBand().AppendControl(*zoomerX);

  // Not linked: the Y view is the zoomer's page turned upside down.
  zoomerY = new MZoomer(this, MString("ZoomerY"), 2, 0.0, 1.0, kButtons, 1e-8);
  zoomerY->changed.AddHandler(this, changed);
  corner->GetRightBand().AppendControl(*zoomerY);
}

// OwnPainter limits the detaching to painters made for this editor; a graph whose painter belongs
// to another editor keeps it.
MGraphEditor::~MGraphEditor() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // Graphs may outlive the editor; their painters go with the children.
  for (MGraph* graph : graphs)
    if (graph != nullptr && OwnPainter(*graph) != nullptr) graph->overlayPainter = nullptr;
  graphs.Clear();
}

void MGraphEditor::AddGraph(MGraph* graph, bool takeRange) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  graphs.Add(graph);
  // Just the first graph can set the axis ranges; later ones are shown in the ranges already
  // there.
  if (takeRange && graphs.GetCount() == 1) graph->GetRange(minX, maxX, minY, maxY);
  if (graph->HasFlags(MGraph::kOwnOverlay)) {
    // The painter becomes a child of this editor. If there is no layout yet, UpdateStyle places it
    // later.
    graph->overlayPainter = new MGraphOverlayPainter(*this, MString(), *graph);
    // A graph added after the layout gets its place now.
    if (!graphRect.IsEmpty()) PlaceOverlayPainter(*graph);
  }
  graph->UpdateTransform(*this);
  Invalidate();
}

// --- texts ------------------------------------------------------------------------------------

MString& MGraphEditor::FormatPercentValue(MString& result, MGraphEditor&, double value) {
  // The fallback for each axis without a formatter of its own. Like the other formatters it
  // returns the string it was given, so calls can be nested.
  return result = FormatPercents(value);
}

// Two lines, X above Y, each through its axis formatter, so a custom axis text also shows up in
// the point text.
MString& MGraphEditor::FormatXYPoint(MString& result, MGraphEditor& editor, MVector2DT<double> point) {
  MString y;
  editor.FormatX(result, point.x);
  editor.FormatY(y, point.y);
  result.Append("\n");
  return result.Append(y);
}

MString& MGraphEditor::FormatX(MString& result, double value) {
  return (xFormatter != nullptr ? xFormatter : &FormatPercentValue)(result, *this, value);
}

MString& MGraphEditor::FormatY(MString& result, double value) {
  return (yFormatter != nullptr ? yFormatter : &FormatPercentValue)(result, *this, value);
}

MString& MGraphEditor::FormatRight(MString& result, double value) {
  return (rightFormatter != nullptr ? rightFormatter : &FormatPercentValue)(result, *this, value);
}

MString& MGraphEditor::FormatPoint(MString& result, MVector2DT<double> point) {
  return (pointFormatter != nullptr ? pointFormatter : &FormatXYPoint)(result, *this, point);
}

MString MGraphEditor::FormatXText(double value) {
  MString text;
  return FormatX(text, value);
}

MString MGraphEditor::FormatPointText(MVector2DT<double> point) {
  MString text;
  return FormatPoint(text, point);
}

// --- sizes and layout -------------------------------------------------------------------------

int32_t MGraphEditor::WidestVerticalLabel(MFont& small, int32_t graphHeight, double first, double last,
                                          MString& (MGraphEditor::*format)(MString&, double)) {
  MString text;
  int32_t widest =
      std::max(small.GetTextWidth((this->*format)(text, first)), small.GetTextWidth((this->*format)(text, last)));
  // Samples the texts between the two ends at the label spacing. Height 200 with spacing 50 gives
  // n = 4 and texts at 1/4, 2/4 and 3/4 of the range; a spacing of 0 or less leaves just the ends
  // and avoids the division.
  const int32_t n = yLabelSpacing > 0 ? graphHeight / yLabelSpacing : 0;
  for (int32_t i = 1; i < n; ++i)
    widest = std::max(widest, small.GetTextWidth((this->*format)(text, first + i * (last - first) / n)));
  return widest;
}

MGraphEditor::Margins MGraphEditor::GetMargins() {
  // UpdateStyle calls this while holding the lock exclusively, so the lock must admit its own
  // holder again.
  MSynchronizationGuard guard(Lock(), kShared);
  Margins margins;
  margins.left = Has(kLeftAxis) ? 41 : 5;
  margins.top = 5;
  margins.right = Has(kRightAxis) ? 41 : 5;
  margins.bottom = Has(kBottomAxis) ? 17 : 5;
  if (!Has(kLeftAxis) && !Has(kRightAxis)) return margins;
  // The side bands are as wide as their widest label (4 pixels off the
  // graph, one of air): a value such as "-24.00 dB" is never cut.
  MScopedControlDrawer drawer(*this);
  // Without a drawer or font nothing can be measured, and the fixed margins stand.
  MFont* small = drawer.GetDrawer() != nullptr ? drawer->GetFont(MStdFont::Small) : nullptr;
  if (small == nullptr) return margins;
  const int32_t height = std::max(clientRect.bottom - clientRect.top + 1 - margins.top - margins.bottom, 0);
  // Renderers' labels are placed by their renderers.
  if (Has(kLeftAxis) && yRenderer == nullptr && yOverrideRenderer == nullptr) {
    // Only the visible part is measured, so the margin depends on the zoom: a range of -24 to 24
    // with the view 0.5 to 1 measures texts from 0 to 24.
    const double first = minY + (maxY - minY) * yView0, last = minY + (maxY - minY) * yView1;
    margins.left = std::max(margins.left, WidestVerticalLabel(*small, height, first, last, &MGraphEditor::FormatY) + 5);
  }
  if (Has(kRightAxis) && rightRenderer == nullptr && rightOverrideRenderer == nullptr) {
    const double first = minRight + (maxRight - minRight) * yView0, last = minRight + (maxRight - minRight) * yView1;
    margins.right =
        std::max(margins.right, WidestVerticalLabel(*small, height, first, last, &MGraphEditor::FormatRight) + 5);
  }
  return margins;
}

void MGraphEditor::SetOptions(uint16_t bits) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // The same word holds the drag states set by HandleGesture, so new options end a running drag
  // unless they carry its bit.
  options = bits;
  zoomerX->SetVisible(Has(kZoomX));
  zoomerY->SetVisible(Has(kZoomY));
}

void MGraphEditor::GetContentSize(int32_t& width, int32_t& height) {
  const Margins m = GetMargins();
  width = xLabelSpacing + m.left + m.right;
  height = 30 + m.top + m.bottom;
}

void MGraphEditor::GetSize(int32_t& width, int32_t& height) {
  const Margins m = GetMargins();
  // 96 pixels more than GetContentSize in both directions.
  width = xLabelSpacing + m.left + m.right + 96;
  height = m.top + m.bottom + 126;
}

void MGraphEditor::UpdateStyle() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControl::UpdateStyle();
  const Margins m = GetMargins();
  // All edges are inclusive. In a client area of 0 to 299 by 0 to 199 with margins of 5, the graph
  // covers 5 to 294 by 5 to 194, the frame lies one pixel outside it, and the overlay runs from
  // column 3 to 299 and row 0 to 196.
  graphRect = {clientRect.left + m.left, clientRect.top + m.top, clientRect.right - m.right,
               clientRect.bottom - m.bottom};
  frameRect = {graphRect.left - 1, graphRect.top - 1, graphRect.right + 1, graphRect.bottom + 1};
  overlayRect = {graphRect.left - 2, clientRect.top, clientRect.right, graphRect.bottom + 2};
  zoomerX->SetVisible(Has(kZoomX));
  zoomerY->SetVisible(Has(kZoomY));
  // Must follow the rectangles above, from which the overlay painters and the graphs' mapping are
  // worked out.
  for (MGraph* graph : graphs) {
    graph->UpdateTransform(*this);
    if (graph->HasFlags(MGraph::kOwnOverlay)) PlaceOverlayPainter(*graph);
  }
}

// Null when the graph has no painter, one of another class or one made for another editor, so
// callers touch just their own.
MGraphOverlayPainter* MGraphEditor::OwnPainter(const MGraph& graph) const noexcept {
  auto* painter = dynamic_cast<MGraphOverlayPainter*>(graph.overlayPainter);
  return painter != nullptr && &painter->editor == this ? painter : nullptr;
}

void MGraphEditor::PlaceOverlayPainter(MGraph& graph) {
  MGraphOverlayPainter* painter = OwnPainter(graph);
  if (painter == nullptr) return;
  painter->position = {overlayRect.left, overlayRect.top};
  // The edges are inclusive, hence the added 1.
  painter->SetSize({overlayRect.right - overlayRect.left + 1, overlayRect.bottom - overlayRect.top + 1});
}

void MGraphEditor::Refresh() { MControl::Update(); }

void MGraphEditor::UpdateTransforms() {
  for (MGraph* graph : graphs) graph->UpdateTransform(*this);
}

void MGraphEditor::ApplyZoomerView() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // The Y zoomer counts from the top and values count from the bottom: start 0.1 with page 0.25
  // shows 0.65 to 0.9. The transforms come last because they depend on this view.
  yView0 = 1.0 - zoomerY->start - zoomerY->page;
  yView1 = 1.0 - zoomerY->start;
  Refresh();
  UpdateTransforms();
}

// A graph with its own overlay repaints just that layer; any other graph repaints the whole
// editor. Without an editor or painter nothing happens.
void MGraphEditor::InvalidateGraph(MGraphEditor* editor, MGraph& graph) {
  if (graph.HasFlags(MGraph::kOwnOverlay)) {
    if (graph.overlayPainter != nullptr) graph.overlayPainter->InvalidateOverlay();
  } else if (editor != nullptr) {
    editor->invalidator.InvalidateAll();
  }
}

uint32_t MGraphEditor::GetHeldButtons() const {
  return (flags.leftPressed ? kLeftHeld : 0) | (flags.middlePressed ? kMiddleHeld : 0) |
         (flags.rightPressed ? kRightHeld : 0);
}

MVector2DT<int32_t> MGraphEditor::GetMousePosition() {
  Point point;
  MControl::GetMousePosition(point);
  return {point.x, point.y};
}

bool MGraphEditor::SetCursorPosition(MVector2DT<int32_t> point) {
  return MControl::SetCursorPosition({point.x, point.y});
}

// --- help and state ---------------------------------------------------------------------------

void MGraphEditor::CollectHelpItems(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kShared);
  if (!help.IsEmpty()) item.SetAttribute(MString("info"), TranslateText(help));
  static const char* const kLines[] = {
      "<control>Zoomers</control> below and on the right control zoom and position of the view.",
      "<control>Mouse wheel</control> zooms in or out. Alternatively you can zoom in using <control>Alt + right "
      "button double click</control> and out using <control>Alt + left button double click</control>. You can also "
      "use keyboard <control>numbers 0 to 9</control> to quickly set zoom level.",
      "<control>Drag a rectangle using the left mouse button while holding Alt</control> zooms into the selected "
      "rectangle if possible.",
      "<control>Drag using the left mouse button while holding Alt and Ctrl</control> to scroll the view. This is not "
      "possible when zoomed all the way out.",
  };
  // The gesture lines are shown under the same test that HandleEvent uses to allow gestures;
  // otherwise an editor with some zooming gets the zoomer line alone.
  const size_t lines = Has(kZoomX | kZoomY) ? 4 : (options & (kZoomX | kZoomY)) != 0 ? 1 : 0;
  AddKindHelp(item, "Graph editor", "Graph editor will show and edit one or more graphs.",
              std::span<const char* const>(kLines, lines));
  for (MGraph* graph : graphs) graph->GetHelp(item);
}

bool MGraphEditor::SaveState(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // Store runs for every graph whatever came before, and one success is enough for a true result.
  // A graph's item is created even if it then stores nothing.
  bool stored = MControl::SaveState(item);
  for (int32_t i = 0; i < graphs.GetCount(); ++i)
    if (graphs[i]->Store(*item.GetOrAddSubItem(GraphItemName(i)))) stored = true;
  return stored;
}

void MGraphEditor::LoadState(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControl::LoadState(item);
  for (int32_t i = 0; i < graphs.GetCount(); ++i)
    if (item.HasSubItem(GraphItemName(i))) graphs[i]->Load(*item.GetSubItem());
  // A graph without a saved item is not loaded. The view is derived again here so that it agrees
  // with the zoomers after the load.
  ApplyZoomerView();
}

// --- cursor and input -------------------------------------------------------------------------

MStdCursor MGraphEditor::GetCursor(int32_t x, int32_t y, MCursor*& custom) {
  MSynchronizationGuard guard(Lock(), kShared);
  // A running drag decides first, then the graphs, where -1 means none of them has a wish, and
  // then the Alt keys, which preview what a press would start: a rectangle, or scrolling with
  // Ctrl.
  if (Has(kScrollDrag)) return MStdCursor::Move;
  if (Has(kZoomRectangle)) return MStdCursor::Cross;
  if (const int32_t cursor = AskGraphsForCursor(GetGraphs(), *this, x, y, custom); cursor != -1)
    return static_cast<MStdCursor>(cursor);
  if ((options & (kZoomX | kZoomY)) != 0) {
    uint8_t modifiers = 0;
    if (MWindowSystem* system = control_window::GetWindowSystem()) system->GetModifierState(modifiers);
    if ((modifiers & kAltHeld) != 0) return (modifiers & kCtrlHeld) != 0 ? MStdCursor::Move : MStdCursor::Cross;
  }
  return MControl::GetCursor(x, y, custom);
}

double MGraphEditor::FractionX(int32_t x) const noexcept {
  // Gives a fraction of the full range, not of the view: with the graph at 100 to 300 and the view
  // 0.2 to 0.6, column 200 gives 0.4. Nothing is clamped, so a pointer outside the graph gives a
  // fraction outside the view.
  return xView0 + (xView1 - xView0) * (double(x) - graphRect.left) / (double(graphRect.right) - graphRect.left);
}

double MGraphEditor::FractionY(int32_t y) const noexcept {
  // Measured from the bottom edge, because rows grow downwards and values upwards.
  return yView0 + (yView1 - yView0) * (double(graphRect.bottom) - y) / (double(graphRect.bottom) - graphRect.top);
}

bool MGraphEditor::InsideGraph(Point p) const noexcept {
  return graphRect.left <= p.x && p.x <= graphRect.right && graphRect.top <= p.y && p.y <= graphRect.bottom;
}

void MGraphEditor::ZoomInAt(Point point) {
  double fx = 0.0, fy = 0.0;
  {
    // Both fractions are read before either zoomer moves, since zooming changes the view they are
    // computed from.
    MSynchronizationGuard guard(Lock(), kShared);
    fx = FractionX(point.x);
    fy = FractionY(point.y);
  }
  if (Has(kZoomX)) zoomerX->ZoomInAt(fx, false);
  // The Y zoomer runs from the top, hence 1 - fy. Both zoomers are moved first and the view is
  // applied once for the pair.
  if (Has(kZoomY)) zoomerY->ZoomInAt(1.0 - fy, false);
  ApplyZoomerView();
}

void MGraphEditor::ZoomOutAt(Point point) {
  double fx = 0.0, fy = 0.0;
  {
    MSynchronizationGuard guard(Lock(), kShared);
    fx = FractionX(point.x);
    fy = FractionY(point.y);
  }
  // The same order as in ZoomInAt: read the point, move the zoomers, then apply the view once.
  if (Has(kZoomX)) zoomerX->ZoomOutAt(fx, false);
  if (Has(kZoomY)) zoomerY->ZoomOutAt(1.0 - fy, false);
  ApplyZoomerView();
}

// True means the event is used up and reaches neither the graphs nor the base class.
bool MGraphEditor::HandleGesture(const MInputEvent& event, Point p) {
  const bool alt = (event.modifiers & kAltHeld) != 0;
  switch (event.type) {
    case kInputLeftDown: {
      if (!alt || !InsideGraph(p)) return false;
      {
        MSynchronizationGuard guard(Lock(), kExclusive);
        // Corners are kept as fractions of the full range, not pixels, so they keep their meaning
        // when the view moves.
        firstCorner = secondCorner = {FractionX(p.x), FractionY(p.y)};
        options |= (event.modifiers & kCtrlHeld) != 0 ? kScrollDrag : kZoomRectangle;
      }
      Invalidate();
      return true;
    }
    case kInputLeftUp: {
      MVector2DT<double> low, high;
      {
        MSynchronizationGuard guard(Lock(), kExclusive);
        options &= uint16_t(~kScrollDrag);
        // Without a rectangle the release goes on to the graphs, also after a scroll drag.
        if (!Has(kZoomRectangle)) return false;
        options &= uint16_t(~kZoomRectangle);
        // The drag may have run in any direction, so the corners are sorted first.
        low = {std::min(firstCorner.x, secondCorner.x), std::min(firstCorner.y, secondCorner.y)};
        high = {std::max(firstCorner.x, secondCorner.x), std::max(firstCorner.y, secondCorner.y)};
      }
      if (high.x - low.x < kDegenerate || high.y - low.y < kDegenerate) {
        // Takes the rectangle off the screen.
        Invalidate();
        return true;
      }
      // Size goes before start, because a page that fills the whole 0 to 1 has no room to move. A
      // rectangle from 0.5 to 0.9 in Y gives size 0.4 and start 0.1, which ApplyZoomerView turns
      // back into 0.5 to 0.9.
      zoomerX->SetPageSize(high.x - low.x, false);
      zoomerX->SetPageStart(low.x, false);
      zoomerY->SetPageSize(high.y - low.y, false);
      zoomerY->SetPageStart(1.0 - high.y, false);
      ApplyZoomerView();
      return true;
    }
    case kInputLeftDoubleClick:
      // The result is false even after zooming, so the double click still travels on to the
      // graphs.
      if (alt && InsideGraph(p)) ZoomOutAt(p);
      return false;
    case kInputRightDoubleClick:
      if (alt && InsideGraph(p)) ZoomInAt(p);
      return false;
    case kInputMove: {
      if (Has(kPointerReadout)) Invalidate();
      if (Has(kScrollDrag)) {
        double dx = 0.0, dy = 0.0;
        {
          MSynchronizationGuard guard(Lock(), kShared);
          // Keeps the grabbed point under the pointer: grabbed at 0.5 and now over 0.45, the start
          // moves up by 0.05. Y has the opposite sign because its zoomer runs from the top.
          dx = firstCorner.x - FractionX(p.x);
          dy = FractionY(p.y) - firstCorner.y;
        }
        zoomerX->SetPageStart(zoomerX->start + dx, false);
        zoomerY->SetPageStart(zoomerY->start + dy, false);
        ApplyZoomerView();
        MSynchronizationGuard guard(Lock(), kExclusive);
        // Taken again in the moved view, so the next move is measured from what now lies under the
        // pointer, even if the page could not follow fully.
        firstCorner = {FractionX(p.x), FractionY(p.y)};
        return true;
      }
      if (Has(kZoomRectangle)) {
        {
          MSynchronizationGuard guard(Lock(), kExclusive);
          secondCorner = {FractionX(p.x), FractionY(p.y)};
        }
        Invalidate();
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

bool MGraphEditor::HandleUnused(const MInputEvent& event, Point p) {
  switch (event.type) {
    case kInputWheel:
      // One step per event, whatever the delta.
      if (event.wheelDelta < 0) {
        ZoomOutAt(p);
      } else {
        ZoomInAt(p);
      }
      // The wheel counts as used even when neither direction may zoom. A delta of 0 zooms in.
      return true;
    case kInputKeyDown:
      switch (event.key) {
        case kKeyLeft:
          // Keys pass true and call no ApplyZoomerView here; the view follows through the zoomer's
          // changed event.
          zoomerX->ScrollBackward(true);
          return true;
        case kKeyUp:
          // Towards higher values: the Y zoomer runs from the top.
          zoomerY->ScrollBackward(true);
          return true;
        case kKeyRight:
          zoomerX->ScrollForward(true);
          return true;
        case kKeyDown:
          zoomerY->ScrollForward(true);
          return true;
        default:
          return MControl::HandleEvent(event);
      }
    case kInputKeyUp:
      // The release of an arrow is taken as its press was, so the base class does not see half a
      // keystroke.
      return IsArrow(event.key) || MControl::HandleEvent(event);
    case kInputCharacter: {
      const uint32_t c = event.character;
      if (c < '0' || c > '9' || (options & (kZoomX | kZoomY)) == 0) return false;
      // 1 shows the whole range, each further digit 3/4 of the one before,
      // 0 the smallest view after 9.
      const int32_t steps = c == '0' ? 9 : int32_t(c - '1');
      double factor = 1.0;
      // Digit 3 takes two steps, 0.75 * 0.75 = 0.5625 of the range; 9 takes eight, about 0.1, and
      // 0 takes nine, about 0.075.
      for (int32_t i = 0; i < steps; ++i) factor *= 0.75;
      if (Has(kZoomX)) zoomerX->SetZoomRatio(factor, true);
      if (Has(kZoomY)) zoomerY->SetZoomRatio(factor, true);
      return true;
    }
    default:
      return MControl::HandleEvent(event);
  }
}

bool MGraphEditor::HandleEvent(const MInputEvent& event) {
  // Only the editor's own handling uses this local point; the graphs get the event with its
  // original coordinates.
  const Point p{event.x - windowPosition.x, event.y - windowPosition.y};
  if (event.type == kInputMouseLeave || event.type == kInputMouseEnter || event.type == kInputMove) {
    // The readout beside the pointer goes with the pointer, and comes back
    // with it.
    const bool left = event.type == kInputMouseLeave;
    // Repaints just when the pointer crosses the border, not on each move, and the event continues
    // below.
    if (left != pointerLeft_) {
      pointerLeft_ = left;
      Invalidate();
    }
  }
  // Asked before the graphs, so that an Alt drag over a graph zooms or scrolls instead of editing
  // it.
  if (Has(kZoomX | kZoomY) && HandleGesture(event, p)) return true;
  int32_t taken = 0;
  {
    MSynchronizationGuard guard(Lock(), kShared);
    // The empty check keeps input from graphs that have no layout yet. The shared lock ends with
    // this block, before the base class or the zoomers act.
    if (!graphRect.IsEmpty()) taken = OfferInputToGraphs(GetGraphs(), *this, event);
  }
  if (taken != 0) {
    // A graph's keys stay its own; everything else still gets the focus
    // handling.
    if (event.type != kInputKeyDown && event.type != kInputKeyUp && event.type != kInputCharacter)
      MControl::HandleEvent(event);
    // The base class result is ignored: the graph took the event, so it counts as handled.
    return true;
  }
  return HandleUnused(event, p);
}
