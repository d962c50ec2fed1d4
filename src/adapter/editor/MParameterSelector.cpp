#include "adapter/editor/MParameterSelector.h"

#include "foundation/MStringList.h"
#include "foundation/MTranslationTable.h"
#include "lists/MStringListBoxWithTree.h"
#include "plugin/MAudioPlugin.h"

int32_t SelectParameter(MAudioPlugin& plugin, MControl* parent, int32_t current) {
  MStringListBoxWithTreeWindow window(MString("ParameterSelector"), TranslateText(MString("Select parameter")),
                                      TranslateText(MString("Global")));
  const int32_t count = plugin.GetParameterCount();
  const MString separator(" - ");
  for (int32_t i = 0; i < count; ++i) {
    MStringList parts;
    plugin.GetParameterID(i).SplitAtText(separator, parts);
    window.AddItem(parts, uint64_t(i));
  }
  // Every caller passes the current target, which may be none (-1) or a
  // parameter since removed: the selector then opens without a selection.
  if (current >= 0 && current < count) window.SetCurrentItem(uint64_t(current));
  if (window.ShowModal(parent) != 1) return -1;
  uint64_t chosen = 0;
  return window.GetChosenValue(chosen) ? int32_t(chosen) : 0;
}
