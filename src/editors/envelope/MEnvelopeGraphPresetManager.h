#pragma once
// The envelope presets ("menvelope") of an envelope graph: a preset is the
// graph's ranges ("minx", "maxx", "miny", "maxy") and its envelope, without
// a name; lists show a picture of each. The manager is the plain template
// for the graph; the kind hooks here move presets in and out of it.
//
// Threads: GUI thread. Loading and storing hold the graph's lock.

#include "editors/envelope/MEnvelopeGraph.h"
#include "presets/MPresetManagerT.h"

#include <cstdint>

class MControl;
class MXMLItem;

template <>
struct MPresetKind<MEnvelopeGraph> {
  // Under the graph's lock the envelope is loaded from the element; then
  // the graph announces the change. False without a graph or envelope.
  static bool Load(MPresetManagerT<MEnvelopeGraph>& manager, MXMLItem& plain, MObject* requester);
  // MEnvelopeGraph::StorePreset; no name is asked.
  static bool Store(MPresetManagerT<MEnvelopeGraph>& manager, MXMLItem& preset);
  static bool Save(MPresetManagerT<MEnvelopeGraph>& manager, MXMLItem& preset, uint32_t presetCount, MObject* window,
                   bool keepName);
  static bool Resave(MPresetManagerT<MEnvelopeGraph>& manager, MXMLItem& preset, uint32_t presetCount,
                     MObject* requester);
  static bool DrawPresetPreview(MPresetManagerT<MEnvelopeGraph>& manager, const MXMLItem& preset, MContentRef& content,
                                MControl* window);
};

class MEnvelopeGraphPresetManager : public MPresetManagerT<MEnvelopeGraph> {
 public:
  // Id "menvelope", the graph as subject; the bar of the type installed.
  explicit MEnvelopeGraphPresetManager(MEnvelopeGraph* graph = nullptr);
};
