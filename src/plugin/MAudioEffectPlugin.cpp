/*
 * Turns numbered commands with packed arguments into calls on the effect's virtual methods, and
 * gives each answer back as one int64. Commands not handled here go on to the MPlugin base.
 */
#include "plugin/MAudioEffectPlugin.h"

#include <algorithm>
#include <cmath>

int64_t MAudioEffectPlugin::Dispatch(int32_t command, MPluginCallArgs& args) {
  switch (command) {
    case CommandPrepare: {
      const int32_t channels = args.GetInt32(0);
      const double* rate = args.GetPointerAs<const double>(1);
      // A bad count or rate would size the effect's lines from nonsense.
      if (channels < 0 || channels > kMaxChannels || rate == nullptr || !std::isfinite(*rate) || !(*rate > 0.0))
        return -1;
      // Stored before Prepare runs, so that it can size for it; 2000000 is cut to 1048576, while 0
      // or less keeps the present limit.
      if (const int32_t longest = args.GetInt32(2); longest > 0)
        maximumBlockSize = std::min(longest, kMaximumBlockLimit);
      const int32_t result = Prepare(channels, *rate);
      Recalculate();
      ResetParameterRamps();
      // Prepare's result is held until both calls above have run, so a non-zero one does not skip
      // them.
      return result;
    }
    case CommandProcess: {
      const int32_t samples = args.GetInt32(3);
      if (samples < 0) return -1;
      Process(args.GetPointerAs<const MPluginProcessingInfo>(0), args.GetPointerAs<float* const>(1),
              args.GetPointerAs<float* const>(2), samples);
      return 0;
    }
    case CommandIsSilent:
      return IsSilent();
    case CommandGetLatency:
      return GetLatency();
    case CommandAdvancePosition:
      AdvancePosition(args.GetInt32(0));
      return 0;
    case CommandGetTailSize:
      return GetTailSize();
    case CommandProcessUpdate:
      ProcessUpdate();
      return 0;
    case CommandInitProcessingGUI:
      InitProcessingGUI();
      return 0;
    default:
      return MPlugin::Dispatch(command, args);
  }
}

int32_t MAudioEffectPlugin::Prepare(int32_t channels, double rate) {
  channelCount = channels;
  sampleRate = rate;
  return 0;
}
