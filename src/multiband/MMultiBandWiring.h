#pragma once
// Two pieces of wiring the multiband initialisation installs once: the
// channel names the plug-in shows to the host, and the callbacks through
// which each band's effect reaches the plug-in when it asks its host for
// something (host commands 4 to 7).
//
// Threads: the set-up on the GUI / host thread; a callback runs on the
// thread of the effect that sends the command.

#include "foundation/MStringList.h"

#include <cstdint>

class MPluginHost;

// What the band effects' host commands 4 to 7 ask of the plug-in.
class MMultiBandHostListener {
 public:
  // 4: clear the pending editor updates and the temporary automation blocks.
  virtual void OnBandEffectClearUpdates() = 0;
  // 5: the effect's parameter set changed.
  virtual void OnBandEffectParametersChanged() = 0;
  // 6: the automation blocks learn that the editor exists.
  virtual void OnBandEffectAttachEditor() = 0;
  // 7: the smallest maximum block size of the active band effects changed.
  virtual void OnBandEffectMaxBufferSize() = 0;

 protected:
  ~MMultiBandHostListener() = default;
};

namespace MMultiBandWiring {

// Appends the channel names for `inputBuses` input buses (the main input
// and n - 1 side-chains; the first count of the band effect's description)
// and sets the channels per bus: 8 with surround, 2 otherwise. The lists
// are not cleared first.
void InitChannelNames(MStringList& inputNames, MStringList& outputNames, int32_t& channelsPerBus, bool surround,
                      int32_t inputBuses);

// Sets the callbacks of commands 4 to 7 on `host` and enters `listener` as
// the host's listener with id 0 in the first free of its eight slots.
// False when every slot is taken (the callbacks are set, and find nothing).
bool InstallBandHostCallbacks(MPluginHost& host, MMultiBandHostListener* listener);

// The listener with id 0 of a host, or null.
MMultiBandHostListener* FindListener(MPluginHost& host);

}  // namespace MMultiBandWiring
