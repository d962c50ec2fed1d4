#pragma once
// The control record that the window system, the styles, the layouts and the
// renderer share: the tree, the kind, the geometry, the layout state, the
// window and look flags, the root's style and window lock and the pending
// repaint areas. The controls (MControl and its kinds) derive from it and
// give the virtual operations their real bodies; here they are neutral.
//
// Fields are public like the record they are: the subsystems above read and
// write them directly. Points and sizes are pairs (x, y) of pixels;
// rectangles are inclusive, (0, 0, -1, -1) empty.
//
// Threads: GUI thread, under the root's window lock where the caller says so.

#include "foundation/MAttachedDataTable.h"
#include "foundation/MList.h"
#include "foundation/MString.h"
#include "foundation/MVector2DT.h"
#include "foundation/threads/MEvent.h"
#include "graphics/MRect.h"
#include "graphics/base/MStyle.h"

#include <cstdint>

class MControlBase;
class MDrawer;
class MStringList;
class MStyle;
class MLock;
class MSynchronizationObject;
struct MInputEvent;

// What a control needs of the layouts that hold it and that it owns; the
// layouts themselves live above the graphics library (windowing/layout).
class MLayoutBase : public MObject {
 public:
  // Throws "Index out of range." when the control is not in the layout.
  virtual void RemoveControl(MControlBase& control) = 0;
  // Bit 1: the layout can stretch horizontally, bit 2 vertically.
  virtual uint8_t GetPlasticDirections() = 0;
};

// Called after the control was painted.
struct MAfterPaintHandler {
  MObject* object = nullptr;
  void* argument = nullptr;
  void (*function)(MObject* object, void* argument, MControlBase& control) = nullptr;
};

class MControlBase : public MEventTarget {
 public:
  using Point = MVector2DT<int32_t>;

  // Appends the control to the parent's children; an empty id takes the
  // decimal text of a process-wide counter.
  MControlBase(MControlBase* parent, const MString& id);
  // Leaves the layout that holds it, destroys its layouts, its children, its
  // owned objects and (on a root) the window lock, and leaves its parent.
  ~MControlBase() override;
  MControlBase(const MControlBase&) = delete;
  MControlBase& operator=(const MControlBase&) = delete;

  // --- virtual operations (neutral bodies) ----------------------------------
  // Draw-state bits (MDrawStateBits): enabled here when the flag is set.
  virtual uint8_t GetDrawState();
  virtual void DrawBackground(MDrawer& drawer);
  virtual void DrawContent(MDrawer& drawer);
  // Axis 0 answers the height for a given width, axis 1 the width for a
  // given height. Throws "Service "compute plastic control size" is not
  // implemented." here: controls with content override it.
  virtual int32_t ComputePlasticSize(int32_t axis, int32_t length);
  // Bit 1 horizontal, bit 2 vertical: the visible client control's answer
  // (3 ends the search), ORed with every layout's answer.
  virtual uint8_t GetPlasticDirections();
  // Recomputes size and minimal size; answers the minimal size. Here: the
  // minimal size unchanged.
  virtual Point GetSizeLimits();
  virtual void Resize(int32_t width, int32_t height);
  // Whether the event was handled.
  virtual bool DispatchEvent(const MInputEvent& event);
  virtual void OnTimer();
  virtual void EndHover();
  virtual void OnMouseLeave();
  // Whether the files were used: handed to the parent, false without one.
  virtual bool OnFilesDropped(const MStringList& files);
  // Whether the control may close.
  virtual bool RequestClose();
  virtual void Close();
  // The desktop's close of a window without a loop of its own: here
  // RequestClose, then Close; a control closes as its caption's Close does.
  virtual void CloseFromDesktop();
  virtual void ActivateWindow();
  // The modal window that blocks this control's window, or null.
  virtual MControlBase* GetTopModalWindow();
  // Control coordinates: whether the point lies on the control.
  virtual bool HitTest(int32_t x, int32_t y);
  virtual void UpdateCursor();
  // Hiding (in controls) also moves the focus away.
  virtual void SetVisible(bool visible);
  // Re-lays out and repaints the control's window after a state change.
  virtual void Update();
  // Forgets the detected minimal sizes so that the next window layout
  // detects them again, then updates. Here: Update alone.
  virtual void InvalidateMinimalSize();
  // A root window whose contents another thread rewrites while it holds a
  // lock answers that lock: each of the window's controls draws only while
  // the painting thread holds it too. Here: none.
  virtual MLock* GetContentsLock();

  // --- tree and look ----------------------------------------------------------
  MString GetID() const { return id; }
  MControlBase* GetRoot() const noexcept { return root; }
  // The root's style, else the default style; null when there is neither.
  MStyle* GetStyle() const noexcept;
  // The root's window lock (null before the root becomes a window).
  MSynchronizationObject* GetWindowLock() const noexcept { return root->windowLock; }

  // --- geometry ---------------------------------------------------------------
  // Per axis the collapsed size while collapsed and not 0 there, else the size.
  int32_t GetCurrentWidth() const noexcept {
    return flags.collapsed && collapsedSize.x != 0 ? collapsedSize.x : size.x;
  }
  int32_t GetCurrentHeight() const noexcept {
    return flags.collapsed && collapsedSize.y != 0 ? collapsedSize.y : size.y;
  }
  // Origin in the parent's control coordinates: an overlay control's
  // position; a layout-placed one's position plus the scroll offset (alone
  // with rawPosition); any other adds the parent's client origin too.
  Point GetOriginInParent() const noexcept;
  MRect GetRectInParent() const noexcept;
  // windowPosition := parent's windowPosition + origin; (0, 0) on a root.
  void UpdateAbsolutePosition() noexcept;
  // The outer length across `direction` (0 horizontal, 1 vertical) for an
  // outer length along it: the style takes the frame off, ComputePlasticSize
  // answers the inner length across, the style adds the frame across.
  int32_t GetPlasticCrossSize(int32_t direction, int32_t length);

  // Makes the child (or none) the client control; old and new get the
  // layoutPlaced flag.
  void SetClientControl(MControlBase* child) noexcept;
  // Destroys every layout and empties the list.
  void DeleteLayouts() noexcept;

  // --- tree -------------------------------------------------------------------
  MControlBase* parent = nullptr;
  MControlBase* root = nullptr;
  MList<MControlBase*> children;
  MString id;
  MAttachedDataTable<16> attachedData;
  // Root only: the style of the whole window; null means the default style.
  MStyle* style = nullptr;
  // Root only, owned: the window lock (an MERWLock); null until a window.
  MSynchronizationObject* windowLock = nullptr;
  MControlBase* owner = nullptr;
  MList<MControlBase*> ownedWindows;
  // Caption buttons and other objects deleted with the control.
  MList<MObject*> ownedObjects;
  MControlBase* nextInTraversal = nullptr;
  MControlBase* previousInTraversal = nullptr;
  // Input state, not owned: the root's focused control, and per control the
  // child on the way to it, under the pointer and on the capture chain.
  MControlBase* focusedControl = nullptr;
  MControlBase* focusedChild = nullptr;
  MControlBase* hoverChild = nullptr;
  MControlBase* captureChild = nullptr;
  // Follows this control's enabled state (a label and its control).
  MControlBase* linkedControl = nullptr;

  // --- kind -------------------------------------------------------------------
  MControlType controlType = MControlType::Control;
  MCaptionType captionType = MCaptionType::None;
  MString caption;
  MStdFont font = MStdFont::Normal;
  // Caption buttons: 1 close, 2 maximize, 4 minimize, 8 help.
  uint32_t helpFlags = 15;

  // --- geometry ---------------------------------------------------------------
  Point position;  // in the parent; a root's is its place on the screen
  Point size;
  Point zoomedSize;
  Point minimalSize;
  Point maximalSize{2147483647, 2147483647};
  Point minimalClientSize;  // style-scaled into the minimal size
  Point collapsedSize;      // 0 in an axis: the size applies
  Point scrollOffset;
  Point windowPosition;  // top-left corner in root-window coordinates
  // The widest text a value control's value can show, in pixels of its
  // font (0: not measured); the style sizes the value's field by it.
  int32_t valueTextWidth = 0;
  MRect innerRect;
  MRect clientRect;
  MRect contentRect;
  MRect visibleRect;
  float aspectFactor = 1.0f;

  // --- layout state -----------------------------------------------------------
  // Stretch weights: 0 keeps the own length, a positive value takes that
  // share of the free length.
  Point layoutRatio{100, 100};
  Point layoutBorder;
  // Side and client layouts: the space after the control; grid: column span
  // in the low 16 bits, row span in the high 16 bits.
  uint32_t placement = 0;
  // MAlignment bits: 1 left, 2 right, 4 top, 8 bottom; neither: centred.
  uint8_t layoutPlacement = 1;
  MControlBase* clientControl = nullptr;
  MList<MLayoutBase*> layouts;    // owned, in arranging order
  MLayoutBase* layout = nullptr;  // the layout that holds the control

  // --- painting ---------------------------------------------------------------
  MRect pendingDirtyRect;  // kept by the renderer
  bool pendingDirty = false;
  MRect repaintRect;  // taken over from the pending one by the painter
  bool repaint = false;
  MList<MAfterPaintHandler> afterPaintHandlers;
  uint32_t modalResult = 0;
  uint8_t borderGrabWidth = 6;
  uint8_t resizeZone = 0;

  struct Flags {
    bool collapsed = false;
    bool collapsable = false;
    bool layoutPlaced = false;  // the in-layout flag: a layout places the control
    bool rawPosition = false;
    bool laidOut = false;
    bool layoutsaveratio = false;
    bool passive = false;
    bool hoverLook = false;
    bool styleDerived = false;
    bool visible = true;
    bool f1Help = true;
    bool useparenthelp = false;
    bool leftPressed = false;
    bool middlePressed = false;
    bool rightPressed = false;
    bool enabled = true;
    bool tabstop = true;
    bool hovered = false;
    bool mouseTracking = false;
    bool modal = false;
    bool modeless = false;
    bool ownedWindow = false;
    bool open = false;
    bool closeonescape = true;
    bool resizableX = true;
    bool resizableY = true;
    bool draggable = true;
    bool attachedToHost = false;
    // Set while the window takes a size that its system window was given
    // by another (the desktop, a host that sizes the window it holds).
    bool sizeFromSystemWindow = false;
    bool moveByCaption = true;
    bool moving = false;
    bool systemFocus = false;
    bool autodetectminimalsize = true;
    bool topLevel = false;
    bool windowCreated = false;
    bool windowActive = false;
    bool zoomed = false;
    bool maximalWidth = false;
    bool maximalHeight = false;
    bool inputWhileInactive = false;
    bool anyMouseActivates = false;
    bool parentedToOwner = false;
    bool fullRepaint = false;
    bool menuWindow = false;
    bool acceptsFiles = false;
    bool noMinimize = false;
    bool noFrame = false;
    bool exemptFromParentSwitch = false;
    bool overlaycontrol = false;
    bool kept = false;
    bool plastic = false;
    bool adaptsize = true;
    bool plasticadaptsize = false;
    bool movetoscreencenter = true;
    bool autosavestate = true;
    bool savewindowpos = true;
    bool enablesavestate = true;
    bool styleCurrent = false;
    bool savesubcontrolstate = true;
    bool childrenExtendMinimalSize = true;
    bool pressedLook = true;
    bool container = false;
    bool layoutMinimalSizes = true;
    bool documentationMode = false;
    bool link = false;
    bool styleRefreshed = false;
    bool childrenEnabled = true;
    bool keepMinimalSize = false;
    bool minimalSizeAsLayoutRatio = false;
    bool growToMinimalSize = true;
    bool rootKeepsSize = false;
    bool fitToMinimalSize = false;
    bool acceptsInput = true;
    bool noCaptureOnPress = false;
    bool timerRunning = false;
    bool savewindowsize = true;
    bool defaultButton = false;
    bool textShadow = false;
    bool ownInversion = false;    // set while a part is drawn inverted
    bool invertedColors = false;  // written by the style's PrepareControl
    bool showValue = false;       // a tracker shows its value
    // Help and documentation: listed in the parent's help and the
    // documentation; stands for its parts there; the plug-in's editor
    // window; a caption panel made by the style; sub-controls described.
    bool listedInHelp = true;
    bool helpGroup = false;
    bool mainEditorWindow = false;
    bool captionPanel = false;
    bool describeSubControls = true;
  } flags;
};

// Restores the root's laidOut flag when the scope ends, also when an
// exception passes; the flag is cleared meanwhile so that nothing is laid
// out or painted half-changed.
class MLayoutSuspendGuard {
 public:
  explicit MLayoutSuspendGuard(MControlBase& control) noexcept
      : control_(control), laidOut_(control.root->flags.laidOut) {
    control.root->flags.laidOut = false;
  }
  ~MLayoutSuspendGuard() { control_.root->flags.laidOut = laidOut_; }
  MLayoutSuspendGuard(const MLayoutSuspendGuard&) = delete;
  MLayoutSuspendGuard& operator=(const MLayoutSuspendGuard&) = delete;

 private:
  MControlBase& control_;
  bool laidOut_;
};
