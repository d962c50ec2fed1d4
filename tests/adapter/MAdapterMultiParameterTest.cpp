// The multiparameter element (attributes with defaults left out, targets,
// banks as hexadecimal floats), its clipboard form, reordering and the
// editor's target commands, on the adapter over one flanger.

#include "adapter/FlangerAdapterFixture.h"
#include "foundation/MException.h"
#include "foundation/threads/MLock.h"
#include "plugin/MProcessingThreadScope.h"
#include "streams/xml/MClipboard.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"

#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace {

using Mode = MMultiParameter::Mode;

// Fixture whose tests reach straight into the adapter's public arrays (multiParameters,
// controllers) and check the result of one command, load or parameter change. It swaps in an
// in-memory clipboard for the length of a test and looks up the feedback index once. Save and Load
// run the same Store in its two directions, so a round trip needs no separate writer and reader.
// The locking tests pair FeedbackSweep, which leaves the feedback at its low end, with
// HoldSettingsLock, which keeps the lock busy from a second thread.
class MultiParameterElementTest : public vellisant::test::FlangerAdapterTest {
 protected:
  void SetUp() override {
    FlangerAdapterTest::SetUp();
    // The provider is a static setting that points at a member of this fixture, so TearDown has to
    // clear it before the member is destroyed.
    MClipboard::SetProvider(&clipboard);
    feedback = a->FindParameterByExactName("Main parameters - Feedback");
    // A fatal failure in SetUp keeps the test body from running, so the tests may use feedback as
    // an index without checking it again.
    ASSERT_GE(feedback, 0);
  }
  void TearDown() override {
    MClipboard::SetProvider(nullptr);
    FlangerAdapterTest::TearDown();
  }
  // Returns the target at a zero-based position, adding targets until it exists: on a
  // multiparameter with one target, position 2 adds two. Targets that are already there keep their
  // other settings. The index and the name are set together so that they describe the same
  // parameter; a loaded element finds its parameter by that name.
  MMultiParameterParameter& Target(MMultiParameter& mp, int32_t position, int32_t parameter) {
    while (mp.GetTargetCount() <= position) mp.AddTarget(new MMultiParameterParameter());
    MMultiParameterParameter& t = mp.GetTarget(position);
    t.index = parameter;
    t.name = a->GetParameterID(parameter);
    t.enabled = 1;
    return t;
  }
  // Multiparameter 1 sweeps the feedback over [0, 1]: its index and the
  // feedback at its top and bottom.
  struct Sweep {
    // The order of these members matters: the tests unpack them as [value, high, low]. Swapping
    // high and low would still compile, as both are doubles, and would turn the expectations
    // round.
    int32_t value = -1;
    double high = 0.0;
    double low = 0.0;
  };
  Sweep FeedbackSweep() {
    MMultiParameterParameter& t = Target(a->multiParameters[0], 0, feedback);
    t.rangeMode = uint32_t(MAdapterRangeMode::Interval);
    t.value.asFloat.value = 0.0;
    t.maxValue.asFloat.value = 1.0;
    Sweep sweep;
    sweep.value = a->FindParameterByExactName("MultiParameter 1");
    EXPECT_GE(sweep.value, 0);
    a->SetParameter(sweep.value, 1.0, false);
    sweep.high = a->GetParameter(feedback);
    // The low end is set last on purpose: the callers start with the feedback at low, so a change
    // to 1.0 that has not been applied yet is visible as low.
    a->SetParameter(sweep.value, 0.0, false);
    sweep.low = a->GetParameter(feedback);
    // Without two different ends a held-back change and an applied one would look the same. EXPECT
    // does not stop the caller, so the callers check HasFailure() before they start a thread.
    EXPECT_NE(sweep.high, sweep.low);
    return sweep;
  }
  // Another thread holds the settings lock until release is set, or for at
  // most 2 s: a change that waited then fails instead of hanging.
  std::thread HoldSettingsLock(std::atomic<bool>& release) {
    std::atomic<bool> held{false};
    // held and release are captured by reference. The wait below keeps held alive until the thread
    // has written it for the last time; release belongs to the caller, who must join before it
    // goes out of scope.
    std::thread other([this, &held, &release] {
      MLockGuard guard(a->settingsLock);
      held = true;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (!release && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    });
    while (!held) std::this_thread::yield();
    // The lock is already taken when the caller gets the thread. Until the join a test may use
    // EXPECT but not ASSERT: an early return would destroy a joinable thread, which ends the whole
    // program.
    return other;
  }
  // The first argument of the store context picks the direction, 1 for saving and 0 for loading.
  // The context gets a plain pointer, so the returned root must outlive it, as it does here.
  static std::unique_ptr<MXMLItem> Save(MMultiParameter& mp) {
    auto root = std::make_unique<MXMLItem>(MString("MultiParameter"));
    MXMLStoreContext save(1, root.get());
    mp.Store(save);
    return root;
  }
  static void Load(MMultiParameter& mp, MXMLItem& element) {
    MXMLStoreContext load(0, &element);
    mp.Store(load);
  }
  // Builds the expected bank text: four bytes per float, lowest byte first, two capital digits per
  // byte. For example 1.0f has the bits 3F800000 and gives "0000803F"; three banks give 24 digits.
  static MString Hex(std::initializer_list<float> values) {
    MString text;
    for (float v : values) {
      const uint32_t bits = std::bit_cast<uint32_t>(v);
      for (int k = 0; k < 4; ++k) {
        static const char digits[] = "0123456789ABCDEF";
        // The shift takes the bytes by value, so the text does not depend on the byte order of the
        // machine running the test.
        const uint8_t b = uint8_t(bits >> (8 * k));
        const char pair[3] = {digits[b >> 4], digits[b & 15], 0};
        text = text + MString::CreateCopy(pair);
      }
    }
    return text;
  }

  MMemoryClipboard clipboard;
  int32_t feedback = -1;
};

TEST_F(MultiParameterElementTest, DefaultsAreLeftOut) {
  MMultiParameter& mp = a->multiParameters[0];
  auto root = Save(mp);
  for (const char* absent : {"Name", "Enabled", "Group", "Info", "SwitchTime", "DefaultValue", "BankCount"})
    EXPECT_FALSE(root->HasAttribute(absent)) << absent;
  // Mode, ValueMode and Value are written even for an untouched multiparameter, unlike the
  // attributes above.
  EXPECT_EQ(root->GetAttributeOrDefault("Mode", ""), MString("Normal"));
  EXPECT_EQ(root->GetAttributeOrDefault("ValueMode", ""), MString("Percents"));
  EXPECT_EQ(root->GetAttributeOrDefault("Value", ""), MString("0.5"));
  ASSERT_EQ(root->GetSubItemCount(), 1);
  EXPECT_EQ(root->GetSubItemAt(0)->GetName(), MString("Parameter"));
  EXPECT_FALSE(root->GetSubItemAt(0)->HasAttribute("Interpolate"));
  // Bank data belongs to Banks mode; in Normal mode the target's element exists but has no text.
  EXPECT_TRUE(root->GetSubItemAt(0)->GetValue().IsEmpty());
}

TEST_F(MultiParameterElementTest, BanksRoundTrip) {
  MMultiParameter& mp = a->multiParameters[1];
  mp.name = "Sweep";
  mp.group = "G";
  mp.enabledRecord.asBool.state = 1;
  mp.mode = uint32_t(Mode::Banks);
  mp.valueMode = uint32_t(MMultiParameter::ValueMode::ByFirstParameter);
  mp.bankCount = 3;
  mp.switchTimeRecord.asFloat.value = 2.5;
  mp.valueRecord.asFloat.value = 0.25;
  mp.valueRecord.asFloat.defaultValue = 0.75;
  // The two targets differ on purpose: the first keeps its default interpolation and fills the
  // three banks in use, the second turns interpolation off, which is the case where the attribute
  // has to be written.
  MMultiParameterParameter& first = Target(mp, 0, depth);
  first.banks[0] = 0.1f, first.banks[1] = 0.2f, first.banks[2] = 0.3f;
  MMultiParameterParameter& second = Target(mp, 1, feedback);
  second.interpolate = 0;
  second.banks[2] = 1.0f;
  auto root = Save(mp);
  EXPECT_EQ(root->GetAttributeOrDefault("Mode", ""), MString("Banks"));
  EXPECT_EQ(root->GetAttributeOrDefault("ValueMode", ""), MString("By first parameter"));
  EXPECT_EQ(root->GetAttributeOrDefault("BankCount", ""), MString("3"));
  EXPECT_EQ(root->GetAttributeOrDefault("SwitchTime", ""), MString("2.5"));
  EXPECT_EQ(root->GetAttributeOrDefault("DefaultValue", ""), MString("0.75"));
  ASSERT_EQ(root->GetSubItemCount(), 2);
  EXPECT_EQ(root->GetSubItemAt(0)->GetValue(), Hex({0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(root->GetSubItemAt(1)->GetAttributeOrDefault("Interpolate", ""), MString("0"));

  MMultiParameter& other = a->multiParameters[2];
  // The address is kept to show that loading reuses the target object at position 0 and adds the
  // second one behind it, so pointers to existing targets stay valid.
  MMultiParameterParameter* kept = &other.GetTarget(0);
  // Set to 0 first, so that the 1 found after loading must have come from the element's "By first
  // parameter".
  other.valueMode = 0;
  Load(other, *root);
  EXPECT_EQ(&other.GetTarget(0), kept);
  EXPECT_EQ(other.name, MString("Sweep"));
  EXPECT_EQ(other.group, MString("G"));
  EXPECT_NE(other.enabledRecord.asBool.state.Load(), 0);
  EXPECT_EQ(other.mode, uint32_t(Mode::Banks));
  EXPECT_EQ(other.valueMode, 1u);
  EXPECT_EQ(other.bankCount, 3);
  EXPECT_DOUBLE_EQ(other.switchTimeRecord.asFloat.value.Load(), 2.5);
  EXPECT_DOUBLE_EQ(other.valueRecord.asFloat.defaultValue, 0.75);
  ASSERT_EQ(other.GetTargetCount(), 2);
  EXPECT_EQ(other.GetTarget(0).index, depth);
  EXPECT_FLOAT_EQ(other.GetTarget(0).banks[1], 0.2f);
  EXPECT_EQ(other.GetTarget(1).index, feedback);
  EXPECT_EQ(other.GetTarget(1).interpolate, 0);
  EXPECT_FLOAT_EQ(other.GetTarget(1).banks[2], 1.0f);
  // Loading stops the switch at the side of the value.
  EXPECT_EQ(other.moving, 0);
  // The saved value 0.25 lies in the lower half, so the switch rests at 0.0. The next test loads
  // 0.7 and finds it at 1.0.
  EXPECT_DOUBLE_EQ(other.switchPosition, 0.0);
}

TEST_F(MultiParameterElementTest, HostileBanksAndNames) {
  MXMLItem root(MString("MultiParameter"));
  // Written in lower case, yet it selects Banks mode below. The unknown ValueMode next to it falls
  // back to 0 instead of failing the load.
  root.SetAttribute("Mode", "banks");
  root.SetAttribute("ValueMode", "whatever");
  root.SetAttribute("BankCount", "2");
  root.SetAttribute("Value", "0.7");
  MXMLItem* p = new MXMLItem(&root, "Parameter");
  // Two well-formed floats that lie outside the range of a parameter: loading limits 2.0 to 1.0
  // and -1.0 to 0.0.
  p->value = Hex({2.0f, -1.0f});
  MMultiParameter& mp = a->multiParameters[0];
  Load(mp, root);
  EXPECT_EQ(mp.mode, uint32_t(Mode::Banks));
  EXPECT_EQ(mp.valueMode, 0u);
  EXPECT_FLOAT_EQ(mp.GetTarget(0).banks[0], 1.0f);
  EXPECT_FLOAT_EQ(mp.GetTarget(0).banks[1], 0.0f);
  EXPECT_DOUBLE_EQ(mp.switchPosition, 1.0);

  // A bank count outside 2..32 never lets the data reach past the banks.
  root.SetAttribute("BankCount", "1000");
  p->value = Hex({0.5f, 0.5f});
  // The count is limited to 32 first, and the data must then be as long as 32 banks ask for. Two
  // floats are not, so the load throws, with the limited count already stored.
  EXPECT_THROW(Load(mp, root), MException);
  EXPECT_EQ(mp.bankCount, 32);

  // Data of the wrong length: the reader's error, the targets unchanged.
  root.SetAttribute("BankCount", "3");
  // Gives the multiparameter a second target, while the element describes one. A load that trimmed
  // the targets before checking the data would leave one here. Three banks need 24 digits and the
  // text has 16.
  Target(mp, 1, feedback);
  try {
    Load(mp, root);
    ADD_FAILURE() << "no exception";
  } catch (const MException& e) {
    EXPECT_EQ(e.GetMessage(), MString("Value doesn't have correct format."));
  }
  EXPECT_EQ(mp.GetTargetCount(), 2);

  root.SetAttribute("Mode", "Sideways");
  // An unknown mode becomes Normal. The same 16 digits no longer cause an error, since bank data
  // is read in Banks mode, and the load now completes and drops the second target.
  Load(mp, root);
  EXPECT_EQ(mp.mode, uint32_t(Mode::Normal));
  EXPECT_EQ(mp.bankCount, 3);  // read only in Banks mode
  EXPECT_EQ(mp.GetTargetCount(), 1);
}

TEST_F(MultiParameterElementTest, OlderSingleTargetForm) {
  MXMLItem root(MString("MultiParameter1"));
  // Here the element has no Parameter children: the target's attributes sit on the
  // multiparameter's own element. They fill target 0, and the name is resolved to an index.
  root.SetAttribute("ParameterName", a->GetParameterID(feedback));
  root.SetAttribute("MaxValue", "0.25");
  MMultiParameter& mp = a->multiParameters[1];
  // Starts with three targets, so the count of one after loading shows that the surplus ones were
  // removed.
  Target(mp, 2, depth);
  Load(mp, root);
  ASSERT_EQ(mp.GetTargetCount(), 1);
  EXPECT_EQ(mp.GetTarget(0).index, feedback);
  EXPECT_DOUBLE_EQ(mp.GetTarget(0).maxValue.asFloat.value.Load(), 0.25);
}

TEST_F(MultiParameterElementTest, SettingsDocumentUsesTheElement) {
  MMultiParameter& mp = a->multiParameters[3];
  mp.name = "Four";
  Target(mp, 0, depth);
  MXMLItem settings(MString("settings"));
  MXMLStoreContext save(1, &settings);
  a->StoreMultiParameters(save);
  // Element names count from zero, so multiParameters[3] is stored as MultiParameter3. Parameter
  // names count from one: the parameter of multiParameters[1] is called "MultiParameter 2".
  MXMLItem* element = settings.GetRequiredSubItem("MultiParameters")->GetRequiredSubItem("MultiParameter3");
  EXPECT_EQ(element->GetAttributeOrDefault("Name", ""), MString("Four"));
  // Cleared between saving and loading, otherwise the last check would pass even if nothing were
  // read.
  mp.name = MString();
  MXMLStoreContext load(0, &settings);
  a->StoreMultiParameters(load);
  EXPECT_EQ(mp.name, MString("Four"));
}

TEST_F(MultiParameterElementTest, Reordering) {
  for (int32_t i = 0; i < 4; ++i) a->multiParameters[i].name = MString("M") + IntegerToString(i + 1);
  // Joins the names of the whole array, so an entry that was lost or doubled by a move shows up as
  // well as a wrong order.
  auto names = [&] {
    MString all;
    for (MMultiParameter& mp : a->multiParameters) all = all + mp.name;
    return all;
  };
  a->OnMultiParameterMenuCommand(2, 22);
  EXPECT_EQ(names(), MString("M1M2M3M4"));
  // Command 20 brings the entry to the front and shifts the ones before it up by one. Command 23
  // below does the reverse and takes the first entry to the end, which restores the starting
  // order.
  a->OnMultiParameterMenuCommand(3, 20);
  EXPECT_EQ(names(), MString("M4M1M2M3"));
  a->OnMultiParameterMenuCommand(0, 23);
  EXPECT_EQ(names(), MString("M1M2M3M4"));
  // Here command 22 exchanges the entry with the one after it: position 1 and 2 trade places. The
  // unknown command 99 that follows leaves the order alone.
  a->OnMultiParameterMenuCommand(1, 22);
  EXPECT_EQ(names(), MString("M1M3M2M4"));
  a->OnMultiParameterMenuCommand(1, 99);
  EXPECT_EQ(names(), MString("M1M3M2M4"));
}

TEST_F(MultiParameterElementTest, MenuAttachesAControllerOrShowsWhyNot) {
  a->OnMultiParameterMenuCommand(1, 10);
  EXPECT_EQ(a->controllers[0].name, MString("Multiparameter 2"));
  EXPECT_EQ(a->controllers[0].index, a->FindParameterByExactName("MultiParameter 2"));
  EXPECT_TRUE(a->errors.empty());
  // Enabling a controller is what marks it as taken. With all of them enabled the command finds
  // none to attach and reports one error instead of replacing one.
  for (MController& c : a->controllers) c.enabledRecord.asBool.state = 1;
  a->OnMultiParameterMenuCommand(2, 10);
  ASSERT_EQ(a->errors.size(), 1u);
  EXPECT_EQ(a->errors[0], MString("Sorry, all controllers are already in use."));
}

TEST_F(MultiParameterElementTest, ClipboardCopyAndPaste) {
  MMultiParameter& source = a->multiParameters[0];
  source.name = "Copied";
  Target(source, 0, feedback);
  a->CopyMultiParameter(0);

  MMultiParameter& target = a->multiParameters[1];
  MMultiParameterParameter* kept = &target.GetTarget(0);
  // Grows the target to three entries, so that pasting a single one has to remove two while
  // keeping the object at position 0.
  Target(target, 2, depth);
  a->PasteMultiParameter(1);
  EXPECT_EQ(target.name, MString("Copied"));
  ASSERT_EQ(target.GetTargetCount(), 1);
  EXPECT_EQ(&target.GetTarget(0), kept);
  EXPECT_EQ(target.GetTarget(0).index, feedback);

  // Without data in the format: the reader's error, nothing changed.
  MMemoryClipboard empty;
  MClipboard::SetProvider(&empty);
  EXPECT_THROW(a->PasteMultiParameter(2), MException);
  EXPECT_TRUE(a->multiParameters[2].name.IsEmpty());

  // A damaged element brings the multiparameter back as it was.
  MXMLItem bad(MString("Whatever"));
  bad.SetAttribute("Name", "Bad");
  // Banks mode is needed for the damage to matter, because the text "ABC" is not read as bank data
  // in Normal mode.
  bad.SetAttribute("Mode", "Banks");
  (new MXMLItem(&bad, "Parameter"))->value = "ABC";
  // This goes into the local clipboard named empty, which is the provider since the step above, so
  // the paste now finds data in the right format but with unreadable content.
  bad.SaveToClipboard(MClipboard::RegisterFormat("QuorvaneMultiParameter"));
  EXPECT_THROW(a->PasteMultiParameter(1), MException);
  // The element's valid name and mode do not remain either: a failed paste is undone as a whole,
  // not kept up to the point of the error.
  EXPECT_EQ(target.name, MString("Copied"));
  EXPECT_EQ(target.mode, uint32_t(Mode::Normal));
}

TEST_F(MultiParameterElementTest, AddingAndChangingTargets) {
  MMultiParameter& mp = a->multiParameters[0];
  mp.enabledRecord.asBool.state = 1;
  // nextSelection is the fixture's answer to the parameter choice, and preselections records what
  // was offered as the current one. A negative answer means nothing was chosen: the call returns
  // -1 and adds no target.
  a->nextSelection = -1;
  EXPECT_EQ(a->AddMultiParameterTarget(0, 0), -1);
  EXPECT_EQ(mp.GetTargetCount(), 1);

  a->SetParameter(feedback, 0.3, false);
  a->nextSelection = feedback;
  // The return value is the position of the new target, which goes directly behind the one given:
  // 0 gives 1.
  EXPECT_EQ(a->AddMultiParameterTarget(0, 0), 1);
  ASSERT_EQ(mp.GetTargetCount(), 2);
  EXPECT_EQ(a->preselections.back(), 0);
  MMultiParameterParameter& added = mp.GetTarget(1);
  EXPECT_EQ(added.index, feedback);
  EXPECT_EQ(added.name, a->GetParameterID(feedback));
  // A new target remembers the value its parameter has at that moment, here the 0.3 set above. The
  // tolerance allows for single precision.
  EXPECT_NEAR(added.valueBackup, 0.3, 1e-6);
  // With at most 32 banks in use, index 32 is one past the last selectable bank; the array has
  // this extra entry and it starts at 0.5 too.
  EXPECT_FLOAT_EQ(added.banks[32], 0.5f);
  EXPECT_NE(mp.enabledRecord.asBool.state.Load(), 0);
  // Past the end: appended.
  EXPECT_EQ(a->AddMultiParameterTarget(0, 7), 2);

  a->nextSelection = depth;
  a->ChangeMultiParameterTarget(0, 1);
  EXPECT_EQ(a->preselections.back(), feedback);
  EXPECT_EQ(mp.GetTarget(1).index, depth);
  a->nextSelection = -5;
  a->ChangeMultiParameterTarget(0, 1);
  EXPECT_EQ(mp.GetTarget(1).index, depth);
}

}  // namespace

namespace {

// A host's change of a multiparameter that comes with the block (inside the
// process call) only tries the locks: while another thread holds the
// settings lock the target keeps its value, and the next block's
// preparation applies it. Uncontended it applies at once.
TEST_F(MultiParameterElementTest, AChangeInsideTheProcessCallNeverWaitsAndIsAppliedLater) {
  const auto [value, high, low] = FeedbackSweep();
  ASSERT_FALSE(HasFailure());
  std::atomic<bool> release{false};
  std::thread other = HoldSettingsLock(release);
  {
    MProcessingThreadScope scope;
    a->SetParameter(value, 1.0, false);
    EXPECT_DOUBLE_EQ(a->GetParameter(feedback), low);
    a->ApplyPendingMultiParameters();
    // A failed attempt must not drop the change: it stays pending through this call, and the one
    // after the join applies it.
    EXPECT_DOUBLE_EQ(a->GetParameter(feedback), low);
  }
  release = true;
  other.join();
  a->ApplyPendingMultiParameters();
  EXPECT_DOUBLE_EQ(a->GetParameter(feedback), high);

  {
    MProcessingThreadScope scope;
    a->SetParameter(value, 0.0, false);
  }
  EXPECT_DOUBLE_EQ(a->GetParameter(feedback), low);
}

// A VST 2.4 host sets parameters on its audio thread between blocks: there
// too a change only tries the locks, and a later block applies it.
TEST_F(MultiParameterElementTest, AChangeBetweenBlocksOnTheAudioThreadNeverWaits) {
  const auto [value, high, low] = FeedbackSweep();
  ASSERT_FALSE(HasFailure());
  std::atomic<bool> release{false};
  std::thread other = HoldSettingsLock(release);
  double whileHeld = -1.0;
  // Entering and leaving the scope once is enough to make this thread count as the audio thread
  // for the change that follows outside it. The value is read before release is set, so it shows
  // the state under the held lock.
  std::thread audio([&] {
    { MProcessingThreadScope block; }
    a->SetParameter(value, 1.0, false);
    whileHeld = a->GetParameter(feedback);
  });
  audio.join();
  release = true;
  other.join();
  EXPECT_DOUBLE_EQ(whileHeld, low);
  a->ApplyPendingMultiParameters();
  EXPECT_DOUBLE_EQ(a->GetParameter(feedback), high);
}

// A change left for later is applied by the next block's preparation even
// when nothing else is on in that block.
TEST_F(MultiParameterElementTest, AChangeLeftForLaterIsAppliedByTheNextQuietBlock) {
  const auto [value, high, low] = FeedbackSweep();
  ASSERT_FALSE(HasFailure());
  std::atomic<bool> release{false};
  std::thread other = HoldSettingsLock(release);
  {
    MProcessingThreadScope scope;
    a->SetParameter(value, 1.0, false);
  }
  release = true;
  other.join();
  ASSERT_DOUBLE_EQ(a->GetParameter(feedback), low);
  float silence[64] = {};
  // The same two silent channels serve as inputs and outputs; the remaining slots are null.
  float* inputs[MAudioPlugin::kChannelSlots] = {silence, silence};
  a->UpdateProcessingBlockSize(inputs, inputs, 64, true);
  a->PrepareForProcessing(inputs, 64);
  EXPECT_DOUBLE_EQ(a->GetParameter(feedback), high);
}

TEST_F(MultiParameterElementTest, RandomBankKeepsOnlyTheNewBank) {
  MMultiParameter& mp = a->multiParameters[0];
  mp.name = "Banked";
  mp.mode = uint32_t(Mode::Banks);
  mp.bankCount = 3;
  MMultiParameterParameter& t = Target(mp, 0, depth);
  t.banks[0] = 0.11f, t.banks[1] = 0.22f, t.banks[2] = 0.33f;
  // A controller that has nothing to do with the bank, set up to show that randomising leaves it
  // as it was.
  a->controllers[5].enabledRecord.asBool.state = 1;
  a->controllers[5].controller = 77;

  a->RandomizeMultiParameterBank(0, 2);
  // The value moves to the new bank's place: with three banks, bank 2 is at 1.0 and bank 0 at 0.0.
  // Bank 3 does not exist and leaves the value alone.
  EXPECT_DOUBLE_EQ(mp.valueRecord.asFloat.value.Load(), 1.0);
  EXPECT_EQ(mp.name, MString("Banked"));
  EXPECT_FLOAT_EQ(mp.GetTarget(0).banks[0], 0.11f);
  EXPECT_FLOAT_EQ(mp.GetTarget(0).banks[1], 0.22f);
  // The applied bank is what the parameter now holds.
  EXPECT_NEAR(a->GetParameter(depth), mp.GetTarget(0).banks[2], 1e-6);
  EXPECT_EQ(a->controllers[5].controller, 77);

  a->RandomizeMultiParameterBank(0, 0);
  EXPECT_DOUBLE_EQ(mp.valueRecord.asFloat.value.Load(), 0.0);
  EXPECT_FLOAT_EQ(mp.GetTarget(0).banks[1], 0.22f);
  a->RandomizeMultiParameterBank(0, 3);  // outside the bank count
  EXPECT_DOUBLE_EQ(mp.valueRecord.asFloat.value.Load(), 0.0);
}

}  // namespace
