#pragma once
// The base of every control that shows and edits an MValue (knob, rotator,
// tracker, switcher, value button): the bound value and an optional second
// value (the upper end of an interval), the value operations every input
// handler goes through, the value-choice menu, the value text entry, the
// value bar and the saved state ("MaxValue" holds the second value).
//
// Locks: value changes take the root's window lock exclusively, queries
// take it shared; the content is replaced under the content lock inside
// it. Changes post their notification, nothing is delivered inside the
// lock (LoadState's callbacks excepted, which run at once).
//
// Threads: GUI thread.

#include "controls/content/MControlContent.h"
#include "values/MValue.h"

#include <cstdint>
#include <vector>

class MControlValue;

// What the value-choice menu needs of the menus (the lists library installs
// it; none: no menu opens).
class MValueMenuServices {
 public:
  // A pop-up menu without parent and with an empty id; the caller owns it.
  virtual MControl* CreateMenu() = 0;
  // Appends an item showing the content whose item value is `value`.
  virtual void AppendMenuItem(MControl& menu, const MContentRef& content, int32_t value) = 0;
  // When the user picks an item, the menu calls OnValueMenuChosen of the
  // control with the item value; the connection ends with either object.
  virtual void ConnectChoice(MControl& menu, MControlValue& control) = 0;
  // A pop-up window (control type "menu", no caption) for controls and
  // layouts, with the id; the caller owns it.
  virtual MControl* CreateWindowMenu(const MString& id) = 0;
  // Places the pop-up at the screen point, moved to stay inside the work
  // area.
  virtual void MovePopupInsideWorkArea(MControl& popup, MControlBase::Point screen) = 0;

 protected:
  ~MValueMenuServices() = default;
};

// Null while nothing is installed.
MValueMenuServices* GetValueMenuServices() noexcept;
void SetValueMenuServices(MValueMenuServices* services) noexcept;

// The group key of a choice's text in the value-choice menu: a text that
// begins with a letter up to its first space, else empty.
MString GetValueMenuGroupKey(const MString& text);
// Whether the choices of these keys go into the grouped window: more than
// 19 of them and five neighbours with one non-empty key (case ignored).
bool UsesGroupedValueMenu(const std::vector<MString>& keys);
// The index of the grouped window's layout each choice goes into.
std::vector<int32_t> GetValueMenuLayouts(const std::vector<MString>& keys);

class MControlValue : public MControlContent {
 public:
  // The owned flags say which values the control deletes. An empty content
  // (alignment "left,top"); with a value, refreshed at once.
  MControlValue(MControl* parent, const MString& id, MValue* value, bool ownsValue, MValue* secondValue,
                bool ownsSecondValue);
  // Deletes the owned values and the owned value menu.
  ~MControlValue() override;

  // The control's and the content's properties; the owned values go, the
  // first "value" and "maxvalue" children become the values (owned) by
  // their "type" (an unregistered type: no value).
  void LoadFromXML(MXMLItem& item) override;
  void UpdateStyle() override;
  // The content's size, wide enough for the widest of the value's texts,
  // which it also measures into valueTextWidth for the style.
  void GetContentSize(int32_t& width, int32_t& height) override;
  // The texts the value can show where its own sampling cannot make them
  // (a converter reads the bound variable); empty: the value's texts at its
  // steps, or at 65 positions from 0 to 1.
  void SetValueTexts(std::vector<MString> texts);
  // The texts measured for valueTextWidth.
  std::vector<MString> GetValueTexts();
  // The value bar (when its opacity is above 0), then the content.
  void DrawContent(MDrawer& drawer) override;
  // Re-reads the value into the content (an interval is put in order
  // first) and repaints.
  void Refresh() override;
  // The control state, the value on the item itself and the second value
  // on its child "MaxValue".
  bool SaveState(MXMLItem& item) override;
  // Reads them back the same way, then fires the first callback at once.
  void LoadState(MXMLItem& item) override;

  // --- value operations (each refreshes and notifies only on a change) ----------------
  // Nothing without a value or for 0 steps. `second` addresses the second
  // value; without one nothing happens.
  bool StepValue(int32_t steps, bool second = false);
  // Both values to their defaults; one notification for either change.
  bool ResetToDefault();
  // The position is limited to 0..1 (a position that is not a number is 0).
  bool SetNormalizedValue(double position, bool second = false);
  // A value, no second value and at least one discrete step.
  bool HasValueMenu();
  // Handlers of the text entry: the value takes the text, then the control
  // refreshes and notifies whether or not the value changed.
  void OnValueTextEntered(MOnStringParams& params);
  void OnMaxValueTextEntered(MOnStringParams& params);
  // The plain menu's choice: the value takes the step, the control
  // notifies and updates; an index outside the steps changes nothing.
  void OnValueMenuChosen(int32_t index);

  // The plain menu of the choices (replacing the previous one) or, above 19
  // choices that fall into groups by their first word, a modal window of
  // buttons with one row per group. Nothing without choices or with the
  // menu flag cleared.
  void ShowValueMenu();
  // The text entry for the value (or with `maximum` the second value),
  // pre-filled with its text; what is typed outside the value's character
  // filter is dropped. One entry at a time; cancelling changes nothing.
  void AskNewValue(bool maximum);

  // Whether Shift is held now (the window system's modifier state).
  static bool IsShiftHeld();

  // The lowest and highest positions of the (first) value since the last
  // call: every change adds the position before it and the one after it, so
  // a drag's range starts where the press found the value, however late its
  // posted notifications are delivered. False, and nothing set, when the
  // value has not changed since.
  bool TakeChangedRange(double& low, double& high);

  MValue* GetValue() const noexcept { return value_; }
  MValue* GetSecondValue() const noexcept { return secondValue_; }
  MControl* GetValueMenu() const noexcept { return valueMenu_; }

  // --- record -------------------------------------------------------------------------
  uint8_t valueBarAlpha = 0;  // opacity of the value bar; 0: none
  Point grabPoint;            // control coordinates of a relative drag's press
  double savedPosition = 0;   // normalized position at the press, for Escape
  struct ValueFlags {
    bool ownsValue = false;
    bool ownsSecondValue = false;
    bool menuEnabled = true;
    bool textEntry = true;  // Shift+click (and the controls' text parts) open the entry
    bool dragging = false;  // a relative drag is in progress
    // Tracker: absolute tracking in progress; value button: a click opens
    // the value menu.
    bool trackingOrMenu = false;
    // Value button: clicks step through the choices (the tracker's value
    // box is the base's showValue flag).
    bool clickStep = false;
  } valueFlags;
  bool ownsValueMenu = true;

 protected:
  // The cursor of a drag: hollow while dragging, else up-down arrows.
  MStdCursor GetDragCursor() const noexcept { return valueFlags.dragging ? MStdCursor::Hollow : MStdCursor::ArrowUD; }

  // Root-window coordinates of an event to control coordinates.
  Point ToLocal(const MInputEvent& event) const noexcept {
    return {event.x - windowPosition.x, event.y - windowPosition.y};
  }
  // Starts a relative drag at the event's point.
  void BeginDrag(const MInputEvent& event);
  // factor x the pointer's rise since the press in steps, then the pointer
  // back to the press point (when refused, the press point follows).
  void DragStep(const MInputEvent& event, int32_t factor, bool second);
  // The value's position at the press again; refreshes and notifies.
  void RestoreSavedPosition(bool second);
  // What Backspace and Escape do in a control; End, Home and the arrow keys
  // act alike in every value control.
  struct KeyRules {
    // They put back the position saved at the press while a relative drag
    // runs; their release is swallowed then.
    bool restoreDuringDrag = false;
    // They do so while absolute tracking runs too (the release is not
    // swallowed then).
    bool restoreWhileTracking = false;
  };
  // The value keys of a key-down or key-up event, acting on the second value
  // with `second`: End and Home the ends of the range, Left and Down one step
  // down, Up and Right one step up, their releases swallowed; then Backspace
  // and Escape by the rules. False: no value key, the default handling's.
  bool HandleValueKey(const MInputEvent& event, const KeyRules& rules, bool second = false);
  // The position of a value now (0 without it).
  double GetPositionOf(bool second);
  // Wheel notches: the sign below 120, else delta / 120 truncated.
  static int32_t WheelSteps(int32_t delta) noexcept {
    if (delta > -120 && delta < 120) return delta > 0 ? 1 : delta < 0 ? -1 : 0;
    return delta / 120;
  }

  // Under the lock, after the (first) value changed from the position
  // `before`: widens the range TakeChangedRange reports.
  void NoteChange(double before) noexcept;

  // Help entries of a value control kind: the own help as "info", the
  // kind's name and description, then one "controlitem" per line (all
  // translated).
  void SetHelpEntries(MXMLItem& item, const char* name, const char* description, const std::vector<const char*>& lines);

  MValue* value_;
  MValue* secondValue_;
  std::vector<MString> valueTexts_;
  MControl* valueMenu_ = nullptr;
  bool entryOpen_ = false;

 private:
  struct ChangedRange {
    bool any = false;
    double low = 0, high = 0;
  } changedRange_;

  void ShowGroupedMenu(const std::vector<MContentRef>& contents, const std::vector<MString>& keys);
  void ShowPlainMenu(const std::vector<MContentRef>& contents);
  void DeleteOwnedValues() noexcept;
  void ApplyEnteredText(MValue* target, const MString& text);
};
