#pragma once
// The LV2 face of one plug-in instance: owns the plug-in object, reads the
// ports the host connects (audio, the host parameters' control ports, the
// enabled and latency ports, the event ports with MIDI and the host's time),
// keeps the state through the state interface and hands its editor to the
// UI (MAudioPluginLV2AdapterEditor), which reaches the instance
// through the host's instance access.
//
// Control ports: each block compares every parameter port with the value
// it held at the block before and applies only those that moved, as the
// other formats' host automation (SetParameterIfChanged, under the tried
// plug-in and processing locks; what meets a busy lock waits for the next
// block). A new instance takes the ports as holding a fresh instance's
// values, so a host's defaults change nothing, and a restored state stays
// as it is against the values the host still holds.
//
// Threads, as marked on each group below: the host's instantiation thread
// for set-up and state, the audio thread for run, the host's UI thread for
// the editor and the plug-in's edits.

#include "host/MHostEditQueue.h"
#include "host/MHostInstance.h"
#include "host/MHostMIDI.h"
#include "host/MHostParameterTable.h"
#include "host/MHostParameterValues.h"
#include "host/MHostTransport.h"
#include "host/MHostValueTable.h"
#include "host/lv2/MLV2EditorInterface.h"
#include "host/lv2/MLV2PortTable.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MAudioPluginAdapter.h"

#include <atomic>
#include <cstdint>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <memory>
#include <vector>

class MAudioPluginLV2AdapterEditor;

class MAudioPluginLV2Adapter final : public MAudioPluginAdapter, private MHostEditSink {
 public:
  // Events the plug-in may send per block; more are dropped.
  static constexpr uint32_t kOutgoingMIDICapacity = 2048;
  // The block the processing is prepared for when the host names none.
  static constexpr int32_t kDefaultBlockSize = 4096;

  // Host thread: starts the framework when needed and makes one adapter
  // around a new plug-in object; null for a rate below 100 Hz or when no
  // instance can be made. Without the host's URID map the instance has no
  // event ports and no state.
  static MAudioPluginLV2Adapter* Create(double sampleRate, const LV2_Feature* const* features);
  // The descriptor the library's lv2_descriptor answers for index 0.
  static const LV2_Descriptor* GetDescriptor() noexcept;

  MAudioPluginLV2Adapter(std::unique_ptr<MAudioPlugin> plugin, double sampleRate, LV2_URID_Map* map, int32_t blockSize);
  ~MAudioPluginLV2Adapter();
  MAudioPluginLV2Adapter(const MAudioPluginLV2Adapter&) = delete;
  MAudioPluginLV2Adapter& operator=(const MAudioPluginLV2Adapter&) = delete;

  // What the host holds: the instance's header (MLV2EditorInterface.h).
  LV2_Handle GetHandle() noexcept { return &header_; }
  // Null for a handle that is not an instance's.
  static MAudioPluginLV2Adapter* FromHandle(LV2_Handle handle) noexcept;

  MAudioPlugin& GetPlugin() noexcept { return *plugin_; }
  const MLV2PortTable& GetPorts() const noexcept { return ports_; }

  // --- host thread: may block -------------------------------------------------

  // Any port, any time but during run; a null location reads as the
  // port's fresh value.
  void ConnectPort(uint32_t port, void* location) noexcept;
  void Activate();
  void Deactivate() noexcept {}

  // --- audio thread: no allocation, no blocking ------------------------------

  void Run(uint32_t samples) noexcept;

  // --- state: the host state document as one property (host thread) ---------

  LV2_State_Status SaveState(LV2_State_Store_Function store, LV2_State_Handle handle);
  // A property missing, of another type or not a state document leaves the
  // settings as they were.
  LV2_State_Status RestoreState(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

  // --- the editor's edits (UI thread) ------------------------------------------

  // The UI while it lives; its port writes carry the plug-in's edits.
  void AttachEditor(MAudioPluginLV2AdapterEditor* editor) noexcept { editor_ = editor; }
  MAudioPluginLV2AdapterEditor* GetEditor() const noexcept { return editor_; }
  // UI thread: a value the host shows for a parameter port. Applied at once
  // (the editor shows it) unless the port held it already at the last
  // block: a host's view of values a state has since replaced changes
  // nothing.
  void ShowHostValue(uint32_t port, float value);

  // --- MAudioPluginAdapter -----------------------------------------------------

  // UI thread: a port write of the editor, inside a touch gesture (one of
  // its own outside BeginEdit and EndEdit). Without a UI, and on any other
  // thread (the audio thread's modulated values among them), nothing: LV2
  // hosts own the control inputs' values, and take the UI's writes on
  // their UI thread alone.
  void SendAutomation(int32_t index, double value01) override;
  void BeginEdit(int32_t index) override;
  void EndEdit(int32_t index) override;
  // UI thread: touch and write now, the touch's end once a block has run
  // since (MHostEditQueue::Change).
  void SendChange(int32_t index, double value01) override;
  void EndProcessedChanges(bool all) override;
  void SendBypassAutomation(bool) override {}
  // Any thread; never blocks or allocates. Written to the event output
  // after the next block.
  void GenerateMIDIEvent(int32_t sampleOffset, const uint8_t (&midiBytes)[4]) override;
  // The latency port shows the plug-in's total latency from the next block.
  void ReportLatency() override;
  // UI thread: the host's resize feature, when it gave one.
  bool ChangeEditorSize(const MVector2DT<int32_t>& size) override;

 private:
  struct URIDs {
    LV2_URID atomChunk, atomSequence, atomObject, atomBlank, atomFloat, atomDouble, atomInt, atomLong;
    LV2_URID midiEvent, timePosition, timeBar, timeBarBeat, timeBeatsPerBar, timeBeatUnit, timeBeatsPerMinute;
    LV2_URID timeSpeed, stateDocument;
  };
  // The host's time as its last position told it, moved on block by block.
  struct HostTime {
    bool known = false;  // a bar and beat were given
    bool tempoKnown = false;
    // The frame of the block the last position was given at.
    uint32_t givenAt = 0;
    double bar = 0.0;
    double barBeat = 0.0;
    double beatsPerBar = 4.0;
    double beatUnit = 4.0;
    double beatsPerMinute = 120.0;
    double speed = 0.0;
  };

  // Parameter ports whose locations follow each other at one distance:
  // most hosts keep the control values in one array, or in an array of
  // port records. Made again at the first block after a connection.
  struct PortRun {
    const unsigned char* first = nullptr;
    ptrdiff_t stride = 0;  // bytes
    int32_t index = 0;     // the first port's parameter
    int32_t count = 0;
  };

  // MHostEditSink, UI thread: the editor's touch or port write.
  // Edits are taken on the GUI thread (any, without a window system).
  void SendEdit(const MHostEdit& edit) override;
  bool TakesEdit(int32_t index) const noexcept;
  static MHostEditQueue::Options EditOptions();

  // Audio thread.
  void ReadControlPorts() noexcept;
  void FindPortRuns() noexcept;
  void ReadMovedPorts(const PortRun& run) noexcept;
  void ReadPort(int32_t index, float value) noexcept;
  void ApplyChangedParameters() noexcept;
  void ReadEvents(const LV2_Atom_Sequence* events, bool startOnly) noexcept;
  void ReadPosition(const LV2_Atom_Object* object, uint32_t frame) noexcept;
  void ApplyHostTime() noexcept;
  void AdvanceHostTime(uint32_t samples) noexcept;
  void ProcessAudio(uint32_t samples) noexcept;
  void WriteOutgoingEvents() noexcept;

  // First, so that it is lowered last, after the plug-in is gone.
  MHostInstanceToken instance_;
  std::unique_ptr<MAudioPlugin> plugin_;
  double sampleRate_ = 44100.0;
  URIDs urids_{};
  bool hasMap_ = false;
  LV2_Atom_Forge forge_{};

  MHostParameterTable table_;
  MLV2PortTable ports_;
  // The fresh values, which states list the host parameters' values against.
  MHostParameterValues hostValues_;
  MHostTransport transport_;
  HostTime time_;

  // By parameter: the host's port (a fresh value until connected), the
  // port value of the last block (read by the UI thread too), and the
  // steps. The values that moved wait in pending_ until they are applied.
  std::vector<const float*> parameterPorts_;
  std::vector<float> freshPortValues_;
  std::unique_ptr<std::atomic<float>[]> lastPortValues_;
  // The audio thread's copy of lastPortValues_, packed for a compare of
  // whole runs, and the runs (room for one per port: none is allocated in
  // run).
  std::vector<float> seenPortValues_;
  std::vector<PortRun> portRuns_;
  int32_t portRunCount_ = 0;
  bool portRunsStale_ = true;
  std::vector<int32_t> steps_;
  MHostValueTable pending_;

  const float* audioPorts_[6] = {};
  const LV2_Atom_Sequence* eventsIn_ = nullptr;
  const LV2_Atom_Sequence* timeIn_ = nullptr;
  LV2_Atom_Sequence* eventsOut_ = nullptr;
  const float* enabledPort_ = nullptr;
  float lastEnabled_ = 1.0f;
  float* latencyPort_ = nullptr;
  std::atomic<int32_t> latency_{0};

  MHostMIDI midi_{kOutgoingMIDICapacity};
  std::unique_ptr<MHostMIDIMessage[]> outgoingMessages_;

  MAudioPluginLV2AdapterEditor* editor_ = nullptr;
  // The editor's edits, all on the UI thread; run counts the blocks.
  MHostEditQueue edits_{*this, EditOptions()};
  MLV2InstanceHeader header_;
};

// The count of live LV2 adapters.
MHostInstanceCount& GetLV2InstanceCount() noexcept;
