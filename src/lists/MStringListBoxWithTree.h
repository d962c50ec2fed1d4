#pragma once
// A chooser of one entry out of many texts grouped by paths: a tree of the
// groups beside a list of the selected group's entries, both in a splitter;
// without any group a single list fills the control instead. The window
// form is modal with an OK/Cancel row and ends with 1 on a double click on
// an entry.
//
// The entries are added by the owner (AddItem) before the window is laid
// out; the groups are tree items under the tree's root, found again by
// their path text, the path's elements joined with "#". Both lists show the
// same shown items, which the container owns and rebuilds on every
// refiltering; a shown item's value (kind 1) is the index of its entry.
//
// Threads: GUI thread. Changes take the root's window lock exclusively.

#include "controls/content/MPanel.h"
#include "controls/core/MOkCancelButtonBar.h"
#include "foundation/MHashTable.h"
#include "foundation/MList.h"
#include "foundation/MString.h"
#include "foundation/MStringList.h"
#include "lists/MListBoxT.h"
#include "lists/MTreeControl.h"

#include <cstdint>

class MSplitter;

class MStringListBoxWithTree : public MContainer {
 public:
  struct Entry {
    MTreeControlItem* group = nullptr;  // the tree's root for an entry without a group
    MString text;
    uint64_t value = 0;  // the owner's
  };
  using EntryList = MList<Entry*, 2>;
  using ShownItemList = MList<MStringListBoxItem*, 2>;
  // Path text -> group item; its owned object is the notify holder.
  using GroupIndex = MHashTable<MString, MTreeControlItem*, 32>;

  // The root of the tree shows `rootCaption`; no parent: a top-level
  // control (the window form).
  MStringListBoxWithTree(MControl* parent, const MString& id, const MString& rootCaption);
  ~MStringListBoxWithTree() override;

  // The last element of `path` is the entry's text, the elements before it
  // its group path; groups not there yet are made in the tree. An empty path
  // adds nothing. Neither the tree nor the lists are refreshed.
  void AddItem(MStringList path, uint64_t value);
  // The first entry with the value: its group becomes the tree's selection
  // (no event), the lists are refiltered and in both the first item of the
  // entry's text (A-Z case ignored) becomes current. Throws "Unknown item to
  // set." when no entry has the value; nothing changes then.
  void SetCurrentItem(uint64_t value);

  // The owner's value of the entry behind the current item of the list the
  // container shows; false when that list has no valid current item. Also
  // after the window closed, when neither list is visible any more.
  bool GetChosenValue(uint64_t& value);

  // The splitter with tree and list where groups exist, else the single
  // list, as the client control; then refilters.
  void UpdateStyle() override;
  // The shown items become the entries of the selected group, in the order
  // of adding; a tree without a selection counts as having its root
  // selected, which is what the tree selects by default.
  void Refresh() override;

  // Frees every shown item with its text and owned value object, then the
  // array; capacity and count 0.
  static void ClearItems(ShownItemList& list) noexcept;

  MSplitter* splitter = nullptr;
  MTreeControl* tree = nullptr;
  MStringListBox* list = nullptr;        // in the splitter, beside the tree
  MStringListBox* singleList = nullptr;  // directly in the container
  ShownItemList shownItems;
  EntryList entries;
  GroupIndex groupIndex;
  int32_t groupCount = 0;

 private:
  // The tree's posted selection changes refilter.
  void OnTreeSelectionChanged(MOnNotifyParams& params);
  MTreeControlItem* MakeGroup(MTreeControlItem* parent, const MString& text);
};

// Frees every entry with its text, then the array; capacity and count 0.
void ClearTaggedStringList(MStringListBoxWithTree::EntryList& list) noexcept;

class MStringListBoxWithTreeWindow : public MStringListBoxWithTree {
 public:
  // A top-level application window that saves no states of its controls
  // and has no Help button.
  MStringListBoxWithTreeWindow(const MString& id, const MString& caption, const MString& rootCaption);

  // A double click in the shown list ends the window with 1 while that list
  // has a valid current item; the hidden list's never does.
  void OnItemActivated(MOnClickParams& params);

  MOkCancelButtonBar buttons;

 private:
  // Runs before the OK/Cancel row is made; answers the window.
  MControl* BecomeWindow(const MString& caption);
};
