#include "lists/MListBoxT.h"

template class MListBoxT<MList<MListBoxItem, 2>>;
template class MListBoxT<MList<MStringListBoxItem, 2>>;

void MListBox::LoadFromXML(MXMLItem& item) {
  MListBoxT::LoadFromXML(item);
  {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    CreateItemList();
    SetOption(kOwnsItems, true);
  }
  const MString itemName("item");
  for (int32_t i = 0; i < item.GetSubItemCount(); ++i) {
    MXMLItem* sub = item.GetSubItemAt(i);
    if (CompareNames(sub->GetName(), itemName) != 0) continue;
    auto* entry = new MListBoxItem;
    entry->flags = MListBoxItem::kEnabled | MListBoxItem::kHasCheckBox;
    try {
      entry->LoadFromXML(*sub);
    } catch (...) {
      delete entry;
      throw;
    }
    AddItem(entry);
  }
  int32_t selected = 0;
  if (MListBoxItem::ReadNumber(item, "selected", selected)) SetSelected(selected, false);
}
