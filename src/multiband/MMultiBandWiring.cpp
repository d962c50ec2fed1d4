/*
 * Connects a band effect's host to the multiband layer and names the layer's channels.
 * InstallBandHostCallbacks puts four handlers into the host's callback table and attaches the
 * listener to the same host. When a callback fires, its handler gets the listener back through
 * FindListener and forwards the event without arguments. With no listener attached, the handlers
 * do nothing and still answer 0.
 */
#include "multiband/MMultiBandWiring.h"

#include "plugin/MPluginHost.h"

namespace {

constexpr uint32_t kListenerId = 0;

MString Number(int64_t value) { return MString::FromInteger(value); }

int64_t ClearUpdates(MPluginHost* host, int32_t, MPluginCallArgs&) {
  if (MMultiBandHostListener* listener = MMultiBandWiring::FindListener(*host)) listener->OnBandEffectClearUpdates();
  return 0;
}

int64_t ParametersChanged(MPluginHost* host, int32_t, MPluginCallArgs&) {
  if (MMultiBandHostListener* listener = MMultiBandWiring::FindListener(*host)) {
    listener->OnBandEffectParametersChanged();
  }
  return 0;
}

int64_t AttachEditor(MPluginHost* host, int32_t, MPluginCallArgs&) {
  if (MMultiBandHostListener* listener = MMultiBandWiring::FindListener(*host)) listener->OnBandEffectAttachEditor();
  return 0;
}

int64_t MaxBufferSize(MPluginHost* host, int32_t, MPluginCallArgs&) {
  if (MMultiBandHostListener* listener = MMultiBandWiring::FindListener(*host)) listener->OnBandEffectMaxBufferSize();
  return 0;
}

}  // namespace

namespace MMultiBandWiring {

// Appends to both lists without clearing them. inputBuses includes the main input, so 0 or 1 adds
// no sidechain names, and a lone sidechain carries no bus number.
void InitChannelNames(MStringList& inputNames, MStringList& outputNames, int32_t& channelsPerBus, bool surround,
                      int32_t inputBuses) {
  if (surround) {
    for (int32_t c = 0; c < 8; ++c) {
      inputNames.Add(MString("In ") + Number(c));
      outputNames.Add(MString("Out ") + Number(c));
    }
    if (inputBuses == 2) {
      for (int32_t c = 0; c < 8; ++c) inputNames.Add(MString("Sidechain ") + Number(c));
    } else if (inputBuses > 2) {
      // Starts at 1 because bus 0 is the main input: three buses give 8 + 2 * 8 = 24 input names,
      // the last being "Sidechain 2 7".
      for (int32_t k = 1; k < inputBuses; ++k) {
        for (int32_t c = 0; c < 8; ++c) inputNames.Add(MString("Sidechain ") + Number(k) + " " + Number(c));
      }
    }
    channelsPerBus = 8;
    return;
  }
  inputNames.Add("In L");
  inputNames.Add("In R");
  outputNames.Add("Out L");
  outputNames.Add("Out R");
  if (inputBuses == 2) {
    inputNames.Add("Sidechain L");
    inputNames.Add("Sidechain R");
  } else if (inputBuses > 2) {
    for (int32_t k = 1; k < inputBuses; ++k) {
      inputNames.Add(MString("Sidechain L ") + Number(k));
      inputNames.Add(MString("Sidechain R ") + Number(k));
    }
  }
  channelsPerBus = 2;
}

bool InstallBandHostCallbacks(MPluginHost& host, MMultiBandHostListener* listener) {
  host.callbacks[3] = &ClearUpdates;
  host.callbacks[4] = &ParametersChanged;
  host.callbacks[5] = &AttachEditor;
  host.callbacks[6] = &MaxBufferSize;
  // The pointer is borrowed, so the listener must outlive its use by the host's callbacks. A
  // negative result from Set is reported as false, with the callbacks already in place.
  return host.attachedData.Set(kListenerId, MTaggedValue::FromBorrowed(listener)) >= 0;
}

MMultiBandHostListener* FindListener(MPluginHost& host) {
  MTaggedValue* value = host.attachedData.Get(kListenerId);
  // The cast is unchecked: the entry under kListenerId must hold only what
  // InstallBandHostCallbacks stores there.
  return value != nullptr ? static_cast<MMultiBandHostListener*>(value->GetPointer()) : nullptr;
}

}  // namespace MMultiBandWiring
