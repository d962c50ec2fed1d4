#pragma once
// Check boxes: a state of off, on or grayed in a byte that may belong to
// the program's settings, shown by a check symbol before the content; the
// box with a bold title over a description; exclusive groups in which the
// last box set is the only one on.
//
// Locks: state changes take the root's window lock exclusively; groups are
// built while a window is made, without a lock.
//
// Threads: GUI thread.

#include "controls/content/MControlContent.h"
#include "foundation/MEnumNameHash.h"
#include "foundation/MList.h"
#include "graphics/base/MStyle.h"
#include "values/MValue.h"

#include <cstdint>

class MBitmap;
class MCheckBoxGroup;

enum class MCheckBoxState : int32_t {
  Off,
  On,
  Grayed,
};

template <>
struct MEnumDeclaration<MCheckBoxState> {
  static const MEnumNameHash& Names() noexcept;
};

class MCheckBox : public MControlContent {
 public:
  // The link is taken by the link rules; the state it holds is clamped into
  // 0..2 and becomes the default state.
  MCheckBox(MControl* parent, const MString& id, const MContentRef& content, const MValueLink<uint8_t>& link);
  ~MCheckBox() override;

  // The control's and the content's attributes, then "threestate",
  // "default" and "check" (numbers outside 0..2 clamped).
  void LoadFromXML(MXMLItem& item) override;
  // The content widened by the style's check-symbol size.
  void GetContentSize(int32_t& width, int32_t& height) override;
  // The content starts after the check symbol.
  void AdjustContentSize(MRect& inner, MRect& client) override;
  // Changes on the press (on the box) and on Enter going down.
  bool HandleEvent(const MInputEvent& event) override;
  MStdCursor GetCursor(int32_t x, int32_t y, MCursor*& custom) override;
  // "check" as "0", "1" or "2"; always true.
  bool SaveState(MXMLItem& item) override;
  // "check", else the default state, clamped into 0..2 and written straight
  // into the state byte: no group rule, no repaint.
  void LoadState(MXMLItem& item) override;

  // Binds or writes the state. A change repaints, and in a group switches
  // this box on and every other member off.
  void SetValue(const MValueLink<uint8_t>& link);
  // The click: the next state (three states cycle, two toggle, grayed goes
  // off), then the change notification.
  void Toggle(int32_t x, int32_t y);
  uint8_t GetState();
  // Shared lock: the box's own symbol for a state (0 off, 1 on, 2 grayed)
  // and its alpha; null when it has none (the style's symbol is drawn).
  MBitmap* GetStateImage(uint8_t state, uint8_t& alpha);

  MValueLink<uint8_t> stateLink;
  // Own symbols per state, not owned; null: the style's.
  MBitmap* stateImages[3] = {};
  uint8_t stateAlphas[3] = {255, 255, 255};
  uint8_t defaultState = 0;
  MCheckBoxGroup* group = nullptr;
  bool threeState = false;
};

// A bold title over a description.
class MCheckBoxWithInfo : public MCheckBox {
 public:
  MCheckBoxWithInfo(MControl* parent, const MString& id, const MString& caption, const MString& description,
                    const MValueLink<uint8_t>& link);
};

// Neither owns nor deletes its members.
class MCheckBoxGroup {
 public:
  MCheckBoxGroup() = default;
  MCheckBoxGroup(const MCheckBoxGroup&) = delete;
  MCheckBoxGroup& operator=(const MCheckBoxGroup&) = delete;

  // The first box added that is on stays on and becomes current; any box
  // added after a current one is switched off. No lock, no repaint.
  void Add(MCheckBox* box);

  MList<MCheckBox*> members;
  MCheckBox* current = nullptr;
};
