#pragma once
// The base of an effect driven by a low-frequency oscillator, on top of
// MAudioEffectPlugin:
//   - the oscillator's phase and increment, the free rate parameter (log10
//     of Hz), the host synchronisation and the MIDI reset processor that
//     restarts the phase;
//   - the oscillator's shape (the "Shape" special parameter), its storage,
//     the per-channel block of shape values with its de-click ramps;
//   - the loader that also reads old sync settings.
//
// The editor controls this base adds (two buttons, the shape editor, the
// MIDI reset window) come from the window system through
// MModulationPanelServices; without one (no window system) the panel
// operations keep only their state.
//
// Threads: Process, AdvancePosition and the MIDI reset run on the audio
// thread; the panel operations, SetRateFromSync and the loaders on the GUI
// thread. They share the lock behind lockRef (MPlugin.h says which lock
// that is). The audio thread only ever tries it: AdvancePosition and
// ResetPhase leave their change for the next block when it is busy (see
// ApplyDeferredPosition). Other threads hold it for short stores only:
// Recalculate computes before it takes the lock. The shape has a lock of its
// own: its loaders and rebuilds never hold this one, and the audio thread
// takes a new table at a block's start without any lock.

#include "dsp/filters/MDeclickRamps.h"
#include "dsp/midi/MMIDIResetProcessor.h"
#include "foundation/MException.h"
#include "foundation/MString.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MLock.h"
#include "modulation/MModulationShape.h"
#include "modulation/MSignalGeneratorShape.h"
#include "modulation/MWrittenOnlySave.h"
#include "platform/dsp/table_ramp.h"
#include "plugin/MAudioEffectPlugin.h"
#include "plugin/MAudioPluginHostSync.h"
#include "plugin/MPlugin.h"
#include "plugin/MPluginParameter.h"
#include "plugin/MPluginParameterStorage.h"
#include "plugin/MTryLockGuard.h"
#include "streams/xml/MXMLItem.h"
#include "values/ValueTexts.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

// What the window system provides to the modulation bases' panel code; it
// reaches the panel's controls through the areas the panel handed out.
class MModulationPanelServices {
 public:
  using Click = void (*)(void* context);
  using ShapeChanged = void (*)(void* context, double a, double b, double c);

  virtual ~MModulationPanelServices() = default;
  // Handlers are connected under the framework's global lock.
  // Appends a button to the panel control of the group record `group`.
  virtual void AddButton(const MPluginEditorAreas& areas, int32_t group, const MString& text, const MString& identifier,
                         const MString& help, Click onClick, void* context) = 0;
  // Makes the editor of the signal generator `shape` in the own area,
  // connects its change event and appends it; returns the editor.
  virtual MObject* CreateShapeEditor(const MPluginEditorAreas& areas, const MString& identifier, void* shape,
                                     int32_t editorMode, uint8_t option, const MString& help, ShapeChanged onChanged,
                                     void* context) = 0;
  // Makes the MIDI reset settings window of `processor` (not shown yet).
  virtual MObject* CreateMIDIResetEditor(MMIDIResetProcessor& processor, int32_t editorMode) = 0;
  // Shows a window from CreateMIDIResetEditor modeless over the own area.
  virtual void ShowModeless(MObject* window, const MPluginEditorAreas& over) = 0;

  // The installed services; null while there is no window system.
  static MModulationPanelServices*& Installed() {
    static MModulationPanelServices* services = nullptr;
    return services;
  }
};

// A growable block of f64 values: grows to the next power of two of what is
// asked (the count itself up to 2) and is never shrunk, so steady
// processing allocates nothing.
class MSampleBlock {
 public:
  MSampleBlock() = default;
  ~MSampleBlock() { delete[] data; }
  MSampleBlock(const MSampleBlock&) = delete;
  MSampleBlock& operator=(const MSampleBlock&) = delete;

  // Makes the block hold n values (content not kept when it grows); throws
  // MException "Out of memory." when the storage cannot be had.
  double* Ensure(int32_t n) {
    if (n > capacity) Grow(n);
    count = n;
    return data;
  }

  int32_t capacity = 0;
  double* data = nullptr;
  int32_t count = 0;

 private:
  // Out of line: a block that fits (every block after the first) passes by.
  [[gnu::noinline]] void Grow(int32_t n) {
    int32_t grown = n;
    if (n > 2) {
      grown = 1;
      while (grown < n) grown <<= 1;
    }
    double* fresh = new (std::nothrow) double[static_cast<size_t>(grown)];
    if (fresh == nullptr) throw MException("Out of memory.");
    delete[] data;
    data = fresh;
    capacity = grown;
  }
};

// True when two declickers would change a block alike (every field equal, bit for bit).
// The fields lie end to end, so one comparison of their bytes does it.
inline bool SameDeclickState(const MDeclickRamp& a, const MDeclickRamp& b) {
  static_assert(offsetof(MDeclickRamp, previous1) == 4 && offsetof(MDeclickRamp, offset) == 8 &&
                offsetof(MDeclickRamp, step) == 12 && offsetof(MDeclickRamp, pending) == 16 &&
                offsetof(MDeclickRamp, remaining) == 20 && offsetof(MDeclickRamp, inverseLength) == 24 &&
                offsetof(MDeclickRamp, length) == 32);
  return std::memcmp(&a, &b, offsetof(MDeclickRamp, length) + sizeof(a.length)) == 0;
}

// Smooths a block in place after a jump: the difference between the
// straight continuation of the last two values of the previous block and
// the new first value fades out linearly over the ramp's length.
inline void ApplyDeclickRamp(MDeclickRamp& ramp, double* values, int32_t n) {
  if (n <= 0) return;
  if (ramp.pending != 0) {
    ramp.pending = 0;
    const float jump = static_cast<float>(static_cast<double>(2.0f * ramp.previous1 - ramp.previous2) - values[0]);
    ramp.remaining = ramp.length;
    ramp.step = static_cast<float>(-jump * ramp.inverseLength);
    ramp.offset = ramp.step + jump;
  }
  if (ramp.remaining > 0) {
    const int32_t count = ramp.remaining < n ? ramp.remaining : n;
    for (int32_t k = 0; k < count; ++k) {
      values[k] = values[k] + ramp.offset;
      ramp.offset = ramp.offset + ramp.step;
    }
    ramp.remaining -= count;
    if (ramp.remaining <= 0) {
      ramp.offset = 0.0f;
      ramp.step = 0.0f;
    }
  }
  if (n == 1) {
    ramp.previous2 = ramp.previous1;
    ramp.previous1 = static_cast<float>(values[0]);
  } else {
    ramp.previous2 = static_cast<float>(values[n - 2]);
    ramp.previous1 = static_cast<float>(values[n - 1]);
  }
}

// ApplyDeclickRamp of two declickers in the same state over one block they
// share, which leaves them alike again. An idle pair (no jump pending, no
// ramp running: most blocks) only takes the block's last two values.
inline void ApplySharedDeclickRamp(MDeclickRamp& ramp0, MDeclickRamp& ramp1, double* values, int32_t n) {
  static_assert(offsetof(MDeclickRamp, remaining) == offsetof(MDeclickRamp, pending) + sizeof(int32_t));
  uint64_t running = 0;  // pending and remaining at once
  std::memcpy(&running, &ramp0.pending, sizeof(running));
  if (running == 0 && n >= 2) {
    const float previous2 = static_cast<float>(values[n - 2]);
    const float previous1 = static_cast<float>(values[n - 1]);
    ramp0.previous2 = ramp1.previous2 = previous2;
    ramp0.previous1 = ramp1.previous1 = previous1;
    return;
  }
  ApplyDeclickRamp(ramp0, values, n);
  ramp1 = ramp0;
}

// The rate record's converter: shows 10^value as a frequency; a typed number
// of Hz above 0 becomes its log10, anything else leaves the value.
inline void ConvertLogFrequencyParameter(MString& output, MPluginParameter& record, const MString& input);

class MModulationPluginBase : public MAudioEffectPlugin {
 public:
  // Restarts the owner's oscillator on a note that passes the settings.
  class MIDIResetProcessorType final : public MMIDIResetProcessor {
   public:
    // audio thread
    void Reset() override {
      if (owner != nullptr) owner->ResetPhase();
    }
    MModulationPluginBase* owner = nullptr;
  };

  MModulationPluginBase() : shapeOwner(std::make_unique<MSignalGeneratorShape>()), shape(shapeOwner.get()) {
    MDeclickRamps::Init(declickers, 44100.0);
  }
  ~MModulationPluginBase() override {
    if (ownsMidiResetEditor != 0) delete midiResetEditor;
    midiResetEditor = nullptr;
  }

  // Constructor of the effect: declares the rate record and, through
  // InitializeSyncParameters, the four sync records; publishes the MIDI
  // reset processor.
  void InitializeModulation(int32_t rate, double minimumHz, double maximumHz, double defaultHz, int32_t sync) {
    rateIndex = rate;
    syncIndex = sync;
    MPluginParameter& record = info.parameters[rateIndex];
    record.InitFloat("Rate", "rate",
                     "<name>Rate</name> defines speed of the low frequency oscillator. This is available only when "
                     "synchronization to host is disabled.",
                     std::log10(minimumHz), std::log10(maximumHz), std::log10(defaultHz), MString(),
                     &ConvertLogFrequencyParameter);
    InitializeSyncParameters();
    info.infoFlags.Set(MPluginInfo::InfoFlagModulation6 | MPluginInfo::InfoFlagModulation8);
    phase = 0.0;
    increment = 0.0;
    midiReset.owner = this;
    info.midiProcessor = &midiReset;
  }

  // Replaces the oscillator's shape (set-up, before processing); the
  // effect re-points its special record in ShapeReplaced.
  void SetShape(std::unique_ptr<MModulationShape> replacement) {
    MLockGuard guard(lockRef);
    shapeOwner = std::move(replacement);
    shape = shapeOwner.get();
    shape->SetLockTarget(nullptr);
    ShapeReplaced();
  }
  virtual void ShapeReplaced() {}

  // --- any thread: recalculation (a short hold of the plug-in's lock) ---------
  void Recalculate() override {
    if (!(sampleRate > 0.0)) return;
    bool changed = false;
    {
      MLockGuard guard(lockRef);
      changed = StoreRate(FreeIncrement());
    }
    // Told after the lock is released: the host's handlers take locks of
    // their own.
    if (changed) NotifyAllParametersChanged();
  }

 protected:
  // Under the lock: the oscillator's free-running increment from the rate
  // record. Every ramp step recalculates, mostly at an unchanged rate: the
  // last one is kept for it.
  double FreeIncrement() {
    // In range, so a stray value cannot run the oscillator at nonsense speed.
    const double rate = info.parameters[rateIndex].GetEffectiveFloatInRange();
    if (rate != freeRate_ || sampleRate != freeSampleRate_) {
      freeIncrement_ = std::pow(10.0, rate) / sampleRate;
      freeRate_ = rate;
      freeSampleRate_ = sampleRate;
    }
    return freeIncrement_;
  }
  // Under the lock: the increment, the sync rate and the rate control's
  // enabled state. True when that state changed (the caller then tells the
  // host, after releasing the lock).
  bool StoreRate(double freeIncrement) {
    MPluginParameter& rate = info.parameters[rateIndex];
    increment = freeIncrement;
    hostSync.UpdateSyncRate();
    const bool syncOn = hostSync.enabled.load(std::memory_order_relaxed);
    if (rate.HasFlag(MPluginParameter::FlagEnabled) != syncOn) return false;
    rate.flags.Assign(MPluginParameter::FlagEnabled, !syncOn);
    return true;
  }

 public:
  // --- audio set-up ---------------------------------------------------------------
  // Restarts the oscillator and sizes the shape block for the longest block
  // Process takes.
  int32_t Prepare(int32_t channels, double rate) override {
    MAudioEffectPlugin::Prepare(channels, rate);
    phase = 0.0;
    increment = 0.0;
    shape->SetLockTarget(nullptr);
    shape->Settle();
    MDeclickRamps::Init(declickers, rate);
    shapeBlock.Ensure(maximumBlockSize);
    return 0;
  }
  int32_t IsSilent() override { return 1; }
  int32_t GetLatency() override { return 0; }
  int32_t GetTailSize() override { return -1; }

  // audio thread: the host skipped `samples`. While another thread holds
  // the lock the advance is kept for the next block.
  void AdvancePosition(int32_t samples) override {
    MTryLockGuard guard(lockRef);
    if (!guard.Held()) {
      deferredAdvance_.fetch_add(samples, std::memory_order_relaxed);
      return;
    }
    AdvancePhase(samples);
  }

  // --- the effect's ---------------------------------------------------------------
  virtual void InitializeSyncParameters() = 0;
  // audio thread (MIDI reset) or GUI thread. While another thread holds
  // the lock the reset is kept for the next block.
  virtual void ResetPhase() {
    MTryLockGuard guard(lockRef);
    if (!guard.Held()) {
      deferredReset_.store(true, std::memory_order_release);
      return;
    }
    phase = midiReset.phase;
  }
  // The hook for shape edits (the editor's three values).
  virtual void ShapeEdited(double /*a*/, double /*b*/, double /*c*/) {}

  // Audio thread, under the lock at the start of a block: the advances and
  // the reset that found the lock busy, in that order. Mostly there are
  // none: each is read plainly before its locked exchange.
  void ApplyDeferredPosition() noexcept {
    if (deferredAdvance_.load(std::memory_order_relaxed) != 0)
      if (const int64_t samples = deferredAdvance_.exchange(0, std::memory_order_relaxed); samples != 0)
        AdvancePhase(samples);
    if (deferredReset_.load(std::memory_order_relaxed) && deferredReset_.exchange(false, std::memory_order_acquire))
      phase = midiReset.phase;
  }
  // Audio thread: a block that found the lock busy still moves the
  // oscillator on, at the next block.
  void DeferAdvance(int32_t samples) noexcept { deferredAdvance_.fetch_add(samples, std::memory_order_relaxed); }

  // --- GUI thread: panel -------------------------------------------------------------
  // The two buttons in the sync group, then the shape editor in the own area.
  void CreateEditorPanel(MPluginEditorAreas& areas) override {
    AddSyncButtons(areas);
    AddShapeEditor(areas);
  }
  void ReleaseEditorPanel(MPluginEditorAreas& /*areas*/) override {
    MLockGuard guard(lockRef);
    editorAreas = {};
    PublishEditorSlot(shapeEditor, static_cast<MObject*>(nullptr));
  }
  void OnShapeChanged(double a, double b, double c) {
    ShapeEdited(a, b, c);
    MPluginCallArgs args;
    SendCommand(MPlugin::HostCommandSpecialParameterChanged, args);
    Recalculate();
  }

  void OpenMIDIResetEditor() {
    MModulationPanelServices* services = MModulationPanelServices::Installed();
    if (services == nullptr) return;
    MObject* window = services->CreateMIDIResetEditor(midiReset, EditorMode());
    // The previous window goes before the new one shows.
    if (ownsMidiResetEditor != 0) delete midiResetEditor;
    midiResetEditor = window;
    if (window != nullptr) services->ShowModeless(window, editorAreas);
  }

  // The adapter's current editor mode (0 Sliders, 1 Knobs, 2 Buttons); 0
  // without a ramp state or a mode in it.
  int32_t EditorMode() const noexcept { return info.rampStateRef != nullptr ? info.rampStateRef->GetEditorMode() : 0; }

  // The rate record follows the speed the oscillator runs at now.
  void SetRateFromSync() {
    MPluginParameter& rate = info.parameters[rateIndex];
    rate.asFloat.value = std::log10(increment * sampleRate);
    rate.ClampValue();
    NotifyParameterChanged(rateIndex);
  }

  // --- GUI thread: storage --------------------------------------------------------------
  // GUI thread, under the settings' owner: the "MIDIReset" element.
  void StoreState(MXMLStoreContext& context) override {
    if (context.current == nullptr) return;
    // The caller's context, pointed at the element for the while: a context
    // of its own would build and free a document root for nothing.
    MXMLItem* const parent = context.current;
    context.current = parent->GetOrAddSubItem("MIDIReset");
    try {
      midiReset.Store(context);
    } catch (...) {
      context.current = parent;
      throw;
    }
    context.current = parent;
  }
  bool Save(MXMLItem& item) override {
    const bool result = MPlugin::Save(item);
    MXMLItem& element = *item.GetOrAddSubItem("shape");
    if (MWrittenOnlySave::IsActive())
      shape->SaveWritten(element);
    else
      shape->Save(element);
    return result;
  }
  // The shape, the parameters, the MIDI reset settings, then the old forms
  // of the sync length; a found old form recalculates once more. The shape
  // publishes itself under the lock once built (MModulationShape); the
  // records are plain values the audio thread reads without it.
  bool Load(MXMLItem& item) override {
    MXMLItem* child = ShapeElement(item);
    if (child != nullptr) {
      shape->Load(*child);
    } else {
      const MString current = DoubleToString(shape->GetShapePosition(), 6);
      shape->SetLegacyShape(MString::ToDouble(item.GetAttributeOrDefault("shape", current)));
    }
    const bool result = MPlugin::Load(item);
    if (LoadLegacySyncLength(hostSync, item)) Recalculate();
    return result;
  }

  void PrepareLoad(MXMLItem& item) override {
    if (MXMLItem* child = ShapeElement(item)) shape->Stage(*child);
  }
  void FinishLoad() override { shape->Unstage(); }

  // --- audio thread -------------------------------------------------------------------------
  // n shape values of channel c from `start` on, de-clicked after a shape
  // change. Null ramps: the base's declickers; a null buffer: shapeBlock.
  const double* FillModulatorBlock(int32_t c, double start, const double* phaseIncrement, int32_t n,
                                   MDeclickRamp* ramps, MSampleBlock* buffer) {
    if (ramps == nullptr) ramps = declickers;
    if (buffer == nullptr) buffer = &shapeBlock;
    double* values = buffer->Ensure(n);
    // table.ValueAt at start, start + increment, ... (two at a time).
    const MShapeTableView table = shape->GetTable();
    vellisant::platform::table_ramp_f32(values, table.table, MShapeTableView::kTableLength, start, *phaseIncrement, n);
    const MBlockRampState* rampState = info.rampStateRef;
    if (rampState != nullptr && rampState->declick.Load() == 0) return values;
    if (shapeChanged != 0) ramps[c].pending = 1;
    ApplyDeclickRamp(ramps[c], values, n);
    return values;
  }

  // The same for channels c and c + 1 from start0 and start1 into buffers
  // 0 and 1 (the base's declickers), both phase sums side by side; values
  // receives the two blocks. Channels at the same phase with declickers in
  // the same state share one block.
  void FillModulatorBlocks(int32_t c, double start0, double start1, double phaseIncrement, int32_t n,
                           MSampleBlock* buffers, const double** values);

  // --- the oscillator ---------------------------------------------------------------------
  // A phase or a step of it on the grid of 2^-44 cycles. On it, sums of
  // phases and steps below 256 cycles are exact, so a phase reached by one
  // step a sample is the one a block's steps at once reach: a sweep read
  // on it does not depend on the host's block length. A step moves by at
  // most 2^-45 cycles (3e-14, a rate by 1.4e-9 Hz at 48 kHz). Values beyond
  // the range (and a NaN) stay as they are.
  static double OnPhaseGrid(double x) noexcept {
    constexpr double kGrid = 17592186044416.0;  // 2^44
    return std::fabs(x) < 256.0 ? std::nearbyint(x * kGrid) / kGrid : x;
  }

  MAudioPluginHostSync hostSync;
  double phase = 0.0;      // cycles, [0, 1)
  double increment = 0.0;  // cycles per sample
  // FreeIncrement's last result and what it was computed from (under the lock).
  double freeRate_ = std::numeric_limits<double>::quiet_NaN();
  double freeSampleRate_ = 0.0;
  double freeIncrement_ = 0.0;
  MPluginEditorAreas editorAreas;  // the parameter panel's, while it shows the plug-in
  int32_t rateIndex = 0;
  int32_t syncIndex = 0;
  MIDIResetProcessorType midiReset;
  MObject* midiResetEditor = nullptr;
  uint8_t ownsMidiResetEditor = 1;

  // --- its shape ----------------------------------------------------------------------------
  std::unique_ptr<MModulationShape> shapeOwner;
  MModulationShape* shape;
  MObject* shapeEditor = nullptr;
  MSampleBlock auxBlock;
  MSampleBlock shapeBlock;
  uint8_t editorOption = 1;
  uint8_t shapeChanged = 0;
  MDeclickRamp declickers[MDeclickRamps::kChannels];

 private:
  // The element "shape" (exact name), or null.
  static MXMLItem* ShapeElement(MXMLItem& item) {
    for (int32_t i = 0; i < item.GetSubItemCount(); ++i) {
      MXMLItem* sub = item.GetSubItemAt(i);
      if (sub->GetName() == MString("shape")) return sub;
    }
    return nullptr;
  }

  std::atomic<int64_t> deferredAdvance_{0};
  std::atomic<bool> deferredReset_{false};

  void AdvancePhase(int64_t samples) noexcept {
    const double next = phase + static_cast<double>(samples) * increment;
    phase = next - std::floor(next);
  }

  // The "MIDI reset" and "Set <rate>" buttons in the sync group's panel control.
  void AddSyncButtons(MPluginEditorAreas& areas) {
    editorAreas = areas;
    MModulationPanelServices* services = MModulationPanelServices::Installed();
    if (services == nullptr || areas.controls == nullptr || areas.controls->GetParameterControl(syncIndex) == nullptr)
      return;
    services->AddButton(areas, syncIndex, TranslateText("MIDI reset"), "MIDIReset",
                        TranslateText("<name>MIDI reset button</name> displays settings for MIDI reset feature, which "
                                      "can reset the LFO based on incoming MIDI notes."),
                        &OnMIDIResetClicked, this);
    const MString name = info.parameters[rateIndex].name;
    services->AddButton(areas, syncIndex, TranslateText("Set ") + TranslateText(name), "SetAsRate",
                        TranslateText("<name>Set ") + TranslateText(name) +
                            TranslateText(" button</name> sets the <reference>") + TranslateText(name) +
                            TranslateText("</reference> parameter used when sync is disabled according to current sync "
                                          "speed. This is useful when you want to leave the oscillator nonsynced, "
                                          "however you want to start with current synced speed."),
                        &OnSetRateClicked, this);
  }
  // The shape editor in the own area; its pointer is published under the
  // lock, and atomically for the threads that set parameters.
  void AddShapeEditor(MPluginEditorAreas& areas) {
    MModulationPanelServices* services = MModulationPanelServices::Installed();
    // The editor edits a signal generator; another shape has none.
    if (services == nullptr || areas.own == nullptr || !shape->IsSignalGenerator()) return;
    // Built outside the lock (making controls is no short store); only the
    // pointer is published under it.
    MObject* editor = services->CreateShapeEditor(
        areas, "signaleditor", shape->GetObject(), EditorMode(), editorOption,
        TranslateText("<name>Signal graph</name> defines low frequency oscillator shape."), &OnShapeChangedThunk, this);
    MLockGuard guard(lockRef);
    PublishEditorSlot(shapeEditor, editor);
  }

  static void OnMIDIResetClicked(void* context) { static_cast<MModulationPluginBase*>(context)->OpenMIDIResetEditor(); }
  static void OnSetRateClicked(void* context) { static_cast<MModulationPluginBase*>(context)->SetRateFromSync(); }
  static void OnShapeChangedThunk(void* context, double a, double b, double c) {
    static_cast<MModulationPluginBase*>(context)->OnShapeChanged(a, b, c);
  }
};

inline void ConvertLogFrequencyParameter(MString& output, MPluginParameter& record, const MString& input) {
  if (input.IsEmpty()) {
    output = FormatFrequencyWithSeparator(std::pow(10.0, record.asFloat.value.Load()), " ");
    return;
  }
  // High frequencies are shown in kilohertz and read back so.
  const double hz = MString::ToDouble(input) * (input.FindNoCase(MString("khz")) >= 0 ? 1000.0 : 1.0);
  if (hz > 0.0 && std::isfinite(hz)) record.asFloat.value = std::log10(hz);
  output.Clear();
}
