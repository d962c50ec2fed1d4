#pragma once
// The host side of the command protocol for one audio effect: creates the
// effect through its entry function, keeps the effect object, its info
// block and its name, answers the effect's callbacks, asks for the tail and
// destroys the effect with itself. The multiband adapter keeps one per band.
//
// Threads: Create and destruction on the GUI thread (set-up); GetTailSize on
// the thread that asks for the plug-in's tail.

#include "foundation/MString.h"
#include "plugin/MPluginCallArgs.h"
#include "plugin/MPluginHost.h"

#include <cstdint>

class MPluginSystem;

class MAudioEffectPluginHost : public MPluginHost {
 public:
  enum CreateStatus : int32_t {
    StatusCreated = 0,
    StatusNoEntry = 4,       // nothing created
    StatusCreateFailed = 5,  // the entry function gave no object
    StatusNoInfo = 6,        // the effect gave no info block; it was destroyed
  };

  MAudioEffectPluginHost() = default;
  ~MAudioEffectPluginHost() override = default;

  // Makes a host, creates its effect, reads the info block and initialises
  // the effect. On status 0 `result` holds the new host (owner and name
  // set); otherwise nothing is left behind and `result` is untouched.
  static int32_t Create(MPluginSystem* owner, MString name, MPluginEntry entry, MAudioEffectPluginHost*& result);

  // Calls the entry function with a null object and command 0; true when no
  // object came back.
  bool CreatePlugin() override;
  int64_t HostQuery(int64_t /*argument*/) override { return -1; }
  // Command 105: samples of tail; negative is endless (also without an
  // effect).
  virtual int32_t GetTailSize();
  // Command 106, no result.
  virtual void SendCommand106();
};
