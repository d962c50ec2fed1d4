#pragma once
// What a parameter panel shows for each parameter index, answered by the
// panel itself; a plug-in reaches it through the editor areas the panel
// hands out (MPluginEditorAreas).
//
// Threads: GUI thread.

#include <cstdint>

class MControl;

class MPanelParameterControls {
 public:
  // The control or group that shows the parameter, or null.
  virtual MControl* GetParameterControl(int32_t index) const noexcept = 0;

 protected:
  ~MPanelParameterControls() = default;
};
