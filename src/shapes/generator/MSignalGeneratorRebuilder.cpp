#include "shapes/generator/MSignalGeneratorRebuilder.h"

#include "foundation/threads/MRelaxedAtomic.h"
#include "platform/system/semaphore.h"
#include "shapes/generator/MSignalGenerator.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Set once the worker has stopped (the library is unloading).
std::atomic<bool> gStopped{false};

// A bounded queue of many producers and one consumer: each cell's sequence
// number says whose turn it is, so neither side locks.
class Queue {
 public:
  static constexpr std::size_t kCapacity = 4096;

  Queue() noexcept {
    for (std::size_t i = 0; i < kCapacity; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
  }

  bool Push(MSignalGenerator* item) noexcept {
    std::size_t at = tail_.load(std::memory_order_relaxed);
    for (;;) {
      Cell& cell = cells_[at % kCapacity];
      const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
      if (sequence == at) {
        if (tail_.compare_exchange_weak(at, at + 1, std::memory_order_relaxed)) {
          cell.item = item;
          cell.sequence.store(at + 1, std::memory_order_release);
          return true;
        }
      } else if (sequence < at) {
        return false;  // full
      } else {
        at = tail_.load(std::memory_order_relaxed);
      }
    }
  }

  // The consumer's: whether Pop would find nothing.
  bool Empty() const noexcept {
    return cells_[head_ % kCapacity].sequence.load(std::memory_order_acquire) != head_ + 1;
  }

  MSignalGenerator* Pop() noexcept {
    if (Empty()) return nullptr;
    Cell& cell = cells_[head_ % kCapacity];
    MSignalGenerator* item = cell.item;
    cell.sequence.store(head_ + kCapacity, std::memory_order_release);
    ++head_;
    return item;
  }

 private:
  struct Cell {
    std::atomic<std::size_t> sequence{0};
    MSignalGenerator* item = nullptr;
  };
  Cell cells_[kCapacity];
  std::atomic<std::size_t> tail_{0};
  std::size_t head_ = 0;  // the worker's alone
};

}  // namespace

struct MSignalGeneratorRebuilder::Internal {
  class Worker;
  static Worker& Instance();
  // `builder` is the calling thread's copy, made here at its first use (a
  // copy, which draws no seed from the shared random state).
  // `deferred` for the worker's rebuilds.
  static bool RebuildWith(std::unique_ptr<MSignalGenerator>& builder, MSignalGenerator& g, bool wait, bool deferred);
  static bool Dying(const MSignalGenerator& g) noexcept { return g.dying_.load(std::memory_order_acquire); }
  static std::atomic<bool>& Queued(MSignalGenerator& g) noexcept { return g.queued_; }
};

class MSignalGeneratorRebuilder::Internal::Worker {
 public:
  Worker() : thread_([this] { Run(); }) {}
  ~Worker() {
    gStopped.store(true, std::memory_order_release);
    stopping_.store(true, std::memory_order_release);
    wake_.post();
    thread_.join();
  }

  bool Request(MSignalGenerator& generator) noexcept {
    outstanding_.fetch_add(1, std::memory_order_acq_rel);
    if (!queue_.Push(&generator)) {
      outstanding_.fetch_sub(1, std::memory_order_acq_rel);
      return false;
    }
    // A worker that is awake (building, or looking for more work after its
    // last build) finds the item by itself; waking a sleeping one costs the
    // caller a system call, on the audio thread as anywhere. Both sides
    // exchange the flag, so whichever comes second sees the other's write:
    // the worker the item, or the caller the sleep.
    if (sleeping_.exchange(false, std::memory_order_acq_rel)) wake_.post();
    return true;
  }

  int64_t Outstanding() const noexcept { return outstanding_.load(std::memory_order_acquire); }
  int64_t Completed() const noexcept { return completed_.load(std::memory_order_acquire); }

 private:
  void Run();

  Queue queue_;
  vellisant::platform::semaphore wake_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> sleeping_{false};
  std::atomic<int64_t> outstanding_{0};
  std::atomic<int64_t> completed_{0};
  std::thread thread_;
};

MSignalGeneratorRebuilder::Internal::Worker& MSignalGeneratorRebuilder::Internal::Instance() {
  static Worker worker;
  return worker;
}

void MSignalGeneratorRebuilder::Internal::Worker::Run() {
  // Automation asks for rebuilds many times a second: for a while after its
  // last build the worker looks for work itself, so that callers need not
  // wake it.
  constexpr auto kLinger = std::chrono::milliseconds(20);
  constexpr auto kLook = std::chrono::microseconds(200);
  std::unique_ptr<MSignalGenerator> builder;
  auto lastBuild = std::chrono::steady_clock::now() - kLinger;
  while (!stopping_.load(std::memory_order_acquire)) {
    if (queue_.Empty()) {
      if (std::chrono::steady_clock::now() - lastBuild < kLinger) {
        std::this_thread::sleep_for(kLook);
        continue;
      }
      sleeping_.exchange(true, std::memory_order_acq_rel);
      // A request that found the worker awake has pushed its item by now. If
      // one came since, and took the flag, its wake is on the way and the
      // next wait returns at once.
      if (!queue_.Empty()) {
        sleeping_.exchange(false, std::memory_order_acq_rel);
        continue;
      }
      wake_.wait();
      continue;
    }
    while (MSignalGenerator* g = queue_.Pop()) {
      if (!Dying(*g)) {
        try {
          RebuildWith(builder, *g, true, true);
        } catch (...) {
          // A rebuild that failed leaves the table played as it was.
        }
      }
      // The last touch of the generator: its destructor may go on now.
      Queued(*g).store(false, std::memory_order_release);
      completed_.fetch_add(1, std::memory_order_acq_rel);
      outstanding_.fetch_sub(1, std::memory_order_acq_rel);
    }
    lastBuild = std::chrono::steady_clock::now();
  }
}

namespace {

// Holds a generator's lock for a scope; a null lock holds nothing. A wait
// polls, and gives up once the generator is being destroyed: its owner may
// hold the lock while it waits for the rebuild to let the generator go.
class Hold {
 public:
  Hold(MSynchronizer* lock, bool wait, const std::atomic<bool>& dying) : lock_(lock) {
    if (lock_ == nullptr) return;
    while (lock_->Lock(MSynchronizer::kNoWait) != 0) {
      if (!wait || dying.load(std::memory_order_acquire)) {
        lock_ = nullptr;
        held_ = false;
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
  ~Hold() {
    if (held_ && lock_ != nullptr) lock_->Unlock();
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  bool Held() const noexcept { return held_; }

 private:
  MSynchronizer* lock_;
  bool held_ = true;
};

}  // namespace

bool MSignalGeneratorRebuilder::Internal::RebuildWith(std::unique_ptr<MSignalGenerator>& copy, MSignalGenerator& g,
                                                      bool wait, bool deferred) {
  bool analyse = false;
  uint64_t ticket = 0;
  double position = 0.0;
  uint32_t levelWrites = 0;
  {
    Hold hold(g.LockTarget, wait, g.dying_);
    if (!hold.Held()) return false;
    if (!g.RecalculatePending.exchange(false, std::memory_order_acq_rel)) return true;
    analyse = g.AnalysisPending.exchange(false, std::memory_order_acq_rel);
    if (copy == nullptr) {
      copy = std::make_unique<MSignalGenerator>(g);
    } else {
      copy->CopyValuesFrom(g);
      std::memcpy(copy->customTable_, g.customTable_, sizeof(float) * MSignalGenerator::kTableLength);
    }
    position = copy->ShapePosition;
    ticket = ++g.snapshots_;
    levelWrites = analyse ? g.AnalysisAskedAt.load(std::memory_order_acquire) : 0;
  }
  MSignalGenerator& builder = *copy;
  // The levels the analysis starts from: one replaces only a level that
  // still holds them when it publishes.
  float before[2 * MSignalGenerator::kHarmonicCount];
  if (analyse) {
    std::memcpy(before, builder.Harmonics.Magnitudes, sizeof(float) * MSignalGenerator::kHarmonicCount);
    std::memcpy(before + MSignalGenerator::kHarmonicCount, builder.Harmonics.Phases,
                sizeof(float) * MSignalGenerator::kHarmonicCount);
    builder.AnalyzeCustomSample();
  }
  builder.RecalculateLocked();
  Hold hold(g.LockTarget, wait, g.dying_);
  if (!hold.Held()) {
    // Busy (a try only): the change stays pending, its analysis with it.
    if (analyse) g.AnalysisPending.store(true, std::memory_order_release);
    g.RecalculatePending.store(true, std::memory_order_release);
    return false;
  }
  if (ticket <= g.published_) return true;
  g.published_ = ticket;
  float* target = g.BeginPublication();
  std::memcpy(target, builder.GetWaveTable(), sizeof(float) * (MSignalGenerator::kTableLength + 1));
  g.EndPublication(builder.LookupScale, true, deferred);
  g.PeriodRatio = builder.PeriodRatio;
  g.LookupScale = builder.LookupScale;
  g.ShapeFraction = builder.ShapeFraction;
  // What the rebuild corrects in the settings, unless automation wrote the
  // field again meanwhile.
  if (builder.ShapePosition != position) {
    std::atomic_ref<double>(g.ShapePosition)
        .compare_exchange_strong(position, builder.ShapePosition, std::memory_order_relaxed);
  }
  if (g.CustomSampleEnabled == 0 && g.Depth != 0.0) g.Depth = 0.0;
  // Levels written since the analysis was asked for (a host restoring
  // them, a load) are theirs: its result is dropped. A write that meets the
  // publication keeps its value through the exchange.
  if (analyse && g.LevelWrites.load(std::memory_order_acquire) == levelWrites) {
    constexpr int32_t n = MSignalGenerator::kHarmonicCount;
    for (int32_t k = 0; k < n; ++k) {
      float magnitude = before[k];
      std::atomic_ref<float>(g.Harmonics.Magnitudes[k])
          .compare_exchange_strong(magnitude, LoadWhole(builder.Harmonics.Magnitudes[k]), std::memory_order_relaxed);
      float phase = before[n + k];
      std::atomic_ref<float>(g.Harmonics.Phases[k])
          .compare_exchange_strong(phase, LoadWhole(builder.Harmonics.Phases[k]), std::memory_order_relaxed);
    }
    g.Harmonics.AnalysisMessage = builder.Harmonics.AnalysisMessage;
    g.Harmonics.PeriodData = builder.Harmonics.PeriodData;
  }
  return true;
}

void MSignalGeneratorRebuilder::Start() { (void)Internal::Instance(); }

bool MSignalGeneratorRebuilder::Request(MSignalGenerator& generator) noexcept {
  if (gStopped.load(std::memory_order_acquire)) return false;
  if (generator.queued_.exchange(true, std::memory_order_acq_rel)) return true;
  if (Internal::Instance().Request(generator)) return true;
  generator.queued_.store(false, std::memory_order_release);
  return false;
}

namespace {

// The copies the callers' rebuilds build in, kept for the next call and
// freed with the library: a thread-local copy would keep the library
// loaded for as long as the calling thread (a host's) lives.
class SpareBuilders {
 public:
  static constexpr std::size_t kMost = 8;

  std::unique_ptr<MSignalGenerator> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ == 0) return nullptr;
    return std::move(spares_[--count_]);
  }
  void Give(std::unique_ptr<MSignalGenerator> builder) noexcept {
    if (builder == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ < kMost) spares_[count_++] = std::move(builder);
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<MSignalGenerator> spares_[kMost];
  std::size_t count_ = 0;
};

SpareBuilders& Spares() {
  static SpareBuilders spares;
  return spares;
}

}  // namespace

bool MSignalGeneratorRebuilder::Rebuild(MSignalGenerator& generator, bool wait) {
  SpareBuilders& spares = Spares();
  std::unique_ptr<MSignalGenerator> builder = spares.Take();
  try {
    const bool done = Internal::RebuildWith(builder, generator, wait, false);
    spares.Give(std::move(builder));
    return done;
  } catch (...) {
    spares.Give(std::move(builder));
    throw;
  }
}

void MSignalGeneratorRebuilder::Forget(MSignalGenerator& generator) noexcept {
  generator.dying_.store(true, std::memory_order_release);
  if (gStopped.load(std::memory_order_acquire)) return;
  // Rare and short (the worker gives up a generator being destroyed), so a
  // poll: a notification would touch the generator after its release.
  while (generator.queued_.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::microseconds(50));
}

void MSignalGeneratorRebuilder::WaitIdle() {
  while (!gStopped.load(std::memory_order_acquire) && Internal::Instance().Outstanding() > 0)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

int64_t MSignalGeneratorRebuilder::GetCompletedCount() noexcept {
  return gStopped.load(std::memory_order_acquire) ? 0 : Internal::Instance().Completed();
}
