#pragma once
// The frame that every block of special parameters shares: a write under
// the block's write lock, or a randomisation under the shape lock, told only
// when something is to be told, then the rebuild the write asked for; the
// open editor's events connected; on the GUI thread the editor refreshed and
// the change posted. Derived, the typed block over B, makes
// this frame its friend and supplies the steps that differ:
//
//   bool WriteValue(int32_t local, double v): writes the object's value of
//     `local` and flags what has to be recalculated; false for a write that
//     is dropped untold.
//   void ConnectEditor(MWrapperEditorServices& services, MObject* editor):
//     connects the open editor's events the block listens to.
//   void RefreshEditor(): the open editor shows the object again.
//   RandomizeValues and NotifyStored, where the defaults below do not fit.
//
// B is ParameterSpecialBase or ParameterSpecialBaseCustom (or a layer over
// one of them): it gives GetShapeLock, GetWriteLock, GetEditor, NotifyWrite,
// PostChange and AfterWrite.
//
// Threads: SetValue and Randomize on the caller's thread, AttachEditor and
// NotifyValueChanged on the GUI thread. On a thread that processes audio
// (also between its blocks, where VST 2.4 hosts set parameters) a write or
// a randomisation only tries its lock; while the lock is busy the value
// waits in the block's slot of its parameter (a randomisation in a slot of
// its own) and a later block (ApplyDeferredWrites) or the GUI's refresh
// writes it.

#include "adapter/MShapeLockGuard.h"
#include "adapter/MWrapperEditorServices.h"
#include "foundation/MException.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MProcessingThreadScope.h"

#include <atomic>
#include <cstdint>
#include <thread>

// GUI thread: the open editor's Refresh, then the re-layout of its view;
// nothing while the editor is closed or there are no services.
void RefreshEditorView(MObject* editor, MWrapperEditorServices::View view);

template <class Derived, class B>
class MParameterSpecialBlockT : public B {
 public:
  void SetValue(int32_t local, double v, bool silent) override {
    MSynchronizer* lock = this->GetWriteLock();
    const bool tryOnly = lock != nullptr && local >= 0 && local < kDeferredSlots &&
                         (MProcessingThreadScope::Active() || MProcessingThreadScope::Processed());
    {
      MShapeLockGuard guard = tryOnly ? MShapeLockGuard(lock, MShapeLockGuard::kTryOnly) : MShapeLockGuard(lock);
      if (!guard.IsHeld()) {
        Defer(local, v, silent);
        return;
      }
      // A value of this parameter left for later would overwrite this one.
      ClearDeferred(local);
      // Between blocks on a thread that processes audio the step flag is
      // only tried: another thread's write holds it.
      const bool deferrable = local >= 0 && local < kDeferredSlots && MProcessingThreadScope::Processed();
      if (!Write(local, v, silent, deferrable)) {
        Defer(local, v, silent);
        return;
      }
    }
    // Outside the lock: a rebuild may take a while.
    this->AfterWrite();
  }
  bool ApplyDeferredWrites() override { return ApplyDeferred(true); }
  // The check and the write under the step flag: a write from outside the
  // process call is either seen by the check or waits for the write. A
  // write in progress ends the ramp without waiting for it.
  bool StepRamp(int32_t local, double seen, double v) override {
    if (rampStep_.exchange(true, std::memory_order_acquire)) return false;
    bool same = false;
    {
      RampExclusion held(rampStep_, RampExclusion::kHeld);
      same = this->GetValue(local) == seen;
      if (same) SetValue(local, v, true);
    }
    return same;
  }
  bool IsInterpolated(int32_t) override { return true; }
  void AttachEditor() override {
    MWrapperEditorServices* services = MWrapperEditorServices::Installed();
    MObject* editor = this->GetEditor();
    if (services != nullptr && editor != nullptr) Self().ConnectEditor(*services, editor);
  }
  void NotifyValueChanged() override {
    CallGuarded("MParameterSpecialBlockT::NotifyValueChanged", [&] { ApplyDeferred(false); });
    Self().RefreshEditor();
    this->PostChange();
  }
  // On a thread that processes audio the shape lock is only tried; while it
  // is busy the randomisation waits, as a value write does, for a later
  // block or the editor's refresh.
  void Randomize(double amount) override {
    const bool tryOnly = MProcessingThreadScope::Active() || MProcessingThreadScope::Processed();
    MShapeLockGuard guard = tryOnly ? MShapeLockGuard(this->GetShapeLock(), MShapeLockGuard::kTryOnly)
                                    : MShapeLockGuard(this->GetShapeLock());
    if (!guard.IsHeld()) {
      DeferRandomize(amount);
      return;
    }
    RandomizeHeld(amount);
  }

 protected:
  // Under the shape lock: the object's new values, recalculated; false when
  // nothing is to be told. By default the values are kept.
  bool RandomizeValues(double) { return false; }
  // Under the shape lock: tells of the change; a custom block's editor
  // refresh is queued even for a silent write.
  void NotifyStored(bool silent) { this->NotifyWrite(silent, false); }

 private:
  // Enough for the blocks that have a write lock (an envelope's 20, an
  // ADSR's 11); a block without one never defers.
  static constexpr int32_t kDeferredSlots = 32;

  Derived& Self() noexcept { return static_cast<Derived&>(*this); }
  // Holds the step flag for a write from outside the process call; the
  // ramp's step holds it for a check and a write, so the wait is short.
  class RampExclusion {
   public:
    // kHeld takes over a flag the caller set; kNone leaves it alone.
    enum Mode { kWait, kTry, kHeld, kNone };
    RampExclusion(std::atomic<bool>& flag, Mode mode) noexcept : flag_(flag) {
      if (mode == kHeld) return;
      if (mode == kNone) {
        held_ = false;
        return;
      }
      while (flag_.exchange(true, std::memory_order_acquire)) {
        if (mode == kTry) {
          held_ = false;
          return;
        }
        std::this_thread::yield();
      }
    }
    ~RampExclusion() {
      if (held_) flag_.store(false, std::memory_order_release);
    }
    RampExclusion(const RampExclusion&) = delete;
    RampExclusion& operator=(const RampExclusion&) = delete;
    bool Held() const noexcept { return held_; }

   private:
    std::atomic<bool>& flag_;
    bool held_ = true;
  };
  // Under the shape lock.
  void RandomizeHeld(double amount) {
    const bool changed = Self().RandomizeValues(amount);
    this->NoteWrite();
    if (changed) Self().NotifyStored(false);
  }
  // The amount first, then the flag: whoever sees the flag reads the amount.
  void DeferRandomize(double amount) noexcept {
    deferredAmount_.store(amount, std::memory_order_relaxed);
    randomizeDeferred_.store(true, std::memory_order_release);
    if (this->plugin != nullptr) {
      this->plugin->NoteDeferredWrite();
      if (this->GetEditor() != nullptr) this->plugin->NeedUpdateEditor(this);
    }
  }
  // Under the write lock. The ramp writes the object's values themselves:
  // outside the process call a write holds the step flag (StepRamp), so no
  // step lands over it; false, writing nothing, when a try found it busy.
  bool Write(int32_t local, double v, bool silent, bool tryOnly = false) {
    const bool inside = MProcessingThreadScope::Active();
    RampExclusion exclusion(rampStep_, inside    ? RampExclusion::kNone
                                       : tryOnly ? RampExclusion::kTry
                                                 : RampExclusion::kWait);
    if (!inside && !exclusion.Held()) return false;
    const bool written = Self().WriteValue(local, v);
    this->NoteWrite();
    if (written) Self().NotifyStored(silent);
    return true;
  }
  void ClearDeferred(int32_t local) noexcept {
    if (local < 0 || local >= kDeferredSlots || deferred_.load(std::memory_order_relaxed) == 0) return;
    const uint32_t bit = uint32_t(1) << local;
    deferred_.fetch_and(~bit, std::memory_order_acq_rel);
  }
  // The value first, then its bit: whoever sees the bit reads the value.
  void Defer(int32_t local, double v, bool silent) noexcept {
    const uint32_t bit = uint32_t(1) << local;
    deferredValues_[local].store(v, std::memory_order_relaxed);
    if (silent) {
      deferredLoud_.fetch_and(~bit, std::memory_order_relaxed);
    } else {
      deferredLoud_.fetch_or(bit, std::memory_order_relaxed);
    }
    deferred_.fetch_or(bit, std::memory_order_release);
    if (this->plugin != nullptr) {
      this->plugin->NoteDeferredWrite();
      if (this->GetEditor() != nullptr) this->plugin->NeedUpdateEditor(this);
    }
  }
  // The writes left for later, under the write lock: tried once (false
  // while it is busy), or waited for on the GUI thread.
  bool ApplyDeferred(bool tryOnly) {
    // A randomisation left for later first: the values written after it
    // then stand over it.
    if (randomizeDeferred_.load(std::memory_order_acquire)) {
      MShapeLockGuard guard = tryOnly ? MShapeLockGuard(this->GetShapeLock(), MShapeLockGuard::kTryOnly)
                                      : MShapeLockGuard(this->GetShapeLock());
      if (!guard.IsHeld()) return false;
      if (randomizeDeferred_.exchange(false, std::memory_order_acq_rel))
        RandomizeHeld(deferredAmount_.load(std::memory_order_relaxed));
    }
    if (deferred_.load(std::memory_order_acquire) == 0) return true;
    {
      MShapeLockGuard guard = tryOnly ? MShapeLockGuard(this->GetWriteLock(), MShapeLockGuard::kTryOnly)
                                      : MShapeLockGuard(this->GetWriteLock());
      if (!guard.IsHeld()) return false;
      const uint32_t bits = deferred_.exchange(0, std::memory_order_acq_rel);
      const uint32_t loud = deferredLoud_.load(std::memory_order_relaxed);
      for (int32_t local = 0; local < kDeferredSlots; ++local) {
        const uint32_t bit = uint32_t(1) << local;
        if ((bits & bit) != 0) Write(local, deferredValues_[local].load(std::memory_order_relaxed), (loud & bit) == 0);
      }
    }
    this->AfterWrite();
    return true;
  }

  std::atomic<uint32_t> deferred_{0};      // a bit per parameter with a value waiting
  std::atomic<uint32_t> deferredLoud_{0};  // of those, the ones not written silently
  std::atomic<double> deferredValues_[kDeferredSlots] = {};
  std::atomic<bool> rampStep_{false};           // a ramp's step or another thread's write under way
  std::atomic<bool> randomizeDeferred_{false};  // a randomisation waiting
  std::atomic<double> deferredAmount_{0.0};     // its amount
};
