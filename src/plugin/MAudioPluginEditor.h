#pragma once
// The plug-in's editor: one control of the window system, made a window of
// its own and placed into the window that the host offers. Until the
// control layer exists this is the part of it that the plug-in relies on:
// its size, its collapsed size, the 50 ms timer and the size hook.
//
// Threads: GUI thread only.

#include "foundation/MObject.h"
#include "foundation/MString.h"
#include "foundation/MVector2DT.h"
#include "plugin/MAudioPlugin.h"

class MAudioPlugin::MEditor : public MObject {
 public:
  static constexpr int32_t kTimerPeriodMs = 50;

  // parent: null for the editor itself; id: the control id (the module's
  // name).
  MEditor(MEditor* parent, const MString& id, MAudioPlugin* plugin);
  // Stops the timer it asked for.
  ~MEditor() override;
  MEditor(const MEditor&) = delete;
  MEditor& operator=(const MEditor&) = delete;

  // Style update: asks the window system, when there is one, for the
  // editor's 50 ms timer.
  virtual void UpdateStyle();
  // The size hook: passes the size to the host adapter of the plug-in.
  virtual bool ExternalHook(const MVector2DT<int32_t>& size);
  // A timer tick: while the editor is open, the plug-in's ProcessUpdate.
  virtual void OnTimer();
  // Applies a changed state (the control layer re-lays out and repaints).
  virtual void Update();

  MAudioPlugin* GetPlugin() const noexcept { return plugin_; }
  const MString& GetId() const noexcept { return id_; }
  MVector2DT<int32_t> GetSize() const noexcept { return size_; }
  void SetSize(const MVector2DT<int32_t>& size) noexcept { size_ = size; }
  bool IsCollapsed() const noexcept { return collapsed_; }
  MVector2DT<int32_t> GetCollapsedSize() const noexcept { return collapsedSize_; }
  void SetCollapsed(bool collapsed, const MVector2DT<int32_t>& collapsedSize) noexcept {
    collapsed_ = collapsed;
    collapsedSize_ = collapsedSize;
  }
  bool IsMainWindow() const noexcept { return mainWindow_; }
  bool OwnsTimer() const noexcept { return timerOwned_; }

 private:
  MAudioPlugin* plugin_;
  MString id_;
  MVector2DT<int32_t> size_;
  MVector2DT<int32_t> collapsedSize_;
  bool collapsed_ = false;
  bool mainWindow_ = true;  // the documentation starts its main section here
  bool timerOwned_ = false;
};
