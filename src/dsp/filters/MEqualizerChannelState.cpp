/*
 * Releases the queues first, then the section sets, group by group from the last declared to the
 * first.
 */
#include "dsp/filters/MEqualizerChannelState.h"

MEqualizerChannelState::~MEqualizerChannelState() {
  for (int i = 2; i >= 0; --i) queues[i].ReleaseStorage();
  for (IIRStateSet& set : lowPassSections) set.Release();
  for (IIRStateSet& set : highPassSections) set.Release();
  for (IIRStateSet& set : bandSections) set.Release();
}
