#pragma once
// The GUI context: the one object through which every window, control,
// style and timer of the editor reaches the desktop. A process-wide
// singleton (per library), created the first time an editor is needed. It
// owns the window system, the default style and the force-execute thread,
// lists every top-level window, and while it lives it is the framework's
// GUI wake-up, default style and clipboard (the seams of the lower
// libraries).
//
// Threads: created, used and destroyed on the GUI thread, except where an
// operation says otherwise.

#include "foundation/MList.h"
#include "foundation/MObject.h"
#include "foundation/threads/MGuiWakeup.h"
#include "foundation/threads/MLock.h"
#include "foundation/threads/MThread.h"

#include <atomic>
#include <cstdint>
#include <memory>

class MControlBase;
class MModule;
class MNativeClipboard;
class MStyle;
class MWindowSystem;
class MWindows;

// A service of a higher library that lives as long as the GUI context
// (the plug-in framework's window services): installed when a context is
// made, removed when it goes, after its threads have stopped. Remove is
// called for every registered service, also one whose Install did not run.
class MWindowsService {
 public:
  virtual void Install(MWindows& context) = 0;
  virtual void Remove() noexcept = 0;

 protected:
  ~MWindowsService() = default;
};

class MWindows : public MObject {
 public:
  static constexpr int32_t kMaxServices = 8;

  // Asks the window system to have queued events delivered on the GUI
  // thread, at most once per pass of 10 ms however many requests came.
  class MForceExecuteEventsThread : public MThread {
   public:
    static constexpr int32_t kPeriodMs = 10;

    MForceExecuteEventsThread() = default;
    ~MForceExecuteEventsThread() override;

    MWindows* owner = nullptr;
    std::atomic<bool> requested{false};

   protected:
    int32_t Thread() override;
  };

  // When there is no context yet: makes one with the arguments (a null
  // window system: the X11 one; a null style: a textured style with the
  // fallback definition) and, when the module is an MWindowsModule,
  // marks it as the context's owner. Otherwise nothing. A failure leaves no
  // context and passes the MException on.
  static void CreateInstance(MModule* module, MStyle* style, MWindowSystem* windowSystem);
  // Null while there is none.
  static MWindows* GetInstance() noexcept;
  // A library of the same framework takes the loading library's context.
  static void SetInstance(MWindows* context) noexcept;
  // At load time, before any context exists; false when the table is full.
  static bool RegisterService(MWindowsService* service) noexcept;

  // Takes ownership of the style and the window system, also when it throws;
  // without a style it makes a textured one. The style's LoadDefinition runs
  // with the context, and its failure ends the construction.
  MWindows(MModule* module, MStyle* style, MWindowSystem* windowSystem);
  // Stops the threads, removes the seams, deletes the style and then the
  // window system.
  ~MWindows() override;
  MWindows(const MWindows&) = delete;
  MWindows& operator=(const MWindows&) = delete;

  // Any thread, the audio thread included: never blocks.
  void SetUpdateRequested() noexcept { forceExecuteThread_.requested.store(true, std::memory_order_release); }
  bool IsUpdateRequested() const noexcept { return forceExecuteThread_.requested.load(std::memory_order_acquire); }

  // Updates the cursor of the control whose window has the focus.
  void RefreshCursor();

  MModule* GetModule() const noexcept { return module_; }
  MStyle* GetStyle() const noexcept { return style_; }
  MWindowSystem* GetWindowSystem() const noexcept { return windowSystem_; }
  // The lock around the controls' dirty rectangles; any thread.
  MSynchronizer* GetRenderLock() noexcept { return &renderLock_; }

  // The standard cursor that overrides every control's (-1: none). Any
  // thread.
  int32_t GetForcedCursor() const noexcept { return forcedCursor_.load(std::memory_order_acquire); }
  void SetForcedCursor(int32_t cursor) noexcept { forcedCursor_.store(cursor, std::memory_order_release); }

  // Top-level windows in creation order; the controls that become windows
  // add and remove themselves. GetFirstWindow: any thread.
  void AddWindow(MControlBase* window);
  void RemoveWindow(MControlBase* window);
  MControlBase* GetFirstWindow() const;
  int32_t GetWindowCount() const;
  // After a style was rebuilt: every window using it (null: the default
  // style, which also serves windows without a style of their own) detects
  // its minimal sizes anew and is laid out again, each under its own
  // exclusive lock, one at a time. GUI thread.
  void UpdateWindowsOfStyle(MStyle* style);
  // Counts the style rebuilds of the process (UpdateWindowsOfStyle): sizes
  // measured under an older count may no longer hold. Any thread.
  static uint32_t GetStyleGeneration() noexcept { return styleGeneration_.load(std::memory_order_acquire); }

  // The backend's time (ms) before which mouse buttons and the wheel are
  // ignored; 0 none. GUI thread.
  uint64_t mouseIgnoreDeadline = 0;

 private:
  class Wakeup final : public MGuiWakeup {
   public:
    explicit Wakeup(MWindows& owner) noexcept : owner_(owner) {}
    void RequestEventPump() noexcept override { owner_.SetUpdateRequested(); }

   private:
    MWindows& owner_;
  };

  void Release() noexcept;

  MModule* module_;
  MStyle* style_ = nullptr;
  MWindowSystem* windowSystem_ = nullptr;
  MList<MControlBase*> windows_;
  mutable MLock windowsLock_;
  MLock renderLock_;
  std::atomic<int32_t> forcedCursor_{-1};
  MForceExecuteEventsThread forceExecuteThread_;
  Wakeup wakeup_{*this};
  static inline std::atomic<uint32_t> styleGeneration_{0};
  std::unique_ptr<MNativeClipboard> clipboard_;
  bool seamsInstalled_ = false;
};

// Forces the wait cursor for its scope.
class MWaitCursor {
 public:
  MWaitCursor();
  ~MWaitCursor();
  MWaitCursor(const MWaitCursor&) = delete;
  MWaitCursor& operator=(const MWaitCursor&) = delete;
};

// The context's window system's modifier state (0 without a context).
uint8_t& GetMouseKeyFlags(uint8_t& flags);
