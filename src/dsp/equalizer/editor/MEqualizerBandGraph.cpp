/*
 * Supplies the editor graph for the equalizer's bands through an interface the equalizer base
 * declares, so the base can create, destroy and relock the graph without knowing its class.
 * InstallEqualizerBandGraph has to run before that interface is available from here.
 */
#include "dsp/equalizer/editor/MEqualizerBandGraph.h"

#include "foundation/MTranslationTable.h"
#include "streams/xml/MXMLItem.h"

namespace {

class BandGraphHalf final : public MEqualizerBase::BandGraphHalf {
 public:
  MObject* CreateBandGraph(MEqualizerBase& equalizer) override { return new MEqualizerBandGraph(equalizer); }
  void DestroyBandGraph(MObject* graph) noexcept override { delete graph; }
  // A graph of another class is left untouched.
  void SetPointLock(MObject& graph, MSynchronizer* lock) noexcept override {
    if (auto* bands = dynamic_cast<MEqualizerBandGraph*>(&graph)) bands->pointLock = lock;
  }
};

}  // namespace

// The graph works directly on the owner's band list, current-band link and lock, so the owner must
// outlive it.
MEqualizerBandGraph::MEqualizerBandGraph(MEqualizerBase& owner) : equalizer(owner), handlers_(owner) {
  points = &owner.GetBands();
  range[0] = MEqualizerBase::kMinX;
  range[1] = MEqualizerBase::kMaxX;
  range[2] = MEqualizerBase::kMinGain;
  range[3] = MEqualizerBase::kMaxGain;
  currentIndexLink = owner.GetCurrentBandLink();
  pointLock = &owner.GetBandLock();
  OnChange.AddHandler(&handlers_, &Handlers::OnChange);
  OnPointMenu.AddHandler(&handlers_, &Handlers::OnPointMenu);
  LoadPointImages();
}

void MEqualizerBandGraph::GetHelp(MXMLItem& help) {
  MPullPointGraph::GetHelp(help);
  (new MXMLItem(&help, MString("controlitem")))->value =
      TranslateText(MString("<control>Right mouse button</control> can be used to change filter type of a band."));
}

void InstallEqualizerBandGraph() {
  // Being static, the object outlives the call, and repeated calls install the same one.
  static BandGraphHalf half;
  MEqualizerBase::BandGraphHalf::Installed() = &half;
}
