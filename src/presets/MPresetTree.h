#pragma once
// One folder node of a presets tree as the preset windows show it: the
// node stands for a "Directory" element (the top node for the file's root
// element) and owns its sub-folder nodes. Presets are not nodes; they are
// listed from the node's element. The tree does not own the document its
// elements belong to, so the document must outlive the tree.
//
// The node is also the item record of the preset windows' tree control
// (the members after the fields: the control reads them by name).

#include "foundation/MList.h"
#include "foundation/MString.h"
#include "presets/MPresetPacking.h"
#include "values/MContentRef.h"

#include <cstdint>

class MXMLItem;

// What the folder tree shows for a node; the tree control makes its display
// content from it (the content carries no font of its own).
struct MPresetCaption {
  MString text;
  int32_t font = 0;  // standard font: 0 normal, 2 italic
  uint8_t textFlags = kPresetCaptionTextFlags;
};

class MPresetTree {
 public:
  using ChildList = MOwnedList<MPresetTree, 2>;

  // Item flags of the tree control: bits 0-1 check state, 2 enabled,
  // 3 drawn selected, 4 open, 5 has a check box.
  static constexpr uint8_t kNewNodeFlags = 0x34;
  static constexpr uint8_t kOpenFlag = 16;

  MPresetTree() = default;
  ~MPresetTree();
  MPresetTree(const MPresetTree&) = delete;
  MPresetTree& operator=(const MPresetTree&) = delete;

  // Binds the node to element and appends a node for every "Directory"
  // child, recursively. A "Directory" without "Name" throws "Could not find
  // required attribute (Name)."; the nodes built so far stay, the failing
  // one with an empty name.
  void LoadFolders(MXMLItem* element);
  // The same for a document being opened: a "Directory" without "Name" is
  // a folder with an empty name, so that the presets in it stay reachable.
  void LoadFoldersKeepingUnnamed(MXMLItem* element);

  // "Default" (translated, italic) for the top node, "Unnamed folder"
  // (translated) for a folder whose element has no "Name", else the name.
  MPresetCaption GetCaption() const;

  // --- the tree control's item contract ------------------------------------------
  bool IsLeaf() const noexcept { return children.GetCount() < 1; }
  void EnsureChildren() noexcept {}
  void SetOpen(bool open) noexcept { flags = uint8_t(open ? flags | kOpenFlag : flags & ~kOpenFlag); }
  // The caption as a content of its own (the font in the content).
  MContentRef GetContent() const;
  // The id of the node in a saved tree state: its name.
  MString GetText() const { return name; }

  // Deletes the nodes of a child list recursively (only drops them with
  // detach) and frees the list.
  static void DeleteChildList(ChildList& list, bool detach);

  uint8_t flags = kNewNodeFlags;
  MPresetTree* parent = nullptr;
  MPresetTree* nextSibling = nullptr;
  MPresetTree* previousSibling = nullptr;
  int32_t depth = 0;
  ChildList children;
  MString name;
  MXMLItem* element = nullptr;  // not owned

 private:
  void BuildFolders(MXMLItem* folder, bool requireNames);
};

// The node of node's subtree (depth first, node first) bound to element, or
// null.
MPresetTree* FindPresetTreeItemByNode(MPresetTree* node, const MXMLItem* element);
