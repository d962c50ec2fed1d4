#pragma once
// MIDI routing: raw channel messages become calls of typed operations (note,
// controller, aftertouch, program change, pitch bend), sounding notes are
// counted per channel and note with the sustain pedal honoured, and every
// event is passed on to attached processors, each filtered by its channel
// mask and enable flag.
//
// Thread: every operation runs on the thread that delivers MIDI (the host's
// audio thread inside block processing); nothing here locks or allocates.
// The attached list is filled while the owner is built, before events flow.

#include "foundation/MList.h"

#include <cstdint>

class MMIDIProcessorBase {
 public:
  // One note as the processors see it. The counts are taken after the event:
  // 1 for the first note-on of a channel, 0 after its last note-off.
  struct NoteEvent {
    int32_t sampleOffset = 0;
    double position = 0.0;  // quarter notes
    uint8_t channel = 0;    // 0..15 (16: the spare row of the counters)
    uint8_t note = 0;       // 0..127
    double velocity = 0.0;  // 0..1
    bool on = false;
    int32_t noteCount = 0;     // sounding notes of this channel and note
    int32_t channelCount = 0;  // sounding notes of this channel
    bool sustain = false;      // pedal state when delivered
  };

  // audio thread. Offsets are sample positions in the block, positions are in
  // quarter notes, values are 0..1 unless noted. The base behaviour passes
  // the event on to the attached processors that accept its channel.
  virtual void ProcessNote(const NoteEvent& event);
  // Passed on to every attached processor, without the channel test.
  virtual void ProcessAllNotesOff(int32_t offset, double position);
  // Passed on, then ProcessAllNotesOff on this processor.
  virtual void ProcessMonoMode(int32_t offset, double position, uint8_t channel);
  // note 255: the whole channel (channel pressure).
  virtual void ProcessAftertouch(int32_t offset, double position, uint8_t channel, uint8_t note, double pressure);
  virtual void ProcessProgramChange(int32_t offset, double position, uint8_t channel, uint8_t program);
  // The next three store the value (of whatever channel) and pass it on.
  virtual void ProcessVolume(int32_t offset, double position, uint8_t channel, double value);
  virtual void ProcessPanorama(int32_t offset, double position, uint8_t channel, double value);  // -1..1
  virtual void ProcessPitchBend(int32_t offset, double position, uint8_t channel, double bend);  // -1..1
  // Passed on; true when any attached processor handled it.
  virtual bool ProcessMIDIController(int32_t offset, double position, uint8_t channel, uint8_t controller,
                                     double value);

  // GUI / build time, before events flow. The list does not own processors;
  // appending may throw "Out of memory.".
  void AttachProcessor(MMIDIProcessorBase* processor);
  const MList<MMIDIProcessorBase*, 2>& GetAttachedProcessors() const { return attached_; }

  // Whether an owner passes an event of this channel to this processor.
  bool Accepts(uint8_t channel) const;

  double volume = 0.5;                 // last channel volume (controller 7)
  double panorama = 0.0;               // last panorama (controller 10)
  double pitchBend = 0.0;              // last pitch bend
  uint32_t channelMask = 0xFFFFFFFFu;  // bit c: accepts channel c (index modulo 32)
  const bool* enabled = nullptr;       // when set and false, owners skip this processor

 protected:
  MMIDIProcessorBase() = default;
  ~MMIDIProcessorBase() = default;

 private:
  MList<MMIDIProcessorBase*, 2> attached_;
};

// The musical time of the current block (refreshed by the host adapters
// before the block's events arrive) and the note state.
struct MMIDIState {
  static constexpr int kRows = 17;  // MIDI channels 0..15 and one spare row
  static constexpr int kNotes = 128;

  double tempo = 120.0;  // beats per minute
  double ppqPosition = 0.0;
  double barStart = 0.0;
  int32_t timeSignatureNumerator = 4;
  int32_t timeSignatureDenominator = 4;
  double sampleRate = 44100.0;
  double cycleStart = -1.0;  // -1: no loop
  double cycleEnd = -1.0;
  bool sustain = false;                       // one pedal flag for all channels
  int32_t heldNotes[kRows][kNotes] = {};      // note-offs held back by the pedal
  int32_t soundingNotes[kRows][kNotes] = {};  // notes on
  int32_t channelNotes[kRows] = {};           // notes on per channel
};

class MMIDIProcessor : public MMIDIProcessorBase, public MMIDIState {
 public:
  MMIDIProcessor() = default;
  virtual ~MMIDIProcessor() = default;

  // audio thread.
  void ProcessNote(const NoteEvent& event) override;
  // Passes on, forgets held notes and delivers one note-off for every
  // sounding count.
  void ProcessAllNotesOff(int32_t offset, double position) override;
  // Volume (7), panorama (10), sustain (64), all notes off (123) and mono
  // mode (126) are handled; anything else passes on and answers false.
  bool ProcessMIDIController(int32_t offset, double position, uint8_t channel, uint8_t controller,
                             double value) override;

  // One raw channel message of size bytes, as a host delivers it: the status
  // byte first (no running status), then its data bytes. Returns whether the
  // message was understood. Truncated messages, data bytes with the top bit
  // set and system messages are ignored (false) without reading past size.
  virtual bool ProcessMIDIEvent(int32_t offset, const uint8_t* message, int32_t size);
  // Builds a note-on or note-off message and hands it to GenerateMIDIEvent.
  virtual void GenerateNoteEvent(int32_t offset, uint8_t channel, uint8_t note, double velocity, bool on);
  // Outgoing MIDI; the plug-in sends it to the host. Does nothing here.
  virtual void GenerateMIDIEvent(int32_t offset, const uint8_t (&message)[4]);

  // Counts the note and delivers it through ProcessNote. Events outside
  // channel rows 0..16 or notes 0..127 are dropped.
  void ProcessNotePerform(NoteEvent event);
};
