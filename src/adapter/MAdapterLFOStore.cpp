// The modulator's element in its full and settings-only forms, the
// modulator clipboard and the single-modulator preset.

#include "adapter/MAdapterLFO.h"
#include "adapter/MTargetWriteGuard.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MLockOrder.h"
#include "presets/MPresetUserInterface.h"
#include "streams/xml/MClipboard.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

constexpr double kTiny = 1e-50;

// Enum uses the stored number as an index into these tables, so their order must match the numeric
// values of the enums. The texts are what saved elements contain; renaming one makes older
// elements load as entry 0.
const char* const kModeNames[] = {"Normal", "Envelope", "MIDI Envelope", "Random", "Pitch"};
const char* const kFollowerModeNames[] = {"Linear", "Squared", "Logarithmic", "Direct"};
const char* const kTriggerNames[] = {"MIDI", "Audio"};

// One direction of one element: the helpers below save when saving and
// load when loading, each key by its convention.
struct Element {
  // A mode of 0 loads and any other saves. The item is held by reference and must outlive this
  // helper.
  Element(uint32_t mode, MXMLItem& item) : save(mode != 0), item(item) {}

  // "1" when on, removed when off; missing loads as off.
  void Bool(const char* name, uint8_t& flag) {
    if (save) {
      if (flag != 0)
        item.SetAttribute(name, "1");
      else
        item.RemoveAttribute(name);
    } else {
      // GetAttribute takes no name: it reads the attribute that HasAttribute has just found. The
      // two calls must stay together and in this order, here and in the helpers below.
      flag = item.HasAttribute(name) && MString::ToInteger(item.GetAttribute()) != 0 ? 1 : 0;
    }
  }
  void Bool(const char* name, MPluginParameter& record) {
    // The record overloads work on a local copy and write back only when loading, so saving
    // doesn't write to a record that may be in use.
    uint8_t flag = record.asBool.state.Load();
    Bool(name, flag);
    if (!save) record.asBool.state = flag;
  }
  // "0" when off, removed when on; missing loads as on.
  void BoolOn(const char* name, uint8_t& flag) {
    if (save) {
      if (flag == 0)
        item.SetAttribute(name, "0");
      else
        item.RemoveAttribute(name);
    } else {
      flag = !item.HasAttribute(name) || MString::ToInteger(item.GetAttribute()) != 0 ? 1 : 0;
    }
  }
  // Removed at the default; missing loads as the default. A stored text
  // that reads as no finite number loads as the default too.
  void Double(const char* name, double& value, double defaultValue) {
    if (save) {
      if (std::fabs(value - defaultValue) < kTiny)
        item.RemoveAttribute(name);
      else
        item.SetDoubleAttribute(name, value);
    } else {
      // The default is set first, so both a missing key and an unreadable number end with it. A
      // key removed at saving thus comes back as the same default, provided both directions pass
      // the same one.
      value = defaultValue;
      if (item.HasAttribute(name)) {
        const double x = MString::ToDouble(item.GetAttribute());
        if (std::isfinite(x)) value = x;
      }
    }
  }
  void Double(const char* name, MPluginParameter& record, double defaultValue) {
    double value = record.asFloat.value.Load();
    Double(name, value, defaultValue);
    if (!save) {
      record.asFloat.value = value;
      // Both values are set together, so a loaded record doesn't keep the previous value from
      // before the load.
      record.asFloat.previousValue = value;
    }
  }
  // Removed at 0; missing loads as 0.
  void Integer(const char* name, int32_t& value) {
    if (save) {
      if (value != 0)
        item.SetIntAttribute(name, value);
      else
        item.RemoveAttribute(name);
    } else {
      value = item.HasAttribute(name) ? static_cast<int32_t>(MString::ToInteger(item.GetAttribute())) : 0;
    }
  }
  void Integer(const char* name, MPluginParameter& record) {
    int32_t value = record.asInteger.value.Load();
    Integer(name, value);
    if (!save) record.asInteger.value = value;
  }
  // Always written by name; read by name ignoring case (unknown: 0);
  // missing loads as the default.
  template <size_t N>
  void Enum(const char* name, uint32_t& value, const char* const (&names)[N], uint32_t defaultValue) {
    if (save) {
      // A number beyond the table is saved under the first name instead of reading past the end of
      // the array.
      item.SetAttribute(name, names[value < N ? value : 0]);
      return;
    }
    if (!item.HasAttribute(name)) {
      value = defaultValue;
      return;
    }
    const MString text = item.GetAttribute();
    value = 0;
    for (size_t i = 0; i < N; ++i) {
      const MString candidate(names[i]);
      // The lengths must match as well, because only the length of the text is compared: "MIDI"
      // would otherwise match the start of "MIDI Envelope".
      if (candidate.GetLength() == text.GetLength() &&
          MString::CompareRange(candidate, 0, text, 0, text.GetLength()) == 0) {
        value = static_cast<uint32_t>(i);
        break;
      }
    }
  }
  // The child of that name (added when missing, so that loading without it
  // gives every key its default).
  MXMLItem& Child(const char* name) { return *item.GetOrAddSubItem(name); }

  bool save;
  MXMLItem& item;
};

void StoreFollower(MAdapterLFO& m, uint32_t mode, MXMLItem& item) {
  Element e(mode, item);
  // This key overrides the mode that Store has read just before: nonzero selects the envelope mode
  // and 0 the normal one. Store must therefore read "Mode" before it calls this function.
  if (!e.save && item.HasAttribute("Enabled"))
    m.mode = MString::ToInteger(item.GetAttribute()) != 0 ? MAdapterLFO::ModeEnvelope : MAdapterLFO::ModeNormal;
  e.Double("LFOModulation", m.followerLFOModulation, 0.0);
  e.Double("Attack", m.followerAttack, 0.01);
  e.Double("Release", m.followerRelease, 0.1);
  e.Double("Hold", m.followerHold, 0.0);
  e.Double("RMSLength", m.followerRMSLength, 0.01);
  e.BoolOn("Project", m.followerProject);
  e.Double("PhaseShift", m.followerPhase, 0.75);
  e.Double("IntervalSize", m.followerIntervalSize, 0.5);
  e.Bool("Maximize", m.followerMaximize);
  e.Enum("FollowerMode", m.followerMode, kFollowerModeNames, MAdapterLFO::FollowerLinear);
  e.Double("LevelMin", m.followerLevelMin, -50.0);
  e.Double("LevelMax", m.followerLevelMax, 0.0);
  e.Double("Threshold", m.followerThreshold, 0.025);
  // The band limits are stored as log10 of Hz, so these defaults mean 20 Hz and 20 kHz.
  // ProcessFollower raises 10 to them.
  e.Double("BandPassMin", m.followerBandPassMin, 1.3010299956639813);
  e.Double("BandPassMax", m.followerBandPassMax, 4.301029995663981);
  e.Double("BandPassQ", m.followerBandPassQ, 0.7071067811865476);
  MXMLStoreContext context(mode, &item);
  // The follower's advanced settings go into the same element as the keys above, so their names
  // share one space.
  MDynamicsProcessorFollower::StoreAdvanced(context, m.follower.settings, m.follower.processor, m.followerBandPass);
}

void StoreAudioEnvelope(MAdapterLFO& m, uint32_t mode, MXMLItem& item) {
  Element e(mode, item);
  MLFO::EnvelopeSettings& s = m.envelope;
  e.Double("LFOModulation", s.lfoModulation, 0.0);
  // Despite its key, this holds the trigger's source by name, MIDI or audio. The levels are in the
  // two keys that follow.
  e.Enum("Threshold", m.envelopeTrigger, kTriggerNames, MAdapterLFO::TriggerAudio);
  // These defaults come from the records themselves, so a change of the records' defaults also
  // changes what a missing key means.
  e.Double("ThresholdOn", s.thresholdOn, s.thresholdOn.asFloat.defaultValue);
  e.Double("ThresholdOff", s.thresholdOff, s.thresholdOff.asFloat.defaultValue);
  e.Double("RMSLength", s.rmsLength, 0.01);
  e.BoolOn("Project", m.envelopeProject);
  e.Double("PhaseShift", s.phase, 0.75);
  e.Double("IntervalSize", s.intervalSize, 0.5);
}

void StoreRandom(MAdapterLFO& m, uint32_t mode, MXMLItem& item) {
  Element e(mode, item);
  e.Double("LFOModulation", m.randomizer.lfoModulation, 0.0);
  // The speed is an exponent: the default 0 gives one random point per beat, 1 gives two and -1
  // gives one every two beats.
  e.Double("Speed", m.randomizer.speed, 0.0);
  e.Double("Smoothness", m.randomizer.smoothness, 1.0);
  e.BoolOn("Project", m.randomizerProject);
  e.Double("PhaseShift", m.randomizer.phase, 0.75);
  e.Double("IntervalSize", m.randomizer.intervalSize, 0.5);
}

void StorePitch(MAdapterLFO& m, uint32_t mode, MXMLItem& item) {
  Element e(mode, item);
  MLFO::PitchSettings& p = m.pitch;
  e.Double("LFOModulation", p.lfoModulation, 0.0);
  e.Integer("ShiftOctaves", p.shift.octaves);
  e.Integer("ShiftSemitones", p.shift.semitones);
  e.Double("ShiftCents", p.shift.cents, 0.0);
  // The first pair is the range mapped to the output, the "Rec" pair the range in which the
  // detector searches. Both are log10 of Hz, so the search starts at 50 Hz by default while the
  // output scale starts at 20 Hz.
  e.Double("MinFrequency", p.minFrequency, 1.3010299956639813);
  e.Double("MaxFrequency", p.maxFrequency, 4.301029995663981);
  e.Double("MinFrequencyRec", p.minRecognizedFrequency, std::log10(50.0));
  e.Double("MaxFrequencyRec", p.maxRecognizedFrequency, 4.301029995663981);
  e.Double("Stabilization", p.stabilization, 0.0);
  e.Double("Speed", p.speed, 1.0);
  e.Double("Threshold", p.threshold, 0.0);
  e.Double("Accuracy", p.detectionAccuracy, 0.8);
  e.Bool("AutoTuneEnable", m.autoTuneEnable);
  e.Double("AutoTuneSpeed", p.autoTuneSpeed, 0.5);
  e.Double("AutoTuneDepth", p.autoTuneDepth, 0.5);
}

}  // namespace

bool MPresetKind<MAdapterLFO>::Load(MPresetManagerT<MAdapterLFO>& manager, MXMLItem& plain) {
  MAdapterLFO* lfo = manager.GetOwner();
  return lfo != nullptr && lfo->LoadPreset(plain);
}

bool MPresetKind<MAdapterLFO>::Store(MPresetManagerT<MAdapterLFO>& manager, MXMLItem& preset) {
  MAdapterLFO* lfo = manager.GetOwner();
  // The name is asked for before anything is stored, so a refused question leaves the preset
  // without settings and reports failure.
  if (lfo == nullptr || !AskNewPresetName(preset, uint32_t(manager.GetPresetCount()), nullptr, false)) return false;
  MXMLStoreContext context(1, &preset);
  lfo->Store(context, false);
  return true;
}

bool MPresetKind<MAdapterLFO>::Resave(MPresetManagerT<MAdapterLFO>& manager, MXMLItem& preset, uint32_t) {
  MAdapterLFO* lfo = manager.GetOwner();
  if (lfo == nullptr) return false;
  // Resaving replaces the settings in the existing element and asks for no name. As with a new
  // preset, the targets and the on state are left out.
  MXMLStoreContext context(1, &preset);
  lfo->Store(context, false);
  return true;
}

// Saves or loads by the context's mode. The full form adds the on state and the targets; the
// settings-only form leaves both as they are when loading, so a preset can be tried without losing
// the assignments.
void MAdapterLFO::Store(MXMLStoreContext& context, bool full) {
  MXMLItem& item = *context.current;
  Element e(context.mode, item);
  if (full) e.Bool("Enabled", enabledRecord);
  appliedEnabled = enabledRecord.asBool.state.Load();
  e.Double("Frequency", frequency, 0.1);
  e.Bool("HiSpeed", hiSpeed);
  e.Bool("RestoreWhenDisabled", restoreWhenDisabled);
  e.Integer("PhaseSyncGroup", phaseSyncGroup);
  // Group numbers run from 1 to kIncrementTrackCount, and 0 means no group. A number outside that
  // loads as 0.
  if (!e.save && (phaseSyncGroup < 0 || phaseSyncGroup > kIncrementTrackCount)) phaseSyncGroup = 0;
  e.Enum("Mode", mode, kModeNames, ModeNormal);
  e.Bool("SideChain", sideChain);
  e.Bool("AutomationR", automationR);
  e.Bool("AutomationW", automationW);
  // Unlike the other keys, a missing index has no default: the current preset then stays selected.
  if (e.save) {
    item.SetIntAttribute("CurrentPresetIndex", presets.GetCurrentPreset());
  } else if (item.HasAttribute("CurrentPresetIndex")) {
    presets.SetCurrentPreset(static_cast<int32_t>(MString::ToInteger(item.GetAttribute())));
  }

  if (full) {
    // The audio thread walks the target list under this lock, so it is held for the whole
    // replacement. Callers that need the processing lock take it before calling, which keeps the
    // lock order.
    MOrderedLockGuard guard(GetModulatorsGlobalLock(), MLockLevel::Modulators);
    MAudioPlugin* plugin = GetPlugin();
    if (e.save) {
      StoreTargets(context, targets, "Parameter", false, plugin);
    } else {
      // Loading starts from exactly one record, which is kept in place and never replaced, because
      // row 0 of the record table points at it.
      if (GetTargetCount() == 0) AddTarget(new MLFOParameter());
      KeepFirstTargetOnly();
      bool hasChildren = false;
      // Targets come either as "Parameter" children or, if there are none, as one target whose
      // keys sit directly in the modulator's own element.
      for (int32_t i = 0; i < item.GetSubItemCount() && !hasChildren; ++i)
        hasChildren = item.GetSubItemAt(i)->name == MString("Parameter");
      if (hasChildren) {
        StoreTargets(context, targets, "Parameter", false, plugin);
        // The first record keeps its identity: the first loaded one is
        // copied into it.
        if (GetTargetCount() > 1) {
          // With A and B loaded behind the kept record, the list goes from old, A, B to A, A, B
          // and then to A, B.
          GetTarget(0) = GetTarget(1);
          DeleteTarget(1);
        }
      } else {
        GetTarget(0).Store(context, plugin);
      }
      // Done after the records have been copied and moved, since the set-up belongs to the records
      // now in the list.
      SetAllTargetConverters();
      PointFirstRow();
    }
  }

  {
    MXMLStoreContext child(context.mode, &e.Child("MIDIReset"));
    midiReset.Store(child);
  }
  // Must come after the "Mode" key above, which an "Enabled" key in this child can override.
  StoreFollower(*this, context.mode, e.Child("Envelope"));
  {
    MXMLStoreContext child(context.mode, &e.Child("MIDIEnvelope"));
    envelope.adsr.Store(child);
  }
  StoreAudioEnvelope(*this, context.mode, e.Child("AudioEnvelope"));
  StoreRandom(*this, context.mode, e.Child("Random"));
  StorePitch(*this, context.mode, e.Child("Pitch"));
  {
    // The shape's rebuilds copy its settings under its own lock.
    MLockGuard shape(shapeGenerator.LockTarget);
    if (e.save)
      shapeGenerator.Save(e.Child("Signal"));
    else
      shapeGenerator.Load(e.Child("Signal"));
  }
  {
    MXMLStoreContext child(context.mode, &e.Child("Sync"));
    hostSync.Store(child);
  }
  if (!e.save) learning = 0;
}

uint32_t MAdapterLFO::GetClipboardFormat() {
  // Registered by name, so that other processes find the same format.
  return MClipboard::RegisterFormat(MString("QuorvaneModulator"));
}

void MAdapterLFO::CopyToClipboard() {
  MAudioPlugin* plugin = GetPlugin();
  MXMLItem element(MString("Modulator"));
  {
    // This inner scope ends before the clipboard is touched, so audio processing isn't held up
    // while the system's clipboard is in use.
    std::unique_ptr<MOrderedLockGuard> processing;
    if (plugin != nullptr)
      processing = std::make_unique<MOrderedLockGuard>(plugin->processingLock, MLockLevel::Processing);
    MXMLStoreContext context(1, &element);
    Store(context, true);
  }
  element.SaveToClipboard(GetClipboardFormat());
}

void MAdapterLFO::PasteFromClipboard() {
  // Read and parsed before anything changes: a missing or damaged block
  // leaves the modulator as it is.
  MXMLItem element(MString("Modulator"));
  element.LoadFromClipboard(GetClipboardFormat());
  MAudioPlugin* plugin = GetPlugin();
  std::unique_ptr<MOrderedLockGuard> processing;
  if (plugin != nullptr)
    processing = std::make_unique<MOrderedLockGuard>(plugin->processingLock, MLockLevel::Processing);
  MXMLStoreContext context(0, &element);
  Store(context, true);
}

bool MAdapterLFO::LoadPreset(MXMLItem& element) {
  MAudioPlugin* plugin = GetPlugin();
  // Declared at function level so that the lock lasts over the whole load. Store may take the
  // modulators' lock and the shape lock inside it.
  std::unique_ptr<MOrderedLockGuard> processing;
  if (plugin != nullptr)
    processing = std::make_unique<MOrderedLockGuard>(plugin->processingLock, MLockLevel::Processing);
  MXMLStoreContext context(0, &element);
  Store(context, false);
  return true;
}

// --- target editing ------------------------------------------------------------------------

namespace {

// The locks of a target edit in their order, with the modulator switched
// off for the change and its state given back afterwards.
class TargetEdit {
 public:
  explicit TargetEdit(MAdapterLFO& m)
      : m_(m),
        processing_(m.GetPlugin() != nullptr ? &m.GetPlugin()->processingLock : nullptr),
        writes_(m.owner),
        guard_(GetModulatorsGlobalLock(), MLockLevel::Modulators),
        enabled_(m.enabledRecord.asBool.state.Load()) {
    // Switched off only once the locks are held. The saved state is read during construction,
    // after the guards above it.
    m_.enabledRecord.asBool.state = 0;
  }
  // This body runs before the members are destroyed, so the on state is given back while the locks
  // are still held.
  ~TargetEdit() { m_.enabledRecord.asBool.state = enabled_; }
  TargetEdit(const TargetEdit&) = delete;
  TargetEdit& operator=(const TargetEdit&) = delete;

 private:
  // Makes the processing lock optional: without a plugin the guard stays empty and nothing is
  // locked.
  struct Processing {
    explicit Processing(MSynchronizer* lock) {
      if (lock != nullptr) guard.emplace(*lock, MLockLevel::Processing);
    }
    std::optional<MOrderedLockGuard> guard;
  };
  // Members are built in the order declared here and destroyed in reverse, whatever the
  // constructor's list says. This order is the lock order, so moving a member changes how locks
  // are taken; enabled_ comes last to be read under all of them.
  MAdapterLFO& m_;
  Processing processing_;
  MTargetWriteGuard writes_;
  MOrderedLockGuard guard_;
  uint8_t enabled_;
};

void PointAt(MLFOParameter& target, MAudioPlugin& plugin, int32_t parameter) {
  target.index = parameter;
  target.name = plugin.GetParameterID(parameter);
  // The parameter's present value becomes the one to give back later, so an earlier target must
  // have had its own value restored before this runs.
  target.valueBackup = plugin.GetParameter(parameter);
}

}  // namespace

bool MAdapterLFO::ChangeTarget(int32_t position, int32_t parameter) {
  MAudioPlugin* plugin = GetPlugin();
  if (parameter < 0 || plugin == nullptr) return false;
  TargetEdit edit(*this);
  // Checked only after the locks are taken, because the number of targets may change until then.
  if (position < 0 || position >= GetTargetCount()) return false;
  MLFOParameter& target = GetTarget(position);
  // The old parameter gets its value back before PointAt overwrites the index and the backup. If
  // the new parameter is the same one, the backup then holds its original value and not a
  // modulated one. A negative backup means there is none.
  if (target.valueBackup >= 0.0 && target.index >= 0) plugin->SetParameter(target.index, target.valueBackup, false);
  PointAt(target, *plugin, parameter);
  return true;
}

bool MAdapterLFO::DeleteTargetAt(int32_t position) {
  MAudioPlugin* plugin = GetPlugin();
  TargetEdit edit(*this);
  // The last remaining target can't be deleted, so there is a first record for row 0 to point at.
  if (GetTargetCount() < 2 || position < 0 || position >= GetTargetCount()) return false;
  MLFOParameter& target = GetTarget(position);
  if (plugin != nullptr && target.valueBackup >= 0.0 && target.index >= 0)
    plugin->SetParameter(target.index, target.valueBackup, false);
  if (position == 0) {
    // Row 0 of the record table points at the first record: it stays.
    GetTarget(0) = GetTarget(1);
    // The copied settings now live in a different record, so its converters are set again before
    // the spare copy is deleted. Deleting row 0 of A, B, C leaves B, C.
    SetTargetConverters(GetTarget(0));
    DeleteTarget(1);
  } else {
    DeleteTarget(position);
  }
  return true;
}

int32_t MAdapterLFO::AddTargetAfter(int32_t position, int32_t parameter) {
  MAudioPlugin* plugin = GetPlugin();
  if (parameter < 0 || plugin == nullptr) return position;
  TargetEdit edit(*this);
  // Refusals return the position passed in, so the caller's selection stays where it was; success
  // returns the new target's place.
  if (GetTargetCount() >= kMaxTargets) return position;
  // The new target goes right behind the given one: position 1 of three gives 2. A position of -1
  // inserts at the front, and one past the end appends.
  const int32_t selected = std::clamp(position + 1, 0, GetTargetCount());
  auto* target = new MLFOParameter();
  target->valueBackup = -1.0;
  PointAt(*target, *plugin, parameter);
  InsertTarget(selected, target);
  return selected;
}
