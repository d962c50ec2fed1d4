/*
 * Moves envelope presets between XML elements and the graph that owns the manager. Loading is done
 * here, under the graph's lock, while storing and the preview picture are passed on to the graph;
 * every hook returns false when no graph is set.
 */
#include "editors/envelope/MEnvelopeGraphPresetManager.h"

#include "foundation/threads/MLock.h"
#include "presets/MPresetIds.h"
#include "presets/editor/MPresetBarT.h"
#include "streams/xml/MXMLItem.h"

bool MPresetKind<MEnvelopeGraph>::Load(MPresetManagerT<MEnvelopeGraph>& manager, MXMLItem& plain, MObject*) {
  MEnvelopeGraph* graph = manager.GetOwner();
  if (graph == nullptr || graph->GetEnvelope() == nullptr) return false;
  {
    MLockGuard guard(graph->GetLock());
    MXMLStoreContext context(0, &plain);
    graph->GetEnvelope()->Store(context);
  }
  // The block above has released the lock, so the change is announced without holding it.
  graph->NotifyChanged();
  return true;
}

bool MPresetKind<MEnvelopeGraph>::Store(MPresetManagerT<MEnvelopeGraph>& manager, MXMLItem& preset) {
  MEnvelopeGraph* graph = manager.GetOwner();
  return graph != nullptr && graph->StorePreset(preset);
}

// The preset count, window and keepName arguments have no effect: a new preset and a rewritten one
// take the same path through Store.
bool MPresetKind<MEnvelopeGraph>::Save(MPresetManagerT<MEnvelopeGraph>& manager, MXMLItem& preset, uint32_t, MObject*,
                                       bool) {
  return Store(manager, preset);
}

bool MPresetKind<MEnvelopeGraph>::Resave(MPresetManagerT<MEnvelopeGraph>& manager, MXMLItem& preset, uint32_t,
                                         MObject*) {
  return Store(manager, preset);
}

bool MPresetKind<MEnvelopeGraph>::DrawPresetPreview(MPresetManagerT<MEnvelopeGraph>& manager, const MXMLItem& preset,
                                                    MContentRef& content, MControl* window) {
  MEnvelopeGraph* graph = manager.GetOwner();
  return graph != nullptr && graph->DrawPresetPreview(preset, content, window);
}

MEnvelopeGraphPresetManager::MEnvelopeGraphPresetManager(MEnvelopeGraph* graph) {
  InstallPresetBar<MEnvelopeGraph>();
  SetId(MString(MPresetIds::kEnvelope));
  SetOwner(graph);
}
