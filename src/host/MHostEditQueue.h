#pragma once
// The edits the editor sends the host, whichever the format: a gesture's
// begin, its values and its end, by parameter index. A format adapter
// supplies the sink that turns one edit into its host call (an opcode, a
// component handler call); the thread rules, the gesture books and the
// echo guard are decided here, once:
// - on the thread that made the queue (the host's GUI thread) and on the
//   audio thread inside a block an edit is sent at once;
// - on any other thread (a host that runs the editor on an event loop of
//   its own, where it may not take edits) it is queued, in order, for the
//   start of the next block (OtherThreads::kQueue), or sent at once there
//   (kSendAtOnce). Queued edits are dropped while the host processes
//   nothing (suspended, or no block for processingTimeout), and room is
//   kept for the end of every gesture begun in the queue; an end without
//   its begun gesture, a second begin, or a begin beyond maxQueuedGestures
//   is dropped;
// - with trackGestures, the gestures sent at once are kept in the
//   open-gesture set, held by one thread while any is open: a begin of
//   another thread, or beyond maxOpenGestures, and an end of no gesture
//   open on its thread are dropped, and a value outside a gesture open on
//   its thread goes as a gesture of its own (begin, value, end);
// - every send runs inside a SendScope: a host that writes the value back
//   from inside the call finds IsSendingOnThisThread (or, answering from
//   another thread, IsSending) true and the adapter ignores the echo;
// - a change made without a held button (a menu pick, a typed value) is a
//   gesture that stays open until the host has processed a block begun
//   after its value (Change, then EndProcessedChanges on the editor's
//   timer): a host records touch automation only while a gesture is open,
//   and one that begins and ends in a single call has no length. A later
//   value of the same parameter extends it, a Begin (a drag) takes it
//   over, and it ends anyway once the host has processed nothing for
//   processingTimeout, or is suspended.
//
// Threads: Begin, Value and End on any thread; Change and
// EndProcessedChanges on the editor's thread (the thread of the changes
// open, one at a time); Block, SendQueued and HasQueued on the audio
// thread; Suspend and Resume on the host thread; InsideBlock and the echo
// queries on any thread.

#include "foundation/threads/MEventRing.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// One edit. The index is the adapter's parameter numbering.
struct MHostEdit {
  enum class Kind : uint8_t { kBegin, kValue, kEnd };
  Kind kind = Kind::kValue;
  int32_t index = 0;
  double value = 0.0;  // kValue only: as the plug-in sent it
};

// The format adapter's half: one edit to its host.
class MHostEditSink {
 public:
  // On the thread the queue sends from (see above), inside a SendScope.
  virtual void SendEdit(const MHostEdit& edit) = 0;

 protected:
  ~MHostEditSink() = default;
};

class MHostEditQueue {
 public:
  enum class OtherThreads { kQueue, kSendAtOnce };
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  struct Options {
    OtherThreads otherThreads = OtherThreads::kQueue;
    bool trackGestures = false;
    // Edits that may wait for the next block, and gestures the queue keeps
    // open at once; both taken at construction.
    uint32_t queueCapacity = 4096;
    int32_t maxQueuedGestures = 32;
    int32_t maxOpenGestures = 16;
    // Changes waiting for a block before their gestures end; one beyond
    // them begins and ends at once.
    int32_t maxPendingChanges = 16;
    // Without a block for this long the host is taken not to process.
    std::chrono::milliseconds processingTimeout{1000};
    // Empty: the steady clock. Read on the queueing threads only.
    Clock clock;
  };

  // The creating thread's edits are sent at once. The sink outlives the
  // queue.
  MHostEditQueue(MHostEditSink& sink, Options options);
  MHostEditQueue(const MHostEditQueue&) = delete;
  MHostEditQueue& operator=(const MHostEditQueue&) = delete;

  // Any thread: one edit, sent, queued or dropped as above.
  void Begin(int32_t index);
  void Value(int32_t index, double value);
  void End(int32_t index);

  // The editor's thread: a value set without a held button, in a gesture
  // of its own that EndProcessedChanges ends.
  void Change(int32_t index, double value);
  // The editor's thread (its timer): ends the changes' gestures of which a
  // block begun after the value has been processed, those of no block for
  // processingTimeout and, while suspended, all; with `all`, every one
  // (the editor closes).
  void EndProcessedChanges(bool all = false);
  // The editor's thread: changes whose gestures are open.
  int32_t GetPendingChangeCount() const noexcept { return changeCount_; }

  // Audio thread, for the life of one block: the thread's edits are sent at
  // once; the block counts as the host processing (a suspension ends).
  class Block {
   public:
    explicit Block(MHostEditQueue& queue) noexcept : queue_(queue), previous_(tInsideBlock) {
      tInsideBlock = &queue;
      queue.blocksBegun_.fetch_add(1, std::memory_order_release);
      if (queue.suspended_.load(std::memory_order_relaxed)) [[unlikely]]
        queue.suspended_.store(false, std::memory_order_relaxed);
    }
    ~Block() {
      tInsideBlock = previous_;
      queue_.blocksEnded_.fetch_add(1, std::memory_order_release);
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

   private:
    MHostEditQueue& queue_;
    const MHostEditQueue* previous_;
  };
  // Any thread: whether it is inside a Block of this queue.
  bool InsideBlock() const noexcept { return tInsideBlock == this; }
  // Audio thread: whether edits wait (mostly none do); and sending them,
  // in their order, without a lock or an allocation.
  bool HasQueued() const noexcept {
    return queued_.load(std::memory_order_acquire) != sent_.load(std::memory_order_relaxed);
  }
  void SendQueued();

  // Host thread: the host stops and starts processing.
  void Suspend() noexcept { suspended_.store(true, std::memory_order_release); }
  void Resume() noexcept { suspended_.store(false, std::memory_order_release); }

  // The echo guard: open while a send is inside the host.
  class SendScope {
   public:
    explicit SendScope(MHostEditQueue& queue) noexcept : queue_(queue), previous_(tSending) {
      tSending = &queue;
      queue.sending_.fetch_add(1, std::memory_order_acq_rel);
    }
    ~SendScope() {
      queue_.sending_.fetch_sub(1, std::memory_order_acq_rel);
      tSending = previous_;
    }
    SendScope(const SendScope&) = delete;
    SendScope& operator=(const SendScope&) = delete;

   private:
    MHostEditQueue& queue_;
    const MHostEditQueue* previous_;
  };
  bool IsSendingOnThisThread() const noexcept { return tSending == this; }
  bool IsSending() const noexcept { return sending_.load(std::memory_order_acquire) != 0; }

  // Any thread: gestures in the open-gesture set.
  int32_t GetOpenGestureCount() const noexcept { return openCount_.load(std::memory_order_acquire); }

 private:
  static inline thread_local const MHostEditQueue* tInsideBlock = nullptr;
  static inline thread_local const MHostEditQueue* tSending = nullptr;

  void Submit(const MHostEdit& edit);
  void Send(const MHostEdit& edit);
  // The open-gesture set's rules for an edit sent at once.
  void SendTracked(const MHostEdit& edit);
  bool InOpenGesture(int32_t index) const noexcept;
  void Queue(const MHostEdit& edit);
  // Under queueLock_.
  bool HostProcessesNothing();
  // A change's gesture, from its last value: the blocks begun then.
  struct PendingChange {
    int32_t index;
    uint64_t blocksBegun;
    std::chrono::steady_clock::time_point at;
  };
  std::chrono::steady_clock::time_point Now() const;
  // The pending change of the parameter on this thread, if any.
  PendingChange* FindChange(int32_t index) noexcept;
  void ForgetChange(PendingChange* change) noexcept;

  MHostEditSink& sink_;
  const Options options_;
  const std::thread::id creatingThread_ = std::this_thread::get_id();

  // Queued edits: any thread pushes (one at a time, under queueLock_,
  // which the audio thread never takes); the audio thread empties the ring
  // into taken_ and counts what it sent.
  std::unique_ptr<MEventRing<MHostEdit>> queue_;
  std::unique_ptr<MHostEdit[]> taken_;
  std::atomic<uint64_t> queued_{0};
  std::atomic<uint64_t> sent_{0};
  std::atomic<uint64_t> blocksBegun_{0};
  std::atomic<uint64_t> blocksEnded_{0};
  std::atomic<bool> suspended_{false};
  std::mutex queueLock_;
  // Under queueLock_: the block count last seen and when it changed, and
  // the queued gestures that wait for their end.
  uint64_t blocksSeen_ = 0;
  std::chrono::steady_clock::time_point blocksSeenAt_;
  std::unique_ptr<int32_t[]> queuedGestures_;
  int32_t queuedGestureCount_ = 0;

  // The open-gesture set, touched only by the thread that holds it (kept
  // while any gesture is open).
  std::unique_ptr<int32_t[]> openGestures_;
  std::atomic<int32_t> openCount_{0};
  std::atomic<std::thread::id> openThread_{};

  std::atomic<int32_t> sending_{0};

  // The changes' open gestures, touched only by the thread that made them
  // (kept while any is open).
  std::unique_ptr<PendingChange[]> changes_;
  int32_t changeCount_ = 0;
  std::atomic<std::thread::id> changeThread_{};
};
