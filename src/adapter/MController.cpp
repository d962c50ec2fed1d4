#include "adapter/MController.h"

#include "adapter/MAdapterConverters.h"

namespace {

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
