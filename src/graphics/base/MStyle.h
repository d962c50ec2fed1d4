#pragma once
// The look of every control: colours, fonts, icons, bitmaps, cursors,
// metrics, sizes, frames, hit tests, size factors, the renderer and the
// drawing of control parts. Nothing in the editor is drawn with fixed colours
// or sizes; everything is asked of a style. One style serves every window
// that uses it; a control asks the style of its root and, when the root has
// none, the default style (below).
//
// MStyle is abstract; the concrete styles live in windowing/styles. The
// style vocabulary (MControlType, MCaptionType, MStdCursor, MStdFont,
// MStdColor, MStdMetric) is declared below; MStdBitmap and MStdIcon, which
// contents name too, are in values/MContentRef.h.
//
// Threads: GUI thread. The style has no lock; its tables change only in Load
// and LoadDefinition.

#include "foundation/MEnumNameHash.h"
#include "foundation/MString.h"
#include "foundation/threads/MEvent.h"
#include "graphics/MRect.h"
#include "values/MColor.h"
#include "values/MContentRef.h"

#include <cstdint>

class MBitmap;
class MControlBase;
class MCursor;
class MDrawer;
class MFont;
class MRenderer;
class MStream;
class MWindows;
class MXMLItem;
struct MInputEvent;

// What a control is, for the style: its backgrounds, frames and sizes.
enum class MControlType : int32_t {
  Empty,
  NoBackground,
  Window,
  Panel,
  Control,
  Static,
  Button,
  CaptionButton,
  CheckBox,
  Tracker,
  Rotator,
  Knob,
  HScrollBar,
  VScrollBar,
  Edit,
  Switcher,
  ProgressBar,
  ListBox,
  TreeControl,
  TabSet,
  Menu,
  MenuBar,
};

template <>
struct MEnumDeclaration<MControlType> {
  static const MEnumNameHash& Names() noexcept;
};

enum class MCaptionType : int32_t {
  None,
  Small,
  Normal,
  Large,
};

template <>
struct MEnumDeclaration<MCaptionType> {
  static const MEnumNameHash& Names() noexcept;
};

enum class MStdCursor : int32_t {
  Arrow,
  Wait,
  Cross,
  IBeam,
  Link,
  No,
  Pen,
  Eraser,
  Selection,
  Move,
  Size,
  ArrowUD,
  ArrowLR,
  Hollow,
};

template <>
struct MEnumDeclaration<MStdCursor> {
  static const MEnumNameHash& Names() noexcept;
};

enum class MStdFont : int32_t {
  Normal,
  Bold,
  Italic,
  Small,
  Large1,
  Large2,
  Large3,
  Large4,
};

template <>
struct MEnumDeclaration<MStdFont> {
  static const MEnumNameHash& Names() noexcept;
};

// The last four are read by position only; the name lookup knows the first eight.
enum class MStdColor : int32_t {
  Text,
  Shape,
  Highlight,
  Light,
  Dark,
  Red,
  Green,
  Blue,
  Control,
  ControlItem,
  Info,
  Shortcut,
};

template <>
struct MEnumDeclaration<MStdColor> {
  static const MEnumNameHash& Names() noexcept;
};

// The 27 style metrics (signed 32-bit values, already scaled where the
// style definition says so).
enum class MStdMetric : int32_t {
  DefLayoutSpace,
  ScrollerLayoutSpace,
  XSpaceInMContent,
  YSpaceInMContent,
  XBorderInMContent,
  YBorderInMContent,
  DefaultListBoxItemHeight,
  ListBoxItemCheckBoxSize,
  DefaultTreeItemHeight,
  TreeItemCheckBoxSize,
  AlphaEnabled,
  AlphaDisabled,
  TabSetLeftSize,
  TabSetRightSize,
  TabSetOverlapSize,
  MenuBarLeftSize,
  MenuBarRightSize,
  MenuBarOverlapSize,
  CheckBoxIconSize,
  MaxStdIconSizeX,
  MaxStdIconSizeY,
  MaxStdBitmapSizeX,
  MaxStdBitmapSizeY,
  HSplitterSize,
  VSplitterSize,
  WindowBorderSizeX,
  WindowBorderSizeY,
};

// Bits of the draw state a control reports for drawing; colour services
// scale alpha by it.
enum MDrawStateBits : uint8_t {
  kDrawStateEnabled = 1,
  kDrawStateFocused = 2,
  kDrawStateHighlighted = 4,  // hovered
  kDrawStateClicked = 8,      // pressed
};

// What a style class says of itself.
struct MStyleDescription {
  int32_t number = 0;
  int32_t flag = 0;
  MString className;
  MString description;
  MString attribution;
};

class MStyle : public MEventTarget {
 public:
  // Border kinds of ComputeOuterSize.
  static constexpr uint8_t kOuterFrame = 0;
  static constexpr uint8_t kInnerFrame = 1;

  MStyle() = default;
  // Releases the renderer; subclasses destroy their own tables before.
  ~MStyle() override;

  virtual void GetDescription(MStyleDescription& description) = 0;
  // The style's resource pack.
  virtual void Load(MStream& stream) = 0;
  virtual void Save(MStream& stream) = 0;
  // The override when set, else "MStyles" in the maker's common data folder.
  virtual MString GetStylesFolderName();
  virtual void LoadConfiguration(MXMLItem& configuration);
  virtual void StoreConfiguration(MXMLItem& configuration);
  // Stores the context, then (in concrete styles) rebuilds every table.
  virtual void LoadDefinition(MWindows* context);
  // Shows the style's configuration window; true when the style changed.
  virtual bool Configure(MControlBase* owner);
  // Icons, bitmaps, fonts and cursors stay owned by the style.
  virtual MBitmap* GetIcon(MStdIcon icon, const MControlBase* control, uint8_t drawState) = 0;
  virtual MBitmap* GetBitmap(MStdBitmap bitmap, const MControlBase* control, uint8_t drawState) = 0;
  virtual MFont* GetFont(MStdFont font, const MControlBase* control, uint8_t drawState) = 0;
  virtual MCursor* GetCursor(MStdCursor cursor) = 0;
  // With no control, the plain colour of the role.
  virtual MColor& GetColor(MColor& color, MStdColor role, const MControlBase* control, uint8_t drawState) = 0;
  virtual int32_t GetMetric(MStdMetric metric) = 0;
  // Drawers ask only for controls whose text-shadow flag is set.
  virtual uint8_t GetTextShadowAlpha(const MControlBase& control);
  // With a caption, the rectangle's top becomes the caption height.
  virtual void ApplyCaptionHeight(const MControlBase& control, MRect& rect) = 0;
  // Size plus (minus) the frame on both sides of the axis.
  virtual int32_t AddFrameSize(const MControlBase& control, bool vertical, int32_t size) = 0;
  virtual int32_t SubtractFrameSize(const MControlBase& control, bool vertical, int32_t size) = 0;
  // Control coordinates.
  virtual void GetClientRects(const MControlBase& control, MRect& outer, MRect& inner) = 0;
  virtual bool HitTest(const MControlBase& control, int32_t x, int32_t y) = 0;
  virtual bool IsInCaption(const MControlBase& control, int32_t x, int32_t y) = 0;
  // Control types of 22 or more get zero sizes.
  virtual void GetMinimalSize(const MControlBase& control, int32_t& width, int32_t& height) = 0;
  virtual void GetDefaultSize(const MControlBase& control, int32_t& width, int32_t& height) = 0;
  // Width 0: the width does not change.
  virtual void GetCollapsedSize(const MControlBase& control, int32_t& width, int32_t& height) = 0;
  // The control the style made for a caption button, or null.
  virtual MControlBase* GetCaptionButtonControl(MControlBase& control, MObject* captionButton) = 0;
  virtual int32_t ScaleX(int32_t length);
  virtual int32_t ScaleY(int32_t length);
  virtual void ComputeOuterSize(const MControlBase& control, int32_t clientWidth, int32_t clientHeight,
                                int32_t& outerWidth, int32_t& outerHeight, uint8_t borderKind) = 0;
  // Computes what the style keeps in the control; before GetRenderer.
  virtual void PrepareControl(MControlBase& control) = 0;
  // Non-zero consumes the event.
  virtual int32_t ProcessEvent(MControlBase& control, const MInputEvent& event) = 0;
  virtual MRenderer* GetRenderer(const MControlBase& control);
  virtual void DrawControlBackground(MControlBase& control, MDrawer& drawer) = 0;
  virtual void ReleaseCaptionButtons(MControlBase& control) = 0;
  // After a whole window was laid out.
  virtual void UpdateWindowShape(MControlBase& control);
  virtual void OffsetPressedContent(const MControlBase& control, MRect& rect) = 0;
  // Parts of particular control kinds.
  virtual double GetTrackerValueAt(const MControlBase& control, int32_t position) = 0;
  // (0, 0, -1, -1) when the tracker shows no value box.
  virtual MRect& GetTrackerValueRect(MRect& rect, const MControlBase& control) = 0;
  virtual int32_t HandleScrollBarMouse(MControlBase& control, const MInputEvent& event) = 0;
  virtual MStdCursor GetScrollBarCursor(const MControlBase& control, int32_t x, int32_t y, MStdCursor& cursor) = 0;
  // State 0 off, 1 and 3 on, 2 grayed.
  virtual void DrawItemCheckBox(MControlBase& control, MDrawer& drawer, uint8_t checkState, const MRect& rect) = 0;
  virtual void DrawItemBackground(MControlBase& control, MDrawer& drawer, const MRect& rect, uint8_t flags,
                                  bool selected) = 0;
  virtual void DrawTreeExpander(MControlBase& control, MDrawer& drawer, const MRect& rect, int32_t value1,
                                int32_t value2, int32_t value3) = 0;
  virtual void DrawTreeLine(MControlBase& control, MDrawer& drawer, int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  virtual void DrawTabItem(MControlBase& control, MDrawer& drawer, const MRect& rect, bool selected) = 0;
  virtual void DrawMenuBarItem(MControlBase& control, MDrawer& drawer, const MRect& rect, bool selected,
                               bool enabled) = 0;
  virtual void DrawSplitterBar(MControlBase& control, MDrawer& drawer, const MRect& rect, int32_t orientation,
                               bool pressed) = 0;

  MWindows* GetContext() const noexcept { return context_; }
  // Empty: the default folder.
  void SetStylesFolder(const MString& folder) { stylesFolder_ = folder; }

  MStyle(const MStyle&) = delete;
  MStyle& operator=(const MStyle&) = delete;

 protected:
  // Concrete styles create it in LoadDefinition; the style owns it.
  MRenderer* renderer_ = nullptr;
  MWindows* context_ = nullptr;
  MString stylesFolder_;
};

// The GUI context's default style, used by a control whose root has no style
// of its own; null while there is none. The GUI context installs it and
// removes it (null) before the style goes. GUI thread.
MStyle* GetDefaultStyle() noexcept;
void SetDefaultStyle(MStyle* style) noexcept;
