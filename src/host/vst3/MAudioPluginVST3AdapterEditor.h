#pragma once

#include "host/vst3/MAudioPluginVST3Adapter.h"

#include <atomic>

// The plug-in's editor in a host's window. It draws nothing: the plug-in
// makes its editor window, which the view places into the host's X11
// window, sizes and hands the host's keys. The host's run loop pumps the
// window system: attached registers the X connection, the window system's
// wake-up and a 10 ms timer with it, removed unregisters them. The view
// keeps a reference to its adapter; the host's last release deletes it.
//
// Threads: the host's GUI thread, but addRef and release (any thread).
class MAudioPluginVST3Adapter::MEditor final : public vellisant::platform::vst3::IPlugView {
 public:
  using tresult = vellisant::platform::vst3::tresult;
  using ViewRect = vellisant::platform::vst3::ViewRect;
  static constexpr vellisant::platform::vst3::TimerInterval kPumpPeriodMs = 10;

  // The reference count starts at 1, the caller's.
  explicit MEditor(MAudioPluginVST3Adapter& adapter) noexcept;
  MEditor(const MEditor&) = delete;
  MEditor& operator=(const MEditor&) = delete;

  tresult queryInterface(const TUID iid, void** obj) override;
  uint32 addRef() override;
  uint32 release() override;
  // Only "X11EmbedWindowID".
  tresult isPlatformTypeSupported(FIDString type) override;
  // parent: the host's X11 window. Refused for any other type, without a
  // plug frame that gives a run loop, and without a prepared editor.
  tresult attached(void* parent, FIDString type) override;
  tresult removed() override;
  tresult onWheel(float distance) override;
  tresult onKeyDown(vellisant::platform::vst3::char16 key, int16 keyCode, int16 modifiers) override;
  tresult onKeyUp(vellisant::platform::vst3::char16 key, int16 keyCode, int16 modifiers) override;
  // Makes and prepares the editor when it is not prepared.
  tresult getSize(ViewRect* size) override;
  tresult onSize(ViewRect* newSize) override;
  tresult onFocus(TBool state) override;
  tresult setFrame(vellisant::platform::vst3::IPlugFrame* frame) override;
  tresult canResize() override;
  // Widens the rectangle to the editor's minimal size from its left and
  // top edges; never narrows it.
  tresult checkSizeConstraint(ViewRect* rect) override;

  uint32 GetReferenceCount() const noexcept { return references_.load(std::memory_order_acquire); }

 private:
  // What the host's run loop calls; its references are the view's.
  class RunLoopClient final : public vellisant::platform::vst3::IEventHandler,
                              public vellisant::platform::vst3::ITimerHandler {
   public:
    explicit RunLoopClient(MEditor& view) noexcept : view_(view) {}
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return view_.addRef(); }
    uint32 release() override { return view_.release(); }
    void onFDIsSet(vellisant::platform::vst3::FileDescriptor fd) override;
    void onTimer() override;

   private:
    MEditor& view_;
  };

  // Deleted only by the last release.
  ~MEditor();
  void RegisterWithRunLoop(vellisant::platform::vst3::IRunLoop* loop);
  void UnregisterFromRunLoop();

  MAudioPluginVST3Adapter* adapter_;  // referenced
  std::atomic<uint32> references_{1};
  RunLoopClient client_{*this};
  vellisant::platform::vst3::IRunLoop* runLoop_ = nullptr;  // referenced while registered
};
