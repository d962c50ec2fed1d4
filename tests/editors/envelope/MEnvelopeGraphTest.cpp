// The envelope graph: defaults, ownership of its envelope, notification,
// the transform with its grid axes, storage, and the preset interface
// (stored presets and their preview pictures), on the off-screen backend.

#include "support/MStringPrinting.h"
// after the printer
#include "editors/envelope/MEnvelopeGraph.h"
#include "editors/graph/GraphEditorFixture.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "shapes/editor/MEnvelopePreviewDrawer.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace vellisant::test;

namespace {

// Blue is the preview's background and frame colour; the scales stand for
// a style that scales its lengths.
class EnvelopeStyle : public GraphEditorStyle {
 public:
  // The role Blue is answered from the public field blue and other roles go to the fixture's
  // style. The colour is read on each call, so a test can change blue between two drawings.
  MColor& GetColor(MColor& color, MStdColor role, const MControlBase* control, uint8_t state) override {
    if (role == MStdColor::Blue) return color = blue;
    return GraphEditorStyle::GetColor(color, role, control, state);
  }
  // The factors start at 1, which leaves lengths as they are. With 2 and 3 a 48 x 48 preview
  // becomes 96 x 144, and unequal factors show whether width and height were swapped.
  int32_t ScaleX(int32_t length) override { return length * scaleX; }
  int32_t ScaleY(int32_t length) override { return length * scaleY; }

  MColor blue{200, 100, 50, 255};  // blue, green, red, alpha
  int32_t scaleX = 1;
  int32_t scaleY = 1;
};

// Counts the deliveries of both change events, in order.
class ChangeListener : public MEventTarget {
 public:
  // Both handlers write through Note into one log, so the log also gives the order between the two
  // events, not just a count for each.
  explicit ChangeListener(MEnvelopeGraph& graph) {
    graph.OnChange.AddHandler(this, &ChangeListener::OnFirst);
    graph.OnChangeSecondary.AddHandler(this, &ChangeListener::OnSecond);
  }
  void OnFirst(MOnNotifyParams& params) { Note("first", params); }
  void OnSecond(MOnNotifyParams& params) { Note("second", params); }
  // Adds one entry to each of the three vectors, so index i describes the same delivery in all of
  // them. A delivery counts as posted when its params carry an event processor.
  void Note(const char* which, const MOnNotifyParams& params) {
    log.push_back(which);
    sources.push_back(params.source);
    posted.push_back(params.processor != nullptr);
  }

  std::vector<std::string> log;
  std::vector<MObject*> sources;
  std::vector<bool> posted;
};

// A lock that counts what is asked of it.
class CountingLock final : public MSynchronizer {
 public:
  // Nothing is really locked: the argument is ignored and 0 is returned, so nested calls are
  // counted and never block.
  int32_t Lock(int32_t) override {
    ++locks;
    ++held;
    return 0;
  }
  void Unlock() override {
    ++unlocks;
    --held;
  }
  int32_t locks = 0;
  int32_t unlocks = 0;
  // Locks minus unlocks. A value other than 0 after a call means that some path left without
  // unlocking.
  int32_t held = 0;
};

// Sets four members and leaves the rest as the point's constructor made them. The default type
// matters: the preview test compares against points built with it, for elements whose points name
// no type.
MEnvelope::Point MakePoint(double x, double y, int32_t type = MEnvelope::kMode2, uint64_t flags = 0) {
  MEnvelope::Point p;
  p.x = x;
  p.y = y;
  p.Type = type;
  p.Flags = flags;
  return p;
}

// The three-point envelope of the tests: a rise from 0.25 to 0.75 and a
// fall back to 0.5, end points fixed.
void AddThreePoints(MEnvelope& e) {
  // The points go in by ascending x, so index 1 is the peak at 0.75, which the ownership test
  // reads back. Types and flags differ between the points, so losing either in storage shows.
  e.AddPoint(MakePoint(0.0, 0.25, MEnvelope::kMode2, MEnvelope::Point::kFixed));
  e.AddPoint(MakePoint(0.5, 0.75, MEnvelope::kMode3, MEnvelope::Point::kSelected));
  e.AddPoint(MakePoint(1.0, 0.5, MEnvelope::kMode2, MEnvelope::Point::kFixed));
}

// A preset element written by hand: attributes, then "Point" children of
// x and y.
std::unique_ptr<MXMLItem> PresetElement(std::vector<std::pair<const char*, const char*>> attributes,
                                        std::vector<std::pair<double, double>> points = {}) {
  // Attribute values are taken as text and written unchanged, so a case can ask for "1.0" or
  // "0.0000001" exactly as spelled. The caller owns the returned element.
  auto element = std::make_unique<MXMLItem>(MString("preset"));
  for (const auto& [name, value] : attributes) element->SetAttribute(MString(name), MString(value));
  for (const auto& [x, y] : points) {
    // The child attaches itself to the element passed as its parent, so no separate call adds it
    // and nothing here deletes it.
    auto* point = new MXMLItem(element.get(), MString("Point"));
    point->SetDoubleAttribute(MString("x"), x);
    point->SetDoubleAttribute(MString("y"), y);
  }
  return element;
}

// Ranges are written as "minx" in one place and "MinX" in another. The counting helpers below must
// treat both spellings as one name to find duplicates.
bool SameNameNoCase(const MString& a, const char* b) {
  return MString::CompareRange(a, 0, MString(b), 0, MString::kWholeLength) == 0;
}

// Looks at direct children and does not descend into them.
int32_t CountChildren(const MXMLItem& item, const char* name) {
  int32_t n = 0;
  for (int32_t i = 0; i < item.GetSubItemCount(); ++i)
    if (SameNameNoCase(item.GetSubItemAt(i)->GetName(), name)) ++n;
  return n;
}

// Counts instead of looking the name up: a lookup would find one entry and hide a second one that
// differs in case, while this returns 2.
int32_t CountAttributes(const MXMLItem& item, const char* name) {
  int32_t n = 0;
  for (int32_t i = 0; i < item.GetAttributeCount(); ++i)
    if (SameNameNoCase(item.GetAttributeAt(i).name, name)) ++n;
  return n;
}

// Alpha has to be compared too. The preview's frame and background share blue, green and red, and
// differ in alpha alone.
bool SameColor(MColor a, MColor b) {
  return a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha;
}

// A 300 x 200 graph editor in its window, with the envelope style.
class EnvelopeGraphTest : public ::testing::Test {
 protected:
  // The order matters: the system takes over the backend, for which a plain pointer is kept so
  // that LayOut can use it, and the context must exist before the first control is made.
  EnvelopeGraphTest() {
    InstallEnvelopePreviewDrawer();
    backend = new vellisant::platform::offscreen_backend;
    system = new RecordingWindowSystem(std::unique_ptr<vellisant::platform::window_backend>(backend));
    MWindows::CreateInstance(nullptr, style, system);
    context = MWindows::GetInstance();
    window = std::make_unique<MControl>(nullptr, MString("window"));
    // Leaves a margin around the editor, which spans 20 to 320 across and 10 to 210 down, so
    // editor and window coordinates differ.
    window->size = {340, 230};
    editor = new MGraphEditor(window.get(), MString("editor"));
    editor->position = {20, 10};
    editor->size = {300, 200};
  }
  // The tests' graphs die before the editor: it forgets them and the lock
  // they may have lent it.
  ~EnvelopeGraphTest() override {
    editor->graphs.Clear();
    editor->modelLock = nullptr;
    // Events still waiting are delivered while window and context exist. After that the window
    // goes before the context, and clearing the instance lets the next test create its own.
    Deliver();
    window.reset();
    delete context;
    MWindows::SetInstance(nullptr);
  }

  // Must run before a test relies on the editor's graph rectangle, since the transform maps onto
  // that rectangle.
  void LayOut() { OpenLaidOut(*window, *system, *backend); }
  // Posted notifications reach their listeners during this call, so what a test checks before it
  // shows the state between posting and delivery.
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  // The preview bitmap a content holds.
  static const MBitmap* Image(const MContentRef& content) {
    // Null stands both for an empty reference and for a content that holds no image, such as plain
    // text. The returned bitmap belongs to the content and must not be used after it.
    if (content.IsNull() || (content.GetData().flags & MContentData::kImage) == 0) return nullptr;
    return static_cast<const MBitmap*>(content.GetData().image);
  }

  // The style's blue with alpha 0: the colour of interior pixels that the curve did not touch.
  MColor Background() const { return {style->blue.blue, style->blue.green, style->blue.red, 0}; }
  MColor Frame() const {
    // The 1 added to alpha lets full opacity reach exactly 32: 256 * 32 >> 8 is 32, while 255 * 32
    // >> 8 would be 31. For alpha 100 it is 101 * 32 = 3232, and 3232 >> 8 = 12.
    return {style->blue.blue, style->blue.green, style->blue.red, uint8_t(((style->blue.alpha + 1) * 32) >> 8)};
  }

  // Every pixel of the frame in the frame colour.
  void ExpectFrame(const MBitmap& image) const {
    // The frame is one pixel thick. A failed ASSERT in this helper ends the helper and not the
    // calling test, which goes on to its next check.
    const int32_t w = image.GetWidth(), h = image.GetHeight();
    for (int32_t x = 0; x < w; ++x)
      for (int32_t y : {0, h - 1}) ASSERT_TRUE(SameColor(image.GetColorAt(x, y), Frame())) << x << ", " << y;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x : {0, w - 1}) ASSERT_TRUE(SameColor(image.GetColorAt(x, y), Frame())) << x << ", " << y;
  }

  // The interior rows that the curve changed in column x.
  std::vector<int32_t> CurveRows(const MBitmap& image, int32_t x) const {
    std::vector<int32_t> rows;
    // Skips the first and last row, which belong to the frame. The rows come out ascending, so
    // front() is the topmost changed pixel and back() the bottom one; an untouched column gives an
    // empty list.
    for (int32_t y = 1; y < image.GetHeight() - 1; ++y)
      if (!SameColor(image.GetColorAt(x, y), Background())) rows.push_back(y);
    return rows;
  }

  // The curve passes through (i + 1, h - (v_i - MinY) * h / (MaxY - MinY))
  // for the values v_i at x_i = MinX + i * (MaxX - MinX) / w, w and h the
  // interior's size: every interior column holds curve pixels, no further
  // than two rows from the rows of its own and its neighbours' samples.
  void ExpectCurve(const MBitmap& image, const MEnvelope& shape) const {
    // The frame takes one pixel on each side, so 48 becomes 46. For a range of 0 to 1, sample 23
    // lies at x = 23 / 46 = 0.5; with the value 0.75 there its row is 46 - 0.75 * 46 = 11.5,
    // looked for in image column 24.
    const int32_t w = image.GetWidth() - 2, h = image.GetHeight() - 2;
    auto row = [&](int32_t i) {
      // The clamp lets the first and last column ask for a neighbour outside the interior: sample
      // -1 becomes 0 and sample w becomes w - 1.
      const double x = shape.MinX + std::clamp(i, 0, w - 1) * (shape.MaxX - shape.MinX) / w;
      return h - (shape.GetValueAt(x) - shape.MinY) * h / (shape.MaxY - shape.MinY);
    };
    for (int32_t i = 0; i < w; ++i) {
      // Lowest and highest are row numbers, so lowest is nearest the top of the image. The
      // neighbours are included because a steep curve covers many rows within one column.
      const double lowest = std::min({row(i - 1), row(i), row(i + 1)});
      const double highest = std::max({row(i - 1), row(i), row(i + 1)});
      const std::vector<int32_t> rows = CurveRows(image, i + 1);
      // Has to stop here on an empty list, because front() and back() below need at least one row.
      ASSERT_FALSE(rows.empty()) << "column " << i + 1;
      EXPECT_GE(rows.front(), std::floor(lowest) - 2) << "column " << i + 1;
      EXPECT_LE(rows.back(), std::ceil(highest) + 2) << "column " << i + 1;
    }
  }

  // Set by its initializer because the constructor body already passes it to CreateInstance. Tests
  // change its fields through this pointer after the context is up.
  EnvelopeStyle* style = new EnvelopeStyle;
  vellisant::platform::offscreen_backend* backend = nullptr;
  RecordingWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  // Reset by hand in the destructor. Left to normal member destruction, it would outlive the
  // context, which the destructor body deletes.
  std::unique_ptr<MControl> window;
  MGraphEditor* editor = nullptr;
};

// --- construction and storage ----------------------------------------------------------------

TEST_F(EnvelopeGraphTest, ANewGraphOwnsAnEmptyUnitEnvelopeAndHasTheDefaults) {
  MEnvelopeGraph graph;
  uint32_t expected = 0;
  // Written as bit numbers and not with the graph's own constants, so a change to a constant shows
  // here. The sum is 99 + 3840 = 3939.
  for (int bit : {0, 1, 5, 6, 8, 9, 10, 11}) expected |= 1u << bit;
  EXPECT_EQ(graph.flags, expected);
  EXPECT_EQ(graph.colorNumber, 1);
  EXPECT_EQ(graph.ownColor.alpha, 0);
  EXPECT_EQ(graph.opacity, 1.0f);

  // The value -7 is none of the expected results, so an output that GetRange leaves unwritten
  // fails the comparison.
  double range[4] = {-7, -7, -7, -7};
  graph.GetRange(range[0], range[1], range[2], range[3]);
  EXPECT_EQ(std::vector<double>(range, range + 4), (std::vector<double>{0, 1, 0, 1}));
  const MEnvelope& e = *graph.GetEnvelope();
  EXPECT_EQ(e.GetPointCount(), 0);
  EXPECT_EQ(e.DrawingMode + e.SnapToGridX + e.SnapToGridY + e.OverrideUnitsX + e.OverrideUnitsY, 0);
  EXPECT_FALSE(e.StoreRanges);

  EXPECT_EQ(graph.MinPointCount, 0);
  // This is the largest int32_t, so in practice a new graph sets no upper limit on its points.
  EXPECT_EQ(graph.MaxPointCount, 2147483647);
  EXPECT_EQ(graph.PointLabelFunction, nullptr);
  EXPECT_EQ(graph.GetLock(), nullptr);
  EXPECT_EQ(graph.BaseValue, 0.0);
  EXPECT_EQ(graph.stepCount, -1);
  EXPECT_EQ(graph.currentIndex, -1);
  EXPECT_TRUE(graph.UserValue.IsEmpty());

  // Both grid axes label the integers 0 to 10, evenly.
  for (const MAxisRendererIntegers* axis : {&graph.xGridAxis, &graph.yGridAxis}) {
    // The count is asserted before the labels are indexed. Label i sits at i / 10 of the axis, for
    // example 3 at 0.3.
    ASSERT_EQ(axis->labels.GetCount(), 11);
    for (int32_t i = 0; i <= 10; ++i) {
      EXPECT_EQ(axis->labels[i]->content.GetData().GetText(), MString::FromInteger(i));
      EXPECT_NEAR(axis->labels[i]->value, i / 10.0, 1e-12);
    }
  }

  // Nothing to draw: a bitmap drawn over keeps every pixel.
  LayOut();
  MBitmap surface({300, 200}, false);
  // Four different channel values, so clearing the surface or drawing over it in a plain colour
  // would be noticed as well.
  std::fill_n(surface.GetPixels(), 300 * 200, MColor{1, 2, 3, 4});
  {
    // The drawer ends with this block, before the pixels are read. The graph was not added to the
    // editor; it takes what it needs from the editor passed to each call.
    MDrawerToMBitmap drawer(&surface);
    graph.UpdateTransform(*editor);
    graph.Draw(*editor, drawer);
  }
  EXPECT_TRUE(std::all_of(surface.GetPixels(), surface.GetPixels() + 300 * 200, [](MColor c) {
    return SameColor(c, MColor{1, 2, 3, 4});
  }));

  // All five settings are 0, which the stored form leaves out; no points.
  MXMLItem stored(MString("graph"));
  EXPECT_TRUE(graph.Store(stored));
  EXPECT_EQ(stored.GetAttributeCount(), 0);
  EXPECT_EQ(stored.GetSubItemCount(), 0);
}

TEST_F(EnvelopeGraphTest, AStoredGraphLoadsBackItsPointsAndSettings) {
  MEnvelopeGraph source;
  MEnvelope& e = *source.GetEnvelope();
  AddThreePoints(e);
  // Settings at 0 are left out when stored, so all five get other values here to make each of them
  // appear as an attribute.
  e.DrawingMode = 2;
  e.SnapToGridX = 1;
  e.SnapToGridY = 1;
  e.OverrideUnitsX = 4;
  e.OverrideUnitsY = 8;

  MXMLItem stored(MString("graph"));
  new MXMLItem(&stored, MString("Point"));  // a stale point goes
  ASSERT_TRUE(source.Store(stored));
  EXPECT_EQ(stored.GetAttributeCount(), 5);
  for (const char* key : {"DrawingMode", "SnapToGridX", "SnapToGridY", "OverrideUnitsX", "OverrideUnitsY"})
    EXPECT_EQ(CountAttributes(stored, key), 1) << key;
  EXPECT_EQ(CountChildren(stored, "Point"), 3);

  // Into a graph that had points of its own: they are replaced.
  MEnvelopeGraph target;
  // Two points at other positions: if Load added to them instead of replacing them, the count
  // below would be 5.
  target.GetEnvelope()->AddPoint(MakePoint(0.3, 0.3));
  target.GetEnvelope()->AddPoint(MakePoint(0.6, 0.6));
  target.Load(stored);
  const MEnvelope& back = *target.GetEnvelope();
  EXPECT_EQ(back.DrawingMode, 2);
  EXPECT_EQ(back.SnapToGridX, 1);
  EXPECT_EQ(back.SnapToGridY, 1);
  EXPECT_EQ(back.OverrideUnitsX, 4);
  EXPECT_EQ(back.OverrideUnitsY, 8);
  ASSERT_EQ(back.GetPointCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    const MEnvelope::Point& a = *e.GetPoint(i);
    const MEnvelope::Point& b = *back.GetPoint(i);
    // Exact comparison is possible because 0, 0.25, 0.5, 0.75 and 1 have exact binary values and
    // short decimal forms.
    EXPECT_EQ(b.x, a.x) << i;
    EXPECT_EQ(b.y, a.y) << i;
    EXPECT_EQ(b.Type, a.Type) << i;
    EXPECT_EQ(b.Flags, a.Flags) << i;
  }
}

// --- ownership ----------------------------------------------------------------------------

// Its destructor tells what of the graph was already gone.
class WitnessObject : public MObject {
 public:
  // Takes references to flags that live in the test, because the object dies inside the graph's
  // destructor and its findings must outlast both.
  WitnessObject(MEnvelopeGraph& watched, bool& gone, bool& envelopeGone) noexcept
      : graph(watched), destroyed(gone), envelopeFreed(envelopeGone) {}
  ~WitnessObject() override {
    destroyed = true;
    // The qualified call picks the base's own GetEnvelope, so no override runs while the graph is
    // being destroyed. A null result means that the envelope was freed and its pointer reset
    // before UserValue was cleared.
    envelopeFreed = graph.MEnvelopeGraphBase::GetEnvelope() == nullptr;
  }
  MEnvelopeGraph& graph;
  bool& destroyed;
  bool& envelopeFreed;
};

TEST_F(EnvelopeGraphTest, OnlyAnOwnedEnvelopeIsFreedAndUserValueGoesAfterIt) {
  MEnvelope outside;
  AddThreePoints(outside);
  bool witnessGone = false, envelopeGoneFirst = false;
  {
    auto graph = std::make_unique<MEnvelopeGraph>();
    // Set beforehand so that the check below can show SetEnvelope clearing it.
    graph->SetFlags(MEnvelopeGraph::kGesture, true);
    const int32_t items = graph->envelopeComputer.GetItemCount();
    graph->SetEnvelope(&outside, false);
    EXPECT_EQ(graph->GetEnvelope(), &outside);
    EXPECT_FALSE(graph->HasFlags(MEnvelopeGraph::kOwnsEnvelope));
    EXPECT_FALSE(graph->HasFlags(MEnvelopeGraph::kGesture));
    // The next Draw rebuilds the computer, not SetEnvelope.
    EXPECT_EQ(graph->envelopeComputer.GetItemCount(), items);

    // A new envelope of its own replaces the outside one without freeing it.
    graph->CreateEnvelope();
    EXPECT_NE(graph->GetEnvelope(), &outside);
    EXPECT_TRUE(graph->HasFlags(MEnvelopeGraph::kOwnsEnvelope));
    EXPECT_EQ(graph->GetEnvelope()->GetPointCount(), 0);
    // Goes back from an owned to a borrowed envelope, so the graph is destroyed while it refers to
    // an object on the test's stack.
    graph->SetEnvelope(&outside, false);
    // UserValue owns the witness, which is therefore deleted when the graph clears UserValue
    // during its destruction.
    graph->UserValue.SetOwned(new WitnessObject(*graph, witnessGone, envelopeGoneFirst));
  }
  EXPECT_TRUE(witnessGone);
  EXPECT_FALSE(envelopeGoneFirst);  // not owned: the pointer stays
  ASSERT_EQ(outside.GetPointCount(), 3);
  EXPECT_EQ(outside.GetPoint(1)->y, 0.75);

  // Owned: freed (the sanitizer build sees a leak or a double free), before
  // UserValue is cleared.
  {
    auto graph = std::make_unique<MEnvelopeGraph>();
    auto* given = new MEnvelope;
    AddThreePoints(*given);
    graph->SetEnvelope(given, true);
    EXPECT_TRUE(graph->HasFlags(MEnvelopeGraph::kOwnsEnvelope));
    graph->UserValue.SetOwned(new WitnessObject(*graph, witnessGone, envelopeGoneFirst));
    // Still true from the first block, so it is reset for this round. The other flag needs no
    // reset, since the witness writes it in either case.
    witnessGone = false;
  }
  EXPECT_TRUE(witnessGone);
  EXPECT_TRUE(envelopeGoneFirst);
}

// --- notification ---------------------------------------------------------------------------

TEST_F(EnvelopeGraphTest, ChangesArePostedByTheLiveBitAndNotifyChangedPostsAlways) {
  struct Case {
    const char* name;
    bool live;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*act)(MEnvelopeGraph&);
    bool pendingAfter;
    bool posts;
  };
  // With the live bit set, both kinds of SignalChange post. Without it, true just marks a change
  // as pending and false takes the mark away, with nothing posted; NotifyChanged posts in both
  // modes and leaves no mark.
  const Case cases[] = {
      {"live, change", true, [](MEnvelopeGraph& g) { g.SignalChange(true); }, false, true},
      {"live, gesture start", true, [](MEnvelopeGraph& g) { g.SignalChange(false); }, false, true},
      {"deferred, change", false, [](MEnvelopeGraph& g) { g.SignalChange(true); }, true, false},
      {"deferred, gesture start", false,
       [](MEnvelopeGraph& g) {
         g.SignalChange(true);
         g.SignalChange(false);
       },
       false, false},
      {"deferred, NotifyChanged", false, [](MEnvelopeGraph& g) { g.NotifyChanged(); }, false, true},
      {"live, NotifyChanged", true, [](MEnvelopeGraph& g) { g.NotifyChanged(); }, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new graph for each case keeps a pending mark or handler from reaching the next one.
    MEnvelopeGraph graph;
    graph.SetFlags(MEnvelopeGraph::kLiveNotification, c.live);
    ChangeListener listener(graph);
    c.act(graph);
    EXPECT_TRUE(listener.log.empty());  // posted, not fired
    // Read before Deliver, so it shows what the call itself left behind.
    EXPECT_EQ(graph.HasFlags(MEnvelopeGraph::kChangePending), c.pendingAfter);
    Deliver();
    if (!c.posts) {
      EXPECT_TRUE(listener.log.empty());
      continue;
    }
    // One delivery per event, with OnChange ahead of OnChangeSecondary and the graph as the source
    // of both.
    EXPECT_EQ(listener.log, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(listener.sources, (std::vector<MObject*>{&graph, &graph}));
    EXPECT_EQ(listener.posted, (std::vector<bool>{true, true}));
  }
}

// --- transform and grid axes ------------------------------------------------------------------

TEST_F(EnvelopeGraphTest, TheTransformMapsTheEnvelopeRangesOntoTheGraphRectangle) {
  MEnvelopeGraph graph;
  MEnvelope& e = *graph.GetEnvelope();
  e.MinX = -2;
  e.MaxX = 2;
  e.MinY = -1;
  e.MaxY = 3;
  editor->AddGraph(&graph, true);
  LayOut();
  // The view bounds are fractions of the envelope's whole X range, which is 4 wide: -2 + 0.25 * 4
  // = -1 and -2 + 0.75 * 4 = 1. They are set before UpdateTransform, which works them into the
  // transform.
  editor->xView0 = 0.25;
  editor->xView1 = 0.75;
  graph.UpdateTransform(*editor);
  const MRect r = editor->GetGraphRect();
  ASSERT_FALSE(r.IsEmpty());
  const MGraphTransform& t = graph.GetTransform();
  // The visible X interval is -1 .. 1; Y shows its whole range.
  EXPECT_NEAR(t.ToPixelX(-1.0), r.left, 1e-9);
  EXPECT_NEAR(t.ToPixelX(1.0), r.right, 1e-9);
  // Pixel rows grow downwards, so the smallest Y value belongs to the bottom edge.
  EXPECT_NEAR(t.ToPixelY(-1.0), r.bottom, 1e-9);
  EXPECT_NEAR(t.ToPixelY(3.0), r.top, 1e-9);
  EXPECT_NEAR(t.FromPixelX(r.left), -1.0, 1e-9);
  EXPECT_NEAR(t.FromPixelY(r.top), 3.0, 1e-9);
  // The reciprocal of the envelope's whole range of 4, not of the visible part, which is 2 wide
  // and would give 0.5.
  EXPECT_NEAR(t.inverseRangeX, 0.25, 1e-12);
  EXPECT_NEAR(t.inverseRangeY, 0.25, 1e-12);
}

TEST_F(EnvelopeGraphTest, OverrideUnitsFrom3To100GiveIntegerGridAxesFrom1) {
  struct Case {
    int32_t units;
    bool axis;
  };
  // Values on both sides of each limit, 2 and 3 as well as 100 and 101. One graph serves all
  // cases, so the labels must be rebuilt when the count changes, for example from 3 to 57.
  const Case cases[] = {{0, false}, {2, false}, {3, true}, {57, true}, {100, true}, {101, false}};
  MEnvelopeGraph graph;
  editor->AddGraph(&graph, true);
  LayOut();
  for (const Case& c : cases) {
    for (const bool vertical : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.units << (vertical ? " Y" : " X"));
      MEnvelope& e = *graph.GetEnvelope();
      // The other direction has an axis, which must not leak into this one.
      (vertical ? e.OverrideUnitsY : e.OverrideUnitsX) = c.units;
      (vertical ? e.OverrideUnitsX : e.OverrideUnitsY) = 5;
      // Both pointers start out set, so a direction without an axis passes only if UpdateTransform
      // writes null there, and Y only if it replaces the X axis.
      editor->xOverrideRenderer = editor->yOverrideRenderer = &graph.xGridAxis;  // stale
      graph.UpdateTransform(*editor);
      MAxisRendererList* own = vertical ? editor->yOverrideRenderer : editor->xOverrideRenderer;
      MAxisRendererList* other = vertical ? editor->xOverrideRenderer : editor->yOverrideRenderer;
      MAxisRendererIntegers& ownAxis = vertical ? graph.yGridAxis : graph.xGridAxis;
      EXPECT_EQ(other, vertical ? &graph.xGridAxis : &graph.yGridAxis);
      if (!c.axis) {
        EXPECT_EQ(own, nullptr);
        continue;
      }
      ASSERT_EQ(own, &ownAxis);
      // There is one label per unit, starting at 1 and not at 0: for 3 units the first label reads
      // 1 at position 0 and the last reads 3 at position 1.
      ASSERT_EQ(ownAxis.labels.GetCount(), c.units);
      EXPECT_EQ(ownAxis.labels[0]->content.GetData().GetText(), MString("1"));
      EXPECT_EQ(ownAxis.labels[c.units - 1]->content.GetData().GetText(), MString::FromInteger(c.units));
      EXPECT_NEAR(ownAxis.labels[0]->value, 0.0, 1e-12);
      EXPECT_NEAR(ownAxis.labels[c.units - 1]->value, 1.0, 1e-12);
    }
  }
}

TEST_F(EnvelopeGraphTest, AnEditorWithoutModelLockBorrowsTheGraphsOwnLock) {
  MEnvelopeGraph graph;
  editor->AddGraph(&graph, true);
  LayOut();
  editor->modelLock = nullptr;
  graph.UpdateTransform(*editor);
  // The borrowed lock is a member of the graph, so this pointer holds only while the graph lives.
  // The fixture's destructor therefore clears it.
  EXPECT_EQ(editor->modelLock, &graph.ownLock);

  // An editor's own lock stays, and is taken once around the renderers.
  CountingLock own;
  editor->modelLock = &own;
  // Asks for an X axis, so this pass has a renderer to set under the lock.
  graph.GetEnvelope()->OverrideUnitsX = 4;
  graph.UpdateTransform(*editor);
  EXPECT_EQ(editor->modelLock, &own);
  EXPECT_EQ(own.locks, 1);
  EXPECT_EQ(own.unlocks, 1);
  EXPECT_EQ(editor->xOverrideRenderer, &graph.xGridAxis);
  // The lock is a local that dies before the fixture's editor, so the editor must let go of it
  // here.
  editor->modelLock = nullptr;
}

// --- presets ----------------------------------------------------------------------------------

TEST_F(EnvelopeGraphTest, StorePresetWritesTheRangesIn12DigitsAndReplacesThoseThere) {
  MEnvelopeGraph graph;
  MEnvelope& e = *graph.GetEnvelope();
  e.MinX = 0.1;
  e.MaxX = 2.5;
  e.MinY = -1;
  // One third has no finite decimal form, so the stored text shows where the digits end: twelve of
  // them after the point.
  e.MaxY = 1.0 / 3.0;
  AddThreePoints(e);
  for (int32_t i = 0; i < 3; ++i) {
    // Gives x of about 0.1, 1.3 and 2.5 and y of -0.5, -0.25 and 0, all inside the ranges set
    // above.
    e.GetPoint(i)->x = 0.1 + 1.2 * i;
    e.GetPoint(i)->y = -0.5 + 0.25 * i;
  }
  CountingLock lock;
  graph.SetLock(&lock);

  // Two ranges are already there with other values, one in a different spelling. They must be
  // replaced, not joined by a second attribute, while the name stays.
  auto element = PresetElement({{"name", "mine"}, {"MinX", "5"}, {"maxy", "7"}});
  EXPECT_TRUE(graph.StorePreset(*element));
  EXPECT_EQ(lock.locks, 1);
  EXPECT_EQ(lock.unlocks, 1);
  struct Expect {
    const char* key;
    const char* text;
  };
  for (const Expect& x : {Expect{"minx", "0.1"}, Expect{"maxx", "2.5"}, Expect{"miny", "-1"},
                          Expect{"maxy", "0.333333333333"}, Expect{"name", "mine"}}) {
    EXPECT_EQ(CountAttributes(*element, x.key), 1) << x.key;
    // The fallback "?" differs from every expected text, so a missing attribute cannot pass as a
    // stored one.
    EXPECT_EQ(element->GetAttributeOrDefault(MString(x.key), MString("?")), MString(x.text)) << x.key;
  }
  EXPECT_EQ(CountChildren(*element, "Point"), 3);

  // What the preset keeps loads back into a graph of the same ranges.
  EXPECT_EQ(element->GetAttributeCount(), 5);
  MEnvelopeGraph loaded;
  MEnvelope& back = *loaded.GetEnvelope();
  back.MinX = 0.1;
  back.MaxX = 2.5;
  back.MinY = -1;
  back.MaxY = 1.0 / 3.0;
  loaded.Load(*element);
  ASSERT_EQ(back.GetPointCount(), 3);
  EXPECT_EQ(back.GetPoint(2)->y, 0.0);
}

TEST_F(EnvelopeGraphTest, StorePresetKeepsAllFourRangesOfAnEnvelopeThatStoresItsRanges) {
  // Its own "MinX" and the others are the same attributes as "minx" and
  // leave out values at their defaults: the preset still names all four.
  MEnvelopeGraph graph;
  // Makes the envelope write ranges too, into the same element as the preset's own.
  graph.GetEnvelope()->StoreRanges = true;
  auto element = PresetElement({});
  ASSERT_TRUE(graph.StorePreset(*element));
  for (const char* key : {"minx", "maxx", "miny", "maxy"}) EXPECT_EQ(CountAttributes(*element, key), 1) << key;
  EXPECT_EQ(element->GetAttributeOrDefault(MString("maxx"), MString("?")), MString("1"));
  EXPECT_EQ(element->GetAttributeOrDefault(MString("miny"), MString("?")), MString("0"));
}

TEST_F(EnvelopeGraphTest, APreviewIsMadeOnlyForPresetsOfTheGraphsRanges) {
  struct Case {
    const char* name;
    double ranges[4];
    std::vector<std::pair<const char*, const char*>> attributes;
    bool drawn;
  };
  // Ranges are compared as numbers, so "1.0" equals 1, but without tolerance: 0.0000001 is already
  // too far from 0. In the case without stored ranges, 0.1234567 becomes 0.123457 in six decimals,
  // which no longer equals the graph's value.
  const Case cases[] = {
      {"no range attributes", {0, 1, 0, 1}, {}, true},
      {"the same ranges", {0, 1, -1, 1}, {{"minx", "0"}, {"maxx", "1"}, {"miny", "-1"}, {"maxy", "1.0"}}, true},
      {"maxy 2", {0, 1, 0, 1}, {{"maxy", "2"}}, false},
      {"minx a little off", {0, 1, 0, 1}, {{"minx", "0.0000001"}}, false},
      {"miny off", {0, 1, 0, 1}, {{"miny", "-1"}}, false},
      {"maxx off", {0, 1, 0, 1}, {{"maxx", "4"}}, false},
      // Missing attributes stand for the graph's ranges in six decimals.
      {"seven decimals, none stored", {0, 1, 0, 0.1234567}, {}, false},
      {"seven decimals, stored", {0, 1, 0, 0.1234567}, {{"maxy", "0.1234567"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MEnvelopeGraph graph;
    MEnvelope& e = *graph.GetEnvelope();
    e.MinX = c.ranges[0];
    e.MaxX = c.ranges[1];
    e.MinY = c.ranges[2];
    e.MaxY = c.ranges[3];
    CountingLock lock;
    graph.SetLock(&lock);
    auto element = PresetElement(c.attributes, {{0.0, c.ranges[2]}, {1.0, c.ranges[3]}});
    // Starts with a text, so a refused preset can be shown to leave the content as it was.
    MContentRef content = MContentRef::FromText(MString("before"), 0);
    EXPECT_EQ(graph.DrawPresetPreview(*element, content, editor), c.drawn);
    // The lock is taken once whether or not a preview is drawn, and held shows that the refusing
    // path gives it back too.
    EXPECT_EQ(lock.locks, 1);
    EXPECT_EQ(lock.held, 0);
    EXPECT_EQ(Image(content) != nullptr, c.drawn);
    if (!c.drawn) {
      EXPECT_EQ(content.GetData().GetText(), MString("before"));
    }
  }
}

TEST_F(EnvelopeGraphTest, APreviewIsAScaledSquareWithAFaintFrameAndTheCurveInside) {
  MEnvelopeGraph graph;
  editor->AddGraph(&graph, true);
  LayOut();
  auto element = PresetElement({{"minx", "0"}, {"maxx", "1"}, {"miny", "0"}, {"maxy", "1"}},
                               {{0.0, 0.25}, {0.5, 0.75}, {1.0, 0.5}});
  // The element's points have no type: the default one.
  MEnvelope expected;
  expected.AddPoint(MakePoint(0.0, 0.25));
  expected.AddPoint(MakePoint(0.5, 0.75));
  expected.AddPoint(MakePoint(1.0, 0.5));

  struct Case {
    int32_t scaleX, scaleY;
    uint8_t blueAlpha;
  };
  for (const Case& c : {Case{1, 1, 255}, Case{2, 3, 100}}) {
    SCOPED_TRACE(testing::Message() << c.scaleX << " x " << c.scaleY);
    // The style changes after the window was laid out, so the preview must ask for lengths and
    // colour each time it is drawn.
    style->scaleX = c.scaleX;
    style->scaleY = c.scaleY;
    style->blue.alpha = c.blueAlpha;
    // A null reference: DrawPresetPreview has to create the content itself.
    MContentRef content;
    ASSERT_TRUE(graph.DrawPresetPreview(*element, content, editor));
    const MBitmap* image = Image(content);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(content.GetData().imageMode, MContentData::kBitmapImage);
    // The bitmap is entered twice, as the image to show and as the owned user object. The second
    // entry is what ties its lifetime to the content.
    EXPECT_EQ(content.GetData().userObject, image);
    EXPECT_EQ(content.GetData().userObjectKind, MContentData::kOwnedObject);
    EXPECT_EQ(image->GetWidth(), 48 * c.scaleX);
    EXPECT_EQ(image->GetHeight(), 48 * c.scaleY);
    EXPECT_TRUE(image->HasSysBitmap());
    ExpectFrame(*image);
    ExpectCurve(*image, expected);
  }
  // At alpha 255 the frame's alpha is 32, at 100 it is 12.
  EXPECT_EQ(Frame().alpha, 12);
  style->blue.alpha = 255;
  EXPECT_EQ(Frame().alpha, 32);

  // The preview leaves the graph's own envelope alone.
  EXPECT_EQ(graph.GetEnvelope()->GetPointCount(), 0);
}

TEST_F(EnvelopeGraphTest, APresetWithoutPointsGetsTheFrameAndTheCurveOfAnEmptyEnvelope) {
  MEnvelopeGraph graph;
  // With a range of -1 to 1 the value 0 falls inside the interior: 46 - 1 * 46 / 2 = 23. With the
  // default minimum of 0 it would lie at the bottom edge.
  graph.GetEnvelope()->MinY = -1;
  auto element = PresetElement({{"miny", "-1"}});
  MContentRef content;
  ASSERT_TRUE(graph.DrawPresetPreview(*element, content, editor));
  const MBitmap* image = Image(content);
  ASSERT_NE(image, nullptr);
  ExpectFrame(*image);
  MEnvelope empty;
  empty.MinY = -1;
  ExpectCurve(*image, empty);  // 0 everywhere: the middle row
}

TEST_F(EnvelopeGraphTest, ASharedContentIsCopiedBeforeThePreviewGoesIn) {
  MEnvelopeGraph graph;
  auto element = PresetElement({}, {{0.0, 0.25}, {1.0, 0.75}});
  MContentRef mine = MContentRef::FromText(MString("row"), 0);
  // Both references now share one content, as a list row and another control might.
  MContentRef others = mine;
  ASSERT_TRUE(graph.DrawPresetPreview(*element, mine, editor));
  // A count of 1 shows that mine moved to a copy of its own and left the old content, text
  // included, to others.
  EXPECT_EQ(others.GetRefCount(), 1);
  EXPECT_EQ(Image(others), nullptr);
  EXPECT_EQ(others.GetData().GetText(), MString("row"));
  ASSERT_NE(Image(mine), nullptr);

  // The other control's preview stays when this one is redrawn, and this
  // one's earlier image is deleted (the sanitizer build sees a leak).
  MContentRef withImage = mine;
  const MBitmap* first = Image(mine);
  ASSERT_TRUE(graph.DrawPresetPreview(*element, mine, editor));
  // The first bitmap is still alive because withImage holds the content that owns it, so the
  // redraw had to put its image into another copy.
  EXPECT_EQ(Image(withImage), first);
  EXPECT_NE(Image(mine), first);
  EXPECT_EQ(withImage.GetData().userObjectKind, MContentData::kOwnedObject);
  // This time mine is the sole holder, so the image is replaced within the same reference and the
  // count stays at 1.
  ASSERT_TRUE(graph.DrawPresetPreview(*element, mine, editor));
  EXPECT_EQ(mine.GetRefCount(), 1);
}

}  // namespace
