// The typed wrappers over plain records: scale laws, rounding, bins, texts,
// parsing, defaults, modulation, notification, and the adapter-owned kind.

#include "adapter/MEffectAdapterState.h"
#include "adapter/MWrapperEditorServices.h"
#include "adapter/ParameterMainBase.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPlugin.h"
#include "plugin/MProcessingThreadScope.h"
#include "support/MStringPrinting.h"
#include "values/ValueTexts.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Each test puts a typed wrapper around a plain record and works it as a host would, with values
// in 0..1 and with texts. SetValue turns the value into the record's own number, index or switch,
// and GetValue turns it back. A write that is not silent then goes on to the effect and, if the
// record asks for it, to a recalculation and a queued panel update. Wrappers for adapter-owned
// records tell their event handlers instead of the effect. The last test takes the whole route
// from the plug-in's SetParameter down to the record.
class CountingEffect : public MPlugin {
 public:
  void ParameterChanged(int32_t index) override { changed.push_back(index); }
  std::vector<int32_t> changed;
};

// The input decides the direction: empty input asks for a text, other input is parsed into the
// record and leaves the output empty. Parsing writes to the record it is given, which is why the
// tests check that the wrapper's real record stays unchanged.
void Percent(MString& output, MPluginParameter& record, const MString& input) {
  if (input.IsEmpty()) {
    output = FormatPercents(record.asFloat.value.Load());
    return;
  }
  record.asFloat.value = MString::ToDouble(input) * 0.01;
  output.Clear();
}

const char* const kThree[3] = {"Default", "Tape", "Tape 2"};

class WrapperTest : public ::testing::Test {
 protected:
  // A wrapper of `record` owned by the plug-in, as the factory makes it.
  template <class W>
  W& Wrap(MPluginParameter& record, bool withPanel = true) {
    auto* wrapper = new W();
    wrapper->effect = &effect_;
    wrapper->definition = &record;
    // The wrapper works on the caller's record through this pointer, so a test can change the
    // record afterwards and see the effect through the wrapper.
    wrapper->index = 7;
    // The wrapper gets the address of the panel pointer and not the panel, so a panel set later is
    // found. Null means that nothing is ever refreshed.
    wrapper->panelRef = withPanel ? &panel_ : nullptr;
    wrapper->name = record.name;
    wrapper->fullName = record.GetFullName();
    wrapper->plugin = &plugin_;
    plugin_.RegisterAutomationAdapter(wrapper);
    return *wrapper;
  }
  MPluginParameter Float(double lo, double hi, double def, int32_t scale) {
    MPluginParameter r;
    r.InitFloat("F", "F", MString(), lo, hi, def, MString(), nullptr);
    // Set after InitFloat, which has no argument for the scale.
    r.scale = scale;
    return r;
  }

  MAudioPlugin plugin_;
  CountingEffect effect_;
  MObject* panel_ = nullptr;
};

TEST_F(WrapperTest, FloatScaleLawsRoundTrip) {
  struct Case {
    int32_t scale;
    double v;
    double stored;
  };
  // The scale acts on the way in: 0.5 is stored as 0.5, as its square 0.25 or as its fourth power
  // 0.0625. Reading takes the matching root, so the host sees 0.5 again.
  for (const Case& c : {Case{MPluginParameter::ScaleLinear, 0.5, 0.5}, Case{MPluginParameter::ScaleSquare, 0.5, 0.25},
                        Case{MPluginParameter::ScaleFourthPower, 0.5, 0.0625}}) {
    MPluginParameter r = Float(0.0, 1.0, 0.0, c.scale);
    auto& w = Wrap<ParameterFloatT<ParameterBase>>(r);
    w.SetValue(0, c.v, false);
    EXPECT_DOUBLE_EQ(r.asFloat.value.Load(), c.stored);
    EXPECT_NEAR(w.GetValue(0), c.v, 1e-12);
    EXPECT_EQ(w.GetType(0), 1);
  }
}

// The default is 0.08 of the span, so the host sees its root, about 0.283. Squaring that and
// multiplying by 0.01 gives 0.0008 again; without the root, a reset to the default would store
// another value.
TEST_F(WrapperTest, SquaredDefaultStoresTheDefaultAgain) {
  MPluginParameter r = Float(0.0, 0.01, 0.0008, MPluginParameter::ScaleSquare);
  auto& w = Wrap<ParameterFloatT<ParameterBase>>(r);
  EXPECT_NEAR(w.GetDefaultValue(0), std::sqrt(0.08), 1e-15);
  w.SetValue(0, w.GetDefaultValue(0), false);
  EXPECT_NEAR(r.asFloat.value.Load(), 0.0008, 1e-18);
}

TEST_F(WrapperTest, IntegerRoundsHalvesUpAndEnumSplitsEqualBins) {
  MPluginParameter i;
  i.type = MPluginParameter::TypeInteger;
  i.asInteger.maximum = 10;
  auto& iw = Wrap<ParameterIntT<ParameterBase>>(i);
  // 0.44 * 10 = 4.4 rounds to 4, while 0.45 * 10 = 4.5 is a half and goes up to 5.
  iw.SetValue(0, 0.44, false);
  EXPECT_EQ(i.asInteger.value.Load(), 4);
  iw.SetValue(0, 0.45, false);
  EXPECT_EQ(i.asInteger.value.Load(), 5);
  EXPECT_EQ(iw.GetValueText(0), MString("5"));
  // A signed format's text reads back as its number.
  i.asInteger.minimum = -10;
  i.format = "{+0}";
  // The span is now 20, so 0.85 gives -10 + 17 = 7. Backwards, -3 lies 7 above the minimum, and 7
  // / 20 = 0.35.
  iw.SetValue(0, 0.85, false);
  EXPECT_EQ(iw.GetValueText(0), MString("+7"));
  EXPECT_DOUBLE_EQ(iw.ParseValueText(0, "+7"), 0.85);
  EXPECT_DOUBLE_EQ(iw.ParseValueText(0, "-3"), 0.35);

  MPluginParameter e;
  e.InitEnum("E", "E", MString(), kThree, 3, 1, nullptr);
  auto& ew = Wrap<ParameterEnumT<ParameterBase>>(e);
  struct Case {
    double v;
    int32_t index;
    double back;
  };
  // The value times three, cut to a whole number, picks the entry: 0.99 gives 0 and 1.02 gives 1.
  // 1.0 would give 3 and is held at the last entry, and -3 at the first. Reading divides the index
  // by 2, so the three entries sit at 0, 0.5 and 1.
  for (const Case& c : {Case{0.33, 0, 0.0}, Case{0.34, 1, 0.5}, Case{1.0, 2, 1.0}, Case{-3.0, 0, 0.0}}) {
    ew.SetValue(0, c.v, false);
    EXPECT_EQ(e.asEnum.index.Load(), c.index) << c.v;
    EXPECT_DOUBLE_EQ(ew.GetValue(0), c.back);
  }
  EXPECT_DOUBLE_EQ(ew.GetDefaultValue(0), 0.5);
  EXPECT_EQ(ew.GetValueTextFrom01(0, 0.9), MString("Tape 2"));
  // Case does not matter, but the whole text must match: "Tap" is only the start of an entry and
  // gives 0.
  EXPECT_DOUBLE_EQ(ew.ParseValueText(0, "tApE"), 0.5);
  EXPECT_DOUBLE_EQ(ew.ParseValueText(0, "Tap"), 0.0);
}

TEST_F(WrapperTest, BoolAndGroupSwitchAtOneHalf) {
  MPluginParameter b;
  b.type = MPluginParameter::TypeBool;
  b.asBool.defaultState = 1;
  auto& bw = Wrap<ParameterBoolT<ParameterBase>>(b);
  EXPECT_EQ(bw.GetValueTextFrom01(0, 0.3), MString("Off"));
  bw.SetValue(0, 0.3, false);
  EXPECT_EQ(b.asBool.state.Load(), 0);
  bw.SetValue(0, 0.5, false);
  EXPECT_EQ(bw.GetValueText(0), MString("On"));
  // A default of on is reported as 0.5, the lowest value that switches on, although a switch that
  // is on reads as 1.
  EXPECT_DOUBLE_EQ(bw.GetDefaultValue(0), 0.5);

  // A group keeps its state in this outside flag, so the flag must live as long as the record is
  // used.
  std::atomic<bool> on{false};
  MPluginParameter g;
  g.InitGroup("Synchronization", MString(), false, "sync", &on);
  auto& gw = Wrap<ParameterGroupT<ParameterBase>>(g);
  EXPECT_EQ(gw.GetType(0), 4);
  gw.SetValue(0, 0.7, false);
  EXPECT_TRUE(on.load());
  EXPECT_DOUBLE_EQ(gw.GetValue(0), 1.0);
  EXPECT_DOUBLE_EQ(gw.GetDefaultValue(0), 0.5);

  // The shown texts read back as the switch they show.
  for (MAudioPlugin::AutomationAdapter* w :
       {static_cast<MAudioPlugin::AutomationAdapter*>(&bw), static_cast<MAudioPlugin::AutomationAdapter*>(&gw)}) {
    EXPECT_DOUBLE_EQ(w->ParseValueText(0, "On"), 1.0);
    EXPECT_DOUBLE_EQ(w->ParseValueText(0, "off"), 0.0);
    EXPECT_DOUBLE_EQ(w->ParseValueText(0, "1"), 1.0);
  }
}

TEST_F(WrapperTest, TextsWithConverterOrFormatLeaveTheRecordAlone) {
  MPluginParameter r = Float(0.0, 1.0, 0.2, MPluginParameter::ScaleLinear);
  r.converter = &Percent;
  auto& w = Wrap<ParameterFloatT<ParameterBase>>(r);
  EXPECT_EQ(w.GetValueText(0), MString("20.0%"));
  EXPECT_EQ(w.GetValueTextFrom01(0, 0.5), MString("50.0%"));
  // The converter stores 0.75 in the record it receives, yet r must still hold 0.2 afterwards.
  EXPECT_DOUBLE_EQ(w.ParseValueText(0, "75"), 0.75);
  EXPECT_DOUBLE_EQ(r.asFloat.value.Load(), 0.2);

  MPluginParameter plain = Float(0.0, 2.0, 1.0, MPluginParameter::ScaleLinear);
  auto& pw = Wrap<ParameterFloatT<ParameterBase>>(plain);
  EXPECT_EQ(pw.GetValueText(0), MString("1.000000"));
  EXPECT_DOUBLE_EQ(pw.ParseValueText(0, "3"), 1.5);  // not clamped
  // The format is changed after the wrapper was made and takes effect at once, so it is read for
  // each text.
  plain.format = "{0.1} x";
  EXPECT_EQ(pw.GetValueText(0), MString("1.0 x"));
}

// Inside the process call (on a thread of its own here: the mark outlives
// the call) and while modulated, writes such as the ramp's steps go to the
// modulated value, which the effect uses; another thread's write lands in
// the value, where the ramp finds it, instead of being overwritten by the
// ramp's next step.
template <class F>
void InsideTheProcessCall(F&& f) {
  std::thread([&] {
    // The scope has to be created inside the new thread, because the mark applies to the thread
    // that makes it. The join lets the caller read the results right away and keeps the captured
    // references valid.
    MProcessingThreadScope scope;
    f();
  }).join();
}

TEST_F(WrapperTest, ModulatedWritesOfTheProcessCallGoToTheModulatedValueOthersToTheValue) {
  MPluginParameter f = Float(0.0, 1.0, 0.3, MPluginParameter::ScaleLinear);
  auto& w = Wrap<ParameterFloatT<ParameterBase>>(f);
  w.SetModulated(0, true);
  // Switching modulation on starts the modulated value at the plain one, so the effect does not
  // jump before the first modulated write.
  EXPECT_DOUBLE_EQ(f.asFloat.modulatedValue.Load(), 0.3);
  InsideTheProcessCall([&] { w.SetValue(0, 0.5, true); });
  EXPECT_DOUBLE_EQ(f.GetEffectiveFloat(), 0.5);
  EXPECT_DOUBLE_EQ(w.GetValue(0), 0.3);
  // This write comes from the test's own thread, outside the process call. It changes what the
  // host reads while the effect goes on with 0.5.
  w.SetValue(0, 0.9, false);
  EXPECT_DOUBLE_EQ(f.asFloat.value.Load(), 0.9);
  EXPECT_DOUBLE_EQ(f.GetEffectiveFloat(), 0.5);
  EXPECT_DOUBLE_EQ(w.GetValue(0), 0.9);
  // When modulation ends, the effect returns to the plain value. That is 0.9, the value written in
  // the meantime, and not the 0.3 from the start.
  w.SetModulated(0, false);
  EXPECT_FALSE(f.IsModulated());
  EXPECT_DOUBLE_EQ(f.GetEffectiveFloat(), 0.9);

  MPluginParameter n;
  n.type = MPluginParameter::TypeInteger;
  n.asInteger.maximum = 10;
  n.asInteger.value = 3;
  auto& wi = Wrap<ParameterIntT<ParameterBase>>(n);
  wi.SetModulated(0, true);
  // The same split for whole numbers: 0.5 * 10 = 5 goes to the modulated value, and 0.8 * 10 = 8
  // later goes to the plain one.
  InsideTheProcessCall([&] { wi.SetValue(0, 0.5, true); });
  EXPECT_EQ(n.asInteger.modulatedValue.Load(), 5);
  EXPECT_EQ(n.asInteger.value.Load(), 3);
  wi.SetValue(0, 0.8, false);
  EXPECT_EQ(n.asInteger.value.Load(), 8);
  EXPECT_EQ(n.asInteger.modulatedValue.Load(), 5);
}

TEST_F(WrapperTest, NotificationUnlessSilent) {
  MPluginParameter r = Float(0.0, 1.0, 0.3, MPluginParameter::ScaleLinear);
  auto& w = Wrap<ParameterFloatT<ParameterBase>>(r);
  // A silent write still changes the record but skips all three kinds of notice: the effect, the
  // recalculation and the queued update.
  w.SetValue(0, 0.4, true);
  EXPECT_TRUE(effect_.changed.empty());
  EXPECT_FALSE(effect_.info.TakeRecalculation());
  EXPECT_EQ(plugin_.GetPendingUpdateCount(), 0);

  w.SetValue(0, 0.5, false);
  // 7 is the index that Wrap gave the wrapper, not the local index 0 of the call.
  EXPECT_EQ(effect_.changed, std::vector<int32_t>{7});
  EXPECT_TRUE(effect_.info.TakeRecalculation());
  EXPECT_EQ(plugin_.GetPendingUpdateCount(), 1);

  // A record that does not recalculate only tells the effect.
  r.flags.Clear(MPluginParameter::FlagRecalculateOnChange);
  w.SetValue(0, 0.6, false);
  // The earlier request was used up when it was taken above, so a true here could come only from
  // the write just made.
  EXPECT_FALSE(effect_.info.TakeRecalculation());
  // Without a panel nothing is refreshed; NotifyValueChanged is harmless.
  w.NotifyValueChanged();
}

// NaN and infinity must be caught before the conversion to a whole number, which C++ leaves
// undefined for them. The ignored write also tells the effect nothing.
TEST_F(WrapperTest, ValuesThatAreNotNumbersAreIgnored) {
  MPluginParameter r = Float(0.0, 1.0, 0.3, MPluginParameter::ScaleLinear);
  auto& w = Wrap<ParameterFloatT<ParameterBase>>(r);
  MPluginParameter i;
  i.type = MPluginParameter::TypeInteger;
  i.asInteger.maximum = 10;
  auto& iw = Wrap<ParameterIntT<ParameterBase>>(i);
  w.SetValue(0, std::nan(""), false);
  iw.SetValue(0, INFINITY, false);
  EXPECT_DOUBLE_EQ(r.asFloat.value.Load(), 0.3);
  EXPECT_EQ(i.asInteger.value.Load(), 0);
  EXPECT_TRUE(effect_.changed.empty());
}

// With equal limits the conversion to 0..1 would divide by zero. An enum with one entry has the
// same problem, since its index is divided by the count less one.
TEST_F(WrapperTest, ZeroSpansNormaliseToZero) {
  MPluginParameter r = Float(2.0, 2.0, 2.0, MPluginParameter::ScaleSquare);
  auto& w = Wrap<ParameterFloatT<ParameterBase>>(r);
  EXPECT_EQ(w.GetValue(0), 0.0);
  EXPECT_EQ(w.GetDefaultValue(0), 0.0);
  EXPECT_EQ(w.ParseValueText(0, "5"), 0.0);
  MPluginParameter e;
  // A count of 1 uses only the first name of the table, so any value has to select index 0.
  e.InitEnum("E", "E", MString(), kThree, 1, 0, nullptr);
  auto& ew = Wrap<ParameterEnumT<ParameterBase>>(e);
  EXPECT_EQ(ew.GetValue(0), 0.0);
  ew.SetValue(0, 1.0, false);
  EXPECT_EQ(e.asEnum.index.Load(), 0);
}

TEST_F(WrapperTest, RandomizeHonoursTheRecordsFlag) {
  MPluginParameter r = Float(0.0, 1.0, 0.3, MPluginParameter::ScaleLinear);
  r.flags.Clear(MPluginParameter::FlagRandomizable);
  auto& w = Wrap<ParameterFloatT<ParameterBase>>(r);
  EXPECT_FALSE(w.IsRandomizable());
  // The flag is checked inside Randomize too, so a caller that did not ask IsRandomizable first
  // still changes nothing.
  w.Randomize(1.0);
  EXPECT_DOUBLE_EQ(r.asFloat.value.Load(), 0.3);
}

TEST_F(WrapperTest, IdentifierJoinsFullNameAndGroup) {
  MPluginParameter r = Float(0.0, 1.0, 0.3, MPluginParameter::ScaleLinear);
  auto& w = Wrap<ParameterFloatT<ParameterBase>>(r);
  w.groupName = "Main parameters";
  EXPECT_EQ(w.GetID(0), MString("Main parameters"));
  r.namePrefix = "Left";
  // The wrapper holds its own copy of the full name, so a prefix given to the record later must be
  // copied again.
  w.fullName = r.GetFullName();
  EXPECT_EQ(w.GetID(0), MString("Left - Main parameters"));
  // The separator appears only between two parts that are both filled.
  w.groupName.Clear();
  EXPECT_EQ(w.GetID(0), MString("Left"));
}

// --- adapter-owned records ----------------------------------------------------

class Listener : public MEventTarget, public MCustomParameterOwner {
 public:
  // The sender is kept so that a test can check who sent the notice, not just that one came.
  void OnChange(MOnNotifyParams& params) { sources.push_back(params.source); }
  void CustomParameterChanged(MCustomParameterRecord& record) override { owned.push_back(&record); }
  std::vector<MObject*> sources;
  std::vector<MCustomParameterRecord*> owned;
};

class TrackedObject : public MObject {
 public:
  // The flag is held by reference and written again in the destructor, so it must outlive the
  // object.
  explicit TrackedObject(bool& alive) : alive_(alive) { alive_ = true; }
  ~TrackedObject() override { alive_ = false; }

 private:
  bool& alive_;
};

TEST_F(WrapperTest, CustomWrapperCallsBackEvenWhenSilentAndQueuesOnlyWithHandlers) {
  MPluginParameter r = Float(0.0, 1.0, 0.3, MPluginParameter::ScaleLinear);
  // The tag differs from the order passed below, which shows that this factory takes the order
  // from its argument; CreateFor uses the tag.
  r.hostTag = 900;
  ParameterMainBase* made = CreateCustomParameterWrapper(plugin_, r, "MIDI controllers", 42);
  auto* w = dynamic_cast<ParameterFloatT<ParameterBaseCustom>*>(made);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(r.wrapper, w);
  EXPECT_EQ(w->order, 42);
  EXPECT_EQ(w->blockPrefix, MString("MIDI controllers"));
  EXPECT_TRUE(w->IsRandomizable());

  Listener listener;
  w->changeCallbacks.AddHandler(&listener, &Listener::OnChange);
  // The direct callbacks run for both writes, silent or not. The queued change event needs a write
  // that is not silent and at least one handler.
  w->SetValue(0, 0.5, true);
  w->SetValue(0, 0.6, false);
  EXPECT_EQ(listener.sources.size(), 2u);
  EXPECT_EQ(listener.sources[0], w);
  EXPECT_DOUBLE_EQ(r.asFloat.value.Load(), 0.6);
  EXPECT_EQ(plugin_.GetPendingUpdateCount(), 0);  // no change-event handler
  w->changeEvent.AddHandler(&listener, &Listener::OnChange);
  w->SetValue(0, 0.7, true);
  EXPECT_EQ(plugin_.GetPendingUpdateCount(), 0);
  w->SetValue(0, 0.8, false);
  EXPECT_EQ(plugin_.GetPendingUpdateCount(), 1);
  EXPECT_TRUE(effect_.changed.empty());
  // The listener is local while the wrapper stays with the plug-in, so both handlers are removed
  // before the listener is gone.
  w->changeEvent.RemoveHandler(&listener);
  w->changeCallbacks.RemoveHandler(&listener);

  // A record that already has a wrapper can be given another one, but a group record gets none.
  EXPECT_EQ(CreateCustomParameterWrapper(plugin_, r, MString(), 0) != nullptr, true);
  MPluginParameter group;
  group.type = MPluginParameter::TypeGroup;
  EXPECT_EQ(CreateCustomParameterWrapper(plugin_, group, MString(), 0), nullptr);
}

TEST_F(WrapperTest, CreateForIsNeverRandomisedAndTellsTheOwner) {
  MEffectAdapterState state(plugin_);
  Listener owner;
  MCustomParameterRecord object;
  object.record.InitFloat("Rate", "Rate", MString(), 0.0, 1.0, 0.5, MString(), nullptr);
  object.record.hostTag = 12;
  object.owner = &owner;
  auto* w = ParameterFloatT<ParameterBaseCustom>::CreateFor(object, state);
  EXPECT_EQ(object.wrapper, w);
  EXPECT_EQ(w->order, 12);
  EXPECT_FALSE(w->IsRandomizable());
  // The record itself is left at its initial flags, so it is the wrapper made by CreateFor that
  // refuses.
  w->Randomize(1.0);
  EXPECT_DOUBLE_EQ(object.record.asFloat.value.Load(), 0.5);

  MOnNotifyParams params;
  params.source = w;
  // The test adds no handler of its own. CreateFor must have connected the event so that it
  // reaches the owner together with the right record object.
  w->changeEvent.Fire(params);
  ASSERT_EQ(owner.owned.size(), 1u);
  EXPECT_EQ(owner.owned[0], &object);
  plugin_.ClearAutomationAdapters();  // before the state goes
}

TEST_F(WrapperTest, CustomWrapperDeletesOnlyAnOwnedUserObject) {
  bool ownedAlive = false;
  bool borrowedAlive = false;
  TrackedObject borrowed(borrowedAlive);
  auto* a = new ParameterBoolT<ParameterBaseCustom>();
  a->userObject.SetOwned(new TrackedObject(ownedAlive));
  auto* b = new ParameterBoolT<ParameterBaseCustom>();
  // The borrowed object lives on the stack, so deleting it through the wrapper would be an error.
  b->userObject.SetBorrowed(&borrowed);
  EXPECT_TRUE(ownedAlive);
  // These wrappers were never registered with the plug-in, so the test has to delete them itself.
  delete a;
  delete b;
  EXPECT_FALSE(ownedAlive);
  EXPECT_TRUE(borrowedAlive);
}

// Records the panel refreshes the wrappers ask for.
class PanelServices : public MWrapperEditorServices {
 public:
  void UpdateParameterControl(MObject* panel, int32_t index) override { controls.emplace_back(panel, index); }
  void UpdatePanel(MObject*) override { ++layouts; }
  void RefreshEditor(MObject*) override {}
  void UpdateEditorView(MObject*, View) override {}
  void InvalidateWholeControl(MObject*) override {}
  NotifyEvent* GetEditorEvent(MObject*, EditorEvent) override { return nullptr; }
  ItemEventType* GetItemEvent(MObject*, ItemEvent) override { return nullptr; }
  NotifyEvent* GetEnvelopeGraphEvent(void*) override { return nullptr; }
  void NotifyEnvelopeGraphChanged(void*) override {}
  std::vector<std::pair<MObject*, int32_t>> controls;
  int layouts = 0;
};

TEST_F(WrapperTest, PanelRefreshFollowsThePanelPointer) {
  PanelServices services;
  // The services are installed through a global pointer. It is set back to null at the end,
  // because the object it points to is local.
  MWrapperEditorServices::Installed() = &services;
  MPluginParameter r = Float(0.0, 1.0, 0.3, MPluginParameter::ScaleLinear);
  auto& w = Wrap<ParameterFloatT<ParameterBase>>(r);
  std::atomic<bool> on{false};
  MPluginParameter g;
  g.InitGroup("G", MString(), false, "g", &on);
  auto& gw = Wrap<ParameterGroupT<ParameterBase>>(g);
  w.NotifyValueChanged();
  gw.NotifyValueChanged();
  EXPECT_TRUE(services.controls.empty());
  EXPECT_EQ(services.layouts, 0);
  // The panel made later is found through the adapter's pointer.
  panel_ = reinterpret_cast<MObject*>(0x200);
  w.NotifyValueChanged();
  gw.NotifyValueChanged();
  // The float wrapper refreshes its own control by index, while the group asks for a new layout of
  // the panel instead.
  ASSERT_EQ(services.controls.size(), 1u);
  EXPECT_EQ(services.controls[0].first, panel_);
  EXPECT_EQ(services.controls[0].second, 7);
  EXPECT_EQ(services.layouts, 1);
  MWrapperEditorServices::Installed() = nullptr;
}

TEST(RoutingTest, HostValuesAreLimitedToTheUnitRange) {
  MAudioPlugin plugin;
  CountingEffect effect;
  MPluginParameter r;
  r.InitFloat("F", "F", MString(), 0.0, 10.0, 0.0, MString(), nullptr);
  auto* w = new ParameterFloatT<ParameterBase>();
  w->effect = &effect;
  w->definition = &r;
  w->plugin = &plugin;
  plugin.RegisterAutomationAdapter(w);
  plugin.IndexAutomationAdapters();
  // 1.7 is limited to 1 before the wrapper sees it, so the record gets its maximum of 10 and not
  // 17. The second call has the same limit at the lower end, where -0.2 becomes 0.
  plugin.SetParameter(0, 1.7, false);
  EXPECT_DOUBLE_EQ(r.asFloat.value.Load(), 10.0);
  plugin.SetParameterIfChanged(0, -0.2, false);
  EXPECT_DOUBLE_EQ(r.asFloat.value.Load(), 0.0);
}

}  // namespace
