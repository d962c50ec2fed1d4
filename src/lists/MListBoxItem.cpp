#include "lists/MListBoxItem.h"

MContentRef MListBoxItem::GetContent(bool) const { return content; }

MString MListBoxItem::GetName() const {
  if (content.IsNull()) return MString();
  return content.GetData().GetText(content);
}

MContentRef MStringListBoxItem::GetContent(bool) const { return MContentRef::FromText(text, 24); }
