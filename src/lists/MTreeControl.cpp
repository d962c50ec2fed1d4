/*
 * Instantiates the tree template once for plain items and loads a tree's attributes, root and
 * selection from XML.
 */
#include "lists/MTreeControl.h"

template class MTreeControlT<MTreeControlItem>;

void MTreeControl::LoadFromXML(MXMLItem& item) {
  MTreeControlT::LoadFromXML(item);
  ResetRoot();
  SetOption(kOwnsRoot, true);
  MTreeControlItem* selection = rootItem->LoadFromXML(*item.GetOrAddSubItem(MString("item")));
  Refresh();
  if (!selection || (selection == rootItem && !HasOption(kShowRoot))) return;
  MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
  // Refresh may already have selected the first row by default.
  if (selection == selectedItem) return;
  InvalidateItem(selectedItem);
  InvalidateItem(selection);
  selectedItem = selection;
}
