// Shape wrappers: the value tables of the signal-generator family and the
// ADSR, their flags, notification, randomisation, the shape lock and the
// editor connections.

#include "adapter/MWrapperEditorServices.h"
#include "adapter/ParameterSpecialMainBase.h"
#include "foundation/threads/MRandom.h"
#include "foundation/threads/ThreadTestTools.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MHostWriteScope.h"
#include "plugin/MProcessingThreadScope.h"
#include "shapes/generator/MSignalGeneratorRebuilder.h"
#include "support/MStringPrinting.h"
#include "values/ValueTexts.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using vellisant::test::Sleep;
using vellisant::test::WaitUntil;
using vellisant::test::WaitUntilAsleepOnFutex;

class CountingEffect : public MPlugin {
 public:
  void ParameterChanged(int32_t index) override { changed.push_back(index); }
  std::vector<int32_t> changed;
};

// Editor services that record what the wrappers ask of them.
class FakeServices : public MWrapperEditorServices {
 public:
  void UpdateParameterControl(MObject*, int32_t index) override { controls.push_back(index); }
  void UpdatePanel(MObject*) override { ++panels; }
  void RefreshEditor(MObject*) override { ++refreshes; }
  void UpdateEditorView(MObject*, View view) override { views.push_back(view); }
  void InvalidateWholeControl(MObject*) override { ++repaints; }
  NotifyEvent* GetEditorEvent(MObject*, EditorEvent kind) override { return &editorEvents[kind]; }
  ItemEventType* GetItemEvent(MObject*, ItemEvent kind) override { return &itemEvents[kind]; }
  NotifyEvent* GetEnvelopeGraphEvent(void*) override { return &graphEvent; }
  void NotifyEnvelopeGraphChanged(void* graph) override { graphs.push_back(graph); }

  std::vector<int32_t> controls;
  int panels = 0;
  int refreshes = 0;
  int repaints = 0;
  std::vector<View> views;
  std::vector<void*> graphs;
  NotifyEvent editorEvents[4];
  ItemEventType itemEvents[6];
  NotifyEvent graphEvent;
};

// Records what reaches the host.
class RecordingHost : public MAudioPlugin {
 public:
  void SendAutomation(int32_t index, double value01) override { sent.emplace_back(index, value01); }
  std::vector<std::pair<int32_t, double>> sent;
};

// A host's thread that has never processed audio, where a write rebuilds
// at once (this one may have processed in another test).
template <class F>
void OnHostThread(F&& f) {
  std::thread thread(std::forward<F>(f));
  thread.join();
}

class SpecialTest : public ::testing::Test {
 protected:
  void SetUp() override { effect_.lockRef = &shapeLock_; }
  void TearDown() override {
    plugin_.ClearAutomationAdapters();
    MWrapperEditorServices::Installed() = nullptr;
  }

  template <class W>
  W& Wrap(typename W::ObjectType& object, int32_t count) {
    auto* w = new W();
    w->effect = &effect_;
    w->object = &object;
    w->editorRef = &editor_;
    w->plugin = &plugin_;
    w->name = "Shape";
    w->count = count;
    plugin_.RegisterAutomationAdapter(w);
    return *w;
  }

  // Runs `work` on a thread that processes audio while another thread holds
  // the shape lock; false if the holder gave up waiting (2 s), that is if
  // `work` waited for the lock.
  template <class Work>
  bool OnAudioThreadWhileTheShapeLockIsHeld(Work work) {
    std::atomic<bool> held{false}, release{false}, gaveUp{false};
    std::thread holder([&] {
      shapeLock_.Lock(MSynchronizer::kWaitForever);
      held = true;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (!release && !(gaveUp = std::chrono::steady_clock::now() >= until)) std::this_thread::yield();
      shapeLock_.Unlock();
    });
    while (!held) std::this_thread::yield();
    std::thread audio([&] {
      { MProcessingThreadScope block; }
      work();
    });
    audio.join();
    release = true;
    holder.join();
    return !gaveUp;
  }

  RecordingHost plugin_;
  CountingEffect effect_;
  MLock shapeLock_;
  MObject* editor_ = nullptr;
  MSignalGenerator generator_;
  MADSR adsr_;
};

TEST_F(SpecialTest, GeneratorMainValues) {
  auto& w = Wrap<ParameterSignalGeneratorT<ParameterSGBase>>(generator_, 4);
  generator_.RecalculatePending = false;
  generator_.AnalysisPending = true;
  OnHostThread([&] { w.SetValue(0, 0.5, false); });
  EXPECT_DOUBLE_EQ(generator_.ShapePosition, 7.5);
  EXPECT_DOUBLE_EQ(w.GetValue(0), 0.5);
  // Rebuilt on the writer's thread, the lock being free, without an
  // analysis; the audio thread plays it from its next block.
  EXPECT_FALSE(generator_.RecalculatePending.load());
  EXPECT_FALSE(generator_.AnalysisPending.load());
  EXPECT_TRUE(generator_.RecalculateIfNeeded());
  MSignalGenerator expected(generator_);
  expected.Recalculate();
  EXPECT_EQ(std::memcmp(generator_.GetPlayedTable(), expected.GetWaveTable(), sizeof(float) * 8193), 0);
  EXPECT_EQ(w.GetValueText(0), FormatSignalGeneratorShape(7.5));
  EXPECT_EQ(w.GetName(1), MString("Custom morph"));
  EXPECT_DOUBLE_EQ(w.ParseValueText(0, "3"), 0.2);
  EXPECT_DOUBLE_EQ(w.ParseValueText(3, "40"), 0.4);
  // The shape texts read back as the position they show.
  EXPECT_DOUBLE_EQ(w.ParseValueText(0, "Mess"), 1.0);
  EXPECT_DOUBLE_EQ(w.ParseValueText(0, "50% Sine, 50% Harmonics"), 5.5 / 15.0);
  w.SetValue(3, 0.25, false);
  EXPECT_DOUBLE_EQ(generator_.Smoothness, 0.25);
  EXPECT_EQ(w.GetValueText(3), MString("25.0%"));
  // Outside the block: nothing read or written, but the change is told.
  EXPECT_EQ(w.GetValue(4), 0.0);
  EXPECT_EQ(w.GetValueText(4), MString());
  effect_.changed.clear();
  w.SetValue(4, 1.0, false);
  EXPECT_EQ(effect_.changed, std::vector<int32_t>{-1});
  EXPECT_EQ(w.GetID(0), MString("Shape"));
  EXPECT_DOUBLE_EQ(w.GetDefaultValue(0), 0.5);
  EXPECT_TRUE(w.IsInterpolated(0));
}

// A host writing values from its own thread (thousands in a row) is not
// kept waiting for each rebuild: the worker rebuilds, and the table the
// audio thread takes next is the written value's.
TEST_F(SpecialTest, AHostWriteLeavesTheRebuildToTheWorker) {
  auto& w = Wrap<ParameterSignalGeneratorT<ParameterSGBase>>(generator_, 4);
  generator_.RecalculatePending = false;
  MSignalGeneratorRebuilder::WaitIdle();
  const int64_t rebuilt = MSignalGeneratorRebuilder::GetCompletedCount();
  OnHostThread([&] {
    MHostWriteScope writing;
    w.SetValue(0, 0.5, false);
  });
  MSignalGeneratorRebuilder::WaitIdle();
  EXPECT_EQ(MSignalGeneratorRebuilder::GetCompletedCount(), rebuilt + 1);
  EXPECT_FALSE(generator_.RecalculatePending.load());
  EXPECT_TRUE(generator_.RecalculateIfNeeded());
  MSignalGenerator expected(generator_);
  expected.Recalculate();
  EXPECT_EQ(std::memcmp(generator_.GetPlayedTable(), expected.GetWaveTable(), sizeof(float) * 8193), 0);
}

// Every block over one generator shares its write count, which each
// write and randomisation through any of them moves (the plug-in's ramps
// then read only those blocks); an envelope's block has none.
TEST_F(SpecialTest, WritesThroughEveryBlockOverAGeneratorMoveItsSharedCount) {
  auto& main = Wrap<ParameterSignalGeneratorT<ParameterSGBase>>(generator_, 4);
  auto& steps = Wrap<ParameterSignalGeneratorStepSequencerT<ParameterSGBase>>(generator_, 32);
  auto& harmonics = Wrap<ParameterSignalGeneratorHarmonicsT<ParameterSGBase>>(generator_, 138);
  auto* custom = new ParameterSignalGeneratorTransformationsT<ParameterSGBaseCustom>();
  custom->object = &generator_;
  custom->plugin = &plugin_;
  custom->count = 4;
  plugin_.RegisterAutomationAdapter(custom);
  auto& adsr = Wrap<ParameterADSRT<ParameterADSRBase>>(adsr_, 11);
  MAudioPlugin::AutomationAdapter* blocks[] = {&main, &steps, &harmonics, custom};
  for (MAudioPlugin::AutomationAdapter* block : blocks)
    EXPECT_EQ(block->GetSharedWriteCount(), &generator_.ValueWrites);
  EXPECT_EQ(adsr.GetSharedWriteCount(), nullptr);

  OnHostThread([&] {
    uint32_t expected = generator_.ValueWrites.load();
    for (MAudioPlugin::AutomationAdapter* block : blocks) {
      block->SetValue(0, 0.25, false);
      EXPECT_EQ(generator_.ValueWrites.load(), ++expected);
    }
    main.Randomize(0.5);
    EXPECT_EQ(generator_.ValueWrites.load(), ++expected);
  });
  MSignalGenerator copy(generator_);
  EXPECT_EQ(copy.ValueWrites.load(), 0u);
}

TEST_F(SpecialTest, StepValuesAndShapes) {
  auto& values = Wrap<ParameterSignalGeneratorStepSequencerT<ParameterSGBase>>(generator_, 32);
  values.SetValue(3, 0.25, false);
  EXPECT_FLOAT_EQ(generator_.Item[3], -0.5f);
  EXPECT_DOUBLE_EQ(values.GetValue(3), 0.25);
  EXPECT_EQ(values.GetName(31), MString("Value 32"));
  EXPECT_DOUBLE_EQ(values.ParseValueText(0, "-50"), 0.25);
  EXPECT_EQ(values.GetID(0), MString("Shape - Step sequencer"));

  auto& types = Wrap<ParameterSignalGeneratorStepSequencerTypesT<ParameterSGBase>>(generator_, 32);
  // Automation is held to the table of step shapes (37 of them, 0 to 36).
  types.SetValue(0, 1.0, false);
  EXPECT_EQ(generator_.Types[0], MSignalGenerator::kStepTypeCount - 1);
  EXPECT_EQ(types.GetValueText(0), MString("Wobble 4 mirror"));
  types.SetValue(1, 1.0 / 37.0, false);
  EXPECT_EQ(generator_.Types[1], 1);
  EXPECT_EQ(types.GetValueText(1), MString("Linear up"));
  EXPECT_DOUBLE_EQ(types.GetValue(1), 1.0 / 37.0);
  types.SetValue(2, -4.0, false);
  EXPECT_EQ(generator_.Types[2], 0);
  EXPECT_DOUBLE_EQ(types.ParseValueText(0, "74"), 1.0);
  EXPECT_DOUBLE_EQ(types.ParseValueText(0, "Linear up"), 1.0 / 37.0);
  EXPECT_DOUBLE_EQ(types.ParseValueText(0, "Saw down"), 18.0 / 37.0);
  // A name two shapes share reads as the first of them, shown the same.
  EXPECT_DOUBLE_EQ(types.ParseValueText(0, "Wobble 4 mirror"), 32.0 / 37.0);
  EXPECT_EQ(types.GetName(0), MString("Shape 1"));
}

TEST_F(SpecialTest, TransformationsAndHarmonics) {
  auto& t = Wrap<ParameterSignalGeneratorTransformationsT<ParameterSGBase>>(generator_, 4);
  OnHostThread([&] { t.SetValue(2, 0.75, false); });
  EXPECT_DOUBLE_EQ(generator_.Operations.FullSkew, 0.5);
  EXPECT_EQ(t.GetName(3), MString("Halve"));
  EXPECT_EQ(t.GetID(0), MString("Shape - Transformations"));

  auto& s = Wrap<ParameterSignalGeneratorShapeHarmonicsT<ParameterSGBase>>(generator_, 14);
  OnHostThread([&] { s.SetValue(2, 0.3, false); });  // level of harmonic 2
  EXPECT_EQ(generator_.Operations.Harmonic[1], double(float(2 * 0.3 - 1)));
  OnHostThread([&] { s.SetValue(13, 0.1, false); });
  EXPECT_EQ(generator_.Operations.HarmonicPhase[6], double(float(0.1)));
  EXPECT_EQ(s.GetName(13), MString("Phase 7"));
  EXPECT_EQ(s.GetID(0), MString("Shape - Shape harmonics"));

  auto& h = Wrap<ParameterSignalGeneratorHarmonicsT<ParameterSGBase>>(generator_, 138);
  generator_.AnalysisPending = true;
  OnHostThread([&] { h.SetValue(10, 0.3, false); });
  EXPECT_FLOAT_EQ(generator_.Harmonics.Magnitudes[0], 0.3f);
  EXPECT_FALSE(generator_.AnalysisPending.load());
  EXPECT_FALSE(generator_.RecalculatePending.load());
  EXPECT_TRUE(generator_.Harmonics.AnalysisMessage.IsEmpty());
  OnHostThread([&] { h.SetValue(1, 0.25, false); });  // "Generator - Slope" asks for a new analysis
  EXPECT_DOUBLE_EQ(generator_.Harmonics.Slope, -0.5);
  EXPECT_FALSE(generator_.AnalysisPending.load());
  EXPECT_EQ(generator_.Harmonics.AnalysisMessage, MString("Sample not loaded or too short."));
  EXPECT_EQ(h.GetName(137), MString("Harmonics - Phase 64"));
  EXPECT_EQ(h.GetName(5), MString("Post-processor - Sharpen"));
  EXPECT_EQ(h.GetValue(138), 0.0);
  EXPECT_EQ(h.GetValueText(138), MString());
}

TEST_F(SpecialTest, ADSRTimesSettingsAndReserved) {
  auto& w = Wrap<ParameterADSRT<ParameterADSRBase>>(adsr_, 11);
  w.SetValue(1, 0.5, false);
  EXPECT_DOUBLE_EQ(adsr_.Attack, 0.625);
  EXPECT_DOUBLE_EQ(w.GetValue(1), 0.5);
  EXPECT_GT(adsr_.AttackEnd, adsr_.DelayEnd);  // recalculated at once
  EXPECT_DOUBLE_EQ(w.ParseValueText(1, "625"), 0.5);
  EXPECT_DOUBLE_EQ(w.ParseValueText(1, "-5"), 0.0);
  EXPECT_EQ(w.GetValueText(1), FormatTimeMS(0.625));
  w.SetValue(9, 0.0, false);
  EXPECT_DOUBLE_EQ(adsr_.ReleaseShape, -1.0);
  EXPECT_FALSE(w.IsInterpolated(0));

  editor_ = reinterpret_cast<MObject*>(0x100);  // an open editor
  effect_.changed.clear();
  w.SetValue(10, 0.2, false);
  EXPECT_DOUBLE_EQ(w.reserved, 0.2);
  EXPECT_DOUBLE_EQ(w.GetValue(10), 0.2);
  EXPECT_EQ(w.GetName(10), MString("Reserved"));
  EXPECT_TRUE(effect_.changed.empty());
  EXPECT_EQ(plugin_.GetPendingUpdateCount(), 0);
  w.SetValue(5, 0.2, false);
  EXPECT_EQ(plugin_.GetPendingUpdateCount(), 1);
  editor_ = nullptr;
}

TEST_F(SpecialTest, ADSRRandomisesFullyWhateverTheAmount) {
  auto& w = Wrap<ParameterADSRT<ParameterADSRBase>>(adsr_, 11);
  adsr_.Delay = 0.3;
  MRandom::SetState(12345);
  w.Randomize(0.1);
  const MADSR small = adsr_;
  MRandom::SetState(12345);
  w.Randomize(1.0);
  EXPECT_EQ(small.Attack, adsr_.Attack);
  EXPECT_EQ(small.Release, adsr_.Release);
  EXPECT_DOUBLE_EQ(adsr_.Delay, 0.3);
  // The draws from the formulas: attack 0.1 u², release 10 u².
  MRandom::SetState(12345);
  const double u1 = MRandom::Next() / 32767.0;
  EXPECT_DOUBLE_EQ(adsr_.Attack, 0.1 * u1 * u1);
  EXPECT_LE(adsr_.Release, 10.0);
  EXPECT_LE(std::fabs(adsr_.AttackShape), 1.0);
}

TEST_F(SpecialTest, GeneratorRandomisation) {
  auto& w = Wrap<ParameterSignalGeneratorT<ParameterSGBase>>(generator_, 4);
  generator_.ShapePosition = 7.5;
  generator_.Smoothness = 0.4;
  MRandom::SetState(777);
  w.Randomize(0.0);
  MRandom::SetState(777);
  const double u1 = MRandom::Next() / 32767.0;
  const double u2 = MRandom::Next() / 32767.0;
  EXPECT_DOUBLE_EQ(generator_.ShapePosition, 7.5);
  EXPECT_DOUBLE_EQ(generator_.EnvelopeDepth, u2);
  EXPECT_DOUBLE_EQ(generator_.Smoothness, 0.4);
  (void)u1;
  // Step values, step shapes and shape harmonics do not randomise.
  auto& steps = Wrap<ParameterSignalGeneratorStepSequencerT<ParameterSGBase>>(generator_, 32);
  const float before = generator_.Item[0];
  effect_.changed.clear();
  steps.Randomize(1.0);
  EXPECT_EQ(generator_.Item[0], before);
  EXPECT_TRUE(effect_.changed.empty());
}

// The effect's lock is its processing lock: a generator's values pass it
// (a block that met it would be silent), other objects' writes wait for it.
TEST_F(SpecialTest, GeneratorWritesPassTheEffectsLockWhileOtherWritesWaitForIt) {
  auto& w = Wrap<ParameterSignalGeneratorT<ParameterSGBase>>(generator_, 4);
  auto& a = Wrap<ParameterADSRT<ParameterADSRBase>>(adsr_, 11);
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    shapeLock_.Lock(MSynchronizer::kWaitForever);
    held = true;
    while (!release) std::this_thread::yield();
    shapeLock_.Unlock();
  });
  while (!held) std::this_thread::yield();
  OnHostThread([&] { w.SetValue(1, 0.9, false); });
  EXPECT_DOUBLE_EQ(generator_.EnvelopeDepth, 0.9);
  EXPECT_FALSE(generator_.RecalculatePending.load());  // rebuilt here all the same

  std::atomic<bool> done{false};
  std::atomic<pid_t> writerId{0};
  std::thread writer([&] {
    writerId = ::gettid();
    a.SetValue(1, 0.9, false);
    done = true;
  });
  EXPECT_TRUE(WaitUntil([&] { return writerId != 0; }));
  // Asleep on the lock itself with no time-out: only the holder's unlock
  // can end that wait, so the write cannot have happened yet.
  EXPECT_TRUE(WaitUntilAsleepOnFutex(writerId, Sleep::kWithoutTimeOut, &shapeLock_, sizeof shapeLock_));
  EXPECT_FALSE(done.load());
  release = true;
  writer.join();
  holder.join();
  EXPECT_TRUE(done.load());
}

// A VST 2.4 host sets parameters on its audio thread between blocks: there
// an ADSR's write, behind the effect's processing lock or the adapter's
// shape lock, returns at once while the lock is busy, and the next block
// writes the value.
TEST_F(SpecialTest, AnADSRWriteOnTheAudioThreadNeverWaitsAndLandsAtTheNextBlock) {
  auto& effectSide = Wrap<ParameterADSRT<ParameterADSRBase>>(adsr_, 11);
  MADSR custom;
  auto* adapterSide = new ParameterADSRT<ParameterADSRBaseCustom>();
  adapterSide->object = &custom;
  adapterSide->editorRef = &editor_;
  adapterSide->shapeLock = &shapeLock_;
  adapterSide->plugin = &plugin_;
  adapterSide->count = 11;
  plugin_.RegisterAutomationAdapter(adapterSide);
  struct Case {
    const char* lock;
    MAudioPlugin::AutomationAdapter* block;
    MADSR* object;
  };
  for (const Case& c :
       {Case{"the processing lock", &effectSide, &adsr_}, Case{"the shape lock", adapterSide, &custom}}) {
    const double before = c.object->Attack;
    double whileHeld = -1.0;
    EXPECT_TRUE(OnAudioThreadWhileTheShapeLockIsHeld([&] {
      c.block->SetValue(1, 0.5, false);
      whileHeld = c.object->Attack;
    })) << c.lock;
    EXPECT_DOUBLE_EQ(whileHeld, before) << c.lock;
    plugin_.ApplyDeferredWrites();
    EXPECT_DOUBLE_EQ(c.object->Attack, 0.625) << c.lock;
  }
}

// Randomising on the audio thread (a host's trigger between blocks) never
// waits for the shape lock: the ADSR's behind the effect's lock, the
// generator's behind the lock its rebuilds hold. The draws are made once
// the next block finds the lock free.
TEST_F(SpecialTest, ARandomisationOnTheAudioThreadNeverWaitsAndLandsAtTheNextBlock) {
  auto& adsr = Wrap<ParameterADSRT<ParameterADSRBase>>(adsr_, 11);
  auto& main = Wrap<ParameterSignalGeneratorT<ParameterSGBase>>(generator_, 4);
  generator_.LockTarget = &shapeLock_;
  struct Case {
    const char* block;
    MAudioPlugin::AutomationAdapter* wrapper;
    double* value;
    int draw;  // the draw the value takes: attack 0.1 u1^2, envelope depth u2
  };
  for (const Case& c :
       {Case{"ADSR", &adsr, &adsr_.Attack, 1}, Case{"generator", &main, &generator_.EnvelopeDepth, 2}}) {
    *c.value = 0.75;
    double whileHeld = -1.0;
    EXPECT_TRUE(OnAudioThreadWhileTheShapeLockIsHeld([&] {
      c.wrapper->Randomize(0.0);
      whileHeld = *c.value;
    })) << c.block;
    EXPECT_DOUBLE_EQ(whileHeld, 0.75) << c.block;
    MRandom::SetState(4321);
    plugin_.ApplyDeferredWrites();
    MRandom::SetState(4321);
    const double u1 = MRandom::Next() / 32767.0;
    const double u2 = MRandom::Next() / 32767.0;
    EXPECT_DOUBLE_EQ(*c.value, c.draw == 1 ? 0.1 * u1 * u1 : u2) << c.block;
  }
  generator_.LockTarget = nullptr;
}

// A stereo plug-in that processes nothing; blocks of 1,024 samples ramp in
// four sub-blocks.
class RampingHost : public MAudioPlugin {
 public:
  RampingHost() {
    inputChannelNames.Add(MString("In L"));
    inputChannelNames.Add(MString("In R"));
    outputChannelNames.Add(MString("Out L"));
    outputChannelNames.Add(MString("Out R"));
  }
  void Start() {
    SetSampleRate(44100.0);
    SetChannels(2, 2);
    InitProcessing();
  }
  void Process(float**, float**, int32_t) override {
    if (onProcess) onProcess();
  }
  std::function<void()> onProcess;
};

// The generator's values, with a hook run on the first read of its shape
// position once armed: the instant between a ramp's check and its step.
std::atomic<bool> gCheckArmed{false};
std::function<void()> gAtCheck;
class CheckedGenerator : public ParameterSignalGeneratorT<ParameterSGBase> {
 public:
  double GetValue(int32_t local) override {
    const double value = ParameterSignalGeneratorT<ParameterSGBase>::GetValue(local);
    if (local == 0 && gCheckArmed.exchange(false)) gAtCheck();
    return value;
  }
};

// A generator's ramp writes the shape values themselves (there is no
// modulated copy): a host's write from another thread made just as a step
// has found the value where the last step left it is not written over by
// that step, and stands after the block.
TEST_F(SpecialTest, AHostWriteBetweenARampsCheckAndItsStepStands) {
  RampingHost host;
  auto* w = new CheckedGenerator();
  w->effect = &effect_;
  w->object = &generator_;
  w->editorRef = &editor_;
  w->plugin = &host;
  w->name = "Shape";
  w->count = 4;
  host.RegisterAutomationAdapter(w);
  host.IndexAutomationAdapters();
  host.Start();
  std::vector<float> buffers[4];
  for (auto& b : buffers) b.assign(1024, 0.0f);
  float* in[16] = {buffers[0].data(), buffers[1].data()};
  float* out[16] = {buffers[2].data(), buffers[3].data()};
  host.SetParameter(0, 0.2, false);
  host.ProcessAudio(in, out, 1024, true);  // the snapshot
  host.SetParameter(0, 0.6, false);

  std::thread writer;
  std::atomic<bool> written{false};
  gAtCheck = [&] {
    writer = std::thread([&] {
      host.SetParameter(0, 0.9, false);
      written = true;
    });
    // The write is given the time to land here, unless it waits for the step.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (!written && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  };
  int32_t sub = 0;
  host.onProcess = [&] {
    if (++sub == 1) gCheckArmed = true;
  };
  host.ProcessAudio(in, out, 1024, true);
  ASSERT_TRUE(writer.joinable());
  writer.join();
  EXPECT_DOUBLE_EQ(generator_.ShapePosition, 15.0 * 0.9);
  host.onProcess = nullptr;
  host.ProcessAudio(in, out, 1024, true);
  EXPECT_DOUBLE_EQ(generator_.ShapePosition, 15.0 * 0.9);
  host.ClearAutomationAdapters();
  gAtCheck = nullptr;
}

TEST_F(SpecialTest, EditorConnectionsSendTheirParameters) {
  FakeServices services;
  MWrapperEditorServices::Installed() = &services;
  auto& main = Wrap<ParameterSignalGeneratorT<ParameterSGBase>>(generator_, 4);
  auto& types = Wrap<ParameterSignalGeneratorStepSequencerTypesT<ParameterSGBase>>(generator_, 32);
  plugin_.IndexAutomationAdapters();
  // Closed editor: nothing is connected or refreshed.
  main.AttachEditor();
  main.NotifyValueChanged();
  EXPECT_FALSE(services.editorEvents[MWrapperEditorServices::EditorChanged].HasHandlers());
  EXPECT_EQ(services.refreshes, 0);

  editor_ = reinterpret_cast<MObject*>(0x100);
  main.AttachEditor();
  main.AttachEditor();  // again: still one handler
  types.AttachEditor();
  EXPECT_EQ(services.editorEvents[MWrapperEditorServices::EditorChanged].GetHandlerCount(), 1);
  // The editor wrote the generator itself: each event counts as a write of
  // it, which the plug-in's ramps hear of.
  const uint32_t writes = generator_.ValueWrites.load();
  services.editorEvents[MWrapperEditorServices::EditorChanged].Fire(MOnNotifyParams{});
  ASSERT_EQ(plugin_.sent.size(), 4u);
  EXPECT_EQ(plugin_.sent[3].first, 3);
  EXPECT_EQ(generator_.ValueWrites.load(), writes + 1);

  plugin_.sent.clear();
  generator_.Types[5] = 2;
  MOnItemParams<int32_t> step;
  step.item = 5;
  services.itemEvents[MWrapperEditorServices::StepTypeChanged].Fire(step);
  EXPECT_EQ(generator_.ValueWrites.load(), writes + 2);
  ASSERT_EQ(plugin_.sent.size(), 2u);  // a value beside it first
  EXPECT_EQ(plugin_.sent[1].first, types.firstIndex + 5);
  EXPECT_DOUBLE_EQ(plugin_.sent[1].second, 2.0 / 37.0);

  types.NotifyValueChanged();
  EXPECT_EQ(services.refreshes, 1);
  EXPECT_EQ(services.views.back(), MWrapperEditorServices::StepSequencerView);
  editor_ = nullptr;
}

TEST_F(SpecialTest, CustomADSRHonoursSilentAndCallsBack) {
  struct Listener : MEventTarget {
    void OnChange(MOnNotifyParams&) { ++calls; }
    int calls = 0;
  } listener;
  auto* w = new ParameterADSRT<ParameterADSRBaseCustom>();
  w->object = &adsr_;
  w->editorRef = &editor_;
  w->shapeLock = &shapeLock_;
  w->plugin = &plugin_;
  w->count = 11;
  plugin_.RegisterAutomationAdapter(w);
  w->changeCallbacks.AddHandler(&listener, &Listener::OnChange);
  w->changeEvent.AddHandler(&listener, &Listener::OnChange);
  editor_ = reinterpret_cast<MObject*>(0x100);
  w->SetValue(6, 0.5, true);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(plugin_.GetPendingUpdateCount(), 0);
  w->SetValue(6, 0.5, false);
  EXPECT_EQ(listener.calls, 2);
  EXPECT_EQ(plugin_.GetPendingUpdateCount(), 1);
  editor_ = nullptr;
  plugin_.ClearAutomationAdapters();
}

}  // namespace
