#include "modulation/MModulationPluginBase.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"
#include "support/TempHome.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

class ModulationBaseTest : public vellisant::test::TempHome {};

// A small effect on the modulation base: a heading, the rate and the four
// sync records.
class ModulatedEffect : public MModulationPluginBase {
 public:
  ModulatedEffect() {
    records[0].InitGroup("Main", MString(), false, MString(), nullptr);
    info.parameters = records;
    info.parameterCount = 6;
    InitializeModulation(1, 0.01, 20.0, 0.2, 2);
  }
  void InitializeSyncParameters() override {
    hostSync.InitializeParameters(records[2], records[3], records[4], records[5], MString());
  }
  void Process(const MPluginProcessingInfo*, float* const*, float* const*, int32_t) override {}

  MPluginParameter records[6];
};

// A shape that is only its table of 8192 points (and the wrap point).
struct TableShape : MModulationShape {
  float table[8193];
  MShapeTableView GetTable() const override { return MShapeTableView{table, 8192.0}; }
  bool RecalculateIfNeeded() override { return false; }
  void SetLockTarget(MSynchronizer*) override {}
  void Save(MXMLItem&) override {}
  void Load(MXMLItem&) override {}
  double GetShapePosition() const override { return 0.0; }
  void SetLegacyShape(double) override {}
  void* GetObject() override { return this; }
};

struct Table final : TableShape {
  Table() {
    for (int i = 0; i < 8193; ++i) table[i] = i < 4096 ? 0.5f : -0.25f;
  }
};

struct HostLog {
  std::vector<int32_t> commands;
  static int64_t Callback(void* host, int32_t command, MPluginCallArgs&) {
    static_cast<HostLog*>(host)->commands.push_back(command);
    return 0;
  }
};

TEST_F(ModulationBaseTest, RateIncrementAndPosition) {
  ModulatedEffect e;
  e.Recalculate();  // no sample rate yet
  EXPECT_EQ(e.increment, 0.0);
  e.Prepare(2, 44100.0);
  e.Recalculate();
  EXPECT_DOUBLE_EQ(e.increment, 0.2 / 44100.0);
  EXPECT_EQ(e.records[1].name, MString("Rate"));
  EXPECT_EQ(e.records[1].key, MString("rate"));

  e.increment = 0.01;
  e.phase = 0.3;
  e.AdvancePosition(250);
  EXPECT_NEAR(e.phase, 0.8, 1e-12);
  e.phase = 0.3;
  e.AdvancePosition(300);
  EXPECT_NEAR(e.phase, 0.3, 1e-12);
  EXPECT_EQ(e.GetLatency(), 0);
  EXPECT_EQ(e.GetTailSize(), -1);
}

TEST_F(ModulationBaseTest, SyncSwitchDisablesTheRateControlOnce) {
  ModulatedEffect e;
  HostLog log;
  e.SetHost(&log, &HostLog::Callback);
  e.Prepare(2, 48000.0);
  e.Recalculate();
  EXPECT_TRUE(e.records[1].HasFlag(MPluginParameter::FlagEnabled));
  EXPECT_TRUE(log.commands.empty());
  e.hostSync.enabled = true;
  e.Recalculate();
  EXPECT_FALSE(e.records[1].HasFlag(MPluginParameter::FlagEnabled));
  ASSERT_EQ(log.commands.size(), 1u);
  EXPECT_EQ(log.commands[0], MPlugin::HostCommandAllParametersChanged);
  e.Recalculate();
  EXPECT_EQ(log.commands.size(), 1u);
  e.hostSync.enabled = false;
  e.Recalculate();
  EXPECT_TRUE(e.records[1].HasFlag(MPluginParameter::FlagEnabled));
  EXPECT_EQ(log.commands.size(), 2u);
}

TEST_F(ModulationBaseTest, SetRateFromSyncClampsAndNotifies) {
  ModulatedEffect e;
  HostLog log;
  e.SetHost(&log, &HostLog::Callback);
  e.Prepare(1, 48000.0);
  e.increment = 100.0 / 48000.0;  // 100 Hz, above the 20 Hz maximum
  e.SetRateFromSync();
  EXPECT_DOUBLE_EQ(e.records[1].asFloat.value, std::log10(20.0));
  e.increment = 2.0 / 48000.0;
  e.SetRateFromSync();
  EXPECT_DOUBLE_EQ(e.records[1].asFloat.value, std::log10(2.0));
  EXPECT_EQ(log.commands.back(), MPlugin::HostCommandParameterChanged);
}

MMIDIProcessorBase::NoteEvent Note(bool on, int count = 1) {
  MMIDIProcessorBase::NoteEvent event;
  event.channel = 0;
  event.note = 60;
  event.velocity = 0.8;
  event.on = on;
  event.noteCount = on ? 1 : 0;
  event.channelCount = on ? count : 0;
  return event;
}

TEST_F(ModulationBaseTest, MIDIResetSetsThePhase) {
  ModulatedEffect e;
  ASSERT_EQ(e.info.midiProcessor, &e.midiReset);
  e.phase = 0.1;
  e.midiReset.ProcessNote(Note(true));  // off by default
  EXPECT_EQ(e.phase, 0.1);
  e.midiReset.resetEnabled = true;
  e.midiReset.phase = 0.5;
  e.midiReset.ProcessNote(Note(false));  // note-offs not asked for
  EXPECT_EQ(e.phase, 0.1);
  e.midiReset.ProcessNote(Note(true));
  EXPECT_EQ(e.phase, 0.5);
  e.midiReset.noteOnOnlyFirst = true;
  e.phase = 0.1;
  e.midiReset.ProcessNote(Note(true, 2));  // a second held note
  EXPECT_EQ(e.phase, 0.1);

  // The settings live in the "MIDIReset" element.
  MXMLItem item{MString("Plugin")};
  e.Save(item);
  ModulatedEffect loaded;
  loaded.Load(item);
  EXPECT_TRUE(loaded.midiReset.resetEnabled);
  EXPECT_EQ(loaded.midiReset.phase, 0.5);
  EXPECT_TRUE(loaded.midiReset.noteOnOnlyFirst);
}

// Two channels at one phase share one block exactly while their
// declickers agree in every field; a difference in any one of them gives
// each channel its own.
TEST_F(ModulationBaseTest, ChannelsAtOnePhaseShareABlockOnlyWithEqualDeclickers) {
  const struct {
    const char* field;
    void (*change)(MDeclickRamp&);
  } cases[] = {
      {"none", [](MDeclickRamp&) {}},
      {"previous2", [](MDeclickRamp& r) { r.previous2 = 0.125f; }},
      {"previous1", [](MDeclickRamp& r) { r.previous1 = -0.0f; }},
      {"offset", [](MDeclickRamp& r) { r.offset = 1e-30f; }},
      {"step", [](MDeclickRamp& r) { r.step = 0.5f; }},
      {"pending", [](MDeclickRamp& r) { r.pending = 1; }},
      {"remaining", [](MDeclickRamp& r) { r.remaining = 3; }},
      {"inverseLength", [](MDeclickRamp& r) { r.inverseLength = 0.25; }},
      {"length", [](MDeclickRamp& r) { r.length = 7; }},
  };
  // Blocks that must grow first and blocks that fit.
  for (const bool sized : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.field) + (sized ? ", sized" : ""));
      ModulatedEffect e;
      e.SetShape(std::make_unique<Table>());
      e.Prepare(2, 10.0);
      c.change(e.declickers[1]);
      MSampleBlock buffers[2];
      if (sized)
        for (MSampleBlock& b : buffers) b.Ensure(4);
      const double* values[2] = {};
      e.FillModulatorBlocks(0, 0.0, 0.0, 0.25, 4, buffers, values);
      EXPECT_EQ(values[0] == values[1], c.change == cases[0].change);
    }
}

// A shape of uneven points, so that a point read from the wrong place shows.
struct UnevenTable final : TableShape {
  UnevenTable() {
    for (int i = 0; i < 8192; ++i) table[i] = static_cast<float>(std::sin(0.0021 * i) + 0.3 * std::cos(0.17 * i));
    table[8192] = table[0];
  }
};

// Both lanes' blocks and declickers come out as each lane alone gives them
// by definition: the table read at the serial phase sums, then the lane's
// own ramp (ApplyDeclickRamp). Two blocks in a row, so that what a block
// leaves in the declickers is used again.
TEST_F(ModulationBaseTest, TwoLanesReadAsEachLaneAlone) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto running = [](MDeclickRamp& r) {
    r.remaining = 5;
    r.offset = 0.2f;
    r.step = -0.04f;
    r.previous1 = 0.3f;
  };
  const struct {
    const char* name;
    double start0, start1, step;
    bool declick, changed;
    void (*set0)(MDeclickRamp&);
    void (*set1)(MDeclickRamp&);
  } cases[] = {
      {"shared, idle", 0.1, 0.1, 0.013, true, false, nullptr, nullptr},
      {"shared, shape changed", 0.1, 0.1, 0.013, true, true, nullptr, nullptr},
      {"shared, ramps running", 0.1, 0.1, 0.013, true, false, running, running},
      {"shared, declicking off", 0.1, 0.1, 0.013, false, true, running, running},
      {"shared, across a binade", 0.4999, 0.4999, 3.7e-5, true, true, nullptr, nullptr},
      {"shared, negative phases", 0.02, 0.02, -0.007, true, false, nullptr, nullptr},
      {"shared, past 32 bits of points", 262143.9, 262143.9, 0.02, true, false, nullptr, nullptr},
      {"shared, no phase", nan, nan, 0.01, true, false, nullptr, nullptr},
      {"apart", 0.1, 0.35, 0.013, true, true, nullptr, nullptr},
      {"one ramp running", 0.1, 0.1, 0.013, true, false, nullptr, running},
  };
  // The base's own shape (the signal generator's) and another.
  for (const bool generator : {true, false})
    for (const auto& c : cases)
      for (int n : {0, 1, 2, 3, 4, 7, 64}) {
        SCOPED_TRACE(std::string(c.name) + ", n " + std::to_string(n) + (generator ? ", generator" : ""));
        ModulatedEffect e;
        if (!generator) e.SetShape(std::make_unique<UnevenTable>());
        e.Prepare(2, 10.0);
        const float* table = e.shape->GetTable().table;
        e.info.rampState.declick = c.declick ? 1 : 0;
        if (c.set0 != nullptr) c.set0(e.declickers[0]);
        if (c.set1 != nullptr) c.set1(e.declickers[1]);
        MDeclickRamp expectedRamps[2] = {e.declickers[0], e.declickers[1]};
        MSampleBlock buffers[2];
        double starts[2] = {c.start0, c.start1};
        for (int block = 0; block < 2; ++block) {
          e.shapeChanged = block == 0 && c.changed ? 1 : 0;
          const double* values[2] = {};
          e.FillModulatorBlocks(0, starts[0], starts[1], c.step, n, buffers, values);
          for (int l = 0; l < 2; ++l) {
            std::vector<double> expected(static_cast<size_t>(n));
            double p = starts[l];
            for (int k = 0; k < n; ++k, p = p + c.step) {
              double point = 8192.0 * p;
              if (!(point >= 0.0 && point < 1e15)) point = 0.0;
              const long long i = static_cast<long long>(point);
              const float f = static_cast<float>(point - static_cast<double>(i));
              expected[k] = (1.0f - f) * table[i % 8192] + f * table[i % 8192 + 1];
            }
            if (c.declick) {
              if (e.shapeChanged != 0) expectedRamps[l].pending = 1;
              ApplyDeclickRamp(expectedRamps[l], expected.data(), n);
            }
            for (int k = 0; k < n; ++k)
              ASSERT_EQ(std::memcmp(&values[l][k], &expected[k], sizeof(double)), 0) << "lane " << l << " at " << k;
            EXPECT_EQ(
                std::memcmp(&e.declickers[l], &expectedRamps[l], offsetof(MDeclickRamp, length) + sizeof(int32_t)), 0)
                << "lane " << l << " declicker after block " << block;
            starts[l] = p;
          }
        }
      }
}

TEST_F(ModulationBaseTest, ModulatorBlockAndDeclick) {
  ModulatedEffect e;
  e.SetShape(std::make_unique<Table>());
  e.Prepare(2, 10.0);  // ramps of ten values
  const double increment = 0.25;
  const double* v = e.FillModulatorBlock(0, 0.0, &increment, 4, nullptr, nullptr);
  EXPECT_EQ(v[0], 0.5);
  EXPECT_EQ(v[1], 0.5);
  EXPECT_EQ(v[2], -0.25);
  EXPECT_EQ(v[3], -0.25);
  EXPECT_GE(e.shapeBlock.capacity, 4);

  // A shape change: the jump from the continuation (-0.25) to 0.5 fades
  // out over ten values; the first carries e (1 - 1/10).
  e.shapeChanged = 1;
  v = e.FillModulatorBlock(0, 0.0, &increment, 1, nullptr, nullptr);
  const float jump = static_cast<float>(static_cast<double>(2.0f * -0.25f - -0.25f) - 0.5);
  EXPECT_NEAR(v[0], 0.5 + jump * 0.9, 1e-7);
  EXPECT_FLOAT_EQ(e.declickers[0].previous2, -0.25f);
  EXPECT_FLOAT_EQ(e.declickers[0].previous1, static_cast<float>(v[0]));
  // Channel 1 was not triggered... until it is filled with the flag set.
  EXPECT_EQ(e.declickers[1].remaining, 0);

  // With the de-click option off a change shows as a step.
  ModulatedEffect plain;
  plain.SetShape(std::make_unique<Table>());
  plain.Prepare(1, 10.0);
  plain.info.rampState.declick = 0;
  plain.FillModulatorBlock(0, 0.5, &increment, 2, nullptr, nullptr);
  plain.shapeChanged = 1;
  v = plain.FillModulatorBlock(0, 0.0, &increment, 2, nullptr, nullptr);
  EXPECT_EQ(v[0], 0.5);
}

TEST(DeclickRampTest, AJumpFadesOutOverItsLengthHoweverTheBlocksSplit) {
  // Continuation 2 x 0.5 - 0.25 = 0.75 against a first value of 0.1: e =
  // 0.65; value k carries e (1 - (k + 1) / 4), from the fifth value on none.
  const float e = 0.65f;
  const std::vector<std::vector<int>> splits = {{6}, {1, 1, 1, 1, 1, 1}, {3, 3}, {4, 2}, {2, 1, 3}};
  for (const auto& split : splits) {
    MDeclickRamp ramps[MDeclickRamps::kChannels];
    MDeclickRamps::Init(ramps, 4.0);
    MDeclickRamp& ramp = ramps[0];
    ramp.previous2 = 0.25f;
    ramp.previous1 = 0.5f;
    ramp.pending = 1;
    std::vector<double> out;
    for (int n : split) {
      const float before = ramp.previous1;
      std::vector<double> block(static_cast<size_t>(n), 0.1);
      ApplyDeclickRamp(ramp, block.data(), n);
      out.insert(out.end(), block.begin(), block.end());
      EXPECT_EQ(ramp.previous1, static_cast<float>(block.back()));
      EXPECT_EQ(ramp.previous2, n == 1 ? before : static_cast<float>(block[block.size() - 2]));
    }
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[k], 0.1 + e * (1.0 - (k + 1) / 4.0), 1e-6) << k;
    EXPECT_EQ(out[4], 0.1);
    EXPECT_EQ(out[5], 0.1);
    EXPECT_EQ(ramp.remaining, 0);
    EXPECT_EQ(ramp.offset, 0.0f);
    EXPECT_EQ(ramp.step, 0.0f);
  }
}

// A MIDI reset window that logs its end.
struct LoggedWindow : MObject {
  LoggedWindow(std::vector<std::string>& log, int number) : log(log), number(number) {}
  ~LoggedWindow() override { log.push_back("delete " + std::to_string(number)); }
  std::vector<std::string>& log;
  int number;
};

// Panel services that record what the base asks for.
struct FakeServices : MModulationPanelServices {
  std::vector<MString> buttons;
  int editors = 0;
  MString editorIdentifier;
  void* editorShape = nullptr;
  int32_t editorMode = -1;
  int32_t editorOption = -1;
  std::vector<std::string> log;
  int windows = 0;
  MControl* shownOver = nullptr;
  void AddButton(const MPluginEditorAreas&, int32_t, const MString&, const MString& identifier, const MString&, Click,
                 void*) override {
    buttons.push_back(identifier);
  }
  MObject* CreateShapeEditor(const MPluginEditorAreas& areas, const MString& identifier, void* shape, int32_t mode,
                             uint8_t option, const MString&, ShapeChanged, void*) override {
    ++editors;
    editorIdentifier = identifier;
    editorShape = shape;
    editorMode = mode;
    editorOption = option;
    return reinterpret_cast<MObject*>(areas.own);  // never dereferenced
  }
  MObject* CreateMIDIResetEditor(MMIDIResetProcessor&, int32_t mode) override {
    ++windows;
    log.push_back("create " + std::to_string(windows) + " mode " + std::to_string(mode));
    return new LoggedWindow(log, windows);
  }
  void ShowModeless(MObject* window, const MPluginEditorAreas& over) override {
    log.push_back("show " + std::to_string(static_cast<LoggedWindow*>(window)->number));
    shownOver = over.own;
  }
};

// A panel that shows one control, for one index.
struct OnePanelControl final : MPanelParameterControls {
  OnePanelControl(int32_t i, MControl* c) : index(i), control(c) {}
  MObject* GetParameterControl(int32_t i) const noexcept override {
    return i == index ? reinterpret_cast<MObject*>(control) : nullptr;
  }
  int32_t index;
  MControl* control;
};

TEST_F(ModulationBaseTest, EditorPanelWithAndWithoutWindowSystem) {
  ModulatedEffect e;
  MControl* area = reinterpret_cast<MControl*>(&e);  // never dereferenced by the fake
  MPluginEditorAreas areas{area, nullptr};
  e.CreateEditorPanel(areas);  // no window system: state only
  EXPECT_EQ(e.editorAreas.own, area);
  EXPECT_EQ(e.shapeEditor, nullptr);

  FakeServices services;
  MModulationPanelServices::Installed() = &services;
  const int32_t knobs = 1;
  e.info.rampState.editorMode = &knobs;
  e.CreateEditorPanel(areas);  // the sync group has no panel control
  EXPECT_TRUE(services.buttons.empty());
  EXPECT_EQ(services.editors, 1);
  EXPECT_EQ(services.editorIdentifier, MString("signaleditor"));
  EXPECT_EQ(services.editorShape, e.shape->GetObject());
  EXPECT_EQ(services.editorMode, 1);
  EXPECT_EQ(services.editorOption, 1);
  const OnePanelControl syncGroup(e.syncIndex, area);
  areas.controls = &syncGroup;
  e.CreateEditorPanel(areas);
  ASSERT_EQ(services.buttons.size(), 2u);
  EXPECT_EQ(services.buttons[0], MString("MIDIReset"));
  EXPECT_EQ(services.buttons[1], MString("SetAsRate"));
  // An edit of the shape tells the host and recalculates.
  HostLog log;
  e.SetHost(&log, &HostLog::Callback);
  e.Prepare(1, 48000.0);
  e.OnShapeChanged(0.0, 0.0, 0.0);
  ASSERT_FALSE(log.commands.empty());
  EXPECT_EQ(log.commands[0], MPlugin::HostCommandSpecialParameterChanged);
  EXPECT_DOUBLE_EQ(e.increment, 0.2 / 48000.0);
  e.ReleaseEditorPanel(areas);
  EXPECT_EQ(e.editorAreas.own, nullptr);
  EXPECT_EQ(e.shapeEditor, nullptr);
  MModulationPanelServices::Installed() = nullptr;
}

// The MIDI reset window: a new one replaces the previous (deleted first
// when owned) and shows over the plug-in's panel area in the adapter's mode.
TEST_F(ModulationBaseTest, MIDIResetWindowReplacesThePrevious) {
  ModulatedEffect e;
  e.OpenMIDIResetEditor();  // no window system: nothing
  EXPECT_EQ(e.midiResetEditor, nullptr);

  FakeServices services;
  MModulationPanelServices::Installed() = &services;
  MControl* area = reinterpret_cast<MControl*>(&e);  // never dereferenced by the fake
  MPluginEditorAreas areas{area, nullptr};
  e.CreateEditorPanel(areas);
  const int32_t buttons = 2;
  e.info.rampState.editorMode = &buttons;
  e.OpenMIDIResetEditor();
  e.OpenMIDIResetEditor();
  const std::vector<std::string> owned = {"create 1 mode 2", "show 1", "create 2 mode 2", "delete 1", "show 2"};
  EXPECT_EQ(services.log, owned);
  EXPECT_EQ(services.shownOver, area);

  // A window the plug-in does not own is left to its owner.
  LoggedWindow* second = static_cast<LoggedWindow*>(e.midiResetEditor);
  e.ownsMidiResetEditor = 0;
  services.log.clear();
  e.OpenMIDIResetEditor();
  const std::vector<std::string> borrowed = {"create 3 mode 2", "show 3"};
  EXPECT_EQ(services.log, borrowed);
  delete second;
  delete e.midiResetEditor;
  e.midiResetEditor = nullptr;
  MModulationPanelServices::Installed() = nullptr;
}

// Old sync lengths ("parametersynclength" counts from index 4 on,
// "parametersynclength_" from 3) are applied after the parameters, so the
// base recalculates once more when it finds one.
TEST_F(ModulationBaseTest, OldSyncLengthRecalculatesOnceMore) {
  struct Case {
    const char* attribute;  // null: none
    const char* value;
    int recalculations;
    int32_t lengthIndex;  // -1: as saved
  };
  const Case cases[] = {
      {nullptr, nullptr, 1, -1},
      {"parametersynclength", "5", 2, 9},
      {"parametersynclength_", "5", 2, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute != nullptr ? c.attribute : "none");
    struct Counting : ModulatedEffect {
      void Recalculate() override {
        ++recalculations;
        ModulatedEffect::Recalculate();
      }
      int recalculations = 0;
    } e;
    e.Prepare(2, 44100.0);
    MXMLItem item{MString("Plugin")};
    e.Save(item);
    const int32_t saved = e.records[3].asEnum.index;
    if (c.attribute != nullptr) item.SetAttribute(MString(c.attribute), MString(c.value));
    e.recalculations = 0;
    e.Load(item);
    EXPECT_EQ(e.recalculations, c.recalculations);
    EXPECT_EQ(e.records[3].asEnum.index, c.lengthIndex < 0 ? saved : c.lengthIndex);
  }
}

}  // namespace
