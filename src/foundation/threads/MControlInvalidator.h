#pragma once
// Repaints requested off the GUI thread. Any thread (audio processing above
// all) declares an invalidator dirty; the control invalidator thread looks
// at every invalidator every 50 ms and, for each dirty one, posts a call to
// the GUI thread, which takes the dirty rectangle and hands it to the
// control's repaint request. The thread never calls the window system; the
// GUI thread never waits for the thread.

#include "foundation/MList.h"
#include "foundation/threads/MEvent.h"
#include "foundation/threads/MLock.h"
#include "foundation/threads/MThread.h"

#include <cstdint>

class MControlInvalidator : public MEventTarget {
 public:
  // A rectangle in the control's coordinates with inclusive right and
  // bottom edges.
  struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = -1;
    int32_t bottom = -1;
    bool IsEmpty() const noexcept { return right < left || bottom < top; }
  };

  // What an invalidator needs of its control; the controls provide it.
  class Control {
   public:
    struct Size {
      int32_t width = 0;
      int32_t height = 0;
    };
    // Any thread: plain reads, without blocking.
    virtual Size GetInvalidatorSize() const noexcept = 0;
    virtual bool IsInvalidatorZoomed() const noexcept = 0;
    virtual Size GetInvalidatorZoomedSize() const noexcept = 0;
    // GUI thread: asks for a repaint of that part of the control.
    virtual void InvalidateDirtyRect(const Rect& rect) = 0;

   protected:
    ~Control() = default;
  };

  // Registers with the global invalidator thread. A null control makes an
  // invalidator that does nothing.
  explicit MControlInvalidator(Control* control);
  ~MControlInvalidator() override;

  // Any thread: the whole control is dirty. Nothing while no window system
  // exists (no GUI wake-up installed) or without a control. The size is the
  // zoomed one when the control is zoomed, each side that is not 0.
  void InvalidateAll();

  // The invalidator thread's look: a dirty invalidator posts OnInvalidate_
  // and asks the GUI thread to pump. The rectangle stays dirty until the GUI
  // thread takes it, so a slow GUI thread gets one call per pass and the
  // later ones find nothing to do.
  void Process();

  Rect GetDirty() const;
  bool HasControl() const noexcept { return control_ != nullptr; }

 private:
  void OnInvalidateHandler(MOnNotifyParams& params);

  Control* control_;
  MEvent<MOnNotifyParams, MHandlerNoAdditionals> OnInvalidate_;
  Rect dirty_;
  mutable MLock lock_;  // guards dirty_
};

// The thread that looks at every invalidator every 50 ms. The window system
// starts it (Start, then SetPriority Idle) and stops it (RequestStop, then
// WaitForEnd); invalidators may live while it is not running, and then they
// only record their rectangles.
class MControlInvalidatorThread : public MThread {
 public:
  static constexpr int32_t kPeriodMs = 50;

  MControlInvalidatorThread();
  ~MControlInvalidatorThread() override;

  void Add(MControlInvalidator* invalidator);
  // Throws "Index out of range." for an invalidator that is not listed.
  void Remove(MControlInvalidator* invalidator);
  int32_t GetCount() const;

 protected:
  int32_t Thread() override;

 private:
  mutable MLock listLock_;
  MList<MControlInvalidator*> invalidators_;  // in order of construction
};

// The global invalidator thread; it has a system thread only while the
// window system runs it.
MControlInvalidatorThread& GetControlInvalidatorThread() noexcept;
