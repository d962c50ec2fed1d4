#include "plugin/MAudioPluginHostSync.h"

#include "dsp/filters/MIncrementTrack.h"
#include "foundation/MTranslationTable.h"
#include "streams/xml/MXMLItem.h"
#include "values/ValueTexts.h"

#include <cmath>

const char* const MAudioPluginHostSync::kLengthNames[kLengthCount] = {
    "128", "64", "32", "16", "8", "4", "2", "1", "1 / 2", "1 / 4", "1 / 8", "1 / 16", "1 / 32", "1 / 64", "1 / 128"};
const char* const MAudioPluginHostSync::kTypeNames[kTypeCount] = {"Straight", "Triplets", "Dotted", "Tuplets"};

namespace {

// The stored "Length" is the index minus 7 (log2 of the factor).
constexpr int32_t kLengthOffset = 7;

int32_t Limit(int64_t value, int32_t minimum, int32_t maximum) noexcept {
  if (value < minimum) return minimum;
  if (value > maximum) return maximum;
  return static_cast<int32_t>(value);
}

}  // namespace

MAudioPluginHostSync::MAudioPluginHostSync()
    : groupRecord(&ownGroup), lengthRecord(&ownLength), typeRecord(&ownType), phaseRecord(&ownPhase) {
  ownLength.asEnum.index = kDefaultLengthIndex;
  ownType.asEnum.index = 0;
  ownPhase.asFloat.value = kDefaultPhase;
}

void MAudioPluginHostSync::InitializeParameters(MPluginParameter& group, MPluginParameter& length,
                                                MPluginParameter& type, MPluginParameter& phase,
                                                const MString& keySuffix) {
  groupRecord = &group;
  lengthRecord = &length;
  typeRecord = &type;
  phaseRecord = &phase;
  group.InitGroup(TranslateText("Synchronization"),
                  TranslateText("<name>Synchronization panel</name> contains parameters for to-host synchronization."),
                  false, MString("sync") + keySuffix, &enabled);
  for (int32_t& columns : group.modeColumns) columns = 3;
  length.InitEnum(TranslateText("Length"), MString("synclength__") + keySuffix,
                  TranslateText("<name>Length</name> defines note length, therefore speed."), kLengthNames,
                  kLengthCount, kDefaultLengthIndex, nullptr);
  type.InitEnum(TranslateText("Type"), MString("synctype") + keySuffix,
                TranslateText("<name>Type</name> defines note type, such as straight notes or triplets."), kTypeNames,
                kTypeCount, 0, nullptr);
  phase.InitFloat(TranslateText("Phase"), MString("syncphase") + keySuffix,
                  TranslateText("<name>Phase</name> defines phase offset of the to-host synchronization."), 0.0, 1.0,
                  kDefaultPhase, MString(), &ConvertPhaseParameter);
}

std::atomic<MAudioPluginHostSync::PanelBuilder>& MAudioPluginHostSync::InstalledPanelBuilder() noexcept {
  static std::atomic<PanelBuilder> builder{nullptr};
  return builder;
}

void MAudioPluginHostSync::BuildPanel(MObject& panel) {
  if (PanelBuilder builder = InstalledPanelBuilder().load(std::memory_order_acquire)) builder(*this, panel);
}

double MAudioPluginHostSync::LengthFactor(int32_t lengthIndex) noexcept {
  return std::ldexp(1.0, Limit(lengthIndex, 0, kLengthCount - 1) - kLengthOffset);
}

double MAudioPluginHostSync::TypeFactor(int32_t typeIndex) noexcept {
  switch (typeIndex) {
    case 1:
      return 1.5;
    case 2:
      return 1.3333333333333333;
    case 3:
      return 1.25;
    default:
      return 1.0;
  }
}

void MAudioPluginHostSync::UpdateSyncRate() {
  const int32_t length = lengthRecord != nullptr ? lengthRecord->asEnum.index.Load() : kDefaultLengthIndex;
  const int32_t type = typeRecord != nullptr ? typeRecord->asEnum.index.Load() : 0;
  factor = LengthFactor(length) * TypeFactor(type);
}

double MAudioPluginHostSync::GetSyncPhase() const {
  return phaseRecord != nullptr ? phaseRecord->asFloat.value.Load() : 0.0;
}

void MAudioPluginHostSync::Store(MXMLStoreContext& context) {
  MXMLItem& item = *context.current;
  const MString enabledName("Enabled");
  const MString lengthName("Length");
  const MString typeName("Type");
  const MString phaseName("Phase");
  if (context.mode != 0) {
    if (enabled.load(std::memory_order_relaxed))
      item.SetIntAttribute(enabledName, 1);
    else
      item.RemoveAttribute(enabledName);
    const int32_t length = lengthRecord != nullptr ? lengthRecord->asEnum.index.Load() : kDefaultLengthIndex;
    item.SetIntAttribute(lengthName, length - kLengthOffset);
    const int32_t type = typeRecord != nullptr ? typeRecord->asEnum.index.Load() : 0;
    if (type != 0)
      item.SetIntAttribute(typeName, type);
    else
      item.RemoveAttribute(typeName);
    if (phaseRecord != nullptr) {
      const double phase = phaseRecord->asFloat.value;
      if (std::fabs(phase - kDefaultPhase) >= 1e-50)
        item.SetDoubleAttribute(phaseName, phase);
      else
        item.RemoveAttribute(phaseName);
    }
    return;
  }
  const int64_t on = MString::ToInteger(item.GetAttributeOrDefault(enabledName, MString("0")));
  enabled.store((on & 0xFF) != 0, std::memory_order_relaxed);
  const int64_t length = MString::ToInteger(item.GetAttributeOrDefault(lengthName, MString("0")));
  if (lengthRecord != nullptr) lengthRecord->asEnum.index = Limit(length + kLengthOffset, 0, kLengthCount - 1);
  const int64_t type = MString::ToInteger(item.GetAttributeOrDefault(typeName, MString("0")));
  if (typeRecord != nullptr) typeRecord->asEnum.index = Limit(type, 0, kTypeCount - 1);
  if (phaseRecord != nullptr) {
    double phase = item.HasAttribute(phaseName) ? MString::ToDouble(item.GetAttribute()) : kDefaultPhase;
    // "nan" or "inf" would make every later phase not a number.
    if (!std::isfinite(phase)) phase = kDefaultPhase;
    phaseRecord->asFloat.value = phase;
  }
  UpdateSyncRate();
}

// --- audio thread: no allocation, no blocking ----------------------------------------

void MAudioPluginHostSync::ApplyHostTime(const MPluginProcessingInfo& hostTime, double& phase, double& increment,
                                         double sampleRate) const {
  MHostTimePosition time;
  time.tempo = hostTime.tempo;
  time.position = hostTime.position;
  ::ComputeSyncedPhase(enabled.load(std::memory_order_relaxed), factor.Load(), GetSyncPhase(), time, phase, increment,
                       sampleRate);
}

// --- converter -----------------------------------------------------------------

void ConvertPhaseParameter(MString& output, MPluginParameter& record, const MString& input) {
  if (input.IsEmpty()) {
    output = FormatDegrees(record.asFloat.value);
    return;
  }
  double phase = 0.0;
  if (ParseDegrees(input, phase)) record.asFloat.value = phase;
  output.Clear();
}
