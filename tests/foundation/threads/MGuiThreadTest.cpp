/*
 * Checks which thread counts as the GUI thread as it is set, replaced and released. The three
 * questions are asked together, on this thread and on a short-lived one, and compared as one
 * value. The setting is shared by the whole process, so each case has to clear it.
 */
#include "foundation/threads/MGuiThread.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

struct Answers {
  bool is = false;
  bool has = false;
  bool isOrNone = false;
  static Answers Here() { return {IsGuiThread(), HasGuiThread(), IsGuiThreadOrNone()}; }
  static Answers OnAnotherThread() {
    Answers answers;
    std::thread([&] { answers = Here(); }).join();
    return answers;
  }
  bool operator==(const Answers&) const = default;
};

// Each case leaves no GUI thread behind.
class MGuiThreadTest : public ::testing::Test {
 protected:
  // Releases this thread alone; a setting left by another thread would stay.
  void TearDown() override { ReleaseGuiThread(std::this_thread::get_id()); }
};

TEST_F(MGuiThreadTest, WithoutAWindowSystemNoThreadIsTheGuiThreadAndEachMayDoItsWork) {
  const Answers none{false, false, true};
  EXPECT_EQ(Answers::Here(), none);
  EXPECT_EQ(Answers::OnAnotherThread(), none);
}

TEST_F(MGuiThreadTest, TheThreadThatSetsItIsTheGuiThreadAndNoOtherIs) {
  SetGuiThread();
  EXPECT_EQ(Answers::Here(), (Answers{true, true, true}));
  EXPECT_EQ(Answers::OnAnotherThread(), (Answers{false, true, false}));
}

TEST_F(MGuiThreadTest, OnlyTheThreadThatIsSetIsReleased) {
  std::thread::id other;
  std::thread([&] { other = std::this_thread::get_id(); }).join();
  SetGuiThread();
  ReleaseGuiThread(other);  // an earlier window system's end
  EXPECT_TRUE(IsGuiThread());
  ReleaseGuiThread(std::this_thread::get_id());
  EXPECT_EQ(Answers::Here(), (Answers{false, false, true}));
}

TEST_F(MGuiThreadTest, TheLastThreadToSetItWins) {
  // The setting outlasts the thread that made it: it has ended, yet HasGuiThread stays true.
  std::thread([] { SetGuiThread(); }).join();
  EXPECT_FALSE(IsGuiThread());
  EXPECT_TRUE(HasGuiThread());
  SetGuiThread();
  EXPECT_TRUE(IsGuiThread());
}

}  // namespace
