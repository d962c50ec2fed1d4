#pragma once
// The plain tree item: a content shown in its row, an optional owned user
// object and a list of owned children. The tree control template reads any
// item record through the same members and operations (statically, by
// name): parent, nextSibling, previousSibling, depth, children, flags,
// IsLeaf, EnsureChildren, SetOpen, GetContent and GetText. Record types
// that fill their children lazily supply their own EnsureChildren, IsLeaf
// and SetOpen, and ChildrenAvailable (whether the children exist now,
// without making them); without it the children always exist.

#include "foundation/MList.h"
#include "foundation/MString.h"
#include "foundation/MTaggedValue.h"
#include "graphics/MNameText.h"
#include "lists/MListBoxItem.h"
#include "values/MContentRef.h"

#include <cstdint>

class MTreeControlItem : public MListBoxItemBaseWithFeatures, public MNameText {
 public:
  MTreeControlItem() { flags = kEnabled | kOpen | kHasCheckBox; }
  explicit MTreeControlItem(const MContentRef& content_) : MTreeControlItem() { content = content_; }
  MTreeControlItem(const MTreeControlItem&) = delete;
  MTreeControlItem& operator=(const MTreeControlItem&) = delete;
  ~MTreeControlItem() override { DeleteAllSubItems(); }

  bool IsLeaf() const noexcept { return children.GetCount() < 1; }
  void EnsureChildren() noexcept {}
  void SetOpen(bool open) noexcept { flags = uint8_t(open ? flags | kOpen : flags & ~kOpen); }
  bool IsOpen() const noexcept { return (flags & kOpen) != 0; }
  // A new reference to the item's content (the count goes up by one); the
  // caller's copy releases it.
  MContentRef GetContent() const { return content; }
  MString GetText() const;
  MString GetNameText() const override { return GetText(); }

  // Deletes every child with everything below it; the list is empty after.
  void DeleteAllSubItems() noexcept;

  // The content of a new item from code or XML: single line, centred
  // vertically (24), aligned left (1).
  static MContentRef NewContent();
  // A new item (flags 0x34, a new content) linked as the last child.
  MTreeControlItem* AppendChild();
  // The content (made this item's own first), "check", "hascheckbox",
  // "enabled" and "open", then one new child per "item" element, loaded
  // alike. Answers the item whose "selected" is not zero, the last one in
  // document order; null when none is.
  MTreeControlItem* LoadFromXML(MXMLItem& element);

  MTreeControlItem* parent = nullptr;
  MTreeControlItem* nextSibling = nullptr;
  MTreeControlItem* previousSibling = nullptr;
  int32_t depth = 0;
  MList<MTreeControlItem*> children;  // owned, in display order
  MContentRef content;
  MTaggedValue value;  // kind 2: owned, deleted with the item
};
