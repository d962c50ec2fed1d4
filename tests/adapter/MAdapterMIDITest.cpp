// The adapter's MIDI: controller and note-controller mappings through the
// decoder, virtual controllers, the preset trigger's hysteresis, learning
// reports, the records' storage and attaching a controller.

#include "adapter/FlangerAdapterFixture.h"
#include "foundation/threads/MEventProcessor.h"
#include "streams/xml/MXMLItem.h"
#include "support/AllocationCounter.h"
#include "support/MStringPrinting.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

using vellisant::test::FlangerAdapter;
using AdapterMIDITest = vellisant::test::FlangerAdapterTest;

// Feeds MIDI bytes and decoded controller values to an adapter and checks the parameter values,
// preset steps, reports and stored elements that result. Controller and Note set up a mapping
// record in a given slot, Midi sends one event and Depth reads the parameter most mappings drive.
// Writes take effect during the call, while learning reports wait until deferred work and then
// pending events are processed. This constant is put into the parameter beforehand; no mapping
// tested against it yields 0.123, so finding it again proves that nothing was written.
constexpr double kUntouched = 0.123;

// --- controller mappings ----------------------------------------------------------

TEST_F(AdapterMIDITest, ControllerSequences) {
  struct Case {
    const char* what;
    // Channel 0 accepts any channel and other values count from 1, while the low four bits of a
    // status byte count from 0: 0xB4 is channel 5.
    int32_t channel, controller;
    uint32_t mode;
    bool invert;
    double value, maxValue, range;
    std::vector<uint8_t> event;
    double expected;  // kUntouched: the parameter keeps its value
  };
  const uint32_t interval = uint32_t(MAdapterRangeMode::Interval);
  const uint32_t upOnly = uint32_t(MAdapterRangeMode::UpOnly);
  // Interval runs from Value to MaxValue, and inverting swaps the ends. Velocities are scaled as
  // (velocity - 1) / 127, so 127 gives 126/127 and 64 gives 63/127; pressure and controllers reach
  // a full 1.0 at 127.
  const Case cases[] = {
      {"CC 7 at 127 on any channel", 0, 7, interval, false, 0.0, 1.0, 1.0, {0xB0, 7, 127}, 1.0},
      {"channel 0 reacts to MIDI channel 16", 0, 7, interval, false, 0.0, 1.0, 1.0, {0xBF, 7, 127}, 1.0},
      {"channel 5 reacts to MIDI channel 5", 5, 7, interval, false, 0.0, 1.0, 1.0, {0xB4, 7, 127}, 1.0},
      {"channel 5 ignores MIDI channel 1", 5, 7, interval, false, 0.0, 1.0, 1.0, {0xB0, 7, 127}, kUntouched},
      {"another controller number", 0, 8, interval, false, 0.0, 1.0, 1.0, {0xB0, 7, 127}, kUntouched},
      {"interval inverted at 0 gives MaxValue", 0, 7, interval, true, 0.2, 0.8, 1.0, {0xB0, 7, 0}, 0.8},
      {"up only from the value", 0, 1, upOnly, false, 0.5, 1.0, 1.0, {0xB0, 1, 127}, 1.0},
      {"up only at 0 stays at the value", 0, 1, upOnly, false, 0.5, 1.0, 1.0, {0xB0, 1, 0}, 0.5},
      {"channel pressure is 128", 0, 128, interval, false, 0.0, 1.0, 1.0, {0xD0, 127}, 1.0},
      {"key pressure on any key is 128", 0, 128, interval, false, 0.0, 1.0, 1.0, {0xA3, 60, 127}, 1.0},
      {"pitch bend up is 129 at 1", 0, 129, interval, false, 0.0, 1.0, 1.0, {0xE0, 127, 127}, 1.0},
      {"pitch bend down is 129 at 0", 0, 129, interval, false, 0.2, 1.0, 1.0, {0xE0, 0, 0}, 0.2},
      {"note-on velocity on 130", 0, 130, interval, false, 0.0, 1.0, 1.0, {0x90, 60, 127}, 126.0 / 127.0},
      {"note-off velocity on 130", 0, 130, interval, false, 0.0, 1.0, 1.0, {0x80, 60, 64}, 63.0 / 127.0},
      {"note-on velocity on 131", 0, 131, interval, false, 0.0, 1.0, 1.0, {0x90, 60, 127}, 126.0 / 127.0},
      {"note-off leaves 131 alone", 0, 131, interval, false, 0.0, 1.0, 1.0, {0x80, 60, 64}, kUntouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Gives each row a new adapter, so no record or held note leaks into the next. GoogleTest also
    // calls SetUp and TearDown around the whole body, so both have to stand being called twice in
    // a row.
    SetUp();
    a->SetParameter(depth, kUntouched, false);
    MController& r = Controller(0, c.channel, c.controller);
    r.rangeMode = c.mode;
    r.invertRecord.asBool.state = c.invert ? 1 : 0;
    r.valueRecord.asFloat.value = c.value;
    r.maxValueRecord.asFloat.value = c.maxValue;
    r.rangeRecord.asFloat.value = c.range;
    // A note-off row first gets a note-on for the same channel and key, so that it ends a note
    // that is really held: 0x80 is preceded by 0x90.
    if (c.event[0] >= 0x80 && c.event[0] < 0x90) a->Midi({uint8_t(0x90 | (c.event[0] & 15)), c.event[1], 100});
    // The note-on just sent may have written its own velocity through the record, so the parameter
    // is reset before the event under test.
    a->SetParameter(depth, kUntouched, false);
    a->ProcessMIDIEvent(0, c.event.data(), int32_t(c.event.size()));
    EXPECT_NEAR(Depth(), c.expected, 1e-6);
    TearDown();
  }
}

TEST_F(AdapterMIDITest, NotesReachTheModulators) {
  MAdapterLFO& m = a->modulators[2];
  m.mode = MAdapterLFO::ModeMIDIEnvelope;
  m.envelopeTrigger = MAdapterLFO::TriggerMIDI;
  // Checked beforehand, so that the non-zero gate below must come from the note-on. The note-off
  // then has to bring it back to 0.
  ASSERT_EQ(m.envelope.playback.gate, 0);
  a->Midi({0x90, 60, 100});
  EXPECT_NE(m.envelope.playback.gate, 0);
  a->Midi({0x80, 60, 0});
  EXPECT_EQ(m.envelope.playback.gate, 0);
}

TEST_F(AdapterMIDITest, RecordsThatMustNotWrite) {
  a->SetParameter(depth, kUntouched, false);
  Controller(0, 0, 7).enabledRecord.asBool.state = 0;
  a->Midi({0xB0, 7, 127});
  EXPECT_NEAR(Depth(), kUntouched, 1e-6);

  // A record whose parameter was not found sets nothing at all.
  MController& lost = Controller(1, 0, 7);
  // The record is still enabled and matches the event; the index of -1 alone has to stop the
  // write.
  lost.index = -1;
  a->Midi({0xB0, 7, 127});
  EXPECT_NEAR(Depth(), kUntouched, 1e-6);

  // This record is enabled, matching and has its parameter, so just the global switch below stands
  // between it and a write.
  Controller(2, 0, 7);
  a->controllersEnabled = false;
  a->Midi({0xB0, 7, 127});
  EXPECT_NEAR(Depth(), kUntouched, 1e-6);
}

TEST_F(AdapterMIDITest, EveryMatchingRecordIsApplied) {
  const int32_t mix = a->FindParameterByExactName("Main parameters - Feedback");
  ASSERT_GE(mix, 0);
  Controller(0, 0, 7);
  // Slot 5 leaves a gap after slot 0: the search may stop neither at the first match nor at the
  // first unused record.
  MController& second = Controller(5, 0, 7);
  second.index = mix;
  a->Midi({0xB0, 7, 127});
  EXPECT_NEAR(Depth(), 1.0, 1e-6);
  EXPECT_NEAR(a->GetParameter(mix), 1.0, 1e-6);
}

// The audio thread never waits: while another thread holds the adapter's
// settings lock, a controller event writes nothing and returns at once.
TEST_F(AdapterMIDITest, BusyLocksSkipTheWriteWithoutWaiting) {
  Controller(0, 0, 7);
  a->SetParameter(depth, kUntouched, false);
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    a->settingsLock.Lock(MSynchronizer::kWaitForever);
    // Set after the lock is taken, so the event below is sent while the lock is really held.
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    a->settingsLock.Unlock();
  });
  while (!held) std::this_thread::yield();
  const auto start = std::chrono::steady_clock::now();
  a->Midi({0xB0, 7, 127});
  const auto spent = std::chrono::steady_clock::now() - start;
  // Set only after the event has returned. An event that waited for the lock without limit would
  // therefore hang the test before the time check is reached.
  release = true;
  holder.join();
  EXPECT_LT(spent, std::chrono::seconds(1));
  EXPECT_NEAR(Depth(), kUntouched, 1e-6);
  // The skipped event is dropped, not queued: the value was still untouched after the release, and
  // it takes a new event to write it.
  a->Midi({0xB0, 7, 127});
  EXPECT_NEAR(Depth(), 1.0, 1e-6);
}

// --- preset trigger ---------------------------------------------------------------

TEST_F(AdapterMIDITest, PresetTriggerHysteresis) {
  // The fields are the switch, the controller number, the channel (0 for any) and the last value.
  // Starting at 0.5 puts the trigger in the middle, ready to step either way.
  a->presetChangeController = {true, 11, 0, 0.5};
  // A step comes on reaching the low or high end, and the next one needs a return towards the
  // middle first. 0.2 steps back; 0.3 is not far enough to rearm, so 0.1 gives nothing; 0.4 is, so
  // the following 0.1 steps back again. At the top, 0.7 steps forward, 0.9 does nothing, and 0.5
  // rearms for 0.8.
  const struct {
    double value;
    int32_t step;
  } steps[] = {{0.2, -1}, {0.3, 0}, {0.1, 0}, {0.4, 0}, {0.1, -1}, {0.5, 0}, {0.7, +1}, {0.9, 0}, {0.5, 0}, {0.8, +1}};
  for (const auto& s : steps) {
    a->ProcessMIDIController(0, 0.0, 3, 11, s.value);
    // TakeStep also clears the step, so each row sees what its own value caused.
    EXPECT_EQ(a->TakeStep(), s.step) << s.value;
  }
  // Another channel than the trigger's.
  a->presetChangeController.channel = 2;
  // The last value was 0.8, so on a matching channel a drop to 0.0 would step back.
  a->ProcessMIDIController(0, 0.0, 3, 11, 0.0);
  EXPECT_EQ(a->TakeStep(), 0);
}

TEST_F(AdapterMIDITest, PresetTriggerOnVelocities) {
  for (int32_t number : {130, 131}) {
    a->presetChangeController = {true, number, 0, 0.5};
    int32_t total = 0;
    a->Midi({0x90, 60, 100});
    total += a->TakeStep();
    a->Midi({0x80, 60, 0});
    total += a->TakeStep();
    // On 130 the note-on and the note-off each step forward, even though the release velocity is
    // 0; on 131 just the note-on does.
    EXPECT_EQ(total, number == 130 ? 2 : 1) << number;
    // Velocity steps bypass the hysteresis: the last value is left alone, so no return to the
    // middle is needed between notes.
    EXPECT_DOUBLE_EQ(a->presetChangeController.lastValue, 0.5);
  }
}

// --- note controllers -------------------------------------------------------------

TEST_F(AdapterMIDITest, OnOffAndSwitchNotes) {
  using Mode = MNoteController::Mode;
  // A press writes MaxValue and the release writes Value. In the plain mode note 60 is ignored
  // although it is the same C as 48.
  MNoteController& n = Note(0, Mode::OnOff, 48);
  n.valueRecord.asFloat.value = 0.25;
  n.maxValueRecord.asFloat.value = 0.75;
  a->SetParameter(depth, kUntouched, false);
  a->Midi({0x90, 60, 100});
  EXPECT_NEAR(Depth(), kUntouched, 1e-6);
  a->Midi({0x90, 48, 100});
  EXPECT_NEAR(Depth(), 0.75, 1e-6);
  a->Midi({0x80, 48, 0});
  EXPECT_NEAR(Depth(), 0.25, 1e-6);

  n.mode = uint32_t(Mode::OnOffAllOctaves);
  // The octave modes compare the note within its octave. 36, 60, 0 and 120 all leave remainder 0
  // when divided by 12, as 48 does, while 61 leaves 1.
  for (uint8_t c : {36, 60, 0, 120}) {
    a->SetParameter(depth, kUntouched, false);
    a->Midi({0x90, c, 100});
    EXPECT_NEAR(Depth(), 0.75, 1e-6) << int(c);
    a->Midi({0x80, c, 0});
  }
  a->SetParameter(depth, kUntouched, false);
  a->Midi({0x90, 61, 100});
  EXPECT_NEAR(Depth(), kUntouched, 1e-6);

  n.mode = uint32_t(Mode::Switch);
  // Switch acts on presses and ignores releases. From 0.1 the first press goes to MaxValue 0.75,
  // the second to Value 0.25.
  a->SetParameter(depth, 0.1, false);
  a->Midi({0x90, 48, 100});
  EXPECT_NEAR(Depth(), 0.75, 1e-6);
  a->Midi({0x80, 48, 0});
  EXPECT_NEAR(Depth(), 0.75, 1e-6);
  a->Midi({0x90, 48, 100});
  EXPECT_NEAR(Depth(), 0.25, 1e-6);
  n.mode = uint32_t(Mode::SwitchAllOctaves);
  // The toggle carries on from the current 0.25, so this press goes to 0.75 again; note 72 counts
  // as the 48 of the record.
  a->Midi({0x90, 72, 100});
  EXPECT_NEAR(Depth(), 0.75, 1e-6);
}

TEST_F(AdapterMIDITest, PitchNotesAndBend) {
  using Mode = MNoteController::Mode;
  MNoteController& n = Note(0, Mode::Logarithmic, 48);
  // Note 69 is 880 Hz here (note 60 is 523.25 Hz).
  a->Midi({0x90, 69, 100});
  // The logarithmic scale puts 20 Hz at 0 and 20 kHz at 1: log10(880 / 20) / 3 is about 0.548.
  // Note 69 writes although the record names note 48, so the pitch modes don't filter by that
  // note.
  EXPECT_NEAR(Depth(), std::log10(880.0 / 20.0) / 3.0, 1e-6);
  EXPECT_EQ(a->heldNotes, 1);
  // Full bend up: one semitone.
  a->Midi({0xE0, 127, 127});
  EXPECT_NEAR(Depth(), std::log10(880.0 * std::exp2(1.0 / 12.0) / 20.0) / 3.0, 1e-6);
  a->Midi({0x80, 69, 0});
  EXPECT_EQ(a->heldNotes, 0);
  a->SetParameter(depth, kUntouched, false);
  // The data bytes 0 and 64 make 64 * 128 = 8192, the wheel's rest position. Bend writes through a
  // pitch record while a note is held, and none is now.
  a->Midi({0xE0, 0, 64});
  EXPECT_NEAR(Depth(), kUntouched, 1e-6);  // no note held

  n.mode = uint32_t(Mode::Linear);
  a->Midi({0xE0, 0, 64});
  a->Midi({0x90, 69, 100});
  // The linear scale is (frequency - 20) / 19980, about 0.043 for 880 Hz. Bend runs from 0 to
  // 16383 with its centre at 8191.5, so the rest position 8192 leaves a tiny upward bend in the
  // formula.
  EXPECT_NEAR(Depth(), (880.0 * std::exp2((8192.0 / 8191.5 - 1.0) / 12.0) - 20.0) / 19980.0, 1e-6);

  // 20 kHz is the top of the logarithmic scale; higher notes go beyond 1.
  n.mode = uint32_t(Mode::Logarithmic);
  // The bend in semitones that lifts note 60 to 20 kHz, about 63.1.
  const double to20k = 12.0 * std::log2(20000.0 / 523.2511306);
  EXPECT_NEAR(MAudioEffectPluginToAudioPluginAdapter::NoteControllerValue(n, 60, to20k), 1.0, 1e-9);
  // Note 127 is about 25088 Hz, which gives roughly 1.03: the function itself doesn't clamp.
  EXPECT_GT(MAudioEffectPluginToAudioPluginAdapter::NoteControllerValue(n, 127, 0.0), 1.0);
}

// --- learning reports ------------------------------------------------------------

class ReportSink : public MEventTarget {
 public:
  // Copies the item out, since the parameters are passed by reference for the call. x holds the
  // channel counted from 1, y the controller or note number.
  void OnItem(MOnItemParams<MVector2DT<int32_t>>& params) { items.push_back(params.item); }
  std::vector<MVector2DT<int32_t>> items;
};

TEST_F(AdapterMIDITest, LearningReportsArriveLaterOnTheDeliveringThread) {
  ReportSink controllers, notes;
  a->controllerReceivedEvent.AddHandler(&controllers, &ReportSink::OnItem);
  a->noteReceivedEvent.AddHandler(&notes, &ReportSink::OnItem);
  Controller(0, 0, 7);
  {
    // The audio thread must not allocate, so a report has to fit into storage that already exists.
    // The count is checked after each event to show which kind broke the rule.
    vellisant::test::AllocationCounter counter;
    a->Midi({0xB2, 7, 127});
    EXPECT_EQ(counter.Allocations(), 0);
    a->Midi({0xD0, 64});
    EXPECT_EQ(counter.Allocations(), 0);
    a->Midi({0x95, 61, 90});
    EXPECT_EQ(counter.Allocations(), 0);
  }
  EXPECT_TRUE(controllers.items.empty());
  // The order matters: this hands the waiting reports to the event processor, and the next call
  // delivers them to the handlers.
  a->ServiceDeferredWork();
  GetGlobalEventProcessor().ProcessPendingEvents();
  // Controller 7, pressure as 128 and the note-on velocity as 131. Reports don't depend on a
  // mapping, as no record listens to 128 or 131; a note-on is reported once as a controller and
  // once as a note.
  ASSERT_EQ(controllers.items.size(), 3u);
  EXPECT_EQ(controllers.items[0].x, 3);
  EXPECT_EQ(controllers.items[0].y, 7);
  EXPECT_EQ(controllers.items[1].y, 128);
  EXPECT_EQ(controllers.items[2].x, 6);
  EXPECT_EQ(controllers.items[2].y, 131);
  ASSERT_EQ(notes.items.size(), 1u);
  EXPECT_EQ(notes.items[0].x, 6);
  EXPECT_EQ(notes.items[0].y, 61);
  // The sinks are locals of this test, so they are detached before they go out of scope.
  a->controllerReceivedEvent.RemoveHandler(&controllers);
  a->noteReceivedEvent.RemoveHandler(&notes);
}

// --- storage ------------------------------------------------------------------------

TEST_F(AdapterMIDITest, ControllerListsStoreOnlyEnabledRecords) {
  // 0.0 is what a load assumes for a controller's missing "MaxValue". The attribute can thus be
  // left out below and still come back as 0.0.
  Controller(3, 2, 21).maxValueRecord.asFloat.value = 0.0;
  Controller(17, 0, 1);
  Note(4, MNoteController::Mode::OnOffAllOctaves, 50).channel = 9;
  MXMLItem root(MString("settings"));
  MXMLStoreContext save(1, &root);
  a->StoreControllers(save);
  MXMLItem& list = *root.GetRequiredSubItem("Controllers");
  ASSERT_EQ(list.GetSubItemCount(), 2);
  // The slot number is part of the element's name. This lets a load put the records back into
  // slots 3 and 17 although the children lie side by side.
  EXPECT_EQ(list.GetSubItemAt(0)->GetName(), MString("Controller3"));
  EXPECT_EQ(list.GetSubItemAt(1)->GetName(), MString("Controller17"));
  MXMLItem& c3 = *list.GetSubItemAt(0);
  EXPECT_FALSE(c3.HasAttribute("MaxValue"));
  EXPECT_FALSE(c3.HasAttribute("Value"));
  EXPECT_EQ(c3.GetAttributeOrDefault("Channel", ""), MString("2"));
  EXPECT_EQ(c3.GetAttributeOrDefault("Controller", ""), MString("21"));
  EXPECT_EQ(c3.GetAttributeOrDefault("FullRange", ""), MString("4"));
  // Controller 1 is the default that a load fills in, so the record for it doesn't store the
  // number.
  EXPECT_FALSE(list.GetSubItemAt(1)->HasAttribute("Controller"));
  MXMLItem& note = *root.GetRequiredSubItem("NoteControllers")->GetRequiredSubItem("NoteController4");
  EXPECT_EQ(note.GetAttributeOrDefault("Mode", ""), MString("On/Off (all octaves)"));
  EXPECT_EQ(note.GetAttributeOrDefault("Note", ""), MString("50"));

  // Saving again after a record went off removes its old child.
  a->controllers[17].enabledRecord.asBool.state = 0;
  // Saves into the same tree again, reusing the "Controllers" element, so the list reference still
  // refers to it.
  a->StoreControllers(save);
  EXPECT_EQ(list.GetSubItemCount(), 1);

  FlangerAdapter other;
  MXMLStoreContext load(0, &root);
  other.StoreControllers(load);
  EXPECT_TRUE(other.controllers[3].enabledRecord.asBool.state.Load() != 0);
  // The index is looked up again from the stored parameter name.
  EXPECT_EQ(other.controllers[3].index, depth);
  EXPECT_DOUBLE_EQ(other.controllers[3].maxValueRecord.asFloat.value.Load(), 0.0);
  EXPECT_EQ(other.controllers[3].controller, 21);
  EXPECT_EQ(other.noteControllers[4].mode, uint32_t(MNoteController::Mode::OnOffAllOctaves));
  EXPECT_EQ(other.noteControllers[4].channel, 9);
  EXPECT_FALSE(other.controllers[17].enabledRecord.asBool.state.Load() != 0);
}

TEST_F(AdapterMIDITest, ControllerLoadDefaults) {
  // Switches the records on first, so that finding them off can only be the work of the load.
  for (MController& c : a->controllers) c.enabledRecord.asBool.state = 1;
  // No "Controllers": every record goes off and an empty child is added.
  MXMLItem empty(MString("settings"));
  MXMLStoreContext loadEmpty(0, &empty);
  a->StoreControllers(loadEmpty);
  for (MController& c : a->controllers) EXPECT_EQ(c.enabledRecord.asBool.state.Load(), 0);
  EXPECT_TRUE(empty.HasSubItem("Controllers"));

  MXMLItem root(MString("settings"));
  MXMLItem* c = new MXMLItem(root.GetOrAddSubItem("Controllers"), "Controller2");
  c->SetAttribute("Enabled", "1");
  c->SetAttribute("ParameterName", "no such parameter");
  MXMLItem* n = new MXMLItem(root.GetOrAddSubItem("NoteControllers"), "NoteController0");
  n->SetAttribute("Mode", "logarithmic");
  // The older switch wins over "Mode": with "0" the record ends up Linear although its mode says
  // logarithmic.
  n->SetAttribute("Logarithmic", "0");
  MXMLItem* m = new MXMLItem(root.GetOrAddSubItem("NoteControllers"), "NoteController1");
  m->SetAttribute("Mode", "SWITCH");
  MXMLStoreContext load(0, &root);
  a->StoreControllers(load);
  const MController& r = a->controllers[2];
  EXPECT_EQ(r.rangeMode, 2u);  // no "FullRange": Up only
  // A name that isn't found loads with index -1, which RecordsThatMustNotWrite shows to set
  // nothing.
  EXPECT_EQ(r.index, -1);
  // A missing maximum is 0.0 for a controller but 1.0 for a note controller, as checked at the
  // end; the two defaults must not be merged.
  EXPECT_DOUBLE_EQ(r.maxValueRecord.asFloat.value.Load(), 0.0);
  EXPECT_DOUBLE_EQ(r.rangeRecord.asFloat.value.Load(), 1.0);
  EXPECT_EQ(r.controller, 1);
  EXPECT_EQ(a->noteControllers[0].mode, uint32_t(MNoteController::Mode::Linear));
  EXPECT_EQ(a->noteControllers[1].mode, uint32_t(MNoteController::Mode::Switch));
  EXPECT_EQ(a->noteControllers[1].note, 48);
  EXPECT_DOUBLE_EQ(a->noteControllers[1].maxValueRecord.asFloat.value.Load(), 1.0);
}

TEST_F(AdapterMIDITest, AttachingAController) {
  // Attaching turns the global switch on. Records enabled while it was off are switched off at
  // that moment, so old mappings don't start writing along with the new one.
  a->controllersEnabled = false;
  Controller(0, 3, 40).name = "Main parameters - Feedback";
  MController& reused = a->controllers[4];
  // Differs in case from the name asked for, so finding slot 4 shows that the search ignores case.
  // A record found this way is just selected: it keeps its settings and stays off.
  reused.name = "main parameters - depth";
  reused.controller = 99;
  reused.rangeRecord.asFloat.value = 0.4;
  a->AttachMIDIController("Main parameters - Depth");
  EXPECT_TRUE(a->controllersEnabled);
  EXPECT_EQ(a->controllers[0].enabledRecord.asBool.state.Load(), 0);  // switched off with the global switch
  EXPECT_EQ(reused.controller, 99);                                   // found by name, unchanged
  EXPECT_EQ(reused.enabledRecord.asBool.state.Load(), 0);
  EXPECT_TRUE(a->controllerEditorOpen);
  EXPECT_EQ(a->controllerEditorSelection, 4);
  EXPECT_TRUE(a->controllerEditorLearning);

  // Slot 0 was switched off by the first call and holds another parameter's name, so it is the
  // first free record for a name not yet listed.
  MController& fresh = a->controllers[0];
  // The range is the one value set here that survives: 0.3 is still there afterwards, while the
  // inversion and the channel are reset.
  fresh.rangeRecord.asFloat.value = 0.3;
  fresh.invertRecord.asBool.state = 1;
  fresh.channel = 7;
  a->AttachMIDIController("MultiParameter 2");
  EXPECT_EQ(a->controllerEditorSelection, 0);
  EXPECT_EQ(fresh.name, MString("MultiParameter 2"));
  EXPECT_EQ(fresh.index, a->FindParameterByExactName("MultiParameter 2"));
  EXPECT_EQ(fresh.rangeMode, uint32_t(MAdapterRangeMode::Interval));
  EXPECT_EQ(fresh.channel, 0);
  EXPECT_EQ(fresh.controller, 1);
  EXPECT_EQ(fresh.invertRecord.asBool.state.Load(), 0);
  EXPECT_DOUBLE_EQ(fresh.maxValueRecord.asFloat.value.Load(), 1.0);
  EXPECT_DOUBLE_EQ(fresh.rangeRecord.asFloat.value.Load(), 0.3);
  EXPECT_NE(fresh.enabledRecord.asBool.state.Load(), 0);

  // No record names Feedback any more, since slot 0 was renamed, and none is free. The call must
  // throw before it opens the editor.
  for (MController& c : a->controllers) c.enabledRecord.asBool.state = 1;
  a->controllerEditorOpen = false;
  try {
    a->AttachMIDIController("Main parameters - Feedback");
    ADD_FAILURE() << "no exception";
  } catch (const MException& e) {
    EXPECT_EQ(e.GetMessage(), MString("Sorry, all controllers are already in use."));
  }
  EXPECT_FALSE(a->controllerEditorOpen);
}

}  // namespace

namespace {

// A controller on a multiparameter drives the multiparameter's targets from
// the audio thread, without allocating and without waiting.
TEST_F(AdapterMIDITest, AControllerOnAMultiParameterDrivesItsTargets) {
  a->ready = true;
  MMultiParameter& mp = a->multiParameters[0];
  MMultiParameterParameter& target = mp.GetTarget(0);
  target.index = depth;
  target.name = a->GetParameterID(depth);
  target.enabled = 1;
  target.rangeMode = uint32_t(MAdapterRangeMode::Interval);
  target.value.asFloat.value = 0.0;
  target.maxValue.asFloat.value = 1.0;
  MController& c = Controller(0, 0, 7);
  c.index = a->FindParameterByExactName("MultiParameter 1");
  // Sent before counting starts, so one-time preparation isn't counted. It also drives the target
  // to 0, which leaves the final 1.0 to the counted event.
  a->Midi({0xB0, 7, 0});
  vellisant::test::AllocationCounter counter;
  a->Midi({0xB0, 7, 127});
  EXPECT_EQ(counter.Allocations(), 0);
  EXPECT_NEAR(Depth(), 1.0, 1e-6);
}

}  // namespace

namespace {

// The settings window writes a record's fields one word at a time while
// the audio thread handles MIDI: every value processing then gives the
// target lies in its range, and ThreadSanitizer (CI's tsan run) finds no
// unordered access.
TEST_F(AdapterMIDITest, RecordEditsWhileMIDIIsProcessedKeepEveryTargetValid) {
  MController& c = Controller(0, 0, 7);
  MNoteController& n = a->noteControllers[0];
  n.enabledRecord.asBool.state = 1;
  n.index = depth;
  a->noteControllersEnabled = true;
  const int32_t count = a->GetParameterCount();
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    // Ends by itself after 4000 rounds or earlier when the editing loop is done, so the join below
    // can't wait forever.
    for (int32_t i = 0; i < 4000 && !stop.load(); ++i) {
      a->ProcessMIDIController(0, 0.0, uint8_t(i % 2), 7, (i % 128) / 127.0);
      a->Midi({uint8_t(0x90 | (i % 2)), uint8_t(48 + i % 12), 100});
      a->Midi({uint8_t(0x80 | (i % 2)), uint8_t(48 + i % 12), 0});
    }
  });
  // The differing remainders keep shifting the combinations, so the audio thread meets half-edited
  // records, such as a new mode with the old note. The modes run through 0 to 4 for controllers
  // and 0 to 5 for notes.
  for (int32_t i = 0; i < 4000; ++i) {
    c.channel = i % 3;
    c.controller = 7 - i % 2;
    c.rangeMode = uint32_t(i % 5);
    c.valueRecord.asFloat.value = (i % 10) / 10.0;
    c.invertRecord.asBool.state = uint8_t(i % 2);
    c.index = i % 2 == 0 ? depth : 0;
    n.mode = uint32_t(i % 6);
    // Notes 48 to 59 match those being played. Even the highest is about 494 Hz, so the pitch
    // modes stay well below 1 and the range check holds for them too.
    n.note = 48 + i % 12;
    n.channel = i % 2;
    n.index = i % 2 == 0 ? depth : 0;
  }
  stop = true;
  audio.join();
  // The records switched between parameter 0 and depth, so stray values could have landed in
  // either. They are read after the join, when nothing writes any more.
  for (int32_t index : {0, depth}) {
    const double value = a->GetParameter(index);
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_GE(value, 0.0);
    EXPECT_LE(value, 1.0);
  }
  EXPECT_LT(depth, count);
}

}  // namespace
