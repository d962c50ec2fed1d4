#include "multiband/MIIRCrossover.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>
#include <memory>

void MIIRCrossoverChannelState::Prepare(int32_t maxBlock) {
  if (maxBlock > 0 && static_cast<size_t>(maxBlock) > work.size()) {
    size_t size = 1;
    while (size < static_cast<size_t>(maxBlock)) size <<= 1;
    work.assign(size, 0.0);
  }
}

void MIIRCrossoverChannelState::Release() {
  for (auto& pair : highPass) {
    for (auto& cascade : pair) cascade.Release();
  }
  for (auto& band : lowPass) {
    for (auto& pair : band) {
      for (auto& cascade : pair) cascade.Release();
    }
  }
  for (auto& cascade : allPass) cascade.Release();
  for (auto& cascade : bypassAllPass) cascade.Release();
}

namespace {

// The sections of one cascade in turn, each after the first filtering the
// destination in place, with the anti-denormal offset after every section.
template <typename Sample, typename CascadeState>
void RunSections(const IIRCrossoverDesign::Cascade& cascade, CascadeState& state, const Sample* source,
                 Sample* destination, int32_t n) {
  const Sample* from = source;
  for (int32_t i = 0; i < cascade.count; ++i) {
    state.sections[i].Update(cascade.sections[i]);
    state.sections[i].Filter(from, destination, n);
    for (int32_t k = 0; k < n; ++k) destination[k] += static_cast<Sample>(1e-15);
    from = destination;
  }
  if (cascade.count == 0 && source != destination) {
    for (int32_t k = 0; k < n; ++k) destination[k] = source[k];
  }
}

}  // namespace

void MIIRCrossover::RunCascade(const IIRCrossoverDesign::Cascade& cascade, MIIRCascadeState64& state,
                               const double* source, double* destination, int32_t n) {
  RunSections(cascade, state, source, destination, n);
}

void MIIRCrossover::RunCascadeFloat(const IIRCrossoverDesign::Cascade& cascade, MIIRCascadeStateFloat& state,
                                    const float* source, float* destination, int32_t n) {
  RunSections(cascade, state, source, destination, n);
}

void MIIRCrossover::ProcessBand(MIIRCrossoverChannelState& state, int32_t band, const double* source,
                                double* destination, int32_t n) const {
  const int32_t bands = design_.bandCount;
  if (band < 0 || band >= MIIRCrossoverChannelState::MaxBands || n <= 0) return;
  const double* x = source;
  if (band >= 2) {
    // Only a block longer than prepared grows the buffer.
    if (state.work.size() < static_cast<size_t>(n)) state.Prepare(n);
    double* work = state.work.data();
    if (band == 2) {
      RunCascade(design_.allPass[0], state.allPass[2], source, work, n);
    } else {
      RunCascade(design_.allPass[band - 2], state.allPass[band], work, work, n);
    }
    x = work;
  }
  const bool twice = design_.orderIndex > 0;
  if (band > 0) {
    RunCascade(design_.highPass[band - 1], state.highPass[band][0], x, destination, n);
    if (twice) RunCascade(design_.highPass[band - 1], state.highPass[band][1], destination, destination, n);
    x = destination;
  }
  for (int32_t j = band; j <= bands - 2; ++j) {
    RunCascade(design_.lowPass[j], state.lowPass[band][j][0], x, destination, n);
    if (twice) RunCascade(design_.lowPass[j], state.lowPass[band][j][1], destination, destination, n);
    x = destination;
  }
  if (x != destination) {
    // One band: the input itself.
    for (int32_t k = 0; k < n; ++k) destination[k] = x[k];
  }
  if (!twice && (band & 1) != 0) {
    for (int32_t k = 0; k < n; ++k) destination[k] = -destination[k];
  }
}

namespace {

using vellisant::platform::biquad_64f;

constexpr int32_t kMaxBands = IIRCrossoverDesign::MaxBands;
constexpr int32_t kMaxSections = IIRCrossoverDesign::MaxSections;
// A band's chain: its high-pass and every low-pass above it, each twice.
constexpr int32_t kMaxBandSections = 2 * kMaxSections * IIRCrossoverDesign::MaxCrossovers;
constexpr int32_t kMaxAllPassSections = kMaxSections * (kMaxBands - 2);
// Channels scheduled together: enough to fill the lanes, small enough for
// the stack.
constexpr int32_t kChannelChunk = 4;

// A run of sections one lane works through: from source, each section after
// the first filtering the previous one's output. Only the all-pass chain
// stores every section's output (destinations[i]); a band chain stores to
// destinations[0].
struct Segment {
  const double* source;
  biquad_64f* const* sections;
  double* const* destinations;
  int32_t count;
};

struct Lane {
  Segment segments[kMaxBands];
  int32_t count = 0;
};

// One channel's sections in the order ProcessBand runs them, brought up to
// date with the design.
struct ChannelChains {
  biquad_64f* allPass[kMaxAllPassSections];
  double* allPassDestinations[kMaxAllPassSections];
  int32_t allPassCount = 0;
  biquad_64f* band[kMaxBands][kMaxBandSections];
  int32_t bandCount[kMaxBands] = {};
};

}  // namespace

// The passes one call ran, in order, with what they were run for: a call
// for the same chains, sources and bands runs them again without planning.
// Padded lanes (a finished or missing lane repeating the first running one)
// run on copies of that lane's state, made again before each pass.
struct MIIRCrossover::LanePlan {
  static constexpr int32_t kMaxPasses = 512;
  struct Entry {
    MIIRLanePass pass;
    MIIRLaneKind kind = MIIRLaneKind::SSE2;
    uint8_t padded = 0;  // a bit per padded lane
    int8_t first = 0;    // the lane the padded ones repeat
  };
  bool valid = false;
  bool overflow = false;
  int32_t channels = 0;
  int32_t bandCount = 0;
  bool twice = false;
  MIIRLaneKind kind = MIIRLaneKind::SSE2;
  const double* sources[kChannelChunk] = {};
  double* bands[kChannelChunk][kMaxBands] = {};
  ChannelChains chains[kChannelChunk];
  int32_t count = 0;
  Entry entries[kMaxPasses];
  biquad_64f copies[MIIRLanePass::kMaxSections][MIIRLanePass::kMaxLanes];

  void Record(const MIIRLanePass& pass, MIIRLaneKind passKind, uint8_t paddedLanes, int32_t firstLane) {
    if (count >= kMaxPasses) {
      overflow = true;
      return;
    }
    Entry& e = entries[count++];
    e.pass = pass;
    e.kind = passKind;
    e.padded = paddedLanes;
    e.first = int8_t(firstLane);
    for (int32_t l = 0; l < MIIRLanePass::kMaxLanes; ++l)
      if ((paddedLanes & (1u << l)) != 0)
        for (int32_t g = 0; g < pass.sections; ++g) e.pass.state[g][l] = &copies[g][l];
  }
};

namespace {

using LanePlan = MIIRCrossover::LanePlan;

bool SameChains(const ChannelChains& a, const ChannelChains& b, int32_t bandCount) {
  if (a.allPassCount != b.allPassCount) return false;
  for (int32_t k = 0; k < a.allPassCount; ++k)
    if (a.allPass[k] != b.allPass[k] || a.allPassDestinations[k] != b.allPassDestinations[k]) return false;
  for (int32_t band = 0; band < bandCount; ++band) {
    if (a.bandCount[band] != b.bandCount[band]) return false;
    for (int32_t k = 0; k < a.bandCount[band]; ++k)
      if (a.band[band][k] != b.band[band][k]) return false;
  }
  return true;
}

// Appends the cascade's sections; false when a section has no usable state
// or the cascade is empty (the one-section loops handle those cases).
bool Take(const IIRCrossoverDesign::Cascade& cascade, MIIRCascadeState64& state, biquad_64f** out, int32_t& count) {
  if (cascade.count <= 0) return false;
  for (int32_t i = 0; i < cascade.count; ++i) {
    state.sections[i].Update(cascade.sections[i]);
    biquad_64f* s = state.sections[i].Get();
    if (s == nullptr) return false;
    out[count++] = s;
  }
  return true;
}

// Runs up to `width` lanes through their segments, passes of up to four
// sections; a lane that has finished (or a missing one) repeats the first
// running lane on a copy of its state, storing the same values.
void RunLaneGroup(const Lane* const* lanes, int32_t laneCount, int32_t width, bool each, MIIRLaneKind kind, int32_t n,
                  LanePlan* plan) {
  int32_t segment[MIIRLanePass::kMaxLanes] = {};
  int32_t position[MIIRLanePass::kMaxLanes] = {};
  biquad_64f copies[MIIRLanePass::kMaxSections][MIIRLanePass::kMaxLanes];
  for (;;) {
    int32_t first = -1;
    int32_t sections = 2 * MIIRLanePass::kMaxSections;
    for (int32_t l = 0; l < laneCount; ++l) {
      if (segment[l] >= lanes[l]->count) continue;
      if (first < 0) first = l;
      sections = std::min(sections, lanes[l]->segments[segment[l]].count - position[l]);
    }
    if (first < 0) return;
    // Five or six left: two passes of about half rather than one of four
    // and a single section, whose recursion nothing else would overlap.
    if (sections == 5 || sections == 6) {
      sections = 3;
    } else if (sections > MIIRLanePass::kMaxSections) {
      sections = MIIRLanePass::kMaxSections;
    }
    MIIRLanePass pass;
    pass.sections = sections;
    pass.storeEach = each;
    for (int32_t l = 0; l < laneCount; ++l) {
      if (segment[l] >= lanes[l]->count) continue;
      const Segment& s = lanes[l]->segments[segment[l]];
      const int32_t p = position[l];
      for (int32_t g = 0; g < sections; ++g) {
        pass.state[g][l] = s.sections[p + g];
        pass.destination[g][l] = s.destinations[each ? p + g : 0];
      }
      pass.source[l] = p == 0 ? s.source : s.destinations[each ? p - 1 : 0];
    }
    uint8_t padded = 0;
    for (int32_t l = 0; l < width; ++l) {
      if (l < laneCount && segment[l] < lanes[l]->count) continue;
      padded = uint8_t(padded | (1u << l));
      for (int32_t g = 0; g < sections; ++g) {
        copies[g][l] = *pass.state[g][first];
        pass.state[g][l] = &copies[g][l];
        pass.destination[g][l] = pass.destination[g][first];
      }
      pass.source[l] = pass.source[first];
    }
    if (plan != nullptr) plan->Record(pass, kind, padded, first);
    if (kind == MIIRLaneKind::AVX2) {
      RunIIRLanePassAVX2(pass, n);
    } else {
      RunIIRLanePassSSE2(pass, n);
    }
    for (int32_t l = 0; l < laneCount; ++l) {
      if (segment[l] >= lanes[l]->count) continue;
      position[l] += sections;
      if (position[l] == lanes[l]->segments[segment[l]].count) {
        ++segment[l];
        position[l] = 0;
      }
    }
  }
}

// Runs every lane, `width` at a time in the order given; a group of two or
// fewer runs in two lanes.
void RunLanes(const Lane* lanes, int32_t count, bool each, MIIRLaneKind kind, int32_t n, LanePlan* plan) {
  const int32_t width = kind == MIIRLaneKind::AVX2 ? 4 : 2;
  for (int32_t i = 0; i < count; i += width) {
    const Lane* group[MIIRLanePass::kMaxLanes] = {};
    const int32_t size = std::min(width, count - i);
    for (int32_t l = 0; l < size; ++l) group[l] = &lanes[i + l];
    if (size <= 2) {
      RunLaneGroup(group, size, 2, each, MIIRLaneKind::SSE2, n, plan);
    } else {
      RunLaneGroup(group, size, width, each, kind, n, plan);
    }
  }
}

// One channel's all-pass chain and band chains; false when a chain cannot
// run in the lane loops.
bool TakeChains(const IIRCrossoverDesign& design, MIIRCrossoverChannelState& state, double* const* bands,
                int32_t bandCount, int32_t passes, ChannelChains& chain) {
  bool usable = true;
  for (int32_t b = 2; b < bandCount && usable; ++b) {
    const int32_t from = chain.allPassCount;
    usable = Take(design.allPass[b - 2], state.allPass[b], chain.allPass, chain.allPassCount);
    for (int32_t k = from; k < chain.allPassCount; ++k) chain.allPassDestinations[k] = bands[b];
  }
  for (int32_t b = 0; b < bandCount && usable; ++b) {
    int32_t& count = chain.bandCount[b];
    for (int32_t p = 0; p < passes && b > 0 && usable; ++p) {
      usable = Take(design.highPass[b - 1], state.highPass[b][p], chain.band[b], count);
    }
    for (int32_t j = b; j <= design.bandCount - 2 && usable; ++j) {
      for (int32_t p = 0; p < passes && usable; ++p) {
        usable = Take(design.lowPass[j], state.lowPass[b][j][p], chain.band[b], count);
      }
    }
    usable = usable && count > 0;
  }
  return usable;
}

// The band chains, spread over lanes of nearly equal length (longest
// first onto the shortest lane); every channel gets the same spread, and
// the lanes of one spread position sit side by side. Returns the lane count.
int32_t SpreadBandChains(const ChannelChains* chains, int32_t chunk, int32_t bandCount, const double* const* sources,
                         double* const* const* bands, Lane* lanes) {
  int32_t order[kMaxBands];
  int32_t total = 0, longest = 0;
  for (int32_t b = 0; b < bandCount; ++b) {
    order[b] = b;
    total += chains[0].bandCount[b];
    longest = std::max(longest, chains[0].bandCount[b]);
  }
  // Longest first, ties in band order (an insertion sort: no allocation).
  for (int32_t k = 1; k < bandCount; ++k) {
    for (int32_t i = k; i > 0 && chains[0].bandCount[order[i]] > chains[0].bandCount[order[i - 1]]; --i) {
      std::swap(order[i], order[i - 1]);
    }
  }
  const int32_t spread = std::clamp((total + longest - 1) / longest, 1, bandCount);
  int32_t spreadBands[kMaxBands][kMaxBands];
  int32_t spreadCount[kMaxBands] = {};
  int32_t spreadLength[kMaxBands] = {};
  for (int32_t k = 0; k < bandCount; ++k) {
    const int32_t b = order[k];
    const int32_t s = int32_t(std::min_element(spreadLength, spreadLength + spread) - spreadLength);
    spreadBands[s][spreadCount[s]++] = b;
    spreadLength[s] += chains[0].bandCount[b];
  }
  int32_t laneCount = 0;
  for (int32_t s = 0; s < spread; ++s) {
    for (int32_t i = 0; i < chunk; ++i) {
      Lane& lane = lanes[laneCount++];
      for (int32_t k = 0; k < spreadCount[s]; ++k) {
        const int32_t b = spreadBands[s][k];
        double* const* destination = &bands[i][b];
        lane.segments[lane.count++] = {b < 2 ? sources[i] : *destination, chains[i].band[b], destination,
                                       chains[i].bandCount[b]};
      }
    }
  }
  return laneCount;
}

}  // namespace

MIIRCrossover::MIIRCrossover() : plan_(std::make_unique<LanePlan>()) {}

MIIRCrossover::~MIIRCrossover() = default;

void MIIRCrossover::ReplayPlan(int32_t n) const {
  LanePlan& plan = *plan_;
  for (int32_t e = 0; e < plan.count; ++e) {
    const LanePlan::Entry& entry = plan.entries[e];
    for (int32_t l = 0; l < MIIRLanePass::kMaxLanes; ++l) {
      if ((entry.padded & (1u << l)) == 0) continue;
      for (int32_t g = 0; g < entry.pass.sections; ++g) plan.copies[g][l] = *entry.pass.state[g][entry.first];
    }
    if (entry.kind == MIIRLaneKind::AVX2) {
      RunIIRLanePassAVX2(entry.pass, n);
    } else {
      RunIIRLanePassSSE2(entry.pass, n);
    }
  }
}

void MIIRCrossover::ProcessBands(MIIRCrossoverChannelState* const* states, const double* const* sources,
                                 double* const* const* bands, int32_t channels, int32_t bandCount, int32_t n,
                                 MIIRLaneKind kind) const {
  if (n <= 0 || channels <= 0) return;
  bandCount = std::min(bandCount, kMaxBands);
  const auto scalar = [&](int32_t c0, int32_t c1) {
    for (int32_t c = c0; c < c1; ++c) {
      for (int32_t b = 0; b < bandCount; ++b) ProcessBand(*states[c], b, sources[c], bands[c][b], n);
    }
  };
  if (kind == MIIRLaneKind::Scalar || bandCount < 2) {
    scalar(0, channels);
    return;
  }
  const bool twice = design_.orderIndex > 0;
  const int32_t passes = twice ? 2 : 1;
  // The channels of one chunk are planned once for as long as they stay.
  LanePlan* plan = channels <= kChannelChunk ? plan_.get() : nullptr;
  for (int32_t c0 = 0; c0 < channels; c0 += kChannelChunk) {
    const int32_t chunk = std::min(kChannelChunk, channels - c0);
    ChannelChains chains[kChannelChunk];
    bool usable = true;
    for (int32_t i = 0; i < chunk && usable; ++i)
      usable = TakeChains(design_, *states[c0 + i], bands[c0 + i], bandCount, passes, chains[i]);
    if (!usable) {
      if (plan != nullptr) plan->valid = false;
      scalar(c0, c0 + chunk);
      continue;
    }

    bool same = plan != nullptr && plan->valid && plan->channels == chunk && plan->bandCount == bandCount &&
                plan->twice == twice && plan->kind == kind;
    for (int32_t i = 0; i < chunk && same; ++i) {
      same = plan->sources[i] == sources[c0 + i] && SameChains(plan->chains[i], chains[i], bandCount);
      for (int32_t b = 0; b < bandCount && same; ++b) same = plan->bands[i][b] == bands[c0 + i][b];
    }
    if (same) {
      ReplayPlan(n);
    } else {
      if (plan != nullptr) {
        plan->valid = false;
        plan->overflow = false;
        plan->count = 0;
      }
      // The all-pass chain first: it feeds bands 2 and up.
      if (bandCount >= 3) {
        Lane lanes[kChannelChunk];
        for (int32_t i = 0; i < chunk; ++i) {
          lanes[i].segments[0] = {sources[c0 + i], chains[i].allPass, chains[i].allPassDestinations,
                                  chains[i].allPassCount};
          lanes[i].count = 1;
        }
        RunLanes(lanes, chunk, true, kind, n, plan);
      }

      Lane lanes[kChannelChunk * kMaxBands];
      const int32_t laneCount = SpreadBandChains(chains, chunk, bandCount, sources + c0, bands + c0, lanes);
      RunLanes(lanes, laneCount, false, kind, n, plan);
      if (plan != nullptr && !plan->overflow) {
        plan->channels = chunk;
        plan->bandCount = bandCount;
        plan->twice = twice;
        plan->kind = kind;
        for (int32_t i = 0; i < chunk; ++i) {
          plan->sources[i] = sources[c0 + i];
          plan->chains[i] = chains[i];
          for (int32_t b = 0; b < bandCount; ++b) plan->bands[i][b] = bands[c0 + i][b];
        }
        plan->valid = true;
      }
    }

    if (!twice) {
      for (int32_t i = 0; i < chunk; ++i) {
        for (int32_t b = 1; b < bandCount; b += 2) {
          double* d = bands[c0 + i][b];
          for (int32_t k = 0; k < n; ++k) d[k] = -d[k];
        }
      }
    }
  }
}

void MIIRCrossover::ProcessBypassed(MIIRCrossoverChannelState& state, float* samples, int32_t n) const {
  for (int32_t i = 0; i <= design_.bandCount - 2; ++i) {
    RunCascadeFloat(design_.allPass[i], state.bypassAllPass[i], samples, samples, n);
  }
}

void ConvertWithGainRamp(float* destination, const double* source, int32_t n, float gain, float step) {
  if (std::fabs(step) < 1e-20f) {
    // Four at a time: the same roundings and products as one at a time.
    const bool scaled = std::fabs(gain - 1.0f) >= 1e-20f;
    const __m128 g = _mm_set1_ps(scaled ? gain : 1.0f);
    int32_t k = 0;
    for (; k + 4 <= n; k += 4) {
      const __m128 v =
          _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(source + k)), _mm_cvtpd_ps(_mm_loadu_pd(source + k + 2)));
      _mm_storeu_ps(destination + k, scaled ? _mm_mul_ps(v, g) : v);
    }
    for (; k < n; ++k) {
      destination[k] = static_cast<float>(source[k]);
      if (scaled) destination[k] *= gain;
    }
    return;
  }
  float g = gain;
  for (int32_t k = 0; k < n; ++k) {
    destination[k] = static_cast<float>(static_cast<double>(g) * source[k]);
    g += step;
  }
}
