/*
 * Drives a graph editor through the fixture's window and checks what it lays out, draws, saves and
 * shows after each event. Recording graphs log every call they get as a name and an operation, so
 * tests compare the log with the expected order of calls. Two derived fixtures prepare the common
 * cases: one has graphs that differ in their flags, the other a laid-out editor of known pixel
 * size for mouse gestures. Zoomers hold the view, the editor turns it into X and Y fractions, and
 * the graphs take their transforms from those. Some changes travel as posted messages, which is
 * why several tests call Deliver before they look at the result.
 */
#include "support/MStringPrinting.h"
// after the printer
#include "GraphEditorFixture.h"
#include "controls/core/MXmlLoader.h"
#include "editors/MEditorCreators.h"
#include "editors/graph/MGraphOverlayPainter.h"
#include "editors/meters/MBarMeter.h"
#include "editors/signal/MSignalGeneratorEditor.h"
#include "editors/signal/MSignalGeneratorReference.h"
#include "graphics/MDrawer.h"
#include "graphics/base/MVirtualKeys.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace vellisant::test;

namespace {

// Modifier bits as Send and the backend take them. In Send they are or'ed with the button bits,
// such as 1 with a left press or 4 with a right one.
constexpr uint32_t kCtrl = 16;
constexpr uint32_t kAlt = 32;

// Turns an input type into its bit in a graph's takes mask, so several types can be or'ed
// together. The type must stay below 32, the width of the shifted value.
uint32_t Bit(uint32_t type) { return 1u << type; }

// Keeps the log entries that end with the operation, in their order: "range" finds "g0.range". An
// entry has to be longer than the operation, which also keeps the subtraction of the sizes from
// wrapping below zero.
std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& operation) {
  std::vector<std::string> found;
  for (const std::string& entry : log)
    if (entry.size() > operation.size() &&
        entry.compare(entry.size() - operation.size(), operation.size(), operation) == 0)
      found.push_back(entry);
  return found;
}

using Strings = std::vector<std::string>;

// --- construction, layout, sizes ------------------------------------------------------------------

TEST_F(GraphEditorTest, AWindowAroundAGraphEditorOrABarMeterMayGrowInWidthAndHeight) {
  // Declared outside the loop because the lambda captures the reference by reference and each
  // window, with the editor inside it, is gone at the end of its turn. Both must outlive every
  // window.
  MSignalGenerator generator;
  MSignalGeneratorReference reference(generator);
  struct Case {
    const char* kind;
    std::function<MControl*(MControl&)> make;
  } cases[] = {
      {"graph editor", [](MControl& w) { return new MGraphEditor(&w, MString("editor")); }},
      {"signal generator editor",
       [&](MControl& w) { return new MSignalGeneratorEditor(&w, MString("editor"), reference, 0, 0); }},
      {"bar meter", [](MControl& w) { return new MBarMeter(&w, MString("meter")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    MControl window(nullptr, MString("window"));
    window.InitAsWindow(nullptr, MString("Graph"), false, {0, 0}, {340, 230});
    window.flags.autosavestate = false;
    window.SetClientControl(c.make(window));
    window.OpenWindow();
    EXPECT_TRUE(window.flags.resizableX);
    EXPECT_TRUE(window.flags.resizableY);
  }
}

TEST_F(GraphEditorTest, ANewEditorHasTheDefaultsAndNothingLaidOut) {
  MGraphEditor& e = NewEditor();
  EXPECT_EQ(e.controlType, MControlType::Control);
  // The whole mask is compared, so this also proves that the right axis and the two gesture bits,
  // kZoomRectangle and kScrollDrag, start out clear.
  EXPECT_EQ(e.options, MGraphEditor::kZoomX | MGraphEditor::kZoomY | MGraphEditor::kBottomAxis |
                           MGraphEditor::kLeftAxis | MGraphEditor::kAxisLines);
  EXPECT_TRUE(e.graphRect.IsEmpty());
  EXPECT_TRUE(e.frameRect.IsEmpty());
  EXPECT_TRUE(e.overlayRect.IsEmpty());
  EXPECT_EQ(e.xLabelSpacing, 60);
  EXPECT_EQ(e.yLabelSpacing, 30);
  EXPECT_EQ(e.xSubdivisions, 4);
  EXPECT_EQ(e.ySubdivisions, 4);
  // Ranges and views all start as 0 to 1, so until something changes them a fraction of the view
  // equals the value itself. The gesture tests count on this when they expect plain fractions.
  for (double low : {e.minX, e.minY, e.minRight, e.xView0, e.yView0}) EXPECT_EQ(low, 0.0);
  for (double high : {e.maxX, e.maxY, e.maxRight, e.xView1, e.yView1}) EXPECT_EQ(high, 1.0);
  EXPECT_EQ(e.modelLock, nullptr);
  EXPECT_EQ(e.xRenderer, nullptr);
  EXPECT_EQ(e.rightOverrideRenderer, nullptr);
  EXPECT_TRUE(e.infoText.IsEmpty());
  EXPECT_TRUE(e.HasHelpPage());

  struct Expect {
    MZoomer* zoomer;
    const char* id;
    bool horizontal;
  };
  // Both zoomers are children of the editor and work on the range 0 to 1. The smallest page, 1e-8,
  // bounds how far the view can be zoomed in.
  for (const Expect& z : {Expect{e.zoomerX, "ZoomerX", true}, Expect{e.zoomerY, "ZoomerY", false}}) {
    ASSERT_NE(z.zoomer, nullptr);
    EXPECT_EQ(z.zoomer->GetParent(), &e);
    EXPECT_EQ(z.zoomer->id, MString(z.id));
    EXPECT_EQ(z.zoomer->scrollBar->IsHorizontal(), z.horizontal);
    EXPECT_EQ(z.zoomer->minimum, 0.0);
    EXPECT_EQ(z.zoomer->maximum, 1.0);
    EXPECT_EQ(z.zoomer->minimumPage, 1e-8);
    EXPECT_NE(z.zoomer->zoomInButton, nullptr);
    EXPECT_NE(z.zoomer->zoomOutButton, nullptr);
    EXPECT_NE(z.zoomer->zoomDefaultButton, nullptr);
  }
  // The X zoomer writes the X view; the Y view is derived.
  EXPECT_EQ(e.zoomerX->linkedStart, &e.xView0);
  EXPECT_EQ(e.zoomerX->linkedEnd, &e.xView1);
  EXPECT_EQ(e.zoomerY->linkedStart, nullptr);
}

TEST_F(GraphEditorTest, TheLayoutPlacesTheGraphFrameAndOverlayRectanglesInTheClient) {
  MGraphEditor& e = NewEditor();
  RecordingGraph& overlaid = NewGraph("g0");
  // Set before the graph is added, so the editor already knows on the first layout that this graph
  // needs an overlay painter of its own.
  overlaid.SetFlags(MGraph::kOwnOverlay, true);
  e.AddGraph(&overlaid, false);
  LayOut();
  // Right and bottom are the last pixels inside, so this client is 300 by 200. The graph rectangle
  // is the client less the margins: 0 + 41, 0 + 5, 299 - 5 and 199 - 17. The frame lies one pixel
  // outside it on each side.
  ASSERT_EQ(e.clientRect, (MRect{0, 0, 299, 199}));
  EXPECT_EQ(e.graphRect, (MRect{41, 5, 294, 182}));
  EXPECT_EQ(e.frameRect, (MRect{40, 4, 295, 183}));
  EXPECT_EQ(e.overlayRect, (MRect{39, 0, 299, 184}));
  // Every layout brings the graphs' transforms up to date.
  EXPECT_EQ(overlaid.rect, e.graphRect);
  EXPECT_EQ(e.GetGraphRect(), e.graphRect);
  EXPECT_EQ(e.GetPositionInWindow(), (MVector2DT<int32_t>{kLeft, kTop}));

  auto* painter = dynamic_cast<MGraphOverlayPainter*>(overlaid.overlayPainter);
  ASSERT_NE(painter, nullptr);
  EXPECT_EQ(painter->GetParent(), &e);
  // The painter covers exactly the overlay rectangle. Because the edges are inclusive its width is
  // 299 - 39 + 1 = 261 and its height 184 - 0 + 1 = 185.
  EXPECT_EQ(painter->position, (MVector2DT<int32_t>{39, 0}));
  EXPECT_EQ(painter->size, (MVector2DT<int32_t>{261, 185}));
  EXPECT_EQ(painter->controlType, MControlType::NoBackground);
  // The painter only draws: it is passive and accepts no input, so the pointer above it still
  // belongs to the editor, which passes events to the graphs.
  EXPECT_TRUE(painter->flags.overlaycontrol);
  EXPECT_TRUE(painter->flags.passive);
  EXPECT_FALSE(painter->flags.acceptsInput);

  // Hidden zoomers follow the zoom options.
  e.options &= uint16_t(~MGraphEditor::kZoomY);
  e.Update();
  EXPECT_TRUE(e.zoomerX->flags.visible);
  EXPECT_FALSE(e.zoomerY->flags.visible);
}

TEST_F(GraphEditorTest, MarginsAndSizesFollowTheAxisOptions) {
  using E = MGraphEditor;
  struct Case {
    uint16_t axes;
    MGraphEditor::Margins margins;
    MVector2DT<int32_t> minimal, preferred;
  };
  // Each axis widens only its own side: left and right grow from 5 to 41, the bottom from 5 to 17.
  // The minimal size adds 60 by 30 to the margins, so both default axes give 41 + 5 + 60 = 106 and
  // 5 + 17 + 30 = 52. The preferred size is 96 larger both ways, here 202 by 148.
  const Case cases[] = {
      {E::kLeftAxis | E::kBottomAxis, {41, 5, 5, 17}, {106, 52}, {202, 148}},
      {0, {5, 5, 5, 5}, {70, 40}, {166, 136}},
      {E::kLeftAxis | E::kBottomAxis | E::kRightAxis, {41, 5, 41, 17}, {142, 52}, {238, 148}},
      {E::kRightAxis, {5, 5, 41, 5}, {106, 40}, {202, 136}},
  };
  for (const Case& c : cases) {
    MGraphEditor& e = NewEditor();
    const uint16_t axes = E::kLeftAxis | E::kBottomAxis | E::kRightAxis;
    // Clears the three axis bits before setting those of the case, so the zoom and axis line
    // options keep their defaults and cannot affect the sizes.
    e.options = uint16_t((e.options & ~axes) | c.axes);
    const MGraphEditor::Margins m = e.GetMargins();
    EXPECT_EQ(m.left, c.margins.left) << c.axes;
    EXPECT_EQ(m.top, c.margins.top) << c.axes;
    EXPECT_EQ(m.right, c.margins.right) << c.axes;
    EXPECT_EQ(m.bottom, c.margins.bottom) << c.axes;
    int32_t w = 0, h = 0;
    e.GetContentSize(w, h);
    EXPECT_EQ((MVector2DT<int32_t>{w, h}), c.minimal) << c.axes;
    e.GetSize(w, h);
    EXPECT_EQ((MVector2DT<int32_t>{w, h}), c.preferred) << c.axes;
    LayOut();
    EXPECT_EQ(e.graphRect, (MRect{c.margins.left, c.margins.top, 299 - c.margins.right, 199 - c.margins.bottom}))
        << c.axes;
  }
}

// --- graphs -------------------------------------------------------------------------------------

TEST_F(GraphEditorTest, OnlyTheFirstGraphAddedWithTakeRangeGivesTheRanges) {
  MGraphEditor& e = NewEditor();
  RecordingGraph& g0 = NewGraph("g0");
  RecordingGraph& g1 = NewGraph("g1");
  RecordingGraph& g2 = NewGraph("g2");
  // The order is minimum X, maximum X, minimum Y, maximum Y. The later graphs get quite different
  // numbers, so a range wrongly taken from one of them would show.
  const double first[4] = {-2, 3, 10, 20}, later[4] = {100, 200, 300, 400};
  std::copy(first, first + 4, g0.range);
  std::copy(later, later + 4, g1.range);
  std::copy(later, later + 4, g2.range);
  // A value unlike the default 0, to prove that adding graphs leaves the right axis range alone
  // instead of resetting it.
  e.minRight = -7;
  for (RecordingGraph* g : {&g0, &g1, &g2}) e.AddGraph(g, true);
  EXPECT_EQ(Only(log, "range"), (Strings{"g0.range"}));
  EXPECT_EQ(e.minX, -2);
  EXPECT_EQ(e.maxX, 3);
  EXPECT_EQ(e.minY, 10);
  EXPECT_EQ(e.maxY, 20);
  EXPECT_EQ(e.minRight, -7);
  EXPECT_EQ(e.maxRight, 1);
  // Each graph is prepared at once.
  for (RecordingGraph* g : {&g0, &g1, &g2}) EXPECT_EQ(g->transforms, 1) << g->name;

  // A first graph without takeRange leaves the ranges; a later one with it
  // changes nothing either.
  MGraphEditor& other = NewEditor();
  RecordingGraph& h0 = NewGraph("h0");
  RecordingGraph& h1 = NewGraph("h1");
  std::copy(later, later + 4, h1.range);
  other.AddGraph(&h0, false);
  // What counts is being first in the list, not being the first to ask: h1 passes true but h0 is
  // there already, so the range stays 0 to 1.
  other.AddGraph(&h1, true);
  EXPECT_EQ(other.minX, 0);
  EXPECT_EQ(other.maxY, 1);
}

// Three graphs: g0 ordinary, g1 hidden (flag 2 clear), g2 shown but not
// interactive (flag 1 clear).
class GraphRoutingTest : public GraphEditorTest {
 protected:
  // Adds the three graphs in list order and then empties the log, so a test sees only the calls it
  // causes itself. Nothing is laid out yet; tests that need routing call LayOut first.
  GraphRoutingTest() {
    NewEditor();
    g0 = &NewGraph("g0");
    g1 = &NewGraph("g1");
    g2 = &NewGraph("g2");
    g1->SetFlags(MGraph::kVisible, false);
    g2->SetFlags(MGraph::kInteractive, false);
    for (RecordingGraph* g : {g0, g1, g2}) editor->AddGraph(g, false);
    log.clear();
  }
  RecordingGraph* g0 = nullptr;
  RecordingGraph* g1 = nullptr;
  RecordingGraph* g2 = nullptr;
};

// Until the first layout the graph rectangle is empty, so there is no area in which a graph could
// be hit or painted. Events and drawing must get through this state without reaching any graph.
TEST_F(GraphRoutingTest, NoGraphGetsInputOrPaintsBeforeTheFirstLayout) {
  Send(kInputLeftDown, 100, 100, 1);
  MDrawer drawer;
  editor->DrawContent(drawer);
  EXPECT_TRUE(Only(log, "input").empty());
  EXPECT_TRUE(Only(log, "draw").empty());
}

TEST_F(GraphRoutingTest, GraphsAreAskedInListOrderAndOnlyWhenShownAndInteractive) {
  LayOut();
  // A cursor of -1 means the graph has no answer, and the editor asks the next one. Here nobody
  // else may be asked, so the editor falls back to the arrow.
  g0->cursor = -1;
  g2->cursor = int32_t(MStdCursor::Pen);  // never asked
  Send(kInputMove, 90, 50);               // the pointer enters
  // The entering move has side effects of its own, so the log and the events are emptied to leave
  // just the calls made below.
  log.clear();
  g0->events.clear();
  MCursor* custom = nullptr;
  EXPECT_EQ(editor->GetCursor(100, 50, custom), MStdCursor::Arrow);
  // The cursor question reaches the graph in the editor's own coordinates, unlike the input event
  // checked further down, which is offset by the editor's place in the window.
  EXPECT_EQ(g0->cursorAt, (MVector2DT<int32_t>{100, 50}));
  Send(kInputMove, 100, 50);
  EXPECT_EQ(log, (Strings{"g0.cursor", "g0.input"}));
  // Graphs get the event in window coordinates.
  ASSERT_EQ(g0->events.size(), 1u);
  EXPECT_EQ(g0->events[0].x, 100 + kLeft);

  // The first graph that answers ends the search.
  g0->cursor = int32_t(MStdCursor::Link);
  g0->takes = Bit(kInputMove);
  log.clear();
  EXPECT_EQ(editor->GetCursor(100, 50, custom), MStdCursor::Link);
  EXPECT_TRUE(Send(kInputMove, 100, 50));
  EXPECT_EQ(log, (Strings{"g0.cursor", "g0.input"}));

  // With two graphs to ask, graph 0 comes first and the one after it is
  // asked only while graph 0 passes.
  g2->SetFlags(MGraph::kInteractive, true);
  log.clear();
  editor->GetCursor(100, 50, custom);
  Send(kInputMove, 100, 50);
  EXPECT_EQ(log, (Strings{"g0.cursor", "g0.input"}));
  g0->cursor = -1;
  g0->takes = 0;
  log.clear();
  EXPECT_EQ(editor->GetCursor(100, 50, custom), MStdCursor::Pen);
  Send(kInputMove, 100, 50);
  EXPECT_EQ(log, (Strings{"g0.cursor", "g2.cursor", "g0.input", "g2.input"}));
  g2->SetFlags(MGraph::kInteractive, false);

  // Painting goes from the last graph to the first; the hidden one is left
  // out but still gives help and is saved.
  log.clear();
  MDrawer drawer;
  editor->DrawContent(drawer);
  // Drawing back to front puts graph 0 on top, which matches the order of input: the graph drawn
  // uppermost is also the first one asked.
  EXPECT_EQ(log, (Strings{"g2.draw", "g0.draw"}));
  log.clear();
  MXMLItem help{MString("help")};
  editor->CollectHelpItems(help);
  MXMLItem state{MString("state")};
  editor->SaveState(state);
  EXPECT_EQ(log, (Strings{"g0.help", "g1.help", "g2.help", "g0.store", "g1.store", "g2.store"}));
}

TEST_F(GraphRoutingTest, AGraphsKeyStaysItsOwnWhileOtherEventsStillReachTheFocusHandling) {
  LayOut();
  auto* next = new Probe(window.get(), MString("next"), 10, 10);
  next->position = {0, 0};
  // The probe was added after the window was set up, so the list is rebuilt to give Tab another
  // control to go to.
  window->RebuildTraversalList();
  editor->SetFocus();
  ASSERT_EQ(window->focusedControl, editor);

  // Tab, untaken, moves the focus on; taken by a graph it does not.
  g0->takes = Bit(kInputKeyDown) | Bit(kInputKeyUp);
  EXPECT_TRUE(SendKey(kInputKeyDown, kKeyTab));
  EXPECT_TRUE(SendKey(kInputKeyUp, kKeyTab));
  EXPECT_EQ(window->focusedControl, editor);
  g0->takes = 0;
  SendKey(kInputKeyDown, kKeyTab);
  EXPECT_NE(window->focusedControl, editor);

  // A mouse event a graph takes is the graph's: the answer is its answer,
  // and the editor's own gestures do not see it (Alt with the wheel would
  // zoom).
  editor->SetFocus();
  ASSERT_EQ(window->focusedControl, editor);
  g0->takes = Bit(kInputWheel) | Bit(kInputLeftDown);
  EXPECT_TRUE(Send(kInputWheel, 150, 100, kAlt, 120));
  EXPECT_EQ(editor->xView0, 0.0);
  EXPECT_EQ(editor->xView1, 1.0);
  // A press a graph takes still focuses the editor and records the button
  // as held, the core's handling around the editor's turn.
  next->SetFocus();
  ASSERT_EQ(window->focusedControl, next);
  EXPECT_TRUE(Send(kInputLeftDown, 150, 100, 1));
  EXPECT_EQ(window->focusedControl, editor);
  EXPECT_EQ(editor->GetHeldButtons(), MGraphEditorInterface::kLeftHeld);
  Send(kInputLeftUp, 150, 100);
  EXPECT_EQ(editor->GetHeldButtons(), 0u);
}

// --- state, view, texts, help ---------------------------------------------------------------------

TEST_F(GraphEditorTest, TheStateHoldsOneElementPerGraphFoundAgainWithoutRegardToCase) {
  MGraphEditor& e = NewEditor();
  RecordingGraph& g0 = NewGraph("g0");
  RecordingGraph& g1 = NewGraph("g1");
  g1.stores = false;  // its element is still written
  e.AddGraph(&g0, false);
  e.AddGraph(&g1, false);
  LayOut();
  // Gives the Y zoomer a range that differs from its default before the state is saved.
  e.zoomerY->SetRange(0, 1, 0.25, 0.5, false);

  MXMLItem saved{MString("editor")};
  EXPECT_TRUE(e.SaveState(saved));
  // HasSubItem also makes the item it finds the current one, and GetSubItem then returns that.
  // Each lookup must therefore come directly before the reading that depends on it.
  ASSERT_TRUE(saved.HasSubItem(MString("graph0")));
  EXPECT_EQ(saved.GetSubItem()->GetAttributeOrDefault(MString("name"), MString()), MString("g0"));
  ASSERT_TRUE(saved.HasSubItem(MString("graph1")));
  EXPECT_EQ(saved.GetSubItem()->GetAttributeOrDefault(MString("name"), MString()), MString("g1"));
  EXPECT_FALSE(saved.HasSubItem(MString("graph2")));
  EXPECT_TRUE(saved.HasSubItem(MString("ZoomerY")));

  // Elements are matched to graphs by their index in the list, graph0 for the first one, and not
  // by the name inside. The spellings here differ in case on purpose.
  MXMLItem state{MString("editor")};
  (new MXMLItem(&state, MString("GRAPH0")))->SetAttribute(MString("name"), MString("first"));
  (new MXMLItem(&state, MString("Graph1")))->SetAttribute(MString("name"), MString("second"));
  MXMLItem* zoomer = new MXMLItem(&state, MString("ZoomerY"));
  zoomer->SetAttribute(MString("pos"), MString("0.125"));
  zoomer->SetAttribute(MString("pagesize"), MString("0.25"));
  // Reset so that the count below can only come from LoadState.
  g0.transforms = 0;
  e.LoadState(state);
  EXPECT_EQ(g0.loaded, MString("first"));
  EXPECT_EQ(g1.loaded, MString("second"));
  // The loaded zoomer gives the Y view, and the graphs follow it.
  EXPECT_DOUBLE_EQ(e.yView0, 0.625);
  EXPECT_DOUBLE_EQ(e.yView1, 0.875);
  EXPECT_GE(g0.transforms, 1);
  EXPECT_DOUBLE_EQ(g0.view.y0, 0.625);

  // A missing element leaves its graph alone.
  MXMLItem partial{MString("editor")};
  new MXMLItem(&partial, MString("graph1"));
  g0.loaded = MString("kept");
  e.LoadState(partial);
  EXPECT_EQ(g0.loaded, MString("kept"));
  // The element for g1 exists but has no name, so the graph is loaded all the same and ends up
  // with its fallback text. Only a missing element skips the load.
  EXPECT_EQ(g1.loaded, MString("?"));
}

TEST_F(GraphEditorTest, TheYViewIsTheYZoomersPageTurnedUpsideDown) {
  MGraphEditor& e = NewEditor();
  RecordingGraph& g = NewGraph("g");
  e.AddGraph(&g, false);
  LayOut();
  // Asks for a notification with the last argument, so the editor hears of the change through a
  // message. The upper half of the zoomer, 0 to 0.5, becomes the view 0.5 to 1.
  e.zoomerY->SetRange(0, 1, 0, 0.5, true);
  EXPECT_EQ(e.yView0, 0.0);  // the change arrives posted
  Deliver();
  EXPECT_EQ(e.yView0, 0.5);
  EXPECT_EQ(e.yView1, 1.0);
  EXPECT_EQ(g.view.y0, 0.5);
  EXPECT_EQ(g.view.y1, 1.0);
  EXPECT_EQ(g.view.x1, 1.0);
  // The X zoomer writes its view straight away.
  e.zoomerX->SetRange(0, 1, 0.25, 0.5, false);
  EXPECT_EQ(e.xView0, 0.25);
  EXPECT_EQ(e.xView1, 0.75);
}

// Follows the formatter convention: the text is written into the caller's string, which is also
// returned. The cast drops the fraction, so 2.9 would read "2 Hz".
MString& Hertz(MString& result, MGraphEditor&, double value) {
  return result = MStringFormatter::Create("{0} Hz").AddArgument(int64_t(value)).GetResult();
}

TEST_F(GraphEditorTest, AnUnsetFormatterFallsBackToThePercentText) {
  MGraphEditor& e = NewEditor();
  MString text;
  // Small values get two decimals and larger ones a single one: 0.005 becomes "0.50%" and 0.5
  // becomes "50.0%".
  EXPECT_EQ(e.FormatX(text, 0.5), MString("50.0%"));
  EXPECT_EQ(e.FormatY(text, 0.005), MString("0.50%"));
  e.xFormatter = &Hertz;
  EXPECT_EQ(e.FormatPoint(text, {2, 0.25}), MString("2 Hz\n25.0%"));
  // Formatters may be null at any time. A null point formatter still joins the X and Y texts with
  // a line break, each through its own formatter or the percent text.
  e.xFormatter = nullptr;
  e.yFormatter = nullptr;
  e.rightFormatter = nullptr;
  e.pointFormatter = nullptr;
  EXPECT_EQ(e.FormatX(text, 1), MString("100.0%"));
  EXPECT_EQ(e.FormatRight(text, 0), MString("0.00%"));
  EXPECT_EQ(e.FormatPoint(text, {0.5, 1}), MString("50.0%\n100.0%"));
}

TEST_F(GraphEditorTest, HelpNamesTheEditorAndListsTheGesturesOfTheZoomsThatAreOn) {
  using E = MGraphEditor;
  struct Case {
    uint16_t zooms;
    int32_t items;
  };
  // One zoom alone yields just the item about the zoomers. The other three describe gestures that
  // need both directions, so they appear only when both are on.
  for (const Case c : {Case{E::kZoomX | E::kZoomY, 4}, Case{E::kZoomX, 1}, Case{E::kZoomY, 1}, Case{0, 0}}) {
    MGraphEditor& e = NewEditor();
    RecordingGraph& g = NewGraph("g");
    g.SetFlags(MGraph::kVisible, false);
    e.AddGraph(&g, false);
    e.options = uint16_t((e.options & ~(E::kZoomX | E::kZoomY)) | c.zooms);
    MXMLItem help{MString("help")};
    e.CollectHelpItems(help);
    EXPECT_EQ(help.GetAttributeOrDefault(MString("controlname"), MString()), MString("Graph editor"));
    EXPECT_EQ(help.GetAttributeOrDefault(MString("control"), MString()),
              MString("Graph editor will show and edit one or more graphs."));
    EXPECT_FALSE(help.HasAttribute(MString("info")));
    std::vector<MString> items;
    for (int32_t i = 0; i < help.GetSubItemCount(); ++i) {
      // Counts only the editor's own items; the element a graph adds has another name and would
      // otherwise spoil the number.
      if (help.GetSubItemAt(i)->GetName() == MString("controlitem")) items.push_back(help.GetSubItemAt(i)->GetValue());
    }
    ASSERT_EQ(int32_t(items.size()), c.items) << c.zooms;
    if (c.items > 0) {
      EXPECT_EQ(items[0],
                MString("<control>Zoomers</control> below and on the right control zoom and position of the view."));
    }
    if (c.items == 4) {
      EXPECT_EQ(items[3], MString("<control>Drag using the left mouse button while holding Alt and Ctrl</control> to "
                                  "scroll the view. This is not possible when zoomed all the way out."));
    }
    // The graph's help comes after the editor's, whatever its flags.
    ASSERT_GT(help.GetSubItemCount(), 0);
    EXPECT_EQ(help.GetSubItemAt(help.GetSubItemCount() - 1)->GetName(), MString("graphhelp"));
  }
  // The info attribute appears only once a help text has been set; the editors above, without one,
  // must not write it at all.
  MGraphEditor& e = NewEditor();
  e.SetHelp(MString("The shape of the curve."));
  MXMLItem help{MString("help")};
  e.CollectHelpItems(help);
  EXPECT_EQ(help.GetAttributeOrDefault(MString("info"), MString()), MString("The shape of the curve."));
}

TEST_F(GraphEditorTest, TheLoaderBuildsAGraphEditorByItsName) {
  MEditorCreators::Install();
  // Installing twice is allowed: the single element in the description must still give exactly one
  // child.
  MEditorCreators::Install();
  MControl::MXmlLoader::Initialize();
  MControl parent{nullptr, MString("parent")};
  MXMLItem description{MString("controls")};
  new MXMLItem(&description, MString("GraphEditor"));
  MControl::MXmlLoader::LoadControls(&parent, &description, false);
  ASSERT_EQ(parent.children.GetCount(), 1);
  auto* loaded = dynamic_cast<MGraphEditor*>(parent.children.GetAt(0));
  ASSERT_NE(loaded, nullptr);
  EXPECT_NE(loaded->zoomerX, nullptr);
}

// --- repaint requests -------------------------------------------------------------------------------

TEST_F(GraphEditorTest, RepaintRequestsGoToThePaintersOrTheEditorsInvalidatorAndNeverToAFreedOne) {
  MGraphEditor& e = NewEditor();
  RecordingGraph& plain = NewGraph("plain");
  RecordingGraph& overlaid = NewGraph("overlaid");
  overlaid.SetFlags(MGraph::kOwnOverlay, true);
  e.AddGraph(&plain, false);
  e.AddGraph(&overlaid, false);
  LayOut();
  auto* painter = dynamic_cast<MGraphOverlayPainter*>(overlaid.overlayPainter);
  ASSERT_NE(painter, nullptr);

  // The request comes from another thread to show that it works away from the thread that owns the
  // controls. Joining at once means the dirty area is complete before it is read.
  std::thread([&] { e.InvalidateGraph(overlaid); }).join();
  EXPECT_TRUE(e.invalidator.GetDirty().IsEmpty());
  const MControlInvalidator::Rect dirty = painter->invalidator.GetDirty();
  // In the painter's own coordinates: 261 by 185 pixels end at 260 and 184. The editor's area
  // stays empty, so only the overlay is repainted.
  EXPECT_EQ(dirty.right, 260);
  EXPECT_EQ(dirty.bottom, 184);
  std::thread([&] { e.InvalidateGraph(plain); }).join();
  EXPECT_EQ(e.invalidator.GetDirty().right, 299);
  EXPECT_EQ(e.invalidator.GetDirty().bottom, 199);

  // The graphs outlive their editor: the painter pointer goes with it, and
  // a late request asks nobody.
  window.reset();
  EXPECT_EQ(overlaid.overlayPainter, nullptr);
  std::thread([&] {
    MGraphEditor::InvalidateGraph(nullptr, overlaid);
    MGraphEditor::InvalidateGraph(nullptr, plain);
  }).join();
  EXPECT_EQ(overlaid.overlayPainter, nullptr);
}

// --- gestures -----------------------------------------------------------------------------------

// The graph rectangle (41, 5, 281, 165): fraction fx is the column
// 41 + 240 fx, fraction fy the row 165 - 160 fy.
class GraphGestureTest : public GraphEditorTest {
 protected:
  GraphGestureTest() {
    // Must be set before the editor is laid out. The zoomers then take up room, which shrinks the
    // client from 299 by 199 to the 286 by 182 that SetUp expects.
    style->sizedZoomers = true;
    NewEditor();
    graph = &NewGraph("g");
    editor->AddGraph(graph, false);
    LayOut();
  }
  // Checks the geometry on which Column and Row depend. It is here and not in the constructor
  // because a fatal assertion needs a function returning void, and a failure here also skips the
  // test body.
  void SetUp() override {
    ASSERT_EQ(editor->clientRect, (MRect{0, 0, 286, 182}));
    ASSERT_EQ(editor->graphRect, (MRect{41, 5, 281, 165}));
  }
  // Column(0.2) is 41 + 48 = 89. Rows count downwards while values grow upwards, so Row(0.3) is
  // 165 - 48 = 117. The cast truncates, so use fractions that fall on whole pixels when an exact
  // value is expected.
  static int32_t Column(double fx) { return 41 + int32_t(240 * fx); }
  static int32_t Row(double fy) { return 165 - int32_t(160 * fy); }
  // Plays a whole left drag: press, a move to the middle, a move to the end, release. The button
  // bit is missing from the release, since the button is up by then.
  void Drag(double x0, double y0, double x1, double y1, uint32_t modifiers) {
    Send(kInputLeftDown, Column(x0), Row(y0), 1 | modifiers);
    Send(kInputMove, Column((x0 + x1) / 2), Row((y0 + y1) / 2), 1 | modifiers);
    Send(kInputMove, Column(x1), Row(y1), 1 | modifiers);
    Send(kInputLeftUp, Column(x1), Row(y1), modifiers);
  }
  void ExpectView(double x0, double x1, double y0, double y1, const char* what) {
    EXPECT_NEAR(editor->xView0, x0, 1e-12) << what;
    EXPECT_NEAR(editor->xView1, x1, 1e-12) << what;
    EXPECT_NEAR(editor->yView0, y0, 1e-12) << what;
    EXPECT_NEAR(editor->yView1, y1, 1e-12) << what;
  }
  RecordingGraph* graph = nullptr;
};

TEST_F(GraphGestureTest, AnAltDragZoomsIntoTheRectangleWhicheverWayItWasDragged) {
  struct Case {
    double x0, y0, x1, y1;
  };
  // The first two cases run along the same diagonal in opposite directions, the third along the
  // other one. All three span the same rectangle and must give the same view.
  for (const Case c : {Case{0.2, 0.3, 0.6, 0.5}, Case{0.6, 0.5, 0.2, 0.3}, Case{0.6, 0.3, 0.2, 0.5}}) {
    editor->zoomerX->SetRange(0, 1, 0, 1, false);
    editor->zoomerY->SetRange(0, 1, 0, 1, false);
    // The X zoomer writes the X view through its links, but the Y view is derived, so it has to be
    // brought up to date by hand after the ranges are reset.
    editor->ApplyZoomerView();
    Send(kInputLeftDown, Column(c.x0), Row(c.y0), 1 | kAlt);
    EXPECT_TRUE(editor->options & MGraphEditor::kZoomRectangle);
    MCursor* custom = nullptr;
    // The point lies outside the graph rectangle. While a gesture runs, its cursor holds wherever
    // the pointer is.
    EXPECT_EQ(editor->GetCursor(0, 0, custom), MStdCursor::Cross);
    Send(kInputMove, Column(c.x1), Row(c.y1), 1 | kAlt);
    EXPECT_DOUBLE_EQ(editor->secondCorner.x, c.x1);
    EXPECT_DOUBLE_EQ(editor->secondCorner.y, c.y1);
    Send(kInputLeftUp, Column(c.x1), Row(c.y1), kAlt);
    EXPECT_FALSE(editor->options & MGraphEditor::kZoomRectangle);
    EXPECT_DOUBLE_EQ(editor->zoomerX->start, 0.2);
    EXPECT_DOUBLE_EQ(editor->zoomerX->page, 0.4);
    // The vertical values 0.3 to 0.5 are turned upside down for the zoomer: it starts at 1 - 0.5 =
    // 0.5 and has a page of 0.5 - 0.3 = 0.2.
    EXPECT_DOUBLE_EQ(editor->zoomerY->start, 0.5);
    EXPECT_DOUBLE_EQ(editor->zoomerY->page, 0.2);
    ExpectView(0.2, 0.6, 0.3, 0.5, "zoomed");
  }
  // The graph saw none of the gesture's press, moves or release.
  for (const MInputEvent& event : graph->events) {
    EXPECT_NE(event.type, uint32_t(kInputLeftDown));
    EXPECT_NE(event.type, uint32_t(kInputLeftUp));
  }
}

TEST_F(GraphGestureTest, ARectangleWithoutWidthOrHeightZoomsNothing) {
  for (const double y1 : {0.3, 0.5}) {
    Send(kInputLeftDown, Column(0.2), Row(0.3), 1 | kAlt);
    // The release does not set the second corner; only a move does. Even with the button let go at
    // another row, the rectangle remains a point.
    Send(kInputLeftUp, Column(0.2), Row(y1), kAlt);  // no move: the corners are one point
    Send(kInputLeftDown, Column(0.2), Row(0.3), 1 | kAlt);
    Send(kInputMove, Column(0.2), Row(y1), 1 | kAlt);  // no width
    Send(kInputLeftUp, Column(0.2), Row(y1), kAlt);
    ExpectView(0, 1, 0, 1, "degenerate");
  }
}

TEST_F(GraphGestureTest, NoGestureStartsOutsideTheGraphRectangleOrWithoutBothZooms) {
  // Alt outside: the press goes to the graph.
  Send(kInputLeftDown, 20, Row(0.5), 1 | kAlt);
  Send(kInputMove, Column(0.5), Row(0.2), 1 | kAlt);
  Send(kInputLeftUp, Column(0.5), Row(0.2), kAlt);
  EXPECT_EQ(editor->options & (MGraphEditor::kZoomRectangle | MGraphEditor::kScrollDrag), 0);
  const auto press = std::find_if(graph->events.begin(), graph->events.end(),
                                  [](const MInputEvent& event) { return event.type == kInputLeftDown; });
  ASSERT_NE(press, graph->events.end());
  EXPECT_EQ(press->modifiers, 1 | kAlt);
  ExpectView(0, 1, 0, 1, "outside");

  // Vertical zoom off: no Alt gesture, but the wheel and the digits zoom X.
  editor->options &= uint16_t(~MGraphEditor::kZoomY);
  Drag(0.2, 0.3, 0.6, 0.5, kAlt);
  ExpectView(0, 1, 0, 1, "no vertical zoom");
  Send(kInputWheel, Column(0.5), Row(0.5), 0, 120);
  Deliver();
  // Only X takes the wheel's step: the page shrinks from 1 to 0.8 about 0.5. Y keeps its full
  // range because its zoom is off.
  ExpectView(0.1, 0.9, 0, 1, "wheel");
  editor->SetFocus();
  ASSERT_EQ(window->focusedControl, editor);
  SendKey(kInputCharacter, 0, '2');
  Deliver();
  // A digit sets the page outright and does not build on the 0.8 left by the wheel.
  EXPECT_DOUBLE_EQ(editor->zoomerX->page, 0.75);
  EXPECT_EQ(editor->zoomerY->page, 1.0);
  ExpectView(0.125, 0.875, 0, 1, "digit");
}

TEST_F(GraphGestureTest, TheWheelZoomsOneStepAboutThePointer) {
  Send(kInputWheel, Column(0.5), Row(0.5), 0, 120);
  ExpectView(0.1, 0.9, 0.1, 0.9, "in");
  // A larger delta is still one step; a negative one zooms out again.
  Send(kInputWheel, Column(0.5), Row(0.5), 0, 480);
  // One step multiplies the page by 0.8, so two steps give 0.64. Only the sign of the delta
  // counts, as 480 moves no further than 120 and -1 is a full step out.
  EXPECT_NEAR(editor->zoomerX->page, 0.64, 1e-12);
  Send(kInputWheel, Column(0.5), Row(0.5), 0, -1);
  Send(kInputWheel, Column(0.5), Row(0.5), 0, -1);
  ExpectView(0, 1, 0, 1, "out");
  // About a point off the centre: the value under it stays there.
  Send(kInputWheel, Column(0.25), Row(0.75), 0, 1);
  // The value under the pointer keeps its place on screen: X starts at 0.25 - 0.25 * 0.8 = 0.05
  // and Y at 0.75 - 0.75 * 0.8 = 0.15, each with a page of 0.8.
  ExpectView(0.05, 0.85, 0.15, 0.95, "at a point");
  EXPECT_TRUE(graph->events.size() >= 5u);  // the graphs were offered the wheel first
}

TEST_F(GraphGestureTest, AltDoubleClicksZoomOutOrInAboutThePointerAndStillReachTheGraphs) {
  // The right button zooms in by the same step as the wheel, and the left button further down
  // undoes it exactly.
  Send(kInputRightDoubleClick, Column(0.5), Row(0.5), 4 | kAlt);
  Send(kInputRightUp, Column(0.5), Row(0.5), kAlt);
  ExpectView(0.1, 0.9, 0.1, 0.9, "right double click");
  Send(kInputLeftDoubleClick, Column(0.5), Row(0.5), 1 | kAlt);
  Send(kInputLeftUp, Column(0.5), Row(0.5), kAlt);
  ExpectView(0, 1, 0, 1, "left double click");
  // Without Alt nothing zooms.
  Send(kInputRightDoubleClick, Column(0.5), Row(0.5), 4);
  ExpectView(0, 1, 0, 1, "without Alt");
  std::vector<uint32_t> types;
  for (const MInputEvent& event : graph->events) types.push_back(event.type);
  // Two, because the graph receives the double click with Alt, which zooms, as well as the one
  // without it.
  EXPECT_EQ(std::count(types.begin(), types.end(), uint32_t(kInputRightDoubleClick)), 2);
  EXPECT_EQ(std::count(types.begin(), types.end(), uint32_t(kInputLeftDoubleClick)), 1);
}

TEST_F(GraphGestureTest, DigitsSetTheZoomAboutTheCentreOfTheView) {
  editor->SetFocus();
  ASSERT_EQ(window->focusedControl, editor);
  SendKey(kInputCharacter, 0, '2');
  Deliver();
  // Each digit above 1 multiplies the page by another 0.75: 2 gives 0.75, 3 gives 0.5625, and 0
  // stands for ten, which gives 0.75 to the ninth power.
  EXPECT_EQ(editor->zoomerX->page, 0.75);
  EXPECT_EQ(editor->zoomerY->page, 0.75);
  ExpectView(0.125, 0.875, 0.125, 0.875, "2");

  editor->zoomerX->SetRange(0, 1, 0.3, 0.2, false);   // centre 0.4
  editor->zoomerY->SetRange(0, 1, 0.0, 0.04, false);  // centre 0.02, near the top end
  SendKey(kInputCharacter, 0, '0');
  Deliver();
  EXPECT_EQ(editor->zoomerX->page, 0.07508468627929688);
  EXPECT_DOUBLE_EQ(editor->zoomerX->start, 0.4 - 0.07508468627929688 / 2);
  // Centred on 0.02, a page of about 0.075 would start near -0.0175. The start is moved to 0 and
  // the page keeps its size, so the view touches the top at 1.
  EXPECT_EQ(editor->zoomerY->start, 0.0);  // kept inside the range
  EXPECT_DOUBLE_EQ(editor->yView1, 1.0);
  EXPECT_DOUBLE_EQ(editor->yView0, 1.0 - 0.07508468627929688);

  SendKey(kInputCharacter, 0, '1');
  Deliver();
  ExpectView(0, 1, 0, 1, "1");
  // Other characters are not the editor's.
  EXPECT_FALSE(SendKey(kInputCharacter, 0, 'a'));
}

TEST_F(GraphGestureTest, AScrollDragKeepsTheValueUnderThePointer) {
  editor->SetFocus();
  ASSERT_EQ(window->focusedControl, editor);
  SendKey(kInputCharacter, 0, '5');  // 0.31640625 of each range, centred
  Deliver();
  // GetCursor has no argument for modifiers, so they are set on the backend. They are cleared
  // again at once to show below that a running drag keeps its cursor without them.
  backend->set_modifiers(kAlt | kCtrl);
  MCursor* custom = nullptr;
  EXPECT_EQ(editor->GetCursor(Column(0.5), Row(0.5), custom), MStdCursor::Move);
  backend->set_modifiers(0);

  const int32_t x0 = Column(0.5), y0 = Row(0.5);
  Send(kInputLeftDown, x0, y0, 1 | kAlt | kCtrl);
  EXPECT_TRUE(editor->options & MGraphEditor::kScrollDrag);
  EXPECT_EQ(editor->GetCursor(0, 0, custom), MStdCursor::Move);
  // The press stores the value under the pointer as the first corner. Every later move is measured
  // against it, so it is read before the first move.
  const double valueX = editor->firstCorner.x, valueY = editor->firstCorner.y;
  // Offsets count from the press and not from the step before. They are small enough to keep the
  // view off the ends of the range, where it would stop and the value would slip from under the
  // pointer.
  for (const auto& step : {std::pair{20, -10}, std::pair{35, 4}, std::pair{-12, 30}}) {
    const int32_t x = x0 + step.first, y = y0 + step.second;
    Send(kInputMove, x, y, 1 | kAlt | kCtrl);
    const MGraphEditorInterface::VisibleFractions v = editor->GetVisibleFractions();
    // Turns the pixel back into a value: the view's start plus its length times the pointer's
    // share of the 240 columns, or of the 160 rows counted from the bottom.
    EXPECT_NEAR(v.x0 + (v.x1 - v.x0) * (x - 41) / 240.0, valueX, 1e-9) << step.first;
    EXPECT_NEAR(v.y0 + (v.y1 - v.y0) * (165 - y) / 160.0, valueY, 1e-9) << step.second;
    EXPECT_NEAR(graph->view.x0, v.x0, 1e-15);
  }
  Send(kInputLeftUp, x0, y0, kAlt | kCtrl);
  EXPECT_FALSE(editor->options & MGraphEditor::kScrollDrag);

  // At the full view a scroll drag moves nothing.
  SendKey(kInputCharacter, 0, '1');
  Deliver();
  // With a page of 1 there is no room to move either way, so the view must come out unchanged.
  Drag(0.5, 0.5, 0.7, 0.2, kAlt | kCtrl);
  ExpectView(0, 1, 0, 1, "full view");
}

TEST_F(GraphGestureTest, AltAnnouncesTheGesturesByTheCursorUnlessAGraphAnswers) {
  struct Case {
    uint32_t modifiers;
    MStdCursor cursor;
  };
  MCursor* custom = nullptr;
  // Ctrl alone announces nothing; it only turns the Alt gesture from a zoom rectangle into a
  // scroll.
  for (const Case c : {Case{0, MStdCursor::Arrow}, Case{kAlt, MStdCursor::Cross}, Case{kAlt | kCtrl, MStdCursor::Move},
                       Case{kCtrl, MStdCursor::Arrow}}) {
    backend->set_modifiers(c.modifiers);
    EXPECT_EQ(editor->GetCursor(100, 100, custom), c.cursor) << c.modifiers;
  }
  backend->set_modifiers(kAlt);
  graph->cursor = int32_t(MStdCursor::Pen);
  EXPECT_EQ(editor->GetCursor(100, 100, custom), MStdCursor::Pen);
  graph->cursor = -1;
  // With both zooms off there is no gesture to announce, so Alt, still held here, must leave the
  // arrow.
  editor->options &= uint16_t(~(MGraphEditor::kZoomX | MGraphEditor::kZoomY));
  EXPECT_EQ(editor->GetCursor(100, 100, custom), MStdCursor::Arrow);
  backend->set_modifiers(0);
}

TEST_F(GraphGestureTest, ArrowKeysScrollTheViewByALineAndTheirReleaseIsConsumed) {
  editor->SetFocus();
  ASSERT_EQ(window->focusedControl, editor);
  SendKey(kInputCharacter, 0, '3');  // 0.5625, centred
  Deliver();
  const double x0 = editor->xView0, y0 = editor->yView0;
  // A line is 0.15 of the page, here 0.084375. The centred view has 0.21875 free on either side,
  // so no single step runs into the end of the range.
  const double line = 0.15 * 0.5625;
  struct Case {
    uint32_t key;
    double dx, dy;
  };
  for (const Case c :
       {Case{kKeyLeft, -line, 0}, Case{kKeyRight, line, 0}, Case{kKeyUp, 0, line}, Case{kKeyDown, 0, -line}}) {
    const double bx = editor->xView0, by = editor->yView0;
    EXPECT_TRUE(SendKey(kInputKeyDown, c.key)) << c.key;
    // The release must be consumed as well as the press, or it could go on to the focus handling
    // and take the focus from the editor.
    EXPECT_TRUE(SendKey(kInputKeyUp, c.key)) << c.key;
    Deliver();
    EXPECT_NEAR(editor->xView0 - bx, c.dx, 1e-8) << c.key;
    EXPECT_NEAR(editor->yView0 - by, c.dy, 1e-8) << c.key;
    EXPECT_NEAR(graph->view.y0, editor->yView0, 1e-15) << c.key;
  }
  // Left and right cancel each other, as do up and down, so after all four keys the view is back
  // where it began.
  EXPECT_NEAR(editor->xView0, x0, 1e-8);
  EXPECT_NEAR(editor->yView0, y0, 1e-8);
  // The focus never moved on.
  EXPECT_EQ(window->focusedControl, editor);
}

}  // namespace
