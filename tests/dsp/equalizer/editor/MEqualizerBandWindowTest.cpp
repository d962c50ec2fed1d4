// The band settings window over a real equalizer on the off-screen backend:
// its title and controls, what building it clamps, the type buttons, the
// gain inversion, the order captions and a band pasted from an in-memory
// clipboard.

#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/core/ControlFixture.h"
#include "controls/values/MControlValue.h"
#include "controls/values/MSwitcher.h"
#include "dsp/equalizer/MEqualizerProcessor.h"
#include "dsp/equalizer/editor/MEqualizerBandWindow.h"
#include "dsp/equalizer/editor/MEqualizerEditorHalf.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/base/MInputEvent.h"
#include "richtext/MSTML.h"
#include "richtext/MSTMLDump.h"
#include "streams/xml/MClipboard.h"
#include "values/MValueNumber.h"
#include "windowing/layout/MLayoutGrid.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace vellisant::test;

namespace {

using Band = MEqualizerBase::BandPoint;

// Keeps one char of each element, which is enough for the ASCII names and captions compared here.
std::string Text(const MString& text) {
  std::string out;
  for (int32_t i = 0; i < text.GetLength(); ++i) out += static_cast<char>(text[i]);
  return out;
}

// Gives the button's rich text dumped to plain text. A button without content, or whose content
// has no STML, yields an empty string, so a search for a caption then fails as a normal
// expectation instead of dereferencing null.
std::string Caption(MButton& button) {
  MContentRef face = button.GetContent();
  if (face.IsNull() || face.GetData().GetSTML() == nullptr) return std::string();
  return DumpSTML(*face.GetData().GetSTML());
}

// Searches depth first and does not test the parent itself. The first match in child order wins,
// which matters because ids need not be unique: the type rows are named by digits too.
MControl* Find(MControl& parent, const char* id) {
  for (int32_t i = 0; i < parent.children.GetCount(); ++i) {
    MControl* child = parent.GetChild(i);
    if (child->GetID() == MString(id)) return child;
    if (MControl* inner = Find(*child, id)) return inner;
  }
  return nullptr;
}

// Answers -1 both for a key that is not in the table and for a value that is empty. The tags
// expected in these tests start at 0, so -1 can stand for "no tag".
int64_t TagOf(MControl& control, uint32_t key) {
  MTaggedValue* value = control.attachedData.Get(key);
  return value != nullptr && !value->IsEmpty() ? value->GetValue() : -1;
}

// Gives each test an equalizer of six bands at 48 kHz, one window at a time and a clipboard held
// in memory. The clipboard provider is global state, so it is swapped on entry and put back on
// exit.
class BandWindowTest : public ControlTest {
 protected:
  BandWindowTest() {
    vellisant::platform::monitor_info monitor;
    monitor.bounds = monitor.work_area = {0, 0, 1600, 1000};
    monitor.primary = true;
    backend->set_monitors({monitor});
    InstallEqualizerEditor();
    equalizer.Prepare(48000.0);
    previous = MClipboard::GetProvider();
    MClipboard::SetProvider(&clipboard);
  }
  // Queued events are delivered while the window and the equalizer still exist. The window is then
  // destroyed explicitly: left to the members' reverse order, the clipboard declared after it
  // would go first.
  ~BandWindowTest() override {
    Deliver();
    window.reset();
    MClipboard::SetProvider(previous);
  }
  Band& B(int32_t i) { return *equalizer.GetBand(i); }
  // Building a window already changes its band, so a test sets out-of-range fields before calling
  // this. The new window is constructed before the assignment destroys the old one, and a
  // reference from an earlier call dangles afterwards.
  MEqualizerBandWindow& Open(int32_t band, int32_t kind = 0) {
    window = std::make_unique<MEqualizerBandWindow>(&B(band), &equalizer, band, kind);
    return *window;
  }
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }
  // Stores the bytes without a terminating zero, under the format name that the window's clipboard
  // manager reports as its own.
  void Put(const std::string& xml) {
    const uint32_t format = MClipboard::RegisterFormat(MString("EqBand"));
    clipboard.SetData(format, reinterpret_cast<const uint8_t*>(xml.data()), int32_t(xml.size()));
  }

  MEqualizerProcessor<6, 0, 0> equalizer;
  std::unique_ptr<MEqualizerBandWindow> window;
  MMemoryClipboard clipboard;
  MClipboard::Provider* previous = nullptr;
};

TEST_F(BandWindowTest, TheWindowIsTitledByItsBandAndHoldsTheNamedControls) {
  MEqualizerBandWindow& w = Open(2);
  EXPECT_EQ(Text(w.GetID()), "EqBandSettings");
  // The caption counts bands from one while the index counts from zero, so band 2 is titled "Band
  // 3".
  EXPECT_EQ(Text(w.caption), "Band 3 settings");
  EXPECT_FALSE(w.flags.savesubcontrolstate);
  for (const char* id : {"bandtype", "settings", "Harmonics", "freq", "Q", "Gain", "Order", "Depth", "Semitones",
                         "maxcount", "0", "15", "okbutton"})
    EXPECT_NE(Find(w, id), nullptr) << id;
  EXPECT_EQ(Find(w, "cancelbutton"), nullptr);
  EXPECT_EQ(w.valueControls.GetCount(), 6);
  // The clipboard manager's four buttons on the window.
  for (MCaptionButton* button :
       {w.clipboard.copyButton, w.clipboard.pasteButton, w.clipboard.loadButton, w.clipboard.saveButton})
    EXPECT_NE(button, nullptr);
  EXPECT_EQ(Text(w.clipboard.GetName()), "EqBand");

  // Tags: band index everywhere, the type on type buttons, the parameter
  // kind where one parameter changes.
  struct Case {
    const char* id;
    int64_t parameter;
  } cases[] = {{"freq", 1},      {"Gain", 2},      {"Q", 3},      {"Depth", 5},
               {"Semitones", 6}, {"maxcount", -1}, {"Order", -1}, {"9", -1}};  // "9": a check box, no type row
  // An expected -1 under key 2 means the control names no single parameter. The equalizer's edit
  // handler then compares the band's whole set of parameters instead of one.
  for (const Case& c : cases) {
    MControl* control = Find(w, c.id);
    ASSERT_NE(control, nullptr) << c.id;
    EXPECT_EQ(TagOf(*control, 0), 2) << c.id;
    EXPECT_EQ(TagOf(*control, 2), c.parameter) << c.id;
  }
  for (int32_t type = 0; type < 9; ++type) {
    EXPECT_EQ(TagOf(*w.typeButtons[type], 0), 2);
    EXPECT_EQ(TagOf(*w.typeButtons[type], 1), type);
    EXPECT_EQ(TagOf(*w.typeButtons[type], 2), 4);
  }
  // Rows start at Peak, Low-shelf, Low-pass, the 6 dB low-pass, Band-pass.
  const int32_t rowOf[9] = {0, 1, 1, 3, 3, 5, 5, 7, 7};
  // A button's direct parent is its row, and the row's id is the number of the first type in it.
  // Types 5 and 6, for example, both sit in row 5.
  for (int32_t type = 0; type < 9; ++type)
    EXPECT_EQ(Text(w.typeButtons[type]->GetParent()->GetID()), std::to_string(rowOf[type])) << type;
}

TEST_F(BandWindowTest, GridsHaveTwoColumnsForTrackersAndSixOtherwise) {
  for (int32_t kind : {0, 1, 2}) {
    // Open replaces the window, so the settings control and its layouts must be looked up again
    // for each kind.
    MEqualizerBandWindow& w = Open(0, kind);
    MControl* general = Find(w, "settings");
    ASSERT_NE(general, nullptr);
    auto* first = dynamic_cast<MLayoutGrid*>(general->layouts.GetAt(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetColumnCount(), kind == 0 ? 2 : 6) << kind;
    EXPECT_EQ(general->layouts.GetCount(), kind == 0 ? 1 : 2) << kind;
  }
}

// Gain goes from 30 to 24, order from 12 to 9 and depth from -3 to -1 as the window is built. The
// 60 semitones and the count of 20 stay, although a paste would bring the same two fields into
// range.
TEST_F(BandWindowTest, BuildingClampsTheBoundFieldsButNotSemitonesOrCount) {
  B(1).y = 30.0;
  B(1).order = 12;
  B(1).harmonicsDepth = -3.0;
  B(1).harmonicsSemitones = 60.0;
  B(1).harmonicsMaxCount = 20;
  const double x = B(1).x;
  MEqualizerBandWindow& w = Open(1);
  EXPECT_EQ(B(1).y, 24.0);
  EXPECT_EQ(B(1).order, 9);
  EXPECT_EQ(B(1).harmonicsDepth, -1.0);
  EXPECT_EQ(B(1).harmonicsSemitones, 60.0);
  EXPECT_EQ(B(1).harmonicsMaxCount, 20);
  EXPECT_EQ(B(1).x, x);
  (void)w;
}

TEST_F(BandWindowTest, FrequencyDefaultsSpreadTheSixBandsOverThreeDecades) {
  // The defaults divide the three decades from 20 Hz into seven equal steps on the logarithmic
  // axis and use the six inner points: 20 * 10^(3 * (i + 1) / 7). Band 0 gives 20 * 10^(3/7),
  // about 53.7 Hz, and band 5 gives 20 * 10^(18/7), about 7455.2 Hz.
  const double hz[6] = {53.7, 143.9, 386.1, 1035.9, 2779.0, 7455.2};
  for (int32_t i = 0; i < 6; ++i) {
    // This differs from the six defaults, so the last check shows that the default is merely
    // offered by the control and not written into the band.
    B(i).x = 2.5;
    MEqualizerBandWindow& w = Open(i);
    auto* control = dynamic_cast<MControlValue*>(Find(w, "freq"));
    ASSERT_NE(control, nullptr);
    // The cast needs exactly this instantiation. The number it holds is the base-10 logarithm of
    // the frequency, hence the power of ten below.
    auto* value = dynamic_cast<MValueNumber<double, double, 0, 0>*>(control->GetValue());
    ASSERT_NE(value, nullptr);
    EXPECT_NEAR(std::pow(10.0, value->GetDefaultValue()), hz[i], 0.05) << i;
    EXPECT_EQ(B(i).x, 2.5) << i;
  }
}

TEST_F(BandWindowTest, TheTypeEnablesGainQAndOrderByItsTables) {
  struct Case {
    int32_t type;
    bool gain, q, order;
  } cases[] = {
      {0, true, true, false},  {1, true, true, false},  {2, true, true, false},
      {3, false, true, true},  {4, false, true, true},  {5, false, false, true},
      {6, false, false, true}, {7, false, true, false}, {8, false, true, false},
  };
  // One window goes through the whole table, so each click must also undo what the previous type
  // enabled or disabled. Going from 2 to 3, gain has to switch off and order has to switch on.
  MEqualizerBandWindow& w = Open(3);
  for (const Case& c : cases) {
    MOnClickParams click;
    // The source button is all that tells the handler which type was picked. It is called
    // directly, so there are no events to deliver before the checks.
    click.source = w.typeButtons[c.type];
    w.OnTypeClicked(click);
    EXPECT_EQ(B(3).type, c.type);
    EXPECT_EQ(w.gainControl->flags.enabled, c.gain) << c.type;
    EXPECT_EQ(w.qControl->flags.enabled, c.q) << c.type;
    EXPECT_EQ(w.orderSwitcher->flags.enabled, c.order) << c.type;
    EXPECT_EQ(w.typeButtons[c.type]->controlType, MControlType::NoBackground) << c.type;
  }
}

TEST_F(BandWindowTest, TheOrderShowsInTheCaptionsOfThePassTypes) {
  B(0).order = 1;
  MEqualizerBandWindow& w = Open(0);
  // The slope is the type's step times order + 1. With order 1 the 6 dB type shows 6 * 2 = 12 and
  // the 12 dB type 12 * 2 = 24; with order 2 they show 18 and 36.
  EXPECT_NE(Caption(*w.typeButtons[MAudioFilters::LowPass6]).find("12 dB/oct"), std::string::npos);
  EXPECT_NE(Caption(*w.typeButtons[MAudioFilters::LowPass]).find("24 dB/oct"), std::string::npos);
  EXPECT_EQ(Caption(*w.typeButtons[MAudioFilters::Peak]).find("dB/oct"), std::string::npos);
  // The order change handler rebuilds them.
  B(0).order = 2;
  // The parameters stay empty, so the new order has to come from the band's own field.
  MOnNotifyParams changed;
  w.OnOrderChanged(changed);
  EXPECT_NE(Caption(*w.typeButtons[MAudioFilters::LowPass6]).find("18 dB/oct"), std::string::npos);
  EXPECT_NE(Caption(*w.typeButtons[MAudioFilters::LowPass]).find("36 dB/oct"), std::string::npos);
}

TEST_F(BandWindowTest, InvertingTheGainNeverGivesNegativeZero) {
  struct Case {
    // Plain negation would turn 0.0 into -0.0 and 1e-60 into -1e-60. Both have to end as positive
    // zero, while ordinary gains just change sign.
    double gain, inverted;
  } cases[] = {{0.0, 0.0}, {-0.0, 0.0}, {6.0, -6.0}, {-12.5, 12.5}, {1e-60, 0.0}};
  MEqualizerBandWindow& w = Open(4);
  for (const Case& c : cases) {
    B(4).y = c.gain;
    MOnItemParams<MCaptionButton*> click;
    w.OnInvertGain(click);
    EXPECT_EQ(B(4).y, c.inverted) << c.gain;
    // The comparison above accepts -0.0 as equal to 0.0, so the sign bit is tested separately.
    EXPECT_FALSE(std::signbit(B(4).y) && B(4).y == 0.0) << c.gain;
  }
}

TEST_F(BandWindowTest, ADoubleClickOnATypePicksItAndClosesWithOK) {
  B(5).type = MAudioFilters::Peak;
  MEqualizerBandWindow& w = Open(5);
  w.ShowModeless(nullptr);
  ASSERT_TRUE(w.flags.open);
  MButton& notch = *w.typeButtons[MAudioFilters::Notch];
  // The click before the double click picks the type.
  notch.Click(0, 0);
  // The click's handler runs from the event queue, so the band's type can be checked only after
  // delivery. The double click below closes the window within HandleEvent and needs no delivery.
  Deliver();
  EXPECT_EQ(B(5).type, MAudioFilters::Notch);
  MInputEvent event;
  event.type = kInputLeftDoubleClick;
  EXPECT_TRUE(notch.HandleEvent(event));
  EXPECT_FALSE(w.flags.open);
  EXPECT_EQ(w.modalResult, 1u);
}

TEST_F(BandWindowTest, APastedBandArrivesClampedAndADamagedOneChangesNothing) {
  MEqualizerBandWindow& w = Open(2);
  // Type, count and semitones are out of range on purpose, while gain and order are valid and must
  // arrive unchanged. Unlike building the window, pasting limits semitones to 48 and the count to
  // at most 16.
  Put("<EqBand x=\"3\" y=\"6\" type=\"40\" Order=\"3\" Harmonics.MaxCount=\"1000\" Harmonics.Semitones=\"60\"/>");
  EXPECT_TRUE(w.clipboard.Paste());
  Deliver();
  // The exact replacement for type 40 is left open and just its range is fixed. The range matters
  // because the type indexes typeButtons further down.
  EXPECT_GE(B(2).type, 0);
  EXPECT_LE(B(2).type, MEqualizerBase::kLastBandType);
  EXPECT_LE(B(2).harmonicsMaxCount, 16);
  EXPECT_EQ(B(2).harmonicsSemitones, 48.0);
  EXPECT_EQ(B(2).y, 6.0);
  EXPECT_EQ(B(2).order, 3);
  // The window follows the pasted type.
  EXPECT_EQ(w.typeButtons[B(2).type]->controlType, MControlType::NoBackground);

  // A copy by value, since the band itself is the object that the damaged texts might alter.
  const Band before = B(2);
  for (const char* damaged : {"<EqBand x=\"2\" y=", "\x01\x02garbage", "<SideChainEq x=\"2\" y=\"3\"/>", ""}) {
    Put(damaged);
    // A damaged text may be refused by returning false or by throwing MException; either is
    // accepted. Whichever happens, the band is compared afterwards, once any queued event has been
    // delivered.
    try {
      EXPECT_FALSE(w.clipboard.Paste()) << damaged;
    } catch (const MException&) {
    }
    Deliver();
    EXPECT_EQ(B(2).x, before.x) << damaged;
    EXPECT_EQ(B(2).y, before.y) << damaged;
    EXPECT_EQ(B(2).type, before.type) << damaged;
  }
}

// The windows here are created through the host and found by equalizer and band index. They are
// not held by the fixture's own pointer, so its destructor does not remove them.
TEST_F(BandWindowTest, TheEqualizerOpensOneWindowPerBandAndRefreshesIt) {
  MEqualizerBase::BandWindowHost* host = MEqualizerBase::BandWindowHost::Installed();
  ASSERT_NE(host, nullptr);
  B(0).type = MAudioFilters::Peak;
  host->OpenBandWindow(equalizer, 0);
  MEqualizerBandWindow* opened = FindEqualizerBandWindow(equalizer, 0);
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(opened->flags.open);
  EXPECT_EQ(Text(opened->caption), "Band 1 settings");
  // Closed and asked for again: the same window shows again.
  MEqualizerBandWindow::CloseWithOK(*opened);
  host->OpenBandWindow(equalizer, 0);
  // Closing hides the window without destroying it, so the earlier pointer is still valid and
  // reopening must find the same object.
  EXPECT_EQ(FindEqualizerBandWindow(equalizer, 0), opened);
  EXPECT_TRUE(opened->flags.open);
  // A refresh of its band brings the type buttons up to the band.
  B(0).type = MAudioFilters::HighPass;
  // The type was written straight into the band, and the refresh is what moves the highlight from
  // the Peak button to the HighPass one.
  host->RefreshBandWindow(equalizer, 0);
  EXPECT_EQ(opened->typeButtons[MAudioFilters::HighPass]->controlType, MControlType::NoBackground);
  EXPECT_EQ(opened->typeButtons[MAudioFilters::Peak]->controlType, MControlType::Button);
  host->RefreshBandWindow(equalizer, 3);  // none open: nothing happens
  EXPECT_EQ(FindEqualizerBandWindow(equalizer, 3), nullptr);
  // Bands the equalizer does not have open nothing.
  host->OpenBandWindow(equalizer, 6);
  host->OpenBandWindow(equalizer, -1);
  EXPECT_EQ(FindEqualizerBandWindow(equalizer, 6), nullptr);
  // The windows refer to the equalizer and its bands, so they must go before the fixture destroys
  // it. The pointer in opened is not to be used after this call.
  DestroyEqualizerBandWindows(equalizer);
  EXPECT_EQ(FindEqualizerBandWindow(equalizer, 0), nullptr);
}

}  // namespace
