#pragma once
// Automation wrappers over the inner values of complex parameters: a signal
// generator (main values, step values, step shapes, transformations, shape
// harmonics, harmonics) and an ADSR envelope. Each wrapper is a block of
// several parameters over one object.
//
//   ParameterSpecialMainBase: the name, the common answers (float type,
//     default 0.5, randomizable) and SendValuesToHost.
//   ParameterSpecialBase<Object>: an object of a hosted effect;
//     writes take the lock behind the effect's lockRef and notify the effect.
//     A signal generator's values are written whole without a lock (the
//     audio thread's ramps write them too); its own lock guards the rest.
//   ParameterSpecialBaseCustom<Object>: an object of the adapter;
//     writes take the adapter's shape lock (a generator's none) and call the
//     change callbacks.
//   The typed blocks below, over either: each puts its value laws, editor
//     events and randomisation into the frame of MParameterSpecialBlockT.
//
// The effect keeps the open editor of the object (null while closed) in
// the MObject* that editorRef points at; the records know no more of it.
// Editors are reached through MWrapperEditorServices, which the editor
// half installs; without them every editor counts as closed.
//
// Threads: SetValue on the caller's thread under the write lock, Randomize
// under the shape lock (a lock that cannot be taken throws "Could not
// acquire mutex." and changes nothing); reads take no lock;
// NotifyValueChanged and AttachEditor on the GUI thread. A generator's
// table is rebuilt after the write, off the audio thread (see
// RebuildWrittenShape).

#include "adapter/MParameterSpecialBlockT.h"
#include "adapter/MShapeLockGuard.h"
#include "adapter/MWrapperEditorServices.h"
#include "foundation/MString.h"
#include "foundation/MTaggedValue.h"
#include "foundation/threads/MEvent.h"
#include "foundation/threads/MLock.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MPlugin.h"
#include "shapes/generator/MADSR.h"
#include "shapes/generator/MSignalGenerator.h"

#include <atomic>
#include <cstdint>
#include <type_traits>

class ParameterSpecialMainBase : public MAudioPlugin::AutomationAdapter {
 public:
  ~ParameterSpecialMainBase() override;

  // The identifier text and the name, joined by " - ".
  MString GetID(int32_t local) override;
  MString GetUnitsText(int32_t) override { return MString(); }
  void SetModulated(int32_t, bool) override {}
  int32_t GetType(int32_t) override { return 1; }
  double GetDefaultValue(int32_t) override { return 0.5; }
  bool IsRandomizable() override { return true; }

  // GUI thread, an editor's change event: every value of the block to the
  // host.
  void SendValuesToHost(MOnNotifyParams& params);

  MString name;

 protected:
  // The third part of the identifier, empty for most wrappers.
  virtual MString GetIDSuffix() const { return MString(); }
};

// After a write of a generator's value: its pending rebuild. On a thread
// that processes audio (MProcessingThreadScope, also between blocks) and
// inside a host's write (MHostWriteScope) the worker is asked for it; on
// other threads it is built here when the generator's lock is free, and by
// the worker otherwise. The audio thread
// takes the table at its next block.
void RebuildWrittenShape(MSignalGenerator* generator);

// The write count every block over the object shares: a generator's own,
// as its values are written only through its blocks (and loads); none for
// the other objects.
template <class Object>
std::atomic<uint32_t>* SharedWriteCountOf(Object* object) noexcept {
  if constexpr (std::is_same_v<Object, MSignalGenerator>) {
    return object != nullptr ? &object->ValueWrites : nullptr;
  } else {
    return nullptr;
  }
}

// Connects `handler` of `target` to an editor event, replacing the target's
// earlier handlers there (one handler per event however often editors open).
template <class Event, class T, class Handler>
void ReconnectEditorEvent(Event* event, T* target, Handler handler) {
  if (event == nullptr) return;
  event->RemoveHandler(target);
  event->AddHandler(target, handler);
}

template <class Object>
class ParameterSpecialBase : public ParameterSpecialMainBase {
 public:
  using ObjectType = Object;
  static constexpr bool kCustom = false;

  // The open editor, or null.
  static constexpr bool kGenerator = std::is_same_v<Object, MSignalGenerator>;

  MObject* GetEditor() const noexcept { return editorRef != nullptr ? ReadEditorSlot(*editorRef) : nullptr; }
  MSynchronizer* GetShapeLock() const noexcept {
    if constexpr (kGenerator) {
      return object != nullptr ? object->LockTarget : nullptr;
    } else {
      return effect != nullptr ? effect->GetLock() : nullptr;
    }
  }
  // None for a generator: the processing lock would silence the block that
  // meets it, and its values are written whole.
  MSynchronizer* GetWriteLock() const noexcept {
    if constexpr (kGenerator) {
      return nullptr;
    } else {
      return GetShapeLock();
    }
  }
  void AfterWrite() {
    if constexpr (kGenerator) RebuildWrittenShape(object);
  }
  std::atomic<uint32_t>* GetSharedWriteCount() noexcept override { return SharedWriteCountOf(object); }
  // After a write: the effect hears of a special change and an editor
  // refresh is queued while the editor is open. `silent` is ignored.
  void NotifyWrite(bool /*silent*/, bool /*honourSilent*/) {
    if (effect != nullptr) effect->ParameterChanged(-1);
    if (GetEditor() != nullptr && plugin != nullptr) plugin->NeedUpdateEditor(this);
  }
  // GUI thread: the part of NotifyValueChanged the kind adds (nothing).
  void PostChange() {}

  MPlugin* effect = nullptr;  // not owned
  Object* object = nullptr;   // not owned
  MObject** editorRef = nullptr;
};

template <class Object>
class ParameterSpecialBaseCustom : public ParameterSpecialMainBase {
 public:
  using ObjectType = Object;
  using ChangeEvent = MEvent<MOnNotifyParams, MHandlerNoAdditionals>;
  using ChangeCallbacks = MCallback<MOnNotifyParams, MHandlerNoAdditionals>;
  static constexpr bool kCustom = true;

  ~ParameterSpecialBaseCustom() override { userObject.Reset(); }

  // The base's own slots carry only the notification.
  void SetValue(int32_t, double, bool silent) override {
    MShapeLockGuard guard(shapeLock);
    NoteWrite();
    NotifyWrite(silent, true);
  }
  void NotifyValueChanged() override { PostChange(); }
  void Randomize(double) override {
    MShapeLockGuard guard(shapeLock);
    NoteWrite();
    NotifyWrite(false, true);
  }

  MObject* GetEditor() const noexcept { return editorRef != nullptr ? ReadEditorSlot(*editorRef) : nullptr; }
  static constexpr bool kGenerator = std::is_same_v<Object, MSignalGenerator>;

  MSynchronizer* GetShapeLock() const noexcept { return shapeLock; }
  // None for a generator, whose values are written whole: the audio
  // thread's ramps write them, and the shape lock is the generator's
  // LockTarget, which its rebuilds hold.
  MSynchronizer* GetWriteLock() const noexcept {
    if constexpr (kGenerator) {
      return nullptr;
    } else {
      return shapeLock;
    }
  }
  void AfterWrite() {
    if constexpr (kGenerator) RebuildWrittenShape(object);
  }
  std::atomic<uint32_t>* GetSharedWriteCount() noexcept override { return SharedWriteCountOf(object); }
  // Under the shape lock: an editor refresh is queued while the editor is
  // open and the change event has a handler (unless silent, where the kind
  // honours it); the callbacks run in every case.
  void NotifyWrite(bool silent, bool honourSilent) {
    if (!(silent && honourSilent) && GetEditor() != nullptr && plugin != nullptr && changeEvent.HasHandlers())
      plugin->NeedUpdateEditor(this);
    if (changeCallbacks.HasHandlers()) {
      MOnNotifyParams params;
      params.source = this;
      changeCallbacks.Fire(params);
    }
  }
  // GUI thread: posts the change event (when it has handlers).
  void PostChange() {
    MOnNotifyParams params;
    params.source = this;
    changeEvent.Post(params);
  }

  Object* object = nullptr;  // not owned
  MObject** editorRef = nullptr;
  MSynchronizer* shapeLock = nullptr;  // the adapter's shape lock
  ChangeEvent changeEvent;
  ChangeCallbacks changeCallbacks;
  MTaggedValue userObject;
};

// --- signal generator ----------------------------------------------------------

// "Shape", "Custom morph", "Step sequencer", "Smoothness" (block of 4).
template <class B>
class ParameterSignalGeneratorT : public MParameterSpecialBlockT<ParameterSignalGeneratorT<B>, B> {
 public:
  double GetValue(int32_t local) override;
  int32_t GetValueSpans(MValueSpan* spans, int32_t room) override;
  void GetHeldByDocument(uint8_t* held) override;
  MString GetName(int32_t local) override;
  MString GetValueText(int32_t local) override;
  MString GetValueTextFrom01(int32_t local, double v) override;
  double ParseValueText(int32_t local, const MString& text) override;

 private:
  friend MParameterSpecialBlockT<ParameterSignalGeneratorT, B>;
  bool WriteValue(int32_t local, double v);
  bool RandomizeValues(double amount);
  void ConnectEditor(MWrapperEditorServices& services, MObject* editor);
  void RefreshEditor() { RefreshEditorView(this->GetEditor(), MWrapperEditorServices::GeneratorView); }
};

// "Value 1" to "Value 32": the step values (block of 32), not randomised.
template <class B>
class ParameterSignalGeneratorStepSequencerT
    : public MParameterSpecialBlockT<ParameterSignalGeneratorStepSequencerT<B>, B> {
 public:
  double GetValue(int32_t local) override;
  int32_t GetValueSpans(MValueSpan* spans, int32_t room) override;
  void GetHeldByDocument(uint8_t* held) override;
  void GetValues(double* values) override;
  MString GetName(int32_t local) override;
  MString GetValueText(int32_t local) override;
  MString GetValueTextFrom01(int32_t local, double v) override;
  double ParseValueText(int32_t local, const MString& text) override;
  // GUI thread, the editor's per-step event.
  void OnStepChanged(MOnItemParams<int32_t>& params);

 protected:
  MString GetIDSuffix() const override { return "Step sequencer"; }

 private:
  friend MParameterSpecialBlockT<ParameterSignalGeneratorStepSequencerT, B>;
  bool WriteValue(int32_t local, double v);
  void ConnectEditor(MWrapperEditorServices& services, MObject* editor);
  void RefreshEditor() { RefreshEditorView(this->GetEditor(), MWrapperEditorServices::StepSequencerView); }
};

// "Shape 1" to "Shape 32": the step shapes (block of 32), limited to the
// table of step shapes; not randomised.
template <class B>
class ParameterSignalGeneratorStepSequencerTypesT
    : public MParameterSpecialBlockT<ParameterSignalGeneratorStepSequencerTypesT<B>, B> {
 public:
  double GetValue(int32_t local) override;
  int32_t GetValueSpans(MValueSpan* spans, int32_t room) override;
  void GetHeldByDocument(uint8_t* held) override;
  void GetValues(double* values) override;
  // A step's type is one of the types' grid.
  int32_t GetValueGrid(int32_t local) override;
  MString GetName(int32_t local) override;
  MString GetValueText(int32_t local) override;
  MString GetValueTextFrom01(int32_t local, double v) override;
  double ParseValueText(int32_t local, const MString& text) override;
  void OnStepChanged(MOnItemParams<int32_t>& params);

 protected:
  MString GetIDSuffix() const override { return "Step sequencer"; }

 private:
  friend MParameterSpecialBlockT<ParameterSignalGeneratorStepSequencerTypesT, B>;
  bool WriteValue(int32_t local, double v);
  void ConnectEditor(MWrapperEditorServices& services, MObject* editor);
  void RefreshEditor() { RefreshEditorView(this->GetEditor(), MWrapperEditorServices::StepSequencerView); }
};

// "Phase", "Skew", "Full skew", "Halve" (block of 4).
template <class B>
class ParameterSignalGeneratorTransformationsT
    : public MParameterSpecialBlockT<ParameterSignalGeneratorTransformationsT<B>, B> {
 public:
  double GetValue(int32_t local) override;
  int32_t GetValueSpans(MValueSpan* spans, int32_t room) override;
  void GetHeldByDocument(uint8_t* held) override;
  MString GetName(int32_t local) override;
  MString GetValueText(int32_t local) override;
  MString GetValueTextFrom01(int32_t local, double v) override;
  double ParseValueText(int32_t local, const MString& text) override;
  void OnPhaseChanged(MOnNotifyParams& params);

 protected:
  MString GetIDSuffix() const override { return "Transformations"; }

 private:
  friend MParameterSpecialBlockT<ParameterSignalGeneratorTransformationsT, B>;
  bool WriteValue(int32_t local, double v);
  bool RandomizeValues(double amount);
  void ConnectEditor(MWrapperEditorServices& services, MObject* editor);
  void RefreshEditor() { RefreshEditorView(this->GetEditor(), MWrapperEditorServices::GeneratorView); }
};

// "Level k" and "Phase k" of the seven shape harmonics (block of 14), not
// randomised.
template <class B>
class ParameterSignalGeneratorShapeHarmonicsT
    : public MParameterSpecialBlockT<ParameterSignalGeneratorShapeHarmonicsT<B>, B> {
 public:
  double GetValue(int32_t local) override;
  int32_t GetValueSpans(MValueSpan* spans, int32_t room) override;
  void GetHeldByDocument(uint8_t* held) override;
  void GetValues(double* values) override;
  MString GetName(int32_t local) override;
  MString GetValueText(int32_t local) override;
  MString GetValueTextFrom01(int32_t local, double v) override;
  double ParseValueText(int32_t local, const MString& text) override;
  void OnLevelChanged(MOnItemParams<int32_t>& params);
  void OnPhaseChanged(MOnItemParams<int32_t>& params);

 protected:
  MString GetIDSuffix() const override { return "Shape harmonics"; }

 private:
  friend MParameterSpecialBlockT<ParameterSignalGeneratorShapeHarmonicsT, B>;
  bool WriteValue(int32_t local, double v);
  void ConnectEditor(MWrapperEditorServices& services, MObject* editor);
  void RefreshEditor() { RefreshEditorView(this->GetEditor(), MWrapperEditorServices::GeneratorView); }
};

// The harmonics generator's ten settings and 64 harmonic levels and phases
// (block of 138).
template <class B>
class ParameterSignalGeneratorHarmonicsT : public MParameterSpecialBlockT<ParameterSignalGeneratorHarmonicsT<B>, B> {
 public:
  double GetValue(int32_t local) override;
  int32_t GetValueSpans(MValueSpan* spans, int32_t room) override;
  void GetHeldByDocument(uint8_t* held) override;
  void BeforeStateValues() override;
  void AfterStateValues() override;
  void GetValues(double* values) override;
  MString GetName(int32_t local) override;
  MString GetValueText(int32_t local) override;
  MString GetValueTextFrom01(int32_t local, double v) override;
  double ParseValueText(int32_t local, const MString& text) override;
  void OnGeneratorChanged(MOnNotifyParams& params);
  void OnLevelChanged(MOnItemParams<int32_t>& params);
  void OnPhaseChanged(MOnItemParams<int32_t>& params);

 private:
  friend MParameterSpecialBlockT<ParameterSignalGeneratorHarmonicsT, B>;
  bool WriteValue(int32_t local, double v);
  bool RandomizeValues(double amount);
  void ConnectEditor(MWrapperEditorServices& services, MObject* editor);
  void RefreshEditor() { RefreshEditorView(this->GetEditor(), MWrapperEditorServices::HarmonicsView); }
};

// --- ADSR ----------------------------------------------------------------------

// The ten settings of the envelope and a reserved value of the wrapper's
// own (block of 11).
template <class B>
class ParameterADSRT : public MParameterSpecialBlockT<ParameterADSRT<B>, B> {
 public:
  double GetValue(int32_t local) override;
  // Within its modulator's element, which its owner tells about.
  void GetHeldByDocument(uint8_t* held) override {
    for (int32_t local = 0; local < this->count; ++local) held[local] = 1;
  }
  int32_t GetValueSpans(MValueSpan* spans, int32_t room) override;
  MString GetName(int32_t local) override;
  MString GetValueText(int32_t local) override;
  MString GetValueTextFrom01(int32_t local, double v) override;
  double ParseValueText(int32_t local, const MString& text) override;
  bool IsInterpolated(int32_t) override { return false; }

  double reserved = 0.5;

 private:
  friend MParameterSpecialBlockT<ParameterADSRT, B>;
  bool WriteValue(int32_t local, double v);
  bool RandomizeValues(double amount);
  // A silent write to the adapter's own envelope queues no editor refresh.
  void NotifyStored(bool silent) { this->NotifyWrite(silent, true); }
  void ConnectEditor(MWrapperEditorServices& services, MObject* editor);
  // The editor's Refresh only: it has no views to re-lay out.
  void RefreshEditor();
};

// Randomises the harmonics generator's settings: an amount of 1 or more
// draws them afresh with a new seed (each post-process step and the sample
// ratio off half of the time), a smaller one moves each but the seed by up
// to the amount. The caller analyses and recalculates.
void RandomizeSignalGeneratorHarmonics(MSignalGenerator& generator, double amount);

using ParameterSGBase = ParameterSpecialBase<MSignalGenerator>;
using ParameterSGBaseCustom = ParameterSpecialBaseCustom<MSignalGenerator>;
using ParameterADSRBase = ParameterSpecialBase<MADSR>;
using ParameterADSRBaseCustom = ParameterSpecialBaseCustom<MADSR>;

extern template class ParameterSignalGeneratorT<ParameterSGBase>;
extern template class ParameterSignalGeneratorStepSequencerT<ParameterSGBase>;
extern template class ParameterSignalGeneratorStepSequencerTypesT<ParameterSGBase>;
extern template class ParameterSignalGeneratorTransformationsT<ParameterSGBase>;
extern template class ParameterSignalGeneratorShapeHarmonicsT<ParameterSGBase>;
extern template class ParameterSignalGeneratorHarmonicsT<ParameterSGBase>;
extern template class ParameterSignalGeneratorT<ParameterSGBaseCustom>;
extern template class ParameterSignalGeneratorStepSequencerT<ParameterSGBaseCustom>;
extern template class ParameterSignalGeneratorStepSequencerTypesT<ParameterSGBaseCustom>;
extern template class ParameterSignalGeneratorTransformationsT<ParameterSGBaseCustom>;
extern template class ParameterADSRT<ParameterADSRBase>;
extern template class ParameterADSRT<ParameterADSRBaseCustom>;
