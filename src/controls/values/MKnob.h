#pragma once
// The rotary value controls: the bare dial (MRotator) and the knob, a dial
// at the left with its caption and value text right of it. The style draws
// the dial; a drag is relative and vertical with the pointer held at the
// press point.
//
// Threads: GUI thread.

#include "controls/values/MControlValue.h"

class MRotator : public MControlValue {
 public:
  // Control type "rotator", keeps its natural size in a layout.
  MRotator(MControl* parent, const MString& id, MValue* value, bool ownsValue);

  // Link with text entry on Shift, else the drag cursor.
  MStdCursor GetCursor(int32_t x, int32_t y, MCursor*& custom) override;
  bool HandleEvent(const MInputEvent& event) override;
  void CollectHelpItems(MXMLItem& help) override;
  bool HasHelpPage() override { return true; }

 protected:
  // The events the rotator and the knob share; `textPart` says the point
  // lies on the knob's text.
  bool HandleRotaryEvent(const MInputEvent& event, bool textPart);
};

class MKnob : public MRotator {
 public:
  // Control type "knob", an empty caption; stretches horizontally.
  MKnob(MControl* parent, const MString& id, MValue* value, bool ownsValue);
  ~MKnob() override;

  // The larger of the caption (bold when the control's font is normal) and
  // the value text.
  void GetContentSize(int32_t& width, int32_t& height) override;
  uint8_t GetPlasticDirections() override { return 1; }
  // The caption in the upper half of the client rectangle, the value text
  // in the lower.
  void DrawContent(MDrawer& drawer) override;
  // Link also over the text part, with text entry on.
  MStdCursor GetCursor(int32_t x, int32_t y, MCursor*& custom) override;
  bool HandleEvent(const MInputEvent& event) override;

  // The value control's properties; a "caption" attribute also becomes the
  // caption beside the dial.
  void LoadFromXML(MXMLItem& item) override;
  // A private copy of the content, centred both ways on one line.
  void SetCaption(const MContentRef& content);
  MContentRef GetCaption();
  // Control coordinates: right of the dial (a square at the left) and in
  // the client rectangle.
  bool IsInTextPart(int32_t x, int32_t y) const noexcept;

 private:
  MContentRef caption_;
};
