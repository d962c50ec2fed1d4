/*
 * Sets up, saves and loads the records that tie a MIDI controller or a note to a plug-in
 * parameter. The constructors give the value records their 0 to 1 limits and start values. Each
 * Store runs in both directions over the same XML attributes: saving leaves out most values that
 * equal a default, and loading puts the same default back, so the two halves must agree. Loading
 * limits the numbers first and resolves the parameter name to an index last, because processing
 * reads the fields without a lock. The table at the end gives the note modes the names they are
 * stored under.
 */
#include "adapter/MController.h"

#include "adapter/MAdapterConverters.h"
#include "foundation/MEnumNameHash.h"
#include "plugin/MAudioPlugin.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <cmath>

namespace {

// Fills the record by hand and not through InitFloat: both the default and the current state start
// at 0, so a switch declared here is off until a load or the GUI sets it.
void DeclareBool(MPluginParameter& record, const char* name) {
  record.type = MPluginParameter::TypeBool;
  record.name = name;
  record.asBool.defaultState = 0;
  record.asBool.state = 0;
}

void DeclareUnit(MPluginParameter& record, const char* name, double defaultValue) {
  record.InitFloat(name, MString(), MString(), 0.0, 1.0, defaultValue, MString(), &ConvertPercent);
}

}  // namespace

MController::MController() {
  DeclareBool(enabledRecord, "Enabled");
  DeclareUnit(valueRecord, "Value", 0.0);
  DeclareUnit(maxValueRecord, "MaxValue", 1.0);
  DeclareUnit(rangeRecord, "Range", 1.0);
  DeclareBool(invertRecord, "Invert");
}

MNoteController::MNoteController() {
  DeclareBool(enabledRecord, "Enabled");
  DeclareUnit(valueRecord, "Value", 0.0);
  DeclareUnit(maxValueRecord, "MaxValue", 1.0);
}

// --- storage -----------------------------------------------------------------------

namespace {

// Small enough to act as a test for equality: next to 1.0 the closest other double is about 1e-16
// away, so it still counts as changed. Next to 0.0, magnitudes below 1e-50 count as 0.
constexpr double kTiny = 1e-50;

// A default value removes the attribute instead of just not writing it, since the element may
// still hold an older value that the next load would read. The default passed here has to be the
// absent value the loader uses for the same name.
void SaveNumber(MXMLItem& item, const char* name, double value, double defaultValue) {
  if (std::fabs(value - defaultValue) < kTiny)
    item.RemoveAttribute(name);
  else
    item.SetAttribute(name, DoubleToString(value, 12));
}

void SaveInt(MXMLItem& item, const char* name, int64_t value, int64_t defaultValue) {
  if (value == defaultValue)
    item.RemoveAttribute(name);
  else
    item.SetIntAttribute(name, value);
}

// A stored number limited to 0 to 1 (a damaged one gives the absent value).
double LoadUnit(MXMLItem& item, const char* name, double absent) {
  // HasAttribute also selects the attribute: GetAttribute below takes no name and reads the one
  // just found, so no other lookup may come between them.
  if (!item.HasAttribute(name)) return absent;
  const double v = MString::ToDouble(item.GetAttribute());
  // A stored 1.7 is limited to 1.0, while an infinity or a NaN gives the absent value, because
  // limiting it would not yield a meaningful setting.
  return std::isfinite(v) ? LimitToUnit(v) : absent;
}

int32_t LoadInt(MXMLItem& item, const char* name, int32_t absent) {
  if (!item.HasAttribute(name)) return absent;
  return static_cast<int32_t>(MString::ToInteger(item.GetAttribute()));
}

bool On(const MPluginParameter& record) { return record.asBool.state.Load() != 0; }

// Off is stored as a missing attribute, which matches LoadBool reading a missing one as 0.
void SaveBool(MXMLItem& item, const char* name, const MPluginParameter& record) {
  if (On(record))
    item.SetIntAttribute(name, 1);
  else
    item.RemoveAttribute(name);
}

void LoadBool(MXMLItem& item, const char* name, MPluginParameter& record) {
  record.asBool.state = LoadInt(item, name, 0) != 0 ? 1 : 0;
}

}  // namespace

int32_t FindControllerParameter(MAudioPlugin* plugin, const MString& name) {
  if (plugin == nullptr || name.IsEmpty()) return -1;
  const int32_t exact = plugin->FindParameterByExactName(name);
  if (exact >= 0) return exact;
  const int32_t tolerant = plugin->FindParameterByName(name);
  return tolerant > 0 ? tolerant : -1;
}

void MController::Store(MXMLStoreContext& context, MAudioPlugin* owner) {
  MXMLItem& item = *context.current;
  if (context.mode != 0) {
    SaveBool(item, "Enabled", enabledRecord);
    item.SetAttribute("ParameterName", name);
    SaveNumber(item, "Value", valueRecord.asFloat.value.Load(), 0.0);
    // The default left out here is 0.0 although the constructor starts at 1.0. A full range is
    // therefore written as 1, and a missing attribute loads as 0.0 below.
    SaveNumber(item, "MaxValue", maxValueRecord.asFloat.value.Load(), 0.0);
    SaveNumber(item, "Range", rangeRecord.asFloat.value.Load(), 1.0);
    SaveInt(item, "Channel", channel, 0);
    SaveInt(item, "Controller", controller, 1);
    // Written even when it holds the usual mode. The fallback of 2 in the loading half serves only
    // elements without the attribute.
    item.SetIntAttribute("FullRange", rangeMode);
    SaveBool(item, "Invert", invertRecord);
    return;
  }
  LoadBool(item, "Enabled", enabledRecord);
  name = item.GetAttributeOrDefault("ParameterName", MString());
  valueRecord.asFloat.value = LoadUnit(item, "Value", 0.0);
  maxValueRecord.asFloat.value = LoadUnit(item, "MaxValue", 0.0);
  rangeRecord.asFloat.value = LoadUnit(item, "Range", 1.0);
  // Outside input: a channel or controller number outside what the settings
  // window can show is held to the nearest one; a range mode outside 0 to 4
  // maps to the value itself.
  channel = std::clamp(LoadInt(item, "Channel", 0), 0, kMaximalChannel);
  // A stored 200 becomes 131 and a stored -5 becomes 0.
  controller = std::clamp(LoadInt(item, "Controller", 1), 0, kMaximalController);
  rangeMode = static_cast<uint32_t>(LoadInt(item, "FullRange", 2));
  LoadBool(item, "Invert", invertRecord);
  // The target last: processing meanwhile drives the old parameter.
  index = FindControllerParameter(owner, name);
}

void MNoteController::Store(MXMLStoreContext& context, MAudioPlugin* owner) {
  MXMLItem& item = *context.current;
  if (context.mode != 0) {
    SaveBool(item, "Enabled", enabledRecord);
    item.SetAttribute("ParameterName", name);
    // The mode is stored by name, not by number, so the strings in the name table below are part
    // of the saved format.
    item.SetAttribute("Mode", MEnumNames<Mode>::GetName(static_cast<Mode>(mode.Load())));
    SaveInt(item, "Channel", channel, 0);
    SaveInt(item, "Note", note, 48);
    SaveNumber(item, "Value", valueRecord.asFloat.value.Load(), 0.0);
    // Here the default is 1.0, unlike in MController::Store, and the loading half uses the same
    // 1.0.
    SaveNumber(item, "MaxValue", maxValueRecord.asFloat.value.Load(), 1.0);
    return;
  }
  LoadBool(item, "Enabled", enabledRecord);
  name = item.GetAttributeOrDefault("ParameterName", MString());
  mode = item.HasAttribute("Mode") ? static_cast<uint32_t>(MEnumNames<Mode>::ParseName(item.GetAttribute()))
                                   : static_cast<uint32_t>(Mode::Logarithmic);
  // Read after Mode, so it wins when an element holds both: nonzero selects Logarithmic, 0 selects
  // Linear.
  if (item.HasAttribute("Logarithmic"))
    mode = static_cast<uint32_t>(MString::ToInteger(item.GetAttribute()) != 0 ? Mode::Logarithmic : Mode::Linear);
  channel = std::clamp(LoadInt(item, "Channel", 0), 0, MController::kMaximalChannel);
  note = std::clamp(LoadInt(item, "Note", 48), 0, kMaximalNote);
  valueRecord.asFloat.value = LoadUnit(item, "Value", 0.0);
  maxValueRecord.asFloat.value = LoadUnit(item, "MaxValue", 1.0);
  index = FindControllerParameter(owner, name);
}

namespace {

// The position in this list is the enumerator's value, so "Switch" at position 4 stands for
// Mode::Switch. A new mode needs its name at the same position, and the counts of 6 here and in
// the storage have to grow with it.
const char* const kMAdapterNoteControllerModeNames[] = {
    "Linear", "Logarithmic", "On/Off", "On/Off (all octaves)", "Switch", "Switch (all octaves)",
};

constexpr MEnumTable kMAdapterNoteControllerModeTable = {.names = kMAdapterNoteControllerModeNames,
                                                         .nameCount = 6,
                                                         .count = 6,
                                                         .emptyValue = 0,
                                                         .missValue = 0,
                                                         .missError = nullptr};

uint32_t gMAdapterNoteControllerModeStorage[2 * 6];
// constinit makes the compiler prove that this is initialised without running code at start-up, so
// constructors of other static objects can already use it.
constinit MEnumNameHash gMAdapterNoteControllerModeNames(kMAdapterNoteControllerModeTable,
                                                         gMAdapterNoteControllerModeStorage);

}  // namespace

const MEnumNameHash& MEnumDeclaration<MAdapterNoteControllerMode>::Names() noexcept {
  return gMAdapterNoteControllerModeNames;
}
