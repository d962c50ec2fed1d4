/*
 * Presents one MAudioPlugin to a VST 3 host as a single object that answers as component,
 * processor and controller, so audio, state and parameters meet in one instance. initialize lays
 * out the buses and the parameter list and sizes the value queues to that list; the process path
 * relies on those sizes. Positions in the list (plug-in parameters, then bypass, then the MIDI
 * controllers) key the queues and stored values, while the host speaks in IDs, and IndexOf and
 * IDAt translate between the two. In a process call, host values go in first, then transport,
 * events and audio, and what the plug-in sent goes out last. The plug-in's own edits leave by one
 * of two routes: with the block while process runs, or through edits_ and SendEdit to the host's
 * handler otherwise.
 */
#include "host/vst3/MAudioPluginVST3Adapter.h"

#include "foundation/MException.h"
#include "host/MHostBusLayout.h"
#include "host/MHostMIDI.h"
#include "host/MHostStateStream.h"
#include "host/MHostTransport.h"
#include "host/vst3/MAudioPluginVST3AdapterEditor.h"
#include "plugin/MHostWriteScope.h"
#include "plugin/MPluginWindowSystem.h"
#include "plugin/MProcessingThreadScope.h"
#include "streams/MEncoding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <thread>

namespace vst3 = vellisant::platform::vst3;
using vst3::kInvalidArgument;
using vst3::kNoInterface;
using vst3::kNotImplemented;
using vst3::kResultFalse;
using vst3::kResultOk;
using vst3::kResultTrue;

namespace {

// Constant-initialised, so it is ready before any constructor of a static object runs in the
// module.
constinit MHostInstanceCount gVST3Instances;

// The process call on this thread: what the plug-in sends from there goes
// into the block's output lists (MHostEditQueue::InsideBlock).
struct ProcessingScope {
  // Members are built in the order they are declared and destroyed in reverse, so the processing
  // mark ends before the block does.
  explicit ProcessingScope(MHostEditQueue& edits) noexcept : block(edits) {}
  MHostEditQueue::Block block;
  // The parameter changes that come with the block are applied here.
  MProcessingThreadScope processing;
};

// Writes `text` into a host string of `room` characters, cut to fit with
// its terminating zero.
void CopyToHost(const MString& text, vst3::TChar* destination, int32_t room) {
  // One place is kept for the zero: a text of 200 characters in a room of 128 is cut to 127, and
  // destination[127] becomes the terminator.
  if (destination == nullptr || room <= 0) return;
  const int32_t n = std::min(text.GetLength(), room - 1);
  for (int32_t i = 0; i < n; ++i) destination[i] = text.GetChar(i);
  destination[n] = 0;
}

// Here the caller answers for the arguments: the destination must not be null and room must be at
// least 1, since room - 1 is turned into an unsigned size. The callers in this file pass
// 128-character arrays.
void CopyToHost(const std::u16string& text, vst3::TChar* destination, int32_t room) {
  const size_t n = std::min(text.size(), size_t(room - 1));
  std::copy_n(text.data(), n, destination);
  destination[n] = 0;
}

std::u16string Wide(const MString& text) {
  std::u16string wide;
  wide.reserve(size_t(text.GetLength()));
  for (int32_t i = 0; i < text.GetLength(); ++i) wide.push_back(text.GetChar(i));
  return wide;
}

// A host's zero-terminated text, read no further than one String128.
MString FromHost(const vst3::TChar* text) {
  // The bound is tested before the character is read, so a text without a terminator ends at 128
  // characters and index 128 is never touched.
  int32_t n = 0;
  while (n < 128 && text[n] != 0) ++n;
  return MString(text, n);
}

// Note velocities are the data byte over 127, the byte read as signed.
constexpr float kVelocityFactor = 0.007874016f;

// A note on or off the plug-in sent, as the host's event.
vst3::Event NoteEventOf(const MHostMIDIMessage& message) {
  vst3::Event event{};
  event.busIndex = 0;
  event.sampleOffset = message.sampleOffset;
  // The low four bits hold the channel: status 0x93 is a note on for channel 3, counted from 0.
  const auto channel = vst3::int16(message.bytes[0] & 15);
  const auto pitch = vst3::int16(static_cast<int8_t>(message.bytes[1]));
  const float velocity = float(static_cast<int8_t>(message.bytes[2])) * kVelocityFactor;
  // GenerateMIDIEvent lets only 0x80 and 0x90 through, so whatever is not a note on here is a note
  // off. A data byte of 100 has become a velocity of about 0.787 by now.
  if ((message.bytes[0] & 0xF0) == 0x90) {
    event.type = vst3::Event::kNoteOnEvent;
    event.noteOn.channel = channel;
    event.noteOn.pitch = pitch;
    event.noteOn.tuning = 0.0f;
    event.noteOn.velocity = velocity;
    event.noteOn.length = 0;
    // -1 says that the note has no ID; the host then pairs on and off by channel and pitch.
    event.noteOn.noteId = -1;
  } else {
    event.type = vst3::Event::kNoteOffEvent;
    event.noteOff.channel = channel;
    event.noteOff.pitch = pitch;
    event.noteOff.velocity = velocity;
    event.noteOff.noteId = -1;
    event.noteOff.tuning = 0.0f;
  }
  return event;
}

}  // namespace

MHostInstanceCount& GetVST3InstanceCount() noexcept { return gVST3Instances; }

// The controller parameters are the host layer's controllers in its order.
static_assert(MAudioPluginVST3Adapter::kControllerCount == MHostMIDI::kControllerCount);
// The numbers must agree because getMidiControllerAssignment adds the host's controller number to
// kFirstControllerID and ApplyParameterChange hands the same difference to MHostMIDI without a
// table in between.
static_assert(vst3::kPitchBend == MHostMIDI::kPitchBend && vst3::kAfterTouch == MHostMIDI::kAftertouch);

// --- construction -----------------------------------------------------------

MAudioPluginVST3Adapter::MAudioPluginVST3Adapter(std::unique_ptr<MAudioPlugin> plugin)
    : instance_(GetVST3InstanceCount()),
      plugin_(std::move(plugin)),
      outgoingMessages_(std::make_unique<MHostMIDIMessage[]>(kOutgoingEventCapacity)) {
  // The members exist by now, so throwing destroys them again, instance_ included, though the
  // destructor's body does not run.
  if (plugin_ == nullptr) throw MException(MString("No plug-in object."));
}

MAudioPluginVST3Adapter::~MAudioPluginVST3Adapter() {
  CallGuarded("MAudioPluginVST3Adapter::~MAudioPluginVST3Adapter", [&] {
    // Covers an object released without terminate. terminate sets the pointer to null, so the
    // context is not released twice.
    if (hostContext_ != nullptr) hostContext_->release();
    hostContext_ = nullptr;
    // Cleared before the plug-in is destroyed, so that nothing it does on its way out finds an
    // adapter to call.
    if (plugin_ != nullptr) plugin_->hostAdapter = nullptr;
    plugin_.reset();
  });
  // instance_ goes last: the count is lowered, the module deleted with the
  // last instance.
}

vst3::FUnknown* CreateVST3Instance(void*) {
  return CallGuarded("VST3 Plugin main", static_cast<vst3::FUnknown*>(nullptr), [&] {
    return CreateHostInstance([](std::unique_ptr<MAudioPlugin> plugin) -> vst3::FUnknown* {
      // Several of the adapter's bases lead to FUnknown, so the conversion has to name the one it
      // goes through.
      return static_cast<vst3::IAudioProcessor*>(new MAudioPluginVST3Adapter(std::move(plugin)));
    });
  });
}

// --- FUnknown ---------------------------------------------------------------------

vst3::tresult MAudioPluginVST3Adapter::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  void* answer = nullptr;
  // Each interface is a base at its own address, so the cast must name the right one before the
  // pointer becomes void*. FUnknown and IPluginBase can be reached through more than one base;
  // they are answered through IComponent every time, so repeated queries for FUnknown give the
  // same pointer, which hosts may compare to tell objects apart.
  if (vst3::SameID(iid, vst3::FUnknown::iid) || vst3::SameID(iid, vst3::IPluginBase::iid) ||
      vst3::SameID(iid, vst3::IComponent::iid))
    answer = static_cast<vst3::IComponent*>(this);
  else if (vst3::SameID(iid, vst3::IAudioProcessor::iid))
    answer = static_cast<vst3::IAudioProcessor*>(this);
  else if (vst3::SameID(iid, vst3::IEditController::iid))
    answer = static_cast<vst3::IEditController*>(this);
  else if (vst3::SameID(iid, vst3::IEditController2::iid))
    answer = static_cast<vst3::IEditController2*>(this);
  else if (vst3::SameID(iid, vst3::IUnitInfo::iid))
    answer = static_cast<vst3::IUnitInfo*>(this);
  else if (vst3::SameID(iid, vst3::IMidiMapping::iid))
    answer = static_cast<vst3::IMidiMapping*>(this);
  else if (vst3::SameID(iid, vst3::IConnectionPoint::iid))
    answer = static_cast<vst3::IConnectionPoint*>(this);
  *obj = answer;
  // The host's pointer has been set to null by now, and a refused query leaves the reference count
  // alone.
  if (answer == nullptr) return kNoInterface;
  addRef();
  return kResultOk;
}

vst3::uint32 MAudioPluginVST3Adapter::addRef() { return references_.fetch_add(1, std::memory_order_acq_rel) + 1; }

vst3::uint32 MAudioPluginVST3Adapter::release() {
  // fetch_sub answers the count before the subtraction, hence the - 1. The acquire-release order
  // lets the thread that reaches 0 see what the other threads wrote before they let go.
  const uint32 left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) {
    // The instance count and the module go with the object, under the
    // lock that creation holds.
    MLockGuard guard(GetInstanceLock());
    delete this;
  }
  // A local copy, since no member may be read once the object is deleted.
  return left;
}

// --- IPluginBase ------------------------------------------------------------------

vst3::tresult MAudioPluginVST3Adapter::initialize(FUnknown* context) {
  // The controller route after the component route, or a host's repeat.
  if (initialized_) return kResultOk;
  return CallGuarded("MAudioPluginVST3Adapter::initialize", kResultOk, [&] {
    // Raised before the work, so that terminate still clears up if one of the later steps throws.
    initialized_ = true;
    hostContext_ = context;
    // This reference is given back by terminate or, failing that, by the destructor.
    if (hostContext_ != nullptr) hostContext_->addRef();
    MAudioPlugin& p = *plugin_;
    transport_.Reset();
    p.hostAdapter = this;
    activating_ = false;
    // Both arrangements must be set before CreateBuses, which takes the channel counts of the
    // buses from them. A host that never calls setBusArrangements keeps this stereo layout.
    inputArrangement_ = vst3::speaker::kStereo;
    outputArrangement_ = vst3::speaker::kStereo;
    p.SetChannels(2, 2);
    CreateBuses();
    eventInputs_.clear();
    eventOutputs_.clear();
    // Event buses have 16 channels, one for each MIDI channel, and no speaker arrangement, hence
    // the 0. A plug-in that neither receives nor sends MIDI shows no event bus at all.
    if (p.receivesMIDI) eventInputs_.push_back(Bus{u"Midi In", vst3::kMain, vst3::kDefaultActive, 16, 0, true});
    if (p.sendsMIDI) eventOutputs_.push_back(Bus{u"Midi Out", vst3::kMain, vst3::kDefaultActive, 16, 0, true});
    RegisterParameters();
    // A starting rate, so that InitProcessing has one to work with; setupProcessing brings the
    // host's.
    p.SetSampleRate(44100.0);
    p.InitProcessing();
    return kResultOk;
  });
}

vst3::tresult MAudioPluginVST3Adapter::terminate() {
  return CallGuarded("MAudioPluginVST3Adapter::terminate", kResultOk, [&] {
    // A terminate without an initialize, or a second one, changes nothing. After a real one the
    // object can be initialised again.
    if (!initialized_) return kResultOk;
    initialized_ = false;
    audioInputs_.clear();
    audioOutputs_.clear();
    eventInputs_.clear();
    eventOutputs_.clear();
    // pluginParameterCount_ keeps its value, so IndexOf still maps IDs after this. The size checks
    // in getParamStringByValue, getParamValueByString and setParamNormalized are what refuse them.
    parameters_.clear();
    controllerValues_.clear();
    // Edits that arrive from here on end at the null test in SendEdit.
    handler_ = nullptr;
    peer_ = nullptr;
    if (hostContext_ != nullptr) hostContext_->release();
    hostContext_ = nullptr;
    return kResultOk;
  });
}

void MAudioPluginVST3Adapter::CreateBuses() {
  std::vector<MHostBusLayout::Bus> inputs, outputs;
  MHostBusLayout::Describe(*plugin_, inputs, outputs);
  // The lists are built from nothing each time, so the active flags return to their defaults: what
  // activateBus set before does not outlast a rebuild by setBusArrangements.
  audioInputs_.clear();
  audioOutputs_.clear();
  // One arrangement serves all inputs and one all outputs, so a sidechain is as wide as the main
  // input.
  const int32 inChannels = vst3::SpeakerCount(inputArrangement_);
  const int32 outChannels = vst3::SpeakerCount(outputArrangement_);
  for (const MHostBusLayout::Bus& bus : inputs) {
    if (bus.kind == MHostBusLayout::Kind::kMain)
      audioInputs_.push_back(Bus{u"Stereo In", vst3::kMain, vst3::kDefaultActive, inChannels, inputArrangement_, true});
    else
      audioInputs_.push_back(Bus{u"Sidechain", vst3::kAux, 0, inChannels, inputArrangement_, false});
  }
  // Bus number 0 is plain "Stereo Out", number 2 is "Stereo Out 2". All outputs start active,
  // whereas a sidechain input waits for activateBus.
  for (const MHostBusLayout::Bus& bus : outputs) {
    std::u16string name = u"Stereo Out";
    if (bus.number > 0) name += u" " + Wide(MString::FromInteger(bus.number));
    audioOutputs_.push_back(Bus{name, vst3::kMain, vst3::kDefaultActive, outChannels, outputArrangement_, true});
  }
}

void MAudioPluginVST3Adapter::RegisterParameters() {
  MAudioPlugin& p = *plugin_;
  // A negative count is taken as none: n sizes the list and is the position of the bypass
  // parameter.
  const int32 n = std::max(0, p.GetParameterCount());
  pluginParameterCount_ = n;
  parameters_.clear();
  parameters_.reserve(size_t(n) + 1 + kControllerCount);
  auto add = [&](ParamID id, const MString& title, int32 steps, double value, int32 flags) {
    // Zeroed first, so the fields not set below, such as the short title and the units, reach the
    // host as empty strings.
    vst3::ParameterInfo info{};
    info.id = id;
    CopyToHost(title, info.title, 128);
    info.stepCount = steps;
    info.defaultNormalizedValue = value;
    info.unitId = vst3::kRootUnitId;
    info.flags = flags;
    parameters_.push_back(info);
  };
  // A host's reset to default gives what a fresh instance has: the values
  // the plug-in starts with (its default band layout, its loaded default
  // settings), read once, before the host set any.
  if (hostValues_.GetFresh().size() != size_t(n)) hostValues_.TakeFresh(p);
  // Must follow TakeFresh: the entries' freshValue, which become the host's defaults below, come
  // from the values passed here.
  table_.Build(p, &hostValues_.GetFresh());
  // Discrete parameters with their steps, so that hosts offer their names
  // (getParamStringByValue at step / steps) rather than a slider.
  for (int32 i = 0; i < table_.GetCount(); ++i) {
    // IndexOf and IDAt take a plug-in parameter's ID as its position in parameters_, so the table
    // has to give n entries in that order, each with its position as its ID.
    const MHostParameterTable::Entry& entry = *table_.Get(i);
    const bool automated = (entry.flags & MHostParameterTable::kCanAutomate) != 0;
    add(ParamID(entry.id), entry.name, entry.steps, entry.freshValue,
        automated ? int32(vst3::ParameterInfo::kCanAutomate) : 0);
  }
  // One step means two states, so hosts show a switch. It must come straight after the plug-in's
  // parameters, because IndexOf answers n for it.
  add(kBypassID, MString("Bypass"), 1, 0.0, vst3::ParameterInfo::kCanAutomate | vst3::ParameterInfo::kIsBypass);
  // The titles count from 1, the IDs from 0: controller 0 is called "Controller 1". Without flags
  // they are not offered for automation; hosts find them through getMidiControllerAssignment.
  for (int32 k = 0; k < kControllerCount; ++k)
    add(kFirstControllerID + ParamID(k), MString("Controller ") + MString::FromInteger(k + 1), 0, 0.0, 0);
  // As long as parameters_ and indexed alike, though only the controllers' places are read:
  // getParamNormalized asks the plug-in itself for the others. setParamNormalized also checks its
  // index against this length.
  controllerValues_.assign(parameters_.size(), 0.0);
  for (size_t i = 0; i < parameters_.size(); ++i) controllerValues_[i] = parameters_[i].defaultNormalizedValue;
  // Sized here, on the host thread, for every registered parameter: the
  // audio thread then never allocates for them.
  pending_.Resize(parameters_.size());
  // The bypass place is needed here too, since SendBypassAutomation puts its value at that index.
  outgoingValues_.Resize(parameters_.size());
}

// With 10 plug-in parameters, IDs 0 to 9 are their own positions, bypass is at 10 and the first
// controller at 11. Any other ID gives -1, which callers must test before they index with it.
int32_t MAudioPluginVST3Adapter::IndexOf(ParamID id) const {
  const int32 n = pluginParameterCount_;
  if (id < ParamID(n)) return int32(id);
  if (id == kBypassID) return n;
  if (id >= kFirstControllerID && id < kFirstControllerID + ParamID(kControllerCount))
    return n + 1 + int32(id - kFirstControllerID);
  return -1;
}

// The inverse of IndexOf. It checks no range, so the index must be a position in parameters_: with
// 10 plug-in parameters, 10 gives kBypassID and 13 gives kFirstControllerID + 2.
MAudioPluginVST3Adapter::ParamID MAudioPluginVST3Adapter::IDAt(int32 index) const {
  const int32 n = pluginParameterCount_;
  if (index < n) return ParamID(index);
  if (index == n) return kBypassID;
  return kFirstControllerID + ParamID(index - n - 1);
}

// --- IComponent ---------------------------------------------------------------

vst3::tresult MAudioPluginVST3Adapter::getControllerClassId(TUID) { return kResultFalse; }

vst3::tresult MAudioPluginVST3Adapter::setIoMode(vst3::IoMode) { return kNotImplemented; }

// Null stands for a media type or direction that does not exist. getBusCount turns it into 0, the
// other callers into kInvalidArgument, so it must be tested before use.
std::vector<MAudioPluginVST3Adapter::Bus>* MAudioPluginVST3Adapter::BusList(int32 type, int32 dir) {
  if (type == vst3::kAudio)
    return dir == vst3::kInput ? &audioInputs_ : dir == vst3::kOutput ? &audioOutputs_ : nullptr;
  if (type == vst3::kEvent)
    return dir == vst3::kInput ? &eventInputs_ : dir == vst3::kOutput ? &eventOutputs_ : nullptr;
  return nullptr;
}

vst3::int32 MAudioPluginVST3Adapter::getBusCount(vst3::MediaType type, vst3::BusDirection dir) {
  const std::vector<Bus>* list = BusList(type, dir);
  return list != nullptr ? int32(list->size()) : 0;
}

vst3::tresult MAudioPluginVST3Adapter::getBusInfo(vst3::MediaType type, vst3::BusDirection dir, int32 index,
                                                  vst3::BusInfo& bus) {
  const std::vector<Bus>* list = BusList(type, dir);
  if (list == nullptr || index < 0 || index >= int32(list->size())) return kInvalidArgument;
  const Bus& b = (*list)[size_t(index)];
  bus.mediaType = type;
  bus.direction = dir;
  bus.channelCount = b.channels;
  CopyToHost(b.name, bus.name, 128);
  bus.busType = b.busType;
  bus.flags = b.flags;
  return kResultTrue;
}

vst3::tresult MAudioPluginVST3Adapter::getRoutingInfo(vst3::RoutingInfo&, vst3::RoutingInfo&) {
  return kNotImplemented;
}

vst3::tresult MAudioPluginVST3Adapter::activateBus(vst3::MediaType type, vst3::BusDirection dir, int32 index,
                                                   TBool state) {
  std::vector<Bus>* list = BusList(type, dir);
  if (list == nullptr || index < 0 || index >= int32(list->size())) return kInvalidArgument;
  (*list)[size_t(index)].active = state != 0;
  return kResultTrue;
}

vst3::tresult MAudioPluginVST3Adapter::setActive(TBool state) {
  return CallGuarded("MAudioPluginVST3Adapter::setActive", kResultOk, [&] {
    // InitProcessing may find a new latency and report it; the flag makes ReportLatency keep quiet
    // meanwhile.
    activating_ = true;
    // Lowers the flag however the function is left, by an exception too; were it to stay up, later
    // latency changes would never reach the host.
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{activating_};
    // Switching off needs no work; only switching on prepares processing afresh.
    if (state != 0) plugin_->InitProcessing();
    return kResultOk;
  });
}

vst3::tresult MAudioPluginVST3Adapter::getState(IBStream* state) {
  if (state == nullptr) return kInvalidArgument;
  return CallGuarded("MAudioPluginVST3Adapter::getState", kResultFalse, [&] {
    // Starts as a failure, so a Save that never gets as far as writing is not reported as a
    // success.
    tresult written = kResultFalse;
    MHostStateStream::Save(*plugin_, &hostValues_, [&](const uint8_t* data, int32_t size) {
      // The host only reads the bytes.
      written = state->write(const_cast<uint8_t*>(data), size, nullptr);
      // Tells Save whether the host's stream took the bytes; the stream's own answer is kept in
      // `written` for the host.
      return written == kResultOk;
    });
    return written;
  });
}

vst3::tresult MAudioPluginVST3Adapter::setState(IBStream* state) {
  if (state == nullptr) return kInvalidArgument;
  return CallGuarded("MAudioPluginVST3Adapter::setState", kResultFalse, [&] {
    // The host's stream fills `read` with the number of bytes it delivered, which may be fewer
    // than `room`.
    const bool loaded = MHostStateStream::Load(*plugin_, &hostValues_, [&](uint8_t* to, int32_t room, int32_t& read) {
      return state->read(to, room, &read) == kResultOk;
    });
    return loaded ? kResultOk : kResultFalse;
  });
}

// --- IAudioProcessor ---------------------------------------------------------------

vst3::tresult MAudioPluginVST3Adapter::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                          SpeakerArrangement* outputs, int32 numOuts) {
  // A null array is accepted as long as its count says there is nothing in it.
  if ((numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr)) return kInvalidArgument;
  return CallGuarded("MAudioPluginVST3Adapter::setBusArrangements", kResultFalse, [&] {
    MAudioPlugin& p = *plugin_;
    // Starting from the present arrangements means that a direction the host names no bus for
    // stays as it is.
    SpeakerArrangement in = inputArrangement_;
    SpeakerArrangement out = outputArrangement_;
    if (numIns > 0) in = inputs[0];
    if (numOuts > 0) out = outputs[0];
    // The widest bus of each direction decides whether the request fits, while the arrangement
    // itself is taken from the first bus.
    int32 maxIn = 0, maxOut = 0;
    for (int32 i = 0; i < numIns; ++i) maxIn = std::max(maxIn, vst3::SpeakerCount(inputs[i]));
    for (int32 i = 0; i < numOuts; ++i) maxOut = std::max(maxOut, vst3::SpeakerCount(outputs[i]));
    const int32 perBus = p.channelsPerBus;
    const SpeakerArrangement adapted = perBus == 2 ? vst3::speaker::kStereo : vst3::speaker::k80Music;
    // A request wider than the plug-in's buses is replaced by what they can carry. With 2 channels
    // per bus and a six-channel request, 2 < 6 makes `in` stereo; the comparison below then finds
    // stereo where six channels were asked for, and the host gets kResultFalse and can read the
    // stereo layout with getBusArrangement.
    if (perBus < maxIn) in = adapted;
    if (perBus < maxOut) out = adapted;
    const bool rebuild = in != inputArrangement_ || out != outputArrangement_;
    if (rebuild) {
      inputArrangement_ = in;
      outputArrangement_ = out;
      CreateBuses();
    }
    // Every bus the host named must carry what it asked for, or the host
    // would process with buses it does not know of; it then asks again or
    // reads what there is. Buses it did not name are not compared.
    auto asked = [](const std::vector<Bus>& buses, const SpeakerArrangement* wanted, int32 n) {
      // More buses than there are can't be granted, and the test also keeps the loop inside the
      // list.
      if (n > int32(buses.size())) return false;
      for (int32 i = 0; i < n; ++i)
        if (buses[size_t(i)].arrangement != wanted[i]) return false;
      return true;
    };
    // Compared after the rebuild, against the buses as they now stand, so a request that was
    // adapted counts as refused.
    const bool adopted = asked(audioInputs_, inputs, numIns) && asked(audioOutputs_, outputs, numOuts);
    // With unchanged arrangements the plug-in's channel counts are left alone too.
    if (!rebuild) return adopted ? kResultOk : kResultFalse;
    // Refused, the plug-in still processes what the buses now carry.
    if (adopted)
      p.SetChannels(maxIn, maxOut);
    else
      p.SetChannels(vst3::SpeakerCount(in), vst3::SpeakerCount(out));
    return adopted ? kResultOk : kResultFalse;
  });
}

vst3::tresult MAudioPluginVST3Adapter::getBusArrangement(vst3::BusDirection dir, int32 index, SpeakerArrangement& arr) {
  const std::vector<Bus>* list = BusList(vst3::kAudio, dir);
  if (list == nullptr || index < 0 || index >= int32(list->size())) return kInvalidArgument;
  arr = (*list)[size_t(index)].arrangement;
  return kResultTrue;
}

vst3::tresult MAudioPluginVST3Adapter::canProcessSampleSize(int32 symbolicSampleSize) {
  // ProcessBuses reads the 32-bit channel pointers only, so double precision is declined here and
  // by setupProcessing.
  return symbolicSampleSize == vst3::kSample32 ? kResultTrue : kResultFalse;
}

// A negative latency is answered as 0, because -1 turned into a uint32 would read as 4294967295
// samples.
vst3::uint32 MAudioPluginVST3Adapter::getLatencySamples() {
  return CallGuarded("MAudioPluginVST3Adapter::getLatencySamples", uint32(0),
                     [&] { return uint32(std::max(0, plugin_->GetTotalLatency())); });
}

vst3::uint32 MAudioPluginVST3Adapter::getTailSamples() {
  return CallGuarded("MAudioPluginVST3Adapter::getTailSamples", uint32(0), [&] {
    const int32_t tail = plugin_->GetTotalTailSize();
    // A negative tail size means that the sound never ends by itself, for which VST 3 has a value
    // of its own.
    return tail < 0 ? vst3::kInfiniteTail : uint32(tail);
  });
}

vst3::tresult MAudioPluginVST3Adapter::setupProcessing(vst3::ProcessSetup& setup) {
  // Tested first, so a refused setup leaves the block size, the rate and setup_ untouched.
  if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue) return kResultFalse;
  return CallGuarded("MAudioPluginVST3Adapter::setupProcessing", kResultOk, [&] {
    MAudioPlugin& p = *plugin_;
    // The longest block, so that processing is prepared for what the host
    // will send and never sizes anything on the audio thread.
    p.SetBlockSize(setup.maxSamplesPerBlock);
    // A rate of 100 or less, or one that is not a number, is passed over and the plug-in keeps the
    // rate it has. Others are rounded to whole hertz: 44099.9996 becomes 44100.
    if (setup.sampleRate > 100.0 && std::isfinite(setup.sampleRate)) {
      p.SetSampleRate(std::floor(setup.sampleRate + 0.5));
    }
    // Comes after block size and rate, so that processing is prepared with both new values.
    p.InitProcessing();
    setup_ = setup;
    return kResultOk;
  });
}

vst3::tresult MAudioPluginVST3Adapter::setProcessing(TBool) { return kNotImplemented; }

// --- process: audio thread ---------------------------------------------------------------

vst3::tresult MAudioPluginVST3Adapter::process(vst3::ProcessData& data) {
  CallGuarded("MAudioPluginVST3Adapter::process", [&] {
    // Must open before anything that can make the plug-in send. While it lives,
    // edits_.InsideBlock() holds, which steers SendValue and SendChange to outgoingValues_ and
    // keeps ReportLatency away from the host's handler.
    ProcessingScope scope(edits_);
    // Also in a block without samples: hosts send those to hand over
    // parameter changes alone.
    ApplyParameterChanges(data.inputParameterChanges);
    if (data.numSamples > 0) {
      MAudioPlugin& p = *plugin_;
      // Transport and notes come before the audio, so the block is rendered with the position and
      // the notes that belong to it.
      if (data.processContext != nullptr && p.followsHostTime) ReadTransport(*data.processContext);
      if (data.inputEvents != nullptr) DeliverEvents(*data.inputEvents);
      if (p.HasWorkForNextBlock()) [[unlikely]]
        ServiceOfflineWork(data);
      // Without buses, or with another sample size, no audio is rendered, but the parameter
      // changes and events above have still been taken.
      if ((data.numInputs > 0 || data.numOutputs > 0) && data.symbolicSampleSize == vst3::kSample32) ProcessBuses(data);
    }
    // Last, so that whatever the steps above sent leaves with this same block, and outside the
    // sample test, so that a block without samples delivers too.
    FlushOutgoing(data);
  });
  return kResultOk;
}

void MAudioPluginVST3Adapter::ApplyParameterChanges(vst3::IParameterChanges* changes) {
  MAudioPlugin& p = *plugin_;
  // What meets a busy lock is kept for the next block.
  const auto apply = [&](int32_t index, double value) { ApplyParameterChange(IDAt(index), value); };
  // The queue works with list positions, hence IDAt in `apply`. `held` tells whether the locks
  // were obtained: with them the new values are applied directly, without them they join the
  // waiting ones.
  pending_.ApplyWaiting(p.pluginLock, p.processingLock, apply, [&](bool held) {
    // The test stands inside the callback, so values kept from earlier blocks get their turn even
    // when the host brings no changes.
    if (changes == nullptr) return;
    const int32 count = changes->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
      vst3::IParamValueQueue* queue = changes->getParameterData(i);
      if (queue == nullptr) continue;
      const int32 points = queue->getPointCount();
      if (points <= 0) continue;
      int32 offset = 0;
      ParamValue value = 0.0;
      // Only the last point of each queue counts: with 0.2, 0.5 and 0.9 at samples 0, 64 and 128,
      // the whole block gets 0.9 and the offset is not used. The finite test must come before the
      // clamp, which would let a NaN through.
      if (queue->getPoint(points - 1, offset, value) != kResultOk || !std::isfinite(value)) continue;
      value = std::clamp(value, 0.0, 1.0);
      const ParamID id = queue->getParameterId();
      if (held)
        ApplyParameterChange(id, value);
      else
        KeepPending(id, value);
    }
  });
}

// Stored by list position, since the IDs of the bypass and the controllers are not positions.
void MAudioPluginVST3Adapter::KeepPending(ParamID id, ParamValue value) { pending_.Put(IndexOf(id), value); }

// Under the plug-in and processing locks.
void MAudioPluginVST3Adapter::ApplyParameterChange(ParamID id, ParamValue value) {
  MAudioPlugin& p = *plugin_;
  if (id == kBypassID) {
    // The middle counts as off: 0.5 gives false, anything above it true. getParamStringByValue
    // draws the line at the same place.
    p.bypassed = value > 0.5;
  } else if (id >= kFirstControllerID && id < kFirstControllerID + ParamID(kControllerCount)) {
    MHostMIDI::DeliverController(p, int32(id - kFirstControllerID), value);
  } else if (id < ParamID(pluginParameterCount_)) {
    // What comes in while edits_ is sending is taken as the host's echo of the plug-in's own
    // value, as in setParamNormalized.
    if (edits_.IsSending()) return;
    p.SetParameterIfChanged(int32(id), value, false);
  }
}

void MAudioPluginVST3Adapter::ReadTransport(const vst3::ProcessContext& context) {
  using C = vst3::ProcessContext;
  // The host fills in only what it knows and marks it in these bits. The numbers below are copied
  // regardless, so each means something only when its flag is set: without kTempoValid, `tempo` is
  // whatever the host left there.
  const uint32 state = context.state;
  MHostTimeInfo time;
  time.hasPosition = (state & C::kProjectTimeMusicValid) != 0;
  time.position = context.projectTimeMusic;
  time.hasTempo = (state & C::kTempoValid) != 0;
  time.tempo = context.tempo;
  time.hasTimeSignature = (state & C::kTimeSigValid) != 0;
  time.numerator = context.timeSigNumerator;
  time.denominator = context.timeSigDenominator;
  time.hasBarStart = (state & C::kBarPositionValid) != 0;
  time.barStart = context.barPositionMusic;
  time.cycleActive = (state & C::kCycleActive) != 0;
  time.cycleStart = context.cycleStartMusic;
  time.cycleEnd = context.cycleEndMusic;
  time.playing = (state & C::kPlaying) != 0;
  transport_.Apply(time, *plugin_);
}

void MAudioPluginVST3Adapter::DeliverEvents(vst3::IEventList& events) {
  MAudioPlugin& p = *plugin_;
  // The editor shows what the events changed; an atomic flag, so the audio
  // thread may raise it.
  if (MPluginWindowSystem* windows = GetPluginWindowSystem()) windows->RequestUpdate();
  const int32 count = events.getEventCount();
  for (int32 i = 0; i < count; ++i) {
    vst3::Event event{};
    // An event the host fails to hand over is skipped; the rest of the list is still delivered.
    if (events.getEvent(i, event) != kResultOk) continue;
    switch (event.type) {
      case vst3::Event::kNoteOnEvent:
      case vst3::Event::kNoteOffEvent: {
        // Note on and note off are different members of the event's union, so each field must be
        // read from the one that the type names.
        const bool on = event.type == vst3::Event::kNoteOnEvent;
        MHostMIDI::DeliverNote(p, event.sampleOffset, on ? event.noteOn.channel : event.noteOff.channel,
                               on ? event.noteOn.pitch : event.noteOff.pitch,
                               double(on ? event.noteOn.velocity : event.noteOff.velocity), on);
        break;
      }
      case vst3::Event::kDataEvent:
        // Empty data is left out. The size is unsigned and goes on as an int32_t, so 3000000000 is
        // capped at 2147483647 instead of turning negative.
        if (event.data.bytes != nullptr && event.data.size > 0)
          p.ProcessMIDIEvent(
              event.sampleOffset, event.data.bytes,
              int32_t(std::min<uint32_t>(event.data.size, uint32_t(std::numeric_limits<int32_t>::max()))));
        break;
      // Other kinds of events are passed over without an error.
      default:
        break;
    }
  }
}

void MAudioPluginVST3Adapter::ServiceOfflineWork(const vst3::ProcessData& data) {
  // Faster than real time the update thread comes too late: the block that
  // carries a change is rendered with it. In real time it stays there. What
  // the work reports to the host goes out with this block.
  if (data.processMode != vst3::kOffline) return;
  CallGuarded("MAudioPluginVST3Adapter::ServiceOfflineWork", [&] { plugin_->ServiceWorkForNextBlock(); });
}

void MAudioPluginVST3Adapter::ProcessBuses(vst3::ProcessData& data) {
  MAudioPlugin& p = *plugin_;
  // All slots start as null and stay so for channels the host did not pass; ProcessAudio receives
  // the full arrays either way.
  float* inputs[MAudioPlugin::kChannelSlots] = {};
  float* outputs[MAudioPlugin::kChannelSlots] = {};
  // Only the buses and channels the host passed.
  auto pack = [&](const vst3::AudioBusBuffers* buses, int32 hostBuses, const MStringList& names, float** slots) {
    // The smaller count wins: buses beyond the plug-in's are ignored, and those the host leaves
    // out are never read.
    const int32 n = std::min(hostBuses, MHostBusLayout::BusCount(names.GetCount(), p.channelsPerBus));
    for (int32 b = 0; b < n && buses != nullptr; ++b)
      MHostBusLayout::PackBus(b, buses[b].channelBuffers32, buses[b].numChannels, slots);
  };
  pack(data.inputs, data.numInputs, p.inputChannelNames, inputs);
  pack(data.outputs, data.numOutputs, p.outputChannelNames, outputs);
  p.ProcessAudio(inputs, outputs, data.numSamples, true);
}

void MAudioPluginVST3Adapter::FlushOutgoing(vst3::ProcessData& data) {
  // Without an event list nothing is taken out of midi_ in this block.
  if (data.outputEvents != nullptr) {
    // The buffer was allocated in the constructor with this capacity, so the audio thread
    // allocates nothing here, and Take is told where the buffer ends.
    const uint32_t count = midi_.Take(outgoingMessages_.get(), kOutgoingEventCapacity);
    for (uint32_t i = 0; i < count; ++i) {
      vst3::Event event = NoteEventOf(outgoingMessages_[i]);
      data.outputEvents->addEvent(event);
    }
  }
  // Without an output list the values wait for the next block.
  if (data.outputParameterChanges != nullptr) {
    outgoingValues_.Drain([&](int32_t index, double value) {
      int32 queueIndex = 0;
      // The host may refuse a queue by answering null; that value is then not sent.
      if (vst3::IParamValueQueue* queue = data.outputParameterChanges->addParameterData(IDAt(index), queueIndex)) {
        int32 pointIndex = 0;
        // One point at the start of the block, since the values are kept by position in the list
        // and carry no sample offset.
        queue->addPoint(0, value, pointIndex);
      }
    });
  }
}

// --- IEditController -------------------------------------------------------------------

vst3::tresult MAudioPluginVST3Adapter::setComponentState(IBStream*) { return kNotImplemented; }

vst3::int32 MAudioPluginVST3Adapter::getParameterCount() { return int32(parameters_.size()); }

vst3::tresult MAudioPluginVST3Adapter::getParameterInfo(int32 paramIndex, vst3::ParameterInfo& info) {
  if (paramIndex < 0 || paramIndex >= int32(parameters_.size())) return kResultFalse;
  info = parameters_[size_t(paramIndex)];
  return kResultTrue;
}

vst3::tresult MAudioPluginVST3Adapter::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) {
  if (string == nullptr) return kInvalidArgument;
  // Emptied before the checks, so the host finds a terminated string even when the ID is refused.
  string[0] = 0;
  const int32 index = IndexOf(id);
  if (index < 0 || size_t(index) >= parameters_.size()) return kResultFalse;
  return CallGuarded("MAudioPluginVST3Adapter::getParamStringByValue", kResultFalse, [&] {
    // The plug-in names its own parameters' values. Bypass reads "On" or "Off", and a controller
    // shows three decimals: 0.25 as "0.250", a value that is not finite as "0.000".
    MString text;
    if (index < pluginParameterCount_)
      text = plugin_->GetParameterValueNameFrom01(int32(id), valueNormalized);
    else if (id == kBypassID)
      text = MString(valueNormalized > 0.5 ? "On" : "Off");
    else
      text = MString::FromFormat("%.3f", std::isfinite(valueNormalized) ? valueNormalized : 0.0);
    CopyToHost(text, string, 128);
    return kResultOk;
  });
}

vst3::tresult MAudioPluginVST3Adapter::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
  if (string == nullptr) return kInvalidArgument;
  const int32 index = IndexOf(id);
  if (index < 0 || size_t(index) >= parameters_.size()) return kResultFalse;
  return CallGuarded("MAudioPluginVST3Adapter::getParamValueByString", kResultFalse, [&] {
    const MString text = FromHost(string);
    if (index < pluginParameterCount_) {
      // Normalised for the host whatever the text names.
      const double parsed = plugin_->ParseParameterValueName(int32(id), text);
      // Where the plug-in makes no number of the text, the host's value is left as it was.
      if (!std::isfinite(parsed)) return kResultFalse;
      valueNormalized = std::clamp(parsed, 0.0, 1.0);
      return kResultOk;
    }
    const std::string bytes = ToUTF8String(text);
    // The letter case must match. "on" goes on to the number parser, finds no digits there and is
    // refused, while "0.7" is taken as a number for the bypass as well.
    if (id == kBypassID && (bytes == "On" || bytes == "Off")) {
      valueNormalized = bytes == "On" ? 1.0 : 0.0;
      return kResultOk;
    }
    char* end = nullptr;
    const double value = std::strtod(bytes.c_str(), &end);
    // An unmoved `end` means that no number was found. Text after a number does no harm: "0.5 x"
    // gives 0.5. strtod also reads "inf", which the finite test turns away, and "2" is clamped to
    // 1.0 below.
    if (end == bytes.c_str() || !std::isfinite(value)) return kResultFalse;
    valueNormalized = std::clamp(value, 0.0, 1.0);
    return kResultOk;
  });
}

// Plain and normalised values are one and the same for this adapter, in both directions; readable
// values come from getParamStringByValue.
vst3::ParamValue MAudioPluginVST3Adapter::normalizedParamToPlain(ParamID, ParamValue valueNormalized) {
  return valueNormalized;
}

vst3::ParamValue MAudioPluginVST3Adapter::plainParamToNormalized(ParamID, ParamValue plainValue) { return plainValue; }

vst3::ParamValue MAudioPluginVST3Adapter::getParamNormalized(ParamID id) {
  // Bypass and plug-in parameters are read live, so a change made in the editor or by a loaded
  // state shows at once, with no second copy to keep in step.
  if (id == kBypassID) return plugin_->bypassed ? 1.0 : 0.0;
  if (id < ParamID(std::max(0, plugin_->GetParameterCount()))) return plugin_->GetParameter(int32(id));
  const int32 index = IndexOf(id);
  // Strictly greater, which leaves out the bypass place at pluginParameterCount_ and the -1 of an
  // unknown ID; those end with 0.0.
  if (index > pluginParameterCount_ && size_t(index) < controllerValues_.size())
    return controllerValues_[size_t(index)];
  return 0.0;
}

// The value is the plug-in's at once, as a VST 2.4 host's setParameter
// makes it: hosts save the state straight after setting values, before any
// block ran. The block that brings the same value then changes nothing.
// The host-write route of plugin/MAudioPluginAutomation.cpp, which says where the two
// formats still differ.
vst3::tresult MAudioPluginVST3Adapter::setParamNormalized(ParamID id, ParamValue value) {
  const int32 index = IndexOf(id);
  // Refused before the clamp, because a NaN would pass through it unchanged.
  if (index < 0 || size_t(index) >= controllerValues_.size() || !std::isfinite(value)) return kResultFalse;
  value = std::clamp(value, 0.0, 1.0);
  return CallGuarded("MAudioPluginVST3Adapter::setParamNormalized", kResultFalse, [&] {
    if (index < pluginParameterCount_ || id == kBypassID) {
      // The host's echo of a value the plug-in sent holds it already.
      if (edits_.IsSending()) return kResultTrue;
      if (id == kBypassID) {
        plugin_->bypassed = value > 0.5;
      } else {
        // Spans just the SetParameter call, marking it as a write by the host.
        MHostWriteScope writing;
        plugin_->SetParameter(int32(id), value, false);
      }
    } else {
      // Only remembered for getParamNormalized. The plug-in gets a controller's movement when it
      // arrives with a block, in ApplyParameterChange.
      controllerValues_[size_t(index)] = value;
    }
    return kResultTrue;
  });
}

vst3::tresult MAudioPluginVST3Adapter::setComponentHandler(vst3::IComponentHandler* handler) {
  // Null takes the handler away; the methods that send edits or report latency test for it.
  handler_ = handler;
  return kResultOk;
}

vst3::IPlugView* MAudioPluginVST3Adapter::createView(FIDString name) {
  // The whole name with its terminating zero, letter case included.
  if (name == nullptr || std::strcmp(name, "editor") != 0) return nullptr;
  // Kept so that ChangeEditorSize can name the view to the host's frame; a later call puts its own
  // view in its place. When memory runs out the host gets null, its sign that there is no view.
  editorView_ = new (std::nothrow) MEditor(*this);
  return editorView_;
}

// --- IEditController2 -------------------------------------------------------------------

vst3::tresult MAudioPluginVST3Adapter::setKnobMode(vst3::KnobMode mode) {
  knobMode_ = mode;
  return kResultTrue;
}

vst3::tresult MAudioPluginVST3Adapter::openHelp(TBool) { return kResultFalse; }
vst3::tresult MAudioPluginVST3Adapter::openAboutBox(TBool) { return kResultFalse; }

// --- IUnitInfo -------------------------------------------------------------------------------

vst3::int32 MAudioPluginVST3Adapter::getUnitCount() { return 1; }

vst3::tresult MAudioPluginVST3Adapter::getUnitInfo(int32 unitIndex, vst3::UnitInfo& info) {
  if (unitIndex != 0) return kResultFalse;
  // RegisterParameters files every parameter under this unit, so the single root covers the whole
  // list.
  info.id = vst3::kRootUnitId;
  info.parentUnitId = vst3::kNoParentUnitId;
  CopyToHost(std::u16string(u"Root"), info.name, 128);
  info.programListId = vst3::kNoProgramListId;
  return kResultTrue;
}

// Goes with kNoProgramListId in getUnitInfo: with no lists announced, the program calls below have
// nothing to answer.
vst3::int32 MAudioPluginVST3Adapter::getProgramListCount() { return 0; }
vst3::tresult MAudioPluginVST3Adapter::getProgramListInfo(int32, vst3::ProgramListInfo&) { return kResultFalse; }
vst3::tresult MAudioPluginVST3Adapter::getProgramName(vst3::ProgramListID, int32, String128) { return kResultFalse; }
vst3::tresult MAudioPluginVST3Adapter::getProgramInfo(vst3::ProgramListID, int32, const vst3::char8*, String128) {
  return kResultFalse;
}
vst3::tresult MAudioPluginVST3Adapter::hasProgramPitchNames(vst3::ProgramListID, int32) { return kResultFalse; }
vst3::tresult MAudioPluginVST3Adapter::getProgramPitchName(vst3::ProgramListID, int32, int16, String128) {
  return kResultFalse;
}
vst3::UnitID MAudioPluginVST3Adapter::getSelectedUnit() { return vst3::kRootUnitId; }
vst3::tresult MAudioPluginVST3Adapter::selectUnit(vst3::UnitID) { return kResultTrue; }
vst3::tresult MAudioPluginVST3Adapter::getUnitByBus(vst3::MediaType, vst3::BusDirection, int32, int32, vst3::UnitID&) {
  return kResultFalse;
}
vst3::tresult MAudioPluginVST3Adapter::setUnitProgramData(int32, int32, IBStream*) { return kResultFalse; }

// --- IMidiMapping --------------------------------------------------------------------------

vst3::tresult MAudioPluginVST3Adapter::getMidiControllerAssignment(int32, int16, vst3::CtrlNumber midiControllerNumber,
                                                                   ParamID& id) {
  // Controllers outside the 130 have no parameter.
  if (midiControllerNumber < 0 || midiControllerNumber >= kControllerCount) return kResultFalse;
  // Controller 7 becomes kFirstControllerID + 7, whatever the bus and channel, so all channels
  // share one parameter per controller. The host then sends the controller's movements as changes
  // of that parameter.
  id = kFirstControllerID + ParamID(midiControllerNumber);
  return kResultOk;
}

// --- IConnectionPoint ------------------------------------------------------------------------

vst3::tresult MAudioPluginVST3Adapter::connect(vst3::IConnectionPoint* other) {
  if (other == nullptr) return kInvalidArgument;
  // One peer at a time: a second one is refused until disconnect has named the first.
  if (peer_ != nullptr) return kResultFalse;
  peer_ = other;
  return kResultOk;
}

vst3::tresult MAudioPluginVST3Adapter::disconnect(vst3::IConnectionPoint* other) {
  if (peer_ == nullptr || other != peer_) return kResultFalse;
  peer_ = nullptr;
  return kResultOk;
}

vst3::tresult MAudioPluginVST3Adapter::notify(vst3::IMessage* message) {
  // No message is understood, so a valid one is declined rather than called an invalid argument.
  return message == nullptr ? kInvalidArgument : kResultFalse;
}

// --- MAudioPluginAdapter -----------------------------------------------------------------------

// The editor's edits, the route of plugin/MAudioPluginAutomation.cpp: the
// queue (edits_) decides the thread and the gestures; SendEdit translates.

MHostEditQueue::Options MAudioPluginVST3Adapter::EditOptions() {
  // Every thread's edits at once, as the handler takes them; at most 16
  // gestures open.
  MHostEditQueue::Options options;
  options.otherThreads = MHostEditQueue::OtherThreads::kSendAtOnce;
  options.trackGestures = true;
  options.queueCapacity = 0;
  options.maxOpenGestures = 16;
  return options;
}

void MAudioPluginVST3Adapter::SendValue(int32 index, double value01) {
  // Inside process the value waits in outgoingValues_ for FlushOutgoing, even without a handler.
  // Outside it needs one: with none set the value is not sent, and the host learns it when it next
  // asks getParamNormalized.
  if (edits_.InsideBlock())
    outgoingValues_.Put(index, std::clamp(value01, 0.0, 1.0));
  else if (handler_ != nullptr)
    edits_.Value(index, value01);
}

void MAudioPluginVST3Adapter::SendAutomation(int32_t index, double value01) {
  CallGuarded("MAudioPluginVST3Adapter::SendAutomation", [&] {
    // The upper bound shuts out the bypass place, which is the very next index; that value has its
    // own way through SendBypassAutomation.
    if (index >= 0 && index < pluginParameterCount_ && std::isfinite(value01)) SendValue(index, value01);
  });
}

void MAudioPluginVST3Adapter::BeginEdit(int32_t index) {
  CallGuarded("MAudioPluginVST3Adapter::BeginEdit", [&] {
    // A begin that is turned down here leaves no open gesture in edits_, yet EndEdit may still
    // come for the same index and is passed on unchecked.
    if (index < 0 || index >= pluginParameterCount_ || handler_ == nullptr) return;
    edits_.Begin(index);
  });
}

void MAudioPluginVST3Adapter::EndEdit(int32_t index) {
  // The handler the gesture began with may have gone (setComponentHandler):
  // the gesture still closes.
  CallGuarded("MAudioPluginVST3Adapter::EndEdit", [&] { edits_.End(index); });
}

void MAudioPluginVST3Adapter::SendChange(int32_t index, double value01) {
  CallGuarded("MAudioPluginVST3Adapter::SendChange", [&] {
    // Checked ahead of both routes. Without a handler, SendValue sorts out whether there is still
    // a block to carry the value.
    if (index < 0 || index >= pluginParameterCount_ || !std::isfinite(value01)) return;
    // Inside process the value goes out with the block, as any other.
    if (handler_ == nullptr || edits_.InsideBlock())
      SendValue(index, value01);
    else
      edits_.Change(index, value01);
  });
}

void MAudioPluginVST3Adapter::EndProcessedChanges(bool all) {
  CallGuarded("MAudioPluginVST3Adapter::EndProcessedChanges", [&] { edits_.EndProcessedChanges(all); });
}

void MAudioPluginVST3Adapter::SendBypassAutomation(bool on) {
  // Never in a gesture: outside process always one of its own.
  CallGuarded("MAudioPluginVST3Adapter::SendBypassAutomation", [&] { SendValue(IndexOf(kBypassID), on ? 1.0 : 0.0); });
}

void MAudioPluginVST3Adapter::SendEdit(const MHostEdit& edit) {
  // Read once, so that the null test and the call below use the same pointer even if the handler
  // is replaced in between.
  vst3::IComponentHandler* handler = handler_;
  if (handler == nullptr) return;
  const ParamID id = IDAt(edit.index);
  // VST 3 wants beginEdit, performEdit and endEdit in that order for each parameter. edits_ keeps
  // the order; this step only turns each edit into the matching call.
  switch (edit.kind) {
    case MHostEdit::Kind::kBegin:
      handler->beginEdit(id);
      break;
    case MHostEdit::Kind::kValue:
      handler->performEdit(id, edit.value);
      break;
    case MHostEdit::Kind::kEnd:
      handler->endEdit(id);
      break;
  }
}

void MAudioPluginVST3Adapter::GenerateMIDIEvent(int32_t sampleOffset, const uint8_t (&midiBytes)[4]) {
  // Drops the channel from the status for the test: 0x91 becomes 0x90. The bytes sent on keep it,
  // and NoteEventOf reads it from there.
  const uint8_t status = midiBytes[0] & 0xF0;
  // Notes only: VST 3 output here carries nothing else.
  if (status != 0x90 && status != 0x80) return;
  // Held in midi_ until FlushOutgoing takes it at the end of a process call.
  midi_.Send(sampleOffset, midiBytes);
}

bool MAudioPluginVST3Adapter::ChangeEditorSize(const MVector2DT<int32_t>& size) {
  // resizeView may make the host set the view's size before it returns, which can lead back here.
  // Answering true ends that circle instead of asking the host a second time.
  if (resizing_) return true;
  return CallGuarded("MAudioPluginVST3Adapter::ChangeEditorSize", false, [&] {
    // Only an attached view has a frame to resize: sizes the editor takes
    // while the host asks getSize reach it as that answer.
    if (plugin_->GetEditor() == nullptr || !plugin_->editorOpened || plugFrame_ == nullptr || editorView_ == nullptr)
      return false;
    // Left, top, right, bottom: an editor of 800 by 600 asks for {0, 0, 800, 600}.
    vst3::ViewRect rect{0, 0, size.x, size.y};
    // Lowers the flag on every way out; left up, it would have each later size change answered
    // with true and never passed to the host.
    struct Resizing {
      explicit Resizing(bool& flag) : flag_(flag) { flag_ = true; }
      ~Resizing() { flag_ = false; }
      bool& flag_;
    } resizing(resizing_);
    return plugFrame_->resizeView(editorView_, &rect) == kResultOk;
  });
}

void MAudioPluginVST3Adapter::ReportLatency() {
  CallGuarded("MAudioPluginVST3Adapter::ReportLatency", [&] {
    // While setActive runs the host reads the latency afterwards; from the
    // audio thread the handler is never called.
    if (activating_ || handler_ == nullptr || edits_.InsideBlock()) return;
    // Makes the host ask getLatencySamples again, so the plug-in must hold its new latency before
    // it calls here.
    handler_->restartComponent(vst3::kLatencyChanged);
  });
}
