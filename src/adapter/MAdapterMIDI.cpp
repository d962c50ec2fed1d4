// The adapter's MIDI: the controller and note-controller records' storage,
// attaching a controller to a parameter, the four MIDI operations and the
// learning reports.

#include "adapter/MAdapterEditorServices.h"
#include "adapter/MAdapterXMLHelpers.h"
#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "foundation/MException.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "plugin/MLockOrder.h"
#include "streams/xml/MXMLItem.h"
#include "streams/xml/MXMLText.h"
#include "values/ValueTexts.h"

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kNoteReference = 523.2511306011972;  // 440 x 2^0.25: this system's note 60
// The base-10 logarithm of 20, the low end of the logarithmic note scale. The scale runs to 20000,
// which is 20 x 10^3, so dividing by 3 in NoteControllerValue brings it to 0..1.
constexpr double kLog10Of20 = 1.3010299956639813;

bool On(const MPluginParameter& record) { return record.asBool.state.Load() != 0; }

// Every lock a parameter write from MIDI can reach, in lock order, each
// tried once; none is waited for. Busy: nothing held, IsHeld() false.
class MIDIWriteLocks {
 public:
  // Takes all five locks or keeps none. The two arrays run in parallel, so a lock and its level
  // must stay at the same position, and their order must stay the lock order. A caller has to test
  // IsHeld() before it writes.
  explicit MIDIWriteLocks(MAudioEffectPluginToAudioPluginAdapter& adapter) {
    MSynchronizer* wanted[] = {&adapter.processingLock, &adapter.settingsLock, &adapter.GetSettingsLock(),
                               &GetModulatorsGlobalLock(), &GetMultiParametersGlobalLock()};
    const MLockLevel levels[] = {MLockLevel::Processing, MLockLevel::Settings, MLockLevel::Shape,
                                 MLockLevel::Modulators, MLockLevel::MultiParameters};
    for (int32_t i = 0; i < 5; ++i) {
      // The attempt is noted before it is made. A failed one is not in locks_ yet, so its note is
      // taken back here, and Release() then frees the locks taken before it.
      MLockOrder::NoteAcquire(wanted[i], levels[i], false);
      if (wanted[i]->Lock(MSynchronizer::kNoWait) != 0) {
        MLockOrder::NoteRelease(wanted[i]);
        Release();
        return;
      }
      locks_[count_++] = wanted[i];
    }
    held_ = true;
  }
  ~MIDIWriteLocks() { Release(); }
  MIDIWriteLocks(const MIDIWriteLocks&) = delete;
  MIDIWriteLocks& operator=(const MIDIWriteLocks&) = delete;
  bool IsHeld() const noexcept { return held_; }

 private:
  // Unlocks in reverse order of taking. count_ ends at 0, so the destructor's call after a failed
  // constructor finds nothing left to free.
  void Release() noexcept {
    while (count_ > 0) {
      MSynchronizer* lock = locks_[--count_];
      lock->Unlock();
      MLockOrder::NoteRelease(lock);
    }
  }
  MSynchronizer* locks_[5] = {};
  int32_t count_ = 0;
  bool held_ = false;
};

// A record's channel is one-based with 0 for every channel, while events count from 0: a record
// set to 1 matches event channel 0, and a record set to 0 matches all of them.
bool ChannelMatches(int32_t recordChannel, uint8_t channel) noexcept {
  return recordChannel == 0 || recordChannel == int32_t(channel) + 1;
}

}  // namespace

// --- controller records' storage ---------------------------------------------------

namespace {

// What a save writes of one controller record, of one note record; the
// numbers as their bits (a zero's sign is written too).
uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }

// The member order is the order of the braces in Written(), which fills this by position; moving a
// member means moving its value there too.
struct ControllerWritten {
  bool on = false;
  MString name;
  uint64_t value = 0, maxValue = 0, range = 0;
  int32_t channel = 0, controller = 0;
  uint32_t rangeMode = 0;
  bool invert = false;
};

// Filled by position as well, and in another order than the controller's: here the mode, channel
// and note come before the two values.
struct NoteControllerWritten {
  bool on = false;
  MString name;
  uint32_t mode = 0;
  int32_t channel = 0, note = 0;
  uint64_t value = 0, maxValue = 0;
};

ControllerWritten Written(const MController& c) {
  return {On(c.enabledRecord),
          c.name,
          Bits(c.valueRecord.asFloat.value.Load()),
          Bits(c.maxValueRecord.asFloat.value.Load()),
          Bits(c.rangeRecord.asFloat.value.Load()),
          c.channel.Load(),
          c.controller.Load(),
          c.rangeMode.Load(),
          On(c.invertRecord)};
}

NoteControllerWritten Written(const MNoteController& n) {
  return {On(n.enabledRecord),
          n.name,
          n.mode.Load(),
          n.channel.Load(),
          n.note.Load(),
          Bits(n.valueRecord.asFloat.value.Load()),
          Bits(n.maxValueRecord.asFloat.value.Load())};
}

// The records as a save writes them.
struct ControllerRecordsWritten {
  ControllerWritten controllers[MController::kCount];
  NoteControllerWritten notes[MNoteController::kCount];

  // Both pointers must lead to full arrays of kCount records. The fields are read one after
  // another without a lock, so a record may move during the copy; StoreControllers compares again
  // after writing for that reason.
  ControllerRecordsWritten(const MController* c, const MNoteController* n) {
    for (int32_t i = 0; i < MController::kCount; ++i) controllers[i] = Written(c[i]);
    for (int32_t i = 0; i < MNoteController::kCount; ++i) notes[i] = Written(n[i]);
  }
  // Field by field, without copying a name.
  bool Match(const MController* c, const MNoteController* n) const {
    // A field that a save writes must be compared here as well as copied in Written(). If one were
    // left out, a change to it alone would count as a match and the old elements would be saved
    // again. Comparing bits also lets a NaN match itself, and tells -0.0 from 0.0.
    for (int32_t i = 0; i < MController::kCount; ++i) {
      const ControllerWritten& w = controllers[i];
      if (w.on != On(c[i].enabledRecord) || w.value != Bits(c[i].valueRecord.asFloat.value.Load()) ||
          w.maxValue != Bits(c[i].maxValueRecord.asFloat.value.Load()) ||
          w.range != Bits(c[i].rangeRecord.asFloat.value.Load()) || w.channel != c[i].channel.Load() ||
          w.controller != c[i].controller.Load() || w.rangeMode != c[i].rangeMode.Load() ||
          w.invert != On(c[i].invertRecord) || !(w.name == c[i].name))
        return false;
    }
    for (int32_t i = 0; i < MNoteController::kCount; ++i) {
      const NoteControllerWritten& w = notes[i];
      if (w.on != On(n[i].enabledRecord) || w.mode != n[i].mode.Load() || w.channel != n[i].channel.Load() ||
          w.note != n[i].note.Load() || w.value != Bits(n[i].valueRecord.asFloat.value.Load()) ||
          w.maxValue != Bits(n[i].maxValueRecord.asFloat.value.Load()) || !(w.name == n[i].name))
        return false;
    }
    return true;
  }
};

}  // namespace

// The records of one save together with the two elements written from them. It is filled before
// savedControllers_ receives it and only read afterwards, so a save can copy from it without the
// lock while its shared pointer keeps it alive.
struct MAudioEffectPluginToAudioPluginAdapter::SavedControllers {
  explicit SavedControllers(ControllerRecordsWritten written) : records(std::move(written)) {}
  ControllerRecordsWritten records;
  MXMLItem controllerList{MString("Controllers")};
  MXMLItem noteList{MString("NoteControllers")};
};

// Mode 0 loads the records from the two lists, any other mode saves them. Only a save into empty
// lists uses or renews the kept copy.
void MAudioEffectPluginToAudioPluginAdapter::StoreControllers(MXMLStoreContext& context) {
  CallGuardedStore("MAudioEffectPluginToAudioPluginAdapter::StoreControllers", context, [&] {
    // One context for both lists, each for its own element: a context
    // builds and frees a document root of its own.
    MXMLItem* controllerList = context.current->GetOrAddSubItem("Controllers");
    MXMLItem* noteList = context.current->GetOrAddSubItem("NoteControllers");
    // Saves mostly repeat the last one: records written as they were then
    // copy the elements written then. Compared by what a save writes,
    // before and after writing, so a record moved meanwhile is not kept.
    const bool fresh = context.mode != 0 && controllerList->GetSubItemCount() == 0 && noteList->GetSubItemCount() == 0;
    std::shared_ptr<SavedControllers> saved;
    if (fresh) {
      {
        // The lock covers only the copying of the pointer. Comparing and assigning run outside it,
        // and another save may replace savedControllers_ meanwhile without freeing this copy.
        MLockGuard guard(savedControllersLock_);
        saved = savedControllers_;
      }
      if (saved != nullptr && saved->records.Match(controllers, noteControllers)) {
        controllerList->Assign(saved->controllerList);
        noteList->Assign(saved->noteList);
        return;
      }
      // The snapshot is taken before the elements are written, so that the second Match below can
      // show whether a record moved in between.
      saved = std::make_shared<SavedControllers>(ControllerRecordsWritten(controllers, noteControllers));
    }
    MXMLStoreContext list(context.mode, controllerList);
    StoreControllerList(list, controllers, "Controller", 0, this);
    list.current = noteList;
    StoreNoteControllerList(list, noteControllers, "NoteController", 0, this);
    // A load, or a save into lists with contents, has no snapshot and ends here. So does a save
    // during which a record changed, say a value from 0.2 at the snapshot to 0.3 now: its elements
    // may mix both states, and the next save writes them anew.
    if (saved == nullptr || !saved->records.Match(controllers, noteControllers)) return;
    saved->controllerList.Assign(*controllerList);
    saved->noteList.Assign(*noteList);
    MLockGuard guard(savedControllersLock_);
    savedControllers_ = std::move(saved);
  });
}

namespace {

// Loads or saves one list, for both kinds of record. Only records that are on get an element, so
// on loading a missing element means off. With prefix "Controller" and first 0, the third record
// is "Controller2".
template <class Record>
void StoreRecords(MXMLStoreContext& context, Record* records, const MString& prefix, int32_t first,
                  MAudioPlugin* plugin) {
  MXMLItem& list = *context.current;
  for (int32_t i = 0; i < Record::kCount; ++i) {
    Record& record = records[i];
    // Most lists are empty and most records off: an element name is made
    // only where one may be found or written.
    const bool on = On(record.enabledRecord);
    // With an empty list a load can find nothing, so the record goes off, and a save of a record
    // that is off has no old element to remove. Once a save has added its first element the list
    // is no longer empty, and later records take the full path.
    if (list.GetSubItemCount() == 0 && (context.mode == 0 || !on)) {
      if (context.mode == 0) record.enabledRecord.asBool.state = 0;
      continue;
    }
    const MString name = prefix + IntegerToString(first + i);
    if (context.mode != 0) {
      // Old elements of this name go first, even for a record that is off. Otherwise the record
      // would come back on at the next load, or be there twice after this save.
      RemoveSubItemsByName(list, name);
      if (!on) continue;
      MXMLStoreContext child(context.mode, new MXMLItem(&list, name));
      record.Store(child, plugin);
    } else if (list.HasSubItem(name)) {
      // GetSubItem takes no name: it gives the element that HasSubItem has just found, so no other
      // search of the list may come between the two.
      MXMLStoreContext child(0, list.GetSubItem());
      record.Store(child, plugin);
    } else {
      record.enabledRecord.asBool.state = 0;
    }
  }
}

}  // namespace

void MAudioEffectPluginToAudioPluginAdapter::StoreControllerList(MXMLStoreContext& context, MController* records,
                                                                 const MString& prefix, int32_t first,
                                                                 MAudioPlugin* plugin) {
  StoreRecords(context, records, prefix, first, plugin);
}

void MAudioEffectPluginToAudioPluginAdapter::StoreNoteControllerList(MXMLStoreContext& context,
                                                                     MNoteController* records, const MString& prefix,
                                                                     int32_t first, MAudioPlugin* plugin) {
  StoreRecords(context, records, prefix, first, plugin);
}

// --- attaching (GUI thread) ----------------------------------------------------------

void MAudioEffectPluginToAudioPluginAdapter::AttachMIDIController(const MString& parameterName) {
  // When controllers were off as a whole, records left on from earlier would start acting again
  // with the switch, so all of them are turned off first.
  if (!controllersEnabled) {
    controllersEnabled = true;
    for (MController& c : controllers) c.enabledRecord.asBool.state = 0;
  }
  // A record that already has this name, in upper or lower case, is used again with its settings
  // untouched, so asking twice for one parameter does not take up two records.
  int32_t found = -1;
  for (int32_t i = 0; i < MController::kCount && found < 0; ++i)
    if (MXMLText::EqualNoCase(controllers[i].name, parameterName)) found = i;
  if (found < 0) {
    for (int32_t i = 0; i < MController::kCount && found < 0; ++i)
      if (!On(controllers[i].enabledRecord)) found = i;
    // Thrown before any record is changed. The multiparameter menu command catches it and shows
    // the message.
    if (found < 0) throw MException(MString(), MString("Sorry, all controllers are already in use."), 0);
    MController& c = controllers[found];
    c.name = parameterName;
    // A new record covers the full range 0 to 1, listens to controller 1 on every channel (0) and
    // is not inverted, until learning or the user changes it.
    c.valueRecord.asFloat.value = 0.0;
    c.maxValueRecord.asFloat.value = 1.0;
    c.channel = 0;
    c.controller = 1;
    c.invertRecord.asBool.state = 0;
    c.rangeMode = uint32_t(MAdapterRangeMode::Interval);
    c.index = FindControllerParameter(this, parameterName);
    // Turned on last: ApplyControllers skips records that are off, so the audio thread does not
    // act on one whose target and range are still being set.
    c.enabledRecord.asBool.state = 1;
  }
  OpenControllerEditor(found, true);
}

// The three fields are set before the services are asked, and they keep the request even when no
// services are installed. An index of -1 selects no record.
void MAudioEffectPluginToAudioPluginAdapter::OpenControllerEditor(int32_t index, bool learn) {
  controllerEditorOpen = true;
  controllerEditorSelection = index;
  controllerEditorLearning = learn;
  if (MAdapterEditorServices* services = MAdapterEditorServices::Installed())
    services->OpenControllerEditor(*this, index, learn);
}

void MAudioEffectPluginToAudioPluginAdapter::OpenMIDISettings() { OpenControllerEditor(-1, false); }

void MAudioEffectPluginToAudioPluginAdapter::OnMIDISettingsClosed(MOnNotifyParams&) { controllerEditor = nullptr; }

void MAudioEffectPluginToAudioPluginAdapter::ReleaseControllerEditor() {
  controllerEditor = nullptr;
  controllerEditorHolder.Set(nullptr, true);
}

// --- MIDI (audio thread) -------------------------------------------------------------

double MAudioEffectPluginToAudioPluginAdapter::NoteControllerValue(const MNoteController& record, int32_t note,
                                                                   double bend) noexcept {
  // The bend counts in semitones: 1.0 raises the note by one. Note 69 without bend is 9/12 of an
  // octave above note 60, so f is 880; the linear scale then gives x = 860/19980, about 0.043, and
  // the logarithmic one about 0.548.
  const double f = std::exp2((note + bend - 60.0) / 12.0) * kNoteReference;
  const double x = record.mode == uint32_t(MNoteController::Mode::Linear) ? (f - 20.0) / 19980.0
                                                                          : (std::log10(f) - kLog10Of20) / 3.0;
  const double lo = record.valueRecord.asFloat.value.Load();
  const double hi = record.maxValueRecord.asFloat.value.Load();
  // Nothing requires lo to be below hi: with lo 1 and hi 0, higher notes give lower values. x is
  // not limited here, and note 0, about 16.35 Hz, lies just below 0 on both scales.
  return lo + (hi - lo) * x;
}

// Puts a report into a ring for DeliverMIDIReports, without locking or allocating. The scheme
// holds for one writing and one reading thread. When the ring is full the new report is dropped
// and the older ones stay.
void MAudioEffectPluginToAudioPluginAdapter::Report(bool note, int32_t channel, int32_t number) noexcept {
  const uint32_t head = reportHead_.load(std::memory_order_relaxed);
  // Both counters run on without being reset, and their unsigned difference is the number of
  // waiting reports even after one has wrapped past zero.
  if (head - reportTail_.load(std::memory_order_acquire) >= kReportSlots) return;
  reports_[head % kReportSlots] = {note, channel, number};
  // The release store comes after the slot is filled and pairs with the acquire load in
  // DeliverMIDIReports, so a reader that sees the new head also sees the whole report.
  reportHead_.store(head + 1, std::memory_order_release);
}

void MAudioEffectPluginToAudioPluginAdapter::DeliverMIDIReports() {
  uint32_t tail = reportTail_.load(std::memory_order_relaxed);
  // The head is read once, so reports that arrive during delivery wait for the next call and a
  // steady stream of MIDI cannot keep this loop running.
  const uint32_t head = reportHead_.load(std::memory_order_acquire);
  while (tail != head) {
    // The report is copied out before the tail moves on, because from then on the audio thread may
    // write over the slot. Without handlers the report is still taken from the ring, just not
    // posted.
    const MIDIReport report = reports_[tail % kReportSlots];
    reportTail_.store(++tail, std::memory_order_release);
    ReceivedEvent& event = report.note ? noteReceivedEvent : controllerReceivedEvent;
    MOnItemParams<MVector2DT<int32_t>> params;
    params.item = MVector2DT<int32_t>(report.channel, report.number);
    if (event.HasHandlers()) event.Post(params);
  }
}

// Writes an event's value to the target of each matching record. If one of the locks is busy, this
// event changes no parameter; the audio thread does not wait or try again.
void MAudioEffectPluginToAudioPluginAdapter::ApplyControllers(int32_t controller, uint8_t channel, double value,
                                                              bool noteOn) {
  if (!controllersEnabled) return;
  // ApplyRangeMode gets the value on a scale from -1 to 1: 0.5 becomes 0 and 0.25 becomes -0.5.
  const double m = 2.0 * value - 1.0;
  MIDIWriteLocks locks(*this);
  if (!locks.IsHeld()) return;
  for (MController& c : controllers) {
    if (!On(c.enabledRecord) || !ChannelMatches(c.channel, channel)) continue;
    // MIDI controllers end at 127, and the numbers above stand for other events: 128 aftertouch,
    // 129 pitch bend, 130 a note on or off, 131 a note on only. A note off therefore reaches
    // records set to 130 but not those set to 131.
    const bool matches =
        controller == 130 ? (c.controller == 130 || (noteOn && c.controller == 131)) : c.controller == controller;
    // The target once: the window may change it meanwhile.
    const int32_t target = c.index.Load();
    if (!matches || target < 0) continue;
    const double v = ApplyRangeMode(m, c.valueRecord.asFloat.value.Load(), c.maxValueRecord.asFloat.value.Load(),
                                    c.rangeRecord.asFloat.value.Load(), c.rangeMode, On(c.invertRecord));
    SetParameter(target, v, false);
  }
}

// Steps when the value enters an outer third, not while it stays there. From 0.5 to 0.7 steps
// forward, from 0.7 to 0.9 does nothing, and from 0.5 to 0.2 steps back. A jump from 0.9 to 0.1 is
// one step back.
void MAudioEffectPluginToAudioPluginAdapter::PresetTrigger(int32_t controller, uint8_t channel, double value) noexcept {
  PresetChangeController& trigger = presetChangeController;
  if (!trigger.enabled || !ChannelMatches(trigger.channel, channel) || trigger.controller != controller) return;
  const double previous = trigger.lastValue;
  if (previous >= 1.0 / 3.0 && value < 1.0 / 3.0)
    RequestPresetStep(-1);
  else if (previous < 2.0 / 3.0 && value >= 2.0 / 3.0)
    RequestPresetStep(+1);
  // Kept only for events of the trigger's own controller and channel, so others in between do not
  // disturb the comparison.
  trigger.lastValue = value;
}

bool MAudioEffectPluginToAudioPluginAdapter::ProcessMIDIController(int32_t offset, double position, uint8_t channel,
                                                                   uint8_t controller, double value) {
  CallGuarded("MAudioEffectPluginToAudioPluginAdapter::ProcessMIDIController", [&] {
    MMIDIProcessor::ProcessMIDIController(offset, position, channel, controller, value);
    ApplyControllers(controller, channel, value, false);
    PresetTrigger(controller, channel, value);
    // The channel is reported one-based, as the records hold it. The report is made whether or not
    // a record matched or the locks were free, so learning hears controllers not attached to
    // anything yet.
    Report(false, channel + 1, controller);
  });
  return true;
}

void MAudioEffectPluginToAudioPluginAdapter::ProcessAftertouch(int32_t offset, double position, uint8_t channel,
                                                               uint8_t note, double pressure) {
  CallGuarded("MAudioEffectPluginToAudioPluginAdapter::ProcessAftertouch", [&] {
    MMIDIProcessorBase::ProcessAftertouch(offset, position, channel, note, pressure);
    // Pressure acts as controller 128 of its channel, whichever note it belongs to.
    ApplyControllers(128, channel, pressure, false);
    PresetTrigger(128, channel, pressure);
    Report(false, channel + 1, 128);
  });
}

void MAudioEffectPluginToAudioPluginAdapter::ProcessPitchBend(int32_t offset, double position, uint8_t channel,
                                                              double bend) {
  CallGuarded("MAudioEffectPluginToAudioPluginAdapter::ProcessPitchBend", [&] {
    // Stores the bend and passes the event on.
    MMIDIProcessorBase::ProcessPitchBend(offset, position, channel, bend);
    // The bend runs from -1 to 1 and controllers from 0 to 1, so a wheel at rest gives 0.5, the
    // middle third of the preset trigger.
    const double v = (bend + 1.0) * 0.5;
    ApplyControllers(129, channel, v, false);
    PresetTrigger(129, channel, v);
    // A bend moves note targets only while a note is held. ApplyControllers has released its own
    // locks by now, so they are tried afresh.
    if (noteControllersEnabled && heldNotes > 0) {
      MIDIWriteLocks locks(*this);
      if (locks.IsHeld()) {
        for (MNoteController& n : noteControllers) {
          const int32_t target = n.index.Load();
          if (!On(n.enabledRecord) || !ChannelMatches(n.channel, channel) || target < 0) continue;
          // Only the two pitch modes follow the bend. The test relies on Linear and Logarithmic
          // coming first in Mode, so a new mode must go after them.
          if (n.mode > uint32_t(MNoteController::Mode::Logarithmic)) continue;
          SetParameter(target, NoteControllerValue(n, lastNote, bend), false);
        }
      }
    }
    Report(false, channel + 1, 129);
  });
}

void MAudioEffectPluginToAudioPluginAdapter::ProcessNote(const NoteEvent& event) {
  CallGuarded("MAudioEffectPluginToAudioPluginAdapter::ProcessNote", [&] {
    MMIDIProcessorBase::ProcessNote(event);
    const uint8_t channel = event.channel;
    // The velocity is the controller value, for a note off too.
    ApplyControllers(130, channel, event.velocity, event.on);
    PresetChangeController& trigger = presetChangeController;
    // Notes do not pass through PresetTrigger: there are no thirds to cross, and each matching
    // note steps forward. Set to 130 the trigger steps on both press and release, set to 131 on
    // the press alone.
    if (trigger.enabled && ChannelMatches(trigger.channel, channel) &&
        (trigger.controller == 130 || (event.on && trigger.controller == 131)))
      RequestPresetStep(+1);
    Report(false, channel + 1, 131);
    if (noteControllersEnabled) {
      // Counted before the locks are tried, so a busy lock costs a parameter write but does not
      // upset the count that ProcessPitchBend reads.
      heldNotes += event.on ? 1 : -1;
      MIDIWriteLocks locks(*this);
      for (MNoteController& n : noteControllers) {
        // Leaves the loop and not the function, so the note is still reported for learning below.
        if (!locks.IsHeld()) break;
        const int32_t target = n.index.Load();
        if (!On(n.enabledRecord) || !ChannelMatches(n.channel, channel) || target < 0) continue;
        const double lo = n.valueRecord.asFloat.value.Load();
        const double hi = n.maxValueRecord.asFloat.value.Load();
        using Mode = MNoteController::Mode;
        switch (static_cast<Mode>(n.mode.Load())) {
          case Mode::Linear:
          case Mode::Logarithmic:
            // A note off leaves the target where it is. The note is remembered as the one a later
            // bend starts from.
            if (event.on) {
              SetParameter(target, NoteControllerValue(n, event.note, pitchBend), false);
              lastNote = event.note;
            }
            break;
          case Mode::OnOff:
          case Mode::OnOffAllOctaves: {
            // The all-octaves modes compare only the place within the octave: notes 60 and 72 both
            // give 0. Adding 12 before the second remainder keeps a negative record note in 0..11,
            // so -1 becomes 11.
            const bool same = n.mode == uint32_t(Mode::OnOff) ? int32_t(event.note) == n.note
                                                              : int32_t(event.note) % 12 == ((n.note % 12) + 12) % 12;
            if (same) SetParameter(target, event.on ? hi : lo, false);
            break;
          }
          case Mode::Switch:
          case Mode::SwitchAllOctaves: {
            const bool same = n.mode == uint32_t(Mode::Switch) ? int32_t(event.note) == n.note
                                                               : int32_t(event.note) % 12 == ((n.note % 12) + 12) % 12;
            // Flips on each press by the parameter's present value, so a change made elsewhere
            // counts: with lo 0 and hi 1, a parameter at 0.7 goes to 0 and one at 0.3 goes to 1.
            // The release does nothing.
            if (same && event.on) SetParameter(target, GetParameter(target) >= 0.5 ? lo : hi, false);
            break;
          }
          default:
            break;
        }
      }
    }
    Report(true, channel + 1, event.note);
  });
}
