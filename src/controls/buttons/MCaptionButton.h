#pragma once
// The description of a custom button of a window caption, from which the
// window style builds a real button; and the control operations that keep
// a control's caption buttons and its caption face.
//
// Threads: GUI thread.

#include "controls/core/MControl.h"
#include "foundation/MVector2DT.h"
#include "values/MValue.h"
#include "windowing/styles/MTexturedStyle.h"

#include <cstdint>

// Its tag table is the style record's: the style keeps the button control
// it makes for the description there.
class MCaptionButton : public MEventTarget, public MCaptionButtonInfo, public MStyleCaptionButtonRecord {
 public:
  static constexpr uint16_t kVisible = 1;
  static constexpr uint16_t kSwitchable = 2;
  static constexpr uint16_t kUnswitchable = 4;
  static constexpr uint16_t kHasSwitchedContent = 8;
  // The caption leaves a gap before the button when another comes first.
  static constexpr uint16_t kGapBefore = 16;
  static constexpr uint16_t kEnabled = 32;

  // Visible, unswitchable and enabled; switchable as asked. An outside
  // variable of the link stays linked, a carried value is copied into the
  // button's own bool.
  MCaptionButton(const MString& name, const MContentRef& content, bool switchable, const MValueLink<bool>& link);
  ~MCaptionButton() override;

  MString GetHelp() const override { return help; }
  MContentRef GetSwitchedContent() const { return switchedContent; }

  bool IsCaptionButtonVisible() const override { return (flags & kVisible) != 0; }
  bool IsSwitchable() const override { return (flags & kSwitchable) != 0; }
  MString GetCaptionButtonName() const override { return name; }
  bool IsSwitchedOn() const override { return *switchedLink.target; }
  void SetSwitchedOn(bool on) override { *switchedLink.target = on; }

  uint16_t flags = kVisible | kUnswitchable | kEnabled;
  MContentRef content;
  MContentRef switchedContent;
  MValueLink<bool> switchedLink;
  MString name;
  MString help;
  // The minimal client size of the button control.
  MVector2DT<int32_t> size;
  MEvent<MOnItemParams<MCaptionButton*>, MHandlerNoAdditionals> onClick;
};

// Exclusive window lock: the description goes to the position (clamped to
// 0 ... count) of the control's caption buttons, which owns it from now on.
void InsertCaptionButton(MControl& control, int32_t position, MCaptionButton* button);

// Exclusive window lock: the caption shows the content until the next
// SetCaption drops it.
void SetCaptionContent(MControl& control, const MContentRef& content);
