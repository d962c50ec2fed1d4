/*
 * Connects a MAudioPlugin to an LV2 host. The descriptor's C entries find the adapter through the
 * handle and pass each call on: Create builds it, ConnectPort notes where the host's buffers are,
 * and Run does a block. Run compares the control ports with the values last seen, queues what
 * moved in pending_, follows the host's time in time_, processes the audio and writes latency and
 * MIDI. The editor's changes go the other way on the UI thread, through edits_ to SendEdit. Events
 * and state need the host's URID map; without it, audio and controls still work.
 */
#include "host/lv2/MAudioPluginLV2Adapter.h"

#include "foundation/MException.h"
#include "foundation/threads/MGuiThread.h"
#include "host/MHostBusLayout.h"
#include "host/MHostStateDocument.h"
#include "host/MHostStateStream.h"
#include "host/lv2/MAudioPluginLV2AdapterEditor.h"
#include "plugin/MHostWriteScope.h"
#include "plugin/MPluginWindowSystem.h"
#include "plugin/MProcessingThreadScope.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/time/time.h>

namespace {

// constinit has it ready before any dynamic initialisation runs, so its use does not depend on the
// order in which static objects are built.
constinit MHostInstanceCount gLV2Instances;

// Beats of the host's time to quarter notes.
double Quarters(double beats, double beatUnit) noexcept { return beats * 4.0 / beatUnit; }

// A number of the host's time object, of whichever numeric atom it is.
bool ReadNumber(const LV2_Atom* atom, LV2_URID floatType, LV2_URID doubleType, LV2_URID intType, LV2_URID longType,
                double& out) noexcept {
  // A null atom means the host's object lacks the property. Wherever false is returned, out keeps
  // its former value.
  if (atom == nullptr) return false;
  double value = 0.0;
  // Type and size are both tested before the body is read, so an atom too short for its type is
  // refused.
  if (atom->type == floatType && atom->size >= sizeof(float))
    value = double(reinterpret_cast<const LV2_Atom_Float*>(atom)->body);
  else if (atom->type == doubleType && atom->size >= sizeof(double))
    value = reinterpret_cast<const LV2_Atom_Double*>(atom)->body;
  else if (atom->type == intType && atom->size >= sizeof(int32_t))
    value = double(reinterpret_cast<const LV2_Atom_Int*>(atom)->body);
  else if (atom->type == longType && atom->size >= sizeof(int64_t))
    value = double(reinterpret_cast<const LV2_Atom_Long*>(atom)->body);
  else
    return false;
  // Infinity or NaN would stay in the running time and spoil every later position, so neither is
  // taken.
  if (!std::isfinite(value)) return false;
  out = value;
  return true;
}

// The host's longest block from its options; 0 when it names none.
int32_t MaxBlockOf(const LV2_Options_Option* options, LV2_URID_Map& map) {
  if (options == nullptr) return 0;
  const LV2_URID maxBlock = map.map(map.handle, LV2_BUF_SIZE__maxBlockLength);
  const LV2_URID nominal = map.map(map.handle, LV2_BUF_SIZE__nominalBlockLength);
  const LV2_URID intType = map.map(map.handle, LV2_ATOM__Int);
  int32_t found = 0;
  // The options end at an entry whose key is 0.
  for (const LV2_Options_Option* o = options; o->key != 0; ++o) {
    // The maximum replaces whatever was found, the nominal length counts only while nothing was.
    // Nominal 256 followed by maximum 1024 gives 1024, and so does the reverse order. A negative
    // length becomes 0, which reads as not named.
    if ((o->key == maxBlock || (o->key == nominal && found == 0)) && o->type == intType && o->value != nullptr &&
        o->size >= sizeof(int32_t))
      found = std::max(0, *static_cast<const int32_t*>(o->value));
  }
  return found;
}

// --- the descriptor's entries ------------------------------------------------------

MAudioPluginLV2Adapter* Of(LV2_Handle handle) noexcept { return MAudioPluginLV2Adapter::FromHandle(handle); }

// A null handle is how LV2 learns that no instance could be made.
LV2_Handle Instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) {
  MAudioPluginLV2Adapter* adapter = MAudioPluginLV2Adapter::Create(rate, features);
  return adapter != nullptr ? adapter->GetHandle() : nullptr;
}

void ConnectPortEntry(LV2_Handle handle, uint32_t port, void* location) {
  if (MAudioPluginLV2Adapter* adapter = Of(handle)) adapter->ConnectPort(port, location);
}

// Called from the host's C code, which no exception may pass through; Activate is not noexcept, so
// the guard stands here.
void ActivateEntry(LV2_Handle handle) {
  if (MAudioPluginLV2Adapter* adapter = Of(handle))
    CallGuarded("MAudioPluginLV2Adapter::Activate", [&] { adapter->Activate(); });
}

void RunEntry(LV2_Handle handle, uint32_t samples) {
  if (MAudioPluginLV2Adapter* adapter = Of(handle)) adapter->Run(samples);
}

void DeactivateEntry(LV2_Handle handle) {
  if (MAudioPluginLV2Adapter* adapter = Of(handle)) adapter->Deactivate();
}

void CleanupEntry(LV2_Handle handle) {
  MAudioPluginLV2Adapter* adapter = Of(handle);
  if (adapter == nullptr) return;
  // The instance count and the module go with the adapter, under the lock
  // that creation holds.
  MLockGuard guard(GetInstanceLock());
  CallGuarded("MAudioPluginLV2Adapter::cleanup", [&] { delete adapter; });
}

// The host's flags and features are not used. Without a store function there is nowhere to write,
// so that is refused before the adapter is asked.
LV2_State_Status SaveEntry(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                           const LV2_Feature* const*) {
  MAudioPluginLV2Adapter* adapter = Of(handle);
  if (adapter == nullptr || store == nullptr) return LV2_STATE_ERR_UNKNOWN;
  return CallGuarded("MAudioPluginLV2Adapter::SaveState", LV2_STATE_ERR_UNKNOWN,
                     [&] { return adapter->SaveState(store, state); });
}

// The counterpart of SaveEntry, with the same refusals: an unknown handle or a missing function
// ends here.
LV2_State_Status RestoreEntry(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                              const LV2_Feature* const*) {
  MAudioPluginLV2Adapter* adapter = Of(handle);
  if (adapter == nullptr || retrieve == nullptr) return LV2_STATE_ERR_UNKNOWN;
  return CallGuarded("MAudioPluginLV2Adapter::RestoreState", LV2_STATE_ERR_UNKNOWN,
                     [&] { return adapter->RestoreState(retrieve, state); });
}

const LV2_State_Interface kStateInterface = {&SaveEntry, &RestoreEntry};

// State is the one extension offered. Null for any other URI means "not supported" to the host.
const void* ExtensionData(const char* uri) {
  if (uri != nullptr && std::strcmp(uri, LV2_STATE__interface) == 0) return &kStateInterface;
  return nullptr;
}

// The entries are matched by position with LV2's struct, so their order is fixed.
const LV2_Descriptor kDescriptor = {lv2uris::kPlugin, &Instantiate,     &ConnectPortEntry, &ActivateEntry,
                                    &RunEntry,        &DeactivateEntry, &CleanupEntry,     &ExtensionData};

}  // namespace

MHostInstanceCount& GetLV2InstanceCount() noexcept { return gLV2Instances; }

const LV2_Descriptor* MAudioPluginLV2Adapter::GetDescriptor() noexcept { return &kDescriptor; }

// The handle points to a header whose adapter pointer leads back here. A null handle or a header
// without the expected mark gives null, and the entries above then do nothing or report failure.
MAudioPluginLV2Adapter* MAudioPluginLV2Adapter::FromHandle(LV2_Handle handle) noexcept {
  auto* header = static_cast<MLV2InstanceHeader*>(handle);
  if (header == nullptr || header->magic != MLV2InstanceHeader::kMagic) return nullptr;
  return static_cast<MAudioPluginLV2Adapter*>(header->adapter);
}

// --- construction (host thread) ---------------------------------------------------

MAudioPluginLV2Adapter* MAudioPluginLV2Adapter::Create(double sampleRate, const LV2_Feature* const* features) {
  LV2_URID_Map* map = nullptr;
  const LV2_Options_Option* options = nullptr;
  // The list ends at a null pointer, and a null list counts as empty.
  for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
    if ((*f)->URI == nullptr) continue;
    if (std::strcmp((*f)->URI, LV2_URID__map) == 0) map = static_cast<LV2_URID_Map*>((*f)->data);
    if (std::strcmp((*f)->URI, LV2_OPTIONS__options) == 0) options = static_cast<const LV2_Options_Option*>((*f)->data);
  }
  // A map without its function is treated as no map, so the rest of the code has one case to test.
  if (map != nullptr && map->map == nullptr) map = nullptr;
  // Written as a negated comparison so that NaN fails too. A rate of exactly 100 is refused, and
  // infinity is caught by the second test.
  if (!(sampleRate > 100.0) || !std::isfinite(sampleRate)) return nullptr;
  return CallGuarded("LV2 instantiate", static_cast<MAudioPluginLV2Adapter*>(nullptr), [&] {
    // Option keys are numbers given out by the map, so without it they cannot be recognised and
    // the default block size is used.
    const int32_t block = map != nullptr ? MaxBlockOf(options, *map) : 0;
    return CreateHostInstance([&](std::unique_ptr<MAudioPlugin> plugin) {
      return new MAudioPluginLV2Adapter(std::move(plugin), sampleRate, map, block > 0 ? block : kDefaultBlockSize);
    });
  });
}

// The order matters: the parameter table is built from the fresh values, the ports from that
// table, and the arrays are sized by the ports' count. Only then is the plug-in prepared for
// processing.
MAudioPluginLV2Adapter::MAudioPluginLV2Adapter(std::unique_ptr<MAudioPlugin> plugin, double sampleRate,
                                               LV2_URID_Map* map, int32_t blockSize)
    : instance_(GetLV2InstanceCount()),
      plugin_(std::move(plugin)),
      sampleRate_(sampleRate),
      outgoingMessages_(std::make_unique<MHostMIDIMessage[]>(kOutgoingMIDICapacity)) {
  if (plugin_ == nullptr) throw MException(MString("No plug-in object."));
  // Without the map (a host that runs audio and controls alone) there are
  // no events and no state.
  auto id = [map](const char* uri) { return map != nullptr ? map->map(map->handle, uri) : LV2_URID(0); };
  // The ids are given by position and must keep the order of the struct's members. Without a map
  // all are 0; hasMap_ keeps them from being used, as ConnectPort then leaves the event ports null
  // and the state calls are refused.
  urids_ = URIDs{id(LV2_ATOM__Chunk),       id(LV2_ATOM__Sequence),     id(LV2_ATOM__Object),
                 id(LV2_ATOM__Blank),       id(LV2_ATOM__Float),        id(LV2_ATOM__Double),
                 id(LV2_ATOM__Int),         id(LV2_ATOM__Long),         id(LV2_MIDI__MidiEvent),
                 id(LV2_TIME__Position),    id(LV2_TIME__bar),          id(LV2_TIME__barBeat),
                 id(LV2_TIME__beatsPerBar), id(LV2_TIME__beatUnit),     id(LV2_TIME__beatsPerMinute),
                 id(LV2_TIME__speed),       id(lv2uris::kStateDocument)};
  hasMap_ = map != nullptr;
  if (hasMap_) lv2_atom_forge_init(&forge_, map);
  header_.editor = MAudioPluginLV2AdapterEditor::GetInterface();
  header_.adapter = this;

  MAudioPlugin& p = *plugin_;
  p.hostAdapter = this;
  hostValues_.TakeFresh(p);
  table_.Build(p, &hostValues_.GetFresh(), MHostParameterTable::kSymbols | MHostParameterTable::kStepNames);
  ports_.Build(p, table_);

  // Sized here for every parameter: the audio thread never allocates.
  const int32_t n = ports_.GetParameterCount();
  freshPortValues_.resize(size_t(n));
  steps_.resize(size_t(n));
  lastPortValues_ = std::make_unique<std::atomic<float>[]>(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    const MLV2PortTable::ControlPort& port = ports_.GetParameter(i);
    freshPortValues_[size_t(i)] = float(port.value);
    steps_[size_t(i)] = port.steps;
    lastPortValues_[size_t(i)].store(float(port.value), std::memory_order_relaxed);
  }
  parameterPorts_.resize(size_t(n));
  // Until the host connects a port, it reads its own fresh value, so the audio thread never meets
  // a null pointer. These pointers reach into freshPortValues_, which must not be resized
  // afterwards.
  for (int32_t i = 0; i < n; ++i) parameterPorts_[size_t(i)] = &freshPortValues_[size_t(i)];
  // Starting from the same values means that the first block takes as changes only what the host
  // set differently.
  seenPortValues_ = freshPortValues_;
  // In the worst case no two ports share a run, so one entry for each port is enough.
  portRuns_.resize(size_t(n));
  pending_.Resize(size_t(n));

  transport_.Reset();
  // Channels, rate and block size are set before InitProcessing, and the latency is asked for
  // after it, when the plug-in has been prepared with them.
  p.SetChannels(2, 2);
  p.SetSampleRate(sampleRate);
  p.SetBlockSize(blockSize);
  p.InitProcessing();
  latency_.store(p.GetTotalLatency(), std::memory_order_relaxed);
}

MAudioPluginLV2Adapter::~MAudioPluginLV2Adapter() {
  CallGuarded("MAudioPluginLV2Adapter::~MAudioPluginLV2Adapter", [&] {
    // The editor is detached first, so it does not keep an adapter that is going away. The
    // plug-in's link back is cleared before the plug-in is destroyed, so its destructor finds no
    // adapter to call.
    if (editor_ != nullptr) editor_->DetachAdapter();
    if (plugin_ != nullptr) plugin_->hostAdapter = nullptr;
    plugin_.reset();
  });
  header_.magic = 0;
  // instance_ goes last: the count is lowered, the module deleted with the
  // last instance.
}

void MAudioPluginLV2Adapter::ConnectPort(uint32_t port, void* location) noexcept {
  const int32_t n = ports_.GetParameterCount();
  // The parameter range is tested before the fixed ports, since the test for audio ports below is
  // only an upper bound.
  if (port >= MLV2PortTable::kFirstParameter && port < MLV2PortTable::kFirstParameter + uint32_t(n)) {
    const size_t i = port - MLV2PortTable::kFirstParameter;
    // A port that is disconnected goes back to the parameter's fresh value instead of to null.
    const float* const at = location != nullptr ? static_cast<const float*>(location) : &freshPortValues_[i];
    // Some hosts connect every port before each block, mostly where it was.
    if (at != parameterPorts_[i]) {
      // Only a pointer that really changed makes the runs stale; they are found again at the start
      // of the next block, not here for each port.
      parameterPorts_[i] = at;
      portRunsStale_ = true;
    }
  } else if (port < MLV2PortTable::kEventsIn) {
    audioPorts_[port] = static_cast<const float*>(location);
  } else if (port == MLV2PortTable::kEventsIn) {
    // Without the map the event types could not be told apart, so the port counts as not
    // connected.
    eventsIn_ = hasMap_ ? static_cast<const LV2_Atom_Sequence*>(location) : nullptr;
  } else if (port == MLV2PortTable::kEventsOut) {
    eventsOut_ = hasMap_ ? static_cast<LV2_Atom_Sequence*>(location) : nullptr;
  } else if (port == MLV2PortTable::kTimeIn) {
    timeIn_ = hasMap_ ? static_cast<const LV2_Atom_Sequence*>(location) : nullptr;
  } else if (port == ports_.GetEnabledPort()) {
    enabledPort_ = static_cast<const float*>(location);
  } else if (port == ports_.GetLatencyPort()) {
    latencyPort_ = static_cast<float*>(location);
  }
}

void MAudioPluginLV2Adapter::Activate() {
  MAudioPlugin& p = *plugin_;
  transport_.Reset();
  // Forgets the host's position and tempo, so ApplyHostTime leaves the plug-in alone until the
  // host sends them again.
  time_ = HostTime{};
  p.InitProcessing();
  latency_.store(p.GetTotalLatency(), std::memory_order_relaxed);
}

void MAudioPluginLV2Adapter::ReportLatency() {
  // Only notes the new latency; the host gets to see it when Run next writes the latency port.
  CallGuarded("MAudioPluginLV2Adapter::ReportLatency",
              [&] { latency_.store(plugin_->GetTotalLatency(), std::memory_order_relaxed); });
}

void MAudioPluginLV2Adapter::GenerateMIDIEvent(int32_t sampleOffset, const uint8_t (&midiBytes)[4]) {
  // Only queues the message. WriteOutgoingEvents takes it out at the end of a Run.
  midi_.Send(sampleOffset, midiBytes);
}

// --- audio thread: no allocation, no blocking ------------------------------------

void MAudioPluginLV2Adapter::Run(uint32_t samples) noexcept {
  // Counts the block for the editor's changes (the UI thread's edits never
  // go from here).
  const MHostEditQueue::Block block(edits_);
  // Run is noexcept, so an exception that left it would end the program. One caught here skips the
  // rest of the block's work, but the latency and the outgoing events are still written.
  try {
    MProcessingThreadScope processing;
    MAudioPlugin& p = *plugin_;
    // The order within the block matters: controls first, then positions at its very start, so
    // that ApplyHostTime hands the plug-in the time this block begins with. MIDI comes after that,
    // and the audio last.
    ReadControlPorts();
    if (timeIn_ != nullptr) ReadEvents(timeIn_, true);
    if (eventsIn_ != nullptr) ReadEvents(eventsIn_, true);
    if (p.followsHostTime) ApplyHostTime();
    // The second pass takes the MIDI and every position, those at frame 0 included. A position at
    // frame 64 therefore changes time_ only after it was applied, and reaches the plug-in with the
    // next block.
    if (timeIn_ != nullptr) ReadEvents(timeIn_, false);
    if (eventsIn_ != nullptr) ReadEvents(eventsIn_, false);
    // A host may run zero samples just to have ports and events taken in; no audio is processed
    // then.
    if (samples > 0) ProcessAudio(samples);
    AdvanceHostTime(samples);
  } catch (const MException&) {
  } catch (...) {
    ReportUnexpectedException("MAudioPluginLV2Adapter::Run");
  }
  if (latencyPort_ != nullptr) *latencyPort_ = float(latency_.load(std::memory_order_relaxed));
  WriteOutgoingEvents();
}

void MAudioPluginLV2Adapter::ReadControlPorts() noexcept {
  if (portRunsStale_) [[unlikely]]
    FindPortRuns();
  // Most blocks move nothing: the ports of a run against their packed copy
  // at once, as bytes; only a run that differs is read port by port.
  const float* seen = seenPortValues_.data();
  for (int32_t r = 0; r < portRunCount_; ++r) {
    const PortRun& run = portRuns_[size_t(r)];
    // Ports that lie one float apart have the same layout as the packed copy, so one memcmp covers
    // the whole run. With any other spacing the run always goes to ReadMovedPorts.
    if (run.stride == ptrdiff_t(sizeof(float)) &&
        std::memcmp(run.first, seen + run.index, size_t(run.count) * sizeof(float)) == 0) [[likely]]
      continue;
    ReadMovedPorts(run);
  }
  // NaN differs from everything, so without the finite test it would be taken as a change. A value
  // above 0.5 means enabled: 1 clears the bypass, 0 sets it.
  if (enabledPort_ != nullptr && *enabledPort_ != lastEnabled_ && std::isfinite(*enabledPort_)) [[unlikely]] {
    lastEnabled_ = *enabledPort_;
    plugin_->bypassed = !(lastEnabled_ > 0.5f);
  }
  // Asked in every block, not only after a change, since values may still wait from a block in
  // which a lock was busy.
  if (!pending_.IsEmpty()) [[unlikely]]
    ApplyChangedParameters();
}

// Splits the ports into stretches of equal spacing. Addresses 0, 4, 8, 100, 104 give two runs:
// three ports from index 0 and two from index 3, both with a stride of 4.
void MAudioPluginLV2Adapter::FindPortRuns() noexcept {
  const int32_t n = int32_t(parameterPorts_.size());
  const auto at = [&](int32_t i) { return reinterpret_cast<const unsigned char*>(parameterPorts_[size_t(i)]); };
  portRunCount_ = 0;
  for (int32_t i = 0; i < n;) {
    PortRun& run = portRuns_[size_t(portRunCount_++)];
    run.first = at(i);
    run.index = i;
    // The first gap sets the stride for the run. A last port left alone has no gap and gets that
    // of a float, so it can still take the quick compare.
    run.stride = i + 1 < n ? at(i + 1) - at(i) : ptrdiff_t(sizeof(float));
    int32_t end = i + 1;
    while (end < n && at(end) - at(end - 1) == run.stride) ++end;
    run.count = end - i;
    i = end;
  }
  portRunsStale_ = false;
}

// Finds the moved ports of a run with any spacing, and leaves the decision about each value to
// ReadPort.
void MAudioPluginLV2Adapter::ReadMovedPorts(const PortRun& run) noexcept {
  const float* seen = seenPortValues_.data();
  // Groups of eight compared as integers; a group that differs port by port.
  constexpr int32_t kGroup = 8;
  for (int32_t k = 0; k < run.count; k += kGroup) {
    // The last group may be shorter: 20 ports are compared as 0 to 7, 8 to 15 and 16 to 19.
    const int32_t end = std::min(run.count, k + kGroup);
    uint32_t moved = 0;
    for (int32_t j = k; j < end; ++j) {
      uint32_t bits = 0;
      std::memcpy(&bits, run.first + j * run.stride, sizeof bits);
      uint32_t before = 0;
      std::memcpy(&before, seen + run.index + j, sizeof before);
      // The exclusive or is zero only for equal bits, and the or gathers it over the group without
      // a branch, so one test afterwards answers for all eight.
      moved |= bits ^ before;
    }
    if (moved == 0) continue;
    // The whole group is passed on, moved or not; ReadPort returns early for the values that are
    // the same.
    for (int32_t j = k; j < end; ++j) {
      float value = 0.0f;
      std::memcpy(&value, run.first + j * run.stride, sizeof value);
      ReadPort(run.index + j, value);
    }
  }
}

void MAudioPluginLV2Adapter::ReadPort(int32_t index, float value) noexcept {
  float& seen = seenPortValues_[size_t(index)];
  if (value == seen) {
    // The same value in other bits (-0 for 0): nothing moved, and the next
    // compare of the run finds it alike.
    seen = value;
    return;
  }
  // The port's own scale is turned into the plug-in's normalised one by the steps noted for this
  // port at construction.
  const double normalised = MLV2PortTable::NormalisedOf(steps_[size_t(index)], value);
  // A value that is not a number is no value: the last one stays.
  if (std::isnan(normalised)) return;
  // Set only after the NaN test. A port that holds NaN thus goes on differing from its copy and is
  // looked at again each block, until a number arrives.
  seen = value;
  // A second copy for the UI thread: ShowHostValue compares with it, as it must not read
  // seenPortValues_ while the audio thread writes there.
  lastPortValues_[size_t(index)].store(value, std::memory_order_relaxed);
  // Not set in the plug-in here, where its locks may be busy; ApplyChangedParameters does that at
  // the end of the port reading.
  pending_.Put(index, normalised);
}

void MAudioPluginLV2Adapter::ApplyChangedParameters() noexcept {
  MAudioPlugin& p = *plugin_;
  // What meets a busy lock waits for the next block.
  const auto apply = [&](int32_t index, double value) {
    // The guard is inside the callback, around a single value, as the method itself is noexcept.
    CallGuarded("MAudioPluginLV2Adapter::ApplyChangedParameters",
                [&] { p.SetParameterIfChanged(index, value, false); });
  };
  pending_.ApplyWaiting(p.pluginLock, p.processingLock, apply, [](bool) {});
}

void MAudioPluginLV2Adapter::ReadEvents(const LV2_Atom_Sequence* events, bool startOnly) noexcept {
  MAudioPlugin& p = *plugin_;
  bool midi = false;
  LV2_ATOM_SEQUENCE_FOREACH(events, event) {
    // A negative frame is taken as the start of the block.
    const int64_t frame = std::max<int64_t>(0, event->time.frames);
    // A sequence is ordered by time, so the first event after frame 0 ends the start pass.
    if (startOnly && frame > 0) break;
    const LV2_Atom& body = event->body;
    // Older hosts send the position as a Blank atom, newer ones as an Object; both have the same
    // layout.
    if ((body.type == urids_.atomObject || body.type == urids_.atomBlank) && (!startOnly || frame == 0)) {
      const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&body);
      if (object->body.otype == urids_.timePosition)
        ReadPosition(object, uint32_t(std::min<int64_t>(frame, std::numeric_limits<uint32_t>::max())));
    } else if (!startOnly && body.type == urids_.midiEvent && body.size > 0) {
      // The frame is limited to what an int32_t holds, and at most the first three bytes of the
      // body are passed on.
      const auto* bytes = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&body));
      p.ProcessMIDIEvent(int32_t(std::min<int64_t>(frame, std::numeric_limits<int32_t>::max())), bytes,
                         int32_t(std::min<uint32_t>(body.size, 3)));
      // Only noted here, so that a block full of events asks for one update after the loop and not
      // one for each event.
      midi = true;
    }
  }
  // The editor shows what the events changed; an atomic flag, so the audio
  // thread may raise it.
  if (midi)
    if (MPluginWindowSystem* windows = GetPluginWindowSystem()) windows->RequestUpdate();
}

void MAudioPluginLV2Adapter::ReadPosition(const LV2_Atom_Object* object, uint32_t frame) noexcept {
  const LV2_Atom *bar = nullptr, *barBeat = nullptr, *beatsPerBar = nullptr, *beatUnit = nullptr, *bpm = nullptr,
                 *speed = nullptr;
  // The keys and pointers are a variable argument list that a 0 must end. A property the object
  // lacks leaves its pointer null, ReadNumber then returns false, and the value of before stays.
  lv2_atom_object_get(object, urids_.timeBar, &bar, urids_.timeBarBeat, &barBeat, urids_.timeBeatsPerBar, &beatsPerBar,
                      urids_.timeBeatUnit, &beatUnit, urids_.timeBeatsPerMinute, &bpm, urids_.timeSpeed, &speed, 0);
  const URIDs& u = urids_;
  HostTime& t = time_;
  double value = 0.0;
  // Bar length and beat unit are divided by later, so zero and negative values are refused here,
  // where they come in.
  if (ReadNumber(beatsPerBar, u.atomFloat, u.atomDouble, u.atomInt, u.atomLong, value) && value > 0.0)
    t.beatsPerBar = value;
  if (ReadNumber(beatUnit, u.atomFloat, u.atomDouble, u.atomInt, u.atomLong, value) && value >= 1.0) t.beatUnit = value;
  if (ReadNumber(bpm, u.atomFloat, u.atomDouble, u.atomInt, u.atomLong, value) && value > 0.0) {
    t.beatsPerMinute = value;
    // Kept apart from known, because a host may give a tempo without a position; ApplyHostTime
    // then passes on the tempo alone.
    t.tempoKnown = true;
  }
  if (ReadNumber(speed, u.atomFloat, u.atomDouble, u.atomInt, u.atomLong, value)) t.speed = value;
  if (ReadNumber(bar, u.atomFloat, u.atomDouble, u.atomInt, u.atomLong, value)) {
    t.bar = value;
    t.known = true;
  }
  if (ReadNumber(barBeat, u.atomFloat, u.atomDouble, u.atomInt, u.atomLong, value)) {
    t.barBeat = value;
    t.known = true;
  }
  // Remembers the frame at which these values hold, so that AdvanceHostTime counts only the
  // samples after it.
  t.givenAt = frame;
}

void MAudioPluginLV2Adapter::ApplyHostTime() noexcept {
  const HostTime& t = time_;
  // Nothing before the host's first position: the plug-in keeps its own.
  if (!t.known && !t.tempoKnown) return;
  MHostTimeInfo info;
  info.hasTempo = t.tempoKnown;
  // The host counts tempo in its own beat unit, the plug-in in quarter notes: 120 beats a minute
  // with a unit of 8 become 120 * 4 / 8 = 60.
  info.tempo = t.beatsPerMinute * 4.0 / t.beatUnit;
  info.hasTimeSignature = true;
  info.numerator = int32_t(std::lround(t.beatsPerBar));
  info.denominator = int32_t(std::lround(t.beatUnit));
  if (t.known) {
    info.hasPosition = info.hasBarStart = true;
    // Bar 2 in 6/8 starts at 2 * 6 beats, which is 12 * 4 / 8 = 6 quarter notes. A barBeat of 3
    // adds 1.5, so the position is 7.5.
    info.barStart = Quarters(t.bar * t.beatsPerBar, t.beatUnit);
    info.position = info.barStart + Quarters(t.barBeat, t.beatUnit);
  }
  // Any speed but zero counts as playing, a negative one included.
  info.playing = t.speed != 0.0;
  transport_.Apply(info, *plugin_);
}

void MAudioPluginLV2Adapter::AdvanceHostTime(uint32_t samples) noexcept {
  // Hosts send a position when the time jumps or its speed changes; in
  // between it runs on at the speed last given.
  HostTime& t = time_;
  // With 512 samples and a position given at frame 128, the time moves by 384. The min keeps the
  // unsigned difference from wrapping when the position lies past the block's end; nothing moves
  // then.
  const uint32_t moved = samples - std::min(samples, t.givenAt);
  // The frame held for this block alone; the next one counts from its start unless a new position
  // comes.
  t.givenAt = 0;
  if (t.speed == 0.0 || moved == 0) return;
  // Samples to seconds to beats: 24000 samples at 48000 Hz and 120 beats a minute move the time by
  // 0.5 * 2 = 1 beat at speed 1.
  t.barBeat += double(moved) / sampleRate_ * t.beatsPerMinute / 60.0 * t.speed;
  if (t.barBeat >= t.beatsPerBar || t.barBeat < 0.0) {
    // floor serves both directions. In bars of 4 beats, 4.5 becomes one bar on and beat 0.5; -0.5
    // gives -1, so the time goes back one bar to beat 3.5.
    const double bars = std::floor(t.barBeat / t.beatsPerBar);
    t.bar += bars;
    t.barBeat -= bars * t.beatsPerBar;
  }
}

void MAudioPluginLV2Adapter::ProcessAudio(uint32_t samples) noexcept {
  MAudioPlugin& p = *plugin_;
  // All slots start as null, so a bus that is not packed below stays visibly absent for the
  // plug-in.
  float* inputs[MAudioPlugin::kChannelSlots] = {};
  float* outputs[MAudioPlugin::kChannelSlots] = {};
  float* main[2] = {const_cast<float*>(audioPorts_[MLV2PortTable::kInputLeft]),
                    const_cast<float*>(audioPorts_[MLV2PortTable::kInputRight])};
  float* side[2] = {const_cast<float*>(audioPorts_[MLV2PortTable::kSideChainLeft]),
                    const_cast<float*>(audioPorts_[MLV2PortTable::kSideChainRight])};
  // ConnectPort keeps every audio port as a pointer to const, the outputs too, so the cast makes
  // these writable again.
  float* out[2] = {const_cast<float*>(audioPorts_[MLV2PortTable::kOutputLeft]),
                   const_cast<float*>(audioPorts_[MLV2PortTable::kOutputRight])};
  // Without both outputs there is nowhere to write, and the block is skipped.
  if (out[0] == nullptr || out[1] == nullptr) return;
  // A bus is passed only with both of its channels. Main input and side chain are tested
  // separately, so an unconnected side chain does not keep the main input away.
  if (main[0] != nullptr && main[1] != nullptr) MHostBusLayout::PackBus(0, main, 2, inputs);
  if (side[0] != nullptr && side[1] != nullptr) MHostBusLayout::PackBus(1, side, 2, inputs);
  MHostBusLayout::PackBus(0, out, 2, outputs);
  // The host's count is unsigned, the plug-in's signed; a larger count is limited instead of
  // turning negative.
  p.ProcessAudio(inputs, outputs, int32_t(std::min<uint32_t>(samples, std::numeric_limits<int32_t>::max())), true);
}

void MAudioPluginLV2Adapter::WriteOutgoingEvents() noexcept {
  if (eventsOut_ == nullptr) return;
  // The host gives the room in the atom's size; the sequence is written
  // every block, empty or not.
  const uint32_t room = eventsOut_->atom.size;
  lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<uint8_t*>(eventsOut_), room);
  LV2_Atom_Forge_Frame frame;
  // Zero means that not even the head fits; the queued messages are then not taken out.
  if (lv2_atom_forge_sequence_head(&forge_, &frame, 0) == 0) return;
  const uint32_t count = midi_.HasNew() ? midi_.Take(outgoingMessages_.get(), kOutgoingMIDICapacity) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    const MHostMIDIMessage& message = outgoingMessages_[i];
    const uint8_t status = message.bytes[0] & 0xF0;
    // Program change (0xC0) and channel pressure (0xD0) have one data byte, so the message is two
    // bytes long; the others are sent with three.
    const uint32_t size = status == 0xC0 || status == 0xD0 ? 2 : 3;
    // The forge returns 0 when the room is used up, which ends the loop; what was written before
    // stays in the sequence.
    if (lv2_atom_forge_frame_time(&forge_, std::max(0, message.sampleOffset)) == 0) break;
    if (lv2_atom_forge_atom(&forge_, size, urids_.midiEvent) == 0) break;
    // The forge pads what it writes to 64 bits itself.
    if (lv2_atom_forge_write(&forge_, message.bytes, size) == 0) break;
  }
  // Closes the sequence's frame on the forge's stack, matching the head written above.
  lv2_atom_forge_pop(&forge_, &frame);
}

// --- state (host thread) ---------------------------------------------------------

LV2_State_Status MAudioPluginLV2Adapter::SaveState(LV2_State_Store_Function store, LV2_State_Handle handle) {
  if (!hasMap_) return LV2_STATE_ERR_NO_FEATURE;
  // Stays an error unless the callback below runs, so a save that never reaches the host's store
  // function is not reported as a success.
  LV2_State_Status status = LV2_STATE_ERR_UNKNOWN;
  MHostStateStream::Save(*plugin_, &hostValues_, [&](const uint8_t* data, int32_t size) {
    // The host's own status is kept for the return value, while the stream only learns whether the
    // store succeeded.
    status = store(handle, urids_.stateDocument, data, size_t(size), urids_.atomChunk,
                   LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    return status == LV2_STATE_SUCCESS;
  });
  return status;
}

LV2_State_Status MAudioPluginLV2Adapter::RestoreState(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
  if (!hasMap_) return LV2_STATE_ERR_NO_FEATURE;
  size_t size = 0;
  uint32_t type = 0;
  uint32_t flags = 0;
  // The bytes belong to the host, so they are used within this call and neither kept nor freed.
  const void* data = retrieve(handle, urids_.stateDocument, &size, &type, &flags);
  if (data == nullptr) return LV2_STATE_ERR_NO_PROPERTY;
  // Each refusal has its own status: a missing property, a wrong type, and an empty or oversized
  // document. All are decided before the plug-in's state is touched.
  if (type != urids_.atomChunk) return LV2_STATE_ERR_BAD_TYPE;
  if (size == 0 || size > size_t(kMaxStateDocumentBytes)) return LV2_STATE_ERR_UNKNOWN;
  return MHostStateStream::Load(*plugin_, &hostValues_, static_cast<const uint8_t*>(data), int32_t(size))
             ? LV2_STATE_SUCCESS
             : LV2_STATE_ERR_UNKNOWN;
}

// --- the editor's edits (UI thread) --------------------------------------------------

void MAudioPluginLV2Adapter::ShowHostValue(uint32_t port, float value) {
  // The host's editor interface reports ports by number; those outside the parameters are ignored.
  const int32_t n = ports_.GetParameterCount();
  if (port < MLV2PortTable::kFirstParameter || port >= MLV2PortTable::kFirstParameter + uint32_t(n)) return;
  const size_t i = port - MLV2PortTable::kFirstParameter;
  // The audio thread has already taken this value from the port, so there is nothing left to set.
  // The copy is only read here; ReadPort keeps it up to date.
  if (value == lastPortValues_[i].load(std::memory_order_relaxed)) return;
  const double normalised = MLV2PortTable::NormalisedOf(steps_[i], value);
  if (std::isnan(normalised)) return;
  // The host-write route, as a VST 3 controller's value takes it.
  MHostWriteScope writing;
  plugin_->SetParameterIfChanged(int32_t(i), normalised, false);
}

MHostEditQueue::Options MAudioPluginLV2Adapter::EditOptions() {
  // Only the UI thread's edits reach the queue, and go at once.
  MHostEditQueue::Options options;
  options.otherThreads = MHostEditQueue::OtherThreads::kSendAtOnce;
  options.queueCapacity = 0;
  return options;
}

// The gate for the edit calls below. Without an editor there is nobody to write to the host, the
// index must be one that steps_ can be asked for in SendEdit, and calls from other threads are
// dropped.
bool MAudioPluginLV2Adapter::TakesEdit(int32_t index) const noexcept {
  return editor_ != nullptr && index >= 0 && index < ports_.GetParameterCount() && IsGuiThreadOrNone();
}

void MAudioPluginLV2Adapter::SendAutomation(int32_t index, double value01) {
  if (TakesEdit(index)) edits_.Value(index, value01);
}

void MAudioPluginLV2Adapter::BeginEdit(int32_t index) {
  if (TakesEdit(index)) edits_.Begin(index);
}

void MAudioPluginLV2Adapter::EndEdit(int32_t index) {
  if (TakesEdit(index)) edits_.End(index);
}

void MAudioPluginLV2Adapter::SendChange(int32_t index, double value01) {
  if (TakesEdit(index)) edits_.Change(index, value01);
}

// With an editor, only its thread may end the changes; without one, any thread may.
void MAudioPluginLV2Adapter::EndProcessedChanges(bool all) {
  // Also without an editor: the changes are forgotten.
  if (editor_ == nullptr || IsGuiThreadOrNone()) edits_.EndProcessedChanges(all);
}

// Where edits_ delivers what the calls above put in. The editor is tested again, as it is the only
// way to the host.
void MAudioPluginLV2Adapter::SendEdit(const MHostEdit& edit) {
  if (editor_ == nullptr) return;
  switch (edit.kind) {
    case MHostEdit::Kind::kBegin:
      editor_->Touch(edit.index, true);
      break;
    case MHostEdit::Kind::kValue:
      // The reverse of the conversion in ReadPort: the normalised value goes back to the port's
      // scale by the same steps, so the host gets the value its port would hold.
      editor_->WriteParameter(edit.index, MLV2PortTable::PortValueOf(steps_[size_t(edit.index)], edit.value));
      break;
    case MHostEdit::Kind::kEnd:
      editor_->Touch(edit.index, false);
      break;
  }
}

// The tests run from left to right, so the editor is asked only if there is one and the call comes
// on its thread; otherwise the answer is false.
bool MAudioPluginLV2Adapter::ChangeEditorSize(const MVector2DT<int32_t>& size) {
  return editor_ != nullptr && IsGuiThreadOrNone() && editor_->RequestSize(size);
}
