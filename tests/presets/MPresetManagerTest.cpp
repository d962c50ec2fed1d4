/*
 * Drives the preset manager against a temporary preset folder, a fake subject and a fake user
 * interface. Most tests write a preset file by hand, call one manager operation, then compare what
 * the subject received, what the file now holds, how many change events wait in the queue and
 * which control was updated. Presets are addressed by one flat index that runs through the
 * folders. The random tests seed the shared MRandom state and replay the same draws on an Lcg
 * beside it, so the number and order of draws is part of what they fix.
 */
#include "PresetTestTools.h"
#include "foundation/threads/MRandom.h"
#include "presets/MPresetIds.h"
#include "presets/MPresetManagerT.h"

#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <map>
#include <string>

using presettest::ChangeListener;
using presettest::Dump;
using presettest::FakeControl;
using presettest::FakeSubject;
using presettest::FakeUserInterface;
using presettest::Lcg;
using presettest::Parse;
using presettest::U8;
using xmltest::Text;

namespace {

// A subject whose kind takes no requesting control, as the processing
// side's kinds do.
struct QuietSubject {
  std::vector<std::string> names;
};

}  // namespace

// The specialization has to sit in the global namespace with the primary template, so the unnamed
// namespace is closed before it and reopened after. It must also be seen before anything
// instantiates the manager for QuietSubject.
template <>
struct MPresetKind<QuietSubject> {
  using Manager = MPresetManagerT<QuietSubject>;
  // Takes two parameters where a kind may also accept the requesting control. Recording the name
  // on the owner lets a test see which preset arrived.
  static bool Load(Manager& manager, MXMLItem& plain) {
    manager.GetOwner()->names.push_back(U8(plain.GetAttributeOrDefault("name", "")));
    return true;
  }
  // Sets a value but leaves the name alone, so a name found after a resave was carried over from
  // the stored preset.
  static bool Resave(Manager&, MXMLItem& preset, uint32_t) {
    preset.SetAttribute("value", "quiet");
    return true;
  }
};

namespace {

using Manager = MPresetManagerT<FakeSubject>;

// Fixture with a manager whose id "Fake" gives both the file name and the root element that
// WritePresets produces. Changing the id means changing FilePath and WritePresets with it.
class PresetManagerTest : public presettest::PresetFolderTest {
 protected:
  void SetUp() override {
    PresetFolderTest::SetUp();
    manager.SetId("Fake");
    manager.SetOwner(&subject);
  }

  std::string FilePath() const { return FolderPath("Fakepresets.xml"); }
  void WritePresets(const std::string& body) {
    WriteText(FilePath(), "<?xml version=\"1.0\" encoding=\"utf-8\"?><Fakepresets>" + body + "</Fakepresets>");
  }
  // Builds n sibling presets numbered from zero: a count of 2 with prefix "q" gives q0 and q1, and
  // a count of zero or less gives an empty string.
  static std::string Presets(int n, const std::string& prefix = "p") {
    std::string body;
    for (int i = 0; i < n; ++i) body += "<preset name=\"" + prefix + std::to_string(i) + "\"/>";
    return body;
  }
  void Listen() { manager.GetChangeEvent().AddHandler(&listener, &ChangeListener::OnChange); }
  // Counts events that are queued but not yet delivered, so tests can check posting without
  // running the handlers.
  int32_t Pending() { return manager.GetChangeEvent().GetPendingCount(); }

  FakeUserInterface ui;
  FakeSubject subject;
  ChangeListener listener;
  // Declared last, so it is destroyed first, while the subject and listener it was given pointers
  // to still exist.
  Manager manager;
};

TEST(PresetIds, FileNamesOfEveryType) {
  const struct {
    const char* id;
    const char* file;
  } cases[] = {
      {MPresetIds::kPlugin, "Vellisantpresets.xml"},
      {MPresetIds::kModulator, "MModulatorpresets.xml"},
      {MPresetIds::kModulators, "MModulatorspresets.xml"},
      {MPresetIds::kControllers, "VellisantControllerspresets.xml"},
      {MPresetIds::kBandSettings, "Ondrelpresets.xml"},
      {MPresetIds::kSignalGenerator, "MSignalGeneratorpresets.xml"},
      {MPresetIds::kColor, "mcolorpresets.xml"},
      {MPresetIds::kEnvelope, "menvelopepresets.xml"},
      {MPresetIds::kStepSequence, "MStepSequencepresets.xml"},
      {MPresetIds::kStyleColors, "mbasestyleconfigurationpresets.xml"},
  };
  // One manager goes through the whole table, so both names have to follow the latest SetId and
  // not an earlier one.
  MPresetManagerBase manager;
  for (const auto& c : cases) {
    manager.SetId(c.id);
    EXPECT_EQ(U8(manager.GetPresetsFileName()), c.file);
    EXPECT_EQ(U8(manager.GetRootName()) + ".xml", c.file);
  }
}

// The defaults are read from a new manager because SetUp has already given the fixture's one an id
// and an owner.
TEST_F(PresetManagerTest, StartsAsConstructedAndLivesInTheMakerFolder) {
  Manager fresh;
  EXPECT_EQ(fresh.GetCurrentPreset(), 0);
  EXPECT_EQ(fresh.GetExchangeInterval(), 7);
  EXPECT_TRUE(fresh.GetExchangeAddress().IsEmpty());
  EXPECT_TRUE(fresh.GetOwnsPresetWindow());
  EXPECT_EQ(fresh.GetOwner(), nullptr);
  EXPECT_EQ(U8(manager.GetPresetsFilePath()), FilePath());
}

TEST_F(PresetManagerTest, PackedAndPlainPresetsLoadAlikeAndPostOnce) {
  Listen();
  manager.SetView(FakeControl(1));
  auto root = Parse("<r><preset name=\"A\" x=\"1\"><c d=\"2\"/>t</preset></r>");
  // Parsed a second time because PackPresets changes the tree it is given, and the plain copy is
  // needed for comparison.
  auto packed = Parse("<r><preset name=\"A\" x=\"1\"><c d=\"2\"/>t</preset></r>");
  PackPresets(*packed);

  EXPECT_TRUE(manager.LoadPreset(*root->GetSubItemAt(0), FakeControl(7)));
  EXPECT_EQ(Pending(), 1);
  EXPECT_TRUE(manager.LoadPreset(*packed->GetSubItemAt(0), FakeControl(7)));
  EXPECT_EQ(Pending(), 2);
  ASSERT_EQ(subject.loaded.size(), 2u);
  EXPECT_EQ(subject.loaded[0], subject.loaded[1]);
  EXPECT_EQ(subject.requesters[1], FakeControl(7));
  // The view, control 1, is the one refreshed, once per load. The requesting control 7 is only
  // handed on to the subject.
  EXPECT_EQ(ui.updated, (std::vector<MObject*>{FakeControl(1), FakeControl(1)}));

  GetGlobalEventProcessor().ProcessPendingEvents();
  // The listener hears nothing until the queue is processed, and the source it sees is the owner,
  // not the manager.
  EXPECT_EQ(listener.sources, (std::vector<MObject*>{&subject, &subject}));
  EXPECT_EQ(manager.GetCurrentPreset(), 0);  // loading alone makes nothing current
}

// Two ways to fail: the subject declines, which returns false, and a preset marked compressed
// whose text cannot be unpacked, which throws. Both must end before the event is posted and the
// view updated.
TEST_F(PresetManagerTest, RefusedOrDamagedLoadsPostNothing) {
  Listen();
  manager.SetView(FakeControl(1));
  auto root = Parse("<r><preset name=\"A\"/><preset name=\"B\" compressed=\"1\">78DA00FF</preset></r>");
  subject.refuse = true;
  EXPECT_FALSE(manager.LoadPreset(*root->GetSubItemAt(0), nullptr));
  subject.refuse = false;
  EXPECT_THROW(manager.LoadPreset(*root->GetSubItemAt(1), nullptr), MException);
  EXPECT_TRUE(subject.loaded.empty());
  EXPECT_EQ(Pending(), 0);
  EXPECT_TRUE(ui.updated.empty());

  // Without handlers nothing is queued, and without a view nothing updated.
  manager.GetChangeEvent().RemoveHandler(&listener);
  manager.SetView(nullptr);
  EXPECT_TRUE(manager.LoadPreset(*root->GetSubItemAt(0), nullptr));
  EXPECT_EQ(Pending(), 0);
  EXPECT_TRUE(ui.updated.empty());
}

// The expected indexes equal the remainder taken upward into the range 0 to count - 1. With 4
// presets, index 1 and step -250 the sum is -249, and -249 + 63 * 4 = 3. An index of -1 gets no
// special treatment: with 5 presets a step of -1 gives -2, hence 3.
TEST_F(PresetManagerTest, SteppingWrapsByTheTable) {
  const struct {
    int count;
    int32_t current;
    int32_t step;
    int32_t expected;
  } cases[] = {
      {3, 2, +1, 0},    {3, 0, -1, 2}, {5, -1, +1, 0},        {5, -1, -1, 3}, {4, 1, -250, 3},
      {4, 0, -1000, 0}, {3, 7, +1, 2}, {1, 0, +1, 0},         {1, 0, -1, 0},  {1, -1, -1, 0},
      {5, 0, +1, 1},    {5, 0, -1, 4}, {2, INT32_MAX, +1, 0},  // wraps to the most negative index: far below, so 0
  };
  for (const auto& c : cases) {
    // The file changes size between rounds while the manager stays the same, so a step has to use
    // the count that is in the file at that moment.
    WritePresets(Presets(c.count));
    // Emptied so that the size check below proves exactly one load for this step.
    subject.names.clear();
    manager.SetCurrentPreset(c.current);
    ASSERT_TRUE(manager.StepPreset(c.step, FakeControl(2)));
    ASSERT_EQ(subject.names.size(), 1u);
    EXPECT_EQ(subject.names[0], "p" + std::to_string(c.expected))
        << c.count << " presets, index " << c.current << ", step " << c.step;
    EXPECT_EQ(manager.GetCurrentPreset(), c.expected);
    // The static calculation is checked with the same row, so it and the path through file and
    // subject cannot drift apart.
    EXPECT_EQ(MPresetManagerBase::StepIndex(c.current, c.step, c.count), c.expected);
  }
}

// A folder's own presets come before those of its subfolders, wherever they stand in the file. D
// therefore follows A although folder X is written between them.
TEST_F(PresetManagerTest, SteppingFollowsFolderOrderThroughEveryFolder) {
  WritePresets(
      "<preset name=\"A\"/><Directory Name=\"X\"><preset name=\"B\"/><Directory Name=\"Y\"><preset name=\"C\"/>"
      "</Directory></Directory><preset name=\"D\"/><Directory Name=\"Randomizer\"><preset name=\"E\"/></Directory>");
  // Starting one before the first preset makes the first step land on index 0. Five steps visit
  // the five presets and the sixth wraps back to A.
  manager.SetCurrentPreset(-1);
  std::string order;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(manager.StepPreset(+1, nullptr));
    order += subject.names.back();
  }
  EXPECT_EQ(order, "ADBCEA");
}

// A missing, an empty and an unreadable file look the same to the caller: false, with the index
// kept at 4 and no error shown to the user.
TEST_F(PresetManagerTest, SteppingWithoutPresetsDoesNothing) {
  manager.SetCurrentPreset(4);
  EXPECT_FALSE(manager.StepPreset(+1, nullptr));  // no file
  WritePresets("");
  EXPECT_FALSE(manager.StepPreset(-1, nullptr));  // no preset
  WriteText(FilePath(), "<Fakepresets><preset name=\"a\"/>");
  EXPECT_FALSE(manager.StepPreset(+1, nullptr));  // unreadable
  EXPECT_EQ(manager.GetCurrentPreset(), 4);
  EXPECT_TRUE(subject.loaded.empty());
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_EQ(Entries(), std::vector<std::string>{"Fakepresets.xml"});  // nothing written or moved
}

TEST_F(PresetManagerTest, PreviousAndNextButtonsStepWithTheirControl) {
  WritePresets(Presets(3));
  // The button is a different object from the manager's owner. The requester seen by the subject
  // must come from looking up the click's source in the user interface, which answers with control
  // 9.
  FakeSubject button;
  ui.clickSource = &button;
  ui.clickControl = FakeControl(9);
  MEvent<MOnNotifyParams> previous;
  MEvent<MOnNotifyParams> next;
  previous.AddHandler(&manager, &Manager::OnPreviousPreset);
  next.AddHandler(&manager, &Manager::OnNextPreset);

  MOnNotifyParams click;
  click.source = &button;
  // The index starts at 0 of 3, so going back wraps to p2; the two forward clicks then reach p0
  // and p1.
  previous.Fire(click);
  EXPECT_EQ(subject.names.back(), "p2");
  next.Fire(click);
  next.Fire(click);
  EXPECT_EQ(subject.names.back(), "p1");
  EXPECT_EQ(subject.requesters, (std::vector<MObject*>(3, FakeControl(9))));
}

TEST_F(PresetManagerTest, CountAndLoadByIndexCheckTheIndex) {
  EXPECT_EQ(manager.GetPresetCount(), 0);
  WritePresets(Presets(2) + "<Directory Name=\"d\">" + Presets(2, "q") + "</Directory>");
  EXPECT_EQ(manager.GetPresetCount(), 4);

  // The flat order is p0, p1, q0, q1, so index 3 reaches into the folder.
  EXPECT_TRUE(manager.LoadPresetByIndex(FakeControl(3), 3));
  EXPECT_EQ(subject.names.back(), "q1");
  EXPECT_EQ(manager.GetCurrentPreset(), 3);
  // Covers just below the range, the count itself, and far above. Unlike stepping, loading by
  // index does not wrap; it refuses and keeps the current index.
  for (int32_t stale : {-1, 4, 100}) {
    EXPECT_FALSE(manager.LoadPresetByIndex(nullptr, stale)) << stale;
  }
  EXPECT_EQ(subject.loaded.size(), 1u);
  EXPECT_EQ(manager.GetCurrentPreset(), 3);
}

// A resave swaps the preset's children for what the subject stores but keeps attributes the
// subject knows nothing of. Here the child "gone" gives way to "fresh", while name, ExchangeIndex
// and old survive.
TEST_F(PresetManagerTest, ResaveReplacesTheContentAndKeepsTheAttributes) {
  auto original = Parse(
      "<Fakepresets><preset name=\"other\" v=\"1\"/><Directory Name=\"d\"><preset name=\"keep\" ExchangeIndex=\"3\" "
      "old=\"x\"><gone/></preset></Directory></Fakepresets>");
  PackPresets(*original);
  MPresetStore::Write(*original, Text(FilePath()));
  // Taken after packing, so the comparison shows that the neighbouring preset's packed form comes
  // through the rewrite unchanged.
  const std::string otherBefore = Dump(*original->GetSubItemAt(0));

  subject.settings = "fresh";
  // Flat index 1 is "keep" inside folder d, since "other" at the top level is index 0.
  manager.SetCurrentPreset(1);
  ASSERT_TRUE(manager.ResaveCurrentPreset(nullptr));

  auto written = Load(FilePath());
  EXPECT_EQ(Dump(*written->GetSubItemAt(0)), otherBefore);
  MXMLItem* kept = written->GetSubItemAt(1)->GetSubItemAt(0);
  EXPECT_EQ(U8(kept->GetAttributeOrDefault("compressed", "")), "1");
  EXPECT_EQ(U8(kept->GetAttributeOrDefault("name", "")), "keep");
  MXMLItem plain{MString()};
  UnpackPreset(*kept, plain);
  EXPECT_EQ(Dump(plain), "preset{count=2,ExchangeIndex=3,name=keep,old=x}\"\"(fresh{}\"\"())");
}

// Calls the manager with a control although the kind's Load and Resave have no parameter for one;
// the manager has to adapt to the shorter signatures.
TEST_F(PresetManagerTest, AKindMayLeaveTheRequestingControlOut) {
  WritePresets(Presets(2));
  QuietSubject quiet;
  MPresetManagerT<QuietSubject> quietManager;
  quietManager.SetId("Fake");
  quietManager.SetOwner(&quiet);
  ASSERT_TRUE(quietManager.LoadPresetByIndex(FakeControl(1), 1));
  EXPECT_EQ(quiet.names, std::vector<std::string>{"p1"});
  // Needs no index of its own: loading by index has just made preset 1 the current one.
  ASSERT_TRUE(quietManager.ResaveCurrentPreset(FakeControl(1)));
  MXMLItem plain{MString()};
  // The tree returned by Load is a temporary that lives to the end of this full expression, so the
  // reference into it stays valid during the unpacking.
  UnpackPreset(*Load(FilePath())->GetSubItemAt(1), plain);
  EXPECT_EQ(U8(plain.GetAttributeOrDefault("name", "")), "p1");
  EXPECT_EQ(U8(plain.GetAttributeOrDefault("value", "")), "quiet");
}

TEST_F(PresetManagerTest, ResaveOfAStaleIndexOrUnreadableFileWritesNothing) {
  WritePresets(Presets(2));
  const std::string before = TempHome::ReadFile(FilePath());
  // With two presets in the file, 2 is the first index past the end.
  for (int32_t stale : {-1, 2, 7}) {
    manager.SetCurrentPreset(stale);
    EXPECT_FALSE(manager.ResaveCurrentPreset(nullptr)) << stale;
  }
  WriteText(FilePath(), "<broken");
  manager.SetCurrentPreset(0);
  EXPECT_FALSE(manager.ResaveCurrentPreset(nullptr));
  EXPECT_EQ(TempHome::ReadFile(FilePath()), "<broken");
  // The subject was not even asked for its settings, so the index and the file are checked before
  // storing begins.
  EXPECT_EQ(subject.stores, 0);
  (void)before;
}

TEST_F(PresetManagerTest, RandomPresetIsTheDrawModuloTheCount) {
  WritePresets(Presets(3) + "<Directory Name=\"d\">" + Presets(2, "q") + "</Directory>");
  const char* const order[] = {"p0", "p1", "p2", "q0", "q1"};
  // The seeds include both ends of the 32-bit range and the lone top bit, because the draw has to
  // be reduced as an unsigned number. A signed remainder could give a negative index.
  for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu, 0x80000000u}) {
    MRandom::SetState(seed);
    Lcg lcg{seed};
    const uint32_t expected = lcg.Draw() % 5;
    ASSERT_TRUE(manager.LoadRandomPreset(nullptr));
    EXPECT_EQ(subject.names.back(), order[expected]) << seed;
    EXPECT_EQ(manager.GetCurrentPreset(), int32_t(expected));
    EXPECT_EQ(MRandom::GetState(), lcg.state);  // one draw
  }

  WritePresets(Presets(1));
  // With one preset the remainder is 0 whatever is drawn, so the index must move from -1 to 0.
  manager.SetCurrentPreset(-1);
  EXPECT_TRUE(manager.LoadRandomPreset(nullptr));
  EXPECT_EQ(manager.GetCurrentPreset(), 0);
  std::filesystem::remove(FilePath());
  EXPECT_FALSE(manager.LoadRandomPreset(nullptr));
}

// --- mixing ------------------------------------------------------------------

class PresetMixingTest : public PresetManagerTest {
 protected:
  // Presets with a name and nothing else: every crossbreeding of one costs
  // exactly a text coin and an attribute coin.
  static std::string Folder(const std::string& name, int n) {
    return "<Directory Name=\"" + name + "\">" + Presets(n, name.substr(0, 2)) + "</Directory>";
  }
  // The number of draws a call made from seed.
  static int DrawsSince(uint32_t seed) {
    // Steps a copy of the generator until it meets the shared state and returns the number of
    // steps. The result -1 means no match within 10000 draws, which no expected count can equal.
    Lcg lcg{seed};
    for (int n = 0; n < 10000; ++n) {
      if (lcg.state == MRandom::GetState()) return n;
      lcg.Draw();
    }
    return -1;
  }
  // A seed whose first draw has bit 0 as asked.
  static uint32_t SeedWithFirstCoin(bool coin) {
    // Has no upper bound: the loop ends at the first seed that fits, so the generator must be able
    // to yield both coin values.
    for (uint32_t seed = 1;; ++seed)
      if (Lcg{seed}.Coin() == coin) return seed;
  }
};

// Without the multi folder, k is the smallest number from 1 to 5 with n <= (k + 1)^3, so 27 gives
// 2 and 28 gives 3; above 125 it stays at 5. With the multi folder it is n / 2 rounded down and
// capped at 8, so 9 gives 4 and 20 gives 8.
TEST_F(PresetMixingTest, MixCountByCandidates) {
  const struct {
    int32_t n;
    bool multi;
    int32_t k;
  } cases[] = {{2, false, 1},  {8, false, 1},  {9, false, 2},   {27, false, 2},  {28, false, 3},
               {64, false, 3}, {65, false, 4}, {125, false, 4}, {126, false, 5}, {5000, false, 5},
               {2, true, 1},   {3, true, 1},   {9, true, 4},    {16, true, 8},   {20, true, 8}};
  for (const auto& c : cases)
    EXPECT_EQ(MPresetMixer::GetMixCount(c.n, c.multi), c.k) << c.n << (c.multi ? " multi" : "");
}

TEST_F(PresetMixingTest, RandomizerFolderSizeSetsHowManyAreMixed) {
  // Draws: the folder choice, the first pick, then per mixed preset its
  // pick and two coins.
  const struct {
    int n;
    int k;
  } cases[] = {{8, 1}, {9, 2}, {28, 3}, {126, 5}};
  for (const auto& c : cases) {
    // The three presets outside serve as decoys: their names start with "to", while those in the
    // folder start with "Ra".
    WritePresets(Presets(3, "top") + Folder("Randomizer", c.n));
    for (uint32_t seed : {7u, 99991u}) {
      MRandom::SetState(seed);
      subject.loaded.clear();
      ASSERT_NE(manager.RandomizeByMixingPresets(), 0u);
      // Nine presets give k = 2 and so 2 + 3 * 2 = 8 draws. An extra or missing draw anywhere in
      // the mixing shows up here.
      EXPECT_EQ(DrawsSince(seed), 2 + 3 * c.k) << c.n << " presets, seed " << seed;
      ASSERT_EQ(subject.names.size() > 0, true);
      EXPECT_EQ(subject.names.back().substr(0, 2), "Ra");  // never a preset outside the folder
    }
  }
}

TEST_F(PresetMixingTest, MultiFolderHalvesAndIsChosenByTheFirstCoin) {
  WritePresets(Folder("Randomizer Multi", 20));
  MRandom::SetState(5);
  ASSERT_NE(manager.RandomizeByMixingPresets(), 0u);
  EXPECT_EQ(DrawsSince(5), 1 + 3 * 8);  // k = 10 clamped to 8; no folder coin

  // The upper-case folder name shows that case is ignored when the folder is looked up, and its
  // presets begin with "RA", which tells them from the "Ra" of the other folder.
  WritePresets(Folder("Randomizer", 3) + Folder("RANDOMIZER MULTI", 20));
  // When both folders exist, a first draw with bit 0 set selects the multi folder and a clear bit
  // the single one.
  const uint32_t multi = SeedWithFirstCoin(true);
  MRandom::SetState(multi);
  ASSERT_NE(manager.RandomizeByMixingPresets(), 0u);
  EXPECT_EQ(DrawsSince(multi), 2 + 3 * 8);
  EXPECT_EQ(subject.names.back().substr(0, 2), "RA");

  const uint32_t single = SeedWithFirstCoin(false);
  MRandom::SetState(single);
  ASSERT_NE(manager.RandomizeByMixingPresets(), 0u);
  EXPECT_EQ(DrawsSince(single), 2 + 3 * 1);
  EXPECT_EQ(subject.names.back().substr(0, 2), "Ra");
}

// Replays a whole mix by hand: three candidates give k = 1, so one second preset is crossed into
// the first. If the picks are p0 and then p2, with the coins set and then clear, the result has
// a0=0, a2=2 and name=p0.
TEST_F(PresetMixingTest, PicksAndCrossbreedingFollowTheDraws) {
  WritePresets(
      "<preset name=\"outside\"/><Directory Name=\"randomizer\"><preset name=\"p0\" a0=\"0\"/>"
      "<Directory Name=\"sub\"><preset name=\"p1\" a1=\"1\"/></Directory><preset name=\"p2\" a2=\"2\"/></Directory>");
  // Candidate order: p0, p2, p1.
  for (uint32_t seed : {1u, 2u, 3u, 42u, 1000u, 77777u}) {
    Lcg lcg{seed};
    std::vector<int> candidates = {0, 2, 1};
    lcg.Draw();  // folder choice; there is no multi folder
    const int first = candidates[lcg.Draw() % 3];
    // The first pick leaves the list, so a preset is not crossed with itself and the next draw is
    // taken modulo 2.
    candidates.erase(std::find(candidates.begin(), candidates.end(), first));
    const int second = candidates[lcg.Draw() % 2];
    lcg.Draw();  // text coin; both texts are empty
    // The map keeps its keys sorted, which gives the attribute order of the dumped text.
    std::map<std::string, std::string> attributes = {{"a" + std::to_string(first), std::to_string(first)},
                                                     {"name", "p" + std::to_string(first)}};
    // The second's attributes in name order: its "a" and then "name".
    if (lcg.Coin()) attributes["a" + std::to_string(second)] = std::to_string(second);
    if (lcg.Coin()) attributes["name"] = "p" + std::to_string(second);
    std::string expected = "preset{";
    for (const auto& [name, value] : attributes) expected += (expected.back() == '{' ? "" : ",") + name + "=" + value;
    // The ActivePreset child is in neither candidate; the mixing adds it to the result.
    expected += "}\"\"(ActivePreset{Edit=1}\"\"())";

    MRandom::SetState(seed);
    subject.loaded.clear();
    ASSERT_EQ(manager.RandomizeFromPresets(), 1u);
    ASSERT_EQ(subject.loaded.size(), 1u);
    EXPECT_EQ(subject.loaded[0], expected) << seed;
    EXPECT_EQ(MRandom::GetState(), lcg.state) << seed;
  }
}

// The same seed is used on the same presets before and after packing. Equal results mean that
// packing affects neither the content being crossed nor the number of draws.
TEST_F(PresetMixingTest, PackedAndPlainCandidatesMixAlike) {
  auto plain = Parse(
      "<Fakepresets><Directory Name=\"Randomizer\"><preset name=\"a\" x=\"1\"><LFO r=\"1\"/></preset>"
      "<preset name=\"b\" y=\"2\"><LFO r=\"2\" s=\"3\"/><Extra/></preset><preset name=\"c\"/>"
      "</Directory></Fakepresets>");
  MPresetStore::Write(*plain, Text(FilePath()));
  MRandom::SetState(31337);
  ASSERT_NE(manager.RandomizeByMixingPresets(), 0u);
  PackPresets(*plain);
  MPresetStore::Write(*plain, Text(FilePath()));
  MRandom::SetState(31337);
  ASSERT_NE(manager.RandomizeByMixingPresets(), 0u);
  ASSERT_EQ(subject.loaded.size(), 2u);
  EXPECT_EQ(subject.loaded[0], subject.loaded[1]);
}

// Mixing needs two candidates. In the first case the Randomizer folder holds only one, and the two
// presets outside it are not used to make up the number.
TEST_F(PresetMixingTest, TooFewCandidatesOrNoFileChangeNothing) {
  Listen();
  EXPECT_EQ(manager.RandomizeByMixingPresets(), 0u);  // no file
  const struct {
    const char* body;
  } cases[] = {
      {"<Directory Name=\"Randomizer\"><preset name=\"only\"/></Directory><preset name=\"x\"/><preset name=\"y\"/>"},
      {"<preset name=\"one\"/>"},
      {""},
  };
  for (const auto& c : cases) {
    WritePresets(c.body);
    EXPECT_EQ(manager.RandomizeByMixingPresets(), 0u) << c.body;
  }
  EXPECT_TRUE(subject.loaded.empty());
  EXPECT_EQ(Pending(), 0);
}

// The special folder is recognised only directly under the root. Below another folder its presets
// count like the rest, giving 2 + 2 = 4 candidates.
TEST_F(PresetMixingTest, NestedRandomizerIsAnOrdinaryFolder) {
  WritePresets("<Directory Name=\"X\"><Directory Name=\"Randomizer\">" + Presets(2, "r") + "</Directory></Directory>" +
               Presets(2, "t"));
  MRandom::SetState(11);
  ASSERT_NE(manager.RandomizeByMixingPresets(), 0u);
  EXPECT_EQ(DrawsSince(11), 1 + 3);  // no folder choice: the whole file, 4 candidates, k = 1
}

TEST_F(PresetMixingTest, AppliedMixPostsAndUpdatesButWritesNothing) {
  Listen();
  manager.SetView(FakeControl(4));
  manager.SetCurrentPreset(1);
  WritePresets(Presets(4));
  const std::string before = TempHome::ReadFile(FilePath());
  ASSERT_NE(manager.RandomizeByMixingPresets(), 0u);
  EXPECT_EQ(Pending(), 1);
  EXPECT_EQ(ui.updated, std::vector<MObject*>{FakeControl(4)});
  EXPECT_EQ(subject.requesters, std::vector<MObject*>{FakeControl(4)});  // mixing loads with the view
  EXPECT_EQ(manager.GetCurrentPreset(), 1);
  EXPECT_EQ(TempHome::ReadFile(FilePath()), before);

  // When the subject refuses the mix the result is 0, and the event count stays at the one from
  // the successful call.
  subject.refuse = true;
  EXPECT_EQ(manager.RandomizeByMixingPresets(), 0u);
  EXPECT_EQ(Pending(), 1);
}

// --- saving new presets and the preset window ----------------------------------

TEST_F(PresetManagerTest, SaveNewPresetAppendsAtTheTopLevel) {
  MPresetSaveOutcome outcome = manager.SaveNewPreset();
  EXPECT_TRUE(outcome.written);
  EXPECT_TRUE(outcome.keptUnreadableFile.IsEmpty());
  EXPECT_EQ(TempHome::ReadFile(FilePath()),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Fakepresets>\n\t<preset value=\"s\"/>\n</Fakepresets>\n");

  WritePresets("<Directory Name=\"d\"><preset value=\"in\"/></Directory><preset value=\"1\"/>");
  subject.settings = "2";
  manager.SetCurrentPreset(5);
  manager.SaveNewPreset();
  subject.settings = "3";
  manager.SaveNewPreset();
  EXPECT_EQ(Dump(*Load(FilePath())),
            "Fakepresets{}\"\"(Directory{Name=d}\"\"(preset{value=in}\"\"()) preset{value=1}\"\"() "
            "preset{value=2}\"\"() preset{value=3}\"\"())");
  EXPECT_EQ(manager.GetCurrentPreset(), 5);
}

// The subject is asked before the file is touched, so cancelling neither creates a file nor
// renames a damaged one.
TEST_F(PresetManagerTest, CancelledSaveWritesNothing) {
  subject.cancelStore = true;
  EXPECT_FALSE(manager.SaveNewPreset().written);
  EXPECT_FALSE(std::filesystem::exists(FilePath()));

  WriteText(FilePath(), "<Fakepresets><preset");
  EXPECT_FALSE(manager.SaveNewPreset().written);
  EXPECT_EQ(Entries(), std::vector<std::string>{"Fakepresets.xml"});  // not even set aside
}

TEST_F(PresetManagerTest, UnreadableFileIsKeptAsideNeverOverwritten) {
  const std::string broken = "<?xml version=\"1.0\"?><Fakepresets><preset value=\"1\"/><preset value=";
  WriteText(FilePath(), broken);
  MPresetSaveOutcome outcome = manager.SaveNewPreset();
  EXPECT_TRUE(outcome.written);
  EXPECT_EQ(U8(outcome.keptUnreadableFile), FilePath() + ".broken");
  EXPECT_EQ(TempHome::ReadFile(FilePath() + ".broken"), broken);
  EXPECT_EQ(Dump(*Load(FilePath())), "Fakepresets{}\"\"(preset{value=s}\"\"())");

  // The name .broken is already taken by the first copy, so the second gets a number and the
  // earlier copy keeps its content.
  WriteText(FilePath(), "again");
  EXPECT_EQ(U8(manager.SaveNewPreset().keptUnreadableFile), FilePath() + ".broken1");
  EXPECT_EQ(TempHome::ReadFile(FilePath() + ".broken"), broken);
  EXPECT_EQ(Entries(),
            (std::vector<std::string>{"Fakepresets.xml", "Fakepresets.xml.broken", "Fakepresets.xml.broken1"}));
}

// Counts its own destruction in a counter supplied by the test, which must outlive the window.
class FakeWindow : public MObject {
 public:
  explicit FakeWindow(int* deletions) : deletions_(deletions) {}
  ~FakeWindow() override { ++*deletions_; }

 private:
  int* deletions_;
};

TEST(PresetManagerWindow, OwnedWindowsAreDeletedOnReplaceAndWithTheManager) {
  int deletions = 0;
  {
    Manager manager;
    manager.SetPresetWindow(new FakeWindow(&deletions));
    manager.SetPresetWindow(new FakeWindow(&deletions));
    // Only the first window is gone here, deleted when the second replaced it; the second goes
    // with the manager at the end of the scope.
    EXPECT_EQ(deletions, 1);
  }
  EXPECT_EQ(deletions, 2);

  // Lives on the stack, so the manager must not delete it. Ownership is therefore switched off
  // before the window is handed over.
  FakeWindow kept(&deletions);
  {
    Manager manager;
    manager.SetOwnsPresetWindow(false);
    manager.SetPresetWindow(&kept);
  }
  EXPECT_EQ(deletions, 2);
}

}  // namespace
