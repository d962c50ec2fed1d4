/*
 * Connects the adapter's modulators, multiparameters and MIDI controllers to automation wrappers,
 * editor windows and the audio thread. The Create methods build the wrappers, whose change events
 * come back to the handlers here; these pass window work to the installed editor services and
 * apply multiparameter values to their targets. RelinkAllTargets rebuilds the effect's parameters
 * and looks the targets up again by name. Locks go in one order: processing, settings, target
 * writes, then the modulators' or the multiparameters' lock. Work a thread may not do at once is
 * left as a mailbox post or a pending bit.
 */
#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"

#include "adapter/MAdapterEditorServices.h"
#include "adapter/MAdapterToolbar.h"
#include "adapter/MTargetRelinking.h"
#include "adapter/MTargetWriteGuard.h"
#include "adapter/ParameterMainBase.h"
#include "adapter/ParameterSpecialMainBase.h"
#include "foundation/MException.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "plugin/MAudioEffectPlugin.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MLockOrder.h"
#include "plugin/MProcessingThreadScope.h"
#include "streams/xml/MClipboard.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>

namespace {

using Handler = void (MAudioEffectPluginToAudioPluginAdapter::*)(MOnNotifyParams&);

// Null while no editor services are installed, so the callers below test the result before using
// it; without services the handlers skip their window work.
MAdapterEditorServices* Services() noexcept { return MAdapterEditorServices::Installed(); }

// The custom wrapper of a record, connected to `handler` (null: none).
ParameterBaseCustom* WrapRecord(MAudioEffectPluginToAudioPluginAdapter& adapter, MPluginParameter& record,
                                const MString& prefix, int32_t order, Handler handler) {
  auto* wrapper = static_cast<ParameterBaseCustom*>(CreateCustomParameterWrapper(adapter, record, prefix, order));
  // A null wrapper means none could be made for the record's type. Throwing here keeps the null
  // from callers such as CreateMultiParameterParameters, which use the result directly.
  if (wrapper == nullptr) throw MException("Invalid plugin parameter type.");
  if (handler != nullptr) wrapper->changeEvent.AddHandler(&adapter, handler);
  return wrapper;
}

// A special wrapper over an object of the adapter, under its shape lock.
template <class W, class Object>
W* WrapSpecial(MAudioEffectPluginToAudioPluginAdapter& adapter, Object& object, MObject** editorRef, const char* name,
               const MString& prefix, int32_t count, int32_t order, Handler handler) {
  auto* wrapper = new W();
  wrapper->object = &object;
  // The address of the editor slot is kept, not the editor in it. A window can open or close later
  // and the wrapper still reads the current pointer, which ReleaseModulatorEditor sets to null.
  wrapper->editorRef = editorRef;
  wrapper->shapeLock = &adapter.effectState.shapeLock;
  wrapper->plugin = &adapter;
  wrapper->name = name;
  wrapper->blockPrefix = prefix;
  wrapper->order = order;
  wrapper->count = count;
  // Registered only after its fields are set, so the list of automation adapters never receives a
  // half-filled wrapper.
  adapter.RegisterAutomationAdapter(wrapper);
  wrapper->changeEvent.AddHandler(&adapter, handler);
  return wrapper;
}

// Numbered("LFO ", 3) gives "LFO 3"; callers count from 1 and subtract 1 for the array index.
MString Numbered(const char* stem, int32_t n) { return MString(stem) + IntegerToString(n); }

}  // namespace

MAudioEffectPluginToAudioPluginAdapter::MAudioEffectPluginToAudioPluginAdapter() {
  receivesMIDI = true;
  for (MAdapterLFO& modulator : modulators) {
    modulator.owner = this;
    // Incoming notes restart the modulators (and drive their MIDI envelopes).
    AttachProcessor(&modulator.midiReset);
  }
  for (int32_t i = 0; i < kMultiParameterCount; ++i) {
    multiParameters[i].owner = this;
    // Zero-based, while the names count from 1: number 0 belongs to "MultiParameter 1".
    multiParameters[i].number = i;
  }
  for (MController& controller : controllers) controller.plugin = this;
  for (MNoteController& controller : noteControllers) controller.plugin = this;
  // The effect's panels are built in this mode also before processing
  // starts: a host may open the editor first.
  effectState.rampState.editorMode = &editorMode;
  effectParametersChangedEvent.AddHandler(this,
                                          &MAudioEffectPluginToAudioPluginAdapter::OnEffectParametersChangedEvent);
}

MAudioEffectPluginToAudioPluginAdapter::~MAudioEffectPluginToAudioPluginAdapter() {
  // The update thread runs this layer's deferred work: gone before the layer.
  StopUpdateThread();
  // No hand-off runs into what goes below.
  modulatorRefresh_.Cancel();
  multiParameterEditorsRelease_.Cancel();
  driverEditorsReload_.Cancel();
  // No wrapper may point into the model once its members start to go.
  DestroyEditor();
  ReleaseControllerEditor();
  // The modulator windows edit the modulators, members that go before
  // the windows' holders.
  for (int32_t n = 0; n < kModulatorCount; ++n) ReleaseModulatorEditor(n);
  ClearAutomationAdapters();
}

// --- editor windows (GUI thread) -----------------------------------------------------
// Threads and the GUI thread's mailbox: docs/threads.md.

void MAudioEffectPluginToAudioPluginAdapter::ReleaseMultiParameterEditor(int32_t number) {
  // An index outside the array is ignored, which also keeps the shift below within the width of
  // the posted word.
  if (number < 0 || number >= kMultiParameterCount) return;
  // The window is the GUI thread's: another thread (a host's state load)
  // leaves its closing there. Until then the targets it points at stay.
  if (GetEditor() != nullptr && !IsEditorThread()) {
    // One bit per window: number 3 is posted as 8, and RunMultiParameterEditorsRelease finds bit 3
    // and calls this method again, this time on the editor's thread.
    multiParameterEditorsRelease_.Post(uintptr_t(1) << number);
    return;
  }
  // The plain pointer is cleared before the holder lets the window go, so it never refers to a
  // closed window.
  multiParameterEditors[number] = nullptr;
  multiParameterEditorHolders[number].Set(nullptr, true);
  MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  // The window could still point at removed targets, so they were kept for it. With the window
  // gone the keeping is switched off and the leftovers are destroyed, under the lock that guards
  // the targets.
  multiParameters[number].KeepRemovedTargets(false);
  multiParameters[number].DestroyRemovedTargets();
}

void MAudioEffectPluginToAudioPluginAdapter::ReleaseModulatorEditor(int32_t number) {
  if (number < 0 || number >= kModulatorCount) return;
  modulatorEditors[number] = nullptr;
  // Both slots become null before the holder drops the window. The special wrappers made in
  // CreateModulatorParameters read these slots and must not find an editor that is going away.
  PublishEditorSlot(modulators[number].shapeEditor, static_cast<MObject*>(nullptr));
  PublishEditorSlot(modulators[number].envelopeEditor, static_cast<MObject*>(nullptr));
  modulatorEditorHolders[number].Set(nullptr, true);
  MOrderedLockGuard guard(GetModulatorsGlobalLock(), MLockLevel::Modulators);
  // Same order as for the multiparameters: first the window goes, then the removed targets it may
  // have pointed at.
  modulators[number].KeepRemovedTargets(false);
  modulators[number].DestroyRemovedTargets();
}

void MAudioEffectPluginToAudioPluginAdapter::ReloadDriverEditorsAfterLoad() {
  // With an editor open, only its own thread may touch the windows, so another thread posts the
  // reload. With no editor the call continues on the caller's thread.
  if (GetEditor() != nullptr && !IsEditorThread()) {
    driverEditorsReload_.Post();
    return;
  }
  ReloadDriverEditors();
}

void MAudioEffectPluginToAudioPluginAdapter::RunDriverEditorsReload(void* adapter, uintptr_t) {
  // The adapter arrives as an untyped pointer because this is a plain callback. The word is
  // ignored, as the matching Post carries none.
  auto& self = *static_cast<MAudioEffectPluginToAudioPluginAdapter*>(adapter);
  CallGuarded("MAudioEffectPluginToAudioPluginAdapter::RunDriverEditorsReload", [&] { self.ReloadDriverEditors(); });
}

void MAudioEffectPluginToAudioPluginAdapter::RunMultiParameterEditorsRelease(void* adapter, uintptr_t word) {
  auto& self = *static_cast<MAudioEffectPluginToAudioPluginAdapter*>(adapter);
  // Each set bit names one window: a word of 5 releases editors 0 and 2.
  for (int32_t n = 0; n < kMultiParameterCount; ++n)
    if ((word >> n & 1u) != 0) self.ReleaseMultiParameterEditor(n);
}

void MAudioEffectPluginToAudioPluginAdapter::ReloadDriverEditors() {
  // A load on another thread writes what the windows read under this lock.
  MOrderedLockGuard editor(editorLock, MLockLevel::Editor);
  // The windows are reloaded first because they may still show targets that the load replaced; the
  // destruction below relies on that.
  if (MAdapterEditorServices* services = Services()) services->ReloadDriverEditors(*this);
  // No window points at a replaced target any more.
  {
    // The inner scope ends this hold before the multiparameters' lock is taken, so the two are
    // never held together here.
    MOrderedLockGuard guard(GetModulatorsGlobalLock(), MLockLevel::Modulators);
    for (MAdapterLFO& modulator : modulators) modulator.DestroyRemovedTargets();
  }
  MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  for (MMultiParameter& multiParameter : multiParameters) multiParameter.DestroyRemovedTargets();
}

// --- parameters (GUI thread, processing stopped) -------------------------------------

void MAudioEffectPluginToAudioPluginAdapter::CreateModulatorParameters() {
  // Builds the wrappers of each modulator under its prefix, "LFO 1" for modulators[0]. The number
  // passed with each record is the order handed to its wrapper.
  for (int32_t n = 1; n <= kModulatorCount; ++n) {
    MAdapterLFO& m = modulators[n - 1];
    const MString prefix = Numbered("LFO ", n);
    auto wrap = [&](MPluginParameter& record, int32_t order, Handler handler) {
      return WrapRecord(*this, record, prefix, order, handler);
    };
    // The handlers differ in what a change costs. The first refreshes the modulator windows, the
    // second their shapes too, and the third also prepares the modulators again for processing.
    const Handler refresh = &MAudioEffectPluginToAudioPluginAdapter::RefreshModulatorEditors;
    const Handler refreshShapes = &MAudioEffectPluginToAudioPluginAdapter::RefreshModulatorEditorsAndShapes;
    const Handler follower = &MAudioEffectPluginToAudioPluginAdapter::OnFollowerParameterChanged;

    wrap(m.enabledRecord, 0, &MAudioEffectPluginToAudioPluginAdapter::OnModulatorEnabledChanged);
    // The three wrappers point at records inside target 0, so that target has to outlive them.
    // This is why OnRandomizeModulator clears it where it would delete another one.
    MLFOParameter& first = m.GetTarget(0);
    wrap(first.value, 0, refresh);
    wrap(first.maxValue, 3, refresh);
    wrap(first.range, 0, refresh);
    // The records for further targets belong to the modulator and not to the targets, so these
    // wrappers stay valid however many targets exist. They get no handler.
    for (int32_t k = 0; k < MAdapterLFO::kExtraTargets; ++k) {
      wrap(m.extraValue[k], kExtraTargetOrder, nullptr);
      wrap(m.extraMaxValue[k], kExtraTargetOrder, nullptr);
      wrap(m.extraRange[k], kExtraTargetOrder, nullptr);
    }
    wrap(m.frequency, 0, refreshShapes);
    wrap(m.syncLength, 75, refreshShapes);
    wrap(m.syncType, 75, refreshShapes);
    wrap(m.syncPhase, 75, refreshShapes);

    // Four wrappers cover different parts of this one generator. They share its name, prefix and
    // editor slot, and each gets the adapter's shape lock from WrapSpecial.
    MSignalGenerator& shape = m.shapeGenerator;
    WrapSpecial<ParameterSignalGeneratorT<ParameterSGBaseCustom>>(*this, shape, &m.shapeEditor, "Shape", prefix, 4, 5,
                                                                  refresh);
    WrapSpecial<ParameterSignalGeneratorStepSequencerT<ParameterSGBaseCustom>>(*this, shape, &m.shapeEditor, "Shape",
                                                                               prefix, 32, 78, refresh);
    WrapSpecial<ParameterSignalGeneratorStepSequencerTypesT<ParameterSGBaseCustom>>(*this, shape, &m.shapeEditor,
                                                                                    "Shape", prefix, 32, 78, refresh);
    WrapSpecial<ParameterSignalGeneratorTransformationsT<ParameterSGBaseCustom>>(*this, shape, &m.shapeEditor, "Shape",
                                                                                 prefix, 4, 78, refresh);
    wrap(m.sideChain, 61, refresh);
    // The modulator keeps this wrapper for its own use. The null handler means that a change of
    // the value refreshes no window through this connection.
    m.automatedValueWrapper = wrap(m.automatedValue, 76, nullptr);

    // The follower records go to OnFollowerParameterChanged, since a window refresh alone would
    // leave the audio side running on the old preparation.
    wrap(m.followerLFOModulation, 10, follower);
    wrap(m.followerAttack, 5, follower);
    wrap(m.followerRelease, 5, follower);
    wrap(m.followerHold, 62, follower);
    wrap(m.followerRMSLength, 62, follower);
    wrap(m.followerPhase, 5, follower);
    wrap(m.followerIntervalSize, 5, follower);
    wrap(m.followerThreshold, 5, follower);
    wrap(m.followerLevelMin, 9, follower);
    wrap(m.followerLevelMax, 9, follower);
    wrap(m.followerBandPassMin, 6, follower);
    wrap(m.followerBandPassMax, 6, follower);
    wrap(m.followerBandPassQ, 6, follower);

    wrap(m.envelope.lfoModulation, 10, refresh);
    wrap(m.envelope.thresholdOn, 5, refresh);
    wrap(m.envelope.thresholdOff, 5, refresh);
    wrap(m.envelope.rmsLength, 5, refresh);
    wrap(m.envelope.phase, 5, refresh);
    wrap(m.envelope.intervalSize, 5, refresh);
    WrapSpecial<ParameterADSRT<ParameterADSRBaseCustom>>(*this, m.envelope.adsr, &m.envelopeEditor, "Envelope", prefix,
                                                         11, 5, refresh);

    for (MPluginParameter* record : {&m.randomizer.lfoModulation, &m.randomizer.speed, &m.randomizer.smoothness,
                                     &m.randomizer.phase, &m.randomizer.intervalSize})
      wrap(*record, 10, refresh);

    MLFO::PitchSettings& p = m.pitch;
    wrap(p.lfoModulation, 50, refresh);
    wrap(p.shift.octaves, 50, refresh);
    wrap(p.shift.semitones, 50, refresh);
    wrap(p.shift.cents, 50, refresh);
    wrap(p.minFrequency, 50, refresh);
    wrap(p.maxFrequency, 50, refresh);
    wrap(p.minRecognizedFrequency, 54, refresh);
    wrap(p.maxRecognizedFrequency, 54, refresh);
    wrap(p.stabilization, 55, refresh);
    wrap(p.speed, 74, refresh);
    wrap(p.threshold, 51, refresh);
    wrap(p.detectionAccuracy, 51, refresh);
    wrap(p.autoTuneSpeed, 50, refresh);
    wrap(p.autoTuneDepth, 50, refresh);
  }
}

// For each multiparameter this makes one wrapper for its value, then those of its first target,
// its switch time and the records for its extra targets.
void MAudioEffectPluginToAudioPluginAdapter::CreateMultiParameterParameters() {
  for (int32_t n = 1; n <= kMultiParameterCount; ++n) {
    MMultiParameter& mp = multiParameters[n - 1];
    const MString text = Numbered("MultiParameter ", n);
    MPluginParameter& value = mp.valueRecord;
    value.name = text;
    // The value leaves the general randomising flag unset;
    // GenerateRandomSettingsForMultiParameters randomises it by a direct call on the record
    // instead.
    value.flags.Clear(MPluginParameter::FlagRandomizable);

    // Made directly: the record's own wrapper pointer stays unset.
    auto* wrapper = new ParameterFloatT<ParameterBaseCustom>();
    // These fields are filled by hand because this wrapper does not go through WrapRecord. Its
    // order is the record's host tag, not a fixed number.
    wrapper->definition = &value;
    wrapper->name = value.name;
    wrapper->fullName = value.GetFullName();
    wrapper->plugin = this;
    wrapper->order = int32_t(value.hostTag);
    mp.automationBlock = wrapper;
    // The zero-based index travels with the wrapper, and MultiParameterIndexOf reads it back when
    // a change arrives: "MultiParameter 3" carries 2.
    wrapper->userObject.SetValue(n - 1);
    RegisterAutomationAdapter(wrapper);
    // Two connections with separate jobs: the callback applies the value to the targets and may
    // run on the audio thread, while the event only updates the control in the editor.
    wrapper->changeCallbacks.AddHandler(this, &MAudioEffectPluginToAudioPluginAdapter::ApplyMultiParameterLocked);
    wrapper->changeEvent.AddHandler(this, &MAudioEffectPluginToAudioPluginAdapter::OnMultiParameterChanged);

    MMultiParameterParameter& first = mp.GetTarget(0);
    // These records also lose the randomising flag, so the targets' ranges and the switch time are
    // treated like the value itself.
    for (MPluginParameter* record : {&first.value, &first.maxValue, &first.range, &mp.switchTimeRecord}) {
      record->flags.Clear(MPluginParameter::FlagRandomizable);
      WrapRecord(*this, *record, text, 3, &MAudioEffectPluginToAudioPluginAdapter::RefreshMultiParameterEditors)
          ->userObject.SetValue(n - 1);
    }
    for (int32_t k = 0; k < MMultiParameter::kExtraTargets; ++k) {
      WrapRecord(*this, mp.extraValue[k], text, kExtraTargetOrder,
                 &MAudioEffectPluginToAudioPluginAdapter::RefreshMultiParameterEditors);
      WrapRecord(*this, mp.extraMaxValue[k], text, kExtraTargetOrder,
                 &MAudioEffectPluginToAudioPluginAdapter::RefreshMultiParameterEditors);
      WrapRecord(*this, mp.extraRange[k], text, kExtraTargetOrder,
                 &MAudioEffectPluginToAudioPluginAdapter::RefreshMultiParameterEditors);
    }
  }
}

void MAudioEffectPluginToAudioPluginAdapter::CreateControllerParameters() {
  const Handler refresh = &MAudioEffectPluginToAudioPluginAdapter::RefreshControllerEditor;
  for (int32_t k = 1; k <= MController::kCount; ++k) {
    MController& c = controllers[k - 1];
    const MString text = Numbered("Controller ", k) + MString(" ");
    for (MPluginParameter* record :
         {&c.enabledRecord, &c.valueRecord, &c.maxValueRecord, &c.rangeRecord, &c.invertRecord}) {
      // The prefix is added to the record's own name in place. This method must therefore run once
      // per adapter, or a name would begin "Controller 1 Controller 1 ".
      record->name = text + record->name;
      WrapRecord(*this, *record, "MIDI controllers", kControllerOrder, refresh);
    }
  }
  for (int32_t k = 1; k <= MNoteController::kCount; ++k) {
    MNoteController& c = noteControllers[k - 1];
    const MString text = Numbered("Note controller ", k) + MString(" ");
    for (MPluginParameter* record : {&c.enabledRecord, &c.valueRecord, &c.maxValueRecord}) {
      record->name = text + record->name;
      WrapRecord(*this, *record, "MIDI note controllers", kControllerOrder, refresh);
    }
  }
  // From here on OnMultiParameterChanged updates the controls; changes raised earlier, while the
  // parameters are still being made, are ignored there.
  ready = true;
}

void MAudioEffectPluginToAudioPluginAdapter::RelinkAllTargets() {
  // Does nothing unless a rebuild of the parameters is under way.
  if (!effectState.parameterRebuild) return;
  // The order matters: the old effect wrappers go, the new ones are made and indexed, and only
  // then are names looked up. A lookup before the indexing could give the position of a wrapper
  // that has gone.
  DestroyTemporaryAutomationAdapters();
  CreateEffectParameters();
  IndexAutomationAdapters();
  for (MAdapterLFO& modulator : modulators) RelinkTargets(modulator, *this);
  for (MMultiParameter& multiParameter : multiParameters) RelinkTargets(multiParameter, *this);
  // Controller records are never dropped: an unknown name keeps looking.
  for (MController& controller : controllers) controller.index = FindControllerParameter(this, controller.name);
  for (MNoteController& controller : noteControllers) controller.index = FindControllerParameter(this, controller.name);
  // Last, so that the editor is attached to the rebuilt list, new wrappers included.
  for (int32_t i = 0; i < GetAutomationAdapterCount(); ++i) GetAutomationAdapterAt(i)->AttachEditor();
}

// --- learn passes (GUI thread) -------------------------------------------------------

void MAudioEffectPluginToAudioPluginAdapter::UpdateCaptions(void* adapter) {
  // Serves as the callback of the learn and clean-up passes, which receive the adapter as an
  // untyped pointer. Both sets of names are updated, whichever kind of object the pass worked on.
  MAdapterEditorServices* services = Services();
  if (services == nullptr) return;
  auto& self = *static_cast<MAudioEffectPluginToAudioPluginAdapter*>(adapter);
  services->UpdateMultiParameterNames(self);
  services->UpdateModulatorNames(self);
}

// The leading :: in the body selects the function outside the class. Without it the name lookup
// would stop at the member overloads, which do not take the callback and its argument.
void MAudioEffectPluginToAudioPluginAdapter::StartLearn(MAdapterLFO& modulator, bool clear) {
  ::StartLearn(modulator, clear, &UpdateCaptions, this);
}

void MAudioEffectPluginToAudioPluginAdapter::StartLearn(MMultiParameter& multiParameter, bool clear) {
  ::StartLearn(multiParameter, clear, &UpdateCaptions, this);
}

// Uses the same :: form as StartLearn, and the same callback, so the captions can follow when
// targets are dropped.
void MAudioEffectPluginToAudioPluginAdapter::RemoveUnusedTargets(MAdapterLFO& modulator) {
  ::RemoveUnusedTargets(modulator, &UpdateCaptions, this);
}

void MAudioEffectPluginToAudioPluginAdapter::RemoveUnusedTargets(MMultiParameter& multiParameter) {
  ::RemoveUnusedTargets(multiParameter, &UpdateCaptions, this);
}

// --- handlers ------------------------------------------------------------------------

int32_t MAudioEffectPluginToAudioPluginAdapter::MultiParameterIndexOf(const MOnNotifyParams& params) noexcept {
  // A source that is null or of another type gives a null pointer here and so the result -1, which
  // the callers take as "no multiparameter".
  const auto* wrapper = dynamic_cast<const ParameterBaseCustom*>(params.source);
  if (wrapper == nullptr || wrapper->userObject.GetKind() != MTaggedValue::KindValue) return -1;
  const int64_t index = wrapper->userObject.GetValue();
  // The range is tested in 64 bits before the narrowing: 4294967296 would turn into 0 as an
  // int32_t and pass for the first multiparameter.
  return index >= 0 && index < kMultiParameterCount ? int32_t(index) : -1;
}

void MAudioEffectPluginToAudioPluginAdapter::OnModulatorEnabledChanged(MOnNotifyParams&) {
  // The event is not asked which modulator changed. All flags are copied, which gives the right
  // state for the changed one and repeats the state of the others.
  for (MAdapterLFO& modulator : modulators) modulator.appliedEnabled = modulator.enabledRecord.asBool.state.Load();
  if (MAdapterEditorServices* services = Services()) services->RepaintModulatorButtons(*this);
}

void MAudioEffectPluginToAudioPluginAdapter::RefreshModulatorEditors(MOnNotifyParams&) {
  if (MAdapterEditorServices* services = Services()) services->RefreshModulatorEditors(*this, false);
}

void MAudioEffectPluginToAudioPluginAdapter::RefreshModulatorEditorsAndShapes(MOnNotifyParams&) {
  if (MAdapterEditorServices* services = Services()) services->RefreshModulatorEditors(*this, true);
}

// The follower settings change what the audio thread runs: the modulators
// are prepared again with processing held off (a block meanwhile is
// delivered silent rather than waiting).
void MAudioEffectPluginToAudioPluginAdapter::OnFollowerParameterChanged(MOnNotifyParams&) {
  // The windows are refreshed before the lock is taken, so processing is not held off during that
  // work.
  if (MAdapterEditorServices* services = Services()) services->RefreshModulatorEditors(*this, false);
  MOrderedLockGuard guard(processingLock, MLockLevel::Processing);
  // The modulators get the rate after upsampling: 48000 with a factor of 4 gives 192000, while a
  // factor of 0 or 1 leaves 48000.
  const double rate = hostSampleRate * (upsamplingFactor > 1 ? upsamplingFactor : 1);
  for (MAdapterLFO& modulator : modulators) modulator.PrepareProcessing(rate);
}

void MAudioEffectPluginToAudioPluginAdapter::RefreshControllerEditor(MOnNotifyParams&) {
  if (MAdapterEditorServices* services = Services()) services->RefreshControllerEditor(*this);
}

void MAudioEffectPluginToAudioPluginAdapter::RefreshMultiParameterEditors(MOnNotifyParams&) {
  if (MAdapterEditorServices* services = Services()) services->RefreshMultiParameterEditors(*this);
}

void MAudioEffectPluginToAudioPluginAdapter::OnMultiParameterChanged(MOnNotifyParams& params) {
  const int32_t index = MultiParameterIndexOf(params);
  MAdapterEditorServices* services = Services();
  // Changes that come before the parameters are complete, from a wrapper without an index or with
  // no services installed have no control to update.
  if (!ready || index < 0 || services == nullptr) return;
  services->UpdateMultiParameterControl(*this, index);
}

void MAudioEffectPluginToAudioPluginAdapter::ApplyMultiParameterLocked(MOnNotifyParams& params) {
  const int32_t index = MultiParameterIndexOf(params);
  if (index < 0) return;
  // A VST 2.4 host's audio thread sets parameters between its blocks: it
  // must not wait either.
  if (MProcessingThreadScope::Active() || MProcessingThreadScope::Processed()) {
    // A failed try is remembered as a bit, index 2 as the value 4, and ApplyWaitingMultiParameters
    // tries it again. Several failures for one multiparameter merge into the same bit, and
    // fetch_or keeps bits that another thread sets meanwhile.
    if (!TryApplyMultiParameter(index)) multiParametersPending_.fetch_or(1u << index, std::memory_order_relaxed);
    return;
  }
  // The effects' lock, which the target writes take, comes first.
  MOrderedLockGuard processing(processingLock, MLockLevel::Processing);
  // Second in the order, as in TryApplyMultiParameter; taking the two locks the other way round
  // could deadlock with a thread that holds processing and waits for settings.
  MOrderedLockGuard guard(settingsLock, MLockLevel::Settings);
  multiParameters[index].ApplyValue(false);
}

namespace {

// One try at a lock, noted in the lock order; released with the scope.
class OrderedTry {
 public:
  OrderedTry(MSynchronizer& lock, MLockLevel level) noexcept : lock_(&lock) {
    // The note is made before the try, so a failed try has to take it back. The null pointer then
    // tells Held() and the destructor that there is nothing to release.
    MLockOrder::NoteAcquire(lock_, level, false);
    if (lock_->Lock(MSynchronizer::kNoWait) != 0) {
      MLockOrder::NoteRelease(lock_);
      lock_ = nullptr;
    }
  }
  ~OrderedTry() {
    if (lock_ == nullptr) return;
    lock_->Unlock();
    MLockOrder::NoteRelease(lock_);
  }
  // A copy would unlock the same lock a second time when it is destroyed.
  OrderedTry(const OrderedTry&) = delete;
  OrderedTry& operator=(const OrderedTry&) = delete;
  bool Held() const noexcept { return lock_ != nullptr; }

 private:
  MSynchronizer* lock_;
};

}  // namespace

bool MAudioEffectPluginToAudioPluginAdapter::TryApplyMultiParameter(int32_t index) {
  // The order of the waiting form: the effects' lock, the settings lock,
  // the target writes' locks, the multiparameters' lock. Held, the
  // application's own takes of them are re-entrant and never wait.
  OrderedTry processing(processingLock, MLockLevel::Processing);
  // Any failed step returns before a value is applied, and the destructors release the locks
  // already taken, in reverse order.
  if (!processing.Held()) return false;
  OrderedTry settings(settingsLock, MLockLevel::Settings);
  if (!settings.Held()) return false;
  // Passing true asks for the form that may fail, hence the test of IsHeld() that follows; the
  // randomisers use the guard without either.
  MTargetWriteGuard writes(this, true);
  if (!writes.IsHeld()) return false;
  OrderedTry multi(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  if (!multi.Held()) return false;
  multiParameters[index].ApplyValue(false);
  return true;
}

void MAudioEffectPluginToAudioPluginAdapter::ApplyWaitingMultiParameters() {
  // All bits are taken and cleared in one step. A bit that another thread sets after this stays in
  // the mask for the next call.
  const uint32_t pending = multiParametersPending_.exchange(0, std::memory_order_relaxed);
  for (int32_t i = 0; i < kMultiParameterCount; ++i) {
    // With pending equal to 5, only multiparameters 0 and 2 are tried.
    if ((pending >> i & 1u) == 0) continue;
    const bool applied = CallGuarded("MAudioEffectPluginToAudioPluginAdapter::ApplyPendingMultiParameters", false,
                                     [&] { return TryApplyMultiParameter(i); });
    // The bit goes back for a later call and is not tried again in this loop, so a busy lock
    // cannot keep the caller here. One failure does not stop the others.
    if (!applied) multiParametersPending_.fetch_or(1u << i, std::memory_order_relaxed);
  }
}

void MAudioEffectPluginToAudioPluginAdapter::OnMultiParameterButtonClick(MOnClickParams& params) {
  MAdapterEditorServices* services = Services();
  int32_t index = -1;
  // A button without the index is left alone.
  if (services == nullptr || !services->GetMultiParameterButtonIndex(params.source, index)) return;
  // The index comes from the services, so it is checked before it reaches the array.
  if (index < 0 || index >= kMultiParameterCount) return;
  {
    // The locks cover the application alone; the block ends before the controls are updated, which
    // needs neither of them from here.
    MOrderedLockGuard processing(processingLock, MLockLevel::Processing);
    MOrderedLockGuard guard(settingsLock, MLockLevel::Settings);
    multiParameters[index].ApplyValue(true);
  }
  services->UpdateMultiParameterControls(*this, index);
}

// --- the multiparameter buttons (GUI thread) -------------------------------------------

void MAudioEffectPluginToAudioPluginAdapter::CreateMultiParameterButtons(MControl* parent) {
  if (MAdapterEditorServices* services = Services(); services != nullptr && parent != nullptr)
    services->CreateMultiParameterButtons(*this, parent);
}

void MAudioEffectPluginToAudioPluginAdapter::UpdateMultiParameterControls(int32_t index) {
  if (index < 0 || index >= kMultiParameterCount) return;
  if (MAdapterEditorServices* services = Services()) services->UpdateMultiParameterControls(*this, index);
}

void MAudioEffectPluginToAudioPluginAdapter::OnMultiParameterControlChanged(MOnNotifyParams& params) {
  if (MAdapterEditorServices* services = Services()) services->OnMultiParameterControlChanged(*this, params.source);
}

void MAudioEffectPluginToAudioPluginAdapter::OnMultiParameterSwitch(MOnClickParams& params) {
  if (MAdapterEditorServices* services = Services()) services->OnMultiParameterSwitch(*this, params.source);
}

void MAudioEffectPluginToAudioPluginAdapter::OnMultiParameterLearnButton(MOnClickParams& params) {
  if (MAdapterEditorServices* services = Services()) services->OnMultiParameterLearnButton(*this, params.source);
}

void MAudioEffectPluginToAudioPluginAdapter::ReleaseMultiParameterRow() {
  // Assigning a fresh row drops every control pointer it held in one step.
  multiParameterRow = MultiParameterRow();
  for (MMultiParameter& multiParameter : multiParameters) {
    // Only a menu the multiparameter owns is deleted, but the pointer is cleared in both cases so
    // that none is left dangling. A repeated call then deletes null, which does nothing.
    if (multiParameter.ownsLearnMenu != 0) delete multiParameter.learnMenu;
    multiParameter.learnMenu = nullptr;
  }
}

// --- the modulators -------------------------------------------------------------------

void MAudioEffectPluginToAudioPluginAdapter::InitProcessing_LockedPart() {
  uint32_t preparations[kModulatorCount];
  // The counters are read before the layer's part runs and compared after it. A count that went
  // from 7 to 8 shows that this modulator was prepared in between, so PrepareEngine is told so.
  for (int32_t i = 0; i < kModulatorCount; ++i) preparations[i] = modulators[i].preparations;
  MEffectAdapterLayer::InitProcessing_LockedPart();
  // The engine is prepared for the larger of the two sizes: a maximum of 512 with an announced
  // block of 1024 gives 1024.
  const int32_t block = std::max(GetMaximumProcessBlock(), announcedBlockSize);
  for (int32_t i = 0; i < kModulatorCount; ++i) {
    MAdapterLFO& m = modulators[i];
    // The position and the shared ramps are set before PrepareEngine runs, so they are in place
    // when it is called.
    m.index = i;
    m.phaseGroups = &effectState.rampState.ramps;
    // After a load no shape needs a build here: the load built the shape of
    // every modulator it read, and one it did not read is reset and off. A
    // write since then goes to the rebuild worker, as during playback,
    // instead of holding every block back. A modulator the layer's part
    // has just prepared is not prepared again.
    m.PrepareEngine(sampleRate, block, !reinitialisingAfterLoad_, m.preparations != preparations[i]);
  }
}

void MAudioEffectPluginToAudioPluginAdapter::RunModulator(int32_t number, const ProcessingInfo& info, float** inputs,
                                                          int32_t samples, int32_t channels) {
  if (number < 0 || number >= kModulatorCount) return;
  // The rate test that follows is a negated comparison, so it turns away a NaN as well as zero and
  // negative rates.
  MAdapterLFO& m = modulators[number];
  // Not prepared yet: the engine needs a rate.
  if (!(m.sampleRate > 0.0)) return;
  m.ProcessBlock(info, inputs, samples, channels);
}

void MAudioEffectPluginToAudioPluginAdapter::StoreModulatorElement(int32_t number, MXMLStoreContext& context) {
  if (number < 0 || number >= kModulatorCount) return;
  MAdapterLFO& m = modulators[number];
  m.Store(context, true);
  // Runs after Store, so the extra records are taken from the targets as Store left them. In other
  // modes the records stay untouched.
  if (context.mode == 0) {
    MOrderedLockGuard guard(GetModulatorsGlobalLock(), MLockLevel::Modulators);
    m.TakeExtraRecordsFromTargets();
  }
}

void MAudioEffectPluginToAudioPluginAdapter::ResetModulator(int32_t number) {
  if (number < 0 || number >= kModulatorCount) return;
  modulators[number].ResetSettings();
}

void MAudioEffectPluginToAudioPluginAdapter::ProcessUpdate() {
  MEffectAdapterLayer::ProcessUpdate();
  // After the layer's own update, every modulator is flushed, whether it is enabled or not.
  for (MAdapterLFO& m : modulators) m.FlushAutomation();
}

namespace {

// The count of eight is repeated in the table's two counts and in the storage size, so a new name
// has to change all of them together.
const char* const kMAdapterChannelModeNames[] = {
    "Left + Right", "Left", "Right", "Mono", "Stereo", "Mono + Stereo", "Left + Right (neg)", "Surround",
};

constexpr MEnumTable kMAdapterChannelModeTable = {.names = kMAdapterChannelModeNames,
                                                  .nameCount = 8,
                                                  .count = 8,
                                                  .emptyValue = 0,
                                                  .missValue = 0,
                                                  .missError = nullptr};

// Two words per name, 16 in all; declared ahead of the hash, which is constructed over it.
uint32_t gMAdapterChannelModeStorage[2 * 8];
// constinit makes the compiler reject anything but static initialisation, so the hash is already
// constructed when other static objects' constructors run.
constinit MEnumNameHash gMAdapterChannelModeNames(kMAdapterChannelModeTable, gMAdapterChannelModeStorage);

}  // namespace

const MEnumNameHash& MEnumDeclaration<MAdapterChannelMode>::Names() noexcept { return gMAdapterChannelModeNames; }

// --- the editor toolbar -------------------------------------------------------------------

MControl* MAudioEffectPluginToAudioPluginAdapter::CreateToolbar() {
  MAdapterToolbar* toolbar = MAdapterToolbar::Installed();
  // The control travels as an opaque pointer and is read back as MControl, the type the toolbar
  // must hand it over as. With no toolbar installed the result is null.
  return toolbar != nullptr ? toolbar->CreateToolbar(*this).Get<MControl>() : nullptr;
}

void MAudioEffectPluginToAudioPluginAdapter::OnBypassButton(MOnItemParams<MCaptionButton*>&) {
  if (MAdapterToolbar* toolbar = MAdapterToolbar::Installed()) toolbar->OnBypassButton(*this);
}

void MAudioEffectPluginToAudioPluginAdapter::OnPanicButton(MOnItemParams<MCaptionButton*>&) {
  // Nothing is caught here, so the toolbar's exception for a lock it cannot take passes on to the
  // caller.
  if (MAdapterToolbar* toolbar = MAdapterToolbar::Installed()) toolbar->OnPanicButton(*this);
}

// The clipboard is the installed provider's; only the panel's shown
// plug-in comes through the editor services.
void MAudioEffectPluginToAudioPluginAdapter::CopyPluginSettingsToClipboard(MObject& panel) {
  MAdapterEditorServices* services = Services();
  MAudioEffectPlugin* effect = services != nullptr ? services->GetShownPlugin(panel) : nullptr;
  // Covers both cases: no services installed, and a panel that shows no plug-in. The clipboard
  // keeps its content then.
  if (effect == nullptr) return;
  // A temporary tree, filled by the effect and written to the clipboard before it goes out of
  // scope.
  MXMLItem settings{MString("Settings")};
  effect->Save(settings);
  // The format is registered by name, so code that reads the settings back has to use exactly the
  // same text.
  settings.SaveToClipboard(MClipboard::RegisterFormat(MString("MAudioPluginSettings")), true);
}
