#pragma once
// The VST 2.4 face of one plug-in instance: owns the plug-in object, fills
// the effect record the host holds, turns the host's dispatcher opcodes and
// processing calls into calls of MAudioPlugin, and carries what the plug-in
// sends back (automation, MIDI, latency) to the host. The editor opcodes
// go to the adapter's editor object (MEditor), which puts the plug-in's
// editor window into the host's window.
//
// Threads, as marked on each group below: the host's main / GUI thread for
// set-up, texts, parameters and state; the audio thread for processing and
// incoming MIDI. The host deletes the adapter with effClose.

#include "host/MHostEditQueue.h"
#include "host/MHostInstance.h"
#include "host/MHostMIDI.h"
#include "host/MHostParameterTable.h"
#include "host/MHostParameterValues.h"
#include "host/MHostTransport.h"
#include "platform/vst2/vst2_abi.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MAudioPluginAdapter.h"

#include <cstdint>
#include <memory>

class MSharedBuffer;

namespace Vst2 {

class MAudioPluginVSTAdapter final : public MAudioPluginAdapter, private MHostEditSink {
 public:
  // The editor object the host's editor opcodes reach. It draws nothing:
  // the plug-in makes its editor window, which this places into the host's
  // window (its X11 window id), sizes, pumps and hands the host's keys.
  // Lives as long as the adapter; the editor window is the plug-in's and
  // stays across close and open.
  //
  // Threads: the host's GUI thread.
  class MEditor {
   public:
    explicit MEditor(MAudioPluginVSTAdapter& adapter) noexcept : adapter_(&adapter) {}
    MEditor(const MEditor&) = delete;
    MEditor& operator=(const MEditor&) = delete;

    vellisant::platform::vst2::AEffect* getEffect() noexcept { return effect_; }
    // Makes and prepares the editor when it is not prepared; *rect then
    // points at this editor's rectangle with the editor's size (a side of
    // 4 pixels or less as 0), which stays until its next getRect. False
    // when there is no editor.
    bool getRect(vellisant::platform::vst2::ERect** rect);
    // parent: the host's window. Makes and prepares the editor when there
    // is none, puts it into parent and shows it; false when there is no
    // prepared editor.
    bool open(void* parent);
    // Hides the editor and takes it out of the host's window; the window
    // and the stored system window stay for the next open.
    void close();
    bool isOpen() { return systemWindow_ != nullptr; }
    // The plug-in's ProcessUpdate, then what waits for the window system
    // (inside a host it has no loop of its own) and the queued events.
    void idle();
    bool onKeyDown(vellisant::platform::vst2::VstKeyCode& key);
    bool onKeyUp(vellisant::platform::vst2::VstKeyCode& key);
    bool onWheel(float) { return false; }
    bool setKnobMode(std::int32_t) { return false; }
    void update() {}

    void* GetSystemWindow() const noexcept { return systemWindow_; }

   private:
    vellisant::platform::vst2::AEffect* effect_ = nullptr;  // not used
    void* systemWindow_ = nullptr;
    MAudioPluginVSTAdapter* adapter_;  // not owned
    // Each instance its own: a host may keep one instance's pointer while
    // it asks another.
    vellisant::platform::vst2::ERect rect_{};
  };

  // The texts' room in the host's buffers, terminating zero included.
  static constexpr int32_t kParameterTextField = 25;  // 24 characters
  // Events the plug-in may send per block; more are dropped.
  static constexpr uint32_t kOutgoingMIDICapacity = 2048;

  // Host thread. Takes the plug-in (already initialised) and counts the
  // instance; throws when the adapter cannot be made, the plug-in deleted
  // and the instance not counted then.
  MAudioPluginVSTAdapter(vellisant::platform::vst2::HostCallback audioMaster, std::unique_ptr<MAudioPlugin> plugin);
  // Deletes the plug-in, then lowers the instance count (the module goes
  // with the last instance).
  ~MAudioPluginVSTAdapter();
  MAudioPluginVSTAdapter(const MAudioPluginVSTAdapter&) = delete;
  MAudioPluginVSTAdapter& operator=(const MAudioPluginVSTAdapter&) = delete;

  vellisant::platform::vst2::AEffect* getAeffect() noexcept { return &effect_; }
  MAudioPlugin& GetPlugin() noexcept { return *plugin_; }

  // --- GUI / host thread: may block ------------------------------------------

  void resume();
  void suspend();
  void setSampleRate(float rate);
  // The longest block the host will send; prepared at the next resume.
  void setBlockSize(int32_t blockSize);
  void setParameter(int32_t index, float value);
  float getParameter(int32_t index);
  void getParameterName(int32_t index, char* text);
  void getParameterDisplay(int32_t index, char* text);
  void getParameterLabel(int32_t index, char* text);
  // effGetParameterProperties, which Linux hosts ask before the 24-character
  // name: the whole identifier as the label, a short label and the switch
  // flag of on/off parameters; nothing else is announced. False for an
  // index out of range or no record.
  bool getParameterProperties(int32_t index, vellisant::platform::vst2::VstParameterProperties* properties);
  // The state document (programs and banks are the same); *data stays valid
  // until the next getChunk or the adapter's end. 0 when none can be made.
  int32_t getChunk(void** data, bool isPreset);
  // 1 when the bytes were loaded; 0, and nothing changed, when they are not
  // a state document.
  int32_t setChunk(void* data, int32_t byteSize, bool isPreset);
  bool getInputProperties(int32_t index, vellisant::platform::vst2::VstPinProperties* properties);
  bool getOutputProperties(int32_t index, vellisant::platform::vst2::VstPinProperties* properties);
  bool setSpeakerArrangement(vellisant::platform::vst2::VstSpeakerArrangement* input,
                             vellisant::platform::vst2::VstSpeakerArrangement* output);
  bool getSpeakerArrangement(vellisant::platform::vst2::VstSpeakerArrangement** input,
                             vellisant::platform::vst2::VstSpeakerArrangement** output);
  bool getEffectName(char* text);
  bool getProductString(char* text);
  bool getVendorString(char* text);
  int32_t getVendorVersion() { return 1; }
  int32_t canDo(const char* text);
  // 4 (read and write) with parameters, else 0; the host is not asked.
  int32_t getAutomationState();

  // --- audio thread: no allocation, no blocking ------------------------------

  int32_t processEvents(const vellisant::platform::vst2::VstEvents* events);
  void process(float** inputs, float** outputs, int32_t sampleFrames);
  void processReplacing(float** inputs, float** outputs, int32_t sampleFrames);

  // --- MAudioPluginAdapter ---------------------------------------------------

  // audioMasterAutomate, audioMasterBeginEdit and audioMasterEndEdit, by
  // the rules of MHostEditQueue (kQueue): at once on the thread the host
  // made the instance on and inside a block; from any other thread at the
  // start of the next block. The host's echo of a value is ignored.
  void SendAutomation(int32_t index, double value01) override;
  void BeginEdit(int32_t index) override;
  void EndEdit(int32_t index) override;
  // GUI thread: begin and value now, the end once a block has run since
  // (MHostEditQueue::Change).
  void SendChange(int32_t index, double value01) override;
  void EndProcessedChanges(bool all) override;
  void SendBypassAutomation(bool) override {}
  // Any thread; never blocks or allocates. Sent to the host after the next
  // block.
  void GenerateMIDIEvent(int32_t sampleOffset, const uint8_t (&midiBytes)[4]) override;
  // Host thread.
  void ReportLatency() override;
  // GUI thread: asks the host to size its window for the editor
  // (audioMasterSizeWindow); false without an open editor or when the host
  // refuses.
  bool ChangeEditorSize(const MVector2DT<int32_t>& size) override;

  MEditor& GetEditor() noexcept { return editor_; }

  // The outgoing events dropped because the queue was full.
  uint64_t GetDroppedMIDICount() const noexcept { return midi_.GetDroppedCount(); }

 private:
  static constexpr int32_t kSlots = MAudioPlugin::kChannelSlots;

  // The record's entries; each finds the adapter through effect->object.
  static std::intptr_t Dispatcher(vellisant::platform::vst2::AEffect* effect, std::int32_t opcode, std::int32_t index,
                                  std::intptr_t value, void* ptr, float opt);
  static void ProcessThunk(vellisant::platform::vst2::AEffect* effect, float** inputs, float** outputs,
                           std::int32_t sampleFrames);
  static void ProcessReplacingThunk(vellisant::platform::vst2::AEffect* effect, float** inputs, float** outputs,
                                    std::int32_t sampleFrames);
  static void SetParameterThunk(vellisant::platform::vst2::AEffect* effect, std::int32_t index, float value);
  static float GetParameterThunk(vellisant::platform::vst2::AEffect* effect, std::int32_t index);
  std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt);

  std::intptr_t CallHost(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt);
  // MHostEditSink: audioMasterBeginEdit, audioMasterAutomate or
  // audioMasterEndEdit.
  void SendEdit(const MHostEdit& edit) override;
  bool GetPinProperties(int32_t index, bool input, vellisant::platform::vst2::VstPinProperties* properties);

  // Audio thread.
  template <bool replacing>
  void Perform(float** inputs, float** outputs, int32_t sampleFrames);
  inline void PrepareProcessing(MAudioPlugin& p);
  // The plug-in's work for the next block, when the host renders offline.
  [[gnu::noinline]] void ServiceOfflineWork(MAudioPlugin& p);
  // Silence in every output channel the host gave, when replacing.
  void SilenceHostOutputs(float** outputs, int32_t sampleFrames, bool replacing) const;
  void FlushOutputEvents();
  // The host's pointers, as many as the effect record announced, into
  // groups of eight slots per bus.
  // What a repack into a table of slots was made from.
  struct Repacked {
    float* host[kSlots] = {};
    int32_t hostCount = -1;
    // The host's pointers read: hostCount, at most kSlots; and that rounded
    // down to even.
    int32_t read = 0;
    int32_t pairs = 0;
    int32_t names = -1;
    // The plug-in's channelsPerBus as it was, and as the repack took it.
    int32_t rawChannelsPerBus = -1;
    int32_t channelsPerBus = -1;
    int32_t buses = 0;
  };
  // Whether both tables and the plug-in's layout are those of the last
  // repacks; inputs may be null (their slots are then left alone).
  inline bool SameAsLastRepacks(float* const* inputs, float* const* outputs, const MAudioPlugin& p) const noexcept;
  // Repacks whichever table differs from its last repack.
  [[gnu::noinline]] void RepackChanged(float** inputs, float** outputs);
  static void RepackBuses(float** host, int32_t hostCount, int32_t names, int32_t rawChannelsPerBus, float** slots,
                          Repacked& last);

  // First, so that it is lowered last, after the plug-in is gone.
  MHostInstanceToken instance_;
  std::unique_ptr<MAudioPlugin> plugin_;
  // Never null: without a host, one that answers nothing.
  vellisant::platform::vst2::HostCallback audioMaster_ = nullptr;
  vellisant::platform::vst2::AEffect effect_{};
  float sampleRate_ = 44100.0f;
  int32_t blockSize_ = 1024;
  MSharedBuffer* chunk_ = nullptr;  // the last chunk handed to the host
  // The values a new instance starts with, against which chunks list the
  // host parameters' values.
  MHostParameterValues hostValues_;
  MHostTransport transport_;
  // What getParameterName and the parameter properties answer; made with
  // the effect record.
  MHostParameterTable parameters_;

  MHostMIDI midi_{kOutgoingMIDICapacity};
  // What FlushOutputEvents takes from midi_ and hands to the host: the
  // messages, their records and one list of pointers to them, sized once.
  std::unique_ptr<MHostMIDIMessage[]> outgoingMessages_;
  std::unique_ptr<vellisant::platform::vst2::VstMidiEvent[]> outgoingRecords_;
  std::unique_ptr<unsigned char[]> outgoingList_;

  float* inputSlots_[kSlots] = {};
  float* outputSlots_[kSlots] = {};
  // The slots' number for the core (MAudioPlugin::hostTablesVersion): a
  // new one at every repack.
  uint64_t slotsVersion_ = 1;
  Repacked inputsRepacked_;
  Repacked outputsRepacked_;
  // With the last repacks' two output pointers and two or four input
  // pointers under one channelsPerBus, the input pairs read (1 or 2): the
  // next tables' compare then has no loop. 0 otherwise.
  int32_t stereoInputPairs_ = 0;

  // Made on the host's thread, the one whose edits reach the host at once.
  MHostEditQueue edits_{*this, MHostEditQueue::Options{}};

  MEditor editor_{*this};
};

// Host thread: starts the framework when needed and makes one adapter
// around a new plug-in object; null when that fails.
MAudioPluginVSTAdapter* CreateVSTInstance(vellisant::platform::vst2::HostCallback audioMaster);

}  // namespace Vst2

// The count of live VST 2.4 adapters.
MHostInstanceCount& GetVST2InstanceCount() noexcept;
