#pragma once
// The item records of list boxes. Every record starts with the flag byte
// that list, tree and menu items share; the list box template reads an item
// through a small contract that each record type supplies (statically, by
// name): GetFlags, GetCheckState/SetCheckState, SetSelected, GetContent,
// GetName, ClearLoadedState and HidesCurrentText. Record types whose check
// state lives elsewhere (the adapter's controller items) hide the check
// accessors with their own.
//
// Item descriptions in XML: "check" sets the check state to the number's
// two low bits; "hascheckbox", "enabled", "selected" (and a tree item's
// "open") set their bit when the number's low byte is not zero and clear it
// otherwise; an absent attribute leaves the bit. The content attributes are
// the content's own.

#include "foundation/MString.h"
#include "foundation/MTaggedValue.h"
#include "graphics/MNameText.h"
#include "graphics/MTextLayout.h"
#include "values/MContentRef.h"

#include <cstdint>

class MXMLItem;

class MListBoxItemBaseWithFeatures {
 public:
  static constexpr uint8_t kCheckMask = 3;
  static constexpr uint8_t kEnabled = 4;
  static constexpr uint8_t kSelected = 8;
  static constexpr uint8_t kOpen = 16;
  static constexpr uint8_t kHasCheckBox = 32;

  uint8_t GetFlags() const noexcept { return flags; }
  uint8_t GetCheckState() const noexcept { return flags & kCheckMask; }
  void SetCheckState(uint8_t state) noexcept { flags = uint8_t((flags & ~kCheckMask) | (state & kCheckMask)); }
  void SetSelected(bool selected) noexcept { flags = uint8_t(selected ? flags | kSelected : flags & ~kSelected); }
  bool IsEnabled() const noexcept { return (GetFlags() & kEnabled) != 0; }
  bool IsSelected() const noexcept { return (flags & kSelected) != 0; }
  bool HasCheckBox() const noexcept { return (flags & kHasCheckBox) != 0; }
  // The key of saved state and of FindItemByName; empty: never saved, never
  // found.
  MString GetName() const { return MString(); }
  // What restoring a saved state clears before it applies the state.
  void ClearLoadedState() noexcept { flags = uint8_t(flags & ~(kCheckMask | kSelected)); }
  // Whether the current item's text reads as empty (a file item's status).
  bool HidesCurrentText() const noexcept { return false; }

  // A number of an XML description or a saved state: an optional '-' and
  // decimal digits up to the first other character (none: 0), held to the
  // 32-bit range before any mask sees it.
  static int32_t ReadNumber(const MString& text) noexcept;
  // The attribute's number; false (value untouched) when it is absent.
  static bool ReadNumber(MXMLItem& element, const char* name, int32_t& value);
  // "check", then each named flag attribute onto its bit.
  struct FlagAttribute {
    const char* name;
    uint8_t bit;
  };
  void LoadFlagsFromXML(MXMLItem& element, const FlagAttribute* attributes, int32_t count);

  uint8_t flags = kEnabled;
};

// An item showing a shared content; its text is the content's text.
class MListBoxItem : public MListBoxItemBaseWithFeatures, public MNameText {
 public:
  MListBoxItem() = default;
  explicit MListBoxItem(const MContentRef& content_) : content(content_) {}
  explicit MListBoxItem(const MString& text)
      : content(MContentRef::FromText(text, MTextLayout::kSingleLine | MTextLayout::kVerticalCentre)) {}

  // `current`: asked for the current item (the same look here).
  MContentRef GetContent(bool current) const;
  MString GetName() const;
  MString GetNameText() const override { return GetName(); }
  // The content (made this item's own first), then "check",
  // "hascheckbox", "enabled" and "selected".
  void LoadFromXML(MXMLItem& element);

  MContentRef content;
  MTaggedValue userValue;  // kind 2: owned, deleted with the item
};

// An item holding a string; its content is made from the text when needed.
class MStringListBoxItem : public MListBoxItemBaseWithFeatures {
 public:
  MStringListBoxItem() = default;
  explicit MStringListBoxItem(const MString& text_) : text(text_) {}

  MContentRef GetContent(bool current) const;
  MString GetName() const { return text; }

  MString text;
  MTaggedValue userValue;  // kind 2: owned, deleted with the item
};
