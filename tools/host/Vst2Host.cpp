/*
 * Loads a VST 2 plug-in from a shared library, drives it through its effect record and answers its
 * calls back. Load gets the record from the entry function, Start opens the effect and sets it
 * running, and Unload takes all of it down in reverse. Requests to the effect pass through
 * Dispatch, which does nothing without an effect. In the other direction the static Callback finds
 * the host object and Answer replies, keeping automation, MIDI and I/O change reports for the
 * caller to read.
 */
#include "host/Vst2Host.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <dlfcn.h>

namespace vellisant::tools {

namespace vst2abi = platform::vst2;

namespace {

using EntryProc = vst2abi::AEffect* (*)(vst2abi::HostCallback);

// The host whose Load is running: the plug-in calls back before its effect
// record exists, so it cannot be found through the record's user field yet.
thread_local Vst2Host* loadingHost = nullptr;

// Room for the texts of hosts that give unsized buffers; far above every
// field size, so an overlong write shows up as a cut text, not a crash.
constexpr std::size_t kTextRoom = 256;

}  // namespace

Vst2Host::~Vst2Host() { Unload(); }

// On failure nothing stays loaded and error_ says why. On success the effect exists but is not
// opened yet; the first Start does that.
bool Vst2Host::Load(const std::string& path) {
  Unload();
  error_.clear();
  // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a later call;
  // RTLD_LOCAL keeps the plug-in's symbols from resolving those of other libraries.
  library_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library_ == nullptr) {
    // Kept in a variable because dlerror clears its message when read, so a second call would
    // return null.
    const char* why = ::dlerror();
    error_ = "cannot load " + path + ": " + (why != nullptr ? why : "unknown error");
    return false;
  }
  auto entry = reinterpret_cast<EntryProc>(::dlsym(library_, "VSTPluginMain"));
  if (entry == nullptr) entry = reinterpret_cast<EntryProc>(::dlsym(library_, "main"));
  if (entry == nullptr) {
    error_ = "no VSTPluginMain or main in " + path;
    Unload();
    return false;
  }
  // Filled before the entry runs, since the plug-in may already ask for the time from inside it.
  timeInfo_ = vst2abi::VstTimeInfo{};
  timeInfo_.sampleRate = sampleRate_;
  timeInfo_.tempo = 120.0;
  timeInfo_.timeSigNumerator = 4;
  timeInfo_.timeSigDenominator = 4;
  timeInfo_.flags =
      vst2abi::kVstTempoValid | vst2abi::kVstPpqPosValid | vst2abi::kVstBarsValid | vst2abi::kVstTimeSigValid;
  loadingHost = this;
  vst2abi::AEffect* effect = entry(&Vst2Host::Callback);
  loadingHost = nullptr;
  if (effect == nullptr) {
    error_ = "the plug-in's entry returned no effect";
    Unload();
    return false;
  }
  // effect_ is still null here, so Unload only closes the library and does not send effClose to a
  // record that failed the check.
  if (effect->magic != vst2abi::kEffectMagic || effect->dispatcher == nullptr) {
    error_ = "the plug-in's effect record is not a VST 2.4 effect";
    Unload();
    return false;
  }
  // From here on Callback finds this host through the record, on whatever thread the plug-in
  // calls; loadingHost serves only the loading thread.
  effect->user = this;
  effect_ = effect;
  return true;
}

// The library goes last, because the dispatcher's code lies in it. Calling this again does
// nothing, as both pointers are cleared.
void Vst2Host::Unload() {
  if (effect_ != nullptr) {
    if (resumed_) Suspend();
    // Every effect the entry made is closed, opened or not: effClose is
    // what ends its life.
    Dispatch(vst2abi::effClose);
    effect_ = nullptr;
  }
  opened_ = false;
  resumed_ = false;
  if (library_ != nullptr) {
    ::dlclose(library_);
    library_ = nullptr;
  }
}

// effOpen is sent once per load, while the rate and block size are sent at each start, ahead of
// the Resume that turns processing on.
void Vst2Host::Start(double sampleRate, std::int32_t maxBlock) {
  sampleRate_ = sampleRate;
  maxBlock_ = maxBlock;
  timeInfo_.sampleRate = sampleRate;
  if (!opened_) {
    Dispatch(vst2abi::effOpen);
    opened_ = true;
  }
  Dispatch(vst2abi::effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
  Dispatch(vst2abi::effSetBlockSize, 0, maxBlock);
  Resume();
}

// Mirrors Resume: processing stops before the mains go off, just as they come on before it starts.
// resumed_ keeps either call from being sent twice in a row.
void Vst2Host::Suspend() {
  if (!resumed_) return;
  Dispatch(vst2abi::effStopProcess);
  Dispatch(vst2abi::effMainsChanged, 0, 0);
  resumed_ = false;
}

void Vst2Host::Resume() {
  if (resumed_) return;
  Dispatch(vst2abi::effMainsChanged, 0, 1);
  Dispatch(vst2abi::effStartProcess);
  resumed_ = true;
}

std::intptr_t Vst2Host::Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                 float opt) const {
  if (effect_ == nullptr) return 0;
  return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

// Asking for 64 characters still gives the effect 256 bytes to write into. The buffer starts
// zeroed, so an effect that writes nothing yields an empty text, and the last byte is reset in
// case the effect filled them all.
std::string Vst2Host::Text(std::int32_t opcode, std::int32_t index, std::size_t room) const {
  std::vector<char> text(std::max(room, kTextRoom), '\0');
  Dispatch(opcode, index, 0, text.data());
  text.back() = '\0';
  return std::string(text.data());
}

Vst2Identity Vst2Host::Identity() const {
  Vst2Identity identity;
  if (effect_ == nullptr) return identity;
  identity.uniqueID = effect_->uniqueID;
  identity.version = effect_->version;
  identity.flags = effect_->flags;
  identity.inputs = effect_->numInputs;
  identity.outputs = effect_->numOutputs;
  identity.programs = effect_->numPrograms;
  identity.parameters = effect_->numParams;
  identity.initialDelay = effect_->initialDelay;
  identity.effectName = Text(vst2abi::effGetEffectName, 0, vst2abi::kVstMaxEffectNameLen);
  identity.vendor = Text(vst2abi::effGetVendorString, 0, vst2abi::kVstMaxVendorStrLen);
  identity.product = Text(vst2abi::effGetProductString, 0, vst2abi::kVstMaxProductStrLen);
  identity.vendorVersion = Dispatch(vst2abi::effGetVendorVersion);
  identity.category = Dispatch(vst2abi::effGetPlugCategory);
  return identity;
}

// Sends a writable, terminated copy, since the dispatcher takes a plain void pointer.
std::intptr_t Vst2Host::CanDo(const std::string& what) const {
  std::vector<char> text(what.begin(), what.end());
  text.push_back('\0');
  return Dispatch(vst2abi::effCanDo, 0, 0, text.data());
}

std::string Vst2Host::ParameterName(std::int32_t index) const { return Text(vst2abi::effGetParamName, index, 64); }
// Takes the longer name only if the effect answers exactly 1 and the label is not empty; otherwise
// falls back to the short name.
std::string Vst2Host::ParameterWholeName(std::int32_t index) const {
  vst2abi::VstParameterProperties properties{};
  if (Dispatch(vst2abi::effGetParameterProperties, index, 0, &properties) != 1) return ParameterName(index);
  properties.label[sizeof properties.label - 1] = '\0';
  return properties.label[0] != '\0' ? std::string(properties.label) : ParameterName(index);
}
std::string Vst2Host::ParameterDisplay(std::int32_t index) const {
  return Text(vst2abi::effGetParamDisplay, index, 64);
}
std::string Vst2Host::ParameterLabel(std::int32_t index) const { return Text(vst2abi::effGetParamLabel, index, 64); }

std::string Vst2Host::InputLabel(std::int32_t index) const {
  vst2abi::VstPinProperties pin{};
  if (Dispatch(vst2abi::effGetInputProperties, index, 0, &pin) == 0) return {};
  // Ends the text even if the effect filled the whole field.
  pin.label[sizeof pin.label - 1] = '\0';
  return pin.label;
}

float Vst2Host::GetParameter(std::int32_t index) const {
  return effect_ != nullptr && effect_->getParameter != nullptr ? effect_->getParameter(effect_, index) : 0.0f;
}

void Vst2Host::SetParameter(std::int32_t index, float value) const {
  if (effect_ != nullptr && effect_->setParameter != nullptr) effect_->setParameter(effect_, index, value);
}

std::intptr_t Vst2Host::TailSize() const { return Dispatch(vst2abi::effGetTailSize); }

// Without a processReplacing function the outputs are left as the caller had them.
void Vst2Host::Process(float** inputs, float** outputs, std::int32_t frames) const {
  if (effect_ != nullptr && effect_->processReplacing != nullptr)
    effect_->processReplacing(effect_, inputs, outputs, frames);
}

std::intptr_t Vst2Host::SendMidi(const std::vector<MidiMessage>& messages) const {
  // Sized once at the start, because the list stores the address of each record and growth would
  // move them.
  std::vector<vst2abi::VstMidiEvent> records(messages.size());
  // The list is one block: the head, then as many pointers as events.
  const std::size_t pointers = std::max<std::size_t>(messages.size(), 2);
  // The head is measured by the offset of the events field, with the pointers added to it: one
  // message still gets two slots, five messages get five.
  std::vector<unsigned char> block(offsetof(vst2abi::VstEvents, events) + pointers * sizeof(vst2abi::VstEvent*), 0);
  auto* list = reinterpret_cast<vst2abi::VstEvents*>(block.data());
  list->numEvents = static_cast<std::int32_t>(messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    vst2abi::VstMidiEvent& record = records[i];
    record = vst2abi::VstMidiEvent{};
    record.type = vst2abi::kVstMidiType;
    record.byteSize = sizeof(vst2abi::VstMidiEvent);
    record.deltaFrames = messages[i].offset;
    std::memcpy(record.midiData, messages[i].bytes, 3);
    list->events[i] = reinterpret_cast<vst2abi::VstEvent*>(&record);
  }
  // The records and the list are freed on return, so the effect can use these pointers only during
  // this call.
  return Dispatch(vst2abi::effProcessEvents, 0, 0, list);
}

// The effect owns the memory it points to, so the bytes are copied out at once. Index 0 asks for
// the whole bank, not a single program.
std::vector<unsigned char> Vst2Host::GetChunk() const {
  void* data = nullptr;
  const std::intptr_t size = Dispatch(vst2abi::effGetChunk, 0, 0, &data);
  if (size <= 0 || data == nullptr) return {};
  const auto* bytes = static_cast<const unsigned char*>(data);
  return std::vector<unsigned char>(bytes, bytes + size);
}

std::intptr_t Vst2Host::SetChunk(const std::vector<unsigned char>& chunk) const {
  std::vector<unsigned char> copy(chunk);
  return Dispatch(vst2abi::effSetChunk, 0, static_cast<std::intptr_t>(copy.size()), copy.data());
}

// Returns a copy made under the lock, as the plug-in may report automation from another thread
// meanwhile.
std::vector<Vst2Automation> Vst2Host::Automations() const {
  std::lock_guard<std::mutex> guard(automationsLock_);
  return automations_;
}

void Vst2Host::ClearReports() {
  {
    std::lock_guard<std::mutex> guard(automationsLock_);
    automations_.clear();
  }
  midiOut_.clear();
  ioChanged_ = 0;
}

// The record's user field wins over loadingHost, but only once it is set and the magic matches.
// During the entry call the record is missing or has no user yet, so loadingHost is used. With
// neither, only the version question gets a real answer.
std::intptr_t Vst2Host::Callback(vst2abi::AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                 void* ptr, float opt) {
  Vst2Host* host = loadingHost;
  if (effect != nullptr && effect->user != nullptr && effect->magic == vst2abi::kEffectMagic) {
    host = static_cast<Vst2Host*>(effect->user);
  }
  if (host == nullptr) return opcode == vst2abi::audioMasterVersion ? vst2abi::kVstVersion : 0;
  return host->Answer(opcode, index, value, ptr, opt);
}

std::intptr_t Vst2Host::Answer(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt) {
  switch (opcode) {
    case vst2abi::audioMasterVersion:
      return hostVersion_;
    case vst2abi::audioMasterAutomate: {
      std::lock_guard<std::mutex> guard(automationsLock_);
      automations_.push_back({index, opt});
      return 0;
    }
    case vst2abi::audioMasterGetTime:
      // Points into this host object, so the plug-in sees the live structure and not a copy.
      return reinterpret_cast<std::intptr_t>(&timeInfo_);
    case vst2abi::audioMasterProcessEvents: {
      const auto* list = static_cast<const vst2abi::VstEvents*>(ptr);
      if (list == nullptr) return 0;
      for (std::int32_t i = 0; i < list->numEvents; ++i) {
        const vst2abi::VstEvent* event = list->events[i];
        if (event != nullptr && event->type == vst2abi::kVstMidiType) {
          // Copied, because the plug-in's event need not outlive the call. The type check above is
          // what permits the cast to a MIDI record.
          midiOut_.push_back(*reinterpret_cast<const vst2abi::VstMidiEvent*>(event));
        }
      }
      return 1;
    }
    case vst2abi::audioMasterIOChanged:
      ++ioChanged_;
      return 1;
    case vst2abi::audioMasterSizeWindow:
      // The width arrives in index and the height in value. Without an open editor sizeWindow is
      // empty and the answer is 0.
      return sizeWindow && sizeWindow(index, static_cast<std::int32_t>(value)) ? 1 : 0;
    case vst2abi::audioMasterGetSampleRate:
      return static_cast<std::intptr_t>(sampleRate_);
    case vst2abi::audioMasterGetBlockSize:
      return maxBlock_;
    case vst2abi::audioMasterGetCurrentProcessLevel:
      return processLevel_;
    case vst2abi::audioMasterGetVendorString:
      if (ptr != nullptr) std::strcpy(static_cast<char*>(ptr), "Quorvane tools");
      return 1;
    case vst2abi::audioMasterGetProductString:
      if (ptr != nullptr) std::strcpy(static_cast<char*>(ptr), "vellisant-host");
      return 1;
    case vst2abi::audioMasterGetVendorVersion:
      return 1;
    case vst2abi::audioMasterCanDo: {
      const char* what = static_cast<const char*>(ptr);
      if (what == nullptr) return 0;
      for (const char* yes : {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo", "receiveVstEvents",
                              "receiveVstMidiEvent", "sizeWindow"}) {
        // The match is exact, including case; anything not listed gets 0.
        if (std::strcmp(what, yes) == 0) return 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace vellisant::tools
