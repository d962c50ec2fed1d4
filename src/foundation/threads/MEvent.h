#pragma once
// Events: lists of handlers (a target object and one of its member
// functions) that are fired at once on the calling thread, or posted: the
// call is queued with a copy of its parameter record and delivered later on
// the GUI thread by the event processor. Targets derive from MEventTarget,
// which remembers every event it is connected to, so that a dead target is
// disconnected everywhere and none of its handlers is called again.
// MCallback is a lighter handler list that is only fired and does not track
// its targets.
//
// Threads: any thread may add and remove handlers and post; that
// bookkeeping happens under the global lock, and handlers are never called
// with it held (by this code). Fire and delivery run on the thread that owns
// the event's objects (the GUI thread for controls); each handler entry is
// read under the global lock, so a list changed meanwhile is never read
// half-changed.
//
// Passes: a handler that removes handlers shortens the running pass (the
// removed ones are not called), one that adds handlers lengthens it, and a
// handler that removes itself, or destroys the event, never makes the pass
// skip or touch anything it should not.

#include "foundation/MException.h"
#include "foundation/MList.h"
#include "foundation/MObject.h"
#include "foundation/MString.h"
#include "foundation/threads/MEventProcessor.h"
#include "foundation/threads/MLock.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>

class MEventBase;
class MThread;
class MControl;
class MMenu;
class MMenuBar;
class MMenuItem;

// --- parameter records -------------------------------------------------------
// Every record begins with the processor through which the call came (null
// when fired directly), then, by convention, the object that raised it.
// Queued calls keep a copy of the record.

struct MOnNotifyParams {
  MEventProcessor* processor = nullptr;
  MObject* source = nullptr;
};

struct MOnThreadNotifyParams {
  MEventProcessor* processor = nullptr;
  MThread* thread = nullptr;  // the thread whose body ended
};

struct MOnClickParams {
  MEventProcessor* processor = nullptr;
  MControl* source = nullptr;
  int32_t x = 0;  // the position handed to the control's click operation
  int32_t y = 0;
};

// T: a pointer to the item object, an int32 index or a point.
template <class T>
struct MOnItemParams {
  MEventProcessor* processor = nullptr;
  MControl* source = nullptr;
  T item{};
};

// A menu bar's choice: a drop-down's entry (menu and item), or a pressed
// bar item without a drop-down (menu and item null, barItem the bar item).
struct MOnMenuParams {
  MEventProcessor* processor = nullptr;
  MMenuBar* source = nullptr;
  MMenu* menu = nullptr;
  MMenuItem* item = nullptr;
  MObject* barItem = nullptr;
};

struct MOnStringParams {
  MEventProcessor* processor = nullptr;
  MControl* source = nullptr;
  MString text;
};

struct MOnPluginParameterChangeParams {
  MEventProcessor* processor = nullptr;
  MObject* source = nullptr;
  uint64_t word1 = 0;  // filled by the plug-in framework's parameter panel
  uint64_t word2 = 0;
};

struct MOnKeyboardShortcutParams {
  MEventProcessor* processor = nullptr;
  MControl* source = nullptr;
  uint32_t keyCode = 0;
  uint32_t modifiers = 0;  // modifier bits as in the input events
  int32_t x = 0;
  int32_t y = 0;
  uint8_t kind = 0;
  uint32_t shortcutId = 0;  // written from the matching entry before each handler call
  uint64_t shortcutData = 0;
};

// --- handler entries ---------------------------------------------------------

class MEventTarget;

// Room for one member-function pointer of any class (two words).
struct MHandlerMethod {
  alignas(void*) unsigned char bytes[2 * sizeof(void*)] = {};
};

// Calls `method` of `target` with the record.
using MHandlerInvoke = void (*)(MEventTarget* target, const MHandlerMethod& method, void* params);

namespace event_detail {

template <class T, class C, class Arg>
void InvokeMember(MEventTarget* target, const MHandlerMethod& word, void* params) {
  using Method = void (C::*)(Arg);
  using Params = std::remove_cvref_t<Arg>;
  Method method;
  std::memcpy(static_cast<void*>(&method), word.bytes, sizeof method);
  (static_cast<T*>(target)->*method)(*static_cast<Params*>(params));
}

template <class H, class T, class C, class Arg>
void FillEntry(H& entry, T* target, void (C::*method)(Arg)) {
  static_assert(std::is_base_of_v<MEventTarget, T>, "handler targets derive from MEventTarget");
  static_assert(std::is_base_of_v<C, T>, "the method must belong to the target's class");
  static_assert(std::is_reference_v<Arg>, "handlers take the record by reference");
  static_assert(sizeof method <= sizeof(MHandlerMethod::bytes));
  entry.target = target;
  std::memcpy(entry.method.bytes, static_cast<const void*>(&method), sizeof method);
  entry.invoke = &InvokeMember<T, C, Arg>;
}

// The position of one running pass over a handler list. A removal before
// the position moves it back, so nobody is skipped; the death of the list
// ends the pass.
struct Pass {
  int32_t next = 0;
  bool ended = false;
  Pass* outer = nullptr;
};

// One thread's unlocked passes over a list, innermost first. The thread
// claims the slot for its outermost pass and frees it at the end; only it
// touches the passes meanwhile, so two threads firing at once (the audio
// thread and a host thread) neither wait nor disturb each other.
struct ThreadPasses {
  static_assert(std::atomic<std::thread::id>::is_always_lock_free);
  std::atomic<std::thread::id> thread{};  // none: free
  Pass* innermost = nullptr;
};

// Takes the global lock for a scope when asked to.
class MaybeGlobalLock {
 public:
  explicit MaybeGlobalLock(bool take) noexcept : lock_(take ? &GetGlobalLock() : nullptr) {
    if (lock_ != nullptr) lock_->Lock(MSynchronizer::kWaitForever);
  }
  ~MaybeGlobalLock() {
    if (lock_ != nullptr) lock_->Unlock();
  }
  MaybeGlobalLock(const MaybeGlobalLock&) = delete;
  MaybeGlobalLock& operator=(const MaybeGlobalLock&) = delete;

 private:
  MSynchronizer* lock_;
};

template <class H>
class HandlerList {
 public:
  HandlerList() noexcept = default;
  HandlerList(const HandlerList&) = delete;
  HandlerList& operator=(const HandlerList&) = delete;

  int32_t GetCount() const noexcept { return entries_.GetCount(); }
  // The count as of the last change, readable without any lock: for a
  // "has it handlers?" from the audio thread, which must not wait.
  int32_t PublishedCount() const noexcept { return published_.load(std::memory_order_acquire); }
  const H& GetAt(int32_t index) const noexcept { return entries_[index]; }
  void Add(const H& entry) {
    entries_.Add(entry);
    published_.store(entries_.GetCount(), std::memory_order_release);
  }

  // Removes every entry of `target`, keeping the order of the others;
  // returns how many went.
  int32_t RemoveTarget(const MEventTarget* target) noexcept {
    int32_t removed = 0;
    for (int32_t i = entries_.GetCount() - 1; i >= 0; --i) {
      if (entries_[i].target != target) continue;
      entries_.RemoveAt(i);
      published_.store(entries_.GetCount(), std::memory_order_release);
      ++removed;
      ForEachPass([i](Pass& pass) {
        if (i < pass.next) --pass.next;
      });
    }
    return removed;
  }

  template <class P>
  bool AnyMatches(const P& params) const noexcept {
    for (const H& entry : entries_)
      if (H::Matches(entry, params)) return true;
    return false;
  }

  template <class F>
  bool AnyEntry(F& test) const {
    for (const H& entry : entries_)
      if (test(entry)) return true;
    return false;
  }

  // Marks every running pass as ended: the list is going away.
  void EndPasses() noexcept {
    ForEachPass([](Pass& pass) { pass.ended = true; });
    passes_ = nullptr;
  }

  // Calls every matching entry in order. `locked`: entries are read under
  // the global lock. `held`: the caller holds the global lock once; it is
  // released after the pass is registered and before any handler runs.
  // Unlocked: other threads may run the list at the same time, but change
  // it only while none does; a pass that finds every thread slot taken runs
  // unregistered, so its handlers must leave the list alone.
  template <class P>
  void Run(P& params, bool locked, MSynchronizer* held) {
    if (!locked) {
      if (held != nullptr) held->Unlock();
      ThreadPass pass(*this);
      CallEntries(params, pass.pass, false);
      return;
    }
    Pass pass;
    {
      MaybeGlobalLock lock(held == nullptr);
      pass.outer = passes_;
      passes_ = &pass;
    }
    if (held != nullptr) held->Unlock();
    Unlinker unlinker{this, &pass};
    CallEntries(params, pass, true);
  }

 private:
  template <class P>
  void CallEntries(P& params, Pass& pass, bool locked) {
    for (;;) {
      H entry;
      {
        MaybeGlobalLock lock(locked);
        if (pass.ended || pass.next >= entries_.GetCount()) break;
        entry = entries_[pass.next++];
      }
      if (!H::Matches(entry, params)) continue;
      H::Prepare(entry, params);
      entry.invoke(entry.target, entry.method, &params);
    }
  }

  struct Unlinker {
    HandlerList* list;
    Pass* pass;
    ~Unlinker() {
      MaybeGlobalLock lock(true);
      if (pass->ended) return;
      for (Pass** link = &list->passes_; *link != nullptr; link = &(*link)->outer) {
        if (*link == pass) {
          *link = pass->outer;
          break;
        }
      }
    }
  };

  // An unlocked pass, registered with this thread's slot (found, or claimed
  // for the outermost pass) for its lifetime.
  struct ThreadPass {
    explicit ThreadPass(HandlerList& list) noexcept {
      slot = list.FindThreadPasses();
      if (slot == nullptr && (slot = list.ClaimThreadPasses()) == nullptr) return;
      claimed = slot->innermost == nullptr;
      pass.outer = slot->innermost;
      slot->innermost = &pass;
    }
    ~ThreadPass() {
      // An ended pass's list, slot and all, is gone.
      if (slot == nullptr || pass.ended) return;
      slot->innermost = pass.outer;
      if (claimed) slot->thread.store(std::thread::id(), std::memory_order_release);
    }
    ThreadPass(const ThreadPass&) = delete;
    ThreadPass& operator=(const ThreadPass&) = delete;

    Pass pass;
    ThreadPasses* slot = nullptr;
    bool claimed = false;  // the thread's outermost pass over the list
  };

  // This thread's slot, or null.
  ThreadPasses* FindThreadPasses() noexcept {
    const std::thread::id self = std::this_thread::get_id();
    for (ThreadPasses& slot : threadPasses_)
      if (slot.thread.load(std::memory_order_acquire) == self) return &slot;
    return nullptr;
  }
  // A free slot, taken for this thread; null when none is free.
  ThreadPasses* ClaimThreadPasses() noexcept {
    const std::thread::id self = std::this_thread::get_id();
    for (ThreadPasses& slot : threadPasses_) {
      std::thread::id none;
      if (slot.thread.compare_exchange_strong(none, self, std::memory_order_acq_rel)) return &slot;
    }
    return nullptr;
  }
  // The locked passes and this thread's unlocked ones.
  template <class F>
  void ForEachPass(F visit) noexcept {
    for (Pass* pass = passes_; pass != nullptr; pass = pass->outer) visit(*pass);
    if (ThreadPasses* slot = FindThreadPasses())
      for (Pass* pass = slot->innermost; pass != nullptr; pass = pass->outer) visit(*pass);
  }

  MList<H> entries_;
  std::atomic<int32_t> published_{0};
  Pass* passes_ = nullptr;  // the innermost running locked pass
  // Room for two threads firing at once: the audio thread and a host thread.
  ThreadPasses threadPasses_[2];
};

}  // namespace event_detail

// The plain handler entry: target, method and the function that calls it.
struct MHandlerNoAdditionals {
  MEventTarget* target = nullptr;
  MHandlerMethod method;
  MHandlerInvoke invoke = nullptr;

  // Builds the entry that calls `method` of `target` (a member function
  // taking the record by reference).
  template <class T, class C, class Arg>
  static MHandlerNoAdditionals Make(T* target, void (C::*method)(Arg)) {
    MHandlerNoAdditionals entry;
    event_detail::FillEntry(entry, target, method);
    return entry;
  }

  template <class P>
  static bool Matches(const MHandlerNoAdditionals&, const P&) noexcept {
    return true;
  }
  template <class P>
  static void Prepare(const MHandlerNoAdditionals&, P&) noexcept {}
};

// The handler entry of keyboard-shortcut events: the shortcut it answers,
// then target, method and invoke.
struct MKeyboardShortcut {
  // Bits 0 to 2 of the modifier bits are the mouse buttons; they never
  // prevent a match.
  static constexpr uint32_t kMouseButtonBits = 0x07;

  uint32_t keyCode = 0;
  uint8_t modifiers = 0;
  uint8_t modifiersAtLeast = 0;  // set: the record may carry further modifiers
  uint8_t kind = 0;
  uint32_t shortcutId = 0;
  uint64_t shortcutData = 0;
  MEventTarget* target = nullptr;
  MHandlerMethod method;
  MHandlerInvoke invoke = nullptr;

  template <class T, class C, class Arg>
  static MKeyboardShortcut Make(uint32_t keyCode, uint8_t modifiers, bool modifiersAtLeast, uint8_t kind,
                                uint32_t shortcutId, uint64_t shortcutData, T* target, void (C::*method)(Arg)) {
    MKeyboardShortcut entry;
    entry.keyCode = keyCode;
    entry.modifiers = modifiers;
    entry.modifiersAtLeast = modifiersAtLeast ? 1 : 0;
    entry.kind = kind;
    entry.shortcutId = shortcutId;
    entry.shortcutData = shortcutData;
    event_detail::FillEntry(entry, target, method);
    return entry;
  }

  static bool Matches(const MKeyboardShortcut& entry, const MOnKeyboardShortcutParams& params) noexcept {
    if (entry.kind != params.kind || entry.keyCode != params.keyCode) return false;
    const uint32_t held = params.modifiers & 0xFF & ~kMouseButtonBits;
    if (entry.modifiersAtLeast != 0) return (held & entry.modifiers) == entry.modifiers;
    return held == entry.modifiers;
  }
  static void Prepare(const MKeyboardShortcut& entry, MOnKeyboardShortcutParams& params) noexcept {
    params.shortcutId = entry.shortcutId;
    params.shortcutData = entry.shortcutData;
  }
};

// --- targets and events ------------------------------------------------------

// Base of every object whose member functions handle events. Destroying it
// disconnects it from every event it is connected to.
class MEventTarget : public MObject {
 public:
  MEventTarget() noexcept = default;
  ~MEventTarget() override;
  MEventTarget(const MEventTarget&) = delete;
  MEventTarget& operator=(const MEventTarget&) = delete;

  // Bookkeeping of the events, each under the global lock.
  void AddEventUnique(MEventBase* event);
  void RemoveEvent(MEventBase* event) noexcept;
  void RemoveEventAll(MEventBase* event) noexcept;

  // The number of events this target is connected to.
  int32_t GetEventCount() const;

 private:
  MList<MEventBase*> events_;
};

// What the processor and the targets need of every event.
class MEventBase {
 public:
  // Delivers the oldest queued call; throws "Index out of range." when none
  // is queued. Called by the event processor only.
  virtual void Deliver() = 0;
  // Drops every queued call and its entries in the processor.
  virtual void CancelPending() = 0;
  // Removes every handler entry of `target`.
  virtual void RemoveHandler(MEventTarget* target) = 0;

 protected:
  MEventBase() noexcept = default;
  ~MEventBase() = default;
  MEventBase(const MEventBase&) = delete;
  MEventBase& operator=(const MEventBase&) = delete;

 private:
  friend class MEventProcessor;
  // Deliver for the processor, which holds the global lock once: the record
  // is taken and the pass registered under that hold, then the hold is
  // released (in every outcome) before any handler runs.
  virtual void DeliverHeld(MSynchronizer& held) = 0;
};

template <class P, class H = MHandlerNoAdditionals>
class MEvent : public MEventBase, public MEventTarget {
 public:
  using Params = P;
  using Handler = H;

  MEvent() noexcept = default;
  ~MEvent() override {
    {
      MGlobalLockGuard lock;
      if (processor_ != nullptr) processor_->RemovePendingEvent(this);
      for (int32_t i = 0; i < handlers_.GetCount(); ++i) handlers_.GetAt(i).target->RemoveEvent(this);
      handlers_.EndPasses();
    }
  }

  // Appends the entry that calls `method` of `target`. The same target and
  // method may be added twice; they are then called twice.
  template <class T, class C, class Arg>
  void AddHandler(T* target, void (C::*method)(Arg)) {
    H entry;
    event_detail::FillEntry(entry, target, method);
    AddHandler(entry);
  }
  // Appends a ready-made entry unchanged.
  void AddHandler(const H& entry) {
    MGlobalLockGuard lock;
    handlers_.Add(entry);
    try {
      entry.target->AddEventUnique(this);
    } catch (...) {
      handlers_.RemoveTarget(entry.target);
      throw;
    }
  }

  void RemoveHandler(MEventTarget* target) override {
    MGlobalLockGuard lock;
    if (handlers_.RemoveTarget(target) > 0) target->RemoveEvent(this);
  }

  // Any thread, never waits (the answer is a snapshot either way).
  bool HasHandlers() const noexcept { return handlers_.PublishedCount() > 0; }
  int32_t GetHandlerCount() const {
    MGlobalLockGuard lock;
    return handlers_.GetCount();
  }
  int32_t GetPendingCount() const {
    MGlobalLockGuard lock;
    return pending_.GetCount();
  }
  // Whether the test holds for a handler entry, under the global lock; the
  // test must not touch the event.
  template <class F>
  bool AnyHandler(F test) const {
    MGlobalLockGuard lock;
    return handlers_.AnyEntry(test);
  }

  // Calls every handler now, on this thread, with the record's processor
  // set to null. Exceptions from handlers pass through.
  void Fire(P& params) {
    params.processor = nullptr;
    handlers_.Run(params, true, nullptr);
  }
  void Fire(P&& params) { Fire(static_cast<P&>(params)); }

  // Queues a call with a copy of the record for delivery by `processor`
  // (null: the global one). False, and nothing queued, when no handler
  // would take it. Every post of one event goes to the same processor.
  bool Post(MEventProcessor* processor, const P& params) {
    if (processor == nullptr) processor = &GetGlobalEventProcessor();
    MGlobalLockGuard lock;
    if (!handlers_.AnyMatches(params)) return false;
    processor_ = processor;
    P copy(params);
    copy.processor = processor;
    pending_.Add(std::move(copy));
    try {
      processor->AddPendingEvent(this);
    } catch (...) {
      pending_.RemoveAt(pending_.GetCount() - 1);
      throw;
    }
    return true;
  }
  bool Post(const P& params) { return Post(nullptr, params); }

  // A handler that hands a record on to this event, connected to another
  // event as source.AddHandler(&thisEvent, &MEvent::Relay): a delivered
  // (posted) record is posted again through the same processor, a fired one
  // is fired at once.
  void Relay(P& params) {
    if (params.processor != nullptr) {
      Post(params.processor, params);
    } else {
      Fire(params);
    }
  }

  void Deliver() override {
    MSynchronizer& lock = GetGlobalLock();
    lock.Lock(MSynchronizer::kWaitForever);
    DeliverHeld(lock);
  }

  void CancelPending() override {
    MGlobalLockGuard lock;
    if (pending_.IsEmpty()) return;
    if (processor_ != nullptr) processor_->RemovePendingEvent(this);
    pending_.Clear();
  }

 private:
  void DeliverHeld(MSynchronizer& held) override {
    P copy = [&] {
      try {
        return pending_.TakeAt(0);
      } catch (...) {
        held.Unlock();
        throw;
      }
    }();
    handlers_.Run(copy, true, &held);
  }

  MEventProcessor* processor_ = nullptr;  // where the last post went
  event_detail::HandlerList<H> handlers_;
  MList<P> pending_;  // queued records, oldest first
};

// The keyboard-shortcut event every control owns.
class MOnKeyboardShortcut : public MEvent<MOnKeyboardShortcutParams, MKeyboardShortcut> {};

// A handler list that is only fired, without the global lock, on any thread
// and on two at once; handlers are added and removed only while no other
// thread fires it. It does not tell its targets, so owners remove a
// target's handlers before it dies.
template <class P, class H = MHandlerNoAdditionals>
class MCallback : public MObject {
 public:
  MCallback() noexcept = default;
  ~MCallback() override { handlers_.EndPasses(); }
  MCallback(const MCallback&) = delete;
  MCallback& operator=(const MCallback&) = delete;

  template <class T, class C, class Arg>
  void AddHandler(T* target, void (C::*method)(Arg)) {
    H entry;
    event_detail::FillEntry(entry, target, method);
    handlers_.Add(entry);
  }
  void AddHandler(const H& entry) { handlers_.Add(entry); }

  virtual void RemoveHandler(MEventTarget* target) {
    MGlobalLockGuard lock;
    handlers_.RemoveTarget(target);
  }

  bool HasHandlers() const noexcept { return handlers_.GetCount() > 0; }

  void Fire(P& params) {
    params.processor = nullptr;
    handlers_.Run(params, false, nullptr);
  }
  void Fire(P&& params) { Fire(static_cast<P&>(params)); }

 private:
  event_detail::HandlerList<H> handlers_;
};
