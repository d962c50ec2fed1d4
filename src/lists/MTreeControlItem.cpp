/*
 * Builds, loads and tears down a tree of owned items. Loading recurses: each "item" element
 * becomes a child appended to the current item, which then loads that element the same way.
 * Appending sets the parent, sibling and depth links, so they already hold while the child loads.
 */
#include "lists/MTreeControlItem.h"

#include "foundation/Sorting.h"
#include "graphics/MTextLayout.h"
#include "streams/xml/MXMLItem.h"

// Single line, centred vertically.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

MString MTreeControlItem::GetText() const {
  if (content.IsNull()) return MString();
  return content.GetData().GetText(content);
}

void MTreeControlItem::DeleteAllSubItems() noexcept {
  // Each child's destructor calls this method again, so the whole subtree goes, with recursion as
  // deep as the tree.
  for (MTreeControlItem* child : children) delete child;
  children.Clear();
}

MContentRef MTreeControlItem::NewContent() {
  MContentRef content = MContentRef::FromText(MString(), kTextFlags);
  content.GetWritableData().alignment = 1;
  return content;
}

MTreeControlItem* MTreeControlItem::AppendChild() {
  auto* child = new MTreeControlItem(NewContent());
  child->parent = this;
  child->depth = depth + 1;
  if (children.GetCount() > 0) {
    // Read before Add, so this is still the older neighbour.
    MTreeControlItem* last = children[children.GetCount() - 1];
    last->nextSibling = child;
    child->previousSibling = last;
  }
  children.Add(child);
  return child;
}

MTreeControlItem* MTreeControlItem::LoadFromXML(MXMLItem& element) {
  content.GetWritableData().LoadFromXML(element);
  static const FlagAttribute kFlags[] = {{"hascheckbox", kHasCheckBox}, {"enabled", kEnabled}, {"open", kOpen}};
  LoadFlagsFromXML(element, kFlags, 3);
  int32_t selected = 0;
  ReadNumber(element, "selected", selected);
  // A match further down replaces this one: if this item and its second child are both selected,
  // the child is returned.
  MTreeControlItem* found = selected != 0 ? this : nullptr;
  const MString itemName("item");
  for (int32_t i = 0; i < element.GetSubItemCount(); ++i) {
    MXMLItem* sub = element.GetSubItemAt(i);
    if (CompareNames(sub->GetName(), itemName) != 0) continue;
    // Linked before it loads: a failure part way leaves it owned by the tree.
    if (MTreeControlItem* inner = AppendChild()->LoadFromXML(*sub)) found = inner;
  }
  return found;
}
