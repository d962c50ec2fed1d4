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

namespace vst2 = vellisant::platform::vst2;

namespace {

struct FakeEffect {
  vst2::AEffect record{};
  vst2::HostCallback host = nullptr;
  float gain = 0.5f;
  float chunk = 0.0f;
  std::vector<vst2::VstMidiEvent> echoes;
};

FakeEffect* Of(vst2::AEffect* effect) { return static_cast<FakeEffect*>(effect->object); }

void Copy(void* ptr, const char* text) {
  if (ptr != nullptr) std::strcpy(static_cast<char*>(ptr), text);
}

std::intptr_t Dispatcher(vst2::AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                         float) {
  FakeEffect* self = Of(effect);
  switch (opcode) {
    case vst2::effClose:
      delete self;
      return 1;
    case vst2::effGetParamName:
      Copy(ptr, "Gain");
      return 0;
    case vst2::effGetParamLabel:
      Copy(ptr, "x");
      return 0;
    case vst2::effGetParamDisplay:
      if (ptr != nullptr) std::snprintf(static_cast<char*>(ptr), vst2::kVstMaxParamStrLen, "%.2f", 2.0f * self->gain);
      return 0;
    case vst2::effGetEffectName:
      Copy(ptr, "Fake effect");
      return 1;
    case vst2::effGetVendorString:
      Copy(ptr, "Fake maker");
      return 1;
    case vst2::effGetProductString:
      Copy(ptr, "Fake product");
      return 1;
    case vst2::effGetVendorVersion:
      return 710;
    case vst2::effGetPlugCategory:
      return vst2::kPlugCategEffect;
    case vst2::effCanDo:
      return ptr != nullptr && std::strcmp(static_cast<const char*>(ptr), "receiveVstMidiEvent") == 0 ? 1 : 0;
    case vst2::effGetTailSize:
      return 64;
    case vst2::effGetChunk:
      self->chunk = self->gain;
      *static_cast<void**>(ptr) = &self->chunk;
      return sizeof(float);
    case vst2::effSetChunk:
      if (value != sizeof(float) || ptr == nullptr) return 0;
      std::memcpy(&self->gain, ptr, sizeof(float));
      return 1;
    case vst2::effProcessEvents: {
      const auto* list = static_cast<const vst2::VstEvents*>(ptr);
      for (std::int32_t i = 0; i < list->numEvents; ++i) {
        const auto* midi = reinterpret_cast<const vst2::VstMidiEvent*>(list->events[i]);
        const auto status = static_cast<unsigned char>(midi->midiData[0]) & 0xF0;
        if (status == 0xB0 && midi->midiData[1] == 7) {
          self->gain = static_cast<float>(midi->midiData[2]) / 127.0f;
          self->host(effect, vst2::audioMasterAutomate, 0, 0, nullptr, self->gain);
        } else if (status == 0x90) {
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

void Process(vst2::AEffect* effect, float** inputs, float** outputs, std::int32_t frames) {
  FakeEffect* self = Of(effect);
  for (int channel = 0; channel < 2; ++channel) {
    for (std::int32_t i = 0; i < frames; ++i) outputs[channel][i] = inputs[channel][i] * 2.0f * self->gain;
  }
  if (self->echoes.empty()) return;
  std::vector<unsigned char> block(offsetof(vst2::VstEvents, events) + self->echoes.size() * sizeof(void*) + 16, 0);
  auto* list = reinterpret_cast<vst2::VstEvents*>(block.data());
  list->numEvents = static_cast<std::int32_t>(self->echoes.size());
  for (std::size_t i = 0; i < self->echoes.size(); ++i) {
    list->events[i] = reinterpret_cast<vst2::VstEvent*>(&self->echoes[i]);
  }
  self->host(effect, vst2::audioMasterProcessEvents, 0, 0, list, 0.0f);
  self->echoes.clear();
}

void SetParameter(vst2::AEffect* effect, std::int32_t index, float value) {
  if (index == 0) Of(effect)->gain = value;
}

float GetParameter(vst2::AEffect* effect, std::int32_t index) { return index == 0 ? Of(effect)->gain : 0.0f; }

}  // namespace

VELLISANT_EXPORT vst2::AEffect* VSTPluginMain(vst2::HostCallback host) {
  if (host(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  auto* self = new FakeEffect;
  self->host = host;
  vst2::AEffect& record = self->record;
  record.magic = vst2::kEffectMagic;
  record.dispatcher = &Dispatcher;
  record.setParameter = &SetParameter;
  record.getParameter = &GetParameter;
  record.processReplacing = &Process;
  record.numParams = 1;
  record.numInputs = 2;
  record.numOutputs = 2;
  record.flags = vst2::effFlagsCanReplacing | vst2::effFlagsProgramChunks;
  record.uniqueID = vst2::FourCharacters('F', 'a', 'k', 'e');
  record.version = 710;
  record.object = self;
  return &record;
}
