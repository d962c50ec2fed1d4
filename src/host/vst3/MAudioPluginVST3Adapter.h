#pragma once
// The VST 3 face of one plug-in instance: one object that is the audio
// component, the audio processor, the edit controller (with its second
// version and unit info), the MIDI mapping and the connection point, with
// one reference count. It owns the plug-in object and turns the host's
// calls into calls of MAudioPlugin; what the plug-in sends back goes to the
// host through the component handler (controller side) or the process
// call's output lists (processing side). Its views (MEditor) put the
// plug-in's editor window into the host's window.
//
// Threads, as marked on each group below: the host's main / GUI thread for
// set-up, controller calls and state; the audio thread for process. The
// last release deletes the object.

#include "host/MHostEditQueue.h"
#include "host/MHostInstance.h"
#include "host/MHostMIDI.h"
#include "host/MHostParameterTable.h"
#include "host/MHostParameterValues.h"
#include "host/MHostTransport.h"
#include "host/MHostValueTable.h"
#include "platform/vst3/vst3_abi.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MAudioPluginAdapter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MAudioPluginVST3Adapter final : public vellisant::platform::vst3::IComponent,
                                      public vellisant::platform::vst3::IAudioProcessor,
                                      public vellisant::platform::vst3::IEditController,
                                      public vellisant::platform::vst3::IEditController2,
                                      public vellisant::platform::vst3::IUnitInfo,
                                      public vellisant::platform::vst3::IMidiMapping,
                                      public vellisant::platform::vst3::IConnectionPoint,
                                      public MAudioPluginAdapter,
                                      private MHostEditSink {
 public:
  class MEditor;

  using int16 = vellisant::platform::vst3::int16;
  using int32 = vellisant::platform::vst3::int32;
  using uint32 = vellisant::platform::vst3::uint32;
  using tresult = vellisant::platform::vst3::tresult;
  using TBool = vellisant::platform::vst3::TBool;
  using TUID = vellisant::platform::vst3::TUID;
  using FIDString = vellisant::platform::vst3::FIDString;
  using ParamID = vellisant::platform::vst3::ParamID;
  using ParamValue = vellisant::platform::vst3::ParamValue;
  using SpeakerArrangement = vellisant::platform::vst3::SpeakerArrangement;
  using String128 = vellisant::platform::vst3::String128;
  using TChar = vellisant::platform::vst3::TChar;
  using FUnknown = vellisant::platform::vst3::FUnknown;
  using IBStream = vellisant::platform::vst3::IBStream;

  static constexpr ParamID kBypassID = 32767;
  static constexpr ParamID kFirstControllerID = 10000;
  static constexpr int32 kControllerCount = 130;  // 128 controllers, aftertouch, pitch bend
  // Notes the plug-in may send between two blocks; more are dropped.
  static constexpr uint32_t kOutgoingEventCapacity = 2048;

  // Host thread. Takes the plug-in (already initialised) and counts the
  // instance; the reference count starts at 1. Throws when the plug-in is
  // null.
  explicit MAudioPluginVST3Adapter(std::unique_ptr<MAudioPlugin> plugin);
  MAudioPluginVST3Adapter(const MAudioPluginVST3Adapter&) = delete;
  MAudioPluginVST3Adapter& operator=(const MAudioPluginVST3Adapter&) = delete;

  MAudioPlugin& GetPlugin() noexcept { return *plugin_; }
  uint32 GetReferenceCount() const noexcept { return references_.load(std::memory_order_acquire); }

  // --- FUnknown (any thread) -------------------------------------------------
  tresult queryInterface(const TUID iid, void** obj) override;
  uint32 addRef() override;
  uint32 release() override;

  // --- IPluginBase, both routes (host thread) -------------------------------
  tresult initialize(FUnknown* context) override;
  tresult terminate() override;

  // --- IComponent (host thread) ----------------------------------------------
  tresult getControllerClassId(TUID classId) override;
  tresult setIoMode(vellisant::platform::vst3::IoMode mode) override;
  int32 getBusCount(vellisant::platform::vst3::MediaType type, vellisant::platform::vst3::BusDirection dir) override;
  tresult getBusInfo(vellisant::platform::vst3::MediaType type, vellisant::platform::vst3::BusDirection dir,
                     int32 index, vellisant::platform::vst3::BusInfo& bus) override;
  tresult getRoutingInfo(vellisant::platform::vst3::RoutingInfo& inInfo,
                         vellisant::platform::vst3::RoutingInfo& outInfo) override;
  tresult activateBus(vellisant::platform::vst3::MediaType type, vellisant::platform::vst3::BusDirection dir,
                      int32 index, TBool state) override;
  tresult setActive(TBool state) override;
  // The state document; an error code when it cannot be saved or loaded
  // (the plug-in then keeps its settings). The controller's state is the
  // same document.
  tresult setState(IBStream* state) override;
  tresult getState(IBStream* state) override;

  // --- IAudioProcessor ---------------------------------------------------------
  // Host thread.
  tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                             int32 numOuts) override;
  tresult getBusArrangement(vellisant::platform::vst3::BusDirection dir, int32 index, SpeakerArrangement& arr) override;
  tresult canProcessSampleSize(int32 symbolicSampleSize) override;
  uint32 getLatencySamples() override;
  tresult setupProcessing(vellisant::platform::vst3::ProcessSetup& setup) override;
  tresult setProcessing(TBool state) override;
  // Audio thread: no allocation, no waiting, no host call but the lists of
  // the process data.
  tresult process(vellisant::platform::vst3::ProcessData& data) override;
  // Host thread.
  uint32 getTailSamples() override;

  // --- IEditController (host thread) -------------------------------------------
  tresult setComponentState(IBStream* state) override;
  int32 getParameterCount() override;
  tresult getParameterInfo(int32 paramIndex, vellisant::platform::vst3::ParameterInfo& info) override;
  tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) override;
  tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) override;
  ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
  ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override;
  ParamValue getParamNormalized(ParamID id) override;
  tresult setParamNormalized(ParamID id, ParamValue value) override;
  tresult setComponentHandler(vellisant::platform::vst3::IComponentHandler* handler) override;
  vellisant::platform::vst3::IPlugView* createView(FIDString name) override;

  // --- IEditController2 ----------------------------------------------------------
  tresult setKnobMode(vellisant::platform::vst3::KnobMode mode) override;
  tresult openHelp(TBool onlyCheck) override;
  tresult openAboutBox(TBool onlyCheck) override;

  // --- IUnitInfo: one root unit, no program lists ---------------------------------
  int32 getUnitCount() override;
  tresult getUnitInfo(int32 unitIndex, vellisant::platform::vst3::UnitInfo& info) override;
  int32 getProgramListCount() override;
  tresult getProgramListInfo(int32 listIndex, vellisant::platform::vst3::ProgramListInfo& info) override;
  tresult getProgramName(vellisant::platform::vst3::ProgramListID listId, int32 programIndex, String128 name) override;
  tresult getProgramInfo(vellisant::platform::vst3::ProgramListID listId, int32 programIndex,
                         const vellisant::platform::vst3::char8* attributeId, String128 attributeValue) override;
  tresult hasProgramPitchNames(vellisant::platform::vst3::ProgramListID listId, int32 programIndex) override;
  tresult getProgramPitchName(vellisant::platform::vst3::ProgramListID listId, int32 programIndex, int16 midiPitch,
                              String128 name) override;
  vellisant::platform::vst3::UnitID getSelectedUnit() override;
  tresult selectUnit(vellisant::platform::vst3::UnitID unitId) override;
  tresult getUnitByBus(vellisant::platform::vst3::MediaType type, vellisant::platform::vst3::BusDirection dir,
                       int32 busIndex, int32 channel, vellisant::platform::vst3::UnitID& unitId) override;
  tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) override;

  // --- IMidiMapping ----------------------------------------------------------------
  tresult getMidiControllerAssignment(int32 busIndex, int16 channel,
                                      vellisant::platform::vst3::CtrlNumber midiControllerNumber, ParamID& id) override;

  // --- IConnectionPoint ----------------------------------------------------------------
  tresult connect(vellisant::platform::vst3::IConnectionPoint* other) override;
  tresult disconnect(vellisant::platform::vst3::IConnectionPoint* other) override;
  tresult notify(vellisant::platform::vst3::IMessage* message) override;

  // --- MAudioPluginAdapter ---------------------------------------------------------
  // Inside process (the audio thread): kept for the block's output
  // parameter changes. Elsewhere (controller side), through the component
  // handler by the rules of MHostEditQueue (kSendAtOnce, gestures
  // tracked): a step of the open gesture of the parameter (BeginEdit), else
  // one edit gesture of its own.
  void SendAutomation(int32_t index, double value01) override;
  // GUI thread: the component handler's beginEdit and endEdit.
  void BeginEdit(int32_t index) override;
  void EndEdit(int32_t index) override;
  // GUI thread: beginEdit and performEdit now, endEdit once a process call
  // has run since (MHostEditQueue::Change).
  void SendChange(int32_t index, double value01) override;
  void EndProcessedChanges(bool all) override;
  void SendBypassAutomation(bool on) override;
  // Any thread; never blocks or allocates. Notes only, to the host after the
  // next block that has an output event list.
  void GenerateMIDIEvent(int32_t sampleOffset, const uint8_t (&midiBytes)[4]) override;
  // Host thread; outside setActive.
  void ReportLatency() override;
  // GUI thread: asks the host's plug frame to size the view; the host's
  // answer. True at once while the host is inside such a request (its
  // onSize comes from the request itself); false without an editor, a
  // view or a plug frame.
  bool ChangeEditorSize(const MVector2DT<int32_t>& size) override;

  uint64_t GetDroppedEventCount() const noexcept { return midi_.GetDroppedCount(); }
  // The last view createView made, while it lives.
  MEditor* GetEditorView() const noexcept { return editorView_; }

 private:
  struct Bus {
    std::u16string name;
    int32 busType = 0;
    uint32 flags = 0;
    int32 channels = 0;
    SpeakerArrangement arrangement = 0;
    bool active = false;
  };

  // Deleted only by the last release.
  ~MAudioPluginVST3Adapter();

  void CreateBuses();
  void RegisterParameters();
  std::vector<Bus>* BusList(int32 type, int32 dir);
  // The parameter's place in the registered list, -1 when it has none.
  int32 IndexOf(ParamID id) const;
  ParamID IDAt(int32 index) const;

  // MHostEditSink: the component handler's beginEdit, performEdit or
  // endEdit; nothing without a handler.
  void SendEdit(const MHostEdit& edit) override;
  // A registered parameter's value: inside process to the block's output
  // changes, else to the queue when there is a handler.
  void SendValue(int32 index, double value01);

  // Audio thread.
  void ApplyParameterChanges(vellisant::platform::vst3::IParameterChanges* changes);
  void ApplyParameterChange(ParamID id, ParamValue value);
  void KeepPending(ParamID id, ParamValue value);
  void ReadTransport(const vellisant::platform::vst3::ProcessContext& context);
  void DeliverEvents(vellisant::platform::vst3::IEventList& events);
  // The plug-in's work for the next block, when the host renders offline.
  void ServiceOfflineWork(const vellisant::platform::vst3::ProcessData& data);
  void ProcessBuses(vellisant::platform::vst3::ProcessData& data);
  void FlushOutgoing(vellisant::platform::vst3::ProcessData& data);

  // First, so that it is lowered last, after the plug-in is gone.
  MHostInstanceToken instance_;
  std::unique_ptr<MAudioPlugin> plugin_;
  std::atomic<uint32> references_{1};

  bool initialized_ = false;
  FUnknown* hostContext_ = nullptr;                              // referenced between initialize and terminate
  vellisant::platform::vst3::IConnectionPoint* peer_ = nullptr;  // not referenced
  SpeakerArrangement inputArrangement_ = 3;
  SpeakerArrangement outputArrangement_ = 3;
  MHostTransport transport_;
  // The edits to the component handler. Its send scope is the echo guard:
  // a handler may answer from another thread while performEdit runs, so
  // the host's writes check IsSending.
  static MHostEditQueue::Options EditOptions();
  MHostEditQueue edits_{*this, EditOptions()};
  vellisant::platform::vst3::IComponentHandler* handler_ = nullptr;  // not referenced
  bool activating_ = false;
  int32 knobMode_ = 0;
  vellisant::platform::vst3::ProcessSetup setup_{};

  // The views' state: the last view made (cleared by its destructor), the
  // host's plug frame of setFrame (not referenced) and the flag set while
  // the host answers a resize request.
  MEditor* editorView_ = nullptr;
  vellisant::platform::vst3::IPlugFrame* plugFrame_ = nullptr;
  bool resizing_ = false;

  std::vector<Bus> audioInputs_;
  std::vector<Bus> audioOutputs_;
  std::vector<Bus> eventInputs_;
  std::vector<Bus> eventOutputs_;

  // The registered parameters: the plug-in's (from table_), Bypass, the
  // controllers.
  MHostParameterTable table_;
  int32 pluginParameterCount_ = 0;
  std::vector<vellisant::platform::vst3::ParameterInfo> parameters_;
  // The MIDI controllers' values set through setParamNormalized, by index
  // (the plug-in's own parameters and Bypass are the plug-in's values).
  std::vector<ParamValue> controllerValues_;
  // The plug-in's values at the first initialize: the defaults hosts see,
  // and what states list the host parameters' values against.
  MHostParameterValues hostValues_;

  // Audio thread only, sized by initialize: the latest value per parameter
  // that met a busy lock (applied at the next block), and the values the
  // processing side sent (handed out with the block's output changes).
  MHostValueTable pending_;
  MHostValueTable outgoingValues_;

  // The notes the plug-in sends, and what FlushOutgoing takes of them.
  MHostMIDI midi_{kOutgoingEventCapacity};
  std::unique_ptr<MHostMIDIMessage[]> outgoingMessages_;
};

// The count of live VST 3 adapters.
MHostInstanceCount& GetVST3InstanceCount() noexcept;

// Host thread: starts the framework when needed and makes one adapter
// around a new plug-in object, answered as its IAudioProcessor; null when
// no plug-in object can be made. The context is not used.
vellisant::platform::vst3::FUnknown* CreateVST3Instance(void* context);
