#pragma once
// The list box's input steps: the presses, drags, wheel and keys that
// MListBoxT::HandleEvent hands on, defined outside the class. The end of
// MListBoxT.h, which includes this once the class is complete: include
// MListBoxT.h, never this alone.

// A left press, or any move of a list that selects on moving (which never
// toggles a check box).
template <class Item, int32_t N>
bool MListBoxT<MList<Item, N>>::Press(const MInputEvent& event, bool move) {
  MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
  moved = 0;
  const Point p = ControlPoint(event);
  if (!InContent(p)) return true;
  pressed = 1;
  const int32_t index = GetItemAt(p.x, p.y);
  if (!Valid(index)) return true;
  const uint8_t f = (*items)[index]->GetFlags();
  if (!move && (options & kItemChecks) != 0 && (f & Item::kHasCheckBox) != 0 &&
      GetCheckBoxRect(index).Contains(p.x, p.y)) {
    ToggleItemCheck(index, true);
    return true;
  }
  if ((options & kSkipDisabledItems) != 0 && (f & Item::kEnabled) == 0) return true;
  SelectFromInput(event, index);
  return true;
}

template <class Item, int32_t N>
bool MListBoxT<MList<Item, N>>::Release(const MInputEvent& event) {
  const Point p = ControlPoint(event);
  {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    pressed = 0;
    if (moved != 0) {
      PostEvent(onItemsDrop);
      moved = 0;
    }
    if (InContent(p)) {
      const int32_t index = GetItemAt(p.x, p.y);
      if (Valid(index) && index == selectedIndex) SelectFromInput(event, index);
      return true;
    }
  }
  return MControl::HandleEvent(event);
}

// No threshold: the first move over another item moves the items. Points
// above or below the content aim at the items beyond the view.
template <class Item, int32_t N>
bool MListBoxT<MList<Item, N>>::DragStep(const MInputEvent& event) {
  MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
  if (pressed == 0 || (options & kItemMovable) == 0) return true;
  const Point p = ControlPoint(event);
  const int32_t target = GetItemAt(p.x, p.y);
  if (!Valid(target) || target == selectedIndex) return true;
  const int32_t count = GetCount();
  int32_t current = target;
  if ((options & kMultiSelect) == 0) {
    items->Move(selectedIndex, target);
  } else {
    // Every selected item moves by d, in order, packing against the end it
    // moves toward; walking from that end leaves the items not yet visited
    // where they are.
    const Item* currentItem = (*items)[selectedIndex];
    const bool carried = (currentItem->GetFlags() & Item::kSelected) != 0;
    const int32_t d = target - selectedIndex;
    bool changed = false;
    if (d >= 0) {
      int32_t limit = count - 1;
      for (int32_t k = count - 1; k >= 0; --k) {
        if (((*items)[k]->GetFlags() & Item::kSelected) == 0) continue;
        const int32_t t = std::clamp(std::min(limit, k + d), 0, count - 1);
        changed = changed || t != k;
        items->Move(k, t);
        limit = t - 1;
      }
    } else {
      int32_t floor = 0;
      for (int32_t k = 0; k < count; ++k) {
        if (((*items)[k]->GetFlags() & Item::kSelected) == 0) continue;
        const int32_t t = std::clamp(std::max(floor, k + d), 0, count - 1);
        changed = changed || t != k;
        items->Move(k, t);
        floor = t + 1;
      }
    }
    // Packed against the end, nothing moved: the current item stays the
    // one being dragged and no move is reported.
    if (!changed) return true;
    // The dragged item stays current even where packing stopped it short
    // of the target.
    if (carried)
      for (int32_t k = 0; k < count; ++k)
        if ((*items)[k] == currentItem) current = k;
  }
  selectedIndex = anchorIndex = current;
  EnsureItemVisible(current);
  Invalidate();
  PostEvent(onItemsMove);
  moved = 1;
  return true;
}

template <class Item, int32_t N>
bool MListBoxT<MList<Item, N>>::Wheel(const MInputEvent& event) {
  MSynchronizationGuard guard(Lock(), MERWLock::kShared);
  if ((options & kSelectOnMove) != 0) return true;
  if (scrollBar->IsEffectivelyVisible()) {
    // The list follows the bar through its change notification.
    scrollBar->HandleEvent(event);
    return true;
  }
  const int32_t steps = MSystemEvent::GetWheelSteps(event.wheelDelta);
  SelectFromInput(event, selectedIndex - steps * (itemHeight > 0 ? columnCount : 1));
  return true;
}

template <class Item, int32_t N>
bool MListBoxT<MList<Item, N>>::KeyDown(const MInputEvent& event) {
  const int32_t step = itemHeight > 0 ? columnCount : 1;
  switch (event.key) {
    case kKeyEnter:
      return EnterDown(event);
    case kKeyPageUp:
    case kKeyPageDown:
    case kKeyEnd:
    case kKeyHome: {
      MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
      const int32_t index = event.key == kKeyPageUp     ? selectedIndex - visibleCount
                            : event.key == kKeyPageDown ? selectedIndex + visibleCount
                            : event.key == kKeyEnd      ? GetCount() - 1
                                                        : 0;
      SelectFromInput(event, index);
      return true;
    }
    case kKeyUp:
    case kKeyDown: {
      MSynchronizationGuard guard(Lock(), MERWLock::kShared);
      SelectFromInput(event, event.key == kKeyUp ? selectedIndex - step : selectedIndex + step);
      return true;
    }
    case kKeyLeft:
    case kKeyRight: {
      MSynchronizationGuard guard(Lock(), MERWLock::kShared);
      if (columnCount > 1) SelectFromInput(event, ColumnNeighbour(event.key == kKeyLeft));
      return ClosingKey(event);
    }
    case kKeyA:
      if ((options & kMultiSelect) != 0 && (event.modifiers & kCtrlHeld) != 0) {
        SelectAll(true, true);
        return true;
      }
      return ClosingKey(event);
    default:
      return ClosingKey(event);
  }
}

// The item beside the current one in the previous or the next column.
template <class Item, int32_t N>
int32_t MListBoxT<MList<Item, N>>::ColumnNeighbour(bool left) {
  if (itemHeight > 0) return left ? selectedIndex - 1 : selectedIndex + 1;
  // Items run column by column: the item at the same height one column
  // over, else the first or the last visible item.
  const MRect r = GetItemRect(selectedIndex);
  const int32_t mid = (r.left + r.right) / 2;
  if (left) return r.left >= clientRect.left + columnWidth ? GetItemAt(mid - columnWidth, r.top) : firstVisibleIndex;
  return r.right <= clientRect.right - columnWidth ? GetItemAt(mid + columnWidth, r.top)
                                                   : firstVisibleIndex + visibleCount - 1;
}

template <class Item, int32_t N>
bool MListBoxT<MList<Item, N>>::EnterDown(const MInputEvent& event) {
  {
    MSynchronizationGuard guard(Lock(), MERWLock::kShared);
    if ((options & kMultiSelect) != 0) {
      if (Valid(selectedIndex))
        SetItemSelected(selectedIndex, ((*items)[selectedIndex]->GetFlags() & Item::kSelected) == 0, true);
      return true;
    }
    if (CurrentShowsCheckBox()) {
      ToggleItemCheck(selectedIndex, true);
      return true;
    }
    if (onItemEnter.Post(MOnNotifyParams{nullptr, this})) return true;
  }
  return ClosingKey(event);
}

template <class Item, int32_t N>
bool MListBoxT<MList<Item, N>>::CurrentShowsCheckBox() {
  return (options & kItemChecks) != 0 && Valid(selectedIndex) &&
         ((*items)[selectedIndex]->GetFlags() & Item::kHasCheckBox) != 0;
}

// Key up, and the keys down that the list leaves alone: Enter where the
// list acts on it and the navigation keys stay here, so they never move
// the focus out of a list that has items.
template <class Item, int32_t N>
bool MListBoxT<MList<Item, N>>::ClosingKey(const MInputEvent& event) {
  if (event.key == kKeyEnter) {
    {
      MSynchronizationGuard guard(Lock(), MERWLock::kShared);
      if ((options & kMultiSelect) != 0 || onItemEnter.HasHandlers() || CurrentShowsCheckBox()) return true;
    }
    return MControl::HandleEvent(event);
  }
  if (event.key >= kKeyPageUp && event.key <= kKeyDown) return true;
  return MControl::HandleEvent(event);
}
