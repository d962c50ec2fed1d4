/*
 * Connects an equalizer with its graph editor. Set-up adds the layers, registers the object as the
 * equalizer's editor link, and gives the editor its range, formatters and help; from then on
 * refresh calls arrive through that link. They repaint the remembered editor and are passed to the
 * band window host, if one is installed. Destruction closes the equalizer's band windows and
 * withdraws the link.
 */
#include "dsp/equalizer/editor/MEqualizerEditorGraphs.h"

#include "dsp/equalizer/editor/MEqualizerBandGraph.h"
#include "dsp/equalizer/editor/MEqualizerBandWindow.h"
#include "editors/graph/MGraphEditor.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "values/ValueTexts.h"

namespace {

// The axis holds the base-10 logarithm of the frequency, so a value of 3 stands for 1000 Hz. Like
// the gain formatter, it fills the caller's string and returns that same string.
MString& FormatFrequencyValue(MString& result, MGraphEditor&, double value) {
  return result = FormatLogFrequency(value);
}

MString& FormatGainValue(MString& result, MGraphEditor&, double value) {
  return result = MStringFormatter::Create(MString("{+0.2} dB")).AddArgument(value).GetResult();
}

bool HasGraph(const MGraphEditor& editor, const MGraph* graph) {
  for (MGraph* g : editor.GetGraphs())
    if (g == graph) return true;
  return false;
}

}  // namespace

MEqualizerEditorGraphs::MEqualizerEditorGraphs(MEqualizerBase& owner)
    : equalizer(owner), autoListen(owner), shape(owner), secondShape(owner), areas(&owner.GetAreas()) {}

// The band windows go first, while the equalizer and the band records they point to still exist.
// The link is cleared only if it is still this object, so that another one registered since then
// is kept.
MEqualizerEditorGraphs::~MEqualizerEditorGraphs() {
  DestroyEqualizerBandWindows(equalizer);
  if (equalizer.GetEditorLink() == this) equalizer.SetEditorLink(nullptr);
}

void MEqualizerEditorGraphs::SetUp(MGraphEditor& target) {
  MPullPointGraph<MPullPointList<MEqualizerBase::BandPoint>>::LoadPointImages();
  MEqualizerBandGraph* bandGraph = MEqualizerBandGraph::Of(equalizer);
  editor = &target;
  equalizer.SetEditorLink(this);

  // Input goes first to last, so the band points see a press before the
  // listening layer; each layer is drawn last to first, so the points lie
  // on the shape and the shape on the areas.
  if (!HasGraph(target, &shape)) {
    // The shape graph serves as the mark that this editor has been set up, because it is added in
    // every case, while the band graph is left out when none is installed. Without the test, a
    // second set-up would add the layers twice.
    if (bandGraph != nullptr) {
      bandGraph->SetFlags(MGraph::kTopLayer, true);
      target.AddGraph(bandGraph, true);
    }
    target.AddGraph(&autoListen, true);
    shape.SetFlags(MGraph::kTopLayer | MGraph::kVisible, true);
    shape.colorNumber = 1;
    shape.ownColor.alpha = 0;
    target.AddGraph(&shape, true);
    secondShape.SetFlags(MGraph::kTopLayer, true);
    secondShape.SetFlags(MGraph::kVisible, false);
    target.AddGraph(&secondShape, true);
    areas.SetFlags(MGraph::kTopLayer, true);
    target.AddGraph(&areas, true);
  }

  {
    MSynchronizationGuard guard(target.GetWindowLock(), MERWLock::kExclusive);
    target.minX = MEqualizerBase::kMinX;
    target.maxX = MEqualizerBase::kMaxX;
    target.minY = MEqualizerBase::kMinGain;
    target.maxY = MEqualizerBase::kMaxGain;
    target.xFormatter = &FormatFrequencyValue;
    target.yFormatter = &FormatGainValue;
  }
  target.SetHelp(
      TranslateText(MString("<name>Equalizer shape graph</name> defines the frequency response. You can use it to "
                            "edit each eq band or you can use the separate editors underneath. Double-click on a "
                            "band point to enable or disable it. Click using the right mouse button on a band "
                            "point to edit additional settings.")));
  // Must follow the new range, as each graph takes its transform from the editor. The loop covers
  // all graphs in the editor, including any that were there before.
  for (MGraph* graph : target.GetGraphs()) graph->UpdateTransform(target);
  target.Update();
}

void MEqualizerEditorGraphs::Repaint() {
  // No editor is known before the first set-up, so a refresh that comes earlier does nothing here.
  if (editor != nullptr) editor->Invalidate();
}

// The whole editor is repainted even for one band. The host then rebuilds only the texts and
// enabled states of that band's window, which does not call back into a refresh, so the two cannot
// loop.
void MEqualizerEditorGraphs::RefreshBand(int32_t band) {
  Repaint();
  if (MEqualizerBase::BandWindowHost* host = MEqualizerBase::BandWindowHost::Installed())
    host->RefreshBandWindow(equalizer, band);
}

void MEqualizerEditorGraphs::RefreshAllBands() {
  Repaint();
  if (MEqualizerBase::BandWindowHost* host = MEqualizerBase::BandWindowHost::Installed())
    for (int32_t band = 0; band < MEqualizerBase::kBandCount; ++band) host->RefreshBandWindow(equalizer, band);
}

// Without an installed host the request is dropped silently.
void MEqualizerEditorGraphs::OpenBandWindow(int32_t band) {
  if (MEqualizerBase::BandWindowHost* host = MEqualizerBase::BandWindowHost::Installed())
    host->OpenBandWindow(equalizer, band);
}
