#pragma once
// The base of every control and window of the editor: the control record on
// MControlBase with its events, the lock discipline of the root's window
// lock, the tree services (enabling, effective state, deleting children,
// the traversal ring), the notifications, the XML properties, the setters
// with their update rule, visibility, collapsing, captions, styles and the
// destructor.
//
// Locks: operations that change a control take its root's window lock (an
// MERWLock) exclusively, readers take it shared; before the root becomes a
// window it has no lock and nothing is locked. Only the GUI thread takes the
// lock exclusively; the control invalidator and the automation readers take
// it shared. Posting uses the global event lock and may happen under the
// window lock.
//
// Threads: GUI thread unless an operation says otherwise.

#include "foundation/MEnumNameHash.h"
#include "foundation/MList.h"
#include "foundation/MString.h"
#include "foundation/threads/MControlInvalidator.h"
#include "foundation/threads/MEvent.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/base/MControlBase.h"
#include "graphics/base/MInputEvent.h"
#include "values/MColor.h"
#include "values/MContentRef.h"

#include <atomic>
#include <cstdint>
#include <span>

class MBitmap;
class MCursor;
class MDrawer;
class MStyle;
class MXMLItem;

// A control's layout placement and a content's alignment ("layoutplacement",
// "alignment"). An empty text gives CenterCenter; an unknown name throws
// "Invalid MAlignment identifier to parse ({0}).".
// Low two bits horizontal (0 centre, 1 left, 2 right), next two vertical
// (0 centre, 1 top, 2 bottom); 3 and 7 are no alignment ("yyy", "xxx").
enum class MAlignment : uint8_t {
  CenterCenter,
  LeftCenter,
  RightCenter,
  Unused3,
  CenterTop,
  LeftTop,
  RightTop,
  Unused7,
  CenterBottom,
  LeftBottom,
  RightBottom,
};

template <>
struct MEnumDeclaration<MAlignment> {
  static const MEnumNameHash& Names() noexcept;
};

// The record of a children-enabled switch event (the sync panel's switch).
struct MOnEnableChildrenParams {
  MEventProcessor* processor = nullptr;
  MObject* source = nullptr;
  bool enabled = false;
};

// What the core reads of a caption-button description held in ownedObjects.
class MCaptionButtonInfo {
 public:
  virtual bool IsCaptionButtonVisible() const = 0;
  virtual MString GetHelp() const = 0;
  // A switchable button keeps its on/off state in the control state under
  // its name; others have none.
  virtual bool IsSwitchable() const { return false; }
  virtual MString GetCaptionButtonName() const { return MString(); }
  virtual bool IsSwitchedOn() const { return false; }
  virtual void SetSwitchedOn(bool) {}

 protected:
  ~MCaptionButtonInfo() = default;
};

class MControl : public MControlBase, public MControlInvalidator::Control {
 public:
  using ClickEvent = MEvent<MOnClickParams, MHandlerNoAdditionals>;
  using NotifyEvent = MEvent<MOnNotifyParams, MHandlerNoAdditionals>;
  using NotifyCallback = MCallback<MOnNotifyParams, MHandlerNoAdditionals>;

  // Modal result of a window closed by its caption's Close button.
  static constexpr uint32_t kResultCancel = 2;
  // Caption-button flag of the help button.
  static constexpr uint32_t kHelpButton = 8;

  // Any thread: the process-wide switches copied into every new control.
  static std::atomic<bool> documentationMode;
  static std::atomic<bool> closeWhenDeactivatedDefault;
  // The registry of element names of control descriptions (MXmlLoader.h).
  class MXmlLoader;

  // Appends the control to the parent's children (none: a top-level
  // control); an empty id takes the next number of the process-wide counter.
  MControl(MControl* parent, const MString& id);

  // --- the 40 virtual operations, in their order ---------------------------------
  // 0: unlinks the control from its window, layout and parent and deletes its
  // layouts, caption buttons and children.
  ~MControl() override;
  // 1: the 38 properties, then the child elements to the loader. Throws
  // "Invalid MAlignment identifier to parse ({0})." for an unknown
  // "layoutplacement"; what came before stays applied.
  virtual void LoadFromXML(MXMLItem& item);
  // 2, 3: the natural size of what the control shows (0 x 0 here).
  virtual void GetContentSize(int32_t& width, int32_t& height);
  virtual void GetSize(int32_t& width, int32_t& height);
  // 4: bit 1 horizontal, bit 2 vertical; for a window, whether it may grow.
  uint8_t GetPlasticDirections() override;
  // 5: the sizes the control needs now (layouts' current needs, the
  // client control's current size); grows the size to them, stores them as
  // the minimal size and answers them. 6 throws "Service "compute plastic
  // control size" is not implemented." here.
  Point GetSizeLimits() override;
  int32_t ComputePlasticSize(int32_t axis, int32_t length) override;
  // 7: empty; a control may move the edges of its inner and client
  // rectangles (control coordinates) after the style computed them.
  virtual void AdjustContentSize(MRect& inner, MRect& client);
  // 8: the help flag, the style's data, the client arrangement and the
  // visible rectangle (control coordinates; empty when fully clipped).
  virtual void UpdateStyle();
  // 9: empty; after a window was resized for a collapse change.
  virtual void ExternalHook(Point oldSize, Point newSize);
  // 10: the style colour of an index in the current draw state.
  virtual MColor& GetColor(MColor& color, MStdColor index);
  // 11 to 13.
  uint8_t GetDrawState() override;
  void DrawBackground(MDrawer& drawer) override;
  void DrawContent(MDrawer& drawer) override;
  // 14: repaints the control.
  virtual void Refresh();
  // 15 to 17: help. CollectHelpItems adds the control's entries to the help
  // item: here only "info", the help text untranslated, when there is one.
  virtual void CollectHelpItems(MXMLItem& help);
  virtual bool HasHelpPage();
  // A control hands it to its root; the root opens the help window for
  // `control` through the dialog seam.
  virtual void ShowHelp(MControl* control);
  // 18: any thread: queues the change notification for the GUI thread;
  // nothing without handlers. 19: fires it at once.
  virtual void PostNotify();
  virtual void Notify();
  // 20 to 22: whether the event was used. PreHandleEvent: a root feeds a
  // move or release to its window drag; keys refresh the cursor.
  // HandleEvent: Tab and arrows move the focus, Escape cancels where
  // configured, a deactivated pop-up ends with 2.
  virtual bool PreHandleEvent(MControl* child, const MInputEvent& event);
  virtual bool HandleInput(const MInputEvent& event);
  virtual bool HandleEvent(const MInputEvent& event);
  // 23: whether the window may close: without ask-before-closing yes, else
  // the user's answer to the question.
  bool RequestClose() override;
  // The desktop's close of a modeless window: as the caption's Close button.
  void CloseFromDesktop() override;
  // 24: empty; after every change of the collapsed flag.
  virtual void OnCollapsedChanged();
  // 25 to 28: hover and cursor. Entering and leaving set the hovered flag
  // and hand the control event 11 or 12; leaving also clears the hover
  // chain below; ending the hover ends it below first.
  void OnMouseLeave() override;
  virtual void OnMouseEnter();
  void EndHover() override;
  // Control coordinates. A cursor object of the control's own goes into
  // `custom` (null on entry); without one the style's object for the
  // answer is shown. Here: a root's resize cursor of the border zone, link
  // for a link control, a passive control's parent's cursor, else arrow.
  virtual MStdCursor GetCursor(int32_t x, int32_t y, MCursor*& custom);
  // 29: fires the closed notification at once.
  virtual void NotifyClosed();
  // 30 to 35: windows. ShowModal opens the window over the owner (null:
  // none; KeepOwner(): the current one), runs the modal loop without the
  // window lock and answers the modal result; ShowModeless returns at once.
  virtual uint32_t ShowModal(MControl* owner);
  virtual void ShowModeless(MControl* owner);
  // Window coordinates; nothing for a maximized window.
  virtual void BeginResize(int32_t x, int32_t y, uint8_t zone);
  virtual void BeginMove(int32_t x, int32_t y);
  // The size raised to the minimal size, then the window re-laid out;
  // nothing when unchanged or collapsed.
  void Resize(int32_t width, int32_t height) override;
  // Control coordinates; bits 1 left, 2 right, 4 top, 8 bottom of a root's
  // border band, none where a child lies.
  virtual uint8_t& HitTestBorder(uint8_t& zone, int32_t x, int32_t y);
  // 36: handed to the parent; false without one.
  bool OnFilesDropped(const MStringList& files) override;
  // 37: when the window is laid out, repaints the control at once.
  void OnTimer() override;
  // 38, 39: saved state. SaveState writes the collapsed flag, the
  // switchable caption buttons, a root's placement and the children's
  // sub-items (dropped again when a child writes nothing that counts);
  // true when something that counts was written. LoadState restores them,
  // a root's placement only when it lies near the monitor's work area.
  virtual bool SaveState(MXMLItem& item);
  virtual void LoadState(MXMLItem& item);

  // --- the update rule ---------------------------------------------------------------
  // Nothing before the window's first layout; the root re-lays out its
  // window, any other visible control repaints and refreshes its style data.
  void Update() override;
  // Before the first layout it only stores the flag.
  void SetVisible(bool visible) override;

  // --- setters (each under the exclusive window lock) ---------------------------------
  void SetEnabled(bool enabled);
  void SetCollapsed(bool collapsed);
  void ToggleCollapsed();
  // A text that differs only in letter case, with the same type, counts as
  // unchanged.
  void SetCaption(const MString& text, MCaptionType type);
  void SetCaptionType(MCaptionType type);
  void SetShowHelp(uint32_t helpFlags);
  void SetHelp(const MString& text);
  void SetFont(MStdFont font);
  void SetControlType(MControlType type);
  // Button (6) or no background (1); no lock, no repaint.
  void SetButtonLook(bool button) noexcept;
  void SetClientControl(MControl* child);
  // The control owns it from now on.
  void AddOwnedObject(MObject* captionButton);
  void SetDefaultButton();
  // Turns a panel into a dialog body: a bottom row in front of its other
  // layouts with "buttonok" (modal value 1) and "buttoncancel" (2). Without
  // the flag both become default buttons.
  static void AddOKCancelButtons(MControl* control, bool flag);
  // Appends to the root's registered controls; a control registered twice
  // is listed twice.
  void AddToRootWindowList(MControl* control);
  // Deletes the control's caption buttons (null entries go too); its other
  // owned objects stay.
  void DeleteCaptionButtons();
  // Refresh, then Update, under the exclusive lock. The template is the
  // handler method for any event whose target is the control.
  void RefreshAndUpdate();
  template <class Params>
  void RefreshAndUpdate(Params&) {
    RefreshAndUpdate();
  }
  // Refresh as the handler of a notification (the target is the control to
  // refresh, not the sender).
  void RefreshThunk(MOnNotifyParams& params);
  // The root's style; null: the default style.
  void SetStyle(MStyle* style);
  void SetStyleFrom(MControl* other);
  // The next window layout detects the minimal sizes again.
  void InvalidateMinimalSize() override;
  // Joins the collapse ring of `other`: the controls of a ring share the
  // collapsed flag.
  void JoinCollapseRing(MControl& other) noexcept;

  // --- help and documentation ------------------------------------------------------------
  // The F1 walk: this control first, then its parent while the control just
  // asked uses its parent's help and is not a root, each asked once.
  void CollectHelpWithParents(MXMLItem& help);
  // The ids from the outermost ancestor down to the control joined by "_",
  // empty ids left out, each cut to its last maxCharacters (negative: no
  // limit); empty for no control. Names documentation pictures.
  static MString GetIDPath(const MControl* control, int32_t maxCharacters);

  // --- tree ----------------------------------------------------------------------------
  MControl* GetParent() const noexcept { return static_cast<MControl*>(parent); }
  MControl* GetRootControl() const noexcept { return static_cast<MControl*>(root); }
  MControl* GetChild(int32_t index) const { return static_cast<MControl*>(children.GetAt(index)); }
  // Shared lock.
  bool IsEffectivelyEnabled();
  // No lock: the control and its ancestors visible, and a positive current
  // size.
  bool IsEffectivelyVisible() const noexcept;
  // Deletes the children from index `from` on (keeping those flagged kept
  // when from > 0); true when the window's focused control went with them.
  bool DeleteChildren(uint32_t from);
  // The traversal ring of the control's tree in depth-first pre-order.
  void RebuildTraversalList();
  // Links c after p, then c's descendants depth first; answers the last
  // control linked.
  static MControlBase* LinkTraversalSubtree(MControlBase* c, MControlBase* p) noexcept;
  // Clears the help button's flag when nothing here has help to show.
  void UpdateHelpFlag();
  // Refreshes the style data of the control and its visible descendants
  // when the window is laid out.
  void UpdateStyleRecursive();
  // Detaches the style data before the style changes: the cached bitmap
  // and the caption buttons of every control that holds style data, parents
  // first; the descent stops at a control that holds none.
  void RefreshStyleRecursive();
  // Tells the control and its visible descendants that they are hidden.
  void NotifyHidden();

  // --- geometry and sizing -----------------------------------------------------------
  // innerRect and clientRect from the style, then the control's own
  // adjustment; contentRect becomes the client rectangle.
  void UpdateClientRect();
  // The client rectangle, the collapsed children's sizes, the layouts in
  // list order and the client control's place.
  void ArrangeClientArea();
  // Stores the size and tells whoever must follow: a root re-lays out and
  // resizes its system window, a layout-placed control its parent, any
  // other control repaints. Nothing when the size is unchanged.
  void SetSize(Point newSize);
  // The style's default size; no minimal size. No lock.
  void ResetSizeFromStyle();
  // Minimal sizes of the tree, children first, and sizes grown to them.
  void DetectMinimalSize();
  // Raises width and height to a plastic size that suits the root's
  // monitor; never lowers them.
  void FitPlasticSize(int32_t& width, int32_t& height);
  // The work area of the monitor that holds the centre of the control (a
  // root: its screen rectangle); null: the primary monitor's. Empty without
  // a window system. No lock.
  static MRect& GetMonitorWorkArea(MRect& area, const MControlBase* control);
  MRect& GetRootMonitorWorkArea(MRect& area);

  // --- painting -----------------------------------------------------------------------
  // Any thread. Adds the rectangle (control coordinates) to what the
  // renderer holds pending, under the render lock; true when the window
  // system must be told.
  bool InvalidateInRenderer(const MRect& rect);
  // Repaints the visible part of the control once its window is laid out.
  void Invalidate();
  // Any thread, no window lock: repaints the part of the control (control
  // coordinates, inclusive) that is visible; the rectangle is cut to it.
  void InvalidateRect(MRect& rect);
  // Paints what is pending in the window now.
  void UpdateWindowNow();

  // --- input ------------------------------------------------------------------------
  // The entry for events from outside the tree: DispatchEvent.
  bool SendEvent(const MInputEvent& event);
  // Routes the event (positions in window coordinates): mouse events to the
  // capture chain or the child under the pointer, keys along the focus
  // path, then the control's own turn; what nobody handled goes to the
  // keyboard shortcuts, the root control list and the F1 help. Whether the
  // event was handled. The router holds no lock while handlers run.
  bool DispatchEvent(const MInputEvent& event) override;
  // The core's state changes around the control's own handler: focus,
  // capture, pressed flags and repaints before; releases, repaints and the
  // click notifications (posted) after. PostProcessEvent answers `handled`.
  void PreProcessEvent(const MInputEvent& event);
  bool PostProcessEvent(const MInputEvent& event, bool handled);
  // Window coordinates: the first visible child hit (of two overlapping,
  // the earlier), or null; the innermost visible descendant hit, or this.
  MControl* GetChildAt(int32_t x, int32_t y);
  MControl* GetDeepestChildAt(int32_t x, int32_t y);
  // Window coordinates: the style's hit test of the control.
  bool HitTest(int32_t x, int32_t y) override;

  // --- hover and capture --------------------------------------------------------------
  // Window coordinates; the child under the point (null: looked up).
  void UpdateHover(int32_t x, int32_t y, MControl* child);
  void SetHoverChild(MControlBase* child);
  // The control takes the mouse: every ancestor's captureChild leads down
  // to it and the root captures the system's pointer.
  void CaptureMouse();
  // `parent`'s captureChild becomes `child`, and so on up to the root.
  static void SetCaptureChild(MControlBase& parent, MControlBase* child);
  // Clears the chain from the parent up and releases the system's pointer.
  void ReleaseMouse();
  static void ClearCaptureChain(MControlBase& control);
  // Whether the control itself (not one below it) holds the mouse.
  bool HasMouseCapture() const noexcept;

  // --- focus --------------------------------------------------------------------------
  // Whether the focused control is this control or inside it.
  bool HasFocus() const noexcept;
  // Tab stop, effectively enabled, accepting input and shown with a size;
  // while the window is not yet shown, shown is not asked.
  bool CanTakeFocus();
  // Along the traversal ring: the first control that can take the focus;
  // this control when the search comes round; null without a ring.
  MControl* FindNextFocusable();
  MControl* FindPreviousFocusable();
  // Gives the control the focus when it can take it: the old focused
  // control gets event 17, then this one event 16, whose dispatch result
  // is answered (false when refused).
  bool SetFocus();
  // Focus to the next (previous) control that can take it; when none can
  // and this one cannot either, nobody has the focus.
  void FocusNextControl();
  void FocusPreviousControl();
  // NotifyHidden under the exclusive lock.
  void NotifyHiddenRecursive();

  // --- cursor -------------------------------------------------------------------------
  // Control coordinates: shows the forced cursor, else the control's while
  // the root has the system focus, else the arrow.
  void UpdateCursor(int32_t x, int32_t y);
  // The cursor of the deepest control under the pointer, when the pointer
  // is over the window.
  void UpdateCursorFromMouse();
  // Saves the root window's image as a new picture in the user's pictures
  // folder; a failure is shown in an error window owned by the control.
  void SaveScreenshot();
  void UpdateCursor() override { UpdateCursorFromMouse(); }
  // Root-window coordinates of the pointer.
  Point& GetCursorPosition(Point& point);
  // The pointer relative to the control (control coordinates).
  Point& GetMousePosition(Point& point);
  // Moves the pointer to the point (control coordinates); refused (false) in
  // tablet mode.
  bool SetCursorPosition(Point point);
  // Screen coordinates of the control's top-left corner.
  Point GetScreenPosition();
  // Any thread: whether the plug-in runs in tablet mode (the plug-in layer
  // installs it; none: not).
  using TabletModeQuery = bool (*)() noexcept;
  static std::atomic<TabletModeQuery> tabletModeQuery;
  // Lays out the whole window: the state file once, collapsed size,
  // traversal ring, adapted sizes, minimal sizes once, shape, style data,
  // centring once, repaint and cursor.
  void UpdateWindowLayout();

  // --- windows ----------------------------------------------------------------------
  // The owner argument of ShowModal and ShowModeless that keeps the owner.
  static MControl* KeepOwner() noexcept { return reinterpret_cast<MControl*>(~uintptr_t(0)); }
  // Makes the control a top-level window with a hidden system window.
  void InitAsWindow(MControl* owner, const MString& title, bool applicationWindow, Point at, Point extent,
                    uint32_t option = 0);
  // The owner's root window owns this one (null: none).
  void SetOwner(MControl* newOwner);
  // Position (and with applySize the size) from the system window.
  void SyncFromSystemWindow(bool applySize);
  // Lays out, focuses, shows the window and reopens its open owned windows.
  void OpenWindow();
  // Ends a modal window with the result (the first result holds), or
  // closes a window that is not modal.
  void CloseWithResult(uint32_t result);
  // Cancels the owned windows, then this one with result 2.
  void Cancel();
  // Closes the owned windows for good, then hides this one, clears its open
  // flag and fires the closed notification.
  void Close() override;
  // Hides the window and its owned windows (which stay open for a reopen),
  // saving the state file where configured.
  void CloseWindow();
  // Whether the window may be moved by mouse now.
  bool CanDragWindow() const noexcept { return flags.draggable && !flags.attachedToHost && !coreFlags.moveBlocked; }
  // Control coordinates: the style's caption test.
  bool IsInCaption(int32_t x, int32_t y);
  // dragRect from resizeZone for the pointer (window coordinates).
  void ComputeResizeRect(int32_t x, int32_t y);
  // The pointer moved or was released during a move or resize; whether it
  // was one.
  bool TrackWindowDrag(int32_t x, int32_t y);
  bool EndWindowDrag(int32_t x, int32_t y);
  void DrawDragFrame();
  void EraseDragFrame();
  // Screen rectangle, inclusive.
  void SetWindowRect(const MRect& rect);
  void Maximize();
  // The root window's state as the window system reports it.
  bool IsMaximized();
  // Restores a maximized window, maximizes any other.
  void ToggleMaximize();
  void Minimize();
  // False for a window inside a host's window and for a window shown as an
  // owned window of one (checked up the owner chain).
  bool CanMinimize();
  // Every layout destroyed, under the exclusive window lock.
  void DeleteLayouts();
  // Under the exclusive window lock: the control's last layout moves to
  // position index (clamped into the list), the ones in between shift by
  // one. Layouts arrange in list order, so 0 makes the one added last
  // arrange first.
  static void MoveLastLayoutTo(MControl& control, int32_t index);
  // The innermost open modal window owned (depth first) by the window.
  static MControl* FindModalOwnedWindow(MControlBase& window);
  static MControl* FindInnermostModalWindow(MControlBase& window);
  MControlBase* GetTopModalWindow() override;
  // Activates the window, or the innermost modal window above it.
  void ActivateWindow() override;
  // Puts the window's top-left corner at the screen point, moved left and
  // up by what sticks out of the work area of the point's monitor; the left
  // and top edges win for a window larger than the work area.
  void MovePopupInsideWorkArea(Point screen);
  // Dispatches the event to the target; mouse positions move from the
  // source's window coordinates to the target's.
  static bool ForwardEvent(MControl& source, MControl& target, const MInputEvent& event);
  // Into the host's window (0: back to the desktop).
  void AttachToParentWindow(uint64_t host);
  bool IsWindowVisible();
  // Whether an owned window is shown as a window, visible and sized.
  bool HasOpenOwnedWindow();
  // The style prepares every shown control with a caption (its caption
  // buttons among what it makes), so that the minimal sizes count them.
  void PrepareCaptions();
  // Children first: every control with adaptsize recomputes its limits.
  void UpdateAdaptSizeLimits();
  // Parents first: layout-placed controls that take their size from the
  // style get the style's default size.
  void ApplyStyleDefaultSizes();
  // Centres the window on its owner's monitor (without one: its own).
  void CenterOnMonitor();
  // The control state file of the window: "<root id>.winstate" in the
  // module's own data folder; empty (no file) for an id that is not a
  // plain file name. Saving replaces the file whole; loading reads at most
  // 1 MiB and applies nothing of a file that does not parse. Errors are
  // swallowed: the window keeps its state.
  MString GetStateFilePath();
  void SaveStateFile();
  void LoadStateFile();

  // --- handlers ---------------------------------------------------------------------
  // The caption's Close button: RequestClose, then Cancel.
  void CloseByButton(MOnClickParams& params);
  void ToggleCollapsedHandler(MOnClickParams& params);
  // The sync panel's switch: the flag becomes childrenEnabled, the control
  // updates, and the record goes on to enableChildren's handlers.
  void OnEnableChildrenEvent(MOnEnableChildrenParams& params);

  // --- MControlInvalidator::Control -------------------------------------------------
  Size GetInvalidatorSize() const noexcept override;
  bool IsInvalidatorZoomed() const noexcept override;
  Size GetInvalidatorZoomedSize() const noexcept override;
  void InvalidateDirtyRect(const MControlInvalidator::Rect& rect) override;

  // --- record -------------------------------------------------------------------------
  MString help;                // STML
  MContentRef captionContent;  // cached by the caption drawing; released on every caption change
  MList<MControlBase*> rootControls;
  MControl* collapseNext = nullptr;  // the collapse ring; null: alone

  ClickEvent clicked;
  ClickEvent rightClicked;
  ClickEvent middleClicked;
  ClickEvent pressed;
  ClickEvent doubleClicked;
  ClickEvent rightDoubleClicked;
  ClickEvent middleDoubleClicked;
  NotifyEvent changed;
  NotifyCallback firstCallback;
  NotifyEvent closed;
  NotifyCallback secondCallback;
  MOnKeyboardShortcut keyboardShortcuts;
  MEvent<MOnEnableChildrenParams, MHandlerNoAdditionals> enableChildren;

  MBitmap* backgroundBitmap = nullptr;  // root only, not owned
  int32_t dragRect[4] = {0, 0, 0, 0};   // root only: x, y, width, height

  // Flags beyond those of the control base.
  struct CoreFlags {
    bool askBeforeClosing = false;
    bool closeWhenDeactivated = true;  // the process-wide default
    bool sizeFromStyle = true;
    bool moveBlocked = false;
    bool minimalSizeDetected = false;
    // Window state.
    bool window = false;
    bool dragging = false;
    bool stateLoaded = false;
    bool placementRestored = false;
    bool sizesAdapted = false;
    bool saveOnlyOnOK = false;
    bool frameShown = false;  // the drag frame is on the screen
    // The system window keeps its size until the layout under way ends
    // (UpdateWindowLayout), which gives it the last size only.
    bool windowSizeHeld = false;
  } coreFlags;

 protected:
  // Exclusive and shared holds of the root's window lock (none before the
  // root is a window).
  MSynchronizationObject* Lock() const noexcept { return root->windowLock; }
  // Sets "controlname" and "control" of a control kind and appends one
  // "controlitem" child per usage line, each text translated.
  static void AddKindHelp(MXMLItem& help, const char* name, const char* description,
                          std::span<const char* const> lines);

 private:
  bool DeleteChild(MControlBase* child);
  // The final stage of the routing for an event nobody handled below.
  bool FinishEvent(const MInputEvent& event, bool handled);
  // The control's own turn: pre-processing, handler, post-processing.
  bool OwnTurn(const MInputEvent& event);
  // Event 11 or 12 at the pointer, with the modifiers of now.
  void SendHoverEvent(uint32_t type);
  // Steps shared by DetectMinimalSize (minimal: the minimal sizes of what
  // the control holds) and GetSizeLimits (the current sizes): the outer
  // size the control needs.
  Point ComputeNeededSize(bool minimal);
  // Whether the window is laid out and the control is shown with a size.
  bool IsPaintable() const noexcept;
  void LeaveRings() noexcept;
  void ClearFocusPath() noexcept;
};

// A switchable caption button's state from the item: non-zero is on.
void LoadCaptionButtonState(MCaptionButtonInfo& button, MXMLItem& item);

// Restores the forced cursor a modal dialog saved (-1: none) and refreshes
// the cursor of the foreground window.
void RestoreCursorOverride(int32_t saved);

// Posts a key-down shortcut: the first entry that matches (button bits
// ignored) gets the record through the processor; false without a match.
bool PostIfMatching(MOnKeyboardShortcut& shortcuts, MEventProcessor* processor,
                    const MOnKeyboardShortcutParams& params);
// Whether an entry of kind 0 matches the key with the modifiers as they are,
// button bits included (the key-up test).
bool MatchesWithButtons(MOnKeyboardShortcut& shortcuts, uint32_t key, uint32_t modifiers);

// SetEnabled for each control in list order, each under its own lock.
void SetControlsEnabled(const MList<MControl*>& controls, bool enabled);
// Refresh for each control in list order.
void RefreshControlList(const MList<MControl*>& controls);
