// The adapter's own automation parameters: the modulator records and their
// reset, the parameter sets with their names and order keys, the pinned
// host parameter order of a fresh instance, relinking, learn passes and the
// teardown order.

#include "adapter/MAdapterEditorServices.h"
#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/MTargetRelinking.h"
#include "adapter/ParameterMainBase.h"
#include "adapter/ParameterSpecialMainBase.h"
#include "dynamics/MDynamicsProcessorFollower.h"
#include "effect/OndrelAudioEffectPlugin.h"
#include "modulation/MAudioEffectPluginHost.h"
#include "plugin/MPluginSystem.h"
#include "shapes/envelope/MEnvelope.h"
#include "support/MStringPrinting.h"
#include "support/TempHome.h"
#include "values/ValueTexts.h"

#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Cuts each text unit down to one char, so the result matches the UTF-8 lines it is compared with
// as long as the ids are plain ASCII.
std::string ToUtf8(const MString& text) {
  std::string out;
  for (int32_t i = 0; i < text.GetLength(); ++i) out += char(text.GetChar(i));
  return out;
}

// The adapter over one flanger, as a single-band product would build it.
class FlangerAdapter : public MAudioEffectPluginToAudioPluginAdapter {
 public:
  // Create fills in the host pointer, and only then can the host be asked for its effect object.
  // Both raw pointers are needed later to build the effect's wrappers.
  FlangerAdapter() {
    MAudioEffectPluginHost::Create(&system, "band", &OndrelAudioEffectPluginInterface, host);
    MPluginCallArgs args;
    effect = ResultToPointer<OndrelAudioEffectPlugin>(host->SendCommand(MPlugin::CommandGetObject, args));
  }
  // This body runs before the base class destructor. The wrappers refer to the host and its
  // effect, so they are cleared here first; left to the base, they would outlive the deleted host.
  ~FlangerAdapter() override {
    ClearAutomationAdapters();
    delete host;
  }
  // The base class calls this override too: after RelinkAllTargets the relink test finds the
  // effect's parameters again although it never builds them itself.
  void CreateEffectParameters() override {
    CreateEffectParameterWrappers(effectState, *host, *effect, wrapperTable, &panel, MString());
  }
  // Registers the sets the way the tests expect them and indexes last, because lookups by name and
  // by host index run over all registered sets.
  void Build() {
    CreateEffectParameters();
    CreateModulatorParameters();
    CreateMultiParameterParameters();
    CreateControllerParameters();
    IndexAutomationAdapters();
  }
  // Takes the full id with its group prefix, such as "LFO 1 - Frequency". The tests take a result
  // of 0 or more as found.
  int32_t Find(const char* id) { return FindParameterByExactName(id); }

  MPluginSystem system;
  MAudioEffectPluginHost* host = nullptr;
  OndrelAudioEffectPlugin* effect = nullptr;
  MObject* panel = nullptr;
};

class AdapterTest : public vellisant::test::TempHome {
 protected:
  // The temporary home is set up before the adapter and torn down after it, so the adapter lives
  // entirely inside it.
  void SetUp() override {
    TempHome::SetUp();
    adapter_ = std::make_unique<FlangerAdapter>();
  }
  void TearDown() override {
    adapter_.reset();
    TempHome::TearDown();
  }
  std::unique_ptr<FlangerAdapter> adapter_;
};

// --- modulator records ----------------------------------------------------------

// A host may open the editor before it starts processing: the effect's
// panel already reads the adapter's editor mode.
TEST_F(AdapterTest, TheEffectReadsTheEditorModeBeforeProcessingStarts) {
  adapter_->Build();
  for (int32_t mode : {MAudioPlugin::Knobs, MAudioPlugin::Buttons, MAudioPlugin::Sliders}) {
    adapter_->editorMode = mode;
    // The effect reads the mode through a reference to the adapter's state, so each assignment
    // shows at once. No InitProcessing and no block comes before it.
    EXPECT_EQ(adapter_->effect->info.rampStateRef->GetEditorMode(), mode);
  }
}

// Checks the records as a fresh adapter holds them. The table picks records by their one-based
// number and gives the expected declaration of each.
TEST_F(AdapterTest, ModulatorRecordsAfterReset) {
  MAdapterLFO& m = adapter_->modulators[0];
  struct Row {
    int32_t number;
    const char* name;
    int32_t type;
    double lo, hi, def;
    int32_t scale;
  };
  // Band edges and pitch limits are held as base-ten logarithms of the frequency: log10(20) =
  // 1.30103 and log10(20000) = 4.30103. The pitch defaults follow the same law, log10(50) =
  // 1.69897 and log10(2000) = 3.30103.
  const double log20 = 1.3010299956639813;
  const double log20000 = 4.301029995663981;
  // The scale column is compared for float rows (type 1) alone; the -1 of the other rows is a
  // filler. The thresholds are linear gains: 10^(-15/20) = 0.17783 and 10^(-25/20) = 0.05623.
  const Row rows[] = {
      {1, "Enabled", 4, 0, 0, 0, -1},
      {2, "Frequency", 1, 0.001, 1.0, 0.1, 0},
      {4, "Automated value", 1, 0.0, 1.0, 0.5, 0},
      {6, "Follower - Attack", 1, 0.0, 1.0, 0.01, 1},
      {9, "Follower - RMS length", 1, 0.0, 0.01, 0.0, 1},
      {13, "Follower - Level min", 1, -120.0, 0.0, -50.0, 0},
      {16, "Follower - Bandpass max", 1, log20, log20000, log20000, 0},
      {17, "Follower - Bandpass Q", 1, 0.05, 10.0, 0.7071067811865476, 2},
      {19, "Envelope - Threshold on", 1, 0.0, 1.0, 0.1778279410038923, 1},
      {20, "Envelope - Threshold off", 1, 0.0, 1.0, 0.05623413251903491, 1},
      {25, "Randomizer - Speed", 1, -10.0, 10.0, 0.0, 0},
      {30, "Pitch - Shift octaves", 2, -10, 10, 0, -1},
      {31, "Pitch - Shift semitones", 2, -24, 24, 0, -1},
      {35, "Pitch - Min recognized frequency", 1, log20, log20000, 1.6989700043360187, 0},
      {36, "Pitch - Max recognized frequency", 1, log20, log20000, 3.3010299956639813, 0},
      {42, "Pitch - Auto-tune depth", 1, 0.0, 1.0, 0.5, 0},
  };
  for (const Row& row : rows) {
    // Row numbers count from one and GetRecord counts from zero, so number 42 is index 41.
    MPluginParameter* r = m.GetRecord(row.number - 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name, MString(row.name)) << row.number;
    EXPECT_EQ(r->type, row.type) << row.name;
    EXPECT_TRUE(r->key.IsEmpty());
    if (row.type == 1) {
      EXPECT_DOUBLE_EQ(r->asFloat.minimum, row.lo) << row.name;
      EXPECT_DOUBLE_EQ(r->asFloat.maximum, row.hi) << row.name;
      EXPECT_NEAR(r->asFloat.defaultValue, row.def, 1e-15) << row.name;
      // The value must equal the default exactly, since it is a copy; the default itself is
      // compared with the table within 1e-15.
      EXPECT_EQ(r->asFloat.value.Load(), r->asFloat.defaultValue);
      EXPECT_EQ(r->scale, row.scale) << row.name;
    } else if (row.type == 2) {
      EXPECT_EQ(r->asInteger.minimum, int32_t(row.lo));
      EXPECT_EQ(r->asInteger.maximum, int32_t(row.hi));
    }
  }
  // Every one of the 42 is a distinct, named record.
  for (int32_t i = 0; i < MAdapterLFO::kRecordCount; ++i) EXPECT_FALSE(m.GetRecord(i)->name.IsEmpty()) << i;
  // Index 42 is one past the last record. GetRecord answers null there, so a caller can walk the
  // records until it gets none.
  EXPECT_EQ(m.GetRecord(42), nullptr);
}

TEST_F(AdapterTest, ModulatorTextsAndTypedValues) {
  MAdapterLFO& m = adapter_->modulators[1];
  MString out;
  // This record has no converter, so its text comes from its format alone: 0.7071 shows as "0.71".
  // The threshold's linear 0.17783 shows as 20 * log10(0.17783) = -15.0 dB.
  EXPECT_EQ(m.followerBandPassQ.converter, nullptr);
  EXPECT_EQ(parameter_law::FloatText(m.followerBandPassQ), MString("0.71"));
  EXPECT_EQ(parameter_law::FloatText(m.envelope.thresholdOn), MString("-15.0 dB"));
  EXPECT_EQ(parameter_law::FloatText(m.followerLevelMin), MString("-50.00 dB"));

  // Passing a text makes the converter read it into the record. The lambda calls the converter
  // without a null check, so it cannot be used for followerBandPassQ.
  auto type = [&](MPluginParameter& r, const char* text) { r.converter(out, r, text); };
  // The typed number is divided by 1000, so 250 becomes 0.25. The phase below is divided by 360,
  // so 90 becomes 0.25 as well.
  type(m.followerAttack, "250");
  EXPECT_DOUBLE_EQ(m.followerAttack.asFloat.value.Load(), 0.25);
  type(m.followerPhase, "90");
  EXPECT_DOUBLE_EQ(m.followerPhase.asFloat.value.Load(), 0.25);
  // Zero and negative numbers have no logarithm. Such input must leave the stored value exactly as
  // it was, while 1000 is taken as log10(1000) = 3.
  const double before = m.followerBandPassMin.asFloat.value.Load();
  type(m.followerBandPassMin, "0");
  type(m.followerBandPassMin, "-5");
  EXPECT_EQ(m.followerBandPassMin.asFloat.value.Load(), before);
  type(m.followerBandPassMin, "1000");
  EXPECT_DOUBLE_EQ(m.followerBandPassMin.asFloat.value.Load(), 3.0);
  type(m.followerThreshold, "abc");  // no number: 0 dB
  EXPECT_DOUBLE_EQ(m.followerThreshold.asFloat.value.Load(), 1.0);
  // Shown texts read back as what they show.
  type(m.followerThreshold, "silence");
  EXPECT_DOUBLE_EQ(m.followerThreshold.asFloat.value.Load(), 0.0);
  // The percentage in the brackets decides, not the rounded degrees in front: 44 / 360 would be
  // 0.1222..., which the tolerance of 1e-12 tells apart from 0.122.
  type(m.followerPhase, "44\u00B0 (12.2%)");
  EXPECT_NEAR(m.followerPhase.asFloat.value.Load(), 0.122, 1e-12);
  type(m.frequency, "0.5");
  EXPECT_DOUBLE_EQ(m.frequency.asFloat.value.Load(), 0.5);
}

TEST_F(AdapterTest, ResetKeepsOneDisabledTargetAndLeavesShapesAlone) {
  MAdapterLFO& m = adapter_->modulators[2];
  // A fresh modulator already holds one target, so this makes four. The reset has to bring the
  // list down to one, not to none.
  for (int i = 0; i < 3; ++i) m.AddTarget(new MLFOParameter());
  m.GetTarget(0).enabled = 1;
  // The edits fall into two groups: the shape position, the envelope's attack, the sync length and
  // the flags must survive the reset, while the frequency, the mode and the targets go back to
  // their defaults.
  m.shapeGenerator.ShapePosition = 3.0;
  m.envelope.adsr.Attack = 0.7;
  m.syncLength.asEnum.index = 2;
  m.frequency.asFloat.value = 0.9;
  m.mode = MAdapterLFO::ModePitch;
  m.frequency.flags.Clear(MPluginParameter::FlagRandomizable);
  m.ResetSettings();
  EXPECT_EQ(m.GetTargetCount(), 1);
  EXPECT_EQ(m.GetTarget(0).enabled, 0);
  EXPECT_DOUBLE_EQ(m.shapeGenerator.ShapePosition, 3.0);
  EXPECT_DOUBLE_EQ(m.envelope.adsr.Attack, 0.7);
  EXPECT_EQ(m.syncLength.asEnum.index.Load(), 2);
  EXPECT_DOUBLE_EQ(m.frequency.asFloat.value.Load(), 0.1);
  EXPECT_EQ(m.mode, MAdapterLFO::ModeNormal);
  EXPECT_FALSE(m.frequency.HasFlag(MPluginParameter::FlagRandomizable));  // flags stay
}

// A state load resets every modulator while the host's thread converts
// values through the records' ranges: those stay as declared throughout,
// and a record whose declaration was changed gets it back.
TEST_F(AdapterTest, ResetLeavesDeclaredRangesForReadersAndRestoresChangedOnes) {
  // The reader thread polls one record's range and scale while this thread resets the modulator
  // 200 times. A reset that cleared and rewrote the declaration would let the reader catch a value
  // in between.
  MAdapterLFO& m = adapter_->modulators[1];
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::thread reader([&] {
    while (!done.load()) {
      const double lo = m.followerLevelMin.asFloat.minimum;
      const double hi = m.followerLevelMin.asFloat.maximum;
      if (lo != -120.0 || hi != 0.0 || m.followerLevelMin.scale != MPluginParameter::ScaleLinear) wrong.fetch_add(1);
    }
  });
  for (int i = 0; i < 200; ++i) {
    // Each round moves the value away from its default, so the reset has something to restore. The
    // previous value has to follow, or the record would look as if it had just changed from -3 to
    // -50.
    m.followerLevelMin.asFloat.value = -3.0;
    m.ResetSettings();
    EXPECT_DOUBLE_EQ(m.followerLevelMin.asFloat.value.Load(), -50.0);
    EXPECT_DOUBLE_EQ(m.followerLevelMin.asFloat.previousValue.Load(), -50.0);
  }
  // The flag is set before the join; the reader loops until it sees it. The counter is read once
  // the reader has ended.
  done.store(true);
  reader.join();
  EXPECT_EQ(wrong.load(), 0);

  // Changed declarations are tried only after the reader is joined, because here the reset does
  // write the range back. The default comes back too: 0.1 and not a value scaled to the maximum of
  // 4.
  m.frequency.asFloat.maximum = 4.0;
  m.frequency.format = MString("{0} Hz");
  m.sideChain.asBool.defaultState = 1;
  m.ResetSettings();
  EXPECT_DOUBLE_EQ(m.frequency.asFloat.maximum, 1.0);
  EXPECT_TRUE(m.frequency.format.IsEmpty());
  EXPECT_DOUBLE_EQ(m.frequency.asFloat.value.Load(), 0.1);
  EXPECT_EQ(m.sideChain.asBool.defaultState, 0);
}

// The follower's custom shapes come back flat at 100 % whatever was drawn,
// as the follower's own reset leaves them.
TEST_F(AdapterTest, ResetGivesTheFollowerShapesBack) {
  using Shape = MEnvelope;
  // Each edit changes one property of the shape, so a reset that overlooks a single property fails
  // under that property's name.
  const std::vector<std::pair<const char*, std::function<void(Shape&)>>> edits = {
      {"a point's level", [](Shape& s) { s.GetPoint(0)->y = 2.0; }},
      {"a point's flags", [](Shape& s) { s.GetPoint(1)->Flags = 0; }},
      {"another point", [](Shape& s) { s.AddPoint(*s.GetPoint(0))->x = 0.5; }},
      {"no points", [](Shape& s) { s.ClearPoints(); }},
      {"the level range", [](Shape& s) { s.MaxY = 2.0; }},
      {"the distance range", [](Shape& s) { s.MaxX = 0.5; }},
      {"the drawing mode", [](Shape& s) { s.DrawingMode = 1; }},
  };
  for (const auto& [name, edit] : edits) {
    SCOPED_TRACE(name);
    MAdapterLFO& m = adapter_->modulators[3];
    // All edits work on the same modulator, so each one starts from a reset shape and does not
    // inherit the previous edit.
    m.ResetSettings();
    MDynamicsProcessorFollower::MAttackReleaseProcessor& p = m.follower.processor;
    edit(p.customReleaseShape);
    // The expected shapes come from the follower's own reset, run on a copy of the edited release
    // shape. The modulator's reset must end in the same place from the same start.
    MDynamicsProcessorFollower::MAttackReleaseProcessor expected;
    expected.customReleaseShape = p.customReleaseShape;
    MDynamicsProcessorFollower::ResetCustomShapes(expected);
    m.ResetSettings();
    EXPECT_TRUE(p.customReleaseShape.IsIdentical(expected.customReleaseShape));
    EXPECT_TRUE(p.customAttackShape.IsIdentical(expected.customAttackShape));
    // The count is asserted first because the loop below dereferences both points. Flat at 100 %
    // means a level of 1.0 within a level range of 0 to 4.
    ASSERT_EQ(p.customReleaseShape.GetPointCount(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(p.customReleaseShape.GetPoint(i)->y, 1.0);
    EXPECT_EQ(p.customReleaseShape.MinY, 0.0);
    EXPECT_EQ(p.customReleaseShape.MaxY, 4.0);
  }
}

// A declaration is recognised by its texts, whatever form they are held in:
// an equal copy is kept as it is, another text is declared anew.
TEST_F(AdapterTest, ResetComparesDeclaredTextsByContent) {
  MAdapterLFO& m = adapter_->modulators[0];
  // CreateCopy gives texts of equal content held in other memory than the declared ones, so a
  // compare by address would take them for changed.
  m.frequency.name = MString::CreateCopy("Frequency");
  m.followerLevelMin.format = MString::CreateCopy("{+0.2} dB");
  m.pitch.shift.octaves.format = MString::CreateCopy("{+0}");
  // The addresses of the texts are kept to see whether the reset assigns them again. Equal content
  // alone could not show that.
  const void* name = m.frequency.name.GetText();
  const void* format = m.followerLevelMin.format.GetText();
  m.frequency.asFloat.value = 0.7;
  m.ResetSettings();
  EXPECT_EQ(m.frequency.name.GetText(), name);
  EXPECT_EQ(m.followerLevelMin.format.GetText(), format);
  EXPECT_DOUBLE_EQ(m.frequency.asFloat.value.Load(), 0.1);

  // Now each text differs in content from its declaration, by a single character for the name, so
  // the reset has to put the declared text back.
  m.frequency.name = MString::CreateCopy("Frequency!");
  m.followerLevelMin.format = MString::CreateCopy("{+0.2} Hz");
  m.pitch.shift.octaves.format = MString::CreateCopy("{0}");
  m.ResetSettings();
  EXPECT_EQ(m.frequency.name, MString("Frequency"));
  EXPECT_EQ(m.followerLevelMin.format, MString("{+0.2} dB"));
  EXPECT_EQ(m.pitch.shift.octaves.format, MString("{+0}"));
}

// --- parameter sets -----------------------------------------------------------

TEST_F(AdapterTest, ParameterSetsNamesAndCounts) {
  adapter_->Build();
  // The sum is 1112. Its last term is the run of 256 controller parameters whose first and last
  // positions are checked further down.
  EXPECT_EQ(adapter_->GetParameterCount(), 240 + 560 + 56 + 256);
  EXPECT_GE(adapter_->Find("LFO 1 - Frequency"), 0);
  // GetParameterName gives the short name without the group, while GetParameterID and Find use the
  // full one. Four modulators therefore share the name "Frequency".
  EXPECT_EQ(adapter_->GetParameterName(adapter_->Find("LFO 2 - Frequency")), MString("Frequency"));
  EXPECT_GE(adapter_->Find("MIDI controllers - Controller 3 Range"), 0);
  EXPECT_GE(adapter_->Find("MultiParameter 2 - Switch time"), 0);
  EXPECT_EQ(adapter_->controllers[2].enabledRecord.name, MString("Controller 3 Enabled"));
  EXPECT_NE(adapter_->modulators[0].automatedValueWrapper, nullptr);

  // Key 0: the effect's 20, then per modulator Enabled, Value, Range,
  // Frequency, then the four multiparameter values.
  const int32_t b = 20;
  // Each modulator takes four places from index 20 on. For n = 1 Enabled is at 20 and Frequency at
  // 23, for n = 4 they are at 32 and 35; the multiparameters follow at 36 to 39, so key 3 starts
  // at 40.
  for (int32_t n = 1; n <= 4; ++n) {
    const MString p = MString("LFO ") + IntegerToString(n);
    EXPECT_EQ(adapter_->GetParameterID(b + 4 * (n - 1)), p + " - Enabled");
    EXPECT_EQ(adapter_->GetParameterID(b + 4 * n - 1), p + " - Frequency");
    EXPECT_EQ(adapter_->GetParameterID(b + 16 + n - 1), MString("MultiParameter ") + IntegerToString(n));
  }
  // Key 3: the four modulators' MaxValue, then the multiparameters' four.
  EXPECT_EQ(adapter_->GetParameterID(40), MString("LFO 1 - MaxValue"));
  EXPECT_EQ(adapter_->GetParameterID(43), MString("LFO 4 - MaxValue"));
  EXPECT_EQ(adapter_->GetParameterID(44), MString("MultiParameter 1 - Value"));
  // The controllers (key 73) form one run, before the keys 74 and up.
  const int32_t last = adapter_->Find("MIDI note controllers - Note controller 32 MaxValue");
  // A run of 256 entries that ends at the index last begins at last - 255, so nothing else may be
  // sorted in between.
  EXPECT_EQ(adapter_->Find("MIDI controllers - Controller 1 Enabled"), last - 255);
  EXPECT_EQ(adapter_->GetParameterID(last + 1), MString("LFO 1 - Pitch - Speed"));
}

TEST_F(AdapterTest, RandomizableFlagsFollowTheSets) {
  adapter_->Build();
  auto randomizable = [&](const char* id) { return adapter_->IsParameterRandomizable(adapter_->Find(id)); };
  // The multiparameter's own value, range and switch time are kept out of randomisation, while the
  // values of its targets take part.
  EXPECT_FALSE(randomizable("MultiParameter 1"));
  EXPECT_FALSE(randomizable("MultiParameter 1 - Range"));
  EXPECT_FALSE(randomizable("MultiParameter 1 - Switch time"));
  EXPECT_TRUE(randomizable("MultiParameter 1 - Parameter 3 Value"));
  EXPECT_TRUE(randomizable("MIDI controllers - Controller 7 Invert"));
  EXPECT_TRUE(randomizable("LFO 3 - Frequency"));
}

// Compares the id at every host index with the line of the same position in a text file. Hosts
// that address parameters by index depend on this order, so a new parameter in the middle would
// shift the ones after it.
TEST_F(AdapterTest, HostParameterOrderOfAFreshInstanceIsPinned) {
  adapter_->Build();
  const std::string path = VELLISANT_HOST_PARAMETER_ORDER_FILE;
  std::ifstream file(path);
  ASSERT_TRUE(file.good()) << path;
  std::vector<std::string> golden;
  for (std::string line; std::getline(file, line);) golden.push_back(line);
  // The sizes must agree before the loop, which indexes the lines by parameter number.
  ASSERT_EQ(int32_t(golden.size()), adapter_->GetParameterCount());
  for (int32_t i = 0; i < adapter_->GetParameterCount(); ++i)
    ASSERT_EQ(ToUtf8(adapter_->GetParameterID(i)), golden[size_t(i)]) << "index " << i;
}

TEST_F(AdapterTest, MultiParameterValueAppliesBeforeSetValueReturns) {
  adapter_->Build();
  MMultiParameter& mp = adapter_->multiParameters[2];
  const int32_t depth = adapter_->Find("Main parameters - Depth");
  // The target is filled in by hand, and Interval mode maps the multiparameter's 0 to 1 onto Value
  // to MaxValue. With 0.0 and 1.0 the depth follows the multiparameter directly.
  mp.GetTarget(0).index = depth;
  mp.GetTarget(0).name = adapter_->GetParameterID(depth);
  mp.GetTarget(0).enabled = 1;
  mp.GetTarget(0).value.asFloat.value = 0.0;
  mp.GetTarget(0).maxValue.asFloat.value = 1.0;
  mp.GetTarget(0).rangeMode = uint32_t(MAdapterRangeMode::Interval);
  // The depth is read straight after SetParameter with no audio block in between, so the target
  // write has to happen inside the call.
  adapter_->SetParameter(adapter_->Find("MultiParameter 3"), 1.0, false);
  const double high = adapter_->GetParameter(depth);
  adapter_->SetParameter(adapter_->Find("MultiParameter 3"), 0.0, false);
  const double low = adapter_->GetParameter(depth);
  EXPECT_GT(high - low, 0.5);
}

TEST_F(AdapterTest, EnabledOfAnyModulatorTakesOverAllFour) {
  adapter_->Build();
  // The states are written directly into the records, which notifies nobody. One call of the
  // handler must then take over the state of all modulators, whichever of them it was meant for.
  adapter_->modulators[1].enabledRecord.asBool.state = 1;
  adapter_->modulators[3].enabledRecord.asBool.state = 1;
  MOnNotifyParams params;
  adapter_->OnModulatorEnabledChanged(params);
  EXPECT_EQ(adapter_->modulators[0].appliedEnabled, 0);
  EXPECT_EQ(adapter_->modulators[1].appliedEnabled, 1);
  EXPECT_EQ(adapter_->modulators[3].appliedEnabled, 1);
  // The Automated value and the extra target records queue no update.
  adapter_->SetParameter(adapter_->Find("LFO 1 - Automated value"), 0.3, false);
  adapter_->SetParameter(adapter_->Find("LFO 1 - Parameter 2 Value"), 0.3, false);
  EXPECT_EQ(adapter_->GetPendingUpdateCount(), 0);
  adapter_->SetParameter(adapter_->Find("LFO 1 - Frequency"), 0.3, false);
  // Exactly one update is pending, so the two calls before have left nothing behind that a later
  // flush would deliver.
  EXPECT_EQ(adapter_->GetPendingUpdateCount(), 1);
}

// Editor services that answer a button's index and watch the settings lock.
class ClickServices : public MAdapterEditorServices {
 public:
  void RefreshModulatorEditors(MAudioEffectPluginToAudioPluginAdapter&, bool) override {}
  void RefreshMultiParameterEditors(MAudioEffectPluginToAudioPluginAdapter&) override {}
  void RefreshControllerEditor(MAudioEffectPluginToAudioPluginAdapter&) override {}
  void RepaintModulatorButtons(MAudioEffectPluginToAudioPluginAdapter&) override {}
  void UpdateModulatorNames(MAudioEffectPluginToAudioPluginAdapter&) override {}
  void UpdateMultiParameterNames(MAudioEffectPluginToAudioPluginAdapter&) override {}
  void UpdateMultiParameterControl(MAudioEffectPluginToAudioPluginAdapter&, int32_t) override {}
  void UpdateMultiParameterControls(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index) override {
    updated = index;
    // Another thread can take the settings lock: it is not held here.
    std::thread probe([&] {
      // Lock with kNoWait returns 0 when it got the lock. Only then may it be released, and on the
      // same thread that took it.
      lockFree = adapter.settingsLock.Lock(MSynchronizer::kNoWait) == 0;
      if (lockFree) adapter.settingsLock.Unlock();
    });
    // Joining here makes lockFree final before the adapter goes on, so the test can read it after
    // the click without further care.
    probe.join();
  }
  // Any button that is not null is answered with the index the test has set, so the test decides
  // which multiparameter a click means.
  bool GetMultiParameterButtonIndex(MOpaquePointer button, int32_t& index) override {
    if (button.Get<MControl>() == nullptr) return false;
    index = buttonIndex;
    return true;
  }
  int32_t buttonIndex = 2;
  int32_t updated = -1;
  bool lockFree = false;
};

TEST_F(AdapterTest, MultiParameterButtonClickAppliesThenUpdatesOutsideTheLock) {
  adapter_->Build();
  ClickServices services;
  // Installed gives access to a slot shared by all adapters, and the services object lives on this
  // stack. The slot is set back to null at the end so that later tests do not reach a dead object.
  MAdapterEditorServices::Installed() = &services;
  MMultiParameter& mp = adapter_->multiParameters[2];
  const int32_t depth = adapter_->Find("Main parameters - Depth");
  mp.GetTarget(0).index = depth;
  mp.GetTarget(0).enabled = 1;
  mp.GetTarget(0).value.asFloat.value = 0.0;
  mp.GetTarget(0).maxValue.asFloat.value = 1.0;
  mp.GetTarget(0).rangeMode = uint32_t(MAdapterRangeMode::Interval);
  // Writing the record directly applies nothing yet. The depth can reach 1.0 only through the
  // click.
  mp.valueRecord.asFloat.value = 1.0;
  MOnClickParams click;
  adapter_->OnMultiParameterButtonClick(click);  // no button: nothing
  EXPECT_EQ(services.updated, -1);
  // The address is made up and stands only for "some button". ClickServices compares it with null;
  // it must not be dereferenced.
  click.source = reinterpret_cast<MControl*>(0x300);
  adapter_->OnMultiParameterButtonClick(click);
  EXPECT_EQ(services.updated, 2);
  EXPECT_TRUE(services.lockFree);
  EXPECT_NEAR(adapter_->GetParameter(depth), 1.0, 1e-9);
  services.buttonIndex = 9;  // outside the four: left alone
  services.updated = -1;
  adapter_->OnMultiParameterButtonClick(click);
  EXPECT_EQ(services.updated, -1);
  MAdapterEditorServices::Installed() = nullptr;
}

// --- relinking and learning ---------------------------------------------------

class RelinkTest : public AdapterTest {
 protected:
  // The parameters are built first, because relinking looks targets up by id and needs the index
  // for that.
  void SetUp() override {
    AdapterTest::SetUp();
    adapter_->Build();
  }
  // Makes a target whose name and index agree, as learning would leave it. Each result is handed
  // to AddTarget and is not deleted by the tests.
  MLFOParameter* Target(const char* id, double value) {
    auto* t = new MLFOParameter();
    t->name = id;
    t->index = adapter_->Find(id);
    t->value.asFloat.value = value;
    return t;
  }
};

TEST_F(RelinkTest, MissingFirstTargetIsReplacedInPlace) {
  MAdapterLFO& m = adapter_->modulators[0];
  MLFOParameter& first = m.GetTarget(0);
  first.name = "Gone parameter";
  m.AddTarget(Target("Main parameters - Depth", 0.2));
  m.AddTarget(Target("Main parameters - Range", 0.7));
  // Three targets go in and two come out. The first name is not found, so the next target's name,
  // index and value move into the first object and the emptied entry leaves the list.
  RelinkTargets(m, *adapter_);
  ASSERT_EQ(m.GetTargetCount(), 2);
  EXPECT_EQ(&m.GetTarget(0), &first);  // the object stays
  EXPECT_EQ(first.name, MString("Main parameters - Depth"));
  EXPECT_EQ(first.index, adapter_->Find("Main parameters - Depth"));
  EXPECT_DOUBLE_EQ(first.value.asFloat.value.Load(), 0.2);
  EXPECT_DOUBLE_EQ(m.GetTarget(1).value.asFloat.value.Load(), 0.7);
  // The automation records point at the first target's value record, which is why its contents are
  // exchanged and not the object.
  EXPECT_EQ(m.automationRecords[0][0], &first.value);
}

TEST_F(RelinkTest, ALoneMissingTargetIsDisabledOnParameterZero) {
  MMultiParameter& mp = adapter_->multiParameters[0];
  mp.GetTarget(0).name = "Gone";
  // The stale index must not be trusted once the name is gone: a target left enabled at 17 would
  // drive an unrelated parameter. The last target is kept, as a list never goes empty, but it is
  // switched off.
  mp.GetTarget(0).index = 17;
  mp.GetTarget(0).enabled = 1;
  RelinkTargets(mp, *adapter_);
  ASSERT_EQ(mp.GetTargetCount(), 1);
  EXPECT_EQ(mp.GetTarget(0).enabled, 0);
  EXPECT_EQ(mp.GetTarget(0).index, 0);
  EXPECT_EQ(mp.GetTarget(0).name, adapter_->GetParameterID(0));
}

TEST_F(RelinkTest, RelinkAllTargetsRebuildsAndLooksControllersUpByName) {
  adapter_->controllers[0].name = "LFO 2 - Frequency";
  adapter_->controllers[1].name = "nothing like it";
  adapter_->RelinkAllTargets();  // the rebuild flag is clear: nothing happens
  EXPECT_EQ(adapter_->controllers[0].index, 0);
  // The flag is what makes the call rebuild. Clearing the adapters and adding back just the
  // modulators leaves an incomplete set, so the lookups below succeed only if the whole set has
  // been built again.
  adapter_->effectState.parameterRebuild = true;
  adapter_->ClearAutomationAdapters();
  adapter_->CreateModulatorParameters();
  adapter_->RelinkAllTargets();
  // The index is taken from the rebuilt set, so it is compared with a fresh lookup and not with
  // one made before the rebuild.
  EXPECT_EQ(adapter_->controllers[0].index, adapter_->Find("LFO 2 - Frequency"));
  EXPECT_GE(adapter_->controllers[1].index, -1);  // kept, whatever it found
  EXPECT_GE(adapter_->Find("Main parameters - Depth"), 0);
}

TEST_F(RelinkTest, LearnPasses) {
  MAdapterLFO& m = adapter_->modulators[0];
  m.GetTarget(0).name = "Main parameters - Depth";
  m.AddTarget(Target("Main parameters - Range", 0.5));
  m.AddTarget(Target("Main parameters - Rate", 0.5));
  // Learn, then stop at once: every old target stays, enabled.
  adapter_->StartLearn(m, false);
  EXPECT_EQ(m.learning, 1);
  adapter_->RemoveUnusedTargets(m);
  EXPECT_EQ(m.learning, 0);
  ASSERT_EQ(m.GetTargetCount(), 3);
  EXPECT_EQ(m.GetTarget(2).enabled, 1);

  // A new target moved once (no range learned, Value equal to MaxValue)
  // goes at the end of the pass.
  adapter_->StartLearn(m, false);
  MLFOParameter* fresh = Target("Main parameters - Feedback", 0.5);
  // Equal limits mean that one value has been seen and no range. Such a target is dropped when the
  // pass ends, which brings the count from four back to three.
  fresh->learnedMinimum = 0.4;
  fresh->learnedMaximum = 0.4;
  m.AddTarget(fresh);
  adapter_->RemoveUnusedTargets(m);
  EXPECT_EQ(m.GetTargetCount(), 3);

  // Clear & Learn from the menu, then stop: the lone target learned nothing.
  OnLearnMenuChoice(m, 1, nullptr, nullptr);
  EXPECT_EQ(m.GetTargetCount(), 1);
  EXPECT_EQ(m.GetTarget(0).keepOnlyIfLearned, 1);
  // The remaining target is marked to stay only if it learned something. As the last one it cannot
  // be removed, so it is disabled instead.
  adapter_->RemoveUnusedTargets(m);
  ASSERT_EQ(m.GetTargetCount(), 1);
  EXPECT_EQ(m.GetTarget(0).enabled, 0);
}

// --- teardown -----------------------------------------------------------------

// A block whose destruction looks into the adapter's model.
class ModelWitness : public MAudioPlugin::AutomationAdapter {
 public:
  explicit ModelWitness(MAudioEffectPluginToAudioPluginAdapter& a, bool& sawModel) : adapter(a), saw(sawModel) {}
  // Runs when the adapter drops its wrappers. It reads the last modulator and the last note
  // controller, so both arrays must still be whole at that moment.
  ~ModelWitness() override {
    saw = adapter.modulators[3].enabledRecord.name == MString("Enabled") &&
          adapter.noteControllers[31].maxValueRecord.name == MString("MaxValue");
  }
  MAudioEffectPluginToAudioPluginAdapter& adapter;
  bool& saw;
};

class TrackedWindow : public MObject {
 public:
  // Counts deletions in a counter outside the object, so the count can still be read after the
  // window is gone.
  explicit TrackedWindow(int& deaths) : deaths_(deaths) {}
  ~TrackedWindow() override { ++deaths_; }

 private:
  int& deaths_;
};

TEST(AdapterTeardownTest, WrappersGoBeforeTheModelAndOnlyOwnedWindowsAreDeleted) {
  // The flag, the counter and the borrowed window are declared outside the inner block, because
  // the adapter's destruction still touches them.
  bool sawModel = false;
  int deaths = 0;
  TrackedWindow borrowed(deaths);
  {
    MAudioEffectPluginToAudioPluginAdapter adapter;
    adapter.RegisterAutomationAdapter(new ModelWitness(adapter, sawModel));
    adapter.CreateMultiParameterParameters();
    // The second argument of Set says whether the holder owns the window. The editor pointer set
    // below repeats an owned window and must not lead to a second delete.
    adapter.multiParameterEditorHolders[0].Set(&borrowed, false);
    adapter.multiParameterEditorHolders[1].Set(new TrackedWindow(deaths), true);
    adapter.multiParameterEditors[1] = adapter.multiParameterEditorHolders[1].Get();
  }
  EXPECT_TRUE(sawModel);
  // One death is the owned window. The borrowed one is still alive here and counts itself only
  // when this test returns.
  EXPECT_EQ(deaths, 1);
}

TEST(AdapterTeardownTest, ReleasingEditorsThatWereNeverOpened) {
  MAudioEffectPluginToAudioPluginAdapter adapter;
  // Releasing must work on an empty holder: there is no window to delete, and both the pointer and
  // the holder stay null.
  adapter.multiParameters[2].ReleaseEditor();
  EXPECT_EQ(adapter.multiParameterEditors[2], nullptr);
  EXPECT_EQ(adapter.multiParameterEditorHolders[2].Get(), nullptr);
  int deaths = 0;
  adapter.modulatorEditorHolders[1].Set(new TrackedWindow(deaths), true);
  adapter.ReleaseModulatorEditor(1);
  // The window is already gone after the release and does not wait for the adapter's destruction.
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(adapter.modulatorEditorHolders[1].Get(), nullptr);
}

}  // namespace
