/*
 * Builds the folder nodes for a presets tree and gives their captions. Both load methods go
 * through BuildFolders, which makes one node per "Directory" element and links it to its parent
 * and siblings; they differ only in how a folder without "Name" is treated. Each node owns its
 * children, so deleting the top node deletes them all.
 */
#include "presets/MPresetTree.h"

#include "foundation/MTranslationTable.h"
#include "streams/xml/MXMLItem.h"

MPresetTree::~MPresetTree() { DeleteChildList(children, false); }

void MPresetTree::LoadFolders(MXMLItem* folder) { BuildFolders(folder, true); }

void MPresetTree::LoadFoldersKeepingUnnamed(MXMLItem* folder) { BuildFolders(folder, false); }

void MPresetTree::BuildFolders(MXMLItem* folder, bool requireNames) {
  element = folder;
  // Nodes are appended to what the list already holds, so loading expects a node without children.
  for (int32_t i = 0; i < folder->GetSubItemCount(); ++i) {
    MXMLItem* child = folder->GetSubItemAt(i);
    if (!IsNamed(*child, "Directory")) continue;
    auto* node = new MPresetTree;
    node->parent = this;
    node->depth = depth + 1;
    // The node joins the list before its name is read: if that throws, the parent already owns the
    // node and will delete it.
    children.Add(node);
    if (children.GetCount() > 1) {
      // The new node is already the last entry, so its elder sibling is at count - 2: with 3
      // nodes, index 1.
      MPresetTree* last = children.GetAt(children.GetCount() - 2);
      node->previousSibling = last;
      last->nextSibling = node;
    }
    if (requireNames || HasPresetAttribute(*child, "Name")) node->name = child->GetRequiredAttribute("Name");
    node->BuildFolders(child, requireNames);
  }
}

MPresetCaption MPresetTree::GetCaption() const {
  MPresetCaption caption;
  if (parent == nullptr) {
    caption.text = TranslateText("Default");
    // The top node is told by its null parent, whatever name its element has.
    caption.font = 2;
  } else if (element != nullptr && !HasPresetAttribute(*element, "Name")) {
    caption.text = TranslateText("Unnamed folder");
  } else {
    caption.text = name;
  }
  return caption;
}

MContentRef MPresetTree::GetContent() const {
  const MPresetCaption caption = GetCaption();
  MContentRef content = MContentRef::FromText(caption.text, caption.textFlags);
  if (caption.font != 0) content.GetWritableData().font = caption.font;
  return content;
}

void MPresetTree::DeleteChildList(ChildList& list, bool detach) { list.Clear(detach); }

MPresetTree* FindPresetTreeItemByNode(MPresetTree* node, const MXMLItem* element) {
  if (node == nullptr) return nullptr;
  // Elements are compared by address, so an equal copy from another document is not found.
  if (node->element == element) return node;
  for (MPresetTree* child : node->children)
    if (MPresetTree* found = FindPresetTreeItemByNode(child, element)) return found;
  return nullptr;
}
