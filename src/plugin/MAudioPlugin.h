#pragma once
// The host-facing plug-in object. A host adapter (one per host interface)
// holds one and talks to nothing else: it asks for parameters, channel and
// bus counts, latency and tail, hands over audio blocks, MIDI and host time,
// opens the editor and stores the state. Every product layer derives from
// it and replaces its virtual operations; the base answers are here.
//
// Parameters: the host sees one flat list of normalised (0 to 1) values,
// numbered from 0. Inside, they live in blocks (AutomationAdapter), each
// answering for a run of consecutive global indices; the operations below
// find the block that owns an index and call it with the local index.
//
// The route of a host's parameter change, layer by layer with the thread
// of each step, is written at the top of plugin/MAudioPluginAutomation.cpp.
//
// Threads, as marked on each group below:
//   audio thread  block processing, FixAudioBuffers; no allocation in a
//                 steady state, no waiting on a lock the GUI holds;
//   GUI / host    parameters, editor, configuration, set-up; may block;
//   update thread the automation update thread (AutomationUpdateRequestThread).
//
// Locks (MLockOrder.h holds the one order of all the plug-in's locks):
//   plug-in lock -> editor lock -> processing lock -> the effect adapter's
//   settings locks -> the modulators' and multiparameters' locks; the
//   update lock is taken alone (nothing is taken while it is held).
//   ProcessAudio only tries the plug-in and processing locks; a hosted
//   effect's lockRef is the processing lock (MPlugin.h), so what the effect
//   locks on the audio thread it takes inside that try. Other threads hold
//   the processing lock while the configuration changes (InitProcessing)
//   or to store results they computed before taking it.
//
// Real time: InitProcessing sizes and designs everything blocks touch (the
// records of MAudioPluginProcessingState.h among it), for the announced
// host block (SetBlockSize) at the current factor; blocks use that
// prepared set-up until the next InitProcessing, and a longer host block
// runs in prepared pieces.

#include "dsp/midi/MMIDIProcessor.h"
#include "foundation/MArrayQueue.h"
#include "foundation/MEnumNameHash.h"
#include "foundation/MException.h"
#include "foundation/MList.h"
#include "foundation/MString.h"
#include "foundation/MStringList.h"
#include "foundation/MVector2DT.h"
#include "foundation/threads/MEvent.h"
#include "foundation/threads/MEventRing.h"
#include "foundation/threads/MGuiMailbox.h"
#include "foundation/threads/MGuiThread.h"
#include "foundation/threads/MLock.h"
#include "foundation/threads/MRelaxedAtomic.h"
#include "foundation/threads/MThread.h"
#include "plugin/MAudioPluginAdapter.h"
#include "plugin/MAudioPluginProcessingState.h"
#include "plugin/MAutoGainControl.h"
#include "plugin/MChannelModes.h"
#include "plugin/MParameterNameTable.h"
#include "plugin/MProcessingThreadScope.h"
#include "plugin/MUpsampler.h"
#include "streams/xml/MXMLItem.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

class MAudioPluginEditor;
class MControl;
class MPluginEditorView;
class MXMLStoreContext;

// How the editor shows the parameters (GetEditorMode, SetEditorMode).
enum class MEditorMode : int32_t {
  Sliders,
  Knobs,
  Buttons,
};

template <>
struct MEnumDeclaration<MEditorMode> {
  static const MEnumNameHash& Names() noexcept;
};

class MAudioPlugin : public MMIDIProcessor {
 public:
  class AutomationAdapter;  // MAudioPluginAutomationAdapter.h
  // The editor control (plugin/editor/MAudioPluginEditor.h).
  using MEditor = MAudioPluginEditor;

  static constexpr int32_t kChannelSlots = kAudioPluginChannelSlots;
  static constexpr int32_t kMaxBuses = 16;
  static constexpr int32_t kChannelModeCount = 8;
  static constexpr int32_t kUpdatePeriodMs = 100;
  // Room for editor update requests before the blocks are numbered.
  static constexpr uint32_t kMinimumUpdateRing = 64;
  // The host block processing is prepared for while none is announced,
  // and the longest one it is prepared for at all.
  static constexpr int32_t kDefaultBlockSize = 1024;
  static constexpr int32_t kMaxPreparedBlockSize = 16384;

  // MEditorMode's values as the ints that GetEditorMode, SetEditorMode and
  // the effects' ramp records carry.
  enum EditorMode : int32_t {
    Sliders = int32_t(MEditorMode::Sliders),
    Knobs = int32_t(MEditorMode::Knobs),
    Buttons = int32_t(MEditorMode::Buttons)
  };

  // The texts of a channel mode, by kind (mode + 8 x kind in one table).
  enum ChannelModeText : int32_t { ModeName = 0, ModeAlternativeName = 1, ModeShortName = 2, ModeHelp = 3 };

  // Every 100 ms, when blocks asked for an editor update and a window system
  // exists, posts one event to the GUI thread, whose handler lets every
  // pending block refresh its controls there.
  class AutomationUpdateRequestThread : public MEventTarget, public MThread {
   public:
    AutomationUpdateRequestThread();
    // Stops the thread and waits for its end before the event goes.
    ~AutomationUpdateRequestThread() override;

    // Set by the first editor creation, before the thread starts.
    MAudioPlugin* owner = nullptr;
    MEvent<MOnNotifyParams, MHandlerNoAdditionals> updateEvent;

   protected:
    int32_t Thread() override;

   private:
    // GUI thread: the delivery of updateEvent.
    void OnUpdateRequested(MOnNotifyParams& params);
  };

  // The records of the processing state (MAudioPluginProcessingState.h).
  using InterpolationRecord = MAudioPluginInterpolationRecord;
  using SampleBuffer = MAudioPluginSampleBuffer;
  // GetRampReader's answers besides a reader's number (0 to kMaxRampReaders - 1).
  static constexpr int32_t kRampWholeBlock = -1;
  static constexpr int32_t kRampNone = -2;
  static constexpr int32_t kMaxRampReaders = 32;

  // What ComputeOptimalOutputGain shows while it measures: the GUI layer
  // supplies a progress window; without one the measurement only waits.
  class OutputGainProgress {
   public:
    // The busy cursor and a modeless window with the text and a bar of
    // `range` steps.
    virtual void Show(const MString& text, int32_t range) = 0;
    // Throws MException "Processing has been cancelled." once the user
    // pressed Cancel.
    virtual void CheckCancelled() = 0;
    virtual void SetProgress(int32_t value) = 0;
    // Audio keeps flowing meanwhile.
    virtual void Wait(uint32_t milliseconds) { SleepMilliseconds(milliseconds); }
    // The window gone, the cursor back.
    virtual void Close() = 0;

   protected:
    ~OutputGainProgress() = default;
  };

  MAudioPlugin();
  // Deletes the editor first, then every block still listed.
  ~MAudioPlugin() override;
  MAudioPlugin(const MAudioPlugin&) = delete;
  MAudioPlugin& operator=(const MAudioPlugin&) = delete;

  // --- virtual operations, in slot order -------------------------------------

  // Audio thread: hands the message to the host adapter, when there is one.
  void GenerateMIDIEvent(int32_t offset, const uint8_t (&message)[4]) override;

  // GUI / host thread. The parameter operations never let an exception
  // out and answer neutrally (0, an empty text, 1 for the type, 0.5 for the
  // default) for an index outside 0 to the total parameter count - 1.
  virtual int32_t GetParameterCount();
  virtual void UpdateEffectParameters();
  // Values that are not finite are ignored; others are limited to 0..1.
  virtual void SetParameter(int32_t index, double value01, bool silent);
  // Sets only when the value differs from the current one by more than 1e-7.
  virtual void SetParameterIfChanged(int32_t index, double value01, bool silent);
  virtual double GetParameter(int32_t index);
  virtual MString GetParameterName(int32_t index);
  // The block prefix, the block's identifier and the name, joined by " - ".
  virtual MString GetParameterID(int32_t index);
  virtual MString GetParameterValueName(int32_t index);
  virtual MString GetParameterValueNameFrom01(int32_t index, double value01);
  virtual double ParseParameterValueName(int32_t index, const MString& text);
  virtual MString GetParameterUnitsName(int32_t index);
  // 1 float, 2 integer, 3 enumeration, 4 switch.
  virtual int32_t GetParameterType(int32_t index);
  virtual double GetParameterDefaultValue(int32_t index);

  // Base of the settings storage: after a load (mode 0) asks the GUI thread
  // to refresh the editor, when one exists; it never runs inside the call.
  virtual void Store(MXMLStoreContext& context);
  // The steps of Store guard themselves and go on after a failing step; in
  // load mode every dropped exception is counted, so that a caller holding
  // the settings of before (the state loader) can go back to them rather
  // than keep a mixture of old and new settings.
  template <typename Body>
  void CallGuardedStore(const char* where, const MXMLStoreContext& context, Body&& body) noexcept {
    try {
      std::forward<Body>(body)();
    } catch (const MException&) {
      if (context.mode == 0) NoteLoadFailure();
    } catch (...) {
      if (context.mode == 0) NoteLoadFailure();
      ReportUnexpectedException(where);
    }
  }
  void NoteLoadFailure() noexcept { loadFailures_.fetch_add(1, std::memory_order_relaxed); }
  // Only grows: a load failed where the count after it differs from the one
  // before.
  uint32_t GetLoadFailureCount() const noexcept { return loadFailures_.load(std::memory_order_relaxed); }

  // Channel counts of the current configuration (cached by InitProcessing).
  virtual int32_t GetInputChannelCount();
  virtual int32_t GetProcessChannelCount();
  virtual int32_t GetOutputChannelCount();
  virtual int32_t GetMaxOutputChannelCount();
  virtual int32_t GetInputBusCount();
  virtual int32_t GetOutputBusCount();

  virtual void ShowNotice(MString text);
  virtual void UpdateEditorLayout();
  // Brings the processing structures into line with the configuration,
  // under the editor and processing locks; never lets an exception out:
  // the processing rate, the channel mode with its limits, the cached
  // channel counts, one up-sampler per slot in use, the delay queues of the
  // dry paths and the output gain analysis.
  virtual void InitProcessing();
  // The plug-in's own latency in processing samples.
  virtual int32_t GetLatency();
  // Negative: endless.
  virtual int32_t GetTailSize();
  // Reports a changed total latency to the host adapter; an unchanged one
  // reports nothing.
  virtual void UpdateLatency();
  // Negative: no clipping.
  virtual double GetOutputClipLevel();

  // Audio thread: hooks of block processing; the base does nothing.
  virtual void ProcessBypassed(float* buffer, int32_t samples, int32_t channel);
  virtual void Process(float** inputs, float** outputs, int32_t samples);
  // GUI thread, on the editor's timer.
  virtual void ProcessUpdate();
  // Update thread, each period while no window system exists: file and XML
  // work the audio thread asked for (a preset step), which would otherwise
  // run on the GUI thread. The base does nothing.
  virtual void ServiceDeferredWork();
  // Audio thread, no lock and no allocation: whether recorded work waits
  // that the next block must already carry (a program change's slot
  // switch). The base has none.
  virtual bool HasWorkForNextBlock() const noexcept;
  // A host rendering offline, on its own thread before the next block and
  // holding none of the plug-in's locks: that work now. It may wait and
  // allocate, as an offline render allows. The base does nothing.
  virtual void ServiceWorkForNextBlock();
  virtual void UpdateProcessingBlockSize(float** inputs, float** outputs, int32_t samples, bool replacing);
  virtual void ResetMeters(float** inputs, float** outputs, int32_t samples, bool replacing);
  virtual void PrepareForProcessingOnce(float** inputs, float** outputs, int32_t samples);
  virtual bool ApplyOutputGainCorrection(double factor);

  // GUI thread: the editor's life. The bodies belong to the editor half
  // (MPluginEditorServices); without it there is no window system and no
  // editor.
  // Whether the window system can be used; makes it when the process has
  // none, which then lives until the module goes.
  virtual bool InitializeMWindows();
  // A new editor control for this plug-in (owned by the caller).
  virtual MEditor* CreateEditorWindow(MControl* parent, const MString& name);
  virtual void CreateEditorContents();
  // Forgets every pointer the plug-in keeps to controls of the editor.
  virtual void ReleaseEditorControls();
  // True when it created a new editor (and started the update thread the
  // first time); false when one existed or creation failed. A failure
  // after the editor was made leaves no editor behind.
  virtual bool CreateEditor();
  // What the editor's layout depends on beyond the style (editor mode,
  // tablet mode, stored default size; the subclasses add theirs): editors
  // of one key are laid out at one size.
  virtual MString GetEditorLayoutKey();
  // The editor's size for a host that asks while no editor stands, without
  // building one where a size is known for its layout; false when no
  // editor can be made.
  bool AnswerEditorSize(MVector2DT<int32_t>& size);
  // True when the host adapter took the size; the editor then has it.
  virtual bool ChangeEditorSize(const MVector2DT<int32_t>& size);
  virtual void SetEditorOpened(bool opened);
  // Any thread: passes the value to the host adapter. On the editor's
  // thread the value is part of an edit gesture: sent while a mouse button
  // is held, it joins the open gesture of its parameter (begun by the first
  // such value), which ends when the button is released; otherwise it is a
  // gesture of its own, which the host adapter ends once the host has
  // processed a block with the value (MAudioPluginAdapter::SendChange).
  virtual void SendAutomation(int32_t index, double value01);
  // Editor's thread: ends the open gestures once no mouse button is held;
  // the editor's timer asks.
  void EndReleasedEditGestures();
  // Editor's thread: ends the gestures of the changes made without a held
  // button that the host has processed (the editor's timer), or all of
  // them (the editor closes).
  void EndProcessedChanges(bool all);
  // Editor's thread: ends every open gesture.
  void EndEditGestures();
  virtual bool IsParameterUsed(int32_t index);

  // --- a host's state beside the settings document ---------------------------------

  // Host thread: held[i] = 1 for each host parameter the settings document
  // holds (the one the last save wrote or load read), 0 for those a host's
  // state keeps beside it, kHeldToDigits for those the document holds with
  // fewer digits than the host's value (kept beside it as well, to refine
  // the document's where the two agree). The blocks answer; a plug-in that
  // knows more of its document corrects them.
  static constexpr uint8_t kHeldToDigits = 2;
  virtual void GetParametersHeldByDocument(std::vector<uint8_t>& held);
  // Sets host parameter values after a state's document was loaded, in the
  // state's load (its locks taken, a host write, drivers first so that
  // their targets keep what the state says), each settled: no preset
  // trigger fires, no value ramps from the one before, nothing goes to the
  // host. Values of `index:value` in index order.
  void ApplyStateValues(const std::vector<std::pair<int32_t, double>>& values);
  // Every host parameter's value, read block by block.
  std::vector<double> GetParameterValues();
  // Every host parameter's value grid (AutomationAdapter::GetValueGrid),
  // block by block, read once per layout of the blocks. Host thread.
  const std::vector<int32_t>& GetParameterValueGrids();
  // The host parameters whose writes move others (a multiparameter's its
  // targets'), in index order. The base has none.
  virtual std::vector<int32_t> GetDrivingParameters();
  // After a state's load and its values: what the first block plays is
  // built, once. The base prepares the processing again.
  virtual void ReinitialiseAfterStateLoad() { InitProcessing(); }
  // A host's load of the state the plug-in has: the settings stay as they
  // are, the rest of what a load does is done (ramps read their values
  // again, the editor shows them again). Host thread.
  virtual void RepeatStateLoad();

  // --- ramps read by one part of the processing ---------------------------------

  // Numbering (GUI / host thread): which part of the processing alone reads
  // an interpolated parameter, so that its ramp steps only that part: a
  // reader's number, kRampWholeBlock (the base's answer: the process call is
  // cut into sub-blocks) or kRampNone (the value takes effect with the block
  // like one that is not interpolated: nothing that reads it could follow
  // the steps).
  virtual int32_t GetRampReader(AutomationAdapter& block, int32_t local);
  // Audio thread, a block in which only readers' parameters ramp: processes
  // it whole, stepping each ramping reader's part through the sub-blocks of
  // `sub` samples (ReaderRamps, StepReaderRamps); false (nothing done) to
  // have the block cut into sub-blocks instead. The base answers false.
  virtual bool ProcessReaderRamps(float** inputs, float** outputs, int32_t samples, int32_t sub);
  // Audio thread: after the ramp wrote the values of a reader's parameters,
  // what the reader computes from them; the base recalculates everything
  // (UpdateEffectParameters).
  virtual void UpdateRampReader(int32_t reader);

  // --- parameter blocks (GUI / host thread) ---------------------------------

  // Appends a block; numbering makes it reachable. No lock, no check.
  void RegisterAutomationAdapter(AutomationAdapter* block);
  // Sorts the blocks by order (stable) when sortBlocksByOrder is set,
  // gives each its first index, sets both counts and rebuilds the
  // interpolation records.
  void IndexAutomationAdapters();
  // The block that owns a global index (with the local index), or null for
  // an index outside the numbered parameters.
  AutomationAdapter* FindAutomationAdapter(int32_t index, int32_t& local);
  int32_t GetAutomationAdapterCount() const noexcept { return automationAdapters_.GetCount(); }
  // Moves whenever a block is added or removed or the blocks are numbered
  // again: what a reader learnt of the blocks holds while it stays.
  uint32_t GetAutomationLayoutVersion() const noexcept { return layoutVersion_.load(std::memory_order_acquire); }
  AutomationAdapter* GetAutomationAdapterAt(int32_t i) const noexcept { return automationAdapters_[i]; }
  int32_t GetTotalParameterCount() const noexcept { return totalParameterCount_; }

  bool IsParameterRandomizable(int32_t index);
  // The steps of a discrete parameter (an enumeration's names - 1, a
  // switch's 1); 0 for a continuous one and outside the parameters.
  int32_t GetParameterStepCount(int32_t index);
  // A random index among the randomizable, used parameters whose identifier
  // contains none of the excluded texts; -1 when there is none.
  int32_t GetRandomParameterIndex(const MStringList& excluded);
  // Removes the temporary blocks (deleting the owned ones) after dropping
  // every pending editor update; the caller numbers again afterwards.
  void DestroyTemporaryAutomationAdapters();
  // Stops the update thread, drops pending updates and removes every block.
  void ClearAutomationAdapters();
  // Sends every parameter's value to the host adapter. No lock.
  void SendAllParametersToHost();
  // Any thread, never blocking: any value a ramped parameter reads may have
  // changed. Every write of such a value that is not a block's own write
  // calls it after the write (loads, renumbering, a morph), so a block that
  // follows no call of it or of NoteBlockWrite skips reading them all again.
  void NoteParameterWrite() noexcept { parameterWrites_.fetch_add(1, std::memory_order_release); }
  // Any thread, never blocking: after a write through a block
  // (AutomationAdapter::NoteWrite). With the count its blocks share, only
  // the blocks over that object are read again; without one, only the
  // blocks without one. A write through a block moves no value that
  // another object's blocks read.
  void NoteBlockWrite(std::atomic<uint32_t>* shared) noexcept {
    // The ramp's own writes move nothing it has not read: the block after
    // reads nothing again for them. Read only on the audio thread, which
    // alone sets the flag.
    if (MProcessingThreadScope::Active() && rampWriting_) return;
    if (shared != nullptr) {
      shared->fetch_add(1, std::memory_order_release);
      sharedWrites_.fetch_add(1, std::memory_order_release);
    } else {
      blockWrites_.fetch_add(1, std::memory_order_release);
    }
  }
  // Any thread, never blocking: a block left a write for later
  // (AutomationAdapter::ApplyDeferredWrites).
  void NoteDeferredWrite() noexcept { deferredWrites_.store(true, std::memory_order_release); }
  // Audio thread, once per block: every block applies the writes it left,
  // when any did; those still left wait for the next call. Most blocks find
  // none: the look is inline.
  void ApplyDeferredWrites() {
    if (deferredWrites_.load(std::memory_order_relaxed)) ApplyLeftWrites();
  }

  // --- editor update requests (any thread) ----------------------------------

  // Records that the block's controls need a refresh on the GUI thread;
  // a block already pending is not added again.
  void NeedUpdateEditor(AutomationAdapter* block);
  int32_t GetPendingUpdateCount() const noexcept { return pendingCount_.load(std::memory_order_acquire); }
  // Sets the thread's owner and starts it when it has no system thread yet.
  // Throws MException when the thread cannot be created.
  void StartUpdateThread();
  // Stops and joins the update thread. A class whose ServiceDeferredWork the
  // thread may run calls this first in its destructor, so the thread never
  // calls into a part already destroyed; safe to repeat.
  void StopUpdateThread();
  // Lets the update thread run ServiceDeferredWork (off until a class that
  // has deferred work turns it on in its constructor).
  void EnableDeferredWork() noexcept { deferredWorkEnabled_.store(true, std::memory_order_release); }
  bool IsDeferredWorkEnabled() const noexcept { return deferredWorkEnabled_.load(std::memory_order_acquire); }
  AutomationUpdateRequestThread& GetUpdateThread() noexcept { return updateThread_; }

  // --- lookup by name (GUI / host thread; not concurrently with a rebuild) --

  // The parameter whose identifier equals the name without regard to case,
  // or "Band 1 " followed by it; -1 when none; 0 for an empty name.
  int32_t FindParameterByExactName(const MString& name);
  // The exact lookup, then normalised forms of the name, then the most
  // similar identifier: with parameters it always answers an index.
  // matchedId (optional) receives the identifier chosen by the tolerant
  // steps.
  int32_t FindParameterByName(MString name, MString* matchedId = nullptr);

  // --- channels and buses ---------------------------------------------------

  // Host thread: stores the host's counts; re-initialises processing when
  // the larger of the two changed.
  void SetChannels(int32_t inputs, int32_t outputs);
  // Audio thread: completes a bus table so that every slot of the first
  // channels-per-bus slots of each bus points at usable memory.
  void FixAudioBuffers(float** channels, int32_t hostChannels, int32_t busCount, bool isInput, int32_t samples);
  // Sizes the processing buffers for blocks of `samples` (InitProcessing
  // does so for the prepared block; within it the audio thread's calls
  // grow nothing).
  void UpdateProcessingBuffers(int32_t samples);
  float** GetProcessingTable() noexcept { return processingTable_; }

  static MString GetChannelModeText(int32_t mode, ChannelModeText kind);
  static int32_t GetChannelModeInputLimit(int32_t mode);
  static int32_t GetChannelModeOutputLimit(int32_t mode);
  // Modes 3 to 6 work on mid and side.
  static bool IsMidSideChannelMode(int32_t mode);

  // --- block processing (audio thread: no allocation in a steady state) ----

  // One host block. replacing: the outputs take the result (VST 3 and
  // processReplacing); otherwise it is added to what they hold. A block
  // that meets a configuration change in progress (the plug-in or the
  // processing lock held elsewhere) is delivered silent. Never throws an
  // MException.
  void ProcessAudio(float** inputs, float** outputs, int32_t samples, bool replacing);

  // --- rate, latency and tail (GUI / host thread) ---------------------------

  // The host's rate; processing runs at the up-sampling factor times it.
  void SetSampleRate(double hostRate);
  // The longest block the host announces (VST 2.4 block size, VST 3
  // maximum samples per block); 0 or less: none announced. Takes effect at
  // the next InitProcessing, which sizes everything the audio thread
  // touches for it; a longer host block is then processed in pieces of
  // that size.
  void SetBlockSize(int32_t maxSamples) noexcept { announcedBlockSize = maxSamples; }
  // The host block InitProcessing prepared for; 0 before the first one.
  int32_t GetPreparedBlockSize() const noexcept { return preparedBlock_; }
  // The longest block Process can be handed: the prepared host block times
  // the prepared up-sampling factor. Effects are prepared for it.
  int32_t GetMaximumProcessBlock() const noexcept { return preparedBlock_ * preparedFactor_; }
  // The latency the host is told, in host samples: the plug-in's own
  // latency divided by the factor, plus the up-sampling filters'.
  int32_t GetTotalLatency();
  // The tail the host is told: negative (endless) as it is; otherwise
  // divided by the factor, plus 16384 while up-sampling.
  int32_t GetTotalTailSize();

  // --- output gain analysis -------------------------------------------------

  // GUI thread: measures for about four seconds while audio flows and hands
  // the gain found to ApplyOutputGainCorrection; when no audio was measured
  // it applies nothing. A cancel in the progress window throws out of it,
  // with the analysis switched back off.
  void ComputeOptimalOutputGain();
  // The window of ComputeOptimalOutputGain (not owned; null: none).
  OutputGainProgress* outputGainProgress = nullptr;
  MAutoGainControl& GetOutputGainAnalyser() noexcept { return outputGainAnalyser; }
  MUpsampler* GetUpsampler(int32_t slot) const noexcept {
    return slot >= 0 && slot < kChannelSlots ? upsamplers_[slot].get() : nullptr;
  }

  // --- editor (GUI thread) --------------------------------------------------

  // Null while there is none; any thread may ask whether there is one.
  MPluginEditorView* GetEditor() const noexcept { return editor_.load(std::memory_order_acquire); }
  // Any thread: whether the caller is the GUI thread, the one the editor's
  // controls belong to, while there is an editor.
  bool IsEditorThread() const noexcept { return editor_.load(std::memory_order_acquire) != nullptr && IsGuiThread(); }
  // Fits a new or rebuilt editor for the host's window: attached, never
  // moving, saving its state or closing on Escape, the stored default size
  // at least the minimal size.
  void PrepareEditor();
  // Builds the contents anew (or creates the editor when there is none).
  bool RecreateEditor();
  void DestroyEditor();

  // --- configuration files (any thread; no lock, each call reads anew) ------

  MString GetPluginConfigurationPath();
  MString GetGlobalConfigurationPath();
  // A missing or unreadable file gives an empty root "Configuration".
  void LoadPluginConfiguration(MXMLItem& document);
  void LoadGlobalConfiguration(MXMLItem& document);
  // Writes the whole file anew (through a temporary file); a file there
  // that does not parse is kept under another name first. Throws on
  // failure, leaving the old file as it was.
  void SavePluginConfiguration(MXMLItem& document);
  void SaveGlobalConfiguration(MXMLItem& document);

  bool GetSurroundEnabled();
  void SetSurroundEnabled(bool enabled);
  bool GetConfirmationEnabled();
  void SetConfirmationEnabled(bool enabled);
  void LoadTabletMode();
  void SaveTabletMode();
  // (0, 0) when none is stored; limited to the primary work area while a
  // window system exists.
  MVector2DT<int32_t> GetDefaultSize();
  void SetDefaultSize(const MVector2DT<int32_t>& size);
  void SetCurrentSizeAsDefault();
  void ResetDefaultSize();
  int32_t GetEditorMode();
  // Stores the mode for new editors; an adapter also takes it for the
  // editor it rebuilds next.
  virtual void SetEditorMode(int32_t mode);
  // True once saved. A failed save throws its MException (the file is left
  // alone); any other failure is reported and answers false.
  bool SetDefaultSettingsToCurrent();
  // False when none are stored or they cannot be read.
  bool LoadDefaultSettings();
  MString GetNameWithoutSpaces() const;

  // --- fields the layers and host adapters set ------------------------------

  MString pluginName;  // shown to the user; part of configuration keys
  MString makerName = "Quorvane";
  // The "preset" elements of the built-in default presets document.
  MList<MXMLItem*, 2> defaultPresets;
  // One name per channel slot ("In L", "Sidechain L", "Out L", ...); the
  // lengths are the maximum channel counts.
  MStringList inputChannelNames;
  MStringList outputChannelNames;
  int32_t channelsPerBus = 2;
  int32_t channelSlotsPerBus = 8;
  bool receivesMIDI = false;
  bool sendsMIDI = false;
  bool followsHostTime = true;
  int32_t upsamplingFactor = 1;
  // Written by the settings window while a host thread may prepare
  // processing.
  MRelaxedAtomic<bool> highQualityUpsampling = true;
  // The loudness matching of the output to the input (the product's
  // "AGC"); InitProcessing starts or stops it.
  bool outputGainAnalysis = false;
  MAudioPluginAdapter* hostAdapter = nullptr;  // not owned
  bool playing = false;
  // Written by the audio thread (a VST 3 bypass change comes with a block)
  // and read by the host's controller thread.
  MRelaxedAtomic<bool> bypassed = false;
  double hostSampleRate = 44100.0;
  bool editorAttached = false;
  bool editorOpened = false;
  MVector2DT<int32_t> minimumEditorSize;
  // The size this instance's editor was last measured or answered at, and
  // the layout key it was for; editorSizeAnswered: the host was told it
  // while no editor stood, so the next open tells it of any other size.
  MVector2DT<int32_t> keptEditorSize;
  MString keptEditorKey;
  bool editorSizeAnswered = false;
  // While an editor is built only to be measured: no update thread starts.
  bool measuringEditor = false;
  MString hostInterfaceName;
  int32_t requestedChannelMode = 0;  // 0 to 7
  bool requestedSurroundChannels[8] = {true, true, true, true, true, true, true, true};
  // See SetBlockSize.
  int32_t announcedBlockSize = 0;
  int32_t maximumSubBlock = 2147483647;
  int32_t interpolationSubBlock = 256;
  // The answer of GetEditorMode when the configuration holds none.
  int32_t defaultEditorMode = Sliders;
  // Written by the GUI thread (a reset) and read by the audio thread.
  MRelaxedAtomic<bool> restartInterpolation = true;
  // Set by a settings load around its InitProcessing: an up-sampler whose
  // factor, quality and rate stay keeps the audio it holds, which plays on
  // instead of a gap as long as its latency.
  bool keepUpsamplerHistory = false;
  bool sortBlocksByOrder = true;

  // The plug-in's locks, taken in this order (MLockOrder.h): plug-in,
  // editor, processing.
  MLock pluginLock;
  MLock editorLock;
  MLock processingLock;
  // Audio thread: a wrapper that hands ProcessAudio the same two arrays on
  // every call numbers their entries, a new number whenever it rewrites
  // one; a block then knows its tables by the number instead of comparing
  // them entry by entry. 0: not numbered.
  uint64_t hostTablesVersion = 0;
  // True while the audio thread is inside its block under the try of
  // processingLock; a hosted effect's lockHeldRef points here.
  MRelaxedAtomic<bool> processingHeld = false;

 protected:
  // --- processing state, written by InitProcessing and block processing ----

  int32_t activeChannelCount = -1;  // the larger host count; -1 until set
  int32_t hostInputCount = -1;
  int32_t hostOutputCount = -1;
  int32_t activeChannelMode = 0;
  int32_t inputLimit = 0;
  int32_t outputLimit = 0;
  bool activeSurroundChannels[8] = {};
  int32_t activeSurroundCount = 0;
  // The answers of slots 32, 33, 30 and 31, cached by InitProcessing.
  int32_t cachedInputChannelCount = 0;
  int32_t cachedProcessChannelCount = 0;
  int32_t cachedOutputChannelCount = 0;
  int32_t cachedMaxOutputChannelCount = 0;
  int32_t reportedLatency = 0;

  int32_t dryDelayLength = 0;
  MArrayQueue<float> dryDelayQueues[kChannelSlots];
  int32_t channelModeDelayLength = 0;
  // The active mode's table rewriting with its dry-channel and surround
  // delay queues.
  MChannelModes channelModes;
  int32_t analyserLatency = 0;
  bool analyserActive = false;
  MAutoGainControl outputGainAnalyser;

  SampleBuffer processingBuffers[kChannelSlots];
  // What a block reads instead of the host's inputs: copies with the
  // denormal offset added, sized for the prepared block by InitProcessing.
  SampleBuffer inputCopies_[kChannelSlots];
  float* inputCopyTable_[kChannelSlots] = {};
  float* processingTable_[kChannelSlots] = {};
  float* internalOutputTable[kChannelSlots] = {};
  SampleBuffer silenceBuffer;
  SampleBuffer discardBuffer;
  // Per bus: where a mono input is copied for the second channel, so that
  // the silence buffer stays silent.
  SampleBuffer monoCopyBuffers[kMaxBuses];

  MList<InterpolationRecord, 2> interpolationRecords;
  MList<int32_t, 2> interpolatedParameters;
  // The interpolated parameters that ramp in the current block, in the
  // order of interpolatedParameters: the steps between sub-blocks visit
  // only these (every shape setting is interpolated, few move at once).
  // Sized with interpolatedParameters, so the audio thread never grows it.
  std::vector<int32_t> rampingParameters_;
  int32_t rampingCount_ = 0;
  // The readers whose parameters ramp in the current block (a bit each), and
  // whether a ramping parameter has no reader of its own.
  uint32_t rampReaders_ = 0;
  bool rampWholeBlock_ = false;
  using InterpolationGroup = MAudioPluginInterpolationGroup;
  std::vector<InterpolationGroup> interpolationGroups_;

  // --- block processing, audio thread ----------------------------------------

  // One block at the internal rate: the channel mode around it, cut into
  // sub-blocks while parameters ramp, the musical position kept per
  // sub-block.
  void ProcessInternal(float** inputs, float** outputs, int32_t samples);
  // ProcessInternal's rarer steps: a block in sub-blocks, the channel modes' completion.
  void ProcessSubBlocks(float** inputs, float** outputs, int32_t samples, int32_t sub, bool ramping);
  void CompleteChannelModes(float** inputs, float** outputs, int32_t samples);
  // Parameter ramps across a block: true when parameters ramp over these n
  // samples; after each sub-block but the last; after the last. None lets
  // an exception out.
  bool InterpolationPrepare(int32_t samples) {
    // The counts before the values: a write seen in a count is seen in the
    // values read after it.
    const uint32_t all = parameterWrites_.load(std::memory_order_acquire);
    const uint32_t plain = blockWrites_.load(std::memory_order_acquire);
    const uint32_t shared = sharedWrites_.load(std::memory_order_acquire);
    // Nothing written since every value was found where its ramp had left
    // it: reading them all again would find the same. Inline, as most
    // blocks end here.
    if (!restartInterpolation && interpolationSettled_ && all == seenWrites_ && plain == seenBlockWrites_ &&
        shared == seenSharedWrites_)
      return false;
    return InterpolationRead(samples, all, plain, shared);
  }
  bool InterpolationRead(int32_t samples, uint32_t all, uint32_t plain, uint32_t shared);
  void InterpolationProcess(int32_t samples);
  void InterpolationFinish();
  // Around the ramp's steps: what each ramping parameter reads back after
  // them; a parameter that reads otherwise at the next step
  // (AutomationAdapter::StepRamp) was written by someone else meanwhile, so
  // its ramp ends there (StopRamp) and that value stands.
  void ReadRampedValues();
  void StopRamp(InterpolationRecord& r, AutomationAdapter& block);
  // After a write inside the process call (a modulator's, a multiparameter's):
  // the ramp of that parameter goes on over it, as the block's own writes do.
  void KeepRampOver(int32_t index);
  // The record of the k-th ramping parameter, or null; the block a record
  // ramps in, or null where it ramps no more.
  InterpolationRecord* RampingRecord(int32_t k) noexcept;
  AutomationAdapter* RampBlock(const InterpolationRecord& r) const noexcept;
  // Inside ProcessReaderRamps: whether the reader's parameters ramp in this
  // block, and their step after `samples` more of the reader's sub-blocks.
  bool ReaderRamps(int32_t reader) const noexcept {
    return reader >= 0 && reader < kMaxRampReaders && (rampReaders_ >> reader & 1u) != 0;
  }
  void StepReaderRamps(int32_t reader, int32_t samples);
  // What the ramp's writes change: every ramping reader, and everything
  // when a ramping parameter has none.
  void UpdateRampedReaders();

 private:
  friend class AutomationUpdateRequestThread;
  friend class MPluginEditorServices;

  // The base Store's refresh of the editor after a load, delivered on the
  // GUI thread: a load may come on any thread, inside the host's state call.
  // One request is queued at a time.
  // A hand-off to the GUI thread (docs/threads.md).
  class EditorRefresh {
   public:
    explicit EditorRefresh(MAudioPlugin& owner);
    // Any thread; nothing without a GUI to deliver it.
    void Request();

   private:
    static void OnDelivered(void* refresh, uintptr_t);

    MAudioPlugin& owner_;
    MGuiHandoff handoff_{&OnDelivered, this};
  };

  // Block processing in stages (MAudioPluginProcessing.cpp).
  // One piece of at most the prepared block, `offset` samples into the
  // host's buffers.
  void ProcessBlock(float** inputs, float** outputs, int32_t offset, int32_t samples, bool replacing);
  // A block longer than prepared, in prepared pieces; out of line, so that
  // the common one-piece block keeps few registers.
  void ProcessPieces(float** inputs, float** outputs, int32_t samples, int32_t piece, bool replacing);
  // ProcessBlock's steps; those every block passes inline, so that it pays
  // no calls for them. The block tables from the last repair, which the
  // host's still fit, or from a new repair of the host's; each returns the
  // first input before a copy replaces it.
  inline float* ReuseRepairedTables(int32_t present, int32_t samples) noexcept;
  float* RepairTables(float** hostInputs, float** hostOutputs, int32_t offset, int32_t samples, int32_t inputBuses,
                      int32_t outputBuses);
  // The effect's output added to the host's.
  void ProcessAccumulatingBlock(float** inputs, float** outputs, int32_t samples, int32_t outputBuses,
                                int32_t channels);
  // In place: whatever the effect reads is copied before it writes.
  inline void CopyInputsInPlace(float** inputs, int32_t samples, int32_t buses, int32_t present) noexcept;
  void ProcessBypassBlock(float** inputs, float** outputs, int32_t samples, bool replacing, int32_t inputBuses,
                          int32_t outputBuses, int32_t channels);
  // False (nothing done) when a slot in use has no prepared up-sampler.
  bool ProcessUpsampledBlock(float** inputs, float** outputs, int32_t samples, bool replacing, int32_t buses,
                             int32_t outputBuses, int32_t channels);
  // Set-up only: the slot's up-sampler (created when missing) with the
  // plug-in's factor, quality and host rate; a changed one is redesigned.
  MUpsampler& ConfigureUpsampler(int32_t slot);
  // InitProcessing's steps, in its order: the requested channel mode made
  // the active one, the channel counts blocks read, the up-samplers, the
  // delays that keep the channel modes' and the dry paths in time, the
  // block buffers.
  void ActivateChannelMode();
  void CacheChannelCounts();
  void PrepareUpsamplers(int32_t factor, int32_t buses, int32_t channels, int32_t block);
  void PrepareLatencyDelays(int32_t inputBuses, int32_t outputBuses, int32_t channels);
  void PrepareBlockBuffers(int32_t block, int32_t inputBuses, int32_t buses, int32_t channels);
  void SilenceOutputs(float** outputs, int32_t samples);

  // One per channel slot, created once and kept.
  std::unique_ptr<MUpsampler> upsamplers_[kChannelSlots];
  // What InitProcessing prepared: the host block (0: not yet) and the
  // factor the up-samplers are designed for. The audio thread works with
  // these, never with the fields a configuration change writes first.
  int32_t preparedBlock_ = 0;
  int32_t preparedFactor_ = 1;
  // The output channels a silent block clears (the cached maximum output
  // count), readable without the locks.
  std::atomic<int32_t> silenceChannels_{2};
  // The parameters of the open edit gestures (GUI thread only).
  static constexpr int32_t kMaxEditGestures = 16;
  int32_t editGestures_[kMaxEditGestures] = {};
  int32_t editGestureCount_ = 0;
  // Filter latency of slot 0's up-sampler in host samples, for the host
  // thread's latency queries.
  std::atomic<int32_t> upsamplingLatency_{0};
  // The tables a block works on: copies of the host's, repaired and padded
  // with silence up to the larger bus count.
  float* blockInputs_[kChannelSlots] = {};
  float* blockOutputs_[kChannelSlots] = {};
  // The buses the last block's tables were filled for; past them the
  // tables are still empty.
  int32_t blockBuses_ = 0;
  // The bus counts the block in progress read once for all its stages.
  int32_t blockInputBuses_ = 0;
  int32_t blockOutputBuses_ = 0;
  // The channel counts of block processing, clamped to a bus's slots where
  // the counts they come from are cached (InitProcessing).
  int32_t blockInChannels_ = 0;
  int32_t blockChannels_ = 0;
  // The repaired tables of the last block and what they were made from.
  using RepairedTables = MAudioPluginRepairedTables;
  RepairedTables repaired_;
  // Whether the host's tables are those the last repair was made from.
  // Inline: every block asks, and mostly the arrays' number answers.
  // The width follows from the bus width and the channel counts, which only
  // change in InitProcessing, which drops the repair.
  bool RepairedTablesFit(float** hostInputs, float** hostOutputs, int32_t offset, int32_t inputBuses,
                         int32_t outputBuses, int32_t samples) const noexcept {
    const RepairedTables& r = repaired_;
    if (!r.valid || r.offset != offset || r.inputBuses != inputBuses || r.outputBuses != outputBuses ||
        samples > r.room || r.hadInputs != (hostInputs != nullptr) || r.hostInputCount != hostInputCount ||
        r.hostOutputCount != hostOutputCount || r.channelsPerBus != channelsPerBus)
      return false;
    // The same arrays under the same number hold the same entries.
    if (hostTablesVersion != 0 && r.version == hostTablesVersion && r.inputTable == hostInputs &&
        r.outputTable == hostOutputs)
      return true;
    return RepairedPointersFit(hostInputs, hostOutputs, inputBuses, outputBuses, r.width);
  }
  bool RepairedPointersFit(float** hostInputs, float** hostOutputs, int32_t inputBuses, int32_t outputBuses,
                           int32_t width) const noexcept;
  // After a repair of the tables: what it was made from and what it made.
  void RecordRepairedTables(float** hostInputs, float** hostOutputs, int32_t offset, int32_t inputBuses,
                            int32_t outputBuses, int32_t width, int32_t buses, int32_t samples) noexcept;
  float* subInputs_[kChannelSlots] = {};
  float* subOutputs_[kChannelSlots] = {};

  void LoadDefaultPresets();
  // The configuration documents: load at each use, save after each change.
  void LoadConfiguration(const MString& path, MXMLItem& document);
  void SaveConfiguration(const MString& path, MXMLItem& document);
  MString GetDefaultSizeKey() const;
  MString GetNormalisedName(const MString& name) const;
  void BuildExactNameTable();
  void BuildTolerantNameTable();
  // Empties the pending updates and cancels queued deliveries.
  void DropPendingUpdates();
  // Room in the ring for every registered block. Replacing the ring runs
  // while the blocks are renumbered, not while audio runs.
  void ReservePendingUpdates();
  // Under the update lock: the next pending block (its flag cleared), or
  // null when none is left; after the ring, the flagged blocks it missed.
  AutomationAdapter* TakePendingUpdate();

  std::atomic<MPluginEditorView*> editor_{nullptr};  // owned
  MXMLItem defaultPresetsDocument_{MString()};

  int32_t totalParameterCount_ = 0;
  int32_t hostParameterCount_ = 0;
  MList<AutomationAdapter*, 2> automationAdapters_;
  std::atomic<uint32_t> layoutVersion_{0};
  // GetParameterValueGrids' answer and the layout it was read for.
  std::vector<int32_t> valueGrids_;
  uint32_t valueGridsLayout_ = ~0u;

  // Editor update requests: a block is queued once until its delivery (its
  // own flag says so), so a ring with room for every block never fills.
  // Requests never lock; the update lock (MLockLevel::Update, taken alone)
  // lets one thread at a time empty or replace the ring.
  MLock updateLock_;
  // The current ring is the last made; a replaced one stays, as a request racing
  // the replacement may still land in it (the overflow flag sends the next
  // delivery looking for it).
  std::unique_ptr<MEventRing<AutomationAdapter*>> firstUpdateRing_ =
      std::make_unique<MEventRing<AutomationAdapter*>>(kMinimumUpdateRing);
  std::vector<std::unique_ptr<MEventRing<AutomationAdapter*>>> updateRings_;  // the larger ones, in order
  std::atomic<MEventRing<AutomationAdapter*>*> updateRing_{firstUpdateRing_.get()};
  // Set when a request found the ring full: the next delivery looks at the
  // flag of every registered block.
  std::atomic<bool> updateOverflow_{false};
  std::atomic<int32_t> pendingCount_{0};  // blocks whose flag is set
  std::atomic<bool> deferredWorkEnabled_{false};
  // NoteParameterWrite's and NoteBlockWrite's counts, and their values at
  // the last look at the ramped parameters that ended as it should.
  std::atomic<uint32_t> parameterWrites_{0};
  std::atomic<uint32_t> blockWrites_{0};
  std::atomic<uint32_t> sharedWrites_{0};
  std::atomic<bool> deferredWrites_{false};  // NoteDeferredWrite's, until ApplyDeferredWrites
  void ApplyLeftWrites();
  std::atomic<uint32_t> loadFailures_{0};
  uint32_t seenWrites_ = 0;
  uint32_t seenBlockWrites_ = 0;
  uint32_t seenSharedWrites_ = 0;
  bool interpolationSettled_ = false;
  bool rampWriting_ = false;  // audio thread: the ramp writes its steps (NoteBlockWrite)
  AutomationUpdateRequestThread updateThread_;
  EditorRefresh editorRefresh_{*this};

  bool exactNamesBuilt_ = false;
  MParameterNameTable exactNames_;
  bool tolerantNamesBuilt_ = false;
  MParameterNameTable tolerantNames_;
};

// The process-wide tablet-mode flag of the window layer: while it is not
// 0, controls never move the mouse cursor themselves. Off at start.
int8_t GetTabletMode() noexcept;
void SetTabletMode(int8_t mode) noexcept;
