// A VST 2.4 effect with nothing of the framework in it, for the Ardour
// session runs: stereo in and out, the input passed through, as many plain
// parameters as the product has (VELLISANT_CONTROL_PARAMETERS overrides),
// its state the parameters' values. A fault that a session shows with this
// effect as well belongs to the host, not to the plug-in library.

#include "platform/vst2/vst2_abi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vst2 = vellisant::platform::vst2;

namespace {

constexpr std::int32_t kDefaultParameters = 2335;
constexpr std::int32_t kMaxParameters = 100000;

struct ControlEffect {
  // Embedded by value, with its object field pointing back at this struct, so the host's AEffect
  // pointer and the struct share one lifetime.
  vst2::AEffect effect{};
  std::vector<float> values;
  // Owns the bytes that effGetChunk hands to the host; they stay valid until the next effGetChunk
  // or effClose.
  std::string chunk;
};

ControlEffect* Of(vst2::AEffect* effect) {
  return effect != nullptr ? static_cast<ControlEffect*>(effect->object) : nullptr;
}

void CopyText(void* destination, std::size_t size, const std::string& text) {
  if (destination == nullptr || size == 0) return;
  // One byte is kept for the terminator: with size 8, a text of ten characters is cut to seven.
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(destination, text.data(), n);
  static_cast<char*>(destination)[n] = '\0';
}

std::intptr_t Dispatch(vst2::AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                       float) {
  ControlEffect* self = Of(effect);
  if (self == nullptr) return 0;
  // Guards the indexing of values, whose length equals numParams from VSTPluginMain on.
  const bool isParameter = index >= 0 && index < effect->numParams;
  switch (opcode) {
    case vst2::effClose:
      // Frees the AEffect as well, so the host's pointer is dead after this call.
      delete self;
      return 0;
    case vst2::effGetParamName:
      CopyText(ptr, vst2::kVstMaxParamStrLen, "P" + std::to_string(index));
      return 0;
    case vst2::effGetParamLabel:
      CopyText(ptr, vst2::kVstMaxParamStrLen, "");
      return 0;
    case vst2::effGetParamDisplay: {
      char text[32];
      std::snprintf(text, sizeof text, "%.3f", isParameter ? double(self->values[std::size_t(index)]) : 0.0);
      CopyText(ptr, vst2::kVstMaxParamStrLen, text);
      return 0;
    }
    case vst2::effCanBeAutomated:
      return isParameter ? 1 : 0;
    case vst2::effGetChunk: {
      if (ptr == nullptr) return 0;
      self->chunk.clear();
      // to_string writes six decimals, so 0.5 becomes "0.500000 " and a restored value is exact
      // only to that precision.
      for (float v : self->values) self->chunk += std::to_string(v) + ' ';
      *static_cast<void**>(ptr) = self->chunk.data();
      return static_cast<std::intptr_t>(self->chunk.size());
    }
    case vst2::effSetChunk: {
      if (ptr == nullptr || value <= 0) return 0;
      // strtof needs a terminated string, while the host passes only a byte count; the copy
      // supplies the terminator.
      const std::string text(static_cast<const char*>(ptr), std::size_t(value));
      const char* at = text.c_str();
      for (float& v : self->values) {
        char* end = nullptr;
        v = std::strtof(at, &end);
        // No number was left. A chunk with fewer values than parameters ends here, and the
        // parameters after this one keep their values.
        if (end == at) break;
        at = end;
      }
      return 1;
    }
    case vst2::effGetEffectName:
    case vst2::effGetProductString:
      CopyText(ptr, vst2::kVstMaxEffectNameLen, "Vellisant Control");
      return 1;
    case vst2::effGetVendorString:
      CopyText(ptr, vst2::kVstMaxVendorStrLen, "Quorvane");
      return 1;
    case vst2::effGetPlugCategory:
      return vst2::kPlugCategEffect;
    case vst2::effGetVstVersion:
      return vst2::kVstVersion;
    default:
      return 0;
  }
}

void ProcessReplacing(vst2::AEffect*, float** inputs, float** outputs, std::int32_t frames) {
  // memmove allows a host to pass the same buffer as input and output, and max keeps a negative
  // frame count from turning into a huge size.
  for (int c = 0; c < 2; ++c) std::memmove(outputs[c], inputs[c], sizeof(float) * std::size_t(std::max(frames, 0)));
}

void ProcessAccumulating(vst2::AEffect*, float** inputs, float** outputs, std::int32_t frames) {
  // Unlike ProcessReplacing this adds to what the output already holds.
  for (int c = 0; c < 2; ++c)
    for (std::int32_t i = 0; i < frames; ++i) outputs[c][i] += inputs[c][i];
}

void SetParameter(vst2::AEffect* effect, std::int32_t index, float value) {
  // An index out of range is ignored, and the value is limited to 0 to 1, so 1.7 is stored as 1.0.
  if (ControlEffect* self = Of(effect); self != nullptr && index >= 0 && index < effect->numParams)
    self->values[std::size_t(index)] = std::clamp(value, 0.0f, 1.0f);
}

float GetParameter(vst2::AEffect* effect, std::int32_t index) {
  ControlEffect* self = Of(effect);
  return self != nullptr && index >= 0 && index < effect->numParams ? self->values[std::size_t(index)] : 0.0f;
}

std::int32_t ParameterCount() {
  const char* text = std::getenv("VELLISANT_CONTROL_PARAMETERS");
  // Text that does not start with a number parses as 0 and so selects the default, as do negative
  // counts and those above the maximum; "500" gives 500.
  const long n = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
  return n > 0 && n <= kMaxParameters ? static_cast<std::int32_t>(n) : kDefaultParameters;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(vst2::HostCallback host) {
  // The host is asked for its version before an effect exists, hence the null effect; an answer of
  // 0 refuses the load.
  if (host == nullptr || host(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  auto* self = new ControlEffect;
  vst2::AEffect& e = self->effect;
  e.magic = vst2::kEffectMagic;
  e.dispatcher = &Dispatch;
  e.process = &ProcessAccumulating;
  e.processReplacing = &ProcessReplacing;
  e.setParameter = &SetParameter;
  e.getParameter = &GetParameter;
  e.numParams = ParameterCount();
  e.numInputs = 2;
  e.numOutputs = 2;
  e.flags = vst2::effFlagsCanReplacing | vst2::effFlagsProgramChunks;
  // Of() reads this pointer back in the callbacks; while it is null they treat the effect as
  // absent.
  e.object = self;
  e.uniqueID = vst2::FourCharacters('X', 'q', 'c', 't');
  e.version = 1;
  // Must follow the setting of numParams, because the callbacks check an index against numParams
  // and then index values.
  self->values.assign(std::size_t(e.numParams), 0.0f);
  return &e;
}
