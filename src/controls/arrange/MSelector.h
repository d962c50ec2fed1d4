#pragma once
// A one-of-n choice drawn as a strip of equal cells, one per item content;
// a click selects a cell. Bound to an enumerated value, the selection
// follows the value and a chosen cell sets it; the selection itself may
// live in an int of the owner. Items that name no font of their own,
// rich-text ones included, show in the selector's font.
//
// Locks: selection and hover changes take the root's window lock
// exclusively, geometry and clicks take it shared.
//
// Threads: GUI thread.

#include "controls/core/MControl.h"
#include "foundation/MList.h"
#include "values/MContentRef.h"
#include "values/MValue.h"

#include <cstdint>

class MSelector : public MControl {
 public:
  // Option bits.
  static constexpr uint8_t kOwnsValue = 1;
  static constexpr uint8_t kVertical = 2;
  static constexpr uint8_t kGradient = 4;
  static constexpr uint8_t kFaintBackground = 8;

  // Type "nobackground", hover look on; a value (may be null) gives the
  // items its steps' contents.
  MSelector(MControl* parent, const MString& id, MValue* value = nullptr, bool ownsValue = false);
  ~MSelector() override;

  // (widest + 2) x (tallest + 2) per cell, the cells in a row (a column
  // when vertical).
  void GetContentSize(int32_t& width, int32_t& height) override;
  // Refresh, then the control's style update.
  void UpdateStyle() override;
  void DrawContent(MDrawer& drawer) override;
  // Repaints and follows the bound value.
  void Refresh() override;
  bool HandleEvent(const MInputEvent& event) override;
  // Always link.
  MStdCursor GetCursor(int32_t x, int32_t y, MCursor*& custom) override;
  // "selected".
  bool SaveState(MXMLItem& item) override;
  // "selected", clamped to the items; no notification.
  void LoadState(MXMLItem& item) override;

  // Replaces the items by the value's steps and binds it (null: unbinds).
  void SetValue(MValue* value);
  // A private copy of the content, aligned 0; no repaint, no notification.
  void AddItem(const MContentRef& content);
  void DeleteItems();
  // Applies the link; on a change the index is clamped to the items, the
  // bound value goes to that step, the selector repaints and, with notify,
  // posts its change notification.
  void SetSelected(const MValueLink<int32_t>& link, bool notify);
  // The selection follows `link` (clamped to the items, the bound value
  // at that step), repainted; no notification.
  void SetSelectionLink(const MValueLink<int32_t>& link);
  int32_t GetSelected();

  // Control coordinates; (0, 0, -1, -1) outside the items.
  MRect GetItemRect(int32_t index);
  int32_t GetItemAt(int32_t x, int32_t y);

  MList<MContentRef> items;
  MValueLink<int32_t> selection = MValueLink<int32_t>::Holding(0);
  int32_t hover = -1;
  MValue* value = nullptr;
  uint8_t options = 0;

 private:
  // The index the bound value stands for.
  int32_t IndexOfValue() const;
  void SetHover(int32_t index);
  // The linked index clamped to the items, the bound value at that step,
  // a repaint; the window lock held exclusively.
  void ShowSelection();
};
