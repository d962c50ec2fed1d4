/*
 * Tests the signal type menu from its preview pictures to the effect of a choice. Two tests feed
 * sample tables to DrawPreview and turn each pixel into a letter, so that a whole row is compared
 * as one string. The next one builds the menu twice and checks its rows and the reuse of the
 * pictures. The last two drive Show through key presses and call Choose directly on a generator.
 * Notifications are queued, so a test calls Deliver before it checks what a handler received.
 */
#include "controls/core/MControl.h"
#include "dialogs/DialogFixture.h"
#include "editors/signal/MSignalTypeMenu.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/MBitmap.h"
#include "lists/MMenuItem.h"
#include "richtext/MSTML.h"
#include "richtext/MSTMLDump.h"
#include "shapes/generator/MSignalGenerator.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

// The three colour channels differ, so a swapped pair shows up. The alpha of 200 lies between the
// opaque curve and the transparent background, which lets Kind tell all three apart.
constexpr MColor kShape = MColor::FromRGBA(0x20, 0x40, 0x60, 200);

// Answers the shape colour; nothing else matters to the pictures.
class ShapeStyle final : public RecordingStyle {
 public:
  MColor& GetColor(MColor& color, MStdColor role, const MControlBase*, uint8_t) override {
    color = role == MStdColor::Shape ? kShape : MColor{};
    return color;
  }
};

class ClosedLog : public MEventTarget {
 public:
  explicit ClosedLog(MSignalTypeMenu& menu) : menu_(menu) {}
  void On(MOnNotifyParams& params) {
    // Read while the notification is handled, so the log also proves that the holder already knows
    // the choice by then. The log keeps only a reference, so the holder has to outlive it.
    values.push_back(menu_.GetChosenValue());
    sources.push_back(params.source);
  }
  std::vector<int64_t> values;
  std::vector<MObject*> sources;

 private:
  MSignalTypeMenu& menu_;
};

// Both overloads end in DumpSTML, so an item's content and a piece of expected markup are compared
// in the same dumped form.
std::string Dump(const MMenuItem& item) { return DumpSTML(*item.content.GetData().GetSTML()); }
std::string Dump(const std::string& markup) {
  MSTML document;
  document.SetText(MString::CreateCopy(markup.c_str()));
  return DumpSTML(document);
}

class SignalTypeMenuTest : public DialogTest {
 protected:
  MStyle* MakeStyle() override { return new ShapeStyle; }
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }
  // An open, laid-out top-level window as the editor.
  void MakeWindow(MControl& window) {
    // The lock, the backend window and the layout flags are set by hand, which stands in for a
    // real opening and layout of the window.
    window.windowLock = new MERWLock;
    platform::window_create_params params;
    params.rect = {10, 20, 10 + window.size.x, 20 + window.size.y};
    system->BindWindow(window, backend->create_window(params));
    window.flags.windowCreated = true;
    window.coreFlags.minimalSizeDetected = true;
    window.coreFlags.sizesAdapted = true;
    window.flags.laidOut = true;
    window.UpdateStyleRecursive();
  }
};

// The operands are promoted to int, so a difference can be negative and both directions are
// needed. For 5 and 7 the first test passes with -2 and the second fails with 2.
bool Near(uint8_t a, uint8_t b) { return a - b <= 1 && b - a <= 1; }

// What a picture's pixel shows: the curve in the shape colour made opaque
// (blended over the column, so within a step of it), the column in the
// inverse colour, or the transparent background.
char Kind(MColor c) {
  if (c.alpha == 255 && Near(c.red, kShape.red) && Near(c.green, kShape.green) && Near(c.blue, kShape.blue)) return 'c';
  // Each channel is 255 minus the shape's, so 0x20 becomes 0xDF, 0x40 becomes 0xBF and 0x60
  // becomes 0x9F, while the alpha stays 200. This match is exact, unlike that of the curve.
  if (c == MColor{uint8_t(255 - kShape.blue), uint8_t(255 - kShape.green), uint8_t(255 - kShape.red), kShape.alpha})
    return 'i';
  if (c == MColor{kShape.blue, kShape.green, kShape.red, 0}) return '.';
  return '?';
}

TEST_F(SignalTypeMenuTest, APictureRunsAColumnFromTheCentreRowToTheCurve) {
  struct Case {
    float sample;
    int curveRow;
    int columnFrom, columnTo;  // the inverted rows between centre and curve
  };
  // The curve row is 12 - 12 * sample, so 0.5 gives row 6 and -0.25 gives row 15. The column runs
  // from the row next to the curve to the centre row, inclusive. For a flat curve the range 13 to
  // 12 is empty.
  const Case cases[] = {
      {0.0f, 12, 13, 12},  // flat: row 12 only, the curve over the column
      {1.0f, 0, 1, 12},   {-1.0f, 24, 12, 23}, {0.5f, 6, 7, 12}, {-0.25f, 15, 12, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    // A constant table gives all 54 columns the same sample, so one letter describes a whole row.
    const std::vector<float> table(MSignalGenerator::kTableLength, c.sample);
    MBitmap* picture = MSignalTypeMenu::DrawPreview(table.data(), nullptr);
    ASSERT_EQ(picture->GetWidth(), 54);
    ASSERT_EQ(picture->GetHeight(), 25);
    for (int y = 0; y < 25; ++y) {
      const char expected = y == c.curveRow ? 'c' : y >= c.columnFrom && y <= c.columnTo ? 'i' : '.';
      std::string row, want(54, expected);
      for (int x = 0; x < 54; ++x) row += Kind(picture->GetColorAt(x, y));
      EXPECT_EQ(row, want) << "row " << y;
    }
    delete picture;
  }
}

TEST_F(SignalTypeMenuTest, APictureSamplesTheTableAtItsColumns) {
  // Only the samples floor(8192 x / 54) are 1: the picture is that of a
  // table of ones.
  std::vector<float> table(MSignalGenerator::kTableLength, 0.0f);
  // Integer division rounds down, so x = 1 marks sample 151 and x = 53 marks sample 8040. A column
  // that read a neighbouring sample instead would find 0 and draw its curve on row 12.
  for (int x = 0; x < 54; ++x) table[size_t(8192 * x / 54)] = 1.0f;
  MBitmap* picture = MSignalTypeMenu::DrawPreview(table.data(), nullptr);
  for (int y = 0; y < 25; ++y) {
    std::string row, want(54, y == 0 ? 'c' : y <= 12 ? 'i' : '.');
    for (int x = 0; x < 54; ++x) row += Kind(picture->GetColorAt(x, y));
    EXPECT_EQ(row, want) << "row " << y;
  }
  delete picture;
}

TEST_F(SignalTypeMenuTest, TheMenuListsTheShapesThenPresetsAndRandomize) {
  const char* const names[16] = {
      "Exponencial",    "Triangle",     "Sine power 8",     "Sine power 4", "Sine square", "Sine", "Harmonics",
      "More harmonics", "Disharmonics", "Sine square root", "Sine 4-root",  "Rectangle",   "Saw",  "Full saw",
      "Noise",          "Mess"};
  MSignalTypeMenu holder;
  // The pictures do not exist until Build has run.
  for (int t = 0; t < 16; ++t) EXPECT_EQ(holder.GetPreview(t), nullptr);
  const int32_t windowsBefore = context->GetWindowCount();
  holder.Build();
  EXPECT_EQ(context->GetWindowCount(), windowsBefore + 1);
  std::vector<MBitmap*> pictures;
  // The pointers are kept to show that the second Build reuses the same bitmaps and does not draw
  // new ones.
  for (int t = 0; t < 16; ++t) pictures.push_back(holder.GetPreview(t));

  // A second menu replaces the first (deleted) around the same pictures.
  MMenu* menu = holder.Build();
  EXPECT_EQ(holder.GetMenu(), menu);
  EXPECT_EQ(context->GetWindowCount(), windowsBefore + 1);

  EXPECT_EQ(Text(menu->GetID()), "SignalTypeMenu");
  EXPECT_EQ(menu->parent, nullptr);
  EXPECT_EQ(menu->columnCount, 2);
  ASSERT_EQ(menu->GetCount(), 20);
  for (int t = 0; t < 16; ++t) {
    SCOPED_TRACE(t);
    MMenuItem& item = *menu->GetItemPointer(t);
    EXPECT_EQ(item.value, uint64_t(t));
    ASSERT_NE(pictures[size_t(t)], nullptr);
    EXPECT_EQ(holder.GetPreview(t), pictures[size_t(t)]);
    EXPECT_EQ(pictures[size_t(t)]->GetWidth(), 54);
    const MContentRef content = item.GetContent(false);
    const MContentData& data = content.GetData();
    EXPECT_EQ(Text(data.GetText()), names[t]);
    EXPECT_EQ(data.image, pictures[size_t(t)]);
    EXPECT_EQ(data.iconPosition, MContentData::kLeftOfText);
    // The items must not own the pictures. They belong to more than one menu in turn, and deleting
    // the first menu would otherwise take them from the second.
    EXPECT_NE(data.userObjectKind, MContentData::kOwnedObject);
  }
  for (int i : {16, 17}) {
    const MMenuItem& separator = *menu->GetItemPointer(i);
    EXPECT_EQ(separator.flags & MMenuItem::kEnabled, 0) << i;
  }
  const MMenuItem& presets = *menu->GetItemPointer(18);
  const MMenuItem& randomize = *menu->GetItemPointer(19);
  // The commands have values of their own, 100 and 101, which differ from their row numbers 18 and
  // 19. Only for the shapes are row and value the same.
  EXPECT_EQ(presets.value, 100u);
  EXPECT_EQ(randomize.value, 101u);
  // Caption over description, beside the "process" icon.
  const std::string row =
      "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX fillalpha=50 padding=3>"
      "<img icon=process align=center valign=center></td><td valign=center autosize=1><p><b>";
  EXPECT_EQ(Dump(presets), Dump(row + "Presets</b><p>Shows preset manager window.</td></tr>"));
  EXPECT_EQ(Dump(randomize), Dump(row + "Randomize</b><p>Generates random settings using presets.</td></tr>"));
}

TEST_F(SignalTypeMenuTest, DismissingTheShownMenuReportsNoChoice) {
  Probe editor(nullptr, MString("editor"), 200, 100);
  MakeWindow(editor);
  MSignalTypeMenu holder;
  ClosedLog log(holder);
  MMenu* menu = holder.Show(editor, &log, &ClosedLog::On);
  // Show returns while the menu is still open, so the choice can arrive only through the handler.
  EXPECT_FALSE(menu->flags.modal);
  EXPECT_TRUE(log.values.empty());
  Key(*menu, kEscape);
  Deliver();
  EXPECT_EQ(log.values, (std::vector<int64_t>{-1}));

  // A chosen shape is reported by its value.
  menu = holder.Show(editor, &log, &ClosedLog::On);
  // The log is not cleared in between, so the second result follows the -1 of the dismissed menu.
  menu->SetSelected(3, false);
  Key(*menu, kEnter);
  Deliver();
  EXPECT_EQ(log.values, (std::vector<int64_t>{-1, 3}));
}

TEST_F(SignalTypeMenuTest, AChosenValueActsOnTheGenerator) {
  Probe editor(nullptr, MString("editor"), 200, 100);
  MakeWindow(editor);
  struct Changes : MEventTarget {
    void On(MOnNotifyParams&) { ++count; }
    int count = 0;
  } changes;
  editor.changed.AddHandler(&changes, &Changes::On);
  MSignalGenerator::InitializeTables();

  struct Case {
    int64_t value;
    double linkedBefore;
    bool acts;  // sets the shape, recalculates, repaints, posts
  };
  // -1 is a dismissed menu, while 102 and 250 are neither a shape nor a command. These must leave
  // everything as it was.
  const Case cases[] = {
      {-1, 5.0, false},  {3, 5.0, true},    {3, 3.0, true},  // the shape already set still recalculates
      {102, 5.0, false}, {250, 5.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    MSignalGenerator generator;
    // The setting changed without a recalculation: the wave still shows
    // the construction's shape.
    generator.ShapePosition = c.linkedBefore;
    // A second generator, set and recalculated here, supplies the wave to compare with. Where the
    // choice does not act, that is the wave of shape 5, which the tested generator has had since
    // its construction. In the case of 3 over 3 only a real recalculation can produce the expected
    // wave.
    MSignalGenerator expected;
    expected.ShapePosition = c.acts ? double(c.value) : 5.0;
    expected.Recalculate();
    double linked = c.linkedBefore;
    changes.count = 0;
    // Emptied for each case, so that a repaint can only come from the call below.
    system->windowRects.clear();
    MSignalTypeMenu::Choose(c.value, editor, generator, &linked, nullptr);
    Deliver();
    if (c.acts) {
      EXPECT_EQ(linked, double(c.value));
      EXPECT_EQ(generator.ShapePosition, double(c.value));
      EXPECT_EQ(changes.count, 1);
      EXPECT_FALSE(system->windowRects.empty());
    } else {
      EXPECT_EQ(linked, c.linkedBefore);
      EXPECT_EQ(generator.ShapePosition, c.linkedBefore);
      EXPECT_EQ(changes.count, 0);
      EXPECT_TRUE(system->windowRects.empty());
    }
    for (int i : {0, 1000, 2048, 5000, 8191})
      EXPECT_FLOAT_EQ(generator.GetWaveTable()[i], expected.GetWaveTable()[i]) << i;
  }

  // Randomize with no presets file: nothing changes.
  MSignalGenerator generator;
  generator.ShapePosition = 7.0;
  double linked = 7.0;
  MSignalTypeMenu::Choose(101, editor, generator, &linked, nullptr);
  Deliver();
  EXPECT_EQ(generator.ShapePosition, 7.0);
  // The count is still 0 from the last case of the loop, which did not act, so it needs no reset.
  EXPECT_EQ(changes.count, 0);
}

}  // namespace
}  // namespace vellisant::test
