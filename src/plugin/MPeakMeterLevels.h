#pragma once
// The peak meters as the audio path feeds them: per meter and channel a
// power follower (0.3 s decay) and a peak hold (2 s), fed with block peaks
// or levels, and the highest level since the last ResetPeak; two channels
// for the band editor's meters, eight for the top panel's. Also the group
// record of the ten band meters (0 input, 1 output, 4 .. 9 bands 1 .. 6;
// 2 and 3 are never fed here) with the window of metered channels, and the
// interface of a top-panel meter the adapter feeds. The meter controls read
// the display values.
//
// Threads:
//   audio thread  ProcessBlock, SetLevel: no allocation, no lock; one pass
//                 over the block and a constant amount per channel.
//   GUI thread    SetSampleRate, ResetState (with the owner's locks, audio
//                 stopped), DisplayLevel, DisplayHold, GetPeak, ResetPeak,
//                 the group's set-up.
// The power, the held level and the peak value are single 64-bit values
// read and written whole; a reader sees the old or the new one. A ResetPeak
// racing a block may lose that block's level, which the next one restores.

#include "foundation/threads/MRelaxedAtomic.h"

#include <atomic>
#include <cstdint>

class MControlInvalidator;

template <int32_t C>
class MPeakMeterLevelsT {
 public:
  static constexpr int32_t kChannels = C;

  MPeakMeterLevelsT();

  // Ballistics for `rate`: coefficient exp(-1 / (0.3 rate)), hold 2 rate
  // samples. Until called they run on 256-sample constants.
  void SetSampleRate(double rate) noexcept;
  // Zeroes followers and holds (not the peak value).
  void ResetState() noexcept;
  // GUI thread: the highest level fed since the last reset.
  double GetPeak() const noexcept { return peak_.Load(); }
  void ResetPeak() noexcept { peak_ = 0.0; }

  // Audio thread. A level for a block of `samples` samples.
  void SetLevel(int32_t channel, double level, int32_t samples) noexcept;
  // Audio thread. The block's peak (0 for no samples), then SetLevel.
  void ProcessBlock(int32_t channel, const float* samples, int32_t count) noexcept;

  // GUI thread: the bar's level (square root of the decaying peak
  // amplitude) and the held peak's place (its square root), 0 .. 1 at full
  // scale.
  double DisplayLevel(int32_t channel) const noexcept;
  double DisplayHold(int32_t channel) const noexcept;
  double GetPower(int32_t channel) const noexcept { return followers_[channel].power.Load(); }
  double GetHeld(int32_t channel) const noexcept { return holds_[channel].held.Load(); }
  int32_t GetHoldSamples(int32_t channel) const noexcept { return holds_[channel].holdSamples; }
  double GetCoefficient(int32_t channel) const noexcept { return followers_[channel].coefficient; }

  // The largest absolute value of `count` samples, 0 for none.
  static double BlockPeak(const float* samples, int32_t count) noexcept;

 private:
  struct Follower {
    MRelaxedAtomic<double> power{0.0};
    double coefficient = 0.0;
  };
  struct Hold {
    MRelaxedAtomic<double> held{0.0};
    int32_t counter = 0;
    int32_t holdSamples = 256;
  };
  Follower followers_[kChannels];
  Hold holds_[kChannels];
  MRelaxedAtomic<double> peak_{0.0};
};

using MPeakMeterLevels = MPeakMeterLevelsT<2>;
using MPeakMeterLevels8 = MPeakMeterLevelsT<8>;
extern template class MPeakMeterLevelsT<2>;
extern template class MPeakMeterLevelsT<8>;

// A peak meter of the top panel as the audio path feeds it (the editor
// supplies them; calls from the audio thread must neither block nor
// allocate).
class MAdapterPeakMeter {
 public:
  // The channels of a top-panel meter.
  static constexpr int32_t kChannels = 8;

  // Set-up, under the plug-in's locks.
  virtual void SetSampleRate(const double* rate) = 0;
  virtual void SetChannelCount(int32_t count) = 0;
  virtual void ResetLevels() = 0;
  // GUI thread: shows exactly the first count channel bars.
  virtual void InitGUI() = 0;
  // Audio thread.
  virtual void AddLevel(int32_t channel, double level, int32_t samples) = 0;
  virtual void AddSamples(int32_t channel, const float* samples, int32_t count) = 0;
  virtual void UpdateDisplay() = 0;

 protected:
  ~MAdapterPeakMeter() = default;
};

// The group record of the band meters; a member of the multiband object.
struct MMultiBandMeterGroup {
  static constexpr int32_t kMeterCount = 10;
  enum Meter : int32_t { InputMeter = 0, OutputMeter = 1, FirstBandMeter = 4 };

  // Set while the band editor shows the meters (its panel is bound and a
  // window system exists); the audio path feeds nothing otherwise. A true
  // answer makes the items the editor set before Publish visible (acquire).
  bool IsActive() const noexcept { return active.load(std::memory_order_acquire) != 0; }
  // GUI thread, once every item is set: the audio path may feed them from
  // the next block on (release).
  void Publish(bool on) noexcept { active.store(uint8_t(on ? 1 : 0), std::memory_order_release); }
  MPeakMeterLevels* BandMeter(int32_t band) const noexcept {
    return band >= 0 && band < 6 ? items[FirstBandMeter + band] : nullptr;
  }
  // Feeds `meter` with channels first .. first + metered - 1 of bus 0 (of
  // the `channels` there), numbered from 0. Audio thread.
  void Feed(MPeakMeterLevels* meter, float* const* slots, int32_t channels, int32_t samples) const noexcept;
  // The same with silence.
  void FeedSilence(MPeakMeterLevels* meter, int32_t channels, int32_t samples) const noexcept;
  // A new channel count or rate (processing stopped): the metered window
  // min(channels, 2) with the first channel kept inside it, the ballistics
  // for the rate, every meter's state cleared.
  void Configure(int32_t channels, double rate) noexcept;
  // GUI thread: whether what the meters show has moved since the last call
  // (a bar or a hold by 1/1024 of its length or more, a new peak value, or
  // another channel window), and remembers it. The first call compares
  // with meters that show nothing; silence, once the bars have fallen,
  // answers false.
  bool TakeShownChange() noexcept;

  // Not owned; null where absent. The editor sets them with audio stopped.
  MPeakMeterLevels* items[kMeterCount] = {};
  // Repaints the meters' panel (not owned; null while no editor is open).
  MControlInvalidator* invalidator = nullptr;
  std::atomic<uint8_t> active{0};
  double sampleRate = 0.0;
  MRelaxedAtomic<int32_t> meteredChannels{2};  // at most 2
  int32_t channelCount = 2;
  MRelaxedAtomic<int32_t> firstChannel{0};  // written by the GUI's channel menu
  // What TakeShownChange saw last (GUI thread): per meter its bars and
  // holds in 1/1024 steps, and its peak in hundredths of a decibel.
  int32_t shownSteps[kMeterCount][2 * MPeakMeterLevels::kChannels] = {};
  int32_t shownPeak[kMeterCount] = {};
  int32_t shownFirstChannel = 0;
};
