/*
 * Drives the multiband adapter through documents built from inline XML text and checks the state
 * that a load, a save or a randomise leaves behind. Text goes through Parse into an element, Load
 * or Save wraps that element in a store context, and both end in the same StoreSettings call, so
 * reading and writing are tested as one path. Further tests look at the locks held during a save,
 * latency and tail, parameter linking and the modulation that randomising sets up. The fixture
 * creates the module instance before a test makes an adapter and deletes it afterwards.
 * Randomising tests seed MRandom first, which makes their draws repeatable.
 */
#include "effect/OndrelAudioEffectPlugin.h"
#include "foundation/threads/MRandom.h"
#include "multiband/MAudioEffectPluginToAudioPluginMultiBandAdapter.h"
#include "plugin/MTryLockGuard.h"
#include "streams/MMemoryStream.h"
#include "streams/module/MModuleInstance.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"
#include "support/TempHome.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using MultiBandAdapter = MAudioEffectPluginToAudioPluginMultiBandAdapter;
using vellisant::test::ToUtf8;

const int32_t kEditorSize[2] = {650, 0};

// Gives the tests the band effect slots, to put effects with other
// latencies and tails in.
class TestAdapter : public MultiBandAdapter {
 public:
  using MultiBandAdapter::bandEffects_;
};

// Stands in for a band effect whose latency and tail a test sets as plain fields. Process leaves
// the buffers alone, so it suits tests of bookkeeping and not of sound. A tail of -1 means one
// that never ends.
class FixedEffect : public MAudioEffectPlugin {
 public:
  int32_t GetLatency() override { return latency; }
  int32_t GetTailSize() override { return tail; }
  void Process(const MPluginProcessingInfo*, float* const*, float* const*, int32_t) override {}
  int32_t latency = 0;
  int32_t tail = 0;
};

// A failed load is reported with its text but does not stop the test, since EXPECT_TRUE is not
// fatal: the caller still gets a non-null element, whose content then is whatever the load left in
// it.
std::unique_ptr<MXMLItem> Parse(const std::string& text) {
  auto root = std::make_unique<MXMLItem>(MString("settings"));
  MMemoryStream stream;
  stream.Write(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
  // Writing leaves the position at the end of the data, so without going back to the start the
  // load would find nothing to read.
  stream.Seek(0, MStream::kFromBeginning);
  EXPECT_TRUE(root->Load(stream)) << text;
  return root;
}

// The attributes of an element as "name=value" lines, in the writer's order.
std::vector<std::string> Attributes(const MXMLItem& item) {
  // The order is kept, so comparing two of these lists fails on keys written in another order as
  // well as on values that differ.
  std::vector<std::string> all;
  for (int32_t i = 0; i < item.GetAttributeCount(); ++i)
    all.push_back(ToUtf8(item.GetAttributeAt(i).name) + "=" + ToUtf8(item.GetAttributeAt(i).value));
  return all;
}

// Being a set, the result tells which names occur but hides their order and how often each occurs.
// Case is kept: "Band0" and "band0" stay two names.
std::set<std::string> ChildNames(const MXMLItem& item) {
  std::set<std::string> names;
  for (int32_t i = 0; i < item.GetSubItemCount(); ++i) names.insert(ToUtf8(item.GetSubItemAt(i)->GetName()));
  return names;
}

class MultiBandSettingsTest : public vellisant::test::TempHome {
 protected:
  // The temporary home comes first and the module instance second; TearDown undoes them in the
  // reverse order, so the instance never outlives the home it was created in.
  void SetUp() override {
    TempHome::SetUp();
    MCreateModuleInstance();
    ASSERT_NE(GetModuleInstance(), nullptr);
    GetModuleInstance()->SetName("Vellisant");
  }
  void TearDown() override {
    DeleteModuleInstance();
    TempHome::TearDown();
  }
  // Gives a separate adapter per call, which lets a test load a save into one that has not seen
  // the first one's state.
  static std::unique_ptr<TestAdapter> Make() {
    auto adapter = std::make_unique<TestAdapter>();
    adapter->Initialize("Vellisant", "Quorvane", &OndrelAudioEffectPluginInterface, kEditorSize);
    return adapter;
  }
  // Mode 0 makes StoreSettings read. The document is not const because a load may change it: band
  // elements that the band count calls for but the text lacks are present in it afterwards.
  static void Load(MultiBandAdapter& adapter, MXMLItem& document) {
    MXMLStoreContext context(0, &document);
    adapter.StoreSettings(context);
  }
  // Mode 1 makes the same StoreSettings write, here into an empty element that the caller then
  // owns.
  static std::unique_ptr<MXMLItem> Save(MultiBandAdapter& adapter) {
    auto document = std::make_unique<MXMLItem>(MString("settings"));
    MXMLStoreContext context(1, document.get());
    adapter.StoreSettings(context);
    return document;
  }
  // Counts from zero, and n bands have n - 1 limits: limit 0 divides the first two bands, and
  // three bands use limits 0 and 1.
  static double Limit(MultiBandAdapter& adapter, int32_t i) {
    return adapter.GetBands().limits[i].asFloat.value.Load();
  }
};

}  // namespace

// Limits, gains and pans follow the band count, with one limit fewer than bands. The flags do not:
// see the loop over six below.
TEST_F(MultiBandSettingsTest, AThreeBandSaveWritesTheKeysOfItsBandsOnly) {
  auto adapter = Make();
  adapter->GetBands().CreateDefaultBands(3, true);
  const auto document = Save(*adapter);
  EXPECT_EQ(document->GetAttributeOrDefault("BandCount", ""), MString("3"));
  EXPECT_EQ(document->GetAttributeOrDefault("CrossoverMode", ""), MString("24dB/oct"));
  for (const char* key : {"Limit0", "Limit1", "Gain0", "Gain1", "Gain2", "Pan0", "Pan1", "Pan2", "LinearPhaseCrossover",
                          "LinearPhaseCrossoverFixedQ", "DryWetAffectsInputGain", "Link"})
    EXPECT_TRUE(document->HasAttribute(key)) << key;
  // Mutes and bypasses are written for all six possible bands, although this layout has three.
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_TRUE(document->HasAttribute(MString("Mute") + IntegerToString(i))) << i;
    EXPECT_TRUE(document->HasAttribute(MString("Bypass") + IntegerToString(i))) << i;
  }
  // At their neutral values the optional keys are left out.
  for (const char* key : {"Limit2", "Gain3", "Pan3", "DryWet", "InputGain", "OutputGain", "EditBandPanorama", "DryWet0",
                          "DryWet100", "DryWetAffectsInputPan"})
    EXPECT_FALSE(document->HasAttribute(key)) << key;
  const std::set<std::string> children = ChildNames(*document);
  for (const char* band : {"band0", "band1", "band2"}) EXPECT_TRUE(children.count(band)) << band;
  EXPECT_FALSE(children.count("band3"));
  // The standard settings follow on the same element.
  EXPECT_TRUE(children.count("LFOs"));
  EXPECT_TRUE(document->HasAttribute("SynchronizePhase"));
}

// Each fixture document is loaded, checked, then saved and the save loaded
// into a fresh plug-in and saved again: the two saves must agree.
TEST_F(MultiBandSettingsTest, FixtureDocumentsLoadAsDocumentedAndRoundTrip) {
  // The check gets the document as well as the adapter because it runs after the load, which may
  // have added elements to the document.
  struct Fixture {
    const char* name;
    std::string text;
    std::function<void(MultiBandAdapter&, MXMLItem&)> check;
  };
  const std::string bands2 = "<band0/><band1/>";
  // BandCount counts for something only if a child named exactly band0 exists: "4" without one
  // gives a single band, while "4" with band0 and band1 gives four. The number is then kept within
  // 1 to 6, so 99 becomes 6 and -3 becomes 1, and text that is no number also gives 1.
  const std::vector<Fixture> fixtures = {
      {"slope name in capitals", "<settings CrossoverMode=\"96DB/OCT\" BandCount=\"2\">" + bands2 + "</settings>",
       [](MultiBandAdapter& a, MXMLItem&) { EXPECT_EQ(a.GetBands().crossoverMode, 4); }},
      {"empty slope name", "<settings CrossoverMode=\"\" BandCount=\"2\">" + bands2 + "</settings>",
       [](MultiBandAdapter& a, MXMLItem&) { EXPECT_EQ(a.GetBands().crossoverMode, 0); }},
      {"no slope, no options, no mix values", "<settings BandCount=\"2\">" + bands2 + "</settings>",
       [](MultiBandAdapter& a, MXMLItem&) {
         MMultiBandBands& b = a.GetBands();
         // None of these keys is in the document, so the values are the defaults for absent keys.
         // They are not all zero: the pan option is on and the mix is fully wet at 1.0. An absent
         // slope gives mode 1, whereas a slope that is present but empty gives mode 0.
         EXPECT_EQ(b.crossoverMode, 1);
         EXPECT_EQ(b.dryWetAffectsInputGain, 0);
         EXPECT_EQ(b.dryWetAffectsInputPan, 1);
         EXPECT_EQ(b.dryWet.asFloat.value.Load(), 1.0);
         EXPECT_EQ(b.inputGain.asFloat.value.Load(), 0.0);
         EXPECT_EQ(b.outputGain.asFloat.value.Load(), 0.0);
         EXPECT_EQ(b.editBandPanorama, 0);
       }},
      {"pan option off, mix values set",
       "<settings BandCount=\"2\" DryWetAffectsInputPan=\"0\" DryWetAffectsInputGain=\"1\" DryWet=\"0.25\" "
       "InputGain=\"-6.5\" OutputGain=\"3\" EditBandPanorama=\"1\" DryWet100=\"1\">" +
           bands2 + "</settings>",
       [](MultiBandAdapter& a, MXMLItem&) {
         MMultiBandBands& b = a.GetBands();
         EXPECT_EQ(b.dryWetAffectsInputPan, 0);
         EXPECT_EQ(b.dryWetAffectsInputGain, 1);
         EXPECT_EQ(b.dryWet.asFloat.value.Load(), 0.25);
         EXPECT_EQ(b.dryWet.asFloat.previousValue.Load(), 0.25);  // no ramp from the old value
         EXPECT_EQ(b.inputGain.asFloat.value.Load(), -6.5);
         EXPECT_EQ(b.outputGain.asFloat.value.Load(), 3.0);
         EXPECT_EQ(b.editBandPanorama, 1);
         EXPECT_EQ(b.dryWet100, 1);
       }},
      {"single-band document", "<settings BandCount=\"4\" Gain0=\"5\"/>",
       [](MultiBandAdapter& a, MXMLItem&) { EXPECT_EQ(a.GetBands().GetBandCount(), 1); }},
      {"a child named Band0 is not band0", "<settings BandCount=\"3\"><Band0/></settings>",
       [](MultiBandAdapter& a, MXMLItem&) { EXPECT_EQ(a.GetBands().GetBandCount(), 1); }},
      {"fewer band elements than bands", "<settings BandCount=\"4\">" + bands2 + "</settings>",
       [](MultiBandAdapter& a, MXMLItem& document) {
         // Two elements do not lower the count of four. The load adds band2 and band3 to the
         // document it reads from, which is why the check looks at the document too.
         EXPECT_EQ(a.GetBands().GetBandCount(), 4);
         const std::set<std::string> children = ChildNames(document);
         EXPECT_TRUE(children.count("band2") && children.count("band3"));
       }},
      {"a mute child element wins over the attribute",
       "<settings BandCount=\"3\" Mute2=\"0\"><Mute2 value=\"1\"/><band0/><band1/><band2/></settings>",
       [](MultiBandAdapter& a, MXMLItem&) { EXPECT_EQ(a.GetBands().mute[2], 1); }},
      {"mutes give the solo flags",
       "<settings BandCount=\"3\" Mute0=\"1\" Mute2=\"1\"><band0/><band1/><band2/></settings>",
       [](MultiBandAdapter& a, MXMLItem&) {
         // Solo flags have no key in this text; they are worked out from the mutes. With bands 0
         // and 2 of three muted, the one band still heard, band 1, counts as soloed.
         EXPECT_EQ(a.GetBands().solo[0], 0);
         EXPECT_EQ(a.GetBands().solo[1], 1);
         EXPECT_EQ(a.GetBands().solo[2], 0);
       }},
      {"no mutes, no solo", "<settings BandCount=\"3\"><band0/><band1/><band2/></settings>",
       [](MultiBandAdapter& a, MXMLItem&) {
         // With nothing muted no band stands out, so no solo flag may be set, not even for the
         // slots above the band count.
         for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(a.GetBands().solo[i], 0) << i;
       }},
      {"band count above six", "<settings BandCount=\"99\" Limit4=\"3\" Gain5=\"2\"><band0/></settings>",
       [](MultiBandAdapter& a, MXMLItem& document) {
         // 99 is cut to 6, which makes index 5 the last valid band: Gain5 is still read, band5 is
         // added to the document and band6 is not.
         EXPECT_EQ(a.GetBands().GetBandCount(), 6);
         EXPECT_EQ(a.GetBands().gains[5].asFloat.value.Load(), 2.0);
         EXPECT_TRUE(ChildNames(document).count("band5"));
         EXPECT_FALSE(ChildNames(document).count("band6"));
       }},
      {"band count below one", "<settings BandCount=\"-3\"><band0/></settings>",
       [](MultiBandAdapter& a, MXMLItem&) { EXPECT_EQ(a.GetBands().GetBandCount(), 1); }},
      {"band count no number", "<settings BandCount=\"many\"><band0/></settings>",
       [](MultiBandAdapter& a, MXMLItem&) { EXPECT_EQ(a.GetBands().GetBandCount(), 1); }},
      {"limits and gains outside their ranges",
       "<settings BandCount=\"3\" Limit0=\"1e9\" Limit1=\"nan\" Gain0=\"-100\" Pan1=\"7\"><band0/><band1/><band2/>"
       "</settings>",
       [](MultiBandAdapter& a, MXMLItem&) {
         // Values out of range move to the nearest end: 1e9 to kMaxLimit, a gain of -100 to -24
         // and a pan of 7 to 1. For a limit of "nan" no nearest end exists, so the check asks just
         // for a finite number.
         MMultiBandBands& b = a.GetBands();
         EXPECT_EQ(Limit(a, 0), MMultiBandBands::kMaxLimit);
         EXPECT_TRUE(std::isfinite(Limit(a, 1)));
         EXPECT_EQ(b.gains[0].asFloat.value.Load(), -24.0);
         EXPECT_EQ(b.pans[1].asFloat.value.Load(), 1.0);
       }},
      {"linear phase and its fixed Q",
       "<settings BandCount=\"2\" LinearPhaseCrossover=\"1\" LinearPhaseCrossoverFixedQ=\"1\" Link=\"1\" "
       "Limit0=\"3\">" +
           bands2 + "</settings>",
       [](MultiBandAdapter& a, MXMLItem&) {
         MMultiBandBands& b = a.GetBands();
         EXPECT_EQ(b.linearPhaseCrossover, 1);
         // The text has no key for this one. The load derives it from the linear-phase switch
         // together with the two-band layout.
         EXPECT_EQ(b.linearPhaseActive, 1);
         EXPECT_EQ(b.linearPhaseCrossoverFixedQ, 1);
         EXPECT_EQ(b.link, 1);
         EXPECT_EQ(Limit(a, 0), 3.0);
       }},
  };
  // Both adapters serve all fixtures in turn. A key left out of a save because its value is
  // neutral must therefore reset that value on load: if a DryWet of 0.25 from an earlier fixture
  // survived in the second adapter, its save would hold a key that the first save lacks.
  auto adapter = Make();
  auto again = Make();
  for (const Fixture& fixture : fixtures) {
    SCOPED_TRACE(fixture.name);
    // Band count, mutes and the linear-phase switch go back to a common start, so that a check
    // cannot pass or fail on what the fixture before it set.
    adapter->GetBands().CreateDefaultBands(3, true);
    for (int32_t i = 0; i < 6; ++i) adapter->GetBands().mute[i] = 0;
    adapter->GetBands().linearPhaseCrossover = 0;
    auto document = Parse(fixture.text);
    Load(*adapter, *document);
    fixture.check(*adapter, *document);
    // The first save is compared with the second and not with the fixture text, because that text
    // may leave out keys or hold values that the load corrects. From the first save on, nothing
    // may change any more.
    const auto first = Save(*adapter);
    Load(*again, *first);
    const auto second = Save(*again);
    EXPECT_EQ(Attributes(*first), Attributes(*second));
    EXPECT_EQ(ChildNames(*first), ChildNames(*second));
  }
}

TEST_F(MultiBandSettingsTest, BandEffectsTravelInTheirElementsAndASingleBandDocumentReachesBandOne) {
  auto adapter = Make();
  adapter->GetBands().CreateDefaultBands(2, true);
  MPluginParameter& depth = adapter->GetBandEffect(1)->info.parameters[2];
  // A point 37 percent up the range, for example 37 in a range of 0 to 100, is unlikely to be a
  // default, so finding it in the copy means that it came through the document.
  const double changed = depth.asFloat.minimum + 0.37 * (depth.asFloat.maximum - depth.asFloat.minimum);
  depth.asFloat.value = changed;
  const auto document = Save(*adapter);
  auto copy = Make();
  Load(*copy, *document);
  // The comparison is exact, so the saved text has to carry enough digits to give back the very
  // same double.
  EXPECT_EQ(copy->GetBandEffect(1)->info.parameters[2].asFloat.value.Load(), changed);
  // Band 0 must not have picked up the value, which would happen if both band effects read the
  // same element.
  EXPECT_NE(copy->GetBandEffect(0)->info.parameters[2].asFloat.value.Load(), changed);

  // The effect's own settings directly on the element: band 1 reads them.
  MXMLItem single{MString("settings")};
  // The effect writes straight onto the root, so there is no band0 child and the document counts
  // as single-band. The second band's settings thereby land in the copy's first band, and the copy
  // drops from two bands to one.
  adapter->GetBandEffect(1)->Save(single);
  Load(*copy, single);
  EXPECT_EQ(copy->GetBands().GetBandCount(), 1);
  EXPECT_EQ(copy->GetBandEffect(0)->info.parameters[2].asFloat.value.Load(), changed);
}

TEST_F(MultiBandSettingsTest, AMuteChildWithoutValueEndsTheLoadThere) {
  auto adapter = Make();
  // Set against the document's Link="0", so that a link still at 1 after the load proves the key
  // was not reached.
  adapter->GetBands().link = 1;
  auto document = Parse("<settings BandCount=\"2\" Link=\"0\"><Mute1/><band0/><band1/></settings>");
  // The counter is compared with its value just before the load, so failures counted earlier would
  // not matter.
  const uint32_t failures = adapter->GetLoadFailureCount();
  Load(*adapter, *document);
  // Counted, so that a state load can go back to the settings of before.
  EXPECT_EQ(adapter->GetLoadFailureCount(), failures + 1);
  EXPECT_EQ(adapter->GetBands().GetBandCount(), 2);  // read before the failure
  EXPECT_EQ(adapter->GetBands().link, 1);            // after it: untouched
  // The crossover follows the band count that was read.
  EXPECT_EQ(adapter->GetBands().iirCrossover.BandCount(), 2);
}

// A flag reads from the first child of exactly its key's name, else from
// the attribute; children that differ in case, length or lead do not count.
TEST_F(MultiBandSettingsTest, BandFlagsReadTheFirstChildOfExactlyTheirName) {
  // The flag at position k is read from the key made of prefix and first + k, and expected[k] is
  // its value. With "Flag" and 7 the six keys run from Flag7 to Flag12.
  struct Case {
    const char* name;
    const char* prefix;
    int32_t first;
    std::string text;
    std::vector<int> expected;
  };
  // Traced for the keys of two lengths: Flag7 and Flag12 come from children, Flag8 and Flag10 from
  // attributes, Flag9 is absent and so 0, and Flag11 is 0 because its child overrides the
  // attribute's 1. Flag1 and Flag120 resemble keys but match none, which leaves 1, 1, 0, 1, 0, 1.
  const std::vector<Case> cases = {
      {"children win over attributes",
       "Mute",
       0,
       "<settings Mute0=\"1\" Mute3=\"0\" Mute5=\"1\"><band0/><Mute3 value=\"1\"/><Mute5 value=\"0\"/></settings>",
       {1, 0, 0, 1, 0, 0}},
      {"the first of two children",
       "Bypass",
       0,
       "<settings><Bypass2 value=\"1\"/><Bypass2 value=\"0\"/><Bypass4 value=\"0\"/><Bypass4 value=\"1\"/>"
       "</settings>",
       {0, 0, 1, 0, 0, 0}},
      {"case, longer names and other leads count for nothing",
       "Mute",
       0,
       "<settings Mute1=\"1\" Mute2=\"1\"><mute1 value=\"0\"/><Mute22 value=\"0\"/><Nute2 value=\"0\"/>"
       "<Mute value=\"0\"/><MUTE4 value=\"1\"/></settings>",
       {0, 1, 1, 0, 0, 0}},
      {"keys of two lengths",
       "Flag",
       7,
       "<settings Flag8=\"1\" Flag10=\"1\" Flag11=\"1\"><Flag7 value=\"1\"/><Flag12 value=\"1\"/>"
       "<Flag11 value=\"0\"/><Flag1 value=\"1\"/><Flag120 value=\"1\"/></settings>",
       {1, 1, 0, 1, 0, 1}},
      {"a child of each flag after the attributes' own",
       "Mute",
       0,
       "<settings Mute0=\"0\" Mute1=\"0\" Mute2=\"0\" Mute3=\"0\" Mute4=\"0\" Mute5=\"0\"><Mute5 value=\"1\"/>"
       "<Mute4 value=\"1\"/><Mute3 value=\"1\"/><Mute2 value=\"1\"/><Mute1 value=\"1\"/><Mute0 value=\"1\"/>"
       "</settings>",
       {1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto document = Parse(c.text);
    MRelaxedAtomic<uint8_t> flags[6];
    for (auto& flag : flags) flag = 7;  // every flag is read, none kept
    MXMLStoreContext context(0, document.get());
    // StoreBandFlags is static and works on the context and six flags alone, so no adapter is
    // needed here.
    MultiBandAdapter::StoreBandFlags(context, flags, c.prefix, c.first);
    for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(int(flags[k].Load()), c.expected[size_t(k)]) << k;
  }
}

// Without children, each flag reads what HasAttribute finds for its key:
// names that differ in case or accents count, names between the keys do
// not, and of a name held twice the one HasAttribute chooses.
TEST_F(MultiBandSettingsTest, BandFlagsReadTheAttributesHasAttributeFinds) {
  // Eight names that match no key, to lengthen the attribute list around the ones that matter.
  // Used twice in one document, they are repeated names themselves.
  const std::string many = "A=\"1\" B=\"1\" C=\"1\" D=\"1\" E=\"1\" F=\"1\" G=\"1\" H=\"1\" ";
  // Repeated names appear with their values in both orders, so a reader that took another copy
  // than HasAttribute does would give a wrong flag in one of them. The accented name is split into
  // two literals because a hex escape takes in all hex digits that follow, and the 1 would
  // otherwise become part of it.
  const std::vector<std::string> documents = {
      "<settings/>",
      "<settings Mute5=\"1\"/>",
      "<settings Mute0=\"1\" Mute0a=\"0\" Mute1=\"1\" Mute1x=\"0\" Mute=\"0\" Mute6=\"1\" Muta=\"1\" Mute55=\"0\"/>",
      "<settings mute3=\"1\" MUTE4=\"1\" BYPASS0=\"1\" bypass5=\"1\" Zed=\"1\"/>",
      "<settings Mut\xc3\xa9"
      "1=\"1\" Mute1=\"1\" Mute\xc3\x89=\"0\" Mute2=\"1\"/>",
      "<settings " + many + "Mute2=\"1\" Mute2=\"0\" Mute3=\"1\"/>",
      "<settings " + many + "Mute2=\"0\" Mute2=\"1\" Mute3=\"1\"/>",
      "<settings Mute2=\"1\" Mute2=\"0\" Mute2=\"2\" Mute3=\"1\" Bypass1=\"0\" Bypass1=\"1\"/>",
      "<settings " + many + many + "Bypass0=\"1\" Bypass0=\"0\" Bypass1=\"1\" Mute4=\"0\" Mute4=\"1\" Mute4=\"0\"/>",
      "<settings Bypass5=\"1\" Bypass4=\"1\" Bypass3=\"0\" Bypass2=\"1\" Bypass1=\"1\" Bypass0=\"1\" Mute0=\"1\"/>",
      "<settings Mute2=\"0\" Mute2=\"1\" Z0=\"1\"/>",
      "<settings Mute2=\"1\" Mute2=\"0\" Z0=\"1\"/>",
      "<settings A=\"1\" B=\"1\" C=\"1\" Mute2=\"0\" Mute2=\"1\" Z0=\"1\"/>",
      "<settings Mute0=\"1\" Mute0a=\"1\"/>",
  };
  for (const std::string& text : documents) {
    SCOPED_TRACE(text);
    auto document = Parse(text);
    for (const char* prefix : {"Mute", "Bypass"}) {
      MRelaxedAtomic<uint8_t> flags[6];
      for (auto& flag : flags) flag = 7;
      MXMLStoreContext context(0, document.get());
      MultiBandAdapter::StoreBandFlags(context, flags, prefix, 0);
      for (int32_t k = 0; k < 6; ++k) {
        const MString key = MString(prefix) + IntegerToString(k);
        // HasAttribute also selects the attribute it finds, and GetAttribute without a key reads
        // that selection, so the lookup has to stay on the left of the &&. Any number other than
        // zero counts as set and is expected as 1: a value of "2" must not be stored as 2.
        const int expected = document->HasAttribute(key) && MString::ToInteger(document->GetAttribute(), 10) != 0;
        EXPECT_EQ(int(flags[k].Load()), expected) << ToUtf8(key);
      }
    }
  }
  // The same, read by hand for two of them.
  auto between = Parse(documents[2]);
  // The loop above takes its expectation from HasAttribute, so these two are checked against fixed
  // numbers as well. Here Mute0 and Mute1 are set, Mute0a, Mute1x and Mute55 are other names, and
  // Mute6 lies past the last key.
  MRelaxedAtomic<uint8_t> mutes[6];
  MXMLStoreContext context(0, between.get());
  MultiBandAdapter::StoreBandFlags(context, mutes, "Mute", 0);
  const int expected[6] = {1, 1, 0, 0, 0, 0};
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(int(mutes[k].Load()), expected[k]) << k;
  // Attributes match without regard to case, unlike children: mute3 and MUTE4 both count. The
  // array is used again, and as flags 3 and 4 were 0 after the read before, a 1 must come from
  // this document.
  auto cases = Parse(documents[3]);
  MXMLStoreContext other(0, cases.get());
  MultiBandAdapter::StoreBandFlags(other, mutes, "Mute", 0);
  EXPECT_EQ(int(mutes[3].Load()), 1);
  EXPECT_EQ(int(mutes[4].Load()), 1);
}

// While the band effects write their settings, the longest part of a save,
// blocks may run (the audio thread's tries of the plug-in and processing
// locks succeed) but loads, which need the editor lock, wait.
TEST_F(MultiBandSettingsTest, ASaveLetsBlocksRunWhileTheBandEffectsWriteTheirSettings) {
  // The starting values are the opposite of what the test expects, so if the effect's Save were
  // never called, all three expectations would fail.
  struct Probe {
    bool plugin = false, processing = false, editor = true;
  };
  // Tries the owner's three locks at the moment its band slot is asked to save, then saves as the
  // base class does so that the document is still written.
  class ProbingEffect : public FixedEffect {
   public:
    explicit ProbingEffect(MAudioPlugin& owner) : owner_(owner) {}
    bool Save(MXMLItem& item) override {
      // The tries run on a second thread because the question is what some other thread can get
      // while this one is in the middle of a save.
      std::thread other([&] {
        MTryLockGuard plugin(&owner_.pluginLock);
        MTryLockGuard processing(&owner_.processingLock);
        MTryLockGuard editor(&owner_.editorLock);
        probe.plugin = plugin.Held();
        probe.processing = processing.Held();
        probe.editor = editor.Held();
      });
      // Joining before going on means that the guards have released whatever they took, and that
      // the results in probe can be read without further synchronisation.
      other.join();
      return FixedEffect::Save(item);
    }
    Probe probe;

   private:
    MAudioPlugin& owner_;
  };
  auto adapter = Make();
  ProbingEffect probing(*adapter);
  // The slot holds a plain pointer and the probe lives on the stack, where it is destroyed before
  // the adapter. The band's own effect is kept here and goes back into the slot right after the
  // save.
  MAudioEffectPlugin* own = adapter->bandEffects_[0];
  adapter->bandEffects_[0] = &probing;
  Save(*adapter);
  adapter->bandEffects_[0] = own;
  EXPECT_TRUE(probing.probe.plugin);
  EXPECT_TRUE(probing.probe.processing);
  EXPECT_FALSE(probing.probe.editor);
}

// Each design takes the processing lock: a load designs the crossover for
// the layout it read once, whether it completes or fails part-way.
TEST_F(MultiBandSettingsTest, ALoadDesignsTheCrossoverOnceForTheLayoutItRead) {
  struct Case {
    const char* text;
    int32_t bands;
  };
  // The first document loads completely. The second stops at Mute1, which has no value, after the
  // band count was read, and must still end with a crossover for two bands.
  for (const Case& c : {Case{"<settings BandCount=\"3\"><band0/><band1/><band2/></settings>", 3},
                        Case{"<settings BandCount=\"2\" Link=\"0\"><Mute1/><band0/><band1/></settings>", 2}}) {
    auto adapter = Make();
    // Starting at five bands makes both documents a change of layout, so a crossover left as it
    // was would show in the band counts.
    adapter->GetBands().CreateDefaultBands(5, true);
    auto document = Parse(c.text);
    const uint32_t before = adapter->GetBands().GetDesignCount();
    Load(*adapter, *document);
    // A design for the old layout followed by one for the new would add two, and a failure that
    // skipped the design would add none.
    EXPECT_EQ(adapter->GetBands().GetDesignCount(), before + 1) << c.text;
    EXPECT_EQ(adapter->GetBands().GetBandCount(), c.bands) << c.text;
    EXPECT_EQ(adapter->GetBands().iirCrossover.BandCount(), c.bands) << c.text;
  }
}

// LoadPreset takes the band count from the document but not the two buttons: DryWet0="1" is
// ignored and the dryWet100 set beforehand stays. An ordinary load does read such a key, as the
// fixture with DryWet100 shows.
TEST_F(MultiBandSettingsTest, APresetKeepsTheZeroAndHundredPercentButtons) {
  auto adapter = Make();
  auto document = Parse("<settings BandCount=\"2\" DryWet0=\"1\"><band0/><band1/></settings>");
  adapter->GetBands().dryWet100 = 1;
  adapter->LoadPreset(*document);
  EXPECT_EQ(adapter->GetBands().dryWet100, 1);
  EXPECT_EQ(adapter->GetBands().dryWet0, 0);
  EXPECT_EQ(adapter->GetBands().GetBandCount(), 2);
}

TEST_F(MultiBandSettingsTest, LatencyAndTailCoverTheBandsAndTheCrossover) {
  auto adapter = Make();
  FixedEffect slow, tailing, endless;
  slow.latency = 100;
  tailing.tail = 500;
  endless.tail = -1;
  MMultiBandBands& bands = adapter->GetBands();
  // Tail and latency sit in different slots, so with one band the tail of 500 counts while the
  // latency of 100, in the second slot, does not.
  adapter->bandEffects_[0] = &tailing;
  adapter->bandEffects_[1] = &slow;
  struct Case {
    int32_t bandCount;
    bool linear;
    int32_t latency;
    int32_t tail;
  };
  // A single band has no crossover and adds nothing, even with linear phase on. From two bands up,
  // linear phase adds 3072 to the latency and 4098 to the tail, giving 3172 and 4598; the IIR
  // crossover adds no latency and 4096 to the tail, giving 100 and 4596.
  for (const Case& c : {Case{1, true, 0, 500}, Case{2, true, 100 + 3072, 500 + 4098}, Case{2, false, 100, 500 + 4096},
                        Case{4, false, 100, 500 + 4096}, Case{4, true, 100 + 3072, 500 + 4098}}) {
    SCOPED_TRACE(std::to_string(c.bandCount) + (c.linear ? " linear" : " IIR"));
    bands.bandCount = c.bandCount;
    bands.linearPhaseCrossover = c.linear ? 1 : 0;
    // The two fields above were written directly, so this call has to follow for the rest of the
    // layout to catch up before latency and tail are asked for.
    bands.OnGlobalChange(false);
    EXPECT_EQ(adapter->GetLatency(), c.latency);
    EXPECT_EQ(adapter->GetTailSize(), c.tail);
  }
  adapter->bandEffects_[0] = &endless;
  // An endless tail is passed on as -1. Adding the crossover's 4098 to it as if it were a length
  // would give 4097.
  EXPECT_EQ(adapter->GetTailSize(), -1);
}

TEST_F(MultiBandSettingsTest, ParametersOfBandsAboveTheCountAreNotInUse) {
  auto adapter = Make();
  adapter->GetBands().CreateDefaultBands(3, true);
  // Parameter names count bands from one. The parameters of all six bands can be found whatever
  // the band count is; just their being in use depends on it, here up to band 3.
  for (int32_t b = 1; b <= 6; ++b) {
    const int32_t index =
        adapter->FindParameterByExactName(MString("Band ") + IntegerToString(b) + " - Main parameters - Depth");
    ASSERT_GE(index, 0);
    EXPECT_EQ(adapter->IsParameterUsed(index), b <= 3) << b;
  }
  // The bands' own gains are treated differently from the parameters of the effects inside them:
  // gain 6 is in use although there are three bands.
  EXPECT_TRUE(adapter->IsParameterUsed(adapter->FindParameterByExactName("Band gain 6")));
  EXPECT_TRUE(adapter->IsParameterUsed(0));
}

TEST_F(MultiBandSettingsTest, OutputGainCorrectionAddsDecibelsWithinTheRange) {
  auto adapter = Make();
  auto& gain = adapter->GetBands().outputGain.asFloat;
  // The argument is a linear factor: doubling adds 20 * log10(2) = 6.0206 dB to a gain that starts
  // at 0.
  EXPECT_TRUE(adapter->ApplyOutputGainCorrection(2.0));
  EXPECT_NEAR(gain.value.Load(), 6.0206, 1e-4);
  // Four more doublings would make 30.1 dB. The fourth in all reaches 24.08 and is held at the
  // upper end of 24, where the fifth leaves it.
  for (int32_t i = 0; i < 4; ++i) adapter->ApplyOutputGainCorrection(2.0);
  EXPECT_EQ(gain.value.Load(), 24.0);
  // Zero, negative numbers and NaN have no value in decibels. They are refused with false, and the
  // check below makes sure that the gain did not move.
  for (double bad : {0.0, -1.0, std::nan("")}) EXPECT_FALSE(adapter->ApplyOutputGainCorrection(bad)) << bad;
  EXPECT_EQ(gain.value.Load(), 24.0);
}

TEST_F(MultiBandSettingsTest, ALinkedBandParameterMovesTheSameParameterOfEveryActiveBand) {
  auto adapter = Make();
  adapter->GetBands().CreateDefaultBands(4, true);
  adapter->GetBands().link = 1;
  auto depth = [&](int32_t band) {
    return adapter->FindParameterByExactName(MString("Band ") + IntegerToString(band) + " - Main parameters - Depth");
  };
  // Band 5 lies above the count of four, so the link must pass it by. Its value is noted first
  // because its default is not known here.
  const double before5 = adapter->GetParameter(depth(5));
  adapter->SetParameter(depth(2), 0.75, true);
  adapter->SendAutomation(depth(2), 0.75);
  for (int32_t b = 1; b <= 4; ++b) EXPECT_NEAR(adapter->GetParameter(depth(b)), 0.75, 1e-9) << b;
  EXPECT_EQ(adapter->GetParameter(depth(5)), before5);
  // Without the link nothing else moves.
  adapter->GetBands().link = 0;
  adapter->SetParameter(depth(1), 0.25, true);
  adapter->SendAutomation(depth(1), 0.25);
  // Band 3 still has the 0.75 from the linked change, so the 0.25 given to band 1 did not spread.
  EXPECT_NEAR(adapter->GetParameter(depth(3)), 0.75, 1e-9);
}

// --- band randomisation ------------------------------------------------------------------

namespace {

// A copy of a modulation target's values, so that one run's result can still be compared after the
// next run has overwritten the modulators.
struct TargetView {
  std::string name;
  uint32_t rangeMode;
  double value;
  double maxValue;
  double depth;
};

// The outer list has one entry per modulator, in their order, and a disabled one gives an empty
// list. Index m therefore means the same modulator in two results.
std::vector<std::vector<TargetView>> Targets(MultiBandAdapter& adapter) {
  std::vector<std::vector<TargetView>> all;
  for (MAdapterLFO& m : adapter.modulators) {
    std::vector<TargetView> list;
    if (m.enabledRecord.asBool.state.Load() != 0) {
      for (int32_t j = 0; j < m.GetTargetCount(); ++j) {
        MLFOParameter& t = m.GetTarget(j);
        list.push_back({ToUtf8(t.name), t.rangeMode, t.value.asFloat.value.Load(), t.maxValue.asFloat.value.Load(),
                        t.range.asFloat.value.Load()});
      }
    }
    all.push_back(list);
  }
  return all;
}

}  // namespace

TEST_F(MultiBandSettingsTest, BandLimitModulationKeepsNeighbouringLimitsApart) {
  auto adapter = Make();
  adapter->GetBands().CreateDefaultBands(4, true);
  for (uint32_t seed : {1u, 77u, 123456u}) {
    SCOPED_TRACE(seed);
    MRandom::SetState(seed);
    adapter->RandomizeBandParameters(0);
    const auto targets = Targets(*adapter);
    std::map<int32_t, std::pair<double, double>> intervals;
    for (const auto& list : targets) {
      for (const TargetView& t : list) {
        // rfind with position 0 can match at the very start alone, which makes this a test of the
        // prefix.
        ASSERT_EQ(t.name.rfind("Band limit ", 0), 0u) << t.name;
        EXPECT_EQ(t.rangeMode, uint32_t(MAdapterRangeMode::Interval));
        // "Band limit " is 11 characters long, so "Band limit 2" leaves "2".
        const int32_t limit = std::stoi(t.name.substr(11));
        // The map refuses a second entry for the same number and reports false, which is how a
        // limit modulated by two targets is noticed.
        EXPECT_TRUE(intervals.emplace(limit, std::make_pair(t.value, t.maxValue)).second) << "limit taken twice";
      }
    }
    // Every limit once, each within its own slice of 0 .. 1, in order.
    ASSERT_EQ(intervals.size(), 3u);
    double previousTop = 0.0;
    // The map runs in order of limit number, so each range is compared with that of its lower
    // neighbour. As no range starts below the top of the one before, two limits cannot cross
    // wherever their modulators stand.
    for (const auto& [limit, range] : intervals) {
      EXPECT_LT(range.first, range.second) << limit;
      EXPECT_GE(range.first, previousTop) << limit;
      EXPECT_GT(range.first, 0.0);
      EXPECT_LT(range.second, 1.0);
      previousTop = range.second;
    }
    EXPECT_FALSE(targets[0].empty());
    EXPECT_EQ(adapter->modulators[0].restoreWhenDisabled, 1);
    // The same seed gives the same modulation.
    MRandom::SetState(seed);
    // The modulators still hold the first run's targets here, so equal list sizes also show that a
    // new run replaces targets and does not add to them.
    adapter->RandomizeBandParameters(0);
    EXPECT_EQ(Targets(*adapter).size(), targets.size());
    for (size_t m = 0; m < targets.size(); ++m) {
      // Fatal on purpose, as the loop below indexes both lists by the same j.
      ASSERT_EQ(Targets(*adapter)[m].size(), targets[m].size());
      for (size_t j = 0; j < targets[m].size(); ++j) {
        EXPECT_EQ(Targets(*adapter)[m][j].name, targets[m][j].name);
        EXPECT_EQ(Targets(*adapter)[m][j].value, targets[m][j].value);
      }
    }
  }
}

TEST_F(MultiBandSettingsTest, BandGainAndPanoramaModulationAndTheOneBandCase) {
  auto adapter = Make();
  adapter->GetBands().CreateDefaultBands(3, true);
  MRandom::SetState(99);
  adapter->RandomizeBandParameters(2);
  std::set<std::string> names;
  for (const auto& list : Targets(*adapter)) {
    for (const TargetView& t : list) {
      EXPECT_EQ(t.name.rfind("Band gain ", 0), 0u) << t.name;
      EXPECT_EQ(t.rangeMode, uint32_t(MAdapterRangeMode::FullRange));
      EXPECT_EQ(t.value, 0.5);
      // ((draw & 7) * 0.1 + 0.3), halved for gains.
      EXPECT_GE(t.depth, 0.15 - 1e-12);
      // The lowest draw gives 0.3 / 2 = 0.15 and the highest (0.7 + 0.3) / 2 = 0.5. The small
      // margin allows for rounding in the sums.
      EXPECT_LE(t.depth, 0.5 + 1e-12);
      names.insert(t.name);
    }
  }
  EXPECT_EQ(names, (std::set<std::string>{"Band gain 1", "Band gain 2", "Band gain 3"}));

  // One band has no limit to modulate. The gain run just before left modulators enabled, so
  // finding them all off shows that the call switches them off and does not merely return early.
  adapter->GetBands().CreateDefaultBands(1, true);
  for (int32_t kind : {0, 1}) {
    adapter->RandomizeBandParameters(kind);
    for (MAdapterLFO& m : adapter->modulators) EXPECT_EQ(m.enabledRecord.asBool.state.Load(), 0) << kind;
  }
  // Panorama still makes sense for a single band: the first modulator gets that one target and the
  // others stay without any.
  adapter->RandomizeBandParameters(3);
  const auto targets = Targets(*adapter);
  ASSERT_EQ(targets[0].size(), 1u);
  EXPECT_EQ(targets[0][0].name, "Band panorama 1");
  for (size_t m = 1; m < targets.size(); ++m) EXPECT_TRUE(targets[m].empty()) << m;
}

TEST_F(MultiBandSettingsTest, RandomSettingsLeaveLimitsAscendingAndBandsNeutral) {
  auto adapter = Make();
  adapter->GetBands().CreateDefaultBands(5, true);
  for (uint32_t seed : {3u, 4242u}) {
    MRandom::SetState(seed);
    // A gain and a pan are moved off zero for each seed, so the zeros checked below come from a
    // reset and not from the defaults.
    adapter->GetBands().gains[2].asFloat.value = 7.0;
    adapter->GetBands().pans[4].asFloat.value = -0.5;
    adapter->GenerateRandomSettings(1.0);
    // Five bands have four limits, so i runs from 0 to 2 and compares the pairs 0-1, 1-2 and 2-3.
    // Equal neighbours are allowed.
    for (int32_t i = 0; i + 1 < 4; ++i) EXPECT_LE(Limit(*adapter, i), Limit(*adapter, i + 1)) << seed << ":" << i;
    for (int32_t b = 0; b < 5; ++b) {
      EXPECT_EQ(adapter->GetBands().gains[b].asFloat.value.Load(), 0.0);
      EXPECT_EQ(adapter->GetBands().pans[b].asFloat.value.Load(), 0.0);
    }
  }
}
