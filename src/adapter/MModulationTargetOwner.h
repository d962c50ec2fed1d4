#pragma once
// What the drivers of modulation targets (modulators, multiparameters) and
// the controller records need of the adapter that owns them. The effect
// adapter implements it; tests implement it over a plain MAudioPlugin.

#include "foundation/threads/MLock.h"

#include <cstdint>

class MAudioPlugin;

class MModulationTargetOwner {
 public:
  // The plug-in whose parameters the targets name (the adapter's
  // MAudioPlugin part). GUI / host thread, and the audio thread for writes.
  virtual MAudioPlugin& GetTargetPlugin() = 0;
  // The adapter's settings lock: the synchronizer of the modulators' shape
  // generators and envelopes.
  virtual MSynchronizer& GetSettingsLock() = 0;
  // GUI thread: closes the editor window of multiparameter `number` (0 to
  // 3), deleting it when the adapter owns it, and forgets it. Without a
  // window system there is none.
  virtual void ReleaseMultiParameterEditor(int32_t number) { (void)number; }

 protected:
  MModulationTargetOwner() = default;
  ~MModulationTargetOwner() = default;
  MModulationTargetOwner(const MModulationTargetOwner&) = default;
  MModulationTargetOwner& operator=(const MModulationTargetOwner&) = default;
};
