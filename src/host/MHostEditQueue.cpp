/*
 * Routes parameter edits by the thread they come from: inside a block, on the creating thread or
 * with kSendAtOnce they go to the sink during the call, otherwise into a ring that SendQueued
 * empties. Begin, Value and End hand their edits to Submit, which picks the way. Change builds on
 * them and leaves its gesture open in a small book, so EndProcessedChanges has to be called
 * repeatedly to close it. The block counters and the suspended flag tell both the queue and the
 * book whether the host is processing.
 */
#include "host/MHostEditQueue.h"

#include <algorithm>
#include <utility>

MHostEditQueue::MHostEditQueue(MHostEditSink& sink, Options options) : sink_(sink), options_(std::move(options)) {
  if (options_.otherThreads == OtherThreads::kQueue) {
    queue_ = std::make_unique<MEventRing<MHostEdit>>(std::max<uint32_t>(1, options_.queueCapacity));
    // As large as the whole ring, so SendQueued can take everything in one go without allocating
    // on the audio thread.
    taken_ = std::make_unique<MHostEdit[]>(queue_->GetCapacity());
    queuedGestures_ = std::make_unique<int32_t[]>(size_t(std::max(1, options_.maxQueuedGestures)));
  }
  if (options_.trackGestures)
    openGestures_ = std::make_unique<int32_t[]>(size_t(std::max(1, options_.maxOpenGestures)));
  changes_ = std::make_unique<PendingChange[]>(size_t(std::max(1, options_.maxPendingChanges)));
  // A new queue starts its timeout here, so edits made before the first block are not dropped at
  // once.
  blocksSeenAt_ = Now();
}

std::chrono::steady_clock::time_point MHostEditQueue::Now() const {
  return options_.clock ? options_.clock() : std::chrono::steady_clock::now();
}

void MHostEditQueue::Begin(int32_t index) {
  // A drag on a change still open goes on in the change's gesture, which
  // the drag's end closes.
  if (PendingChange* change = FindChange(index)) {
    // Only the record goes. The host has already had the begin, so no second one is sent.
    ForgetChange(change);
    return;
  }
  Submit(MHostEdit{MHostEdit::Kind::kBegin, index, 0.0});
}

void MHostEditQueue::Value(int32_t index, double value) {
  Submit(MHostEdit{MHostEdit::Kind::kValue, index, value});
  // Every further value restarts the wait: the gesture now needs a block begun after this value,
  // and its timeout runs from now.
  if (PendingChange* change = FindChange(index)) *change = {index, blocksBegun_.load(std::memory_order_acquire), Now()};
}

void MHostEditQueue::End(int32_t index) {
  // Forgotten first, so that EndProcessedChanges cannot send a second end for the same gesture.
  if (PendingChange* change = FindChange(index)) ForgetChange(change);
  Submit(MHostEdit{MHostEdit::Kind::kEnd, index, 0.0});
}

MHostEditQueue::PendingChange* MHostEditQueue::FindChange(int32_t index) noexcept {
  // Only the owning thread reads the book (the audio thread's values among
  // the others never do).
  if (changeThread_.load(std::memory_order_acquire) != std::this_thread::get_id() || changeCount_ == 0) return nullptr;
  PendingChange* const end = changes_.get() + changeCount_;
  PendingChange* const at = std::find_if(changes_.get(), end, [&](const PendingChange& c) { return c.index == index; });
  return at != end ? at : nullptr;
}

// The last entry moves into the gap, so the order of the book is not kept and pointers into it are
// stale afterwards. The last change to go releases the book for another thread.
void MHostEditQueue::ForgetChange(PendingChange* change) noexcept {
  *change = changes_[size_t(--changeCount_)];
  if (changeCount_ == 0) changeThread_.store(std::thread::id(), std::memory_order_release);
}

void MHostEditQueue::Change(int32_t index, double value) {
  // The gesture is already open, so the value just extends it.
  if (FindChange(index) != nullptr) {
    Value(index, value);
    return;
  }
  const std::thread::id self = std::this_thread::get_id();
  // Inside a block, on a thread other than the open changes', or beyond
  // the book: a gesture of its own at once.
  std::thread::id none;
  // The book belongs to one thread at a time. The exchange succeeds only while no thread holds it,
  // and otherwise leaves the holder in place.
  const bool owner = changeThread_.load(std::memory_order_acquire) == self ||
                     changeThread_.compare_exchange_strong(none, self, std::memory_order_acq_rel);
  const bool book = owner && !InsideBlock() && changeCount_ < options_.maxPendingChanges;
  Begin(index);
  // A begin the open-gesture set dropped leaves the value a gesture of its
  // own, with nothing to end later.
  const bool begun = !options_.trackGestures || InOpenGesture(index);
  if (!book || !begun) {
    // Gives back a claim that put nothing in the book; otherwise this thread would keep other
    // threads out with no change open.
    if (owner && changeCount_ == 0) changeThread_.store(std::thread::id(), std::memory_order_release);
    Value(index, value);
    if (begun) End(index);
    return;
  }
  // The zero count and time are placeholders: the Value call below finds this entry and fills in
  // the real ones.
  changes_[size_t(changeCount_++)] = {index, 0, {}};
  // The value first: a block counted before it may not have had it.
  Value(index, value);
}

void MHostEditQueue::EndProcessedChanges(bool all) {
  // The thread is tested first because changeCount_ is a plain integer that belongs to the thread
  // holding the book.
  if (changeThread_.load(std::memory_order_acquire) != std::this_thread::get_id() || changeCount_ == 0) return;
  const uint64_t ended = blocksEnded_.load(std::memory_order_acquire);
  const bool suspended = suspended_.load(std::memory_order_acquire);
  const auto now = Now();
  for (int32_t i = 0; i < changeCount_;) {
    // A copy, since ForgetChange overwrites this slot with the last entry.
    const PendingChange change = changes_[size_t(i)];
    // If 5 blocks had begun at the value, the fifth may have been running already without it, so 5
    // ended blocks are not enough and the sixth must end too.
    if (!all && !suspended && ended <= change.blocksBegun && now - change.at <= options_.processingTimeout) {
      ++i;
      continue;
    }
    // The index stays where it is, because the entry moved into this slot has not been looked at
    // yet.
    ForgetChange(&changes_[size_t(i)]);
    Submit(MHostEdit{MHostEdit::Kind::kEnd, change.index, 0.0});
  }
}

void MHostEditQueue::Submit(const MHostEdit& edit) {
  // InsideBlock comes into it because the audio thread need not be the creating thread, yet must
  // send directly and never reach the lock in Queue.
  const bool atOnce = InsideBlock() || options_.otherThreads == OtherThreads::kSendAtOnce ||
                      std::this_thread::get_id() == creatingThread_;
  if (!atOnce)
    Queue(edit);
  else if (options_.trackGestures)
    SendTracked(edit);
  else
    Send(edit);
}

void MHostEditQueue::Send(const MHostEdit& edit) {
  // The scope closes in its destructor, so the echo guard is also lifted if the sink throws.
  const SendScope sending(*this);
  sink_.SendEdit(edit);
}

bool MHostEditQueue::InOpenGesture(int32_t index) const noexcept {
  if (openThread_.load(std::memory_order_acquire) != std::this_thread::get_id()) return false;
  // Relaxed is enough: while this thread holds the set, no other thread changes the count.
  const int32_t count = openCount_.load(std::memory_order_relaxed);
  return std::find(openGestures_.get(), openGestures_.get() + count, index) != openGestures_.get() + count;
}

void MHostEditQueue::SendTracked(const MHostEdit& edit) {
  const std::thread::id self = std::this_thread::get_id();
  const int32_t count = openCount_.load(std::memory_order_relaxed);
  switch (edit.kind) {
    case MHostEdit::Kind::kBegin:
      // The set is held by another thread, whose gestures must end before this one can begin any.
      if (count > 0 && openThread_.load(std::memory_order_acquire) != self) return;
      if (count >= options_.maxOpenGestures) return;
      openGestures_[size_t(count)] = edit.index;
      openCount_.store(count + 1, std::memory_order_release);
      openThread_.store(self, std::memory_order_release);
      Send(edit);
      return;
    case MHostEdit::Kind::kEnd: {
      if (openThread_.load(std::memory_order_acquire) != self) return;
      int32_t* const open = openGestures_.get();
      int32_t* const at = std::find(open, open + count, edit.index);
      // An end whose begin was dropped finds no entry here and is dropped too, so the host gets no
      // unmatched end.
      if (at == open + count) return;
      *at = open[count - 1];
      openCount_.store(count - 1, std::memory_order_release);
      // The last gesture to end frees the set for another thread.
      if (count == 1) openThread_.store(std::thread::id(), std::memory_order_release);
      Send(edit);
      return;
    }
    case MHostEdit::Kind::kValue:
      break;
  }
  // The block's values go out with the block, outside any gesture.
  if (InsideBlock() || InOpenGesture(edit.index)) {
    Send(edit);
    return;
  }
  // One guard over the three: the host may answer between them.
  const SendScope sending(*this);
  sink_.SendEdit(MHostEdit{MHostEdit::Kind::kBegin, edit.index, 0.0});
  sink_.SendEdit(edit);
  sink_.SendEdit(MHostEdit{MHostEdit::Kind::kEnd, edit.index, 0.0});
}

// The time is taken when a call here notices a new block count, not when the block ran. After a
// long pause in editing, a changed count therefore restarts the timeout, while an unchanged one
// lets it expire.
bool MHostEditQueue::HostProcessesNothing() {
  const uint64_t blocks = blocksBegun_.load(std::memory_order_acquire);
  const auto now = Now();
  if (blocks != blocksSeen_) {
    blocksSeen_ = blocks;
    blocksSeenAt_ = now;
  }
  return suspended_.load(std::memory_order_acquire) || now - blocksSeenAt_ > options_.processingTimeout;
}

void MHostEditQueue::Queue(const MHostEdit& edit) {
  const std::lock_guard<std::mutex> guard(queueLock_);
  int32_t* const gestures = queuedGestures_.get();
  int32_t* const end = gestures + queuedGestureCount_;
  int32_t* const open = std::find(gestures, end, edit.index);
  const bool begun = open != end;
  // Edits taken from the ring but not yet counted in sent_ still count as waiting, which errs
  // towards refusing.
  const uint64_t waiting = queued_.load(std::memory_order_relaxed) - sent_.load(std::memory_order_acquire);
  if (edit.kind == MHostEdit::Kind::kEnd) {
    // Room is kept for the end of every gesture begun.
    if (!begun) return;
    *open = gestures[--queuedGestureCount_];
  } else {
    // With a ring of 4096 and 32 gestures, begins and values are refused once 4064 edits wait,
    // which leaves a place for each of the 32 possible ends. Ends skip this test, so a begun
    // gesture can close even while the host is idle.
    if (HostProcessesNothing() || waiting + uint64_t(std::max(0, options_.maxQueuedGestures)) >= queue_->GetCapacity())
      return;
    if (edit.kind == MHostEdit::Kind::kBegin) {
      if (begun || queuedGestureCount_ >= options_.maxQueuedGestures) return;
      gestures[queuedGestureCount_++] = edit.index;
    }
  }
  // Counted only after a successful push, so queued_ minus sent_ matches what the ring has been
  // given and not yet sent.
  if (queue_->Push(edit)) queued_.fetch_add(1, std::memory_order_release);
}

void MHostEditQueue::SendQueued() {
  if (queue_ == nullptr) return;
  const uint32_t count = queue_->PopAll(taken_.get(), queue_->GetCapacity());
  // Send, not SendTracked: Queue has already applied its own gesture rules, and these edits stay
  // out of the open-gesture set.
  for (uint32_t i = 0; i < count; ++i) Send(taken_[i]);
  sent_.fetch_add(count, std::memory_order_release);
}
