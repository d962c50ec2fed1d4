#pragma once
// The caption panel of the textured style: a child panel over a control's
// caption area holding its caption buttons (Close, Maximize, Minimize,
// Collapse, Help and the control's own caption buttons), made and
// refreshed whenever the style prepares the control.
//
// Locks: the refresh runs under the root's window lock (exclusive); the
// button actions take it as the operations they call do.
//
// Threads: GUI thread.

#include "controls/buttons/MButton.h"
#include "controls/content/MPanel.h"
#include "foundation/threads/MEvent.h"
#include "values/MContentRef.h"
#include "windowing/styles/MTexturedStyle.h"

#include <cstdint>

// A button of the caption row. Whoever keeps it (the caption instance or
// the tag on a caption-button record) is told when it goes first, however
// it goes.
class MCaptionBarButton : public MButton {
 public:
  MCaptionBarButton(MControl* panel, const MString& id, const MContentRef& content, const Handler& handler,
                    MControlBase** slot);
  ~MCaptionBarButton() override;

  // As any button's, except that a text whose line is taller than the room
  // the frame leaves (a low caption) takes the button's whole height
  // without the content's vertical borders, so that it shows whole.
  void DrawContent(MDrawer& drawer) override;

 private:
  MControlBase** slot_;
};

// The panel acts on the control that owns it (its parent); every handler of
// the caption buttons is the panel's, so none outlives it.
class MCaptionPanel : public MPanel {
 public:
  using Instance = MTexturedStyle::ControlCaptionInstance;

  // Id "CaptionPanel", no background, the style's default size, no
  // minimal size; an overlay control, in no layout or size computation of
  // its owner, and exempt from its owner's children-enabled flag.
  MCaptionPanel(MControl& control, Instance& instance);
  // The instance lets go of the panel; the buttons go with it.
  ~MCaptionPanel() override;

  MControl& GetOwnerControl() const noexcept { return *GetParent(); }

  // A collapsable control toggles its collapsed state; a top-level window
  // that may maximize is restored or maximized; others ignore it.
  void OnCaptionDoubleClick(MOnClickParams& params);
  // The standard buttons' actions.
  void OnClose(MOnClickParams& params);
  void OnMaximize(MOnClickParams& params);
  void OnMinimize(MOnClickParams& params);
  void OnCollapse(MOnClickParams& params);
  // The control's help; with Ctrl, Alt and Shift held the HTML
  // documentation instead.
  void OnHelp(MOnClickParams& params);
  // The screenshot with Ctrl, Alt and Shift held.
  void OnHelpRightClick(MOnClickParams& params);
  // Click and right click of a button made for an own caption button.
  void OnCustomButtonClick(MOnClickParams& params);

 private:
  Instance* instance_;
};

namespace textured_caption {

constexpr uint32_t kCloseFlag = 1;
constexpr uint32_t kMaximizeFlag = 2;
constexpr uint32_t kMinimizeFlag = 4;
constexpr uint32_t kHelpFlag = 8;
// What an earlier button leaves free at the right of a button with a gap.
constexpr int32_t kButtonGap = 8;

// The refresh: with no caption (or no caption record) the panel is hidden
// and the buttons are kept; otherwise the panel is placed by the record,
// its layouts are rebuilt and the buttons added from the right: Close,
// Maximize, Minimize, Collapse, Help, then the own buttons from the last
// to the first.
void UpdateCaptionInstance(MTexturedStyle::ControlCaptionInstance& instance, MTexturedStyle& style, MControl& control);

// One button of the row, kept in `slot`: not shown, an existing one is
// hidden (answer null); else it is made (or gets the content and is
// shown) and takes a new right band of the panel, after an 8-pixel band
// when `gapBefore`. Answers the button.
MButton* AddCaptionButton(MTexturedStyle::ControlCaptionInstance& instance, MControlBase*& slot, bool shown,
                          MTexturedStyle& style, const MString& name, const MContentRef& content,
                          const MHandlerNoAdditionals& click, const MHandlerNoAdditionals& rightClick, bool gapBefore,
                          MVector2DT<int32_t> minimalClientSize);

// The button's switched state goes into its caption-button record's value,
// then the record's click event fires with the record as the item.
void OnCustomCaptionButtonClick(MButton& button);

// Whether a Maximize button belongs on the control's caption (and a double
// click on it maximizes).
bool MayMaximize(const MControl& control) noexcept;

}  // namespace textured_caption
