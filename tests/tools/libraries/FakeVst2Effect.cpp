// A small VST 2.4 effect for the host tool's tests: one "Gain" parameter
// (output = input x 2 x gain), its value as the state chunk, controller 7
// reported back as automation and note-ons echoed to the host after the
// block. It refuses a host that answers version 0.
#include "platform/system/library_export.h"
#include "platform/vst2/vst2_abi.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vst2abi = vellisant::platform::vst2;

namespace {

// The record given to the host lives inside this object and its object field points back here, so
// both share one allocation and one lifetime, from VSTPluginMain to effClose.
struct FakeEffect {
  vst2abi::AEffect record{};
  vst2abi::HostCallback host = nullptr;
  float gain = 0.5f;
  // The host receives a pointer to this copy, so it has to outlive the dispatcher call that hands
  // it out.
  float chunk = 0.0f;
  // Note-ons gathered by effProcessEvents, held until the next Process sends them back.
  std::vector<vst2abi::VstMidiEvent> echoes;
};

FakeEffect* Of(vst2abi::AEffect* effect) { return static_cast<FakeEffect*>(effect->object); }

// A null buffer is skipped; otherwise the caller's buffer must have room for the text and its
// terminating zero.
void Copy(void* ptr, const char* text) {
  if (ptr != nullptr) std::strcpy(static_cast<char*>(ptr), text);
}

// Answers the host's requests by opcode; those it doesn't handle return 0. The state, MIDI and
// gain cases work on the same fields that Process and the parameter functions use.
std::intptr_t Dispatcher(vst2abi::AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                         void* ptr, float) {
  FakeEffect* self = Of(effect);
  switch (opcode) {
    case vst2abi::effClose:
      // This frees the record too, so the host must not use its effect pointer after this call.
      delete self;
      return 1;
    case vst2abi::effGetParamName:
      Copy(ptr, "Gain");
      return 0;
    case vst2abi::effGetParamLabel:
      Copy(ptr, "x");
      return 0;
    case vst2abi::effGetParamDisplay:
      // Shows the factor applied to the audio, not the raw parameter: a gain of 0.5 reads "1.00".
      if (ptr != nullptr)
        std::snprintf(static_cast<char*>(ptr), vst2abi::kVstMaxParamStrLen, "%.2f", 2.0f * self->gain);
      return 0;
    case vst2abi::effGetEffectName:
      Copy(ptr, "Fake effect");
      return 1;
    case vst2abi::effGetVendorString:
      Copy(ptr, "Fake maker");
      return 1;
    case vst2abi::effGetProductString:
      Copy(ptr, "Fake product");
      return 1;
    case vst2abi::effGetVendorVersion:
      return 710;
    case vst2abi::effGetPlugCategory:
      return vst2abi::kPlugCategEffect;
    case vst2abi::effCanDo:
      return ptr != nullptr && std::strcmp(static_cast<const char*>(ptr), "receiveVstMidiEvent") == 0 ? 1 : 0;
    case vst2abi::effGetTailSize:
      return 64;
    case vst2abi::effGetChunk:
      // A snapshot: later gain changes leave the chunk alone until the next request overwrites it.
      self->chunk = self->gain;
      *static_cast<void**>(ptr) = &self->chunk;
      return sizeof(float);
    case vst2abi::effSetChunk:
      // value is the chunk's size in bytes. A wrong size or a null pointer is refused before the
      // gain is touched.
      if (value != sizeof(float) || ptr == nullptr) return 0;
      std::memcpy(&self->gain, ptr, sizeof(float));
      return 1;
    case vst2abi::effProcessEvents: {
      const auto* list = static_cast<const vst2abi::VstEvents*>(ptr);
      for (std::int32_t i = 0; i < list->numEvents; ++i) {
        const auto* midi = reinterpret_cast<const vst2abi::VstMidiEvent*>(list->events[i]);
        // The low four bits are the channel, so masking them makes 0x90 and 0x91 both count as
        // note-ons.
        const auto status = static_cast<unsigned char>(midi->midiData[0]) & 0xF0;
        if (status == 0xB0 && midi->midiData[1] == 7) {
          self->gain = static_cast<float>(midi->midiData[2]) / 127.0f;
          // The host is called back while it is still inside its own effProcessEvents call, so it
          // must be ready for that.
          self->host(effect, vst2abi::audioMasterAutomate, 0, 0, nullptr, self->gain);
        } else if (status == 0x90) {
          // Stored by value, since the echo is sent later, when the host's event list may be gone.
          self->echoes.push_back(*midi);
        }
      }
      return 1;
    }
    default:
      (void)index;
      return 0;
  }
}

// Scales both channels first, then returns the notes gathered since the last block. With a gain of
// 0.25 an input of 0.5 comes out as 0.5 x 2 x 0.25 = 0.25.
void Process(vst2abi::AEffect* effect, float** inputs, float** outputs, std::int32_t frames) {
  FakeEffect* self = Of(effect);
  for (int channel = 0; channel < 2; ++channel) {
    for (std::int32_t i = 0; i < frames; ++i) outputs[channel][i] = inputs[channel][i] * 2.0f * self->gain;
  }
  if (self->echoes.empty()) return;
  // The event list ends in an array of pointers whose length varies, so its memory is sized by
  // hand: the part before the array, one pointer per echo and 16 spare bytes, all zeroed.
  std::vector<unsigned char> block(offsetof(vst2abi::VstEvents, events) + self->echoes.size() * sizeof(void*) + 16, 0);
  auto* list = reinterpret_cast<vst2abi::VstEvents*>(block.data());
  list->numEvents = static_cast<std::int32_t>(self->echoes.size());
  for (std::size_t i = 0; i < self->echoes.size(); ++i) {
    // These point into echoes itself, so nothing may be added to it or removed until the host's
    // callback has returned.
    list->events[i] = reinterpret_cast<vst2abi::VstEvent*>(&self->echoes[i]);
  }
  self->host(effect, vst2abi::audioMasterProcessEvents, 0, 0, list, 0.0f);
  // Only now are the pointers no longer needed; clearing also keeps a note from being sent again
  // with the next block.
  self->echoes.clear();
}

// Index 0 is the only parameter; a value for another index is ignored, and reading one gives 0.
void SetParameter(vst2abi::AEffect* effect, std::int32_t index, float value) {
  if (index == 0) Of(effect)->gain = value;
}

float GetParameter(vst2abi::AEffect* effect, std::int32_t index) { return index == 0 ? Of(effect)->gain : 0.0f; }

}  // namespace

VELLISANT_EXPORT vst2abi::AEffect* VSTPluginMain(vst2abi::HostCallback host) {
  // Asked with a null effect, as none exists yet, and before the allocation, so a refusal leaves
  // nothing to free.
  if (host(nullptr, vst2abi::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  // Nothing here keeps this pointer; the object lives until the host sends effClose.
  auto* self = new FakeEffect;
  self->host = host;
  vst2abi::AEffect& record = self->record;
  record.magic = vst2abi::kEffectMagic;
  record.dispatcher = &Dispatcher;
  record.setParameter = &SetParameter;
  record.getParameter = &GetParameter;
  record.processReplacing = &Process;
  record.numParams = 1;
  record.numInputs = 2;
  record.numOutputs = 2;
  record.flags = vst2abi::effFlagsCanReplacing | vst2abi::effFlagsProgramChunks;
  record.uniqueID = vst2abi::FourCharacters('F', 'a', 'k', 'e');
  record.version = 710;
  // Must be set before the host calls any of the functions above, which all find their state
  // through this field.
  record.object = self;
  return &record;
}
