/*
 * Runs the channel modes on host bus tables in the order block processing uses: Prepare converts
 * the inputs and may redirect table entries or the table pointers themselves, an effect works on
 * the result, and Complete turns the signals back and restores the host's view. Tables owns the
 * buffers, Effect is a gain and delay whose result can be computed by hand, and HookLog notes the
 * callback for the dry channel. Complete has to get the same pointer variables that Prepare
 * changed.
 */
#include "plugin/MChannelModes.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kN = 64;

// Bus tables over owned buffers: `buses` buses of `channels` channels.
struct Tables {
  // Each bus takes eight table slots, so channel c of bus b sits at b * 8 + c and the second bus
  // starts at slot 8. Slots without a channel stay null. Outputs start at -99, which makes a
  // sample nobody wrote stand out.
  Tables(int32_t buses, int32_t channels) {
    for (int32_t b = 0; b < buses; ++b) {
      for (int32_t c = 0; c < channels; ++c) {
        inputs.emplace_back(kN, 0.0f);
        outputs.emplace_back(kN, -99.0f);
        in[b * 8 + c] = inputs.back().data();
        out[b * 8 + c] = outputs.back().data();
      }
    }
  }
  float* in[128] = {};
  float* out[128] = {};
  // A deque does not move its elements when it grows at the end, so the pointers stored in the
  // tables stay valid.
  std::deque<std::vector<float>> inputs, outputs;
};

// A neutral effect on `channels` channels: out = gain x in, `latency` late.
class Effect {
 public:
  Effect(int32_t channels, int32_t latency, float gain) : gain_(gain) {
    // Each line starts with `latency` zeros. Pushing before popping keeps its length constant and
    // lets a latency of 0 return the sample just pushed.
    for (int32_t c = 0; c < channels; ++c) lines_.emplace_back(size_t(latency), 0.0f);
  }
  void Process(float** in, float** out, int32_t n) {
    for (size_t c = 0; c < lines_.size(); ++c) {
      // Records the buffer address, not its samples, so a test can tell which host buffer the
      // effect was given.
      seen.push_back(in[c]);
      for (int32_t i = 0; i < n; ++i) {
        lines_[c].push_back(in[c][i]);
        out[c][i] = gain_ * lines_[c].front();
        lines_[c].pop_front();
      }
    }
  }
  std::vector<const float*> seen;

 private:
  float gain_;
  std::vector<std::deque<float>> lines_;
};

struct HookLog {
  static void Call(void* context, float* buffer, int32_t n, int32_t channel) {
    auto* log = static_cast<HookLog*>(context);
    log->buffer = buffer;
    log->samples = n;
    log->channel = channel;
  }
  float* buffer = nullptr;
  int32_t samples = 0;
  // Stays -1 as long as the hook has not been called.
  int32_t channel = -1;
};

// One block of mode `mode` through the effect, as block processing runs it.
void RunBlock(MChannelModes& modes, Tables& t, Effect& effect, int32_t buses, int32_t channels,
              HookLog* log = nullptr) {
  // Local copies, because Prepare may point them at other tables; the host's arrays stay reachable
  // through t.
  float** in = t.in;
  float** out = t.out;
  modes.Prepare(in, out, kN, buses, 1, channels, channels);
  effect.Process(in, out, kN);
  MChannelModes::DryChannelHook hook;
  if (log != nullptr) hook = {log, &HookLog::Call};
  modes.Complete(in, out, kN, 1, hook);
}

// The two channels differ in frequency and offset, so swapped channels or a wrong sign show up in
// the comparison.
float Left(int i) { return std::sin(0.1f * float(i)) + 0.25f; }
float Right(int i) { return std::cos(0.37f * float(i)) - 0.5f; }

void FillStereo(Tables& t, int block) {
  for (int i = 0; i < kN; ++i) {
    t.in[0][i] = Left(block * kN + i);
    t.in[1][i] = Right(block * kN + i);
  }
}

// Expected outputs for the stereo modes with a gain-g effect of latency L on
// the processed channel and the dry channel delayed by L as well: (L, R)
// at sample t given the inputs at t - L.
void ExpectedStereo(int mode, float g, float l, float r, float& outL, float& outR) {
  // Halving both here means m + s is l and m - s is r with no further factor: 1 and 0.5 give 0.75
  // and 0.25.
  const float m = (l + r) * 0.5f, s = (l - r) * 0.5f;
  switch (mode) {
    case 1:
      outL = g * l;
      outR = r;
      break;
    case 2:
      outL = l;
      outR = g * r;
      break;
    case 3:
      outL = g * m + s;
      outR = g * m - s;
      break;
    case 4:
      outL = m + g * s;
      outR = m - g * s;
      break;
    case 5:
      outL = g * m + g * s;
      outR = g * m - g * s;
      break;
    // The right channel is inverted before the effect and not turned back, hence the minus sign in
    // the result.
    case 6:
      outL = g * l;
      outR = -g * r;
      break;
    default:
      outL = g * l;
      outR = g * r;
      break;
  }
}

TEST(MChannelModesTest, StereoModesProcessTheirChannelAndDelayTheDryOne) {
  const int32_t latency = 10;
  for (int mode = 0; mode <= 6; ++mode) {
    MChannelModes modes;
    modes.SetMode(mode, nullptr);
    const bool single = mode >= 1 && mode <= 4;
    // The dry channel needs the effect's 10 samples too; otherwise mode 3 would join mid and side
    // from different moments.
    modes.ResetMonoDelay(single ? latency : 0);
    // Modes 1 to 4 process one channel; the others both.
    Effect effect(single ? 1 : 2, latency, 0.5f);
    Tables t(1, 2);
    std::vector<float> outL, outR;
    HookLog log;
    for (int block = 0; block < 3; ++block) {
      FillStereo(t, block);
      RunBlock(modes, t, effect, 1, 2, &log);
      outL.insert(outL.end(), t.out[0], t.out[0] + kN);
      outR.insert(outR.end(), t.out[1], t.out[1] + kN);
    }
    // The first 10 outputs come from the empty delay lines. Three blocks make the delays carry
    // over the borders at 64 and 128.
    for (int i = latency; i < 3 * kN; ++i) {
      float el, er;
      ExpectedStereo(mode, 0.5f, Left(i - latency), Right(i - latency), el, er);
      ASSERT_NEAR(outL[size_t(i)], el, 1e-5) << "mode " << mode << " sample " << i;
      ASSERT_NEAR(outR[size_t(i)], er, 1e-5) << "mode " << mode << " sample " << i;
    }
    // The tables are the host's again, and the dry channel went to slot 43.
    EXPECT_EQ(t.out[0], t.outputs[0].data());
    EXPECT_EQ(t.in[0], t.inputs[0].data());
    EXPECT_EQ(log.channel, single ? 1 : -1) << mode;
    if (single) {
      EXPECT_EQ(log.samples, kN);
    }
  }
}

TEST(MChannelModesTest, TheEffectSeesTheChannelOfItsMode) {
  // Right: the effect's first channel is the right input; Side: the side
  // signal, in the right input's buffer.
  for (int mode : {2, 4}) {
    MChannelModes modes;
    modes.SetMode(mode, nullptr);
    Tables t(1, 2);
    Effect effect(1, 0, 1.0f);
    FillStereo(t, 0);
    RunBlock(modes, t, effect, 1, 2);
    // Equal addresses show that the table entry was redirected to the right buffer, not its
    // samples copied into the left one.
    EXPECT_EQ(effect.seen[0], t.inputs[1].data()) << mode;
  }
}

TEST(MChannelModesTest, SharedInputBuffersSkipTheStereoModes) {
  MChannelModes modes;
  modes.SetMode(6, nullptr);
  Tables t(1, 2);
  // With one buffer behind both channels, inverting the right in place would flip the left as
  // well.
  t.in[1] = t.in[0];
  for (int i = 0; i < kN; ++i) t.in[0][i] = 1.0f;
  Effect effect(2, 0, 1.0f);
  RunBlock(modes, t, effect, 1, 2);
  EXPECT_EQ(t.out[1][0], 1.0f);  // not inverted
}

TEST(MChannelModesTest, TheSideChainPairIsPreparedAndNotTurnedBack) {
  MChannelModes modes;
  modes.SetMode(3, nullptr);
  Tables t(2, 2);
  for (int i = 0; i < kN; ++i) {
    t.in[8][i] = 1.0f;
    t.in[9][i] = 0.5f;
  }
  float** in = t.in;
  float** out = t.out;
  modes.Prepare(in, out, kN, 2, 1, 2, 2);
  modes.Complete(in, out, kN, 1, {});
  // Mid is (1 + 0.5) / 2 and side (1 - 0.5) / 2, still in the input buffers after Complete.
  EXPECT_FLOAT_EQ(t.in[8][0], 0.75f);
  EXPECT_FLOAT_EQ(t.in[9][0], 0.25f);
}

TEST(MChannelModesTest, SurroundHandsOnTheChosenPositionsAndDelaysTheOthers) {
  const bool chosen[8] = {true, true, false, false, true, false, false, false};
  const int32_t latency = 5;
  MChannelModes modes;
  modes.SetMode(7, chosen);
  EXPECT_EQ(modes.GetSurroundCount(), 3);
  modes.ResetSurroundDelays(latency, 1, 8);
  Tables t(1, 8);
  std::vector<std::vector<float>> outs(8);
  for (int block = 0; block < 2; ++block) {
    for (int c = 0; c < 8; ++c)
      for (int i = 0; i < kN; ++i) t.in[c][i] = float(100 * c + block * kN + i);
    float** in = t.in;
    float** out = t.out;
    modes.Prepare(in, out, kN, 1, 1, 8, 8);
    // Prepare hands on a packed table: its entries 0, 1 and 2 lead to the host's positions 0, 1
    // and 4.
    ASSERT_NE(in, t.in);
    EXPECT_EQ(in[0], t.in[0]);
    EXPECT_EQ(in[1], t.in[1]);
    EXPECT_EQ(in[2], t.in[4]);
    EXPECT_EQ(out[2], t.out[4]);
    // The effect has no latency of its own, so the 5 samples of delay can be seen on the unchosen
    // channels alone.
    Effect effect(3, 0, 2.0f);
    effect.Process(in, out, kN);
    modes.Complete(in, out, kN, 1, {});
    for (int c = 0; c < 8; ++c) outs[size_t(c)].insert(outs[size_t(c)].end(), t.out[c], t.out[c] + kN);
  }
  for (int c = 0; c < 8; ++c) {
    for (int i = 0; i < 2 * kN; ++i) {
      // At i = 7, chosen channel 4 gives 2 x 407 = 814 and unchosen channel 2 gives 200 + 7 - 5 =
      // 202.
      const float expected =
          chosen[c] ? 2.0f * float(100 * c + i) : (i < latency ? 0.0f : float(100 * c + i - latency));
      ASSERT_EQ(outs[size_t(c)][size_t(i)], expected) << c << " " << i;
    }
  }
  // Two channels per bus with their own buffers: the tables stay.
  Tables stereo(1, 2);
  float** in = stereo.in;
  float** out = stereo.out;
  modes.Prepare(in, out, kN, 1, 1, 2, 2);
  EXPECT_EQ(in, stereo.in);
  EXPECT_EQ(out, stereo.out);
}

TEST(MChannelModesTest, BlocksAllocateNothing) {
  MChannelModes modes;
  modes.SetMode(3, nullptr);
  modes.ResetMonoDelay(300);
  Tables t(1, 2);
  Effect effect(1, 0, 1.0f);
  RunBlock(modes, t, effect, 1, 2);
  float** in = t.in;
  float** out = t.out;
  vellisant::test::AllocationCounter counter;
  // Effect is left out of the counted loop because its deques may allocate; only Prepare and
  // Complete are under test.
  for (int i = 0; i < 10; ++i) {
    in = t.in;
    // Both pointers start from the host's tables again, as they would with each new block.
    out = t.out;
    modes.Prepare(in, out, kN, 1, 1, 2, 2);
    modes.Complete(in, out, kN, 1, {});
  }
  EXPECT_EQ(counter.Allocations(), 0);
}

}  // namespace
