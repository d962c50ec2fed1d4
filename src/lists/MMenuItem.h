#pragma once
// The item record of pop-up menus: an STML caption row (an icon or image
// cell, then the caption), the value the menu reports when the item is
// chosen, an optional submenu and the click event posted on that choice.
// New items are enabled and carry the check-box bit (0x24); a separator is
// a disabled item showing a line.

#include "foundation/MObject.h"
#include "foundation/MString.h"
#include "foundation/MTaggedValue.h"
#include "foundation/threads/MEvent.h"
#include "graphics/MNameText.h"
#include "lists/MListBoxItem.h"
#include "values/MContentRef.h"

#include <cstdint>

class MBitmap;
class MControl;
class MMenu;

class MMenuItem : public MObject, public MListBoxItemBaseWithFeatures, public MNameText {
 public:
  using ClickEvent = MEvent<MOnNotifyParams, MHandlerNoAdditionals>;
  static constexpr uint64_t kNoValue = ~uint64_t(0);

  // A ready-made content, shared with whoever else holds it.
  MMenuItem(const MContentRef& content, uint64_t value);
  // The caption row with a standard icon (-1: an empty icon cell). The
  // caption is STML of the program's own; `plainCaption` shows it as
  // written instead (names from files, the disk or the user). A caption
  // whose mark-up does not parse is shown as written too.
  MMenuItem(const MString& caption, int32_t icon, uint64_t value, bool plainCaption = false);
  // Two lines: the caption in bold, the description below it. Texts whose
  // mark-up does not parse are shown as written, on one line.
  MMenuItem(const MString& caption, const MString& description, int32_t icon, uint64_t value);
  // The first cell shows the image, which the caller keeps alive and owns.
  MMenuItem(const MString& caption, MBitmap* image, uint64_t value, bool plainCaption = false);
  // Deletes an owned submenu and an owned user object.
  ~MMenuItem() override;
  MMenuItem(const MMenuItem&) = delete;
  MMenuItem& operator=(const MMenuItem&) = delete;

  MContentRef GetContent(bool current) const;
  // The content's text (empty for the mark-up caption rows).
  MString GetNameText() const override;
  // Posts the click event (the item is the sender; nothing without
  // handlers) and answers the value.
  uint64_t Activate();

  uint64_t value = 0;
  MMenu* submenu = nullptr;
  bool ownsSubmenu = false;
  MContentRef content;
  ClickEvent clickEvent;
  MTaggedValue userValue;  // kind 2: owned, deleted with the item
};

// The submenu as a control (null for none); defined with MMenu.
MControl* AsControl(MMenu* menu) noexcept;
