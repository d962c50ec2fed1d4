// The editor's edits to the host for any format: which thread's edits go
// at once and which wait for the next block, the gestures the queue and
// the open-gesture set keep whole, the drop while the host processes
// nothing (on a clock of the test's), and the echo guard around each send.

#include "host/MHostEditQueue.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Kind = MHostEdit::Kind;
using Options = MHostEditQueue::Options;
using namespace std::chrono_literals;

// One edit as the sink saw it.
struct Sent {
  Kind kind;
  int32_t index;
  double value;
  std::thread::id thread;
  bool guardedHere;  // IsSendingOnThisThread during the send
  bool guarded;      // IsSending during the send
};

struct RecordingSink final : MHostEditSink {
  void SendEdit(const MHostEdit& edit) override {
    sent.push_back({edit.kind, edit.index, edit.value, std::this_thread::get_id(),
                    queue != nullptr && queue->IsSendingOnThisThread(), queue != nullptr && queue->IsSending()});
    if (during) during(edit);
  }
  MHostEditQueue* queue = nullptr;
  std::vector<Sent> sent;
  std::function<void(const MHostEdit&)> during;
};

// Runs `what` on a thread of its own (an editor's event loop, the audio
// thread) and waits for it; answers that thread's id.
std::thread::id OnAnotherThread(const std::function<void()>& what) {
  return std::async(std::launch::async,
                    [&] {
                      what();
                      return std::this_thread::get_id();
                    })
      .get();
}

// A step of an edit sequence: begin, value or end.
struct Step {
  Kind kind;
  int32_t index;
  double value = 0.0;
};

std::string Describe(const std::vector<Step>& steps) {
  std::string text;
  for (const Step& s : steps)
    text += (s.kind == Kind::kBegin ? "B" : s.kind == Kind::kEnd ? "E" : "V") + std::to_string(s.index) + " ";
  return text;
}

class HostEditQueueTest : public ::testing::Test {
 protected:
  // A queue made on this thread, on the test's clock.
  MHostEditQueue& Make(Options options = {}) {
    options.clock = [this] { return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(now.load())); };
    queue = std::make_unique<MHostEditQueue>(sink, std::move(options));
    sink.queue = queue.get();
    sink.sent.clear();
    return *queue;
  }
  void Advance(std::chrono::milliseconds by) { now.fetch_add(std::chrono::nanoseconds(by).count()); }

  void Submit(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      if (s.kind == Kind::kBegin) queue->Begin(s.index);
      if (s.kind == Kind::kValue) queue->Value(s.index, s.value);
      if (s.kind == Kind::kEnd) queue->End(s.index);
    }
  }
  // One block on an audio thread of its own: what waits goes to the host.
  std::thread::id RunBlock() {
    return OnAnotherThread([&] {
      const MHostEditQueue::Block block(*queue);
      if (queue->HasQueued()) queue->SendQueued();
    });
  }
  std::vector<Step> SentSteps() const {
    std::vector<Step> steps;
    for (const Sent& s : sink.sent) steps.push_back({s.kind, s.index, s.value});
    return steps;
  }
  void ExpectSent(const std::vector<Step>& expected) {
    const std::vector<Step> got = SentSteps();
    EXPECT_EQ(Describe(got), Describe(expected));
    for (size_t i = 0; i < got.size() && i < expected.size(); ++i) {
      if (expected[i].kind != Kind::kValue) continue;
      EXPECT_EQ(got[i].value, expected[i].value) << i;
    }
  }

  std::atomic<int64_t> now{std::chrono::nanoseconds(1h).count()};
  RecordingSink sink;
  std::unique_ptr<MHostEditQueue> queue;
};

TEST_F(HostEditQueueTest, TheCreatingThreadAndTheAudioThreadSendAtOnceOthersWaitForTheNextBlock) {
  MHostEditQueue& edits = Make();
  edits.Value(1, 0.25);
  ASSERT_EQ(sink.sent.size(), 1u);
  EXPECT_EQ(sink.sent[0].thread, std::this_thread::get_id());

  OnAnotherThread([&] {
    Submit({{Kind::kBegin, 2}, {Kind::kValue, 2, 0.5}, {Kind::kEnd, 2}, {Kind::kValue, 3, 1.0}});
  });
  EXPECT_EQ(sink.sent.size(), 1u);
  EXPECT_TRUE(edits.HasQueued());
  sink.sent.clear();
  sink.sent.reserve(16);  // the test's sink records without allocating
  int64_t allocations = -1;
  const std::thread::id audio = OnAnotherThread([&] {
    const MHostEditQueue::Block block(edits);
    EXPECT_TRUE(edits.InsideBlock());
    vellisant::test::AllocationCounter counter;
    ASSERT_TRUE(edits.HasQueued());
    edits.SendQueued();
    allocations = counter.Allocations();
    EXPECT_FALSE(edits.HasQueued());
    // The audio thread's own edit inside the block goes at once.
    edits.Value(4, 0.75);
  });
  EXPECT_EQ(allocations, 0);
  ExpectSent(
      {{Kind::kBegin, 2}, {Kind::kValue, 2, 0.5}, {Kind::kEnd, 2}, {Kind::kValue, 3, 1.0}, {Kind::kValue, 4, 0.75}});
  for (const Sent& s : sink.sent) EXPECT_EQ(s.thread, audio);
  EXPECT_FALSE(edits.InsideBlock());

  // Sent once: the next block has nothing; a thread outside a block queues
  // even when it ran blocks before.
  sink.sent.clear();
  RunBlock();
  EXPECT_TRUE(sink.sent.empty());
  OnAnotherThread([&] {
    { const MHostEditQueue::Block block(edits); }
    edits.Value(5, 0.5);
  });
  EXPECT_TRUE(sink.sent.empty());
  RunBlock();
  ExpectSent({{Kind::kValue, 5, 0.5}});
}

TEST_F(HostEditQueueTest, SendAtOnceSendsEveryThreadsEditsOnThatThread) {
  Options options;
  options.otherThreads = MHostEditQueue::OtherThreads::kSendAtOnce;
  options.queueCapacity = 0;
  Make(options);
  const std::thread::id other = OnAnotherThread([&] { Submit({{Kind::kBegin, 1}, {Kind::kValue, 1, 0.5}}); });
  ASSERT_EQ(sink.sent.size(), 2u);
  EXPECT_EQ(sink.sent[1].thread, other);
  // Nothing waits; a block sends nothing.
  sink.sent.clear();
  RunBlock();
  EXPECT_TRUE(sink.sent.empty());
}

// The edits of another thread as they reach the host at the next block.
TEST_F(HostEditQueueTest, QueuedGesturesStayWholeAndTheEndsKeepTheirRoom) {
  struct Case {
    const char* what;
    uint32_t capacity;
    int32_t maxGestures;
    std::vector<Step> submitted;
    std::vector<Step> expected;
  };
  std::vector<Step> longDrag{{Kind::kBegin, 1}};
  for (int i = 1; i <= 20; ++i) longDrag.push_back({Kind::kValue, 1, i / 20.0});
  longDrag.push_back({Kind::kEnd, 1});
  // Of a ring of 8 with room kept for 2 ends, 6 edits that are not ends:
  // the begin and the first 5 values.
  std::vector<Step> keptOfDrag(longDrag.begin(), longDrag.begin() + 6);
  keptOfDrag.push_back({Kind::kEnd, 1});
  const Case cases[] = {
      {"an end without its begin is dropped",
       64,
       32,
       {{Kind::kEnd, 1}, {Kind::kValue, 1, 0.5}},
       {{Kind::kValue, 1, 0.5}}},
      {"a second begin is dropped",
       64,
       32,
       {{Kind::kBegin, 1}, {Kind::kBegin, 1}, {Kind::kValue, 1, 0.5}, {Kind::kEnd, 1}},
       {{Kind::kBegin, 1}, {Kind::kValue, 1, 0.5}, {Kind::kEnd, 1}}},
      {"a second end is dropped",
       64,
       32,
       {{Kind::kBegin, 1}, {Kind::kEnd, 1}, {Kind::kEnd, 1}},
       {{Kind::kBegin, 1}, {Kind::kEnd, 1}}},
      {"a begin beyond the gestures kept is dropped with its end",
       64,
       2,
       {{Kind::kBegin, 1}, {Kind::kBegin, 2}, {Kind::kBegin, 3}, {Kind::kEnd, 3}, {Kind::kEnd, 1}, {Kind::kEnd, 2}},
       {{Kind::kBegin, 1}, {Kind::kBegin, 2}, {Kind::kEnd, 1}, {Kind::kEnd, 2}}},
      {"a full queue still takes the end of its gesture", 8, 2, longDrag, keptOfDrag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options options;
    options.queueCapacity = c.capacity;
    options.maxQueuedGestures = c.maxGestures;
    Make(options);
    OnAnotherThread([&] { Submit(c.submitted); });
    EXPECT_TRUE(sink.sent.empty());
    RunBlock();
    ExpectSent(c.expected);
  }
}

TEST_F(HostEditQueueTest, WithoutABlockForASecondOrSuspendedTheQueuedEditsAreDroppedButBegunEnds) {
  MHostEditQueue& edits = Make();
  auto fromEditor = [&](const std::vector<Step>& steps) { OnAnotherThread([&] { Submit(steps); }); };
  // A second without a block is still the host processing; beyond it not.
  Advance(1000ms);
  fromEditor({{Kind::kBegin, 1}, {Kind::kValue, 1, 0.25}});
  Advance(1ms);
  fromEditor({{Kind::kValue, 1, 0.5}, {Kind::kBegin, 2}, {Kind::kEnd, 2}, {Kind::kEnd, 1}});
  RunBlock();
  ExpectSent({{Kind::kBegin, 1}, {Kind::kValue, 1, 0.25}, {Kind::kEnd, 1}});

  // A block starts the second afresh.
  sink.sent.clear();
  Advance(5000ms);
  RunBlock();
  fromEditor({{Kind::kValue, 3, 0.5}});
  Advance(1000ms);
  fromEditor({{Kind::kValue, 3, 0.75}});
  RunBlock();
  ExpectSent({{Kind::kValue, 3, 0.5}, {Kind::kValue, 3, 0.75}});

  // Suspended, the same; Resume or a block ends it.
  sink.sent.clear();
  fromEditor({{Kind::kBegin, 4}});
  edits.Suspend();
  fromEditor({{Kind::kValue, 4, 0.5}, {Kind::kBegin, 5}, {Kind::kEnd, 4}});
  edits.Resume();
  fromEditor({{Kind::kValue, 6, 0.5}});
  edits.Suspend();
  RunBlock();
  fromEditor({{Kind::kValue, 7, 0.5}});
  RunBlock();
  ExpectSent({{Kind::kBegin, 4}, {Kind::kEnd, 4}, {Kind::kValue, 6, 0.5}, {Kind::kValue, 7, 0.5}});
}

// The open-gesture set, as edits sent at once on any thread keep it.
TEST_F(HostEditQueueTest, TheOpenGestureSetWrapsLoneValuesAndDropsWhatIsNotItsThreads) {
  Options options;
  options.otherThreads = MHostEditQueue::OtherThreads::kSendAtOnce;
  options.trackGestures = true;
  options.maxOpenGestures = 2;
  struct Case {
    const char* what;
    std::vector<Step> submitted;
    std::vector<Step> expected;
  };
  const Case cases[] = {
      {"a value outside a gesture is one of its own",
       {{Kind::kValue, 1, 0.5}},
       {{Kind::kBegin, 1}, {Kind::kValue, 1, 0.5}, {Kind::kEnd, 1}}},
      {"a value inside its gesture is a step of it",
       {{Kind::kBegin, 1}, {Kind::kValue, 1, 0.5}, {Kind::kValue, 2, 0.25}, {Kind::kEnd, 1}},
       {{Kind::kBegin, 1},
        {Kind::kValue, 1, 0.5},
        {Kind::kBegin, 2},
        {Kind::kValue, 2, 0.25},
        {Kind::kEnd, 2},
        {Kind::kEnd, 1}}},
      {"an end without its begin is dropped", {{Kind::kEnd, 1}}, {}},
      {"a second begin opens a second entry, closed by a second end",
       {{Kind::kBegin, 1},
        {Kind::kBegin, 1},
        {Kind::kEnd, 1},
        {Kind::kValue, 1, 0.5},
        {Kind::kEnd, 1},
        {Kind::kEnd, 1}},
       {{Kind::kBegin, 1}, {Kind::kBegin, 1}, {Kind::kEnd, 1}, {Kind::kValue, 1, 0.5}, {Kind::kEnd, 1}}},
      {"a begin beyond the set is dropped with its end",
       {{Kind::kBegin, 1}, {Kind::kBegin, 2}, {Kind::kBegin, 3}, {Kind::kEnd, 3}, {Kind::kEnd, 2}, {Kind::kEnd, 1}},
       {{Kind::kBegin, 1}, {Kind::kBegin, 2}, {Kind::kEnd, 2}, {Kind::kEnd, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MHostEditQueue& edits = Make(options);
    Submit(c.submitted);
    ExpectSent(c.expected);
    EXPECT_EQ(edits.GetOpenGestureCount(), 0);
  }

  // The set is one thread's while a gesture is open: another thread's begin
  // and end are dropped, and its value is a gesture of its own.
  MHostEditQueue& edits = Make(options);
  edits.Begin(1);
  OnAnotherThread([&] { Submit({{Kind::kBegin, 2}, {Kind::kEnd, 1}, {Kind::kValue, 1, 0.5}}); });
  // Inside a block a value is the block's, never wrapped.
  OnAnotherThread([&] {
    const MHostEditQueue::Block block(edits);
    edits.Value(3, 0.25);
  });
  edits.End(1);
  ExpectSent({{Kind::kBegin, 1},
              {Kind::kBegin, 1},
              {Kind::kValue, 1, 0.5},
              {Kind::kEnd, 1},
              {Kind::kValue, 3, 0.25},
              {Kind::kEnd, 1}});
  // Once closed, another thread may open one.
  sink.sent.clear();
  OnAnotherThread([&] { Submit({{Kind::kBegin, 2}, {Kind::kEnd, 2}}); });
  ExpectSent({{Kind::kBegin, 2}, {Kind::kEnd, 2}});
}

TEST_F(HostEditQueueTest, EverySendIsInsideTheEchoGuardWhichOtherThreadsSeeAsSending) {
  Options options;
  options.otherThreads = MHostEditQueue::OtherThreads::kSendAtOnce;
  options.trackGestures = true;
  MHostEditQueue& edits = Make(options);
  // What a host answering from another thread finds, between and during
  // the three sends of a lone value.
  std::vector<std::pair<bool, bool>> seenElsewhere;
  sink.during = [&](const MHostEdit&) {
    OnAnotherThread([&] { seenElsewhere.emplace_back(edits.IsSending(), edits.IsSendingOnThisThread()); });
  };
  EXPECT_FALSE(edits.IsSending());
  edits.Value(1, 0.5);
  ASSERT_EQ(sink.sent.size(), 3u);
  for (const Sent& s : sink.sent) {
    EXPECT_TRUE(s.guardedHere);
    EXPECT_TRUE(s.guarded);
  }
  ASSERT_EQ(seenElsewhere.size(), 3u);
  for (const auto& [sending, here] : seenElsewhere) {
    EXPECT_TRUE(sending);
    EXPECT_FALSE(here);
  }
  EXPECT_FALSE(edits.IsSending());
  EXPECT_FALSE(edits.IsSendingOnThisThread());

  // The queued edits too, on the audio thread; and a scope an adapter opens
  // itself nests.
  sink.during = nullptr;
  sink.sent.clear();
  Make();
  OnAnotherThread([&] { queue->Value(2, 0.5); });
  RunBlock();
  ASSERT_EQ(sink.sent.size(), 1u);
  EXPECT_TRUE(sink.sent[0].guardedHere);
  {
    const MHostEditQueue::SendScope outer(*queue);
    { const MHostEditQueue::SendScope inner(*queue); }
    EXPECT_TRUE(queue->IsSendingOnThisThread());
    EXPECT_TRUE(queue->IsSending());
  }
  EXPECT_FALSE(queue->IsSending());
  // Another queue's send is not this one's.
  RecordingSink otherSink;
  MHostEditQueue other(otherSink, Options{});
  otherSink.queue = queue.get();
  other.Value(1, 0.5);
  ASSERT_EQ(otherSink.sent.size(), 1u);
  EXPECT_FALSE(otherSink.sent[0].guardedHere);
  EXPECT_FALSE(otherSink.sent[0].guarded);
}

// A change made without a held button, as a script: "c1" a change of
// parameter 1, "b1" "v1" "e1" a begin, value or end, "p" the editor's
// timer (EndProcessedChanges), "P" the editor closing (all), "|" one whole
// block on an audio thread, "[" and "]" a block that begins and later
// ends there, "t999" the clock moved on by 999 ms, "s" a suspension.
// What the host received, with the blocks among it: its gesture stays open
// until a block begun after the value has run, then ends.
struct ChangeCase {
  const char* name;
  const char* script;
  const char* expected;
  bool tracked = false;  // the VST 3 adapter's options
  int32_t maxPending = 16;
};

class HeldBlock {
 public:
  explicit HeldBlock(MHostEditQueue& queue)
      : thread_([this, &queue] {
          const MHostEditQueue::Block block(queue);
          begun_.set_value();
          release_.get_future().wait();
        }) {
    begun_.get_future().wait();
  }
  ~HeldBlock() {
    release_.set_value();
    thread_.join();
  }

 private:
  std::promise<void> begun_, release_;
  std::thread thread_;
};

TEST_F(HostEditQueueTest, AChangesGestureEndsOnceABlockBegunAfterItsValueHasRun) {
  const ChangeCase cases[] = {
      {"ends at the timer after a block", "c1 p | p p", "B1 V1 | E1"},
      {"a block running at the value does not count", "[ c1 ] p | p", "[ B1 V1 ] | E1"},
      {"a later value extends it", "c1 | c1 p | p", "B1 V1 | V1 | E1"},
      {"a value of its own extends it too", "c1 | v1 p | p", "B1 V1 | V1 | E1"},
      {"each parameter its own", "c1 | c2 p | p", "B1 V1 | B2 V2 E1 | E2"},
      {"a drag takes it over and ends it", "c1 b1 v1 | p e1 p", "B1 V1 V1 | E1"},
      {"no block for a second: it ends", "c1 t1000 p t1 p", "B1 V1 E1"},
      {"suspended: it ends", "c1 s p", "B1 V1 E1"},
      {"the editor closes: it ends", "c1 P p |", "B1 V1 E1 |"},
      {"beyond the book: at once", "c1 c2 | p", "B1 V1 B2 V2 E2 | E1", false, 1},
      {"tracked: the same", "c1 v1 p | p", "B1 V1 V1 | E1", true},
      {"tracked: a drag takes it over", "c1 b1 | p e1", "B1 V1 | E1", true},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    if (c.tracked) {
      options.otherThreads = MHostEditQueue::OtherThreads::kSendAtOnce;
      options.trackGestures = true;
      options.queueCapacity = 0;
    }
    options.maxPendingChanges = c.maxPending;
    MHostEditQueue& edits = Make(options);
    std::string log;
    sink.during = [&](const MHostEdit& edit) {
      log += (edit.kind == Kind::kBegin ? "B" : edit.kind == Kind::kEnd ? "E" : "V") + std::to_string(edit.index) + " ";
    };
    std::unique_ptr<HeldBlock> held;
    std::string script = c.script;
    for (size_t at = 0; at < script.size();) {
      const size_t end = std::min(script.find(' ', at), script.size());
      const std::string token = script.substr(at, end - at);
      at = end + 1;
      const int32_t n = token.size() > 1 ? std::stoi(token.substr(1)) : 0;
      switch (token[0]) {
        case 'c':
          edits.Change(n, 0.5);
          break;
        case 'b':
          edits.Begin(n);
          break;
        case 'v':
          edits.Value(n, 0.5);
          break;
        case 'e':
          edits.End(n);
          break;
        case 'p':
          edits.EndProcessedChanges();
          break;
        case 'P':
          edits.EndProcessedChanges(true);
          break;
        case 's':
          edits.Suspend();
          break;
        case 't':
          Advance(std::chrono::milliseconds(n));
          break;
        case '|':
          RunBlock();
          log += "| ";
          break;
        case '[':
          held = std::make_unique<HeldBlock>(edits);
          log += "[ ";
          break;
        case ']':
          held.reset();
          log += "] ";
          break;
      }
    }
    EXPECT_EQ(log, std::string(c.expected) + " ");
    EXPECT_EQ(edits.GetPendingChangeCount(), 0);
    if (c.tracked) {
      EXPECT_EQ(edits.GetOpenGestureCount(), 0);
    }
    // The value went as sent.
    for (const Sent& s : sink.sent) {
      if (s.kind == Kind::kValue) {
        EXPECT_EQ(s.value, 0.5);
      }
    }
  }
}

// The changes are the editor's thread's: another thread's goes as a
// gesture of its own, and the timer on another thread ends nothing.
TEST_F(HostEditQueueTest, AnotherThreadsChangeIsAGestureOfItsOwnAndItsTimerEndsNothingHere) {
  Options options;
  options.otherThreads = MHostEditQueue::OtherThreads::kSendAtOnce;
  MHostEditQueue& edits = Make(options);
  edits.Change(1, 0.5);
  OnAnotherThread([&] {
    edits.Change(2, 0.25);
    edits.EndProcessedChanges(true);
  });
  ExpectSent({{Kind::kBegin, 1}, {Kind::kValue, 1, 0.5}, {Kind::kBegin, 2}, {Kind::kValue, 2, 0.25}, {Kind::kEnd, 2}});
  EXPECT_EQ(edits.GetPendingChangeCount(), 1);
  RunBlock();
  edits.EndProcessedChanges();
  EXPECT_EQ(SentSteps().back().kind, Kind::kEnd);
  EXPECT_EQ(edits.GetPendingChangeCount(), 0);
}

}  // namespace
