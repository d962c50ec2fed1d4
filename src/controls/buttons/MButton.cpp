/*
 * Turns mouse, Return key and timer input into clicks, and keeps and draws the pressed and
 * switched look of a button. Input sets a pressed flag and calls the overridable press and release
 * hooks; the plain button clicks on release, while the repeater clicks on press and then on a
 * timer. Click toggles a switchable button, posts the click event and may close the window with a
 * modal result. The switched state lives in a linked bool or, for a radio group, in an integer
 * shared by its members. Where both locks are needed, the window lock is taken before
 * contentLock_, an order new code has to keep.
 */
#include "controls/buttons/MButton.h"

#include "controls/core/MControlWindowBridge.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MStyle.h"
#include "graphics/base/MVirtualKeys.h"
#include "richtext/MSTML.h"
#include "richtext/MSTMLItem.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/MWindowSystem.h"

#include <algorithm>
#include <atomic>

// Single line, centred vertically.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

// Optional "-", decimal digits up to the first other character; none: 0.
int32_t ToNumber(const MString& text) {
  // Numbers beyond 32 bits are held at the nearest limit instead of wrapping to an unrelated
  // value.
  return static_cast<int32_t>(std::clamp<int64_t>(MString::ToInteger(text, 10), INT32_MIN, INT32_MAX));
}

// When the attribute is absent the value is left alone and the answer is false, so the callers
// skip the setting altogether.
bool ReadNumber(MXMLItem& item, const char* name, int32_t& value) {
  if (!item.HasAttribute(MString(name))) return false;
  value = ToNumber(item.GetAttribute());
  return true;
}

uint8_t ScaleAlpha(uint8_t alpha, int32_t factor) {
  // Adding 1 makes a factor of 256 stand for full strength, so full alpha with factor 230 gives
  // exactly 230. With factor 256 an alpha of 255 would reach 256, which the clamp brings back to
  // 255.
  return uint8_t(std::clamp<int64_t>(((int64_t{alpha} + 1) * factor) >> 8, 0, 255));
}

struct StandardButton {
  const char* caption;
  MStdIcon icon;
  MModalValue result;
};

// The button kind is used directly as the index, so the rows have to stay in the order of the kind
// constants from kOk to kProcess. Close reports the same result as Cancel, and Process reports
// none, so clicking it leaves the window open.
constexpr StandardButton kStandardButtons[] = {
    {"Ok", MStdIcon::Ok, MModalValue::Ok},
    {"Cancel", MStdIcon::Cancel, MModalValue::Cancel},
    {"Close", MStdIcon::Cancel, MModalValue::Cancel},
    {"Yes", MStdIcon::Ok, MModalValue::Yes},
    {"No", MStdIcon::Cancel, MModalValue::No},
    {"Process", MStdIcon::Process, MModalValue::None},
};

void SetTimer(MControlBase& control, int32_t interval) {
  // Does nothing while there is no window system. The repeater passes an interval of 0 when its
  // hold ends.
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->SetTimer(control, interval);
}

}  // namespace

// --- construction -------------------------------------------------------------------------------

MButton::MButton(MControl* parent, const MString& id, const MContentRef& content, const Handler& handler)
    : MControlContent(parent, id, content) {
  InitButton(handler);
}

MButton::MButton(MControl* parent, const MString& id, int32_t kind) : MControlContent(parent, id, MContentRef()) {
  InitButton(Handler());
  // An unknown kind leaves a plain button with an empty content and no modal result, and keeps the
  // table index in bounds.
  if (kind < kOk || kind > kProcess) return;
  const StandardButton& standard = kStandardButtons[kind];
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    MLockGuard lock(contentLock_);
    content_ = MContentRef::FromTextAndIcon(TranslateText(MString(standard.caption)), standard.icon,
                                            MContentData::kLeftOfText);
    // The assignment above replaced the content that InitButton had adjusted, so the alignment has
    // to be cleared again.
    AdjustContent(&content_);
    modalValue = standard.result;
  }
  Invalidate();
}

void MButton::InitButton(const Handler& handler) {
  switchedContent.GetWritableData();
  flags.hoverLook = true;
  controlType = MControlType::Button;
  AdjustContent(&content_);
  // A default-made handler has no target and is not registered; the standard buttons rely on this.
  if (handler.target != nullptr) onClick.AddHandler(handler);
}

MButton::~MButton() {
  // The click event unhooks itself from its processor and its targets.
  switchedContent.Release();
}

// --- XML and state ------------------------------------------------------------------------------

void MButton::LoadFromXML(MXMLItem& item) {
  MControlContent::LoadFromXML(item);
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    MLockGuard lock(contentLock_);
    // The base class has just loaded a content from the XML, which may bring an alignment of its
    // own.
    AdjustContent(&content_);
  }
  int32_t value = 0;
  // Only the lowest bit counts for this flag and the next, whereas "switched" takes any non-zero
  // number as on.
  if (ReadNumber(item, "switchable", value)) buttonFlags.switchable = (value & 1) != 0;
  if (ReadNumber(item, "unswitchable", value)) buttonFlags.unswitchable = (value & 1) != 0;
  if (ReadNumber(item, "switched", value)) SetSwitched(value != 0);
  if (ReadNumber(item, "switchedvalue", value)) {
    {
      MSynchronizationGuard guard(Lock(), kExclusive);
      switchedValue = value;
    }
    Invalidate();
  }
  if (ReadNumber(item, "unswitchedvalue", value)) SetUnswitchedValue(value);
  if (item.HasAttribute(MString("modalvalue"))) {
    // A negative answer means the name was not found; the button then closes nothing.
    const int32_t result = MEnumDeclaration<MModalValue>::Names().Find(item.GetAttribute());
    modalValue = result < 0 ? MModalValue::None : MModalValue(result);
  }
  if (ReadNumber(item, "showbackground", value))
    controlType = value == 0 ? MControlType::NoBackground : MControlType::Button;
}

bool MButton::SaveState(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kShared);
  const bool answer = MControl::SaveState(item);
  // A button that neither belongs to a group nor switches has no state worth storing, so the base
  // class's answer stands.
  if (radioGroup == nullptr && !buttonFlags.switchable) return answer;
  item.SetAttribute(MString("switched"), MString(IsSwitched() ? "1" : "0"));
  return true;
}

void MButton::LoadState(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControl::LoadState(item);
  if (radioGroup != nullptr) {
    // A stored 0 is passed over. In a group SetSwitched does not look at its argument, so calling
    // it for an unselected member would select that member.
    if (ToNumber(item.GetAttributeOrDefault(MString("switched"), MString("0"))) != 0) SetSwitched(true);
  } else if (buttonFlags.switchable) {
    // The current state is the default, so a saved state without the attribute changes nothing.
    const MString current(IsSwitched() ? "1" : "0");
    SetSwitched(ToNumber(item.GetAttributeOrDefault(MString("switched"), current)) != 0);
  }
}

// --- contents -----------------------------------------------------------------------------------

void MButton::AdjustContent(MContentRef* content) {
  if (content == nullptr) return;
  // Writing makes a shared block private first.
  content->GetWritableData().alignment = 0;
}

MContentRef MButton::GetContent() {
  MSynchronizationGuard guard(Lock(), kShared);
  MLockGuard lock(contentLock_);
  if (buttonFlags.hasSwitchedContent && LinkedState()) return switchedContent;
  return content_;
}

void MButton::SetSwitchedContent(const MContentRef& content) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    MLockGuard lock(contentLock_);
    // The content is replaced, adjusted and flagged under both locks, so GetContent on another
    // thread sees either the old face or the finished new one.
    switchedContent.Assign(content);
    if (switchedContent.IsNull()) switchedContent.GetWritableData();
    AdjustContent(&switchedContent);
    buttonFlags.hasSwitchedContent = true;
  }
  Invalidate();
}

// --- switching ----------------------------------------------------------------------------------

// The linked state may be a parameter record's, which other threads (the
// host's automation) write atomically: read it the same way.
bool MButton::LinkedState() const noexcept {
  // Relaxed order is enough because the bool stands alone: the read cannot be torn, but it says
  // nothing about other data written by the same thread.
  return std::atomic_ref<bool>(*switchedLink.target).load(std::memory_order_relaxed);
}

bool MButton::IsSwitched() {
  MSynchronizationGuard guard(Lock(), kShared);
  // In a group the shared integer decides and the linked bool is not consulted: the button is on
  // while the integer equals its own switchedValue.
  return radioGroup != nullptr ? *radioGroup == switchedValue : LinkedState();
}

// A switched button looks pressed even when nobody holds it, and a held one looks pressed before
// its click has happened.
bool MButton::ShowsPressed() { return IsSwitched() || buttonFlags.mousePressed || buttonFlags.keyPressed; }

void MButton::SetSwitchedLink(const MValueLink<bool>& link) {
  bool changed = false;
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    // Only a link that really differs causes a repaint.
    changed = AssignValueLink(switchedLink, link);
  }
  if (changed) Invalidate();
}

void MButton::SetSwitched(bool on) {
  MSynchronizationGuard guard(Lock(), kShared);
  if (radioGroup == nullptr) {
    // Setting the state it already has costs no store and no repaint.
    if (LinkedState() == on) return;
    std::atomic_ref<bool>(*switchedLink.target).store(on, std::memory_order_relaxed);
    switchedLink.hasValue = true;
    Invalidate();
    return;
  }
  const int32_t old = *radioGroup;
  // If the group holds 1 and this button's value is 2, the member with value 1 is repainted and
  // the group becomes 2. A further call on this button changes the group to unswitchedValue if it
  // is unswitchable, and otherwise does nothing.
  if (old != switchedValue) {
    // The member selected before, found by walking the ring until it comes
    // back here or ends.
    for (MButton* member = nextInGroup; member != nullptr && member != this; member = member->nextInGroup)
      if (member->switchedValue == old) member->Invalidate();
    *radioGroup = switchedValue;
    Invalidate();
  } else if (buttonFlags.unswitchable) {
    *radioGroup = unswitchedValue;
    Invalidate();
  }
}

void MButton::SetUnswitchedValue(int32_t value) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    unswitchedValue = value;
  }
  Invalidate();
}

// --- drawing ------------------------------------------------------------------------------------

uint8_t MButton::GetDrawState() {
  const uint8_t state = MControl::GetDrawState();
  // The clicked bit is set or cleared here whatever the base class answered, so the drawn state
  // follows the button's own flags and switched state.
  return ShowsPressed() ? uint8_t(state | kDrawStateClicked) : uint8_t(state & ~kDrawStateClicked);
}

void MButton::DrawBackground(MDrawer& drawer) {
  if (controlType != MControlType::NoBackground) {
    MControlContent::DrawBackground(drawer);
    return;
  }
  const uint8_t state = GetDrawState();
  const bool pressed = (state & kDrawStateClicked) != 0;
  // Written before the early return below, so that a flat button that is no longer pressed also
  // drops the flag.
  flags.ownInversion = pressed;
  MColor color = drawer.GetColor(highlightColorRole);
  if (pressed) {
    // A flat button shows a strong inverted highlight when pressed, a faint tint under the pointer
    // and otherwise no background at all. With a fully opaque colour the alphas are 230 and 30
    // before the state factor.
    color = MSTMLItem::InvertChannels(color);
    color.alpha = ScaleAlpha(color.alpha, 230);
  } else if ((state & kDrawStateHighlighted) != 0) {
    color.alpha = ScaleAlpha(color.alpha, 30);
  } else {
    return;
  }
  color.alpha = ScaleAlpha(color.alpha, drawer.GetStateMetric());
  drawer.FillRectangle(MRect{0, 0, GetCurrentWidth() - 1, GetCurrentHeight() - 1}, color, MColorOp::Alphablend);
}

MStdCursor MButton::GetCursor(int32_t, int32_t, MCursor*&) { return MStdCursor::Link; }

// --- input --------------------------------------------------------------------------------------

bool MButton::HandleEvent(const MInputEvent& event) {
  switch (event.type) {
    case kInputLeftDown: {
      MSynchronizationGuard guard(Lock(), kExclusive);
      buttonFlags.mousePressed = true;
      Invalidate();
      // The hook runs with the exclusive lock held, and the repeater's version locks again, so the
      // lock must allow nesting.
      OnPressed(event.x, event.y);
      return true;
    }
    case kInputLeftUp: {
      MSynchronizationGuard guard(Lock(), kExclusive);
      // Only the release of a press on this button clicks: the release of
      // a press that opened this button's window under the pointer does not.
      const bool pressed = buttonFlags.mousePressed;
      // The flag is copied and cleared before the hook, so code run by the click already finds the
      // button released.
      buttonFlags.mousePressed = false;
      Invalidate();
      if (pressed) OnReleased(event.x, event.y);
      return true;
    }
    case kInputKeyDown:
      // Keys other than Return leave the switch and get the default handling below.
      if (event.key != kKeyEnter) break;
      {
        MSynchronizationGuard guard(Lock(), kExclusive);
        buttonFlags.keyPressed = true;
        Invalidate();
        OnKeyPressed(event.x, event.y);
      }
      return true;
    case kInputKeyUp:
      if (event.key != kKeyEnter) break;
      {
        MSynchronizationGuard guard(Lock(), kExclusive);
        // As with the mouse, only the release of a press on this button
        // clicks: the release of a Return that closed another window (an
        // on-screen keyboard) and moved the focus here does not.
        const bool pressed = buttonFlags.keyPressed;
        buttonFlags.keyPressed = false;
        Invalidate();
        if (pressed) OnKeyReleased(event.x, event.y);
      }
      return true;
    default:
      break;
  }
  return MControl::HandleEvent(event);
}

bool MButton::HandleInput(const MInputEvent& event) {
  if ((event.type != kInputKeyDown && event.type != kInputKeyUp) || event.key != kKeyEnter)
    return MControl::HandleInput(event);
  MSynchronizationGuard guard(Lock(), kExclusive);
  // The old flag has to be read before it is overwritten, because a release clicks only if the
  // press came here. Repeated key downs from a held key just set the flag again, so a plain button
  // clicks once, at the release.
  const bool pressed = buttonFlags.keyPressed;
  buttonFlags.keyPressed = event.type == kInputKeyDown;
  Invalidate();
  if (event.type == kInputKeyDown) {
    OnKeyPressed(event.x, event.y);
  } else if (pressed) {
    OnKeyReleased(event.x, event.y);
  }
  return true;
}

bool MButton::Click(int32_t x, int32_t y) {
  if (buttonFlags.switchable) {
    // The state changes before the click event is posted, so a click handler that asks IsSwitched
    // gets the new state.
    SetSwitched(!IsSwitched());
    PostNotify();
  }
  const bool posted = onClick.Post(MOnClickParams{nullptr, this, x, y});
  // Without a modal result the answer is whether the event was posted. With one, the window is
  // asked to close after the event has been posted, and the click counts as handled in any case.
  if (modalValue == MModalValue::None) return posted;
  CloseWithResult(uint32_t(modalValue));
  return true;
}

void MButton::OnPressed(int32_t, int32_t) {}

void MButton::OnReleased(int32_t x, int32_t y) {
  // Dragging off the button before letting go cancels the click.
  if (HitTest(x, y)) Click(x, y);
}

void MButton::OnKeyPressed(int32_t, int32_t) {}

// There is no hit test, since a key press does not depend on where the pointer is.
void MButton::OnKeyReleased(int32_t x, int32_t y) { Click(x, y); }

// --- repeating ----------------------------------------------------------------------------------

MRepeaterButton::MRepeaterButton(MControl* parent, const MString& id, const MContentRef& content)
    : MButton(parent, id, content) {}

void MRepeaterButton::OnPressed(int32_t x, int32_t y) {
  MSynchronizationGuard guard(Lock(), kShared);
  // A second hold while the first is down neither clicks nor restarts.
  if (buttonFlags.mousePressed && buttonFlags.keyPressed) return;
  // The first click comes at once on the press; the timer supplies the later ones, the first of
  // them after the longer initial delay.
  Click(x, y);
  interval = initialDelay;
  flags.timerRunning = true;
  MSynchronizationGuard exclusive(Lock(), kExclusive);
  SetTimer(*this, interval);
}

// Replaces the plain button's release and does not click, because the hold has already delivered
// its clicks. Without a running timer there is nothing to stop.
void MRepeaterButton::OnReleased(int32_t, int32_t) {
  MSynchronizationGuard guard(Lock(), kShared);
  if (!flags.timerRunning) return;
  flags.timerRunning = false;
  MSynchronizationGuard exclusive(Lock(), kExclusive);
  SetTimer(*this, 0);
}

void MRepeaterButton::OnTimer() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  Point at;
  // A timer brings no event coordinates, so the current pointer position is passed on. Click makes
  // no hit test, so the repeats go on even when the pointer has left the button.
  GetCursorPosition(at);
  Click(at.x, at.y);
  // Each repeat shortens the wait by a tenth, truncated to a whole number: 100 would be followed
  // by 90, 81 and 72, until minimalInterval is reached. The timer is then set again with the new
  // interval.
  interval = std::max(static_cast<int32_t>(interval * 0.9), minimalInterval);
  flags.timerRunning = true;
  SetTimer(*this, interval);
}

// --- button with a description ------------------------------------------------------------------

MButtonWithInfo::MButtonWithInfo(MControl* parent, const MString& id, const MString& caption,
                                 const MString& description, int32_t icon)
    : MButton(parent, id, MContentRef::FromText(MString(), kTextFlags)) {
  auto* document = new MSTML;
  document->SetText(MakeText(caption, description, icon));
  // The face is completed in a local content and only then stored under the locks, so they are
  // held briefly and no reader meets a half-built one.
  MContentRef face;
  face.GetWritableData().SetSTMLObject(document);
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    MLockGuard lock(contentLock_);
    content_ = face;
    AdjustContent(&content_);
  }
  Invalidate();
}

MString MButtonWithInfo::MakeText(const MString& caption, const MString& description, int32_t icon) {
  MString cell;
  // With an icon of -1 the first cell stays empty but keeps its fixed width, so captions line up
  // with those of buttons that have an icon.
  if (icon != -1) {
    cell = MStringFormatter::Create(MString("<img icon={0} align=center valign=center>"))
               .AddArgument(MEnumDeclaration<MStdIcon>::Names().GetName(icon))
               .GetResult();
  }
  // Builds one table row: the icon cell on the left, and on the right the caption in bold with the
  // description as a paragraph below it.
  return MStringFormatter::Create(MString("<tr padding=0 cellspaces=0 height=100%><td valign=center "
                                          "width=MaxStdIconSizeX padding=3>{0}</td><td valign=center "
                                          "autosize=1><p><b>{1}</b><p>{2}</td></tr>"))
      .AddArgument(cell)
      .AddArgument(caption)
      .AddArgument(description)
      .GetResult();
}

namespace {

// LoadFromXML casts the number found for a name straight to MModalValue, so the order here has to
// match the enumerators.
const char* const kMModalValueNames[] = {
    "none", "ok", "cancel", "yes", "no",
};

constexpr MEnumTable kMModalValueTable = {
    .names = kMModalValueNames, .nameCount = 5, .count = 5, .emptyValue = 0, .missValue = 0, .missError = nullptr};

// The storage holds two entries for each name. A new name needs this size and both counts in the
// table raised together.
uint32_t gMModalValueStorage[2 * 5];
// Constant initialisation is enforced here, so the object is ready before any dynamic initialiser
// of another static runs.
constinit MEnumNameHash gMModalValueNames(kMModalValueTable, gMModalValueStorage);

}  // namespace

const MEnumNameHash& MEnumDeclaration<MModalValue>::Names() noexcept { return gMModalValueNames; }
