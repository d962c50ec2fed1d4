#pragma once
// Named value ranges drawn as coloured rectangles stacked in rows behind
// the other graphs: the equalizer's frequency areas. The areas and their row
// options are MAreasGraphSettings, which the owner keeps (the equalizer's
// settings code loads and changes them under their lock); the graph draws
// them under the same lock, so it never sees a half-changed list. A graph
// without an owner's settings draws its own, empty ones.
//
// Rows: an area covers Height rows from Row, counted up from the bottom
// (down from the top with FromTop). InvertRows mirrors the rows of the
// enabled areas; MaximizeRows stretches the rows they use to the graph's
// height.
//
// Threads: GUI thread; the settings' lock serialises the drawing with the
// owner's changes.

#include "dsp/equalizer/graphs/MAreasGraphSettings.h"
#include "shapes/editor/MGraph.h"
#include "values/MUnitValues.h"

#include <type_traits>

// The drawing of every area type, whatever the template's value type.
void DrawAreas(MGraphEditorInterface& editor, MDrawer& drawer, MAreasGraphSettings& settings);

// The outline and text colour of an area: the area colour's value moved by
// 180 toward the other end (light on dark, dark on light), alpha `alpha`.
MColor AreaContrastColor(MColor color, uint8_t alpha) noexcept;

template <class V>
class MAreasGraphT : public MGraph {
  static_assert(std::is_same_v<V, decltype(MAreasGraphItem::minimum)>, "the areas' edges are of this value type");

 public:
  using Area = MAreasGraphItem;

  // Draws the owner's settings (not owned), or its own when null.
  explicit MAreasGraphT(MAreasGraphSettings* ownerSettings = nullptr) noexcept
      : settings(ownerSettings != nullptr ? ownerSettings : &ownSettings) {}

  void Draw(MGraphEditorInterface& editor, MDrawer& drawer) override { DrawAreas(editor, drawer, *settings); }

  MAreasGraphSettings ownSettings;
  MAreasGraphSettings* settings;
};
