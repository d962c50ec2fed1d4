#pragma once
// The equalizer's band-point graph: the pull-point graph over the
// equalizer's six bands, with the band lock as its point lock, the current
// band as its index link, its range 20 Hz to 20 kHz by -24 to +24 dB, and
// its events handled by the equalizer (a changed band is reported and
// recalculated, a right-clicked one opens its settings window). The
// equalizer makes it through the half that InstallEqualizerBandGraph puts
// in place (MEqualizerBase::GetBandGraph, which holds it as an opaque
// object; Of casts it back).
//
// Threads: GUI thread.

#include "dsp/equalizer/MEqualizerBase.h"
#include "dsp/equalizer/editor/MPullPointGraph.h"
#include "foundation/threads/MEvent.h"

class MEqualizerBandGraph : public MPullPointGraph<MPullPointList<MEqualizerBase::BandPoint>> {
 public:
  // Over the equalizer's bands; loads the point images once per process.
  explicit MEqualizerBandGraph(MEqualizerBase& equalizer);

  // The equalizer's band graph, made on the first call; null while no band
  // graph is installed.
  static MEqualizerBandGraph* Of(MEqualizerBase& equalizer) {
    return dynamic_cast<MEqualizerBandGraph*>(equalizer.GetBandGraph());
  }

  // The graph's help and the right button's.
  void GetHelp(MXMLItem& help) override;

  MEqualizerBase& equalizer;

 private:
  // Hands the graph's events to the equalizer; it goes before the events,
  // taking its handlers with it.
  class Handlers : public MEventTarget {
   public:
    explicit Handlers(MEqualizerBase& equalizer) noexcept : equalizer_(equalizer) {}
    void OnChange(MOnItemParams<int32_t>& params) { equalizer_.OnBandPointChanged(params.item); }
    void OnPointMenu(MOnItemParams<int32_t>& params) { equalizer_.OpenBandWindow(params.item); }

   private:
    MEqualizerBase& equalizer_;
  };
  Handlers handlers_;
};

// Installs the band graph for every equalizer; later calls change nothing.
void InstallEqualizerBandGraph();
