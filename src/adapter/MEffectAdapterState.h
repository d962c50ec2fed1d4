#pragma once
// The part of the effect adapter that its automation wrappers and the
// wrapper factory work with: the shape lock shared by every hosted effect,
// its shape generator and the special wrappers; the ramp state all hosted
// effects read; the flags the factory sets; and the handler through which
// adapter-owned records made by ParameterFloatT<ParameterBaseCustom>::CreateFor
// tell their owners of a change. The adapter class keeps one, made with its
// MAudioPlugin part.
//
// Threads: the shape lock is taken by the GUI, host and audio threads around
// shape changes and processing; the flags are set on the GUI thread while
// parameters are built.

#include "foundation/threads/MEvent.h"
#include "foundation/threads/MLock.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MBlockRampState.h"
#include "plugin/MPluginParameter.h"

#include <cstdint>

struct MCustomParameterRecord;

// An object that owns adapter parameters and wants to hear of their
// changes (a modulator, a multiparameter, a controller).
class MCustomParameterOwner {
 public:
  // GUI thread, from the change event of the record's wrapper.
  virtual void CustomParameterChanged(MCustomParameterRecord& record) = 0;

 protected:
  ~MCustomParameterOwner() = default;
};

// An adapter-owned float record together with the object that owns it and
// its wrapper (set by CreateFor).
struct MCustomParameterRecord {
  MPluginParameter record;
  MCustomParameterOwner* owner = nullptr;
  MAudioPlugin::AutomationAdapter* wrapper = nullptr;
};

class MEffectAdapterState : public MEventTarget {
 public:
  explicit MEffectAdapterState(MAudioPlugin& owner) noexcept : plugin(owner) {}

  // GUI thread: the change-event handler of CreateFor's wrappers; tells the
  // record's owner, when there is one.
  void OnCustomParameterChanged(MOnNotifyParams& params);

  MAudioPlugin& plugin;
  // Guards the shape objects of the hosted effects and of the adapter;
  // waited for without limit.
  MLock shapeLock;
  // The one ramp state every hosted effect reads.
  MBlockRampState rampState;
  // Set by the factory: the per-block modulation copies the host time.
  bool hostTimeWanted = false;
  // Bit 7 of a hosted effect's info flags, added by the factory: the effect
  // has second parameter lists, whose wrappers are temporary.
  uint32_t temporaryParameters = 0;
  // Set while wrapping when a special parameter asks for a rebuild.
  bool parameterRebuild = false;
};
