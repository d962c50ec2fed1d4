#pragma once
// The side-chain detector: shapes, channel by channel, the signal that a
// modulator's follower listens to. Five stages may run, in this order: a
// psycho-acoustic prefilter (four fixed sections approximating a loudness
// curve), a low-pass, a high-pass, a six-band equalizer, and spectral
// smoothing (two all-pass cascades 90 degrees apart whose rectified phase
// mixtures average into a smooth envelope).
//
// Threads: Prepare and the storage run when processing is prepared or on
// the owner's settings thread; SetupFilters and Process run on the audio
// thread too and allocate nothing. The record has no lock of its own.

#include "dsp/equalizer/MEqualizerProcessor.h"
#include "dsp/filters/IIRStateSet.h"
#include "dsp/filters/MAudioFilters.h"

#include <cstdint>
#include <memory>

class MXMLStoreContext;

struct MDynamicsProcessorSideChain {
  // Spectral smoothing works through blocks of at most this many samples,
  // so its work buffers never grow during processing.
  static constexpr int32_t kWorkBlock = 1024;
  static constexpr int32_t kPrefilterSections = 4;
  static constexpr int32_t kQuadratureStages = 4;

  // The model ranges of the corners and Q values (the modulator's band-pass
  // parameters); stored values are brought into them when loaded.
  static constexpr double kMinFrequency = 20.0;
  static constexpr double kMaxFrequency = 20000.0;
  static constexpr double kMinQ = 0.05;
  static constexpr double kMaxQ = 10.0;

  // The running filter states of one channel; created on first use.
  struct ChannelState {
    IIRStateSet lowPass;
    IIRStateSet highPass;
    MEqualizerBase::ChannelState equalizer;
    IIRStateSet prefilter[kPrefilterSections];
    IIRStateSet quadrature[2 * kQuadratureStages];  // stage by stage: branch 0, branch 1
    // Set by Process, cleared by ReleaseChannelState: a state that has not
    // run since it was released (or made) is released already.
    bool ran = false;
  };

  // Builds the equalizer with its corner values and the work buffers, with
  // the default settings.
  MDynamicsProcessorSideChain();
  MDynamicsProcessorSideChain(const MDynamicsProcessorSideChain&) = delete;
  MDynamicsProcessorSideChain& operator=(const MDynamicsProcessorSideChain&) = delete;

  // The defaults of the first eight fields; nothing else changes.
  static void SetDefaultFilterSettings(MDynamicsProcessorSideChain& record);

  // Stores the rate, designs the prefilter and quadrature sections for it
  // (sections already designed for that rate stay as they are) and
  // prepares the equalizer (which recalculates it).
  static void Prepare(MDynamicsProcessorSideChain& record, double sampleRate);
  // Designs the low-pass and high-pass stages: a corner within 1 Hz of its
  // end of the audio range (20000 Hz, 20 Hz), or filtersEnabled off, leaves
  // its stage off. audio thread too: no allocation.
  static void SetupFilters(MDynamicsProcessorSideChain& record, double sampleRate);
  // True when any stage would run.
  static bool IsActive(const MDynamicsProcessorSideChain& record) noexcept;
  // audio thread: runs the active stages over n samples from input to output
  // (they may be the same array).
  static void Process(MDynamicsProcessorSideChain& record, ChannelState& state, const float* input, float* output,
                      int32_t n);
  // Frees the primitive filter states of one channel (the equalizer's too);
  // they are created again on first use. Not while the channel is processed.
  // A state that has not run since its last release is left as it is.
  static void ReleaseChannelState(MDynamicsProcessorSideChain& record, ChannelState& state);

  // The switches and filter settings as attributes of the context's element
  // (the four corner and Q attributes only with withFrequencies), then the
  // equalizer in its child "SideChainEq". Loading parses what is present and
  // brings corners and Q values into their ranges; it never fails.
  static void Store(MDynamicsProcessorSideChain& record, MXMLStoreContext& context, bool withFrequencies);

  bool filtersEnabled = false;    // the low-pass and high-pass stages may run
  double minFrequency = 20.0;     // high-pass corner, Hz
  double maxFrequency = 20000.0;  // low-pass corner, Hz
  double resonance = 0.707;       // Q of the low-pass
  double maxQ = 0.5;              // Q of the high-pass
  bool psychoAcousticPrefiltering = false;
  bool threePhaseFiltering = false;  // spectral smoothing
  bool equalizerEnabled = false;
  MEqualizerProcessor<6, 0, 0> equalizer;
  // The equalizer's own corner filters (log10 Hz), handed to it at
  // construction; at the ends of the range they are off.
  double equalizerHighPassX = MEqualizerBase::kMinX;
  double equalizerLowPassX = MEqualizerBase::kMaxX;
  double sampleRate = 0.0;
  MAudioFilters::Filter<double> lowPass;
  MAudioFilters::Filter<double> highPass;
  bool lowPassActive = false;
  bool highPassActive = false;
  MAudioFilters::Filter<double> prefilter[kPrefilterSections];
  int32_t prefilterCount = kPrefilterSections;
  MAudioFilters::Filter<double> quadrature[2 * kQuadratureStages];  // stage by stage: branch 0, branch 1
  // The usable rate the prefilter and quadrature sections were last
  // designed for (only Prepare writes them); 0 while they pass through.
  double sectionsRate = 0.0;
  // Spectral smoothing: branch 0, branch 1 and their mixtures.
  std::unique_ptr<float[]> workA;
  std::unique_ptr<float[]> workB;
  std::unique_ptr<float[]> workC;
};
