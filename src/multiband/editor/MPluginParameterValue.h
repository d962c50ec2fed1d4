#pragma once
// A global value parameter of the multiband editor ("Dry/wet", "Input
// gain", "Output gain") joined with the control that shows it: the band
// set's record, the control (null while there is no editor), the record's
// automation block and the value object the control works on (the
// control owns it).
//
// Threads: GUI thread.

#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MPluginParameter.h"

class MControl;
class MValue;

struct MPluginParameterValue {
  MPluginParameter* record = nullptr;  // the band set's, not owned
  MControl* control = nullptr;
  MAudioPlugin::AutomationAdapter* automation = nullptr;
  MValue* value = nullptr;

  // Points at the record and its automation block; no control yet.
  void Attach(MPluginParameter& parameter) noexcept {
    record = &parameter;
    control = nullptr;
    value = nullptr;
    automation = dynamic_cast<MAudioPlugin::AutomationAdapter*>(parameter.wrapper);
  }
};
