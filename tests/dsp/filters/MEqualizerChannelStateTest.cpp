/*
 * Follows a channel state from construction, when it holds no biquad states or queue storage,
 * through a first coefficient update to its destruction.
 */
#include "dsp/filters/MEqualizerChannelState.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

template <typename F>
void ForEachSet(MEqualizerChannelState& state, F f) {
  for (IIRStateSet& set : state.bandSections) f(set);
  for (IIRStateSet& set : state.highPassSections) f(set);
  for (IIRStateSet& set : state.lowPassSections) f(set);
}

TEST(MEqualizerChannelStateTest, ANewStateHoldsNoBiquadStatesUntilTheFirstUpdate) {
  auto state = std::make_unique<MEqualizerChannelState>();
  int sets = 0;
  ForEachSet(*state, [&sets](IIRStateSet& set) {
    ++sets;
    EXPECT_EQ(set.single.Get(), nullptr);
    EXPECT_EQ(set.wide.Get(), nullptr);
    EXPECT_EQ(set.mixed.Get(), nullptr);
    // The stamp starts at all ones and takes the filter's changeCount on Update, as the second
    // pass checks.
    EXPECT_EQ(set.mixed.Stamp(), 0xFFFFFFFFu);
    for (double w : set.words) EXPECT_EQ(w, 0.0);
  });
  EXPECT_EQ(sets, 124);
  EXPECT_EQ(state->words[0], 0u);
  EXPECT_EQ(state->words[1], 0u);
  for (const MArrayQueue<float>& q : state->queues) {
    EXPECT_EQ(q.GetQueued(), 0);
    EXPECT_EQ(q.GetData(), nullptr);
  }

  MAudioFilters::Filter<double> peak;
  peak.Setup(MAudioFilters::Peak, 6.0, 1000.0, 48000.0, 1.0);
  ForEachSet(*state, [&peak](IIRStateSet& set) {
    set.Update(peak);
    EXPECT_NE(set.mixed.Get(), nullptr);
    EXPECT_EQ(set.mixed.Stamp(), peak.changeCount);
  });
  // Storage taken by the processing is given back with the state.
  const float block[3] = {1, 2, 3};
  // A queue buffer now exists beside the biquad states. No expectation follows the reset, so a bad
  // destructor would show only as a crash or in a leak checker.
  state->queues[2].Write(block, 3);
  state.reset();
}

}  // namespace
