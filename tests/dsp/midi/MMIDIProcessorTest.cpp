/*
 * Feeds raw MIDI bytes to a processor and checks what it hands to its own handlers and to attached
 * processors. RecordingProcessor overrides the handlers, notes the call and passes it on to the
 * base class, while AttachedRecorder only logs what arrives. The processor counts sounding and
 * held notes per channel and note, and a note event carries the counts that remain after it. Much
 * of the file therefore depends on the order of messages: a note-off needs an earlier note-on, and
 * the pedal decides whether it takes effect at once.
 */
#include "dsp/midi/MMIDIProcessor.h"
#include "foundation/MException.h"
#include "support/AllocationCounter.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using NoteEvent = MMIDIProcessorBase::NoteEvent;

// The plug-in side: records what the processor delivers to itself.
class RecordingProcessor : public MMIDIProcessor {
 public:
  void ProcessNote(const NoteEvent& e) override {
    // Recorded first and thrown last, so a throwing handler still leaves its event in the list and
    // the base class has done its part.
    notes.push_back(e);
    MMIDIProcessor::ProcessNote(e);
    if (throwInNote) throw MException(MString(), MString("note"), 0);
  }
  void ProcessAftertouch(int32_t offset, double position, uint8_t channel, uint8_t note, double pressure) override {
    calls.push_back("aftertouch " + std::to_string(note) + " " + std::to_string(pressure));
    MMIDIProcessor::ProcessAftertouch(offset, position, channel, note, pressure);
  }
  void ProcessProgramChange(int32_t offset, double position, uint8_t channel, uint8_t program) override {
    calls.push_back("program " + std::to_string(program));
    MMIDIProcessor::ProcessProgramChange(offset, position, channel, program);
  }
  void ProcessPitchBend(int32_t offset, double position, uint8_t channel, double bend) override {
    // Throws before recording and uses a standard exception, the counterpart to the MException in
    // ProcessNote.
    if (throwInBend) throw std::runtime_error("bend");
    bends.push_back(bend);
    MMIDIProcessor::ProcessPitchBend(offset, position, channel, bend);
  }
  void GenerateMIDIEvent(int32_t offset, const uint8_t (&message)[4]) override {
    generated.push_back({message[0], message[1], message[2], message[3]});
    generatedOffset = offset;
  }

  // The length passed on is that of the vector, so a test can send truncated or overlong messages.
  bool Event(std::vector<uint8_t> bytes, int32_t offset = 0) {
    return ProcessMIDIEvent(offset, bytes.data(), int32_t(bytes.size()));
  }

  std::vector<NoteEvent> notes;
  std::vector<std::string> calls;
  std::vector<double> bends;
  std::vector<std::vector<uint8_t>> generated;
  // A value no test sends, so an offset that was never delivered cannot pass for a real one.
  int32_t generatedOffset = -99;
  bool throwInNote = false;
  bool throwInBend = false;
};

// An attached processor: logs every operation it is passed.
class AttachedRecorder : public MMIDIProcessorBase {
 public:
  // The base class is not called in these overrides; the log is their whole effect.
  void ProcessNote(const NoteEvent& e) override { log.push_back("note " + std::to_string(e.note)); }
  void ProcessAllNotesOff(int32_t, double) override { log.push_back("allnotesoff"); }
  void ProcessMonoMode(int32_t, double, uint8_t) override { log.push_back("mono"); }
  void ProcessVolume(int32_t, double, uint8_t, double v) override { log.push_back("volume " + std::to_string(v)); }
  void ProcessPanorama(int32_t, double, uint8_t, double v) override { log.push_back("pan " + std::to_string(v)); }
  bool ProcessMIDIController(int32_t, double, uint8_t, uint8_t controller, double) override {
    log.push_back("controller " + std::to_string(controller));
    return handles;
  }
  std::vector<std::string> log;
  // The answer given to a controller, which a test switches to see whether it influences the
  // result of the sender.
  bool handles = false;
};

TEST(MMIDIProcessorTest, VelocityMapsDataOneToZeroAndNoteOnWithZeroIsANoteOff) {
  struct Case {
    uint8_t velocity;
    double expected;
  };
  // The velocity is (data - 1) / 127, so the softest note-on is 0 and the hardest stays just below
  // 1. Since 0 is a valid note-on velocity, only the on flag tells the two kinds of event apart.
  const Case cases[] = {{1, 0.0}, {64, 63.0 / 127.0}, {127, 126.0 / 127.0}};
  for (const Case& c : cases) {
    RecordingProcessor midi;
    EXPECT_TRUE(midi.Event({0x90, 60, c.velocity}));
    ASSERT_EQ(midi.notes.size(), 1u);
    EXPECT_TRUE(midi.notes[0].on);
    EXPECT_DOUBLE_EQ(midi.notes[0].velocity, c.expected);
  }
  RecordingProcessor midi;
  midi.Event({0x92, 61, 100});
  EXPECT_TRUE(midi.Event({0x92, 61, 0}));
  ASSERT_EQ(midi.notes.size(), 2u);
  EXPECT_FALSE(midi.notes[1].on);
  EXPECT_EQ(midi.notes[1].channel, 2);
  EXPECT_EQ(midi.notes[1].velocity, 0.0);
  EXPECT_EQ(midi.notes[1].noteCount, 0);
}

TEST(MMIDIProcessorTest, OverlappingNotesNeedOneNoteOffEach) {
  RecordingProcessor midi;
  midi.Event({0x90, 60, 100});
  midi.Event({0x90, 60, 90});
  midi.Event({0x90, 64, 90});
  midi.Event({0x80, 60, 64});
  midi.Event({0x80, 60, 64});
  midi.Event({0x80, 60, 64});  // nothing left to end: dropped
  midi.Event({0x80, 64, 64});
  std::vector<int32_t> noteCounts, channelCounts;
  for (const NoteEvent& e : midi.notes) {
    noteCounts.push_back(e.noteCount);
    channelCounts.push_back(e.channelCount);
  }
  // Note 60 climbs to 2 and needs two note-offs to reach 0 while note 64 keeps the channel count
  // one higher. Seven messages give six events, because the surplus note-off is not delivered.
  EXPECT_EQ(noteCounts, (std::vector<int32_t>{1, 2, 1, 1, 0, 0}));
  EXPECT_EQ(channelCounts, (std::vector<int32_t>{1, 2, 3, 2, 1, 0}));
  EXPECT_EQ(midi.soundingNotes[0][60], 0);
  EXPECT_EQ(midi.channelNotes[0], 0);
}

TEST(MMIDIProcessorTest, TheSustainPedalHoldsNoteOffsUntilItIsReleasedOnTheirChannel) {
  RecordingProcessor midi;
  midi.Event({0x90, 60, 100});
  midi.Event({0x90, 60, 100});
  midi.Event({0x91, 70, 100});
  EXPECT_TRUE(midi.Event({0xB0, 64, 127}));
  EXPECT_TRUE(midi.sustain);
  midi.Event({0x80, 60, 0});
  midi.Event({0x80, 60, 0});
  midi.Event({0x80, 60, 0});  // a third note-off has no note-on left: dropped
  midi.Event({0x81, 70, 0});
  // Three note-ons and three held note-offs; the dropped one adds no event.
  ASSERT_EQ(midi.notes.size(), 6u);
  EXPECT_FALSE(midi.notes[3].on);
  EXPECT_TRUE(midi.notes[3].sustain);
  // A held note-off is delivered with the sustain flag set but leaves the sounding count alone
  // until the pedal goes up.
  EXPECT_EQ(midi.notes[3].noteCount, 2);  // still sounding
  EXPECT_EQ(midi.heldNotes[0][60], 2);

  // Releasing on channel 0 frees channel 0's held notes only.
  midi.notes.clear();
  // 63 is the highest value that counts as released; MIDI places the switch at 64.
  EXPECT_TRUE(midi.Event({0xB0, 64, 63}));
  EXPECT_FALSE(midi.sustain);
  // The two held note-offs of note 60 are now carried out one by one, which brings the count from
  // 2 to 1 to 0.
  ASSERT_EQ(midi.notes.size(), 2u);
  EXPECT_EQ(midi.notes[0].note, 60);
  EXPECT_EQ(midi.notes[0].noteCount, 1);
  EXPECT_EQ(midi.notes[1].noteCount, 0);
  EXPECT_EQ(midi.notes[1].channelCount, 0);
  EXPECT_FALSE(midi.notes[1].sustain);
  EXPECT_EQ(midi.notes[1].velocity, 0.0);
  EXPECT_EQ(midi.heldNotes[1][70], 1);
  EXPECT_EQ(midi.soundingNotes[1][70], 1);

  midi.notes.clear();
  // The sustain flag is already false here, so the release must go by the held counts of its
  // channel and not by a change of the flag.
  midi.Event({0xB1, 64, 0});
  ASSERT_EQ(midi.notes.size(), 1u);
  EXPECT_EQ(midi.notes[0].channel, 1);
  EXPECT_EQ(midi.notes[0].channelCount, 0);
}

TEST(MMIDIProcessorTest, AllNotesOffEndsEverySoundingCountAndForgetsHeldNotes) {
  RecordingProcessor midi;
  AttachedRecorder attached;
  attached.channelMask = 0;  // the all-notes-off reaches it all the same
  midi.AttachProcessor(&attached);
  midi.Event({0x90, 60, 100});
  midi.Event({0x90, 60, 100});
  midi.Event({0x93, 10, 100});
  midi.Event({0xB0, 64, 127});
  midi.Event({0x80, 60, 0});
  midi.notes.clear();
  // Sent on channel 5, which has no notes, yet it ends those on channels 0 and 3.
  EXPECT_TRUE(midi.Event({0xB5, 123, 0}, 11));
  // Note 60 contributes two events: its held note-off had not lowered the count, so both note-ons
  // are still open.
  ASSERT_EQ(midi.notes.size(), 3u);
  EXPECT_EQ(midi.notes[0].noteCount, 1);
  EXPECT_EQ(midi.notes[1].noteCount, 0);
  EXPECT_EQ(midi.notes[2].channel, 3);
  // The offset 11 arrives as 10, as positive offsets are lowered by one.
  EXPECT_EQ(midi.notes[2].sampleOffset, 10);
  for (const NoteEvent& e : midi.notes) {
    EXPECT_FALSE(e.on);
    EXPECT_FALSE(e.sustain);
  }
  EXPECT_EQ(midi.heldNotes[0][60], 0);
  EXPECT_EQ(midi.channelNotes[0], 0);
  // The mask of 0 kept the earlier notes and controllers out of this log.
  EXPECT_EQ(attached.log, (std::vector<std::string>{"allnotesoff"}));

  // Releasing the pedal later finds nothing held.
  midi.notes.clear();
  midi.Event({0xB0, 64, 0});
  // Had the sweep kept the held counts, this release would end notes a second time.
  EXPECT_TRUE(midi.notes.empty());
}

TEST(MMIDIProcessorTest, AttachedProcessorsSeeControllersAndTheirTypedForms) {
  RecordingProcessor midi;
  AttachedRecorder attached;
  midi.AttachProcessor(&attached);
  EXPECT_TRUE(midi.Event({0xB0, 7, 127}));
  EXPECT_DOUBLE_EQ(midi.volume, 1.0);
  EXPECT_TRUE(midi.Event({0xB0, 10, 0}));
  // Panorama maps 0 … 127 to -1 … 1, whereas volume maps it to 0 … 1.
  EXPECT_DOUBLE_EQ(midi.panorama, -1.0);
  EXPECT_TRUE(midi.Event({0xB0, 123, 0}));
  EXPECT_TRUE(midi.Event({0xB0, 126, 0}));
  // Controllers 121 and 120 reach the attached processor but have no typed form here, so the
  // answer is false.
  EXPECT_FALSE(midi.Event({0xB0, 121, 0}));
  EXPECT_FALSE(midi.Event({0xB0, 120, 0}));
  // A controller the attached processor handles still answers false here.
  attached.handles = true;
  EXPECT_FALSE(midi.Event({0xB0, 1, 5}));
  // The raw controller comes first and its typed form after it. Controller 126 causes two typed
  // calls, mono mode and then all notes off.
  EXPECT_EQ(attached.log,
            (std::vector<std::string>{"controller 7", "volume 1.000000", "controller 10", "pan -1.000000",
                                      "controller 123", "allnotesoff", "controller 126", "mono", "allnotesoff",
                                      "controller 121", "controller 120", "controller 1"}));
}

TEST(MMIDIProcessorTest, PassingOnHonoursChannelMaskAndEnableFlag) {
  RecordingProcessor midi;
  AttachedRecorder evenChannels, switched;
  // Bits 0, 2, 4 and so on are set, so channel 0 passes and channel 1 does not.
  evenChannels.channelMask = 0x55555555u;
  bool on = false;
  // The processor keeps a pointer to the flag and reads it on delivery, so the change further down
  // works without attaching again. The flag must outlive that use.
  switched.enabled = &on;
  midi.AttachProcessor(&evenChannels);
  midi.AttachProcessor(&switched);
  midi.Event({0x90, 1, 100});
  midi.Event({0x91, 2, 100});
  on = true;
  midi.Event({0x91, 3, 100});
  EXPECT_EQ(evenChannels.log, (std::vector<std::string>{"note 1"}));
  EXPECT_EQ(switched.log, (std::vector<std::string>{"note 3"}));

  // Bits are taken modulo 32: a channel row of 33 tests bit 1.
  AttachedRecorder bitOne;
  bitOne.channelMask = 2;
  EXPECT_TRUE(bitOne.Accepts(33));
  EXPECT_FALSE(bitOne.Accepts(32));
}

TEST(MMIDIProcessorTest, MessageValuesAndOffsets) {
  RecordingProcessor midi;
  midi.tempo = 150.0;
  midi.sampleRate = 48000.0;
  midi.ppqPosition = 8.0;
  EXPECT_TRUE(midi.Event({0xE0, 0, 0}));
  EXPECT_TRUE(midi.Event({0xE0, 0, 64}));
  EXPECT_TRUE(midi.Event({0xE0, 127, 127}));
  ASSERT_EQ(midi.bends.size(), 3u);
  // The low seven bits come first. Bytes 0 and 64 make 8192, and 8192 · 2 / 16383 - 1 = 1 / 16383,
  // so the wheel's middle position is not exactly 0.
  EXPECT_DOUBLE_EQ(midi.bends[0], -1.0);
  EXPECT_NEAR(midi.bends[1], 1.0 / 16383.0, 1e-15);
  EXPECT_DOUBLE_EQ(midi.bends[2], 1.0);
  EXPECT_DOUBLE_EQ(midi.pitchBend, 1.0);

  EXPECT_TRUE(midi.Event({0xA4, 60, 127}));
  // Channel pressure needs two bytes and names no note; it arrives at the same handler with note
  // 255.
  EXPECT_TRUE(midi.Event({0xD4, 0}));
  EXPECT_FALSE(midi.Event({0xC4, 12}));  // delivered, reported as not handled
  EXPECT_EQ(midi.calls, (std::vector<std::string>{"aftertouch 60 1.000000", "aftertouch 255 0.000000", "program 12"}));

  for (int32_t offset : {0, -1, 5}) {
    midi.notes.clear();
    midi.Event({0x90, 50, 100}, offset);
    // Offset 5 becomes 4, while 0 and -1 stay as they are.
    const int32_t used = offset > 0 ? offset - 1 : offset;
    ASSERT_EQ(midi.notes.size(), 1u);
    EXPECT_EQ(midi.notes[0].sampleOffset, used);
    // The offset is turned into quarter notes and added to the block position: 4 samples at 150
    // bpm and 48 kHz are 600 / 2880000, about 0.0002.
    EXPECT_DOUBLE_EQ(midi.notes[0].position, used * 150.0 / (48000.0 * 60.0) + 8.0);
  }
}

TEST(MMIDIProcessorTest, MalformedAndSystemMessagesAreSkipped) {
  RecordingProcessor midi;
  const std::vector<std::vector<uint8_t>> bad = {
      {},                // nothing
      {0x90, 60},        // truncated note-on
      {0xE0, 1},         // truncated bend
      {0xC0},            // truncated program change
      {0x90, 0x80, 64},  // data byte with the top bit set
      {0xB0, 64, 0xFF},
      {0x3C, 100, 0},  // running-status data without a status byte
      {0xF0, 1, 2},    // system exclusive
      {0xF8, 0, 0},    // clock
  };
  for (const std::vector<uint8_t>& message : bad) EXPECT_FALSE(midi.Event(message)) << message.size();
  // A null pointer is refused even though the length claims three bytes.
  EXPECT_FALSE(midi.ProcessMIDIEvent(0, nullptr, 3));
  EXPECT_TRUE(midi.notes.empty());
  EXPECT_TRUE(midi.bends.empty());
  EXPECT_TRUE(midi.calls.empty());
  // Pedal data of 0xFF would have pressed the pedal if the byte had been accepted.
  EXPECT_FALSE(midi.sustain);
  // A message longer than its type needs is read only as far as its type.
  EXPECT_TRUE(midi.Event({0xD0, 127, 0xFF}));
}

// CollectReport receives nothing but the text, so its results go into a global, which the test
// clears before use.
std::vector<std::string> gReports;
void CollectReport(const MString& text) { gReports.push_back(vellisant::test::ToUtf8(text)); }

TEST(MMIDIProcessorTest, ExceptionsInsideHandlersNeverEscape) {
  gReports.clear();
  // The former sink is kept and put back before the reports are compared.
  MSystemExceptionSink previous = SetSystemExceptionSink(&CollectReport);
  RecordingProcessor midi;
  midi.throwInNote = true;
  EXPECT_TRUE(midi.Event({0x90, 60, 100}));  // the note was understood
  // The count was raised before the handler threw, so the exception does not undo the note.
  EXPECT_EQ(midi.soundingNotes[0][60], 1);
  EXPECT_TRUE(midi.Event({0xB0, 123, 0}));  // the sweep is cut short by the throw, not the call
  midi.throwInBend = true;
  // The bend handler throws something other than MException, which makes the call answer false and
  // produces the report below.
  EXPECT_FALSE(midi.Event({0xE0, 0, 64}));
  SetSystemExceptionSink(previous);
  // Only the unexpected exception is reported, with the operation's name.
  EXPECT_EQ(gReports, (std::vector<std::string>{"SYSTEM EXCEPTION! MMIDIProcessor::ProcessMIDIEvent"}));
}

TEST(MMIDIProcessorTest, DirectNoteEventsOutsideTheCountersAreDropped) {
  RecordingProcessor midi;
  NoteEvent e;
  e.on = true;
  // Channel 16 and note 127 are the last ones with a counter, one channel row beyond the sixteen a
  // status byte can name.
  e.channel = 16;
  e.note = 127;
  midi.ProcessNotePerform(e);
  EXPECT_EQ(midi.soundingNotes[16][127], 1);
  EXPECT_EQ(midi.notes.size(), 1u);
  // One step past either limit has to be dropped before the counters are indexed, which is why the
  // list stays at one event.
  e.channel = 17;
  midi.ProcessNotePerform(e);
  e.channel = 0;
  e.note = 128;
  midi.ProcessNotePerform(e);
  EXPECT_EQ(midi.notes.size(), 1u);
}

TEST(MMIDIProcessorTest, GenerateNoteEventBuildsValidBytes) {
  struct Case {
    uint8_t channel, note;
    double velocity;
    bool on;
    std::vector<uint8_t> bytes;
  };
  // 0.5 · 127 = 63.5 is cut to 63, and velocities outside 0 … 1 are clamped to 127 and 0. In the
  // last case channel 19 keeps its low four bits, 3, and note 200 its low seven, 72.
  const Case cases[] = {
      {3, 60, 1.0, true, {0x93, 60, 127, 1}},   {3, 60, 0.5, true, {0x93, 60, 63, 1}},
      {0, 1, 0.0, false, {0x80, 1, 0, 1}},      {15, 127, 2.0, true, {0x9F, 127, 127, 1}},
      {19, 200, -1.0, false, {0x83, 72, 0, 1}},  // kept within the status nibble and data range
  };
  for (const Case& c : cases) {
    RecordingProcessor midi;
    midi.GenerateNoteEvent(9, c.channel, c.note, c.velocity, c.on);
    ASSERT_EQ(midi.generated.size(), 1u);
    EXPECT_EQ(midi.generated[0], c.bytes);
    EXPECT_EQ(midi.generatedOffset, 9);
  }
}

TEST(MMIDIProcessorTest, ProcessingEventsAllocatesNothing) {
  // A plain processor chain as the plug-in builds it, without recording.
  class Plugin : public MMIDIProcessor {};
  class Child : public MMIDIProcessorBase {};
  Plugin midi;
  Child child;
  // The child makes the passing on of events part of what is measured.
  midi.AttachProcessor(&child);
  // Two note-ons are matched by a held note-off, which the pedal release completes, and a plain
  // one, so each round starts from zero counts.
  const uint8_t events[][3] = {{0x90, 60, 100}, {0x90, 60, 80}, {0xB0, 64, 127}, {0x80, 60, 0},
                               {0xE0, 3, 70},   {0xB0, 7, 100}, {0xB0, 64, 0},   {0x80, 60, 0},
                               {0xD0, 5, 0},    {0xB0, 123, 0}, {0xF8, 0, 0},    {0xB0, 126, 0}};
  // Created after the processors are connected, so their setup is not counted.
  vellisant::test::AllocationCounter counter;
  for (int round = 0; round < 20; ++round)
    for (const auto& e : events) midi.ProcessMIDIEvent(round, e, 3);
  EXPECT_EQ(counter.Allocations(), 0);
}

}  // namespace
