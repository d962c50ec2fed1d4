/*
 * Drives the band editor of a multiband plug-in through its graph, its right-click menu and its
 * layout clipboard, and checks the result in the band records. A test changes MMultiBandBands, has
 * InitBandGraph rebuild the graph items, and reads boundaries, intervals and the recorded panel
 * switches. Menu tests first open the menu over a band, which fixes the band that
 * RunBandMenuCommand then acts on. Work queued for the GUI thread takes effect when Deliver drains
 * the events, and the fixture's two plug-ins share one clipboard.
 */
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCheckBox.h"
#include "dialogs/DialogFixture.h"
#include "dialogs/MMessageDialogWindow.h"
#include "editors/graph/MGraphEditor.h"
#include "effect/OndrelAudioEffectPlugin.h"
#include "lists/MMenu.h"
#include "lists/MMenuItem.h"
#include "multiband/MAudioEffectPluginToAudioPluginMultiBandAdapter.h"
#include "multiband/editor/MMultiBandBandEditorHalf.h"
#include "plugin/MPlugin.h"
#include "richtext/MSTML.h"
#include "richtext/MSTMLDump.h"
#include "streams/module/MModuleInstance.h"
#include "streams/xml/MClipboard.h"
#include "streams/xml/MXMLItem.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vellisant::test;
using MultiBandAdapter = MAudioEffectPluginToAudioPluginMultiBandAdapter;
using Half = MMultiBandBandEditorHalf;

const int32_t kEditorSize[2] = {650, 0};

// Two multiband plug-ins with band editor halves, the first with its band
// editor control (400 x 120) in a laid-out window; a memory clipboard.
class BandGraphTest : public DialogTest {
 protected:
  // The order matters. The editor is laid out before the first UpdateTransform, because the pixel
  // mapping depends on its size, and it is attached before InitBandGraph so that the first rebuild
  // already reports to panels. The transform is then updated again for the rebuilt items.
  void SetUp() override {
    DialogTest::SetUp();
    MCreateModuleInstance();
    InstallMultiBandBandEditor();
    MClipboard::SetProvider(&clipboard);
    plugin = Make();
    other = Make();
    window = std::make_unique<MControl>(nullptr, MString("window"));
    window->size = {440, 160};
    editor = new MGraphEditor(window.get(), MString("bands"));
    editor->position = {20, 10};
    editor->size = {400, 120};
    OpenLaidOut(*window, *system, *backend);
    editor->AddGraph(&Graph(), false);
    Graph().UpdateTransform(*editor);
    BandEditor().AttachEditor(editor, [this](int32_t band) { panels.push_back(band); });
    plugin->GetBands().editedBand = 0;
    plugin->InitBandGraph();
    Graph().UpdateTransform(*editor);
  }
  // Pending events are drained while the plug-ins they may refer to still exist. The band editor
  // lets go of the graph editor before the window goes, and the plug-ins go before the clipboard
  // provider and the module instance that SetUp put in place ahead of them.
  void TearDown() override {
    Deliver();
    BandEditor().AttachEditor(nullptr, nullptr);
    window.reset();
    plugin.reset();
    other.reset();
    MClipboard::SetProvider(nullptr);
    DeleteModuleInstance();
    DialogTest::TearDown();
  }
  static std::unique_ptr<MultiBandAdapter> Make() {
    auto adapter = std::make_unique<MultiBandAdapter>();
    adapter->Initialize("Vellisant", "Quorvane", &OndrelAudioEffectPluginInterface, kEditorSize);
    return adapter;
  }
  // GetBandEditor hands back a more general type, and the result of the cast is dereferenced at
  // once, so this relies on the adapter's band editor being a Half.
  static Half& EditorOf(MultiBandAdapter& adapter) { return *dynamic_cast<Half*>(adapter.GetBandEditor()); }
  Half& BandEditor() { return EditorOf(*plugin); }
  MMultiBandBandGraph& Graph() { return BandEditor().graph; }
  MMultiBandBands& Bands() { return plugin->GetBands(); }
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  // The layout as "B=n L0=.. M0=.. Y0=..".
  static std::string Layout(MMultiBandBands& bands) {
    std::string text = "B=" + std::to_string(bands.GetBandCount());
    // There is one crossover fewer than bands: four bands print L0 to L2, and a single band prints
    // none. Six decimals hide the 1e-10 gaps between pulled-apart crossovers, and solo flags are
    // left out, so tests that care about either check them separately.
    for (int32_t i = 0; i < bands.GetBandCount() - 1; ++i) {
      char limit[32];
      std::snprintf(limit, sizeof limit, " L%d=%.6f", i, bands.limits[i].asFloat.value.Load());
      text += limit;
    }
    for (int32_t i = 0; i < bands.GetBandCount(); ++i)
      text += " M" + std::to_string(i) + "=" + std::to_string(int(bands.mute[i])) + " Y" + std::to_string(i) + "=" +
              std::to_string(int(bands.bypass[i]));
    return text;
  }
  // The menu for band b, opened by a right click at its middle.
  MMenu& OpenMenu(int32_t band) {
    // Extents are fractions of the axis, so a band from 0.2 to 0.6 is clicked at 0.4. Aiming at
    // the middle keeps the truncation to a whole pixel from landing in a neighbouring band.
    double from = 0.0;
    double to = 1.0;
    Graph().GetIntervalExtent(band, from, to);
    MOnItemParams<MVector2DT<int32_t>> click;
    click.item = {int32_t(Graph().XToPixel((from + to) * 0.5)), 40};
    BandEditor().ShowBandMenu(click);
    // An EXPECT rather than an ASSERT, because a fatal gtest assertion needs a function returning
    // void. The band checked here is the one the next menu command applies to.
    EXPECT_EQ(BandEditor().GetMenuBand(), band);
    return *BandEditor().GetBandMenu();
  }
  // What band 0's effect saves, as "name=value" lines.
  static std::vector<std::string> EffectState(MultiBandAdapter& adapter) {
    MXMLItem state{MString("e")};
    adapter.GetBandEffect(0)->Save(state);
    std::vector<std::string> lines;
    for (int32_t i = 0; i < state.GetAttributeCount(); ++i)
      lines.push_back(Text(state.GetAttributeAt(i).name) + "=" + Text(state.GetAttributeAt(i).value));
    return lines;
  }
  // Finds an item by its command value, not its position, and gives null when the menu has no such
  // command.
  static MMenuItem* ItemOf(MMenu& menu, int64_t value) {
    for (int32_t i = 0; i < menu.GetCount(); ++i)
      if (int64_t((*menu.items)[i]->value) == value) return (*menu.items)[i];
    return nullptr;
  }
  // The "(none)" text lets a caption search fail as an ordinary expectation when the item is
  // absent, instead of dereferencing null.
  static std::string CaptionOf(MMenu& menu, int64_t value) {
    MMenuItem* item = ItemOf(menu, value);
    return item == nullptr ? std::string("(none)") : DumpSTML(*item->content.GetData().GetSTML());
  }
  // Answers the next confirmation: Yes or No, the never-again box ticked.
  void Answer(bool yes, bool tick) {
    // Has to be called before the command that opens the dialog, since the handler must be waiting
    // by then. The box is toggled ahead of the button so that its state is set when the answer is
    // given. Button 0 is Yes and button 1 is No.
    During<MMessageDialogWindow>([yes, tick](MMessageDialogWindow& dialog) {
      for (MControlBase* child : dialog.children)
        if (child->GetID() == MString("NeverAgain") && tick) dynamic_cast<MCheckBox*>(child)->Toggle(0, 0);
      dialog.buttons[yes ? 0 : 1]->Click(0, 0);
    });
  }

  // Registered as the provider by address, so TearDown unregisters it before the fixture is
  // destroyed.
  MMemoryClipboard clipboard;
  std::unique_ptr<MultiBandAdapter> plugin;
  std::unique_ptr<MultiBandAdapter> other;
  std::unique_ptr<MControl> window;
  MGraphEditor* editor = nullptr;
  // One entry for every call of the panel callback, holding the band it was given. Its length
  // counts switches and its last element is the panel now shown.
  std::vector<int32_t> panels;
};

// --- the rebuild --------------------------------------------------------------------------

TEST_F(BandGraphTest, TheItemsFollowTheBandsWithEqualCrossoversPulledApart) {
  MMultiBandBands& bands = Bands();
  bands.CreateDefaultBands(4, false);
  // Two crossovers at the same frequency would leave band 1 without width. The rebuild moves the
  // upper one by 1e-10 and writes that back to the band record, not just to the graph.
  bands.limits[1].asFloat.value = bands.limits[0].asFloat.value.Load();
  plugin->InitBandGraph();
  EXPECT_EQ(Graph().boundaries.GetCount(), 3);
  ASSERT_EQ(Graph().intervals.GetCount(), 4);
  EXPECT_EQ(bands.limits[1].asFloat.value.Load(), bands.limits[0].asFloat.value.Load() + 1e-10);
  // The range items are the crossover records: a graph move moves them.
  Graph().boundaries[2]->value->SetNormalized(0.5);
  // Crossovers are stored as base-10 logarithms of hertz. The axis runs from log10(20) = 1.30103
  // to log10(20000) = 4.30103, so its middle is 2.80103, about 632 Hz.
  EXPECT_NEAR(bands.limits[2].asFloat.value.Load(), 0.5 * (std::log10(20.0) + std::log10(20000.0)), 1e-12);
  // Band colours by band mod 4, each band with mute, solo and bypass.
  const uint8_t blue[] = {100, 0, 0, 100};
  const uint8_t green[] = {0, 0, 100, 0};
  const uint8_t red[] = {100, 100, 0, 0};
  // Reading the arrays by column: band 0 has red and blue at 100, band 1 red alone, band 2 green
  // alone and band 3 blue alone.
  for (int32_t b = 0; b < 4; ++b) {
    const MGraphIntervals::Interval& band = *Graph().intervals[b];
    EXPECT_EQ(band.color.blue, blue[b]) << b;
    EXPECT_EQ(band.color.green, green[b]) << b;
    EXPECT_EQ(band.color.red, red[b]) << b;
    EXPECT_EQ(band.color.alpha, 255) << b;
    ASSERT_EQ(band.labels.GetCount(), 3) << b;
    EXPECT_EQ(band.labels[0]->kind, 5);
    EXPECT_EQ(band.labels[1]->kind, 5);
    EXPECT_EQ(band.labels[2]->kind, 9);
    ASSERT_NE(band.value, nullptr);
    EXPECT_EQ(Text(band.value->GetName()), "value");
  }

  // The lower end of the range: a single band still has its interval but no boundary.
  bands.CreateDefaultBands(1, false);
  plugin->InitBandGraph();
  EXPECT_EQ(Graph().boundaries.GetCount(), 0);
  EXPECT_EQ(Graph().intervals.GetCount(), 1);
}

// A host's state call on another thread leaves the items, which the GUI
// thread paints, to the GUI thread's next drain: one rebuild however often
// it was asked for.
TEST_F(BandGraphTest, ARebuildAskedForOnAnotherThreadWaitsForTheGuiThreadsDrain) {
  const int32_t before = Graph().intervals.GetCount();
  // Guards the test itself: if the graph already had five intervals, the checks below could not
  // tell a rebuild from none.
  ASSERT_NE(before, 5);
  int32_t seenThere = -1;
  // The band records change at once on this thread, while the graph items must not. Joining before
  // seenThere is read orders the two threads, so the plain variable needs no lock.
  std::thread host([&] {
    Bands().CreateDefaultBands(5, false);
    plugin->InitBandGraph();
    plugin->InitBandGraph();
    seenThere = Graph().intervals.GetCount();
  });
  host.join();
  EXPECT_EQ(seenThere, before);
  EXPECT_EQ(Graph().intervals.GetCount(), before);
  // Taken after both requests and before the drain, so the difference counts what the drain alone
  // caused.
  const size_t shown = panels.size();
  Deliver();
  EXPECT_EQ(Graph().intervals.GetCount(), 5);
  EXPECT_EQ(panels.size(), shown + 1);  // one rebuild, one panel switch
}

TEST_F(BandGraphTest, AMutedBandHasNoValueHandleButKeepsItsButtons) {
  MMultiBandBands& bands = Bands();
  // The second argument is the button's index, in the order of the interval's labels: 0 mute, 1
  // solo, 2 bypass. A click toggles, and no InitBandGraph is needed here because a mute click
  // rebuilds the items itself.
  bands.OnBandButtonClicked(1, 0);
  ASSERT_EQ(Graph().intervals.GetCount(), 3);
  EXPECT_EQ(Graph().intervals[1]->value, nullptr);
  ASSERT_EQ(Graph().intervals[1]->labels.GetCount(), 3);
  EXPECT_TRUE(Graph().intervals[1]->labels[0]->GetState());
  EXPECT_NE(Graph().intervals[0]->value, nullptr);
  bands.OnBandButtonClicked(1, 0);
  ASSERT_NE(Graph().intervals[1]->value, nullptr);
  EXPECT_FALSE(Graph().intervals[1]->labels[0]->GetState());
  // A bypass changes no items; the button follows at the repaint.
  bands.OnBandButtonClicked(2, 2);
  EXPECT_TRUE(Graph().intervals[2]->labels[2]->GetState());
}

TEST_F(BandGraphTest, TheValueHandleIsTheGainOrWithPanoramaEditingThePanorama) {
  MMultiBandBands& bands = Bands();
  bands.gains[0].asFloat.value = 12.0;
  bands.pans[0].asFloat.value = -0.5;
  plugin->InitBandGraph();
  MValue* gain = Graph().intervals[0]->value;
  ASSERT_NE(gain, nullptr);
  // Gain maps linearly from -24 to +24 dB: (12 + 24) / 48 = 0.75, and writing 0.25 gives -24 +
  // 0.25 * 48 = -12. Panorama runs from -1 to 1, so -0.5 below becomes 0.25.
  EXPECT_DOUBLE_EQ(gain->GetNormalized(), 0.75);
  EXPECT_EQ(Text(gain->GetText()), "+12.00 dB");
  gain->SetNormalized(0.25);
  EXPECT_DOUBLE_EQ(bands.gains[0].asFloat.value.Load(), -12.0);

  bands.editBandPanorama = 1;
  plugin->InitBandGraph();
  // Fetched again because the rebuild replaces what the handle stands for; the earlier gain
  // pointer must not be reused.
  MValue* pan = Graph().intervals[0]->value;
  ASSERT_NE(pan, nullptr);
  EXPECT_DOUBLE_EQ(pan->GetNormalized(), 0.25);
  EXPECT_EQ(Text(pan->GetText()), "50% left");
}

TEST_F(BandGraphTest, TheSelectionIsClampedToTheBandsAndShowsThatPanel) {
  // The fixture starts with three bands, so 5 is clamped to the last index, 2. The clamped value
  // goes back to editedBand as well as to the graph's selection.
  Bands().editedBand = 5;
  plugin->InitBandGraph();
  EXPECT_EQ(*Graph().selection, 2);
  EXPECT_EQ(Bands().editedBand.Load(), 2);
  ASSERT_FALSE(panels.empty());
  EXPECT_EQ(panels.back(), 2);
  // Soloing selects the soloed band.
  Bands().OnBandButtonClicked(0, 1);
  EXPECT_EQ(*Graph().selection, 0);
  EXPECT_EQ(panels.back(), 0);
  // A selection of none shows band 0.
  Bands().editedBand = -1;
  plugin->InitBandGraph();
  EXPECT_EQ(panels.back(), 0);
}

TEST_F(BandGraphTest, TheHelpIsTheBandEditorsThreeItems) {
  MXMLItem help{MString("help")};
  Graph().GetHelp(help);
  ASSERT_EQ(help.GetSubItemCount(), 3);
  // The first of the three items is counted but its text is not compared.
  EXPECT_EQ(Text(help.GetSubItemAt(1)->value),
            "<control>Right mouse button</control> shows a menu useful to add/delete bands, solo/mute etc.");
  EXPECT_EQ(Text(help.GetSubItemAt(2)->value), "<control>Mouse wheel</control> modifies band input gain.");
}

// --- the band menu -----------------------------------------------------------------------

TEST_F(BandGraphTest, TheInsertAndDeleteItemsFollowTheBandCount) {
  // Six bands is the upper limit, where inserting is disabled, and one is the lower, where
  // deleting is. Three lies between and allows both.
  const struct {
    int32_t bands;
    bool insert;
    bool remove;
  } cases[] = {{6, false, true}, {1, true, false}, {3, true, true}};
  for (const auto& c : cases) {
    // Tests that pass true here go on to use the graph without calling InitBandGraph; those that
    // pass false call it themselves.
    Bands().CreateDefaultBands(c.bands, true);
    MMenu& menu = OpenMenu(0);
    EXPECT_EQ(ItemOf(menu, Half::kInsertBefore)->IsEnabled(), c.insert) << c.bands;
    EXPECT_EQ(ItemOf(menu, Half::kInsertAfter)->IsEnabled(), c.insert) << c.bands;
    EXPECT_EQ(ItemOf(menu, Half::kDelete)->IsEnabled(), c.remove) << c.bands;
    // The default layouts use consecutive command values starting at one band, so kDefaultBands +
    // n - 1 stands for n bands.
    EXPECT_NE(CaptionOf(menu, Half::kDefaultBands + 3).find("Default 4 bands"), std::string::npos);
    EXPECT_NE(CaptionOf(menu, Half::kDefaultBands).find("Default 1 bands"), std::string::npos);
  }
}

TEST_F(BandGraphTest, ARightClickOnNoBandOpensNoMenu) {
  // Empties the graph directly while the plug-in keeps its bands, so the click meets no interval.
  Graph().boundaries.Clear();
  MGraphIntervals::ClearGroups(Graph().intervals);
  MOnItemParams<MVector2DT<int32_t>> click;
  click.item = {200, 40};
  BandEditor().ShowBandMenu(click);
  EXPECT_EQ(BandEditor().GetBandMenu(), nullptr);
}

TEST_F(BandGraphTest, InsertingAtTheMiddleOfTheAxisPutsTheCrossoverAtItsLogMiddle) {
  Bands().CreateDefaultBands(1, true);
  MOnItemParams<MVector2DT<int32_t>> click;
  const double middle = Graph().XToPixel(0.5);
  click.item = {int32_t(std::lround(middle)), 40};
  BandEditor().ShowBandMenu(click);
  ASSERT_NE(BandEditor().GetBandMenu(), nullptr);
  // Chosen as the user does: the item's click reaches the command.
  ItemOf(*BandEditor().GetBandMenu(), Half::kInsertAfter)->Activate();
  // The crossover and the graph are checked after the queued events have run.
  Deliver();
  ASSERT_EQ(Bands().GetBandCount(), 2);
  // The width of one pixel in log10 units, as the axis covers three decades; on an axis 400 pixels
  // wide it would be 0.0075. The click was rounded to a whole pixel, so an exact match cannot be
  // expected.
  const double pixel = 3.0 / (Graph().XToPixel(1.0) - Graph().XToPixel(0.0));
  EXPECT_NEAR(Bands().limits[0].asFloat.value.Load(), 2.80103, pixel);
  EXPECT_EQ(Graph().boundaries.GetCount(), 1);
}

TEST_F(BandGraphTest, TogglesShowInTheNextMenu) {
  MMenu* menu = &OpenMenu(1);
  EXPECT_NE(CaptionOf(*menu, Half::kSolo).find("Solo band"), std::string::npos);
  EXPECT_NE(CaptionOf(*menu, Half::kMute).find("Mute band"), std::string::npos);
  EXPECT_NE(CaptionOf(*menu, Half::kBypass).find("Bypass band"), std::string::npos);
  // Takes no band argument: it acts on band 1, where the menu was last opened. The menu is opened
  // again before captions are read, since they show the state at opening.
  BandEditor().RunBandMenuCommand(Half::kSolo);
  menu = &OpenMenu(1);
  EXPECT_NE(CaptionOf(*menu, Half::kSolo).find("Unsolo band"), std::string::npos);
  BandEditor().RunBandMenuCommand(Half::kMute);
  BandEditor().RunBandMenuCommand(Half::kBypass);
  menu = &OpenMenu(1);
  EXPECT_NE(CaptionOf(*menu, Half::kMute).find("Unmute band"), std::string::npos);
  EXPECT_NE(CaptionOf(*menu, Half::kBypass).find("Unbypass band"), std::string::npos);
  // Panorama editing switches the handles.
  Bands().SetSolo(1, false);
  // Band 1's solo was lifted first because the checks below need a value handle on band 0, and a
  // muted band has none.
  BandEditor().RunBandMenuCommand(Half::kEditPanorama);
  EXPECT_EQ(Bands().editBandPanorama.Load(), 1);
  ASSERT_NE(Graph().intervals[0]->value, nullptr);
  EXPECT_EQ(Text(Graph().intervals[0]->value->GetText()), "center");
}

TEST_F(BandGraphTest, ExpandMutesTheOthersAndAgainUnmutesAll) {
  // Band 1 starts muted to show that the second expand does not restore earlier mutes but clears
  // them all. Mutes written directly need UpdateSoloFlags to bring the solo flags in line.
  Bands().mute[1] = 1;
  Bands().UpdateSoloFlags();
  OpenMenu(2);
  BandEditor().RunBandMenuCommand(Half::kExpand);
  EXPECT_EQ(Bands().expandedBand.Load(), 2);
  EXPECT_EQ(Layout(Bands()).substr(Layout(Bands()).find(" M0")), " M0=1 Y0=0 M1=1 Y1=0 M2=0 Y2=0");
  MMenuItem* expand = ItemOf(OpenMenu(2), Half::kExpand);
  ASSERT_NE(expand, nullptr);
  MMenuItem checked(MString("Expand band"), int32_t(MStdIcon::CheckBoxOn), 0);
  EXPECT_EQ(DumpSTML(*expand->content.GetData().GetSTML()), DumpSTML(*checked.content.GetData().GetSTML()));
  MMenuItem unchecked(MString("Expand band"), int32_t(MStdIcon::CheckBoxOff), 0);
  // Proves that the two icons dump differently; otherwise the equality above would hold for an
  // unchecked box too.
  EXPECT_NE(DumpSTML(*checked.content.GetData().GetSTML()), DumpSTML(*unchecked.content.GetData().GetSTML()));
  BandEditor().RunBandMenuCommand(Half::kExpand);
  EXPECT_EQ(Bands().expandedBand.Load(), -1);
  EXPECT_EQ(Layout(Bands()).substr(Layout(Bands()).find(" M0")), " M0=0 Y0=0 M1=0 Y1=0 M2=0 Y2=0");
}

TEST_F(BandGraphTest, ResetOfAllGainsAsksWhileConfirmationsAreOn) {
  for (MPluginParameter& gain : Bands().gains) gain.asFloat.value = 6.0;
  OpenMenu(0);
  ASSERT_TRUE(plugin->GetConfirmationEnabled());
  // Answering No must leave every gain at 6 dB and, with the box unticked, leave confirmations on
  // for the second round.
  Answer(false, false);
  BandEditor().RunBandMenuCommand(Half::kResetAllGains);
  for (MPluginParameter& gain : Bands().gains) EXPECT_DOUBLE_EQ(gain.asFloat.value.Load(), 6.0);
  Answer(true, true);
  BandEditor().RunBandMenuCommand(Half::kResetAllGains);
  for (MPluginParameter& gain : Bands().gains) EXPECT_DOUBLE_EQ(gain.asFloat.value.Load(), 0.0);
  EXPECT_FALSE(plugin->GetConfirmationEnabled());
  // Without confirmations the panorama twin runs at once.
  for (MPluginParameter& pan : Bands().pans) pan.asFloat.value = 0.5;
  // No answer is prepared here, because the ticked box above has turned confirmations off.
  BandEditor().RunBandMenuCommand(Half::kResetAllPanoramas);
  for (MPluginParameter& pan : Bands().pans) EXPECT_DOUBLE_EQ(pan.asFloat.value.Load(), 0.0);
}

// --- the band-layout clipboard -------------------------------------------------------------

TEST_F(BandGraphTest, CopyAndPasteCarryTheLayoutToAnotherInstance) {
  MMultiBandBands& source = Bands();
  source.CreateDefaultBands(4, true);
  source.limits[1].asFloat.value = 2.9;
  source.mute[2] = 1;
  source.bypass[0] = 1;
  source.UpdateSoloFlags();
  OpenMenu(0);
  BandEditor().RunBandMenuCommand(Half::kCopy);

  MMultiBandBands& target = other->GetBands();
  // Gain, panorama and the effect's own state are not part of a copied layout. These values differ
  // from the defaults so that an overwrite would show.
  target.gains[0].asFloat.value = 5.0;
  target.pans[1].asFloat.value = -0.3;
  const std::vector<std::string> effectBefore = EffectState(*other);
  // The second instance's band editor in the same place.
  Half& targetEditor = EditorOf(*other);
  // Without a panel callback, so the other plug-in's rebuilds add nothing to panels.
  targetEditor.AttachEditor(editor, nullptr);
  other->InitBandGraph();
  targetEditor.graph.UpdateTransform(*editor);
  MOnItemParams<MVector2DT<int32_t>> click;
  click.item = {int32_t(targetEditor.graph.XToPixel(0.1)), 40};
  targetEditor.ShowBandMenu(click);
  ASSERT_NE(targetEditor.GetBandMenu(), nullptr);
  targetEditor.RunBandMenuCommand(Half::kPaste);
  // TearDown detaches the first plug-in's band editor only, so this one must let go of the shared
  // graph editor here.
  targetEditor.AttachEditor(nullptr, nullptr);

  EXPECT_EQ(Layout(target), Layout(source));
  EXPECT_NEAR(target.limits[1].asFloat.value.Load(), 2.9, 1e-12);
  // Band 2 muted alone soloes none.
  for (int32_t b = 0; b < 4; ++b) EXPECT_EQ(target.solo[b].Load(), 0) << b;
  EXPECT_DOUBLE_EQ(target.gains[0].asFloat.value.Load(), 5.0);
  EXPECT_DOUBLE_EQ(target.pans[1].asFloat.value.Load(), -0.3);
  EXPECT_EQ(EffectState(*other), effectBefore);
  EXPECT_EQ(targetEditor.graph.intervals.GetCount(), 4);
}

TEST_F(BandGraphTest, SolosComeFromThePastedMutes) {
  // The layout carries mutes but no solo flags. With bands 0 and 2 muted, band 1 is the single
  // audible one among three and therefore counts as soloed.
  MXMLItem layout{MString("Settings")};
  layout.SetAttribute(MString("BandCount"), MString("3"));
  layout.SetAttribute(MString("BandMute0"), MString("1"));
  layout.SetAttribute(MString("BandMute1"), MString("0"));
  layout.SetAttribute(MString("BandMute2"), MString("1"));
  Bands().PasteBandLayout(layout);
  EXPECT_EQ(Bands().solo[1].Load(), 1);
  EXPECT_EQ(Bands().solo[0].Load(), 0);
  EXPECT_EQ(Bands().solo[2].Load(), 0);
}

TEST_F(BandGraphTest, APastedLayoutOutsideTheRulesChangesNothing) {
  const std::string before = Layout(Bands());
  // Two counts outside 1 to 6, a word and a negative number. The mute that comes with each would
  // show in Layout if part of a refused layout were applied.
  for (const char* count : {"7", "0", "many", "-2"}) {
    MXMLItem layout{MString("Settings")};
    layout.SetAttribute(MString("BandCount"), MString(count));
    layout.SetAttribute(MString("BandMute0"), MString("1"));
    clipboard = MMemoryClipboard();
    layout.SaveToClipboard(MClipboard::RegisterFormat(MString("MMultiBandBandSettings")));
    OpenMenu(0);
    BandEditor().RunBandMenuCommand(Half::kPaste);
    EXPECT_EQ(Layout(Bands()), before) << count;
    // The same layout throws when pasted directly, whereas the menu command above ends quietly.
    EXPECT_THROW(Bands().PasteBandLayout(layout), MException) << count;
  }
  // No message was shown.
  EXPECT_EQ(Open<MMessageDialogWindow>(), nullptr);
}

TEST_F(BandGraphTest, APastedLayoutKeepsMissingLimitsAndHoldsTheOthersInRangeAndOrder) {
  Bands().CreateDefaultBands(4, true);
  const double kept = Bands().limits[1].asFloat.value.Load();
  MXMLItem layout{MString("Settings")};
  layout.SetAttribute(MString("BandCount"), MString("4"));
  layout.SetAttribute(MString("BandLimit0"), MString("2.5"));
  // Above the range, so it ends at kMaxLimit. Limit 1 is absent from the layout and keeps its
  // value.
  layout.SetAttribute(MString("BandLimit2"), MString("9"));
  Bands().PasteBandLayout(layout);
  EXPECT_DOUBLE_EQ(Bands().limits[0].asFloat.value.Load(), 2.5);
  EXPECT_DOUBLE_EQ(Bands().limits[1].asFloat.value.Load(), kept);
  EXPECT_DOUBLE_EQ(Bands().limits[2].asFloat.value.Load(), MMultiBandBands::kMaxLimit);

  MXMLItem disordered{MString("Settings")};
  // This layout has no BandCount, which is accepted, unlike an invalid one. Limit 0 stays at 3.5;
  // the nan and the -4 cannot stand above it, so each is raised to 1e-10 over its predecessor,
  // giving 3.5 + 1e-10 and 3.5 + 2e-10.
  disordered.SetAttribute(MString("BandLimit0"), MString("3.5"));
  disordered.SetAttribute(MString("BandLimit1"), MString("nan"));
  disordered.SetAttribute(MString("BandLimit2"), MString("-4"));
  Bands().PasteBandLayout(disordered);
  const double l0 = Bands().limits[0].asFloat.value.Load();
  const double l1 = Bands().limits[1].asFloat.value.Load();
  const double l2 = Bands().limits[2].asFloat.value.Load();
  EXPECT_DOUBLE_EQ(l0, 3.5);
  EXPECT_DOUBLE_EQ(l1, 3.5 + 1e-10);
  EXPECT_DOUBLE_EQ(l2, l1 + 1e-10);
}

}  // namespace
