/*
 * Implements the plug-in and the parameter block the host tests drive, with counters they read
 * from outside. Parameter values are atomics shared by the setter, the audio call and the settings
 * code, and are clamped to 0 to 1 when set or loaded. The constructor registers the block before
 * indexing it. Store saves or loads by the context's mode, then hands over to the base class.
 */
#include "host/vst2/Vst2TestPlugin.h"

#include "foundation/MException.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <cmath>

namespace vellisant::test {

namespace {

const char* const kNames[Vst2TestParameters::kCount] = {"Gain", "Mix", "Modulation depth of the second band", "Mode"};
const char* const kUnits[Vst2TestParameters::kCount] = {"dB", "%", "%", ""};

}  // namespace

std::atomic<int32_t> Vst2TestPlugin::live{0};

Vst2TestParameters::Vst2TestParameters() {
  count = kCount;
  for (int32_t i = 0; i < kCount; ++i) values[i].store(kDefaults[i]);
}

void Vst2TestParameters::SetValue(int32_t local, double value01, bool) {
  writes.fetch_add(1);
  values[local].store(std::clamp(value01, 0.0, 1.0));
}
double Vst2TestParameters::GetValue(int32_t local) { return values[local].load(); }
MString Vst2TestParameters::GetName(int32_t local) { return MString(kNames[local]); }
MString Vst2TestParameters::GetValueText(int32_t local) {
  return MString::FromInteger(std::lround(values[local].load() * 100.0));
}
MString Vst2TestParameters::GetUnitsText(int32_t local) { return MString(kUnits[local]); }
double Vst2TestParameters::GetDefaultValue(int32_t local) { return kDefaults[local]; }

Vst2TestPlugin::Vst2TestPlugin() {
  pluginName = "Vellisant";
  makerName = "Quorvane";
  for (const char* name : {"In L", "In R", "Sidechain L", "Sidechain R"}) inputChannelNames.Add(MString(name));
  for (const char* name : {"Out L", "Out R"}) outputChannelNames.Add(MString(name));
  channelsPerBus = 2;
  receivesMIDI = true;
  sendsMIDI = true;
  parameters = new Vst2TestParameters;
  parameters->plugin = this;
  RegisterAutomationAdapter(parameters);
  IndexAutomationAdapters();
  // Counted last: a constructor that throws gets no destructor call to take the count back.
  live.fetch_add(1);
}

Vst2TestPlugin::~Vst2TestPlugin() { live.fetch_sub(1); }

void Vst2TestPlugin::Process(float** inputs, float** outputs, int32_t samples) {
  longestBlock.store(std::max(longestBlock.load(std::memory_order_relaxed), samples), std::memory_order_relaxed);
  // The default of 0.5 gives a gain of 1, so an untouched instance passes its main input
  // unchanged.
  const float gain = static_cast<float>(2.0 * parameters->values[0].load(std::memory_order_relaxed));
  for (int32_t c = 0; c < 2; ++c)
    for (int32_t i = 0; i < samples; ++i) outputs[c][i] = gain * inputs[c][i];
}

void Vst2TestPlugin::Store(MXMLStoreContext& context) {
  MXMLItem& root = *context.current;
  if (context.mode != 0) {
    for (int32_t i = 0; i < Vst2TestParameters::kCount; ++i) {
      MXMLItem* item = new MXMLItem(&root, MString("Parameter"));
      item->SetAttribute(MString("Name"), MString(kNames[i]));
      item->SetDoubleAttribute(MString("Value"), parameters->values[i].load());
    }
    root.SetIntAttribute(MString("Latency"), latency);
    MAudioPlugin::Store(context);
    return;
  }
  for (int32_t i = 0; i < Vst2TestParameters::kCount; ++i) {
    MXMLItem* item = root.FindSubItemByAttribute(MString("Parameter"), MString("Name"), MString(kNames[i]));
    const MString text = item != nullptr ? item->GetAttributeOrDefault(MString("Value"), MString()) : MString();
    // A missing element or attribute leaves the text empty, which puts the parameter back to its
    // default.
    parameters->values[i].store(text.IsEmpty() ? Vst2TestParameters::kDefaults[i]
                                               : std::clamp(MString::ToDouble(text), 0.0, 1.0));
    // Thrown once the first two parameters are stored: the last two keep their old values and the
    // base class loads nothing. Clearing the flag first limits this to one load.
    if (failNextLoad && i == 1) {
      failNextLoad = false;
      throw MException(MString("Loading failed."));
    }
  }
  MAudioPlugin::Store(context);
}

void Vst2TestPlugin::ProcessNote(const NoteEvent& event) {
  MAudioPlugin::ProcessNote(event);
  notesReceived.fetch_add(1, std::memory_order_relaxed);
  // Note 115 comes back as 127; 116 would become 128, past the MIDI range, so it is counted but
  // not sent.
  if (event.note + 12 < 128)
    GenerateNoteEvent(event.sampleOffset, event.channel, uint8_t(event.note + 12), event.velocity, event.on);
}

}  // namespace vellisant::test
