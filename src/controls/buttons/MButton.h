#pragma once
// The push button and its kinds: clicking by mouse and by Enter, switching
// (an own or linked bool, or a radio group sharing one int), a second face
// while switched, a modal result for its window and the default-button
// role; the repeating button and the button with a description line.
//
// Locks: field changes take the root's window lock exclusively, readers of
// the switch state take it shared; contents are replaced under the content
// lock inside it. Clicks post their notifications, nothing is delivered
// inside the lock.
//
// Threads: GUI thread.

#include "controls/content/MControlContent.h"
#include "foundation/MEnumNameHash.h"
#include "graphics/base/MStyle.h"
#include "values/MValue.h"

#include <cstdint>

// What a button returns to its modal window (modalValue).
enum class MModalValue : int32_t {
  None,
  Ok,
  Cancel,
  Yes,
  No,
};

template <>
struct MEnumDeclaration<MModalValue> {
  static const MEnumNameHash& Names() noexcept;
};

// Applies a given link to the link a control holds: a link bound to an
// outside variable rebinds the control to it; a private link carrying a
// value writes that value into the variable in use now; a private link
// without one returns the control to its own value. Answers whether the
// variable in use or its value changed (the control then repaints).
template <class T>
bool AssignValueLink(MValueLink<T>& held, const MValueLink<T>& given) {
  if (!given.IsPrivate()) {
    const bool changed = held.target != given.target;
    held.target = given.target;
    return changed;
  }
  if (given.hasValue) {
    const bool changed = !(*held.target == given.value);
    *held.target = given.value;
    held.hasValue = true;
    return changed;
  }
  const bool changed = !held.IsPrivate();
  held.target = &held.value;
  return changed;
}

class MButton : public MControlContent {
 public:
  using Handler = MHandlerNoAdditionals;

  // The standard dialog buttons: "Ok", "Cancel", "Close", "Yes", "No",
  // "Process".
  enum StandardKind : int32_t { kOk, kCancel, kClose, kYes, kNo, kProcess };

  // A handler with a null target connects nothing.
  MButton(MControl* parent, const MString& id, const MContentRef& content, const Handler& handler = Handler());
  // The translated caption with its icon and modal result; a kind outside
  // 0..5 leaves an empty face and no result.
  MButton(MControl* parent, const MString& id, int32_t kind);
  ~MButton() override;

  // The control's and the content's attributes, then "switchable",
  // "unswitchable", "switched", "switchedvalue", "unswitchedvalue",
  // "modalvalue" and "showbackground".
  void LoadFromXML(MXMLItem& item) override;
  // The pressed bit follows ShowsPressed.
  uint8_t GetDrawState() override;
  // "nobackground" draws only a flat highlight: pressed inverted, hot faint.
  void DrawBackground(MDrawer& drawer) override;
  // Enter for the default button, offered what nobody handled.
  bool HandleInput(const MInputEvent& event) override;
  // Left button and Enter, down and up; the rest as any control.
  bool HandleEvent(const MInputEvent& event) override;
  MStdCursor GetCursor(int32_t x, int32_t y, MCursor*& custom) override;
  // Grouped and switchable buttons save "switched" ("0" or "1").
  bool SaveState(MXMLItem& item) override;
  void LoadState(MXMLItem& item) override;
  // A shared content is copied first; button faces are centred.
  void AdjustContent(MContentRef* content) override;
  // The switched face while one is set and the own bool is true.
  MContentRef GetContent() override;

  // 43: toggles a switchable button (with its change notification), posts
  // the click with the point and ends the window with a modal value.
  virtual bool Click(int32_t x, int32_t y);
  // 44 to 47: the point of the event (root-window coordinates).
  virtual void OnPressed(int32_t x, int32_t y);
  virtual void OnReleased(int32_t x, int32_t y);
  virtual void OnKeyPressed(int32_t x, int32_t y);
  virtual void OnKeyReleased(int32_t x, int32_t y);

  // In a radio group: whether the group holds this button's value.
  bool IsSwitched();
  bool ShowsPressed();
  void SetSwitchedLink(const MValueLink<bool>& link);
  // In a radio group the argument is not consulted: an unselected member
  // selects itself, a selected unswitchable one deselects the group.
  void SetSwitched(bool on);
  void SetUnswitchedValue(int32_t value);
  void SetSwitchedContent(const MContentRef& content);

  // --- record ---------------------------------------------------------------------
  MContentRef switchedContent;
  MModalValue modalValue = MModalValue::None;
  MValueLink<bool> switchedLink = MValueLink<bool>::Holding(false);
  // A radio group: the shared value and the ring of members, set up by the
  // code that makes the buttons.
  int32_t* radioGroup = nullptr;
  int32_t switchedValue = 0;
  int32_t unswitchedValue = -1;
  MButton* nextInGroup = nullptr;
  MStdColor highlightColorRole = MStdColor::Shape;
  ClickEvent onClick;

  struct ButtonFlags {
    bool switchable = false;
    bool unswitchable = false;
    bool hasSwitchedContent = false;
    bool mousePressed = false;
    bool keyPressed = false;
    // Kept for styles; the flat highlight drawn here does not read them.
    bool flatHighlightAlways = false;
    bool flatHighlightNever = false;
  } buttonFlags;

 private:
  void InitButton(const Handler& handler);
  // The state the switched link points at, read atomically.
  bool LinkedState() const noexcept;
};

// Repeats its click while held by the mouse or by Enter: at once, then
// after 200 ms, each interval 0.9 of the one before, never below 40 ms.
class MRepeaterButton : public MButton {
 public:
  MRepeaterButton(MControl* parent, const MString& id, const MContentRef& content);

  void OnPressed(int32_t x, int32_t y) override;
  void OnKeyPressed(int32_t x, int32_t y) override { OnPressed(x, y); }
  // The first release of either hold stops the repetition; no click.
  void OnReleased(int32_t x, int32_t y) override;
  void OnKeyReleased(int32_t x, int32_t y) override { OnReleased(x, y); }
  // Clicks at the pointer (root-window coordinates) and sets the next
  // interval.
  void OnTimer() override;

  int32_t interval = 0;  // ms until the next repeated click
  int32_t minimalInterval = 40;
  int32_t initialDelay = 200;
};

// An icon, a bold caption and a description line laid out as rich text.
class MButtonWithInfo : public MButton {
 public:
  // An icon of -1 leaves the first cell empty.
  MButtonWithInfo(MControl* parent, const MString& id, const MString& caption, const MString& description,
                  int32_t icon);

  // The mark-up of the face.
  static MString MakeText(const MString& caption, const MString& description, int32_t icon);
};
