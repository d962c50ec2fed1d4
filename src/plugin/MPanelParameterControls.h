#pragma once
// What a parameter panel shows for each parameter index, answered by the
// panel itself; a plug-in reaches it through the editor areas the panel
// hands out (MPluginEditorAreas). The processing side only asks whether a
// parameter is shown; the editor halves take the object for the control it
// is.
//
// Threads: GUI thread.

#include <cstdint>

class MObject;

class MPanelParameterControls {
 public:
  // The control or group that shows the parameter, or null.
  virtual MObject* GetParameterControl(int32_t index) const noexcept = 0;

 protected:
  ~MPanelParameterControls() = default;
};
