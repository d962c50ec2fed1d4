/*
 * Translates between the VST 2 host interface and an MAudioPlugin. The host holds the record
 * effect_, whose static entries find the adapter through its object field; Dispatcher sends
 * opcodes on to the member functions, and effClose deletes the adapter. Audio blocks run through
 * Perform, which sends waiting edits, updates the time, repacks the host's channel pointers when
 * they changed, processes, and then sends the MIDI produced. Editor changes go into edits_ and
 * come back through SendEdit as host calls. Failures are caught before they can cross into the
 * host, since its interface is plain C.
 */
#include "host/vst2/MAudioPluginVSTAdapter.h"

#include "foundation/MException.h"
#include "foundation/MSharedBuffer.h"
#include "host/MHostBusLayout.h"
#include "host/MHostEditorEmbedding.h"
#include "host/MHostStateStream.h"
#include "host/MHostTransport.h"
#include "plugin/MPluginWindowSystem.h"
#include "streams/MEncoding.h"
#include "streams/MMemoryStream.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// constinit makes the count ready before any code of the binary runs, so an instance cannot meet
// it uninitialised. The instances share it, each through its instance_ member.
constinit MHostInstanceCount gVST2Instances;

}  // namespace

MHostInstanceCount& GetVST2InstanceCount() noexcept { return gVST2Instances; }

namespace Vst2 {

namespace vst2abi = vellisant::platform::vst2;

namespace {

constexpr int32_t kUniqueID = vst2abi::FourCharacters('X', 'q', 'r', 'n');
// Hosts older than VST 2.3 know only stereo pins.
constexpr std::intptr_t kFirstMultiBusVersion = 2300;
constexpr std::intptr_t kFirstVST2Version = 100;

// The time information a block asks for, and what incoming MIDI needs.
constexpr std::int32_t kBlockTimeRequest =
    vst2abi::kVstTransportChanged | vst2abi::kVstTransportPlaying | vst2abi::kVstTransportCycleActive |
    vst2abi::kVstAutomationWriting | vst2abi::kVstAutomationReading | vst2abi::kVstPpqPosValid |
    vst2abi::kVstTempoValid | vst2abi::kVstBarsValid | vst2abi::kVstCyclePosValid | vst2abi::kVstTimeSigValid;
constexpr std::int32_t kMIDITimeRequest =
    vst2abi::kVstPpqPosValid | vst2abi::kVstTempoValid | vst2abi::kVstBarsValid | vst2abi::kVstTimeSigValid;

// Writes `text` as UTF-8 into a host field of `field` bytes: cut to fit
// with its terminating zero, never inside a character.
void CopyToHost(const MString& text, char* destination, std::size_t field) {
  // A field of 0 bytes has no room even for the terminating zero, so nothing is written.
  if (destination == nullptr || field == 0) return;
  const std::string bytes = ToUTF8String(text);
  std::size_t n = std::min(bytes.size(), field - 1);
  // Bytes of the form 10xxxxxx continue a character, so the cut moves back to a character's start.
  // "aé" is the 3 bytes 61 C3 A9; in a field of 3, n starts at 2, byte 2 is A9 and n drops to 1,
  // byte 1 is C3, a start, and only "a" is copied.
  if (n < bytes.size()) {
    while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(destination, bytes.data(), n);
  destination[n] = '\0';
}

// The text getters call this before their guarded part, so that a failure leaves the host an empty
// string and not whatever its buffer held.
void ClearHostText(char* destination) {
  if (destination != nullptr) destination[0] = '\0';
}

// The host's time record for the transport: every field given, the cycle
// whenever its range is not empty.
MHostTimeInfo TimeOf(const vst2abi::VstTimeInfo& info) noexcept {
  MHostTimeInfo time;
  time.hasPosition = time.hasTempo = time.hasTimeSignature = time.hasBarStart = true;
  time.position = info.ppqPos;
  time.tempo = info.tempo;
  time.numerator = info.timeSigNumerator;
  time.denominator = info.timeSigDenominator;
  time.barStart = info.barStartPos;
  time.cycleActive = true;
  time.cycleStart = info.cycleStartPos;
  time.cycleEnd = info.cycleEndPos;
  // Playing is the one thing taken from the flags; the other fields are copied without asking
  // which of them the host marked as valid.
  time.playing = (info.flags & vst2abi::kVstTransportPlaying) != 0;
  return time;
}

// Pointers two at a time: a table's entries against those last repacked
// from, every one compared and one test at the end.
using PointerPair = std::uintptr_t __attribute__((vector_size(2 * sizeof(std::uintptr_t))));

// memcpy reads the two pointers without asking for the alignment of the vector type, which the
// host's table need not have. Both pointers must exist.
inline PointerPair LoadPair(float* const* pointers) noexcept {
  PointerPair pair;
  std::memcpy(&pair, pointers, sizeof(pair));
  return pair;
}

// Adds to `differ` the bits in which the first `count` of `host` differ
// from `last`; `pairs` is count rounded down to even.
inline void AddTableDifference(float* const* host, float* const* last, int32_t pairs, int32_t count,
                               PointerPair& differ) noexcept {
  // XOR leaves zero only for equal pointers, and OR keeps every difference found, so the loop
  // needs no branch per entry and the caller tests once.
  for (int32_t c = 0; c < pairs; c += 2) differ |= LoadPair(host + c) ^ LoadPair(last + c);
  // With count 3 and pairs 2 the loop has done entries 0 and 1. Entry 2 is compared alone, because
  // a pair load would read a fourth pointer the table may not have.
  if (pairs != count) [[unlikely]]
    differ[0] |= reinterpret_cast<std::uintptr_t>(host[pairs]) ^ reinterpret_cast<std::uintptr_t>(last[pairs]);
}

// The pointers of an event list: as many as it holds events, however many
// the declaration shows.
template <typename List, typename Pointer>
Pointer* EventPointers(List* list) {
  using Byte = std::conditional_t<std::is_const_v<List>, const unsigned char, unsigned char>;
  // The address is worked out in bytes from the start of the list, so that indexes are not bound
  // to the declared length of the events array. The result is const when the list is.
  return reinterpret_cast<Pointer*>(reinterpret_cast<Byte*>(list) + offsetof(vst2abi::VstEvents, events));
}

// Answers for a missing host: nothing to every call.
std::intptr_t NoHost(vst2abi::AEffect*, std::int32_t, std::int32_t, std::intptr_t, void*, float) { return 0; }

// The object field is an untyped pointer, so the class named here must be exactly the one the
// constructor stored in it.
MAudioPluginVSTAdapter* Of(vst2abi::AEffect* effect) {
  return effect != nullptr ? static_cast<MAudioPluginVSTAdapter*>(effect->object) : nullptr;
}

// A side of the editor as the host's 16-bit rectangle takes it; a window
// of 4 pixels or less is none.
std::int16_t RectSide(int32_t length) {
  const auto side = static_cast<std::int16_t>(length);
  return side <= 4 ? std::int16_t(0) : side;
}

}  // namespace

// --- construction -----------------------------------------------------------

MAudioPluginVSTAdapter::MAudioPluginVSTAdapter(vst2abi::HostCallback audioMaster, std::unique_ptr<MAudioPlugin> plugin)
    : instance_(GetVST2InstanceCount()),
      plugin_(std::move(plugin)),
      audioMaster_(audioMaster != nullptr ? audioMaster : &NoHost),
      outgoingMessages_(std::make_unique<MHostMIDIMessage[]>(kOutgoingMIDICapacity)),
      outgoingRecords_(std::make_unique<vst2abi::VstMidiEvent[]>(kOutgoingMIDICapacity)),
      outgoingList_(std::make_unique<unsigned char[]>(offsetof(vst2abi::VstEvents, events) +
                                                      kOutgoingMIDICapacity * sizeof(vst2abi::VstEvent*))) {
  // Thrown from the constructor, so the destructor does not run, but the members already made are
  // destroyed, instance_ among them. CreateVSTInstance turns the exception into a null result.
  if (plugin_ == nullptr) throw MException(MString("No plug-in object."));
  // The effect record as the host first sees it: one input, two outputs,
  // replacing processing; counts and flags follow below.
  effect_.magic = vst2abi::kEffectMagic;
  // The record takes plain function pointers, so these are static functions that look up the
  // adapter first.
  effect_.dispatcher = &Dispatcher;
  effect_.process = &ProcessThunk;
  effect_.setParameter = &SetParameterThunk;
  effect_.getParameter = &GetParameterThunk;
  effect_.processReplacing = &ProcessReplacingThunk;
  effect_.numPrograms = 0;
  // Taken once. The range checks on parameter indexes compare with this number, which is the one
  // the host was told.
  effect_.numParams = plugin_->GetParameterCount();
  effect_.numInputs = 1;
  effect_.numOutputs = 2;
  effect_.ioRatio = 1.0f;
  // Set before the first CallHost: a host that calls the dispatcher back from inside that call
  // already finds the adapter.
  effect_.object = this;
  effect_.uniqueID = kUniqueID;
  effect_.version = 1;
  effect_.flags = vst2abi::effFlagsHasEditor;
  parameters_.Build(*plugin_, nullptr, MHostParameterTable::kShortNames);

  transport_.Reset();
  // From here on the plug-in can call the adapter; the destructor takes the pointer back before it
  // destroys the plug-in.
  plugin_->hostAdapter = this;
  // Taken while the plug-in still has its starting values, before the host can set any. getChunk
  // and setChunk hand hostValues_ to the state stream.
  hostValues_.TakeFresh(*plugin_);

  if (audioMaster != nullptr) {
    MAudioPlugin& p = *plugin_;
    int32_t in = p.inputChannelNames.GetCount();
    int32_t out = p.outputChannelNames.GetCount();
    std::intptr_t version = CallHost(vst2abi::audioMasterVersion, 0, 0, nullptr, 0.0f);
    // A host that answers 0 is treated as the oldest kind, so both version rules below apply to
    // it.
    if (version == 0) version = 1;
    if (version < kFirstMultiBusVersion && in > 0) {
      // An old host gets two channels of each input bus and two outputs. With 16 input names at 8
      // per bus, 16 / 8 is 2 buses, hence 4 inputs, and 8 outputs become 2. The name lists are cut
      // to the same lengths, as later code counts channels by the names.
      const int32_t perBus = std::max(1, p.channelsPerBus);
      in = std::min(in, (in / perBus) * 2);
      out = std::min(out, 2);
      while (p.inputChannelNames.GetCount() > in) p.inputChannelNames.RemoveAt(p.inputChannelNames.GetCount() - 1);
      while (p.outputChannelNames.GetCount() > out) p.outputChannelNames.RemoveAt(p.outputChannelNames.GetCount() - 1);
      // Changed last, because the bus count above is worked out from the old width.
      p.channelsPerBus = 2;
    }
    // The oldest hosts are told of at least two inputs even if the plug-in has fewer. The record
    // can then announce more pins than there are names, so code must not take one count for the
    // other.
    if (version < kFirstVST2Version) in = std::max(in, 2);
    effect_.numInputs = in;
    effect_.numOutputs = out;

    effect_.flags |= vst2abi::effFlagsCanReplacing | vst2abi::effFlagsProgramChunks;
    // An instrument is a plug-in that takes MIDI and has no audio input. The plug-in category and
    // the request for MIDI in resume both follow from this flag.
    if (p.receivesMIDI && p.inputChannelNames.IsEmpty())
      effect_.flags |= vst2abi::effFlagsIsSynth;
    else
      effect_.flags &= ~vst2abi::effFlagsIsSynth;

    // Comes after the counts and flags, because it tells the host that the record has changed.
    ReportLatency();
    // Prepares the processing: once is enough.
    resume();
  } else {
    // With no host there is no block size or MIDI to arrange, so only the processing is prepared.
    plugin_->InitProcessing();
  }
}

MAudioPluginVSTAdapter::~MAudioPluginVSTAdapter() {
  CallGuarded("MAudioPluginVSTAdapter::~MAudioPluginVSTAdapter", [&] {
    // Detached first, so that nothing the plug-in does while it is destroyed reaches an adapter
    // already being taken apart.
    if (plugin_ != nullptr) plugin_->hostAdapter = nullptr;
    plugin_.reset();
  });
  // The host may still hold the pointer that getChunk gave it, so the buffer stays until the
  // adapter goes.
  MMemoryStream::ReleaseSharedBuffer(chunk_);
  // instance_ goes last: the count is lowered, the module deleted with the
  // last instance.
}

MAudioPluginVSTAdapter* CreateVSTInstance(vst2abi::HostCallback audioMaster) {
  // An exception must not leave through the host's entry point; a failed creation shows as null.
  return CallGuarded("VST Plugin main", static_cast<MAudioPluginVSTAdapter*>(nullptr), [&] {
    return CreateHostInstance([&](std::unique_ptr<MAudioPlugin> plugin) {
      return new MAudioPluginVSTAdapter(audioMaster, std::move(plugin));
    });
  });
}

std::intptr_t MAudioPluginVSTAdapter::CallHost(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                               float opt) {
  // No null test is needed: the constructor put NoHost in place of a missing callback, and that
  // answers 0.
  return audioMaster_(&effect_, opcode, index, value, ptr, opt);
}

// --- the record's entries -----------------------------------------------------

std::intptr_t MAudioPluginVSTAdapter::Dispatcher(vst2abi::AEffect* effect, std::int32_t opcode, std::int32_t index,
                                                 std::intptr_t value, void* ptr, float opt) {
  MAudioPluginVSTAdapter* adapter = Of(effect);
  if (adapter == nullptr) return 0;
  // Handled here and not in Dispatch, so that no member function is running on the adapter while
  // it is deleted. Nothing after the delete touches it.
  if (opcode == vst2abi::effClose) {
    CallGuarded("MAudioPluginVSTAdapter::close", [&] { delete adapter; });
    return 1;
  }
  // A call that throws answers 0, the same as an opcode that is not handled.
  return CallGuarded("MAudioPluginVSTAdapter::dispatcher", std::intptr_t(0),
                     [&] { return adapter->Dispatch(opcode, index, value, ptr, opt); });
}

void MAudioPluginVSTAdapter::ProcessThunk(vst2abi::AEffect* effect, float** inputs, float** outputs,
                                          std::int32_t sampleFrames) {
  // No guard here, as Perform catches for itself without the cost of a wrapper in each block.
  if (MAudioPluginVSTAdapter* adapter = Of(effect)) adapter->Perform<false>(inputs, outputs, sampleFrames);
}

void MAudioPluginVSTAdapter::ProcessReplacingThunk(vst2abi::AEffect* effect, float** inputs, float** outputs,
                                                   std::int32_t sampleFrames) {
  if (MAudioPluginVSTAdapter* adapter = Of(effect)) adapter->Perform<true>(inputs, outputs, sampleFrames);
}

void MAudioPluginVSTAdapter::SetParameterThunk(vst2abi::AEffect* effect, std::int32_t index, float value) {
  if (MAudioPluginVSTAdapter* adapter = Of(effect)) adapter->setParameter(index, value);
}

float MAudioPluginVSTAdapter::GetParameterThunk(vst2abi::AEffect* effect, std::int32_t index) {
  MAudioPluginVSTAdapter* adapter = Of(effect);
  return adapter != nullptr ? adapter->getParameter(index) : 0.0f;
}

std::intptr_t MAudioPluginVSTAdapter::Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                               float opt) {
  // ptr means something else for nearly every opcode; text is used only where the host passes a
  // character buffer.
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case vst2abi::effOpen:
      return 0;
    case vst2abi::effGetProgram:
    case vst2abi::effSetProgram:
    case vst2abi::effSetProgramName:
      return 0;
    case vst2abi::effGetProgramName:
      ClearHostText(text);
      return 0;
    case vst2abi::effGetParamLabel:
      getParameterLabel(index, text);
      return 0;
    case vst2abi::effGetParamDisplay:
      getParameterDisplay(index, text);
      return 0;
    case vst2abi::effGetParamName:
      getParameterName(index, text);
      return 0;
    case vst2abi::effGetParameterProperties:
      return getParameterProperties(index, static_cast<vst2abi::VstParameterProperties*>(ptr)) ? 1 : 0;
    case vst2abi::effSetSampleRate:
      setSampleRate(opt);
      return 0;
    case vst2abi::effSetBlockSize:
      // The argument is as wide as a pointer and the block size has 32 bits: -1 becomes 0 and
      // 5000000000 becomes 2147483647 before the cast.
      setBlockSize(static_cast<int32_t>(std::clamp<std::intptr_t>(value, 0, std::numeric_limits<int32_t>::max())));
      return 0;
    case vst2abi::effMainsChanged:
      if (value != 0)
        resume();
      else
        suspend();
      return 0;
    case vst2abi::effGetChunk:
      // index tells a single program from a whole bank. Both chunk functions ignore it, as there
      // are no programs and the state is one.
      return getChunk(static_cast<void**>(ptr), index != 0);
    case vst2abi::effSetChunk:
      // Refused before the cast, which would otherwise turn a size beyond 32 bits into a different
      // one.
      if (value < 0 || value > std::numeric_limits<int32_t>::max()) return 0;
      return setChunk(ptr, static_cast<int32_t>(value), index != 0);
    case vst2abi::effProcessEvents:
      return processEvents(static_cast<const vst2abi::VstEvents*>(ptr));
    case vst2abi::effCanBeAutomated:
      return index >= 0 && index < effect_.numParams ? 1 : 0;
    case vst2abi::effGetInputProperties:
      return getInputProperties(index, static_cast<vst2abi::VstPinProperties*>(ptr)) ? 1 : 0;
    case vst2abi::effGetOutputProperties:
      return getOutputProperties(index, static_cast<vst2abi::VstPinProperties*>(ptr)) ? 1 : 0;
    case vst2abi::effGetPlugCategory:
      return (effect_.flags & vst2abi::effFlagsIsSynth) != 0 ? vst2abi::kPlugCategSynth : vst2abi::kPlugCategEffect;
    case vst2abi::effSetSpeakerArrangement:
      // VST 2 passes the input arrangement in the value argument and the output arrangement in
      // ptr.
      return setSpeakerArrangement(reinterpret_cast<vst2abi::VstSpeakerArrangement*>(value),
                                   static_cast<vst2abi::VstSpeakerArrangement*>(ptr))
                 ? 1
                 : 0;
    case vst2abi::effGetSpeakerArrangement:
      return getSpeakerArrangement(reinterpret_cast<vst2abi::VstSpeakerArrangement**>(value),
                                   static_cast<vst2abi::VstSpeakerArrangement**>(ptr))
                 ? 1
                 : 0;
    case vst2abi::effGetEffectName:
      return getEffectName(text) ? 1 : 0;
    case vst2abi::effGetVendorString:
      return getVendorString(text) ? 1 : 0;
    case vst2abi::effGetProductString:
      return getProductString(text) ? 1 : 0;
    case vst2abi::effGetVendorVersion:
      return getVendorVersion();
    case vst2abi::effCanDo:
      return canDo(static_cast<const char*>(ptr));
    case vst2abi::effGetVstVersion:
      return vst2abi::kVstVersion;
    case vst2abi::effEditGetRect:
      return editor_.getRect(static_cast<vst2abi::ERect**>(ptr)) ? 1 : 0;
    case vst2abi::effEditOpen:
      return editor_.open(ptr) ? 1 : 0;
    case vst2abi::effEditClose:
      editor_.close();
      return 0;
    case vst2abi::effEditIdle:
      editor_.idle();
      return 0;
    case vst2abi::effEditKeyDown:
    case vst2abi::effEditKeyUp: {
      // The host spreads a key over three arguments: the character in index, the virtual key in
      // value and the modifiers in opt. The editor's handlers pass on the first two.
      vst2abi::VstKeyCode key{index, static_cast<unsigned char>(value), static_cast<unsigned char>(opt)};
      const bool handled = opcode == vst2abi::effEditKeyDown ? editor_.onKeyDown(key) : editor_.onKeyUp(key);
      return handled ? 1 : 0;
    }
    case vst2abi::effSetEditKnobMode:
      return editor_.setKnobMode(static_cast<std::int32_t>(value)) ? 1 : 0;
    default:
      // No programs, no bypass, no offline processing, no double precision,
      // no tail report: what an effect without them answers.
      return 0;
  }
}

// --- GUI / host thread ------------------------------------------------------------

void MAudioPluginVSTAdapter::resume() {
  // The edit queue is resumed outside the guard, so it runs again even if preparing the processing
  // fails.
  edits_.Resume();
  CallGuarded("MAudioPluginVSTAdapter::resume", [&] {
    // Older hosts send MIDI only to a plug-in that has asked for it. The question goes through
    // canDo, so the request and the answer the host gets cannot disagree.
    if ((effect_.flags & vst2abi::effFlagsIsSynth) != 0 || canDo("receiveVstMidiEvent") == vst2abi::kCanDoYes)
      CallHost(vst2abi::audioMasterWantMidi, 0, 1, nullptr, 0.0f);
    // The block size goes in before InitProcessing, which prepares for the size known at that
    // moment.
    plugin_->SetBlockSize(blockSize_);
    plugin_->InitProcessing();
  });
}

// Only the edit queue changes state. The plug-in stays prepared, and resume prepares it again
// anyway.
void MAudioPluginVSTAdapter::suspend() { edits_.Suspend(); }

void MAudioPluginVSTAdapter::setSampleRate(float rate) {
  CallGuarded("MAudioPluginVSTAdapter::setSampleRate", [&] {
    sampleRate_ = rate;
    // The test is written as a negation so that NaN, for which every comparison is false, is
    // refused too. 44100 passes; 0, 100 and infinity leave the plug-in at its earlier rate.
    if (!(rate > 100.0f) || !std::isfinite(rate)) return;
    plugin_->SetSampleRate(double(rate));
    // Both values are in place before InitProcessing, so one preparation covers them.
    plugin_->SetBlockSize(blockSize_);
    plugin_->InitProcessing();
  });
}

void MAudioPluginVSTAdapter::setBlockSize(int32_t blockSize) {
  // Kept because resume and setSampleRate hand it to the plug-in again before they prepare the
  // processing.
  blockSize_ = blockSize;
  plugin_->SetBlockSize(blockSize);
}

// The host-write route of plugin/MAudioPluginAutomation.cpp; unlike
// setParamNormalized without an MHostWriteScope, for the reason it gives.
void MAudioPluginVSTAdapter::setParameter(int32_t index, float value) {
  CallGuarded("MAudioPluginVSTAdapter::setParameter", [&] {
    // While the queue is sending a value, a call on the same thread is the host's echo of it.
    // Taking the echo would write the value back after a trip through float and could disturb the
    // edit in progress.
    if (edits_.IsSendingOnThisThread()) return;
    plugin_->SetParameter(index, double(value), false);
  });
}

float MAudioPluginVSTAdapter::getParameter(int32_t index) {
  return CallGuarded("MAudioPluginVSTAdapter::getParameter", 0.0f,
                     [&] { return static_cast<float>(plugin_->GetParameter(index)); });
}

void MAudioPluginVSTAdapter::getParameterName(int32_t index, char* text) {
  // Cleared outside the guard, so the host reads an empty name if the lookup throws.
  ClearHostText(text);
  // A short form distinct from every other: hosts that keep settings by
  // name would give one parameter's value to all that read alike. The whole
  // name is in the parameter properties.
  CallGuarded("MAudioPluginVSTAdapter::getParameterName", [&] {
    if (text == nullptr) return;
    const std::string& name = parameters_.GetShortName(index);
    const std::size_t n = std::min(name.size(), std::size_t(kParameterTextField - 1));
    std::memcpy(text, name.data(), n);
    text[n] = '\0';
  });
}

void MAudioPluginVSTAdapter::getParameterDisplay(int32_t index, char* text) {
  ClearHostText(text);
  CallGuarded("MAudioPluginVSTAdapter::getParameterDisplay",
              [&] { CopyToHost(plugin_->GetParameterValueName(index), text, kParameterTextField); });
}

void MAudioPluginVSTAdapter::getParameterLabel(int32_t index, char* text) {
  ClearHostText(text);
  CallGuarded("MAudioPluginVSTAdapter::getParameterLabel",
              [&] { CopyToHost(plugin_->GetParameterUnitsName(index), text, kParameterTextField); });
}

bool MAudioPluginVSTAdapter::getParameterProperties(int32_t index, vst2abi::VstParameterProperties* properties) {
  // Refused calls leave the host's record as it was; it is cleared only further down.
  if (properties == nullptr || index < 0 || index >= effect_.numParams) return false;
  return CallGuarded("MAudioPluginVSTAdapter::getParameterProperties", false, [&] {
    const MHostParameterTable::Entry* entry = parameters_.Get(index);
    if (entry == nullptr) return false;
    // The whole name as the plug-in names it now; the table's names were
    // taken when the instance was made.
    const MString id = plugin_->GetParameterID(index);
    const bool isSwitch = (entry->flags & MHostParameterTable::kIsSwitch) != 0;
    // Fields not set below then read as zero, and the switch flag is the only claim made about the
    // parameter.
    std::memset(properties, 0, sizeof *properties);
    CopyToHost(id, properties->label, sizeof properties->label);
    // The same name in a smaller field: CopyToHost shortens it at a character boundary.
    CopyToHost(id, properties->shortLabel, sizeof properties->shortLabel);
    properties->flags = isSwitch ? vst2abi::kVstParameterIsSwitch : 0;
    return true;
  });
}

int32_t MAudioPluginVSTAdapter::getChunk(void** data, bool) {
  if (data == nullptr) return 0;
  *data = nullptr;
  return CallGuarded("MAudioPluginVSTAdapter::getChunk", int32_t(0), [&] {
    // The new state is complete before the old buffer is released. If saving throws, chunk_ still
    // holds the earlier buffer, and the host gets a null pointer and size 0.
    MSharedBuffer* buffer = MHostStateStream::SaveShared(*plugin_, &hostValues_);
    MMemoryStream::ReleaseSharedBuffer(chunk_);
    // The host reads the data after this call has returned, so the adapter keeps the buffer until
    // the next getChunk or its own destruction.
    chunk_ = buffer;
    *data = chunk_->GetData();
    return static_cast<int32_t>(chunk_->GetSize());
  });
}

int32_t MAudioPluginVSTAdapter::setChunk(void* data, int32_t byteSize, bool) {
  return CallGuarded("MAudioPluginVSTAdapter::setChunk", int32_t(0), [&] {
    // Answers 1 for a state that was loaded and 0 for one that was refused or threw.
    return MHostStateStream::Load(*plugin_, &hostValues_, static_cast<const uint8_t*>(data), byteSize) ? int32_t(1)
                                                                                                       : int32_t(0);
  });
}

bool MAudioPluginVSTAdapter::GetPinProperties(int32_t index, bool input, vst2abi::VstPinProperties* properties) {
  if (properties == nullptr || index < 0) return false;
  const MStringList& names = input ? plugin_->inputChannelNames : plugin_->outputChannelNames;
  // The bound is the number of names, not the number of pins in the record. A plug-in without
  // inputs shows the oldest hosts 2 pins, and both answer false here.
  if (index >= names.GetCount()) return false;
  CopyToHost(names[index], properties->label, vst2abi::kVstMaxLabelLen);
  // The bus width alone decides how a pin is described, so every pin of a side reads alike: 1 is
  // mono, 2 is stereo, and any other width is announced as the eight-channel arrangement.
  switch (plugin_->channelsPerBus) {
    case 1:
      properties->flags = vst2abi::kVstPinIsActive;
      properties->arrangementType = vst2abi::kSpeakerArrMono;
      break;
    case 2:
      properties->flags = vst2abi::kVstPinIsActive | vst2abi::kVstPinIsStereo;
      properties->arrangementType = vst2abi::kSpeakerArrStereo;
      break;
    default:
      properties->flags = vst2abi::kVstPinIsActive | vst2abi::kVstPinUseSpeaker;
      properties->arrangementType = vst2abi::kSpeakerArr80Music;
      break;
  }
  return true;
}

bool MAudioPluginVSTAdapter::getInputProperties(int32_t index, vst2abi::VstPinProperties* properties) {
  return CallGuarded("MAudioPluginVSTAdapter::getInputProperties", false,
                     [&] { return GetPinProperties(index, true, properties); });
}

bool MAudioPluginVSTAdapter::getOutputProperties(int32_t index, vst2abi::VstPinProperties* properties) {
  return CallGuarded("MAudioPluginVSTAdapter::getOutputProperties", false,
                     [&] { return GetPinProperties(index, false, properties); });
}

bool MAudioPluginVSTAdapter::setSpeakerArrangement(vst2abi::VstSpeakerArrangement* input,
                                                   vst2abi::VstSpeakerArrangement* output) {
  return CallGuarded("MAudioPluginVSTAdapter::setSpeakerArrangement", false, [&] {
    MAudioPlugin& p = *plugin_;
    const int32_t inNames = p.inputChannelNames.GetCount();
    const int32_t outNames = p.outputChannelNames.GetCount();
    // Both sides are checked before anything is set, so a refused arrangement leaves the channels
    // unchanged. A null side is allowed.
    if (input != nullptr && (input->numChannels < 0 || input->numChannels > inNames)) return false;
    if (output != nullptr && (output->numChannels < 0 || output->numChannels > outNames)) return false;
    const int32_t perBus = std::max(1, p.channelsPerBus);
    // -1 remains when the plug-in has an input bus but the host named no input arrangement, which
    // keeps that case apart from 0, no input at all.
    int32_t inputs = -1;
    if (inNames / perBus == 0)
      inputs = 0;
    else if (input != nullptr)
      inputs = std::min(input->numChannels, perBus);
    // An arrangement is cut to one bus, and the output never falls below one channel. At 2 per
    // bus, 4 inputs and 0 outputs become 2 and 1; a null output also gives 1.
    const int32_t outputs = output != nullptr ? std::max(1, std::min(output->numChannels, perBus)) : 1;
    p.SetChannels(inputs, outputs);
    return true;
  });
}

bool MAudioPluginVSTAdapter::getSpeakerArrangement(vst2abi::VstSpeakerArrangement** input,
                                                   vst2abi::VstSpeakerArrangement** output) {
  // The call is always refused, but the pointers are cleared first, so that a host which ignores
  // the answer does not follow an old address.
  if (input != nullptr) *input = nullptr;
  if (output != nullptr) *output = nullptr;
  return false;
}

bool MAudioPluginVSTAdapter::getEffectName(char* text) {
  ClearHostText(text);
  return CallGuarded("MAudioPluginVSTAdapter::getEffectName", false, [&] {
    if (text == nullptr) return false;
    CopyToHost(plugin_->pluginName, text, vst2abi::kVstMaxEffectNameLen);
    return true;
  });
}

bool MAudioPluginVSTAdapter::getProductString(char* text) {
  ClearHostText(text);
  return CallGuarded("MAudioPluginVSTAdapter::getProductString", false, [&] {
    if (text == nullptr) return false;
    CopyToHost(plugin_->pluginName, text, vst2abi::kVstMaxProductStrLen);
    return true;
  });
}

bool MAudioPluginVSTAdapter::getVendorString(char* text) {
  ClearHostText(text);
  return CallGuarded("MAudioPluginVSTAdapter::getVendorString", false, [&] {
    if (text == nullptr) return false;
    CopyToHost(plugin_->makerName, text, vst2abi::kVstMaxVendorStrLen);
    return true;
  });
}

int32_t MAudioPluginVSTAdapter::canDo(const char* text) {
  // Don't know is also the answer to names not listed below, while no is kept for what the plug-in
  // surely lacks.
  if (text == nullptr) return int32_t(vst2abi::kCanDoDontKnow);
  // The whole string must match, case included, which is why singular and plural spellings are
  // listed separately.
  auto is = [text](const char* what) { return std::strcmp(text, what) == 0; };
  if (is("receiveVstEvents") || is("receiveVstEvent") || is("receiveVstMidiEvents") || is("receiveVstMidiEvent"))
    return int32_t(plugin_->receivesMIDI ? vst2abi::kCanDoYes : vst2abi::kCanDoNo);
  if (is("sendVstEvents") || is("sendVstEvent") || is("sendVstMidiEvents") || is("sendVstMidiEvent"))
    return int32_t(plugin_->sendsMIDI ? vst2abi::kCanDoYes : vst2abi::kCanDoNo);
  if (is("plugAsChannelInsert") || is("canMono") || is("plugAsSend") || is("receiveVstTimeInfo"))
    return int32_t(vst2abi::kCanDoYes);
  if (is("bypass")) return int32_t(vst2abi::kCanDoNo);
  return int32_t(vst2abi::kCanDoDontKnow);
}

int32_t MAudioPluginVSTAdapter::getAutomationState() { return plugin_->GetParameterCount() > 0 ? 4 : 0; }

// --- MAudioPluginAdapter -----------------------------------------------------------

// The editor's edits, the route of plugin/MAudioPluginAutomation.cpp: the
// queue (edits_) decides the thread and the gestures; SendEdit translates.

void MAudioPluginVSTAdapter::SendAutomation(int32_t index, double value01) {
  // The same check stands before each kind of edit, so the queue never holds an index outside the
  // range the host was told.
  if (index >= 0 && index < effect_.numParams) edits_.Value(index, value01);
}

void MAudioPluginVSTAdapter::BeginEdit(int32_t index) {
  if (index >= 0 && index < effect_.numParams) edits_.Begin(index);
}

void MAudioPluginVSTAdapter::EndEdit(int32_t index) {
  if (index >= 0 && index < effect_.numParams) edits_.End(index);
}

void MAudioPluginVSTAdapter::SendChange(int32_t index, double value01) {
  if (index >= 0 && index < effect_.numParams) edits_.Change(index, value01);
}

void MAudioPluginVSTAdapter::EndProcessedChanges(bool all) { edits_.EndProcessedChanges(all); }

// Called with one edit at a time; a gesture reaches the host as begin, values and end only if the
// queue hands them over in that order.
void MAudioPluginVSTAdapter::SendEdit(const MHostEdit& edit) {
  // The host may echo a value through setParameter on this thread, inside
  // the call: the queue's send scope marks it.
  switch (edit.kind) {
    case MHostEdit::Kind::kBegin:
      CallHost(vst2abi::audioMasterBeginEdit, edit.index, 0, nullptr, 0.0f);
      break;
    case MHostEdit::Kind::kValue:
      // The value travels in the float argument, so it loses precision on the way to the host.
      CallHost(vst2abi::audioMasterAutomate, edit.index, 0, nullptr, static_cast<float>(edit.value));
      break;
    case MHostEdit::Kind::kEnd:
      CallHost(vst2abi::audioMasterEndEdit, edit.index, 0, nullptr, 0.0f);
      break;
  }
}

void MAudioPluginVSTAdapter::GenerateMIDIEvent(int32_t sampleOffset, const uint8_t (&midiBytes)[4]) {
  // Only queued here. Perform sends the messages to the host once the block has been processed.
  midi_.Send(sampleOffset, midiBytes);
}

bool MAudioPluginVSTAdapter::ChangeEditorSize(const MVector2DT<int32_t>& size) {
  // Without an open editor there is no host window to resize, so the host is not asked.
  if (plugin_->GetEditor() == nullptr || !plugin_->editorOpened) return false;
  // A host that refuses keeps its window as it is.
  return CallHost(vst2abi::audioMasterSizeWindow, size.x, size.y, nullptr, 0.0f) != 0;
}

void MAudioPluginVSTAdapter::ReportLatency() {
  CallGuarded("MAudioPluginVSTAdapter::ReportLatency", [&] {
    // The record must hold the new delay before the call, because the host may read it while
    // handling the notice.
    effect_.initialDelay = plugin_->GetTotalLatency();
    CallHost(vst2abi::audioMasterIOChanged, 0, 0, nullptr, 0.0f);
  });
}

// --- audio thread: no allocation, no blocking ------------------------------------

int32_t MAudioPluginVSTAdapter::processEvents(const vst2abi::VstEvents* events) {
  CallGuarded("MAudioPluginVSTAdapter::processEvents", [&] {
    // The editor shows what the events changed; an atomic flag, so the
    // audio thread may raise it.
    if (MPluginWindowSystem* windows = GetPluginWindowSystem()) windows->RequestUpdate();
    // An empty list still raises the update request above, but costs no time query.
    if (events == nullptr || events->numEvents <= 0) return;
    MAudioPlugin& p = *plugin_;
    const auto* info = reinterpret_cast<const vst2abi::VstTimeInfo*>(
        CallHost(vst2abi::audioMasterGetTime, 0, kMIDITimeRequest, nullptr, 0));
    // The position is applied before the events, so that the plug-in takes them at the present
    // musical time. If the host gives no time, the events are handled with the last one known.
    if (info != nullptr) transport_.ApplyPosition(TimeOf(*info), p);
    const vst2abi::VstEvent* const* pointers =
        EventPointers<const vst2abi::VstEvents, vst2abi::VstEvent* const>(events);
    for (int32_t i = 0; i < events->numEvents; ++i) {
      const vst2abi::VstEvent* event = pointers[i];
      // Other event types have a different layout, so the type must be checked before the cast
      // below.
      if (event == nullptr || event->type != vst2abi::kVstMidiType) continue;
      const auto* midi = reinterpret_cast<const vst2abi::VstMidiEvent*>(event);
      uint8_t bytes[4];
      std::memcpy(bytes, midi->midiData, 4);
      // deltaFrames is the event's offset in samples and is passed on as the host gave it.
      p.ProcessMIDIEvent(midi->deltaFrames, bytes, 4);
    }
  });
  // Answers 1 whether or not there were events, and also after a failure inside the guard.
  return 1;
}

[[gnu::always_inline]] inline void MAudioPluginVSTAdapter::PrepareProcessing(MAudioPlugin& p) {
  // A plug-in that does not follow the host's time saves the host call in every block.
  if (!p.followsHostTime) [[unlikely]]
    return;
  const auto* info = reinterpret_cast<const vst2abi::VstTimeInfo*>(
      CallHost(vst2abi::audioMasterGetTime, 0, kBlockTimeRequest, nullptr, 0));
  // Without a time record the transport keeps what the last block gave it.
  if (info == nullptr) [[unlikely]]
    return;
  transport_.Apply(TimeOf(*info), p);
}

[[gnu::always_inline]] inline bool MAudioPluginVSTAdapter::SameAsLastRepacks(float* const* inputs,
                                                                             float* const* outputs,
                                                                             const MAudioPlugin& p) const noexcept {
  // The host counts are the effect record's, fixed when it was made.
  const Repacked& in = inputsRepacked_;
  const Repacked& out = outputsRepacked_;
  // RepackChanged sets stereoInputPairs_ only when exactly two outputs and two or four inputs were
  // read, and that is what allows the pair loads here without a look at the counts. With null
  // inputs the general way below is taken.
  if (stereoInputPairs_ != 0 && inputs != nullptr) [[likely]] {
    // The usual stereo layouts: one output pair, one or two input pairs,
    // and everything in one test.
    PointerPair differ = (LoadPair(outputs) ^ LoadPair(out.host)) | (LoadPair(inputs) ^ LoadPair(in.host));
    if (stereoInputPairs_ == 2) differ |= LoadPair(inputs + 2) ^ LoadPair(in.host + 2);
    // XOR of two integers is zero only if they are equal, so the bus width and both name counts
    // join the pointer bits in a single comparison with zero.
    const int32_t layout = (p.channelsPerBus ^ out.rawChannelsPerBus) | (p.outputChannelNames.GetCount() ^ out.names) |
                           (p.inputChannelNames.GetCount() ^ in.names);
    return (differ[0] | differ[1] | std::uintptr_t(uint32_t(layout))) == 0;
  }
  // The layout is compared before the pointers, because a changed bus width or name count calls
  // for a repack even if every pointer is the same.
  if (p.channelsPerBus != out.rawChannelsPerBus || p.outputChannelNames.GetCount() != out.names) return false;
  PointerPair differ{};
  AddTableDifference(outputs, out.host, out.pairs, out.read, differ);
  // Null inputs are not a change: Perform then passes null to the plug-in, and the input slots
  // stay as they were.
  if (inputs != nullptr) [[likely]] {
    if (p.channelsPerBus != in.rawChannelsPerBus || p.inputChannelNames.GetCount() != in.names) return false;
    AddTableDifference(inputs, in.host, in.pairs, in.read, differ);
  }
  return (differ[0] | differ[1]) == 0;
}

void MAudioPluginVSTAdapter::RepackChanged(float** inputs, float** outputs) {
  const MAudioPlugin& p = *plugin_;
  const int32_t inputNames = p.inputChannelNames.GetCount();
  const int32_t outputNames = p.outputChannelNames.GetCount();
  const Repacked& in = inputsRepacked_;
  const Repacked& out = outputsRepacked_;
  auto differs = [](float* const* host, const Repacked& last) {
    PointerPair differ{};
    AddTableDifference(host, last.host, last.pairs, last.read, differ);
    return (differ[0] | differ[1]) != 0;
  };
  // Always into the processing core's eight slots per bus, and never more
  // of the host's pointers than the effect record announced.
  if (inputs != nullptr && (effect_.numInputs != in.hostCount || inputNames != in.names ||
                            p.channelsPerBus != in.rawChannelsPerBus || differs(inputs, in))) {
    // Each side is repacked on its own, so a host that moves only its output buffers does not
    // cause the inputs to be packed again.
    RepackBuses(inputs, effect_.numInputs, inputNames, p.channelsPerBus, inputSlots_, inputsRepacked_);
    ++slotsVersion_;
  }
  if (effect_.numOutputs != out.hostCount || outputNames != out.names || p.channelsPerBus != out.rawChannelsPerBus ||
      differs(outputs, out)) {
    RepackBuses(outputs, effect_.numOutputs, outputNames, p.channelsPerBus, outputSlots_, outputsRepacked_);
    ++slotsVersion_;
  }
  // Raised once for each side repacked and handed over before ProcessAudio, so that the plug-in
  // can tell new slot tables from old ones by one number.
  plugin_->hostTablesVersion = slotsVersion_;
  // in.pairs equals in.read only for an even count. Two inputs give 1 pair and four give 2; six,
  // or a bus width that differs between the sides, give 0 and so the general comparison.
  const bool stereo =
      out.read == 2 && out.pairs == 2 && in.pairs == in.read && in.rawChannelsPerBus == out.rawChannelsPerBus;
  stereoInputPairs_ = stereo && (in.read == 2 || in.read == 4) ? in.read / 2 : 0;
}

// The flag tells whether the output replaces the host's samples or is added to them. As a template
// argument it is a constant in each of the two versions.
template <bool replacing>
void MAudioPluginVSTAdapter::Perform(float** inputs, float** outputs, int32_t sampleFrames) {
  // Leaves before anything else, so waiting edits and MIDI also stay queued until a block with
  // samples and outputs comes.
  if (sampleFrames <= 0 || outputs == nullptr) return;
  MAudioPlugin& p = *plugin_;
  // Lives to the end of the function, so the queue knows a block is running while edits are sent,
  // audio is processed and MIDI goes out.
  const MHostEditQueue::Block block(edits_);
  // Mostly nothing waits.
  if (edits_.HasQueued()) [[unlikely]]
    CallGuarded("MAudioPluginVSTAdapter::SendDeferredEdits", [&] { edits_.SendQueued(); });
  // Guarded as CallGuarded does, in line: the block's way through is short.
  try {
    // A failed time update keeps the last time; the block still runs.
    try {
      // The time comes before the pending work and the audio, so that both see the position of
      // this block.
      PrepareProcessing(p);
    } catch (const MException&) {
    } catch (...) {
      ReportUnexpectedException("MAudioPluginVSTAdapter::PrepareProcessing");
    }
    if (p.HasWorkForNextBlock()) [[unlikely]]
      ServiceOfflineWork(p);
    if (!SameAsLastRepacks(inputs, outputs, p)) [[unlikely]]
      RepackChanged(inputs, outputs);
    // Without the main output's first channel the core processes nothing;
    // the other channels the host gave must not keep stale samples.
    if (outputSlots_[0] != nullptr) [[likely]]
      p.ProcessAudio(inputs != nullptr ? inputSlots_ : nullptr, outputSlots_, sampleFrames, replacing);
    else
      SilenceHostOutputs(outputs, sampleFrames, replacing);
  } catch (const MException&) {
  } catch (...) {
    // Nothing is rethrown: the block ends with what was written so far, and the MIDI step below
    // still runs.
    ReportUnexpectedException("MAudioPluginVSTAdapter::PerformProcessing");
  }
  // Mostly the block sent nothing.
  if (midi_.HasNew()) [[unlikely]] {
    // Follows ProcessAudio because that is where the plug-in produces the messages of this block.
    // It has its own guard, as it lies outside the try above.
    CallGuarded("MAudioPluginVSTAdapter::FlushOutputEvents", [&] { FlushOutputEvents(); });
  }
}

void MAudioPluginVSTAdapter::ServiceOfflineWork(MAudioPlugin& p) {
  // Faster than real time the update thread comes too late: the block that
  // carries a change is rendered with it. In real time it stays there.
  if (CallHost(vst2abi::audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f) != vst2abi::kVstProcessLevelOffline)
    return;
  // Guarded on its own, so that a failure here does not keep the block from being rendered.
  CallGuarded("MAudioPluginVSTAdapter::ServiceOfflineWork", [&] { p.ServiceWorkForNextBlock(); });
}

void MAudioPluginVSTAdapter::process(float** inputs, float** outputs, int32_t sampleFrames) {
  Perform<false>(inputs, outputs, sampleFrames);
}

void MAudioPluginVSTAdapter::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
  Perform<true>(inputs, outputs, sampleFrames);
}

void MAudioPluginVSTAdapter::SilenceHostOutputs(float** outputs, int32_t sampleFrames, bool replacing) const {
  // When output is added to the host's samples, adding nothing is silence already; clearing would
  // erase what other plug-ins put there.
  if (!replacing) return;
  // Runs over the pins announced in the record, not the names or slots, as every buffer the host
  // gave has to be written. Missing channels are skipped.
  for (int32_t c = 0; c < effect_.numOutputs; ++c) {
    if (outputs[c] != nullptr) std::fill_n(outputs[c], sampleFrames, 0.0f);
  }
}

void MAudioPluginVSTAdapter::RepackBuses(float** host, int32_t hostCount, int32_t names, int32_t rawChannelsPerBus,
                                         float** slots, Repacked& last) {
  // Called where the table differs from the last one (SameAsLastRepacks).
  const int32_t read = std::clamp(hostCount, 0, kSlots);
  std::copy(host, host + read, last.host);
  last.hostCount = hostCount;
  last.read = read;
  // Clearing the lowest bit rounds down to even: 5 becomes 4 and 2 stays 2, as AddTableDifference
  // expects.
  last.pairs = read & ~1;
  last.names = names;
  // The unlimited width is kept for the comparisons. If the limited one were compared, a plug-in
  // width of 0, limited to 1, would look changed in every block.
  last.rawChannelsPerBus = rawChannelsPerBus;
  last.channelsPerBus = std::clamp(rawChannelsPerBus, 1, MHostBusLayout::kSlotsPerBus);
  // The bus count of the last packing goes in and the new one replaces it, so last must be the
  // same record for a side from call to call.
  last.buses = MHostBusLayout::PackChannels(host, hostCount, names, rawChannelsPerBus, slots, last.buses);
}

void MAudioPluginVSTAdapter::FlushOutputEvents() {
  // Takes at most what the three outgoing arrays hold. They were allocated in the constructor, so
  // sending allocates nothing on the audio thread.
  const uint32_t count = midi_.Take(outgoingMessages_.get(), kOutgoingMIDICapacity);
  if (count == 0) return;
  for (uint32_t i = 0; i < count; ++i) {
    vst2abi::VstMidiEvent& event = outgoingRecords_[i];
    // The records are used again for every block, so each is reset before it is filled.
    event = vst2abi::VstMidiEvent{};
    event.type = vst2abi::kVstMidiType;
    event.byteSize = sizeof(vst2abi::VstMidiEvent);
    event.deltaFrames = outgoingMessages_[i].sampleOffset;
    std::memcpy(event.midiData, outgoingMessages_[i].bytes, 4);
  }
  auto* list = reinterpret_cast<vst2abi::VstEvents*>(outgoingList_.get());
  list->numEvents = static_cast<std::int32_t>(count);
  list->reserved = 0;
  vst2abi::VstEvent** pointers = EventPointers<vst2abi::VstEvents, vst2abi::VstEvent*>(list);
  // The list holds only pointers. The records are members and therefore stay in place while the
  // host reads them during the call and after it.
  for (uint32_t i = 0; i < count; ++i) pointers[i] = reinterpret_cast<vst2abi::VstEvent*>(&outgoingRecords_[i]);
  CallHost(vst2abi::audioMasterProcessEvents, 0, 0, list, 0.0f);
}

// --- the editor object (GUI thread) ----------------------------------------------

bool MAudioPluginVSTAdapter::MEditor::getRect(vst2abi::ERect** rect) {
  return CallGuarded("MAudioPluginVSTAdapter::MEditor::getRect", false, [&] {
    MVector2DT<int32_t> size;
    if (!MHostEditorEmbedding::Measure(adapter_->GetPlugin(), size)) return false;
    // The rectangle is top, left, bottom, right, so the height comes before the width.
    rect_ = {0, 0, RectSide(size.y), RectSide(size.x)};
    // The host gets the address of a member, which stays valid after the return; a local rectangle
    // would not.
    if (rect != nullptr) *rect = &rect_;
    return true;
  });
}

bool MAudioPluginVSTAdapter::MEditor::open(void* parent) {
  return CallGuarded("MAudioPluginVSTAdapter::MEditor::open", false, [&] {
    systemWindow_ = parent;
    return MHostEditorEmbedding::Open(adapter_->GetPlugin(), reinterpret_cast<std::uintptr_t>(parent));
  });
}

void MAudioPluginVSTAdapter::MEditor::close() {
  CallGuarded("MAudioPluginVSTAdapter::MEditor::close", [&] { MHostEditorEmbedding::Close(adapter_->GetPlugin()); });
}

void MAudioPluginVSTAdapter::MEditor::idle() {
  CallGuarded("MAudioPluginVSTAdapter::MEditor::idle", [&] {
    // The plug-in's own update runs before the window messages, so that redrawing can already show
    // its result.
    adapter_->GetPlugin().ProcessUpdate();
    if (MPluginWindowSystem* windows = GetPluginWindowSystem()) windows->PumpMessages();
  });
  // A second guard, so that update still runs when the steps above have thrown.
  CallGuarded("MAudioPluginVSTAdapter::MEditor::update", [&] { update(); });
}

bool MAudioPluginVSTAdapter::MEditor::onKeyDown(vst2abi::VstKeyCode& key) {
  return CallGuarded("MAudioPluginVSTAdapter::MEditor::onKeyDown", false, [&] {
    return MHostEditorEmbedding::SendKey(adapter_->GetPlugin(), key.character, key.virt, true);
  });
}

bool MAudioPluginVSTAdapter::MEditor::onKeyUp(vst2abi::VstKeyCode& key) {
  return CallGuarded("MAudioPluginVSTAdapter::MEditor::onKeyUp", false, [&] {
    return MHostEditorEmbedding::SendKey(adapter_->GetPlugin(), key.character, key.virt, false);
  });
}

}  // namespace Vst2
