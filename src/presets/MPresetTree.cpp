#include "presets/MPresetTree.h"

#include "foundation/MTranslationTable.h"
#include "streams/xml/MXMLItem.h"

MPresetTree::~MPresetTree() { DeleteChildList(children, false); }

void MPresetTree::LoadFolders(MXMLItem* folder) {
  element = folder;
  for (int32_t i = 0; i < folder->GetSubItemCount(); ++i) {
    MXMLItem* child = folder->GetSubItemAt(i);
    if (!IsNamed(*child, "Directory")) continue;
    auto* node = new MPresetTree;
    node->parent = this;
    node->depth = depth + 1;
    children.Add(node);
    if (children.GetCount() > 1) {
      MPresetTree* last = children.GetAt(children.GetCount() - 2);
      node->previousSibling = last;
      last->nextSibling = node;
    }
    node->name = child->GetRequiredAttribute("Name");
    node->LoadFolders(child);
  }
}

MPresetCaption MPresetTree::GetCaption() const {
  MPresetCaption caption;
  if (parent == nullptr) {
    caption.text = TranslateText("Default");
    caption.font = 2;
  } else {
    caption.text = name;
  }
  return caption;
}

void MPresetTree::DeleteChildList(ChildList& list, bool detach) { list.Clear(detach); }

MPresetTree* FindPresetTreeItemByNode(MPresetTree* node, const MXMLItem* element) {
  if (node == nullptr) return nullptr;
  if (node->element == element) return node;
  for (MPresetTree* child : node->children)
    if (MPresetTree* found = FindPresetTreeItemByNode(child, element)) return found;
  return nullptr;
}
