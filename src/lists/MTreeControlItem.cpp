#include "lists/MTreeControlItem.h"

MString MTreeControlItem::GetText() const {
  if (content.IsNull()) return MString();
  return content.GetData().GetText(content);
}

void MTreeControlItem::DeleteAllSubItems() noexcept {
  for (MTreeControlItem* child : children) delete child;
  children.Clear();
}
