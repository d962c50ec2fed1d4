#pragma once
// The plug-in's editor: one control of the window system, made a window of
// its own, kept out of the desktop's sight, and placed into the window that
// the host offers. Beyond the control it keeps the editor's 50 ms timer,
// which lets the plug-in turn its queued updates into refreshes while the
// editor is open, hands the sizes it takes on to the host and serves the
// host adapters as the window they place into the host's window.
//
// Threads: GUI thread only.

#include "controls/core/MControl.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginEditorView.h"
#include "plugin/MPluginEditorWindow.h"

#include <atomic>

class MAudioPluginEditor : public MControl, public MPluginEditorView, public MPluginEditorWindow {
 public:
  static constexpr int32_t kTimerPeriodMs = 50;

  // Told the size an editor first opened at, which the product's next
  // editors of its layout are answered with. The editor half above installs
  // it; null: nobody remembers.
  using OpenedSizeHook = void (*)(MAudioPlugin& plugin, const MVector2DT<int32_t>& size);
  static std::atomic<OpenedSizeHook> openedSizeHook;

  // While one lives, the size hook leaves the host alone: the plug-in sizes
  // its editor itself (making, fitting or rebuilding it, or a size the host
  // has already taken). The outermost hold that reports passes a changed
  // size on to the host once at its end, when the editor sits in the
  // host's window.
  class SizeHold {
   public:
    SizeHold(MAudioPluginEditor& editor, bool report) noexcept;
    // The size the host knows of when it is not the editor's current one.
    SizeHold(MAudioPluginEditor& editor, bool report, Point hostSize) noexcept;
    ~SizeHold();
    SizeHold(const SizeHold&) = delete;
    SizeHold& operator=(const SizeHold&) = delete;

   private:
    MAudioPluginEditor& editor_;
    bool report_;
    bool outermost_;
    Point start_;
  };

  // parent: null for the editor itself; id: the control id (the module's
  // name).
  MAudioPluginEditor(MControl* parent, const MString& id, MAudioPlugin* plugin);
  ~MAudioPluginEditor() override;

  // The control's style refresh, then, once the window is shown, the
  // editor's timer, asked for under the window's lock.
  void UpdateStyle() override;
  // Passes the new size to the host adapter of the plug-in.
  void ExternalHook(Point oldSize, Point newSize) override;
  // The parameter panels' waiting host reports, then, while the editor is
  // open, the plug-in's ProcessUpdate.
  void OnTimer() override;
  void Update() override;

  MVector2DT<int32_t> GetEditorSize() override { return size; }
  bool IsEditorCollapsed() override { return flags.collapsed; }
  MVector2DT<int32_t> GetEditorCollapsedSize() override { return collapsedSize; }
  void ApplyHostSize(const MVector2DT<int32_t>& newSize) override;
  MPluginEditorWindow* GetWindow() override { return this; }

  // --- MPluginEditorWindow ---------------------------------------------------
  MSynchronizationObject* GetEditorWindowLock() override { return GetWindowLock(); }
  MVector2DT<int32_t> MeasureEditorForHost() override;
  void AttachEditorToHost(uint64_t hostWindow) override { AttachToParentWindow(hostWindow); }
  // The host hears of the size the layout ends with, once.
  void OpenEditorWindow() override;
  // Also stops the editor's timer until it opens again.
  void CloseEditorWindow() override;
  MVector2DT<int32_t> DetectEditorMinimalSize() override;
  void RepaintEditor() override { Invalidate(); }
  MVector2DT<int32_t> GetEditorCursorPosition() override;
  bool SendEditorKey(const KeyEvent& event) override;

  MAudioPlugin* GetPlugin() const noexcept { return plugin_; }

 private:
  MAudioPlugin* plugin_;  // not owned
  int32_t sizeHolds_ = 0;
  bool openedBefore_ = false;
};

// The plug-in's editor as the control it is; null while there is none.
MAudioPluginEditor* GetPluginEditor(const MAudioPlugin& plugin) noexcept;
