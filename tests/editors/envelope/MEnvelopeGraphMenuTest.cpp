// The envelope graph menu on the off-screen backend: its caption and rows
// for the list it is given, the point actions and their announcements,
// Insert and Clear through the modal loop, the grid menu and the step
// sequencer hand-off (nested modal loops driven by a script), and the
// point type pictures of its selector.

#include "support/MStringPrinting.h"
// after the printer
#include "controls/arrange/MSelector.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCheckBox.h"
#include "dialogs/DialogFixture.h"
#include "editors/envelope/EnvelopeGraphFixture.h"
#include "editors/envelope/MEnvelopeGraph.h"
#include "editors/envelope/MEnvelopeGraphMenu.h"
#include "editors/envelope/MStepSequencerEditor.h"
#include "editors/graph/GraphEditorFixture.h"
#include "editors/graph/MGraphEditor.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MEventProcessor.h"
#include "foundation/threads/MRandom.h"
#include "graphics/MBitmap.h"
#include "lists/MMenu.h"
#include "lists/MMenuItem.h"
#include "richtext/MSTML.h"
#include "richtext/MSTMLDump.h"
#include "windowing/layout/MLayoutOccupyBorder.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace vellisant::test {
namespace {

using Point = MEnvelope::Point;
using Menu = MEnvelopeGraphMenu;

constexpr uint64_t kLocked = Point::kLocked;
constexpr uint64_t kFixed = Point::kFixed;
constexpr uint32_t kDown = 40;

std::string Id(const MControlBase& control) { return Text(control.GetID()); }

// A direct child by id; null when there is none.
template <class T = MControl>
T* Child(MControlBase& parent, const char* id) {
  // Only direct children are searched and the first id match decides: if it is not a T the result
  // is null, even if a later child would fit. This is why nested buttons are looked up through
  // their group; "Clear" exists in the menu itself and again inside "Curvature" and "Smoothing".
  for (MControlBase* child : parent.children)
    if (child != nullptr && Id(*child) == id) return dynamic_cast<T*>(child);
  return nullptr;
}

// The layouts of a control in arranging order with the ids they hold:
// "bottom:okbutton | top:DrawingMode,Locked | border".
std::string Rows(MControlBase& control) {
  std::string rows;
  for (MLayoutBase* base : control.layouts) {
    if (!rows.empty()) rows += " | ";
    if (dynamic_cast<MLayoutOccupyBorder*>(base) != nullptr) {
      rows += "border";
      continue;
    }
    auto* side = dynamic_cast<MLayoutSide*>(base);
    if (side == nullptr) {
      rows += "?";
      continue;
    }
    // The direction is the index into this table, so the order of the names must follow the
    // numbering of GetDirection; a value of 4 or more prints "?".
    const char* names[] = {"left", "top", "right", "bottom"};
    rows += side->GetDirection() < 4 ? names[side->GetDirection()] : "?";
    rows += ":";
    for (int32_t i = 0; i < side->GetControlCount(); ++i) {
      if (i > 0) rows += ",";
      rows += Id(*side->GetControlAt(i));
    }
  }
  return rows;
}

// Counts the graph's two events and the sources they carried.
class Announcements : public MEventTarget {
 public:
  // Counting starts at construction, so tests create this after opening the menu and hear just
  // what the later actions announce.
  explicit Announcements(MEnvelopeGraph& graph) {
    graph.OnChange.AddHandler(this, &Announcements::First);
    graph.OnChangeSecondary.AddHandler(this, &Announcements::Second);
  }
  void First(MOnNotifyParams& p) {
    ++first;
    firstSource = p.source;
  }
  void Second(MOnNotifyParams& p) {
    ++second;
    secondSource = p.source;
  }
  int32_t first = 0;
  int32_t second = 0;
  MObject* firstSource = nullptr;
  MObject* secondSource = nullptr;
};

// Tells the script when each modal loop starts and after it ended.
class ScriptedWindowSystem final : public DialogWindowSystem {
 public:
  using DialogWindowSystem::DialogWindowSystem;
  void RunModalLoop(MControlBase& window) override {
    // The base call returns when the window's loop has ended. The hook runs after it because the
    // window behind is then in front again, and a step waiting for that window needs a new look.
    DialogWindowSystem::RunModalLoop(window);
    if (afterModalLoop) afterModalLoop();
  }
  std::function<void()> afterModalLoop;
};

// The user inside nested modal loops: each step waits until a window of
// its type is in front, looking again whenever a modal loop starts or ends
// and, while the window in front is open, a bounded number of times more.
// What is still open when the steps are done, or when a step waits in vain,
// is closed with 99, so that a fault shows as a wrong answer instead of a
// hang.
class Script : public MEventTarget {
 public:
  // Differs from the results the tests expect (1, 2, 10 and 12), so a window closed by the script
  // cannot pass for one closed by a button.
  static constexpr uint32_t kStillOpen = 99;
  explicit Script(ScriptedWindowSystem& system_) : system(system_) {
    event.AddHandler(this, &Script::Run);
    // Both hooks capture this object, so the destructor has to clear them. A window system can
    // serve one script at a time, because a second one overwrites the hooks of the first.
    system.beforeModalLoop = [this] { Kick(); };
    system.afterModalLoop = [this] { Kick(); };
  }
  ~Script() override {
    system.beforeModalLoop = nullptr;
    system.afterModalLoop = nullptr;
  }

  template <class W>
  void Then(std::function<void(W&)> what) {
    // The typed step is wrapped into a test of the front window: a null or differently typed
    // window returns false and leaves the step queued, a match runs it and returns true.
    steps.push_back([what](MControl* front) {
      auto* window = dynamic_cast<W*>(front);
      if (window == nullptr) return false;
      what(*window);
      return true;
    });
  }

  void Run(MOnNotifyParams&) {
    auto* front = dynamic_cast<MControl*>(system.GetForegroundControl());
    // Open means in a modal loop with no result yet. A window that has its result but is still in
    // front no longer counts, so it is neither waited for nor closed a second time.
    const bool open = front != nullptr && front->flags.modal && front->modalResult == 0;
    if (!steps.empty()) {
      // The step is removed only after it has returned, so a step must not enter a modal loop
      // itself: a nested Run would meet the same step again. Steps click buttons, whose handlers
      // are posted and run later.
      if (steps.front()(front)) {
        steps.pop_front();
        // The limit counts per step. The kick that follows looks for the next step's window or,
        // when this was the last step, for a window that is still open.
        waits = 0;
        Kick();
      } else if (open && ++waits > 100) {
        ADD_FAILURE() << "a step waited in vain for its window; in front: " << typeid(*front).name();
        steps.clear();
        front->CloseWithResult(kStillOpen);
      } else if (open) {
        // Look again only while a modal window is open. With none open the script stays quiet
        // until a loop starts or ends, instead of posting events to itself without end.
        Kick();
      }
      return;
    }
    // Reached when no steps are left. If the last step's click has already given the window its
    // result, nothing happens here; otherwise leftOpen records that the script had to close it.
    if (open) {
      leftOpen = true;
      front->CloseWithResult(kStillOpen);
    }
  }

  ScriptedWindowSystem& system;
  MControl::NotifyEvent event;
  std::deque<std::function<bool(MControl*)>> steps;
  int32_t waits = 0;
  bool leftOpen = false;

 private:
  void Kick() {
    // Run is posted and not called, so a step runs from event processing and not inside the hook,
    // which is still within RunModalLoop.
    event.Post(MOnNotifyParams{nullptr, nullptr});
    system.SendForceExecuteEvents();
  }
};

class EnvelopeMenuTest : public DialogTest {
 protected:
  static constexpr int32_t kLeft = 20;
  static constexpr int32_t kTop = 10;

  MStyle* MakeStyle() override {
    auto* style = new GraphEditorStyle;
    style->sizedZoomers = true;
    return style;
  }
  void SetUp() override {
    // DialogTest's set-up with a window system that reports loop ends.
    TempHome::SetUp();
    module = std::make_unique<MModule>();
    backend = MakeDesktopBackend();
    // The window system takes ownership of the backend here. The fixture's backend pointer stays
    // as a plain view for setting the pointer position, and scripted and system name the same
    // object by two types.
    scripted = new ScriptedWindowSystem(std::unique_ptr<platform::window_backend>(backend));
    system = scripted;
    MWindows::CreateInstance(module.get(), MakeStyle(), system);
    context = MWindows::GetInstance();
    // The editor's graph rectangle is (41, 5, 281, 165): with the ranges
    // below a value (x, y) lies at pixel (41 + x, 165 - y).
    window = std::make_unique<MControl>(nullptr, MString("window"));
    window->size = {340, 230};
    editor = new MGraphEditor(window.get(), MString("editor"));
    editor->position = {kLeft, kTop};
    editor->size = {300, 200};
    OpenLaidOut(*window, *system, *backend);
    editor->AddGraph(&graph, false);
    // The ranges are 240 and 160 wide, the same as the rectangle in pixels, so one unit is one
    // pixel and whole pixels give whole values.
    envelope().MinX = 0;
    envelope().MaxX = 240;
    envelope().MinY = 0;
    envelope().MaxY = 160;
    // The transform depends on the ranges set above and on the laid out editor, so it is refreshed
    // last.
    graph.UpdateTransform(*editor);
  }
  void TearDown() override {
    // Posted events are handled while the menu still exists, then once more after it is gone. The
    // menu goes before the editor because it was given pointers to the editor, the graph and the
    // list.
    Deliver();
    menu.reset();
    Deliver();
    // The graph is a member of the fixture and outlives the window, so the editor has to let go of
    // it before the window takes the editor down.
    editor->graphs.Clear();
    editor->modelLock = nullptr;
    window.reset();
    DialogTest::TearDown();
  }
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  MEnvelope& envelope() { return *graph.GetEnvelope(); }
  void SetPoints(const std::vector<Point>& points) {
    envelope().ClearPoints();
    for (const Point& p : points) envelope().AddPoint(p);
  }
  // Five points at x 0, 60, 120, 180, 240.
  void FivePoints(uint64_t flags = 0) {
    SetPoints({EnvelopePoint(0, 10, flags), EnvelopePoint(60, 20, flags), EnvelopePoint(120, 30, flags),
               EnvelopePoint(180, 40, flags), EnvelopePoint(240, 50, flags)});
  }
  // The list of the envelope's points at these indices.
  Menu::PointList& List(const std::vector<int32_t>& indices) {
    list.Clear();
    // The list holds pointers to the envelope's own points, in the order given. That order
    // matters: the menu takes most of its initial states from the first entry.
    for (int32_t i : indices) list.Add(envelope().GetPoint(i));
    return list;
  }
  Menu& Open(const std::vector<int32_t>& indices, bool insert = true) {
    List(indices);
    // The assignment destroys the previous menu, so a reference returned by an earlier Open must
    // not be used after this. The menus share the one list, which has already been refilled for
    // the new one.
    menu = std::make_unique<Menu>(editor, &graph, MVector2DT<int32_t>{131, 125}, &list, insert);
    return *menu;
  }
  // A click on a button of the menu, its posted handler run.
  void Click(MButton* button) {
    ASSERT_NE(button, nullptr);
    button->Click(0, 0);
    // The click only posts its handler. The second pass is there for events that handlers post
    // during the first.
    Deliver();
    Deliver();
  }
  void Toggle(MCheckBox* box) {
    ASSERT_NE(box, nullptr);
    box->Toggle(0, 0);
    Deliver();
    Deliver();
  }
  std::vector<double> Xs() {
    std::vector<double> xs;
    // The order is that of the envelope, not of the list, so a comparison also checks that the
    // points are sorted.
    for (const Point* p : envelope().points) xs.push_back(p->x);
    return xs;
  }

  ScriptedWindowSystem* scripted = nullptr;
  std::unique_ptr<MControl> window;
  MGraphEditor* editor = nullptr;
  MEnvelopeGraph graph;
  Menu::PointList list;
  std::unique_ptr<Menu> menu;
};

// --- construction ------------------------------------------------------------------------------

TEST_F(EnvelopeMenuTest, CaptionNamesAllPointsOnePointOrTheCount) {
  // "All" is decided by comparing the two counts and goes before the caption for one point: one
  // point listed of one gives "all points", one of five gives "Point properties". With nothing
  // listed in an empty envelope, 0 equals 0 and the caption is again "all points".
  const struct {
    int32_t points;
    std::vector<int32_t> listed;
    const char* caption;
  } cases[] = {
      {1, {0}, "Properties of all points"}, {5, {0, 1, 2, 3, 4}, "Properties of all points"},
      {5, {2}, "Point properties"},         {5, {0, 2, 4}, "Properties of 3 points"},
      {0, {}, "Properties of all points"},  {5, {1, 3}, "Properties of 2 points"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    envelope().ClearPoints();
    for (int32_t i = 0; i < c.points; ++i) envelope().AddPoint(EnvelopePoint(i * 60.0, 10));
    Menu& m = Open(c.listed);
    EXPECT_EQ(Text(m.caption), c.caption);
    EXPECT_EQ(m.captionType, MCaptionType::Normal);
    EXPECT_EQ(Id(m), "EnvelopeMenu");
    EXPECT_EQ(m.controlType, MControlType::Window);
    EXPECT_FALSE(m.flags.moveByCaption);
  }
}

TEST_F(EnvelopeMenuTest, RowsFollowTheListTheGridAndTheInsertFlag) {
  const std::string okRow = "bottom:okbutton | top:DrawingMode,Locked";
  // These rows exist only with a listed point. "Distribute" joins them from three points on, since
  // two points have no inner one to move; Insert depends on the flag alone, while StepSequencer is
  // present in each case.
  const std::string lower = "top:Randomize,Clear | top:Curvature | top:Smoothing";
  const struct {
    const char* name;
    int32_t points;
    std::vector<int32_t> listed;
    bool xGrid, yGrid, insert;
    std::string rows;
  } cases[] = {
      {"empty list, empty envelope", 0, {}, false, false, true, okRow + " | top:Insert,StepSequencer | border"},
      {"a segment", 5, {1, 2}, false, false, false, okRow + " | top:StepSequencer | " + lower},
      {"three points, X grid",
       5,
       {0, 1, 2},
       true,
       false,
       true,
       okRow + " | top:SnaptogridX | top:Insert,StepSequencer | top:Distribute,Randomize,Clear | top:Curvature | "
               "top:Smoothing"},
      {"both grids",
       5,
       {3},
       true,
       true,
       true,
       okRow + " | top:SnaptogridX,SnaptogridY | top:Insert,StepSequencer | " + lower},
      {"Y grid", 5, {3}, false, true, false, okRow + " | top:SnaptogridY | top:StepSequencer | " + lower},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    envelope().ClearPoints();
    for (int32_t i = 0; i < c.points; ++i) envelope().AddPoint(EnvelopePoint(i * 60.0, 10));
    editor->xGridValues.Clear();
    editor->yGridValues.Clear();
    // A single grid value is enough for the snap box of its axis to appear. It has to be in place
    // before Open, as the rows are built with the menu.
    if (c.xGrid) editor->xGridValues.Add(0.5);
    if (c.yGrid) editor->yGridValues.Add(0.25);
    Menu& m = Open(c.listed, c.insert);
    EXPECT_EQ(Rows(m), c.rows);
    EXPECT_EQ(m.snapXBox != nullptr, c.xGrid);
    EXPECT_EQ(m.snapYBox != nullptr, c.yGrid);
    EXPECT_EQ(m.typeSelector != nullptr, !c.listed.empty());
    auto* ok = Child<MButton>(m, "okbutton");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->modalValue, MModalValue::Ok);
    EXPECT_TRUE(ok->flags.defaultButton);
    EXPECT_EQ(ok->minimalClientSize.y, 20);
    // Each snap box holds its grid button, tagged 0 for X and 1 for Y.
    int64_t axis = 0;
    for (MCheckBox* box : {m.snapXBox, m.snapYBox}) {
      if (box != nullptr) {
        EXPECT_EQ(Rows(*box), "right:Menu");
        auto* button = Child<MButton>(*box, "Menu");
        ASSERT_NE(button, nullptr);
        MTaggedValue* tag = button->attachedData.Get(0);
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->GetValue(), axis);
      }
      // Counts on even when a box is missing, so that the Y box is checked against tag 1 in the
      // case with a Y grid alone.
      ++axis;
    }
    if (!c.listed.empty()) {
      EXPECT_EQ(Rows(*Child(m, "Curvature")), "top:Value | top:Clear");
      EXPECT_EQ(Rows(*Child(m, "Smoothing")), "top:LockSides,Proportional | top:FasterSmoothness | top:Clear");
      EXPECT_EQ(Text(Child(m, "Curvature")->caption), "Curvature");
      EXPECT_EQ(Text(Child(m, "Smoothing")->caption), "Smoothing");
    }
  }
  editor->xGridValues.Clear();
  editor->yGridValues.Clear();
}

TEST_F(EnvelopeMenuTest, InsertAndClearAreEnabledByThePointLimits) {
  // With five points, Insert needs 5 below the maximum and Clear needs 5 above the minimum: a
  // maximum of 5 disables Insert, a minimum of 5 disables Clear. The last case keeps Clear enabled
  // although deleting all three listed points would leave 2, below the minimum of 4.
  const struct {
    int32_t minimum, maximum;
    bool insert, clear;
  } cases[] = {
      {2, 5, false, true}, {2, 6, true, true}, {5, 100, true, false}, {6, 100, true, false}, {4, 100, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minimum << " .. " << c.maximum);
    FivePoints();
    // The limits are set before Open because the enabled states are read when the menu is built.
    graph.MinPointCount = c.minimum;
    graph.MaxPointCount = c.maximum;
    Menu& m = Open({1, 2, 3});
    auto* insert = Child<MButton>(m, "Insert");
    auto* clear = Child<MButton>(m, "Clear");
    ASSERT_NE(insert, nullptr);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(insert->flags.enabled, c.insert);
    EXPECT_EQ(clear->flags.enabled, c.clear);
    // The values are the modal results with which these buttons end the menu; the loop tests below
    // expect the same 10 and 12.
    EXPECT_EQ(uint32_t(insert->modalValue), 10u);
    EXPECT_EQ(uint32_t(clear->modalValue), 12u);
  }
}

TEST_F(EnvelopeMenuTest, InitialStatesComeFromTheEnvelopeAndTheFirstListedPoint) {
  FivePoints();
  Point& first = *envelope().GetPoint(1);
  first.Flags = kLocked | Point::kLockSides;
  first.Type = MEnvelope::kSaw;
  first.SmoothingType = 1;
  // Points 1 and 2 get opposite settings apart from the lock, so each state shows which point it
  // was read from. Locked is the exception: it is checked only when all listed points are locked,
  // and point 3 is not.
  envelope().GetPoint(2)->Flags = kLocked | Point::kProportional;
  envelope().GetPoint(2)->Type = MEnvelope::kSines;
  envelope().DrawingMode = 1;

  Menu& some = Open({1, 2, 3});
  EXPECT_EQ(some.drawingModeBox->GetState(), 1);
  EXPECT_EQ(some.lockedBox->GetState(), 0);  // two of three locked
  EXPECT_EQ(some.typeSelector->GetSelected(), MEnvelope::kSaw);
  EXPECT_EQ(some.lockSidesBox->GetState(), 1);
  EXPECT_EQ(some.proportionalBox->GetState(), 0);
  EXPECT_EQ(some.fasterSmoothingBox->GetState(), 1);

  envelope().DrawingMode = 0;
  first.Type = 40;  // beyond the table: the last type
  // Point 2 is now listed first and supplies the type, the side locking and the smoothing. Both
  // listed points are locked, so the Locked box is on.
  Menu& locked = Open({2, 1});
  EXPECT_EQ(locked.drawingModeBox->GetState(), 0);
  EXPECT_EQ(locked.lockedBox->GetState(), 1);
  EXPECT_EQ(locked.typeSelector->GetSelected(), MEnvelope::kSines);
  EXPECT_EQ(locked.lockSidesBox->GetState(), 0);
  EXPECT_EQ(locked.proportionalBox->GetState(), 1);
  EXPECT_EQ(locked.fasterSmoothingBox->GetState(), 0);
  // With point 1 alone its type 40 counts and is limited to Sines. In the menu before, Sines came
  // from point 2 itself and said nothing about the limit. Below, -3 is limited to type 0 in the
  // same way.
  Open({1});
  EXPECT_EQ(menu->typeSelector->GetSelected(), MEnvelope::kSines);
  first.Type = -3;
  Open({1});
  EXPECT_EQ(menu->typeSelector->GetSelected(), 0);
}

TEST_F(EnvelopeMenuTest, TextsAreTranslatedButTheTypeNamesAreNot) {
  auto* table = new MTranslationTable;
  // The placeholder is part of the looked-up text and is filled after the translation, so two
  // listed points of five give "2 Punkte".
  table->Add(MString("Properties of {0} points"), MString(), MString("{0} Punkte"));
  table->Add(MString("Locked"), MString(), MString("Gesperrt"));
  table->Add(MString("Mode 1"), MString(), MString("Modus 1"));
  table->Add(MString("Curvature"), MString(), MString("Kruemmung"));
  // The table is global and has to be set before the menu looks up its texts. It is removed at the
  // end of the test, or later tests would see these translations.
  SetTranslationTable(table);
  FivePoints();
  Menu& m = Open({0, 1});
  EXPECT_EQ(Text(m.caption), "2 Punkte");
  EXPECT_EQ(Text(Child(m, "Curvature")->caption), "Kruemmung");
  EXPECT_NE(DumpSTML(*m.lockedBox->GetContent().GetData().GetSTML()).find("Gesperrt"), std::string::npos);
  EXPECT_EQ(Text(m.typeSelector->items[0].GetData().GetText()), "Mode 1");
  DeleteTranslationTable();
}

// --- point actions -----------------------------------------------------------------------------

TEST_F(EnvelopeMenuTest, CheckBoxesWriteTheirBitIntoEveryListedPointAndAnnounce) {
  const struct {
    const char* name;
    MCheckBox* Menu::*box;
    uint64_t bit;
  } cases[] = {
      {"Locked", &Menu::lockedBox, kLocked},
      {"Lock sides", &Menu::lockSidesBox, Point::kLockSides},
      {"Proportional", &Menu::proportionalBox, Point::kProportional},
  };
  EnvelopeCountingLock lock;
  // The lock is local to the test, so the graph has to be given null again before the test
  // returns.
  graph.SetLock(&lock);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the first listed point has the bit; unlisted ones keep theirs.
    FivePoints(Point::kSelected);
    // Point 1 is listed first and point 0 is not listed. For Lock sides and Proportional the box
    // therefore starts checked and the first toggle clears the bit; for Locked it starts
    // unchecked, as points 2 and 4 are free, and the first toggle sets it.
    envelope().GetPoint(1)->Flags |= c.bit;
    envelope().GetPoint(0)->Flags |= c.bit;
    Menu& m = Open({1, 2, 4});
    Announcements heard(graph);
    MCheckBox* box = m.*c.box;
    const bool firstOn = box->GetState() != 0;
    Toggle(box);
    const bool on = !firstOn;
    for (int32_t i : {1, 2, 4}) EXPECT_EQ((envelope().GetPoint(i)->Flags & c.bit) != 0, on) << i;
    EXPECT_NE(envelope().GetPoint(0)->Flags & c.bit, 0u);
    EXPECT_EQ(envelope().GetPoint(3)->Flags & c.bit, 0u);
    // The selection bit must survive, which shows that an action changes its own bit and does not
    // overwrite the whole flags value.
    for (int32_t i = 0; i < 5; ++i) EXPECT_NE(envelope().GetPoint(i)->Flags & Point::kSelected, 0u) << i;
    Toggle(box);
    for (int32_t i : {1, 2, 4}) EXPECT_EQ((envelope().GetPoint(i)->Flags & c.bit) != 0, !on) << i;
    // One announcement per toggle and event, not one per point: two toggles on three listed points
    // make 2.
    EXPECT_EQ(heard.first, 2);
    EXPECT_EQ(heard.second, 2);
    // The casts go through MGraph and MControl to name the MObject base that is compared. The
    // first event carries the graph as its source, the second the menu.
    EXPECT_EQ(heard.firstSource, static_cast<MObject*>(static_cast<MGraph*>(&graph)));
    EXPECT_EQ(heard.secondSource, static_cast<MObject*>(static_cast<MControl*>(&m)));
    // Each toggle takes the graph's lock at least once, and a held count of 0 shows that it was
    // given back.
    EXPECT_GE(lock.locks, 2);
    EXPECT_EQ(lock.held, 0);
    lock.locks = 0;
  }
  graph.SetLock(nullptr);
}

TEST_F(EnvelopeMenuTest, UncheckingLockedUnlocksEveryListedPointAlsoWhenSomeWereFree) {
  FivePoints();
  envelope().GetPoint(1)->Flags |= kLocked;
  Menu& m = Open({1, 2, 3});
  ASSERT_EQ(m.lockedBox->GetState(), 0);
  // A mixed list counts as unlocked, so the first toggle locks all three points. The earlier state
  // of each point is not remembered: the second toggle frees them all, point 1 included.
  Toggle(m.lockedBox);
  for (int32_t i : {1, 2, 3}) EXPECT_NE(envelope().GetPoint(i)->Flags & kLocked, 0u);
  Toggle(m.lockedBox);
  for (int32_t i : {1, 2, 3}) EXPECT_EQ(envelope().GetPoint(i)->Flags & kLocked, 0u);
}

TEST_F(EnvelopeMenuTest, TypeSmoothingAndClearingActOnListedPointsOnly) {
  FivePoints();
  // Every point gets values other than zero, so that a cleared point can be told from one that was
  // left alone.
  for (Point* p : envelope().points) {
    p->cx = 0.3;
    p->c = -0.4;
    p->SmoothX1 = 0.2;
    p->SmoothX2 = 0.7;
  }
  // The list is deliberately not in envelope order, since the actions must find their points by
  // identity and not by position.
  Menu& m = Open({3, 1});
  Announcements heard(graph);

  m.typeSelector->SetSelected(MValueLink<int32_t>::Holding(MEnvelope::kPulses), true);
  Deliver();
  Deliver();
  Toggle(m.fasterSmoothingBox);
  Click(Child<MButton>(*Child(m, "Curvature"), "Clear"));
  Click(Child<MButton>(*Child(m, "Smoothing"), "Clear"));
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const Point& p = *envelope().GetPoint(i);
    const bool listed = i == 1 || i == 3;
    EXPECT_EQ(p.Type, listed ? MEnvelope::kPulses : MEnvelope::kMode2);
    EXPECT_EQ(p.SmoothingType, listed ? 1 : 0);
    EXPECT_EQ(p.cx, listed ? 0.0 : 0.3);
    EXPECT_EQ(p.c, listed ? 0.0 : -0.4);
    EXPECT_EQ(p.SmoothX1, listed ? 0.0 : 0.2);
    EXPECT_EQ(p.SmoothX2, listed ? 0.0 : 0.7);
    EXPECT_EQ(p.y, 10.0 * (i + 1));
  }
  // Four actions were taken: the type, the smoothing box and the two Clear buttons. Each announces
  // once for both points.
  EXPECT_EQ(heard.first, 4);
  EXPECT_EQ(heard.second, 4);
  Toggle(m.fasterSmoothingBox);
  EXPECT_EQ(envelope().GetPoint(1)->SmoothingType, 0);
}

TEST_F(EnvelopeMenuTest, DistributeMovesTheInnerListedPointsToEqualSteps) {
  // The listed points are taken by x, and the outer two stay. List {4, 2, 1} holds x 240, 20 and
  // 10, so the middle goes to (10 + 240) / 2 = 125. For {0, 1, 2, 3} the span 0 to 180 has steps
  // of 60, which moves 10 and 20 to 60 and 120.
  const struct {
    const char* name;
    std::vector<int32_t> listed;
    std::vector<double> xs;  // after, in envelope order
  } cases[] = {
      // Only the middle one, to the mean x of the outer two.
      {"three", {0, 2, 4}, {0, 10, 120, 180, 240}},
      {"three in listed order", {4, 2, 1}, {0, 10, 125, 180, 240}},
      {"four", {0, 1, 2, 3}, {0, 60, 120, 180, 240}},
      // The point moved to 90 passes the unlisted one at 20: the envelope
      // is put in order again (without, the computer would see x fall).
      {"past an unlisted point", {0, 1, 3}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetPoints({EnvelopePoint(0, 10, kFixed), EnvelopePoint(10, 20), EnvelopePoint(20, 30), EnvelopePoint(180, 40),
               EnvelopePoint(240, 50, kFixed)});
    Menu& m = Open(c.listed);
    Announcements heard(graph);
    Click(Child<MButton>(m, "Distribute"));
    // An empty expectation means that only the order is checked, by the strictly rising x below.
    if (!c.xs.empty()) {
      EXPECT_EQ(Xs(), c.xs);
    }
    for (int32_t i = 1; i < envelope().GetPointCount(); ++i)
      EXPECT_LT(envelope().GetPoint(i - 1)->x, envelope().GetPoint(i)->x) << i;
    EXPECT_EQ(heard.first, 1);
  }
}

TEST_F(EnvelopeMenuTest, RandomizeMovesYByTheFormulaAndKeepsPointsInRange) {
  for (const uint32_t seed : {1u, 12345u, 0xDEADBEEFu, 77u}) {
    SCOPED_TRACE(seed);
    SetPoints({EnvelopePoint(0, 80, kFixed), EnvelopePoint(60, 160), EnvelopePoint(120, 0), EnvelopePoint(180, 100),
               EnvelopePoint(240, 50, kFixed)});
    Menu& m = Open({1, 2, 3});
    // The state is set after Open, so nothing drawn while the menu is built can shift the
    // sequence.
    MRandom::SetState(seed);
    uint32_t s = seed;
    std::vector<double> expected = {80, 160, 0, 100, 50};
    for (int32_t i : {1, 2, 3}) {
      // The test repeats the generator's step and relies on unsigned overflow wrapping. Seed 1
      // gives 2745024, whose upper half is 41, so r is 41.
      s = s * 214013u + 2531011u;
      const int32_t r = int32_t((s >> 16) & 0x7FFF);
      // The factor is 1/16384, so the random part runs from just above -1 to 1, and a tenth of the
      // range of 160 allows at most 16 units. With r = 41 the first point moves by -16342 / 1024,
      // about -15.96, from 160 to about 144.04.
      const double moved = expected[size_t(i)] + (r - 16383) * 6.103515625e-05 * 0.1 * 160.0;
      // The points starting at 160 and 0 lie on the limits, so a draw that would push them outside
      // has to leave them there.
      expected[size_t(i)] = std::clamp(moved, 0.0, 160.0);
    }
    Click(Child<MButton>(m, "Randomize"));
    for (int32_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(envelope().GetPoint(i)->y, expected[size_t(i)]) << i;
    // Equal states mean exactly one draw per listed point; an extra draw for an unlisted point
    // would show here.
    EXPECT_EQ(MRandom::GetState(), s);
  }
}

TEST_F(EnvelopeMenuTest, DrawingModeAndSnapBoxesWriteTheEnvelopeWithoutAnnouncing) {
  FivePoints();
  editor->xGridValues.Add(0.5);
  editor->yGridValues.Add(0.5);
  Menu& m = Open({1});
  Announcements heard(graph);
  Toggle(m.drawingModeBox);
  EXPECT_EQ(envelope().DrawingMode, 1);
  Toggle(m.snapXBox);
  EXPECT_EQ(envelope().SnapToGridX, 1);
  EXPECT_EQ(envelope().SnapToGridY, 0);
  Toggle(m.snapYBox);
  Toggle(m.drawingModeBox);
  EXPECT_EQ(envelope().DrawingMode, 0);
  EXPECT_EQ(envelope().SnapToGridY, 1);
  // These boxes change settings of the envelope and no points, so neither event is raised.
  EXPECT_EQ(heard.first, 0);
  EXPECT_EQ(heard.second, 0);
  editor->xGridValues.Clear();
  editor->yGridValues.Clear();
}

TEST_F(EnvelopeMenuTest, ActionsLeaveAListedPointThatIsNoLongerInTheEnvelope) {
  FivePoints();
  Menu& m = Open({1, 2, 3});
  // The point goes while the menu is open (validation, another editor).
  envelope().DeletePointAt(2);
  // The list still holds the pointer of the deleted point. An action must look for that pointer
  // among the envelope's points before it reads through it, and go on with the others.
  Toggle(m.lockedBox);
  Click(Child<MButton>(*Child(m, "Curvature"), "Clear"));
  Click(Child<MButton>(m, "Randomize"));
  Click(Child<MButton>(m, "Distribute"));
  ASSERT_EQ(envelope().GetPointCount(), 4);
  // After the deletion index 2 is the former point 3, so both remaining listed points are checked.
  EXPECT_NE(envelope().GetPoint(1)->Flags & kLocked, 0u);
  EXPECT_NE(envelope().GetPoint(2)->Flags & kLocked, 0u);
}

// --- the modal loop ----------------------------------------------------------------------------

class EnvelopeMenuLoopTest : public EnvelopeMenuTest {
 protected:
  Script& NewScript() {
    // The old script has to go before the new one is made. Assigning directly would build the new
    // one first, and the old destructor would then clear the hooks just set.
    script.reset();
    script = std::make_unique<Script>(*scripted);
    return *script;
  }
  void Run(Menu& m) {
    // Returns only when the menu's modal loop is over, so the script must be complete before this
    // call. The passes after it handle what was posted on the way out.
    m.ExecuteMenu();
    Deliver();
    Deliver();
  }
  void TearDown() override {
    // The script's destructor writes to the window system, so it has to run before the base class
    // takes that down.
    script.reset();
    EnvelopeMenuTest::TearDown();
  }
  std::unique_ptr<Script> script;
};

TEST_F(EnvelopeMenuLoopTest, OpensAtTheCursorInsideTheWorkArea) {
  const struct {
    MControlBase::Point pointer;
    bool inside;
  } cases[] = {{{100, 200}, true}, {{1910, 1075}, false}};
  for (const auto& c : cases) {
    FivePoints();
    Menu& m = Open({1});
    // The pointer is placed before the loop starts, because the menu takes its position from it on
    // opening. The position is then read inside the loop, while the window is shown.
    backend->set_pointer_position({c.pointer.x, c.pointer.y});
    MControlBase::Point at, size;
    NewScript().Then<Menu>([&](Menu& w) {
      at = w.position;
      size = w.size;
      Child<MButton>(w, "okbutton")->Click(0, 0);
    });
    Run(m);
    EXPECT_EQ(m.modalResult, 1u);
    EXPECT_FALSE(script->leftOpen);
    EXPECT_GT(size.x, 1);
    EXPECT_GT(size.y, 1);
    if (c.inside) {
      EXPECT_EQ(at, c.pointer);
    } else {
      // The pointer at (1910, 1075) leaves only 10 by 5 pixels to the corner of the 1920 by 1080
      // area, so the menu has to move back, yet it stays on the right side of the screen.
      EXPECT_LE(at.x + size.x, 1920);
      EXPECT_LE(at.y + size.y, 1080);
      EXPECT_GT(at.x, 1000);
    }
  }
}

TEST_F(EnvelopeMenuLoopTest, OkAndClosingOtherwiseKeepTheChanges) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "closed");
    FivePoints();
    Menu& m = Open({1, 2});
    Announcements heard(graph);
    NewScript().Then<Menu>([&](Menu& w) {
      w.lockedBox->Toggle(0, 0);
      w.drawingModeBox->Toggle(0, 0);
    });
    // A step of its own, so that the posted toggles are handled while the menu is still open.
    script->Then<Menu>([&](Menu& w) {
      if (ok)
        Child<MButton>(w, "okbutton")->Click(0, 0);
      else
        w.Cancel();
    });
    Run(m);
    EXPECT_EQ(m.modalResult, ok ? 1u : 2u);
    EXPECT_NE(envelope().GetPoint(1)->Flags & kLocked, 0u);
    EXPECT_NE(envelope().GetPoint(2)->Flags & kLocked, 0u);
    EXPECT_EQ(envelope().DrawingMode, 1);
    EXPECT_EQ(envelope().GetPointCount(), 5);
    // Two boxes were toggled, but only Locked announces; the drawing mode is written silently.
    EXPECT_EQ(heard.first, 1);
    // FivePoints resets the points alone. Left at 1, the drawing mode would be toggled to 0 in the
    // second round and the check would not hold.
    envelope().DrawingMode = 0;
  }
}

TEST_F(EnvelopeMenuLoopTest, InsertPointAddsThePointAtTheClickPosition) {
  FivePoints();
  graph.MaxPointCount = 100;
  Menu& m = Open({1});
  NewScript().Then<Menu>([](Menu& w) { Child<MButton>(w, "Insert")->Click(0, 0); });
  Run(m);
  EXPECT_EQ(m.modalResult, 10u);
  ASSERT_EQ(envelope().GetPointCount(), 6);
  // The click (131, 125) is the value (90, 40).
  const Point& added = *envelope().GetPoint(2);
  // 131 - 41 = 90 and 165 - 125 = 40. An x of 90 lies between the points at 60 and 120, hence
  // index 2.
  EXPECT_EQ(added.x, 90.0);
  EXPECT_EQ(added.y, 40.0);
}

TEST_F(EnvelopeMenuLoopTest, ClearPointsDeletesListedFreePointsLockedOnesIncluded) {
  FivePoints();
  // One fixed axis is enough to keep a point from being cleared, while a lock does not protect it.
  // Of the listed points 0 and 4 stay, 2 and 3 go, and point 1 stays because it is not listed,
  // which leaves 0, 60 and 240.
  envelope().GetPoint(0)->Flags = Point::kFixedX;
  envelope().GetPoint(4)->Flags = Point::kFixedY;
  envelope().GetPoint(2)->Flags = kLocked;
  Menu& m = Open({0, 2, 3, 4});
  Announcements heard(graph);
  NewScript().Then<Menu>([](Menu& w) { Child<MButton>(w, "Clear")->Click(0, 0); });
  Run(m);
  EXPECT_EQ(m.modalResult, 12u);
  EXPECT_EQ(Xs(), (std::vector<double>{0, 60, 240}));
  EXPECT_EQ(heard.first, 1);
  EXPECT_EQ(heard.second, 1);
}

TEST_F(EnvelopeMenuLoopTest, ClearPointsSkipsAPointThatIsGoneAndDeletesTheRest) {
  FivePoints();
  Menu& m = Open({1, 2, 3});
  Announcements heard(graph);
  NewScript().Then<Menu>([this](Menu& w) {
    // The point goes while the menu is open with its pointer still in the list. Clear then has to
    // delete points 1 and 3 and leave the two ends.
    envelope().DeletePointAt(2);
    Child<MButton>(w, "Clear")->Click(0, 0);
  });
  Run(m);
  EXPECT_EQ(Xs(), (std::vector<double>{0, 240}));
  EXPECT_EQ(heard.first, 1);
}

TEST_F(EnvelopeMenuLoopTest, TheGridMenuStoresUnitsAndRebuildsBothOverrideRenderers) {
  const struct {
    const char* name;
    int32_t axis;
    int32_t pick;  // index of the item: 0 "Disable", k the units k + 2
    int32_t storedX, storedY;
    int32_t units;  // expected on the picked axis
  } cases[] = {
      {"3 along X", 0, 1, 0, 7, 3},
      {"16 along Y", 1, 14, 5, 0, 16},
      {"Disable along X", 0, 0, 9, 4, 0},
      {"an old value of 50 along Y", 1, 0, 50, 50, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FivePoints();
    envelope().OverrideUnitsX = c.storedX;
    envelope().OverrideUnitsY = c.storedY;
    // Both renderers start at null although units may already be stored. A renderer on the axis
    // that was not picked can therefore only come from the menu rebuilding both: in the first case
    // Y gets its axis for the stored 7 units.
    editor->xOverrideRenderer = nullptr;
    editor->yOverrideRenderer = nullptr;
    editor->xGridValues.Add(0.5);
    editor->yGridValues.Add(0.5);
    Menu& m = Open({1});
    std::vector<std::string> items, expected;
    NewScript().Then<Menu>([&](Menu& w) {
      MCheckBox* box = c.axis == 0 ? w.snapXBox : w.snapYBox;
      Child<MButton>(*box, "Menu")->Click(0, 0);
    });
    script->Then<MMenu>([&](MMenu& grid) {
      const int32_t current = c.axis == 0 ? c.storedX : c.storedY;
      for (int32_t i = 0; i < grid.GetCount(); ++i) {
        items.push_back(DumpSTML(*grid.GetItemPointer(i)->content.GetData().GetSTML()));
        // Item 0 carries the value 0 and item i the value i + 2, so one step down picks 3 units
        // and fourteen pick 16.
        const int32_t n = i == 0 ? 0 : i + 2;
        // The expected row is built as a real menu item and compared as a dump, so the test does
        // not depend on how an item formats its check mark. The mark belongs to the item whose
        // value equals the stored units.
        MMenuItem reference(i == 0 ? MString("Disable") : MString::FromInteger(n),
                            int32_t(current == n ? MStdIcon::CheckBoxOn : MStdIcon::CheckBoxOff), 0);
        expected.push_back(DumpSTML(*reference.content.GetData().GetSTML()));
        EXPECT_EQ(grid.GetItemPointer(i)->value, uint64_t(n));
      }
      // Each key press moves one row down from the first item, so no press at all leaves "Disable"
      // chosen.
      for (int32_t i = 0; i < c.pick; ++i) Key(grid, kDown);
      Key(grid, kEnter);
    });
    // The menu comes back to the front when the grid menu's loop has ended, and has to be closed
    // for Run to return.
    script->Then<Menu>([&](Menu& w) { Child<MButton>(w, "okbutton")->Click(0, 0); });
    Run(m);
    EXPECT_FALSE(script->leftOpen);
    EXPECT_EQ(items, expected);
    // Only the picked axis takes the new units; the other keeps its stored value, such as 50 along
    // X in the last case.
    const int32_t x = c.axis == 0 ? c.units : c.storedX;
    const int32_t y = c.axis == 1 ? c.units : c.storedY;
    EXPECT_EQ(envelope().OverrideUnitsX, x);
    EXPECT_EQ(envelope().OverrideUnitsY, y);
    // 3 to 100 units put the graph's integer axis in; other values none.
    EXPECT_EQ(editor->xOverrideRenderer, x >= 3 && x <= 100 ? &graph.xGridAxis : nullptr);
    EXPECT_EQ(editor->yOverrideRenderer, y >= 3 && y <= 100 ? &graph.yGridAxis : nullptr);
    if (editor->xOverrideRenderer != nullptr) {
      EXPECT_EQ(graph.xGridAxis.labels.GetCount(), x);
    }
    if (editor->yOverrideRenderer != nullptr) {
      EXPECT_EQ(graph.yGridAxis.labels.GetCount(), y);
    }
    editor->xGridValues.Clear();
    editor->yGridValues.Clear();
  }
}

TEST_F(EnvelopeMenuLoopTest, ThreeUnitsLabelTheGridOneTwoThree) {
  FivePoints();
  editor->xGridValues.Add(0.5);
  Menu& m = Open({1});
  NewScript().Then<Menu>([](Menu& w) { Child<MButton>(*w.snapXBox, "Menu")->Click(0, 0); });
  script->Then<MMenu>([](MMenu& grid) {
    Key(grid, kDown);
    Key(grid, kEnter);
  });
  script->Then<Menu>([](Menu& w) { w.Cancel(); });
  Run(m);
  ASSERT_EQ(editor->xOverrideRenderer, &graph.xGridAxis);
  std::vector<std::string> labels;
  for (const MAxisLabel* label : graph.xGridAxis.labels) labels.push_back(Text(label->content.GetData().GetText()));
  EXPECT_EQ(labels, (std::vector<std::string>{"1", "2", "3"}));
  editor->xGridValues.Clear();
}

TEST_F(EnvelopeMenuLoopTest, StepSequencerOkMakesStairsFromTheSteps) {
  FivePoints();
  graph.BaseValue = 30.0;
  // A range that does not start at 0 shows that the steps are laid out from MinX over the width
  // and not from zero.
  envelope().MinX = 40;
  envelope().MaxX = 200;
  envelope().MinY = 10;
  envelope().MaxY = 150;
  Menu& m = Open({1, 2});
  Announcements heard(graph);
  EnvelopeCountingLock lock;
  graph.SetLock(&lock);
  // The -1 marks a window that never opened, which a count of 0 read inside it could not be
  // confused with.
  int32_t count = 0, heldInWindow = -1;
  std::vector<float> levels;
  double minimum = 0, maximum = 0, base = 0;
  NewScript().Then<Menu>([](Menu& w) { Child<MButton>(w, "StepSequencer")->Click(0, 0); });
  script->Then<MStepSequencerEditor>([&](MStepSequencerEditor& s) {
    heldInWindow = lock.held;
    EXPECT_EQ(Id(s), "EnvelopeStepSequencerEditor");
    EXPECT_EQ(Text(s.caption), "Step sequencer");
    count = s.GetCount();
    // Copied while the window is open, since the check is on the values that the sequencer starts
    // from. All 32 hold the base value, although only 8 steps are in use.
    levels.assign(graph.stepValues, graph.stepValues + 32);
    minimum = s.minimum;
    maximum = s.maximum;
    base = s.defaultValue;
    s.buttons->okButton->Click(0, 0);
  });
  Run(m);
  // No step clicks the menu's own OK: confirming the sequencer also closes the menu with 1, and
  // leftOpen confirms that the script did not have to.
  EXPECT_EQ(m.modalResult, 1u);
  EXPECT_FALSE(script->leftOpen);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(levels, std::vector<float>(32, 30.0f));
  EXPECT_EQ(minimum, 10.0);
  EXPECT_EQ(maximum, 150.0);
  EXPECT_EQ(base, 30.0);
  // All five points are replaced, not just the two listed ones.
  ASSERT_EQ(envelope().GetPointCount(), 8);
  for (int32_t k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const Point& p = *envelope().GetPoint(k);
    // Eight steps over a width of 160 start 20 apart, at 40, 60 and so on to 180. No point is put
    // at the upper end of 200.
    EXPECT_EQ(p.x, 40.0 + (k / 8.0) * 160.0);
    EXPECT_EQ(p.y, 30.0);
    EXPECT_EQ(p.Type, MEnvelope::kStairs);
    EXPECT_EQ(p.Flags, Point::kLockSides | Point::kProportional);
    EXPECT_EQ(p.cx, 0.0);
    EXPECT_EQ(p.SmoothX1, 0.0);
    EXPECT_EQ(p.SmoothingType, 0);
  }
  EXPECT_EQ(heard.first, 1);
  EXPECT_EQ(graph.stepCount, 8);
  // The points are replaced under the graph's lock, which the window's
  // modal loop never holds.
  EXPECT_EQ(heldInWindow, 0);
  EXPECT_GE(lock.locks, 1);
  EXPECT_EQ(lock.held, 0);
  graph.SetLock(nullptr);
}

TEST_F(EnvelopeMenuLoopTest, StepSequencerCancelLeavesTheEnvelopeAndTheMenuOpen) {
  FivePoints();
  graph.stepCount = 4;
  // Each value differs from the others, so a change or a swap made by the randomizing shows up in
  // the check at the end.
  for (int32_t i = 0; i < 32; ++i) graph.stepValues[i] = float(i);
  Menu& m = Open({1});
  Announcements heard(graph);
  bool menuBack = false;
  NewScript().Then<Menu>([](Menu& w) { Child<MButton>(w, "StepSequencer")->Click(0, 0); });
  script->Then<MStepSequencerEditor>([](MStepSequencerEditor& s) {
    EXPECT_EQ(s.GetCount(), 4);
    s.RandomizeValues();
    s.buttons->cancelButton->Click(0, 0);
  });
  script->Then<Menu>([&](Menu& w) {
    // Unlike OK, Cancel returns to a menu that is still modal and has no result, so the script has
    // to close it itself.
    menuBack = w.flags.modal && w.modalResult == 0;
    Child<MButton>(w, "okbutton")->Click(0, 0);
  });
  Run(m);
  EXPECT_TRUE(menuBack);
  EXPECT_EQ(m.modalResult, 1u);
  EXPECT_EQ(Xs(), (std::vector<double>{0, 60, 120, 180, 240}));
  EXPECT_EQ(heard.first, 0);
  EXPECT_EQ(graph.stepCount, 4);
  for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(graph.stepValues[i], float(i)) << i;
}

// --- type pictures -----------------------------------------------------------------------------

class TypePreviewTest : public EnvelopeMenuTest {
 protected:
  MBitmap& Picture(int32_t type) { return menu->previews[type]; }
  // Any alpha above zero counts, so the faint edge pixels of a smoothed line are lit as well. The
  // coordinates are not checked, so callers have to stay inside the picture.
  static bool Lit(MBitmap& b, int32_t x, int32_t y) { return b.GetPixels()[y * b.GetWidth() + x].alpha != 0; }
  static bool ColumnLit(MBitmap& b, int32_t x) {
    for (int32_t y = 0; y < b.GetHeight(); ++y)
      if (Lit(b, x, y)) return true;
    return false;
  }
  void SetUp() override {
    EnvelopeMenuTest::SetUp();
    FivePoints();
    // One listed point is needed, because with an empty list the menu has no type selector.
    Open({1});
  }
};

TEST_F(TypePreviewTest, ItemsAreTheTypeNamesOverTheirPictures) {
  const char* names[] = {"Mode 1",   "Mode 2", "Mode 3", "Free 1", "Double 1",  "Smooth 1",
                         "Smooth 2", "Stairs", "Pulses", "Saw",    "Triangles", "Sines"};
  ASSERT_EQ(menu->typeSelector->items.GetCount(), 12);
  for (int32_t t = 0; t < 12; ++t) {
    SCOPED_TRACE(t);
    const MContentData& data = menu->typeSelector->items[t].GetData();
    EXPECT_EQ(Text(data.GetText()), names[t]);
    // The item points at the menu's own bitmap and not at a copy, so the pictures have to live as
    // long as the selector shows them.
    EXPECT_EQ(data.image, &Picture(t));
    EXPECT_EQ(data.imageMode, MContentData::kBitmapImage);
    EXPECT_NE(data.flags & MContentData::kImage, 0);
    EXPECT_EQ(data.textFlags, 9);
    EXPECT_EQ(data.iconPosition, MContentData::kAboveText);
    EXPECT_EQ(Picture(t).GetWidth(), 48);
    EXPECT_EQ(Picture(t).GetHeight(), 48);
  }
}

TEST_F(TypePreviewTest, DotsLieWhereTheTypesPutThem) {
  // A disc of radius 2 in the shape colour itself (an anti-aliased line
  // pixel never is exactly that): where the curve does not cross it, the
  // ends of its axes are that colour, and the pixels one further out never
  // are.
  const MColor shape{40, 60, 80, 180};
  const struct { int32_t type, x, y; } dots[] = {{0, 24, 34}, {1, 24, 42}, {2, 24, 44}, {4, 24, 24}, {3, 45, 37}};
  for (const auto& d : dots) {
    SCOPED_TRACE(d.type);
    MBitmap& b = Picture(d.type);
    // The upper bounds matter for the dot at x 45: three further out is column 48, which would
    // otherwise read the first pixel of the next row.
    auto exact = [&](int32_t x, int32_t y) { return x < 48 && y < 48 && b.GetPixels()[y * 48 + x] == shape; };
    // Two of the four ends are enough, as the curve may cross the dot and blend with the others.
    const int32_t ends = exact(d.x - 2, d.y) + exact(d.x + 2, d.y) + exact(d.x, d.y - 2) + exact(d.x, d.y + 2);
    EXPECT_GE(ends, 2);
    EXPECT_FALSE(exact(d.x - 3, d.y));
    EXPECT_FALSE(exact(d.x + 3, d.y));
    EXPECT_FALSE(exact(d.x, d.y - 3));
    EXPECT_FALSE(exact(d.x, d.y + 3));
  }
  // Type 3's dot alone reaches column 45, around row 37.
  for (int32_t y = 0; y < 48; ++y) EXPECT_EQ(Lit(Picture(3), 45, y), y >= 35 && y <= 39) << y;
}

TEST_F(TypePreviewTest, OnlyTheClosedAndPolylineTypesReachTheRightEdge) {
  for (int32_t t = 0; t < 12; ++t) {
    SCOPED_TRACE(t);
    // This type is left out because its dot alone reaches column 45, as the test above checks.
    if (t == 3) continue;
    // The drawing area runs from column 3 to column 45. Column 3 must be lit for every type
    // compared here, while columns 2 and 46 belong to the empty margin.
    EXPECT_EQ(ColumnLit(Picture(t), 45), t == 2 || t == 7 || t == 8);
    EXPECT_FALSE(ColumnLit(Picture(t), 46));
    EXPECT_FALSE(ColumnLit(Picture(t), 2));
    EXPECT_TRUE(ColumnLit(Picture(t), 3));
  }
  // The polylines' corners.
  EXPECT_TRUE(Lit(Picture(7), 45, 3));
  EXPECT_TRUE(Lit(Picture(8), 3, 3));
  EXPECT_TRUE(Lit(Picture(8), 45, 45));
  EXPECT_FALSE(Lit(Picture(8), 8, 45));  // between pulses at the top only
}

TEST_F(TypePreviewTest, SmoothOneAndTwoAreTheSamePicture) {
  MBitmap& a = Picture(5);
  MBitmap& b = Picture(6);
  EXPECT_TRUE(std::equal(a.GetPixels(), a.GetPixels() + 48 * 48, b.GetPixels(),
                         [](const MColor& p, const MColor& q) { return p == q; }));
  // A picture of another type has to differ, or two blank bitmaps would pass the comparison above.
  MBitmap& c = Picture(9);
  EXPECT_FALSE(std::equal(a.GetPixels(), a.GetPixels() + 48 * 48, c.GetPixels(),
                          [](const MColor& p, const MColor& q) { return p == q; }));
}

TEST_F(TypePreviewTest, CurvesFollowTheirFormulaAtSampleColumns) {
  // At column 3 + k the curve passes row 45 - 42 y(k / 42): that row or
  // its neighbour is lit, and on the flat curves a row four away is not.
  const struct {
    int32_t type;
    double (*y)(double);
  } curves[] = {
      {0, [](double x) { return x * x; }},
      {9, [](double x) { return std::fmod(3 * x, 1.0); }},
      {10, [](double x) { return 1 - std::fabs(std::fmod(5 * x, 2.0) - 1); }},
      {11, [](double x) { return 0.5 + 0.5 * std::sin(5 * M_PI * x - M_PI / 2); }},
      {5, [](double x) { return 3 * x * x * x - 4 * x * x + 2 * x; }},
  };
  for (const auto& c : curves) {
    SCOPED_TRACE(c.type);
    for (const int32_t k : {5, 17, 29, 33}) {
      // For type 0 and k = 29 the height is (29/42) squared, about 0.477, so the row is about
      // 24.98. Row 24 or 25 of column 32 must then be lit, and row 20 must not.
      const double row = 45 - 42 * c.y(k / 42.0);
      const int32_t r = int32_t(row);
      EXPECT_TRUE(Lit(Picture(c.type), 3 + k, r) || Lit(Picture(c.type), 3 + k, std::min(r + 1, 47))) << k;
      // The dark row is checked on the two flat curves only, because a steep one can cross several
      // rows within one column. Rows above the picture are skipped.
      if (r - 4 >= 0 && (c.type == 0 || c.type == 5)) {
        EXPECT_FALSE(Lit(Picture(c.type), 3 + k, r - 4)) << k;
      }
    }
  }
}

}  // namespace
}  // namespace vellisant::test
