// The crossover's vector lanes against its one-channel loops: the same
// signal split once band by band (ProcessBand) and once all bands and
// channels at once in SSE2 and AVX2 lanes, and every sample of every band
// must carry the same bits, across block sizes, redesigns that keep the
// filter memory and a state release.

#include "dsp/kernels/ProcessorFeatures.h"
#include "multiband/MIIRCrossover.h"
#include "multiband/MMultiBandProcessor.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
const double kFrequencies[] = {90.0, 420.0, 1800.0, 5200.0, 13000.0};
// Each crossover moves a little, alternately up and down, and the order stays ascending.
const double kMoved[] = {110.0, 380.0, 2100.0, 4800.0, 14500.0};

// SSE2 is tested unconditionally, AVX2 only where the processor flag is set, since running its
// instructions elsewhere would fault.
std::vector<MIIRLaneKind> VectorKinds() {
  std::vector<MIIRLaneKind> kinds = {MIIRLaneKind::SSE2};
  if (ProcessorFeatureFlags::AVX2) kinds.push_back(MIIRLaneKind::AVX2);
  return kinds;
}

const char* Name(MIIRLaneKind kind) { return kind == MIIRLaneKind::AVX2 ? "AVX2" : "SSE2"; }

// A different signal per channel: tones, a step and a stretch of silence
// (the decay towards the anti-denormal floor).
double Signal(int32_t channel, int32_t k) {
  // Samples 1201 to 1499 of every 1500 are zero, so the filters decay on their own there.
  if (k % 1500 > 1200) return 0.0;
  const double tone = 0.6 * std::sin(0.013 * (channel + 1) * k) + 0.3 * std::sin(0.41 * k + channel);
  // The offset changes sign every 97 samples and starts at -0.25 on even channels and +0.25 on odd
  // ones.
  return tone + ((k / 97 + channel) % 2 ? 0.25 : -0.25);
}

// Compares the bytes, which is stricter than ==: 0.0 and -0.0 count as different, and equal NaN
// patterns count as the same.
bool SameBits(const double* a, const double* b, int32_t n) {
  return std::memcmp(a, b, sizeof(double) * size_t(n)) == 0;
}

}  // namespace

TEST(MIIRCrossoverLanesTest, TheLanesGiveTheBitsOfTheOneChannelLoops) {
  // Blocks of 64 and 1024 both end in a shorter block of 52 samples (2100 - 2048), while 7 divides
  // the total evenly.
  constexpr int32_t kTotal = 2100;
  for (const MIIRLaneKind kind : VectorKinds()) {
    for (int32_t mode = 0; mode <= 5; ++mode) {
      for (int32_t bands = 2; bands <= 6; ++bands) {
        for (const int32_t block : {1, 7, 64, 1024}) {
          // An SSE2 register holds two doubles and an AVX2 register four, so these counts include
          // ones that are no multiple of either width.
          for (const int32_t channels : {1, 2, 3, 6}) {
            SCOPED_TRACE(testing::Message() << Name(kind) << ", mode " << mode << ", " << bands << " bands, block "
                                            << block << ", " << channels << " channels");
            MIIRCrossover crossover;
            crossover.SetBands(bands, kFrequencies, kRate, mode);
            // Each path needs its own filter memory, because processing a block advances it. The
            // states sit behind unique_ptr, so the raw pointers in laneStates stay valid while the
            // vectors grow.
            std::vector<std::unique_ptr<MIIRCrossoverChannelState>> scalar, lanes;
            std::vector<MIIRCrossoverChannelState*> laneStates;
            auto input = std::vector<std::vector<double>>(size_t(channels), std::vector<double>(size_t(block)));
            // There are six buffers per channel whatever the band count, so band b of channel c is
            // always at c * 6 + b.
            auto expected = std::vector<std::vector<double>>(size_t(channels) * 6, std::vector<double>(size_t(block)));
            auto actual = std::vector<std::vector<double>>(size_t(channels) * 6, std::vector<double>(size_t(block)));
            auto bandPointers = std::vector<std::vector<double*>>(size_t(channels));
            std::vector<double* const*> bandTables;
            std::vector<const double*> sources;
            for (int32_t c = 0; c < channels; ++c) {
              scalar.push_back(std::make_unique<MIIRCrossoverChannelState>());
              lanes.push_back(std::make_unique<MIIRCrossoverChannelState>());
              scalar.back()->Prepare(block);
              lanes.back()->Prepare(block);
              laneStates.push_back(lanes.back().get());
              // The six pointers go in before the table's data() is taken on the next line; a
              // later push_back could move the table and leave bandTables pointing at freed
              // memory.
              for (int32_t b = 0; b < 6; ++b) bandPointers[size_t(c)].push_back(actual[size_t(c * 6 + b)].data());
              bandTables.push_back(bandPointers[size_t(c)].data());
              sources.push_back(input[size_t(c)].data());
            }
            for (int32_t done = 0, index = 0; done < kTotal; done += block, ++index) {
              const int32_t n = std::min(block, kTotal - done);
              // Moved crossovers keep the memory; a release starts it again.
              if (index == 3 || done >= kTotal / 2) {
                // In the second half odd blocks use the moved frequencies and even ones the first
                // set, so with blocks of one sample the design changes at every sample.
                crossover.SetBands(bands, (index % 2) != 0 ? kMoved : kFrequencies, kRate, mode);
              }
              if (index == 5) {
                // Only channel 0 is released, on both sides alike, so one channel restarts from
                // silence while the others keep their memory. It happens in the sixth block, which
                // a block size of 1024 never reaches.
                scalar[0]->Release();
                lanes[0]->Release();
              }
              for (int32_t c = 0; c < channels; ++c) {
                for (int32_t k = 0; k < n; ++k) input[size_t(c)][size_t(k)] = Signal(c, done + k);
              }
              for (int32_t c = 0; c < channels; ++c) {
                for (int32_t b = 0; b < bands; ++b) {
                  crossover.ProcessBand(*scalar[size_t(c)], b, input[size_t(c)].data(),
                                        expected[size_t(c * 6 + b)].data(), n);
                }
              }
              crossover.ProcessBands(laneStates.data(), sources.data(), bandTables.data(), channels, bands, n, kind);
              for (int32_t c = 0; c < channels; ++c) {
                for (int32_t b = 0; b < bands; ++b) {
                  // Only the first n samples are compared; in a short last block the rest of the
                  // buffers still hold the previous block.
                  ASSERT_TRUE(SameBits(expected[size_t(c * 6 + b)].data(), actual[size_t(c * 6 + b)].data(), n))
                      << "channel " << c << ", band " << b << ", block at " << done;
                }
              }
            }
          }
        }
      }
    }
  }
}

TEST(MIIRCrossoverLanesTest, TheProcessorGivesTheSameBitsWithAndWithoutVectorLanes) {
  // The flags are global to the program, so they are saved here and put back at the end. The
  // checks in between are EXPECTs, which carry on after a failure; an ASSERT would leave before
  // the flags are restored.
  const bool sse2 = ProcessorFeatureFlags::SSE2;
  const bool avx2 = ProcessorFeatureFlags::AVX2;
  for (const int32_t mode : {0, 1, 4}) {
    std::vector<float> reference[2];
    // Variant 0 runs without vector lanes and must come first, because it records the reference
    // that 1 (SSE2) and 2 (SSE2 and AVX2) are compared with.
    for (const int32_t variant : {0, 1, 2}) {
      if (variant == 2 && !avx2) continue;
      ProcessorFeatureFlags::SSE2 = variant > 0;
      ProcessorFeatureFlags::AVX2 = variant == 2;
      MMultiBandBands bands;
      MMultiBandProcessor processor(bands);
      bands.SetSampleRate(kRate);
      bands.bandCount = 6;
      for (int32_t i = 0; i < 5; ++i) bands.limits[i].asFloat.value = std::log10(kFrequencies[i]);
      bands.crossoverMode = mode;
      bands.OnGlobalChange(true);
      processor.Prepare(1, 1, 2, 256);
      std::vector<float> in[2], out[2];
      float* inputs[128] = {};
      float* outputs[128] = {};
      for (int32_t c = 0; c < 2; ++c) {
        in[c].resize(3000);
        out[c].assign(3000, 0.0f);
        for (int32_t k = 0; k < 3000; ++k) in[c][size_t(k)] = float(Signal(c, k));
      }
      MPluginProcessingInfo info;
      for (int32_t done = 0; done < 3000; done += 200) {
        for (int32_t c = 0; c < 2; ++c) {
          inputs[c] = in[c].data() + done;
          outputs[c] = out[c].data() + done;
        }
        // Integer division moves the third crossover by 20 Hz per block, from 1800 Hz in the first
        // to 2080 Hz in the last of the 15 blocks. OnBandParameterChanged only marks the change;
        // the processor picks it up in ProcessBlock.
        bands.limits[2].asFloat.value = std::log10(1800.0 + done / 10);
        bands.OnBandParameterChanged();
        processor.ProcessBlock(&info, inputs, outputs, 200);
      }
      for (int32_t c = 0; c < 2; ++c) {
        if (variant == 0) {
          reference[c] = out[c];
        } else {
          EXPECT_EQ(std::memcmp(reference[c].data(), out[c].data(), sizeof(float) * 3000), 0)
              << "mode " << mode << ", variant " << variant << ", channel " << c;
        }
      }
    }
  }
  ProcessorFeatureFlags::SSE2 = sse2;
  ProcessorFeatureFlags::AVX2 = avx2;
}
