/*
 * Keeps the row of caption buttons on a control in step with the control's state and passes their
 * clicks on to it. UpdateCaptionInstance drives the work: it places the panel, drops the old
 * layouts and calls AddCaptionButton for the standard buttons and then for the control's own ones.
 * Buttons survive from one refresh to the next in slots, held by the caption instance or by a tag
 * on the caption-button record, and a button clears its slot when destroyed. Clicks arrive at the
 * panel's handlers, which act on the owner control. For an own button, a tag on it leads back to
 * its record, which receives the switched state and fires its event.
 */
#include "controls/styles/MCaptionPanel.h"

#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/core/MControlDialogs.h"
#include "controls/core/MControlWindowBridge.h"
#include "controls/styles/MScreenshot.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "windowing/MWindowSystem.h"
#include "windowing/layout/MLayoutOccupyBorder.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

// Other modifier bits are masked out and do not matter. Without a window system the answer is
// false, so OnHelp then shows the ordinary help.
bool AllThreeModifiersHeld() {
  MWindowSystem* system = control_window::GetWindowSystem();
  if (system == nullptr) return false;
  uint8_t state = 0;
  system->GetModifierState(state);
  constexpr uint8_t kAll = screenshot::kCtrl | screenshot::kAlt | screenshot::kShift;
  return (state & kAll) == kAll;
}

// Follows the borrowed pointer that UpdateOwnButton stores on the button; null for a button
// without that tag, such as Close.
MCaptionButton* RecordOf(MControlBase& button) {
  MTaggedValue* tag = button.attachedData.Get(MTexturedStyle::kCaptionButtonBackKey);
  return tag ? static_cast<MCaptionButton*>(tag->GetPointer()) : nullptr;
}

}  // namespace

// --- the buttons ------------------------------------------------------------------------------

MCaptionBarButton::MCaptionBarButton(MControl* panel, const MString& id, const MContentRef& content,
                                     const Handler& handler, MControlBase** slot)
    : MButton(panel, id, content, handler), slot_(slot) {}

MCaptionBarButton::~MCaptionBarButton() {
  // The slot is kept by address, so it has to outlive the button. It is cleared just when it still
  // names this button; a slot already filled with another one is left alone.
  if (slot_ != nullptr && *slot_ == this) *slot_ = nullptr;
}

void MCaptionBarButton::DrawContent(MDrawer& drawer) {
  const MContentRef content = GetContent();
  MStyle* style = GetStyle();
  // Icons, empty content and a missing style take the ordinary drawing; the tight layout below is
  // for text alone.
  if (content.IsNull() || style == nullptr || !content.GetData().IsTextContent()) {
    MButton::DrawContent(drawer);
    return;
  }
  MSynchronizationGuard guard(Lock(), kShared);
  const MContentData& data = content.GetData();
  MRect rect = clientRect, second;
  style->GetClientRects(*this, rect, second);
  // The content's own borders count when it sets them, otherwise the drawer's standard metrics.
  const bool explicitBorders = (data.flags & MContentData::kExplicitBorders) != 0;
  const int32_t bx = explicitBorders ? data.borderX : drawer.GetMetric(MStdMetric::XBorderInMContent);
  const int32_t by = explicitBorders ? data.borderY : drawer.GetMetric(MStdMetric::YBorderInMContent);
  // The natural height includes both vertical borders, so they are taken off to get the bare line.
  // With a natural height of 20, borders of 2 and 12 pixels of room, 16 > 12 and the tight layout
  // is used; with 16 or more of room the ordinary drawing is enough. The 64-bit arithmetic keeps
  // large borders from overflowing.
  if (int64_t{data.GetNaturalHeight(content, drawer)} - 2 * int64_t{by} <= rect.Height()) {
    MButton::DrawContent(drawer);
    return;
  }
  rect.top = 0;
  rect.bottom = GetCurrentHeight() - 1;
  // Shifted after the rectangle has been stretched to the button's height, so that the pressed
  // offset is not overwritten.
  style->OffsetPressedContent(*this, rect);
  MContentRef tight = content;
  tight.GetWritableData().SetBorder({bx, 0});
  tight.GetData().Draw(tight, drawer, rect);
}

// --- the panel --------------------------------------------------------------------------------

MCaptionPanel::MCaptionPanel(MControl& control, Instance& instance)
    : MPanel(&control, MString("CaptionPanel"), false), instance_(&instance) {
  minimalSize = {0, 0};
  flags.overlaycontrol = true;
  flags.captionPanel = true;
  // F1 over the caption and its own buttons describes the control.
  flags.useparenthelp = true;
  // The caption belongs to the control, not to its contents: a control
  // that switches its children off keeps its caption buttons (a group's
  // own on/off switch among them).
  flags.exemptFromParentSwitch = true;
  doubleClicked.AddHandler(this, &MCaptionPanel::OnCaptionDoubleClick);
}

MCaptionPanel::~MCaptionPanel() {
  // Checked first so that an instance which already has another panel keeps it and its count. The
  // instance must still exist at this point; the buttons' own destructors clear the slots in it.
  if (instance_->panel == this) {
    instance_->panel = nullptr;
    instance_->buttonCount = 0;
  }
}

void MCaptionPanel::OnCaptionDoubleClick(MOnClickParams&) {
  MControl& control = GetOwnerControl();
  // Collapsing comes first: a control that is collapsable and may also maximize only collapses or
  // expands on a double click.
  if (control.flags.collapsable) {
    control.ToggleCollapsed();
  } else if (textured_caption::MayMaximize(control)) {
    control.ToggleMaximize();
  }
}

void MCaptionPanel::OnClose(MOnClickParams& params) { GetOwnerControl().CloseByButton(params); }

void MCaptionPanel::OnMaximize(MOnClickParams&) { GetOwnerControl().ToggleMaximize(); }

void MCaptionPanel::OnMinimize(MOnClickParams&) { GetOwnerControl().Minimize(); }

void MCaptionPanel::OnCollapse(MOnClickParams&) { GetOwnerControl().ToggleCollapsed(); }

void MCaptionPanel::OnHelp(MOnClickParams&) {
  MControl& control = GetOwnerControl();
  if (AllThreeModifiersHeld()) {
    if (MControlDialogs* dialogs = GetControlDialogs()) dialogs->WriteDocumentation(control);
    // Returns even when there are no dialogs, so the three held modifiers never lead to the
    // ordinary help.
    return;
  }
  if (MControlDialogs* dialogs = GetControlDialogs()) dialogs->ShowExplicitHelp(control);
}

void MCaptionPanel::OnHelpRightClick(MOnClickParams&) { OnHelpButtonRightClick(GetOwnerControl()); }

void MCaptionPanel::OnCustomButtonClick(MOnClickParams& params) {
  // The cast gives null for a null source as well as for one that is no button, and the click is
  // then dropped.
  if (auto* button = dynamic_cast<MButton*>(params.source)) textured_caption::OnCustomCaptionButtonClick(*button);
}

// --- the refresh ------------------------------------------------------------------------------

namespace textured_caption {

bool MayMaximize(const MControl& control) noexcept {
  // All conditions must hold: the flag, a control that is its own root, not collapsed, framed and
  // resizable on both axes. A window resizable in X alone gets false. The refresh and the double
  // click both ask here, so the button and the gesture follow one rule.
  return (control.helpFlags & kMaximizeFlag) != 0 && control.root == &control && !control.flags.collapsed &&
         !control.flags.noFrame && control.flags.resizableX && control.flags.resizableY;
}

// The slot decides between making and reusing: null makes a button and fills the slot, otherwise
// the existing one gets the new content. Name, handlers and minimal size are used only when the
// button is made, so passing others on a later refresh changes nothing. The slot must hold an
// MButton, as it is cast without a check.
MButton* AddCaptionButton(MTexturedStyle::ControlCaptionInstance& instance, MControlBase*& slot, bool shown,
                          MTexturedStyle&, const MString& name, const MContentRef& content,
                          const MHandlerNoAdditionals& click, const MHandlerNoAdditionals& rightClick, bool gapBefore,
                          MVector2DT<int32_t> minimalClientSize) {
  auto* panel = static_cast<MControl*>(instance.panel);
  auto* button = static_cast<MButton*>(slot);
  if (!shown) {
    // A hidden button keeps its slot but gets no band and is not counted, so it leaves no hole in
    // the row.
    if (button != nullptr) button->SetVisible(false);
    return nullptr;
  }
  // Made before the button's own band, because bands are taken from the right in order. If the
  // earlier button begins at x = 80, the gap covers 72 to 79 and the new button ends at 71.
  if (gapBefore) new MLayoutOccupyBorder(panel, 0, 0, kButtonGap, 0);
  if (button != nullptr) {
    button->SetContent(content);
    button->SetVisible(true);
  } else {
    button = new MCaptionBarButton(panel, name, content, click, &slot);
    slot = button;
    {
      MSynchronizationGuard guard(button->GetWindowLock(), kExclusive);
      button->controlType = MControlType::CaptionButton;
      button->Invalidate();
    }
    button->minimalClientSize = minimalClientSize;
    button->GetSizeLimits();
    button->layoutRatio.x = 0;
    button->flags.tabstop = false;
    if (rightClick.target != nullptr) button->rightClicked.AddHandler(rightClick);
  }
  auto* band = new MLayoutRight(panel);
  band->AppendControl(*button);
  ++instance.buttonCount;
  return button;
}

namespace {

void UpdateOwnButton(MCaptionButton& record, MButton& button) {
  // The tag is rewritten only when it names another record or is absent, with the old one removed
  // first.
  if (RecordOf(button) != &record) {
    button.attachedData.Remove(MTexturedStyle::kCaptionButtonBackKey);
    button.attachedData.Set(MTexturedStyle::kCaptionButtonBackKey, MTaggedValue::FromBorrowed(&record));
  }
  button.SetHelp(record.GetHelp());
  button.SetVisible((record.flags & MCaptionButton::kVisible) != 0);
  button.SetEnabled((record.flags & MCaptionButton::kEnabled) != 0);
  const bool switchable = (record.flags & MCaptionButton::kSwitchable) != 0;
  {
    MSynchronizationGuard guard(button.GetWindowLock(), kExclusive);
    button.buttonFlags.switchable = switchable;
  }
  if (switchable) {
    {
      MSynchronizationGuard guard(button.GetWindowLock(), kExclusive);
      button.buttonFlags.unswitchable = (record.flags & MCaptionButton::kUnswitchable) != 0;
    }
    if ((record.flags & MCaptionButton::kHasSwitchedContent) != 0) {
      button.SetSwitchedContent(record.GetSwitchedContent());
    } else {
      {
        MSynchronizationGuard guard(button.GetWindowLock(), kExclusive);
        // Drops the switched content a previous refresh may have set, in case the record no longer
        // has any.
        button.buttonFlags.hasSwitchedContent = false;
      }
      button.Invalidate();
    }
  }
  // The record's value: its outside bool, else its own.
  button.SetSwitchedLink(MValueLink<bool>(record.switchedLink.target));
}

}  // namespace

void UpdateCaptionInstance(MTexturedStyle::ControlCaptionInstance& instance, MTexturedStyle& style, MControl& control) {
  auto* panel = static_cast<MCaptionPanel*>(instance.panel);
  // Without a panel there is nothing to refresh. The two early exits that follow hide the panel
  // but leave slots and buttons alone, so a caption that comes back reuses them.
  if (panel == nullptr) return;
  MSynchronizationGuard guard(control.GetWindowLock(), kExclusive);
  if (control.captionType == MCaptionType::None) {
    panel->SetVisible(false);
    return;
  }
  const MStyleCaption* record = style.GetCaption(control.controlType, control.captionType);
  if (record == nullptr) {
    panel->SetVisible(false);
    return;
  }
  panel->position = {record->contentLeftBorder, record->contentTopBorder};
  // Clamped at 0 for controls narrower than the borders: with borders of 4 and 6, a width of 300
  // gives 290, and a width of 8 gives 0 instead of -2.
  panel->SetSize({std::max(0, control.GetCurrentWidth() - record->contentRightBorder - record->contentLeftBorder),
                  std::max(0, record->captionImageHeight - record->contentBottomBorder - record->contentTopBorder)});
  // The bands of the last refresh have to go before any button is added, or the same buttons would
  // be given a second set. The count restarts with them, since the gap test for own buttons relies
  // on it.
  panel->DeleteLayouts();
  instance.buttonCount = 0;

  const bool ownRoot = control.root == &control;
  const uint32_t buttons = control.helpFlags;
  const auto handler = [panel](void (MCaptionPanel::*method)(MOnClickParams&)) {
    return MHandlerNoAdditionals::Make(panel, method);
  };
  const MVector2DT<int32_t> none;
  // The order of these calls is the order from the right edge. Close, Maximize, Minimize and
  // Collapse use one handler for both clicks; Help has a separate one for the right click.
  AddCaptionButton(instance, instance.closeButton, (buttons & kCloseFlag) != 0 && ownRoot, style, MString("Close"),
                   MContentRef::FromIcon(MStdIcon::Close, 0), handler(&MCaptionPanel::OnClose),
                   handler(&MCaptionPanel::OnClose), false, none);
  if (MButton* maximize =
          AddCaptionButton(instance, instance.maximizeButton, MayMaximize(control), style, MString("Maximize"),
                           MContentRef::FromIcon(MStdIcon::Maximize, 0), handler(&MCaptionPanel::OnMaximize),
                           handler(&MCaptionPanel::OnMaximize), false, none)) {
    {
      MSynchronizationGuard buttonGuard(maximize->GetWindowLock(), kExclusive);
      maximize->buttonFlags.switchable = true;
    }
    // The switched look follows the control's real state on each refresh, so it is also right
    // after a maximize or restore that did not come from this button.
    maximize->SetSwitched(control.IsMaximized());
  }
  AddCaptionButton(instance, instance.minimizeButton,
                   (buttons & kMinimizeFlag) != 0 && ownRoot && control.CanMinimize(), style, MString("Minimize"),
                   MContentRef::FromIcon(MStdIcon::Minimize, 0), handler(&MCaptionPanel::OnMinimize),
                   handler(&MCaptionPanel::OnMinimize), false, none);
  AddCaptionButton(instance, instance.collapseButton, control.flags.collapsable, style, MString("Collapse"),
                   MContentRef::FromIcon(MStdIcon::Collapse, 0), handler(&MCaptionPanel::OnCollapse),
                   handler(&MCaptionPanel::OnCollapse), false, none);
  // A control that leaves its help to its parent gets no Help button, whatever its flags say.
  AddCaptionButton(instance, instance.helpButton, (buttons & kHelpFlag) != 0 && !control.flags.useparenthelp, style,
                   MString("Help"), MContentRef::FromIcon(MStdIcon::Help, 0), handler(&MCaptionPanel::OnHelp),
                   handler(&MCaptionPanel::OnHelpRightClick), false, none);
  // Slots of buttons that have not been shown so far are still null. Own buttons are not in this
  // list, because UpdateOwnButton gives them the help of their record.
  for (MControlBase* own : {instance.closeButton, instance.maximizeButton, instance.minimizeButton,
                            instance.collapseButton, instance.helpButton})
    if (own != nullptr) own->flags.useparenthelp = true;

  // Runs backwards because the row fills from the right: with records A and B in that order, B is
  // placed first and A to its left, so the row reads A B. Owned objects of other kinds are passed
  // over.
  for (int32_t i = control.ownedObjects.GetCount() - 1; i >= 0; --i) {
    auto* own = dynamic_cast<MCaptionButton*>(control.ownedObjects.GetAt(i));
    if (own == nullptr) continue;
    MTaggedValue* tag = own->attachedData.Get(MTexturedStyle::kCaptionButtonKey);
    auto* special = tag ? dynamic_cast<MTexturedStyle::SpecialCaptionButtonTag*>(tag->GetObject()) : nullptr;
    if (special == nullptr) {
      special = new MTexturedStyle::SpecialCaptionButtonTag;
      // The tag holds the slot in which the button is found again at the next refresh. If it
      // cannot be attached, the record gets no button this time.
      if (own->attachedData.Set(MTexturedStyle::kCaptionButtonKey, MTaggedValue::FromOwned(special)) < 0) continue;
    }
    MString name("Button{0}");
    // The number is the index among all owned objects, so the third one is "Button2" even if the
    // two before it are no caption buttons.
    name.Replace(MString("{0}"), MString::FromInteger(i, 10));
    // A gap needs a button to its right; the first button in the row ignores the flag.
    const bool gap = (own->flags & MCaptionButton::kGapBefore) != 0 && instance.buttonCount > 0;
    // Passed as shown even for a record that is not visible, so the result is not null and can be
    // dereferenced; UpdateOwnButton then applies the record's visible flag.
    MButton* button = AddCaptionButton(instance, special->button, true, style, name, own->content,
                                       handler(&MCaptionPanel::OnCustomButtonClick),
                                       handler(&MCaptionPanel::OnCustomButtonClick), gap, own->size);
    UpdateOwnButton(*own, *button);
  }
  // Also undoes the hiding done by an earlier refresh that found no caption.
  panel->SetVisible(true);
}

void OnCustomCaptionButtonClick(MButton& button) {
  MCaptionButton* record = RecordOf(button);
  if (record == nullptr) return;
  bool on = false;
  {
    MSynchronizationGuard guard(button.GetWindowLock(), kShared);
    // In a radio group the button is on when the group's value equals its own, for example 3 and
    // 3; otherwise the linked bool tells. The value is copied out so that this shared lock is
    // released before the record is changed and its handlers run.
    on = button.radioGroup != nullptr ? *button.radioGroup == button.switchedValue : *button.switchedLink.target;
  }
  // Set before the event fires, so that handlers reading the record find the new state.
  record->SetSwitchedOn(on);
  record->onClick.Fire(MOnItemParams<MCaptionButton*>{nullptr, &button, record});
}

}  // namespace textured_caption
