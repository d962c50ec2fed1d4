#pragma once
// The control that shows one shared content (MControlContent), the static
// texts built on it, the labelled-control row, the two-state content of
// graph buttons and the window caption as content.
//
// Locks: the content lock (an MLock) guards only the content reference and
// nests inside the root's window lock. Readers take a new reference under
// it and draw or measure from that reference without holding it.

#include "controls/core/MControl.h"
#include "foundation/threads/MLock.h"
#include "graphics/MRect.h"
#include "values/MContentRef.h"

#include <cstdint>

class MControlContent : public MControl {
 public:
  // Takes a reference on the content (a null one: a new empty content).
  MControlContent(MControl* parent, const MString& id, const MContentRef& content = MContentRef());
  ~MControlContent() override;

  // The control's properties, then the content's attributes into a private
  // copy of the content.
  void LoadFromXML(MXMLItem& item) override;
  // The content's size; a plastic control answers its minimal width and
  // natural height.
  void GetContentSize(int32_t& width, int32_t& height) override;
  // Axis 0: the height for a width; axis 1: the width for a height.
  int32_t ComputePlasticSize(int32_t axis, int32_t length) override;
  // The inverted look fills the control in the inverted shape colour;
  // otherwise the common background.
  void DrawBackground(MDrawer& drawer) override;
  // The content in the client rectangle, moved by the pressed offset.
  void DrawContent(MDrawer& drawer) override;

  // 40: lets a subclass prepare a content before it is shown (nothing here).
  virtual void AdjustContent(MContentRef* content);
  // 41: a new reference to the current content.
  virtual MContentRef GetContent();
  // 42: the content reference member.
  virtual MContentRef* GetContentHolder();

  // Exclusive window lock and the content lock; repaints.
  void SetContent(const MContentRef& content);
  // The text of a private copy of the content; updates the control.
  void SetText(const MString& text);

 protected:
  MContentRef content_;
  MLock contentLock_;
};

class MStatic : public MControlContent {
 public:
  // No tab stop, control type "static", the style's default size; without
  // stretch the layout ratio x is 0 (the static keeps its natural width).
  MStatic(MControl* parent, const MString& id, const MContentRef& content, bool stretch);
  ~MStatic() override;
};

class MStaticMultiLine : public MStatic {
 public:
  // A text content with the flags less single line, so that it wraps;
  // layout ratios 100 and 100.
  MStaticMultiLine(MControl* parent, const MString& id, const MString& text, uint8_t textFlags);
};

// Adds a row "label, control" to the parent's last layout (a new two-column
// grid when it has none), the label showing the caption content and linked
// to the control; answers the label.
MStatic* AddLabeledControl(MControl& parent, const MContentRef& caption, MControl& control);

// The window caption as content: the caption content set for the control,
// else a single-line, vertically centred text of the caption.
MContentRef GetCaptionContent(MControl& control);

// Two contents shown by a bool (graph buttons).
struct MTwoStateContent {
  // Null: a bool of its own with the initial value. Both contents become
  // private copies without borders, centred both ways.
  MTwoStateContent(bool* link, bool initial, const MContentRef& off, const MContentRef& on, uint8_t kind);
  MTwoStateContent(const MTwoStateContent& other);
  MTwoStateContent& operator=(const MTwoStateContent&) = delete;

  bool GetState() const noexcept { return *link; }
  const MContentRef& GetShown() const noexcept { return *link ? on : off; }

  bool* link;
  bool ownValue = false;
  MContentRef off;
  MContentRef on;
  uint8_t kind = 0;
  MRect rect = MRect::Empty();  // the owner's layout fills it
};
