#pragma once
// The level meters of the editor and the axis panels beside them. A meter
// (Item) is a panel with one bar per channel, fed from the audio thread with
// block peaks or gains and shown from the GUI thread. Meters come in groups:
// the group record points at every meter, carries the invalidator that
// repaints their panel and the window of channels they show.
//
//   MPeakMeter<4,8,1,1,0,32,32>   the top panel: "In", "Side", "Out" and the
//                                 gain-reduction meter "R", with a peak-value
//                                 button; the items are the adapter's meters.
//   MPeakMeter<10,2,0,1,0,32,32>  the band editor's two-channel meters; their
//                                 group is the multiband object's, and the
//                                 editor puts each item's levels into it.
//
// Threads: SetLevel, ProcessBlock and the adapter's AddLevel and AddSamples
// run on the audio thread and only touch the levels (relaxed atomics, no
// lock, no allocation); everything else runs on the GUI thread. The first
// channel is written by the channel menu and read by the audio path whole.

#include "controls/content/MPanel.h"
#include "editors/graph/MAxisRendererList.h"
#include "editors/meters/MBarMeter.h"
#include "foundation/MString.h"
#include "foundation/threads/MRelaxedAtomic.h"
#include "plugin/MPeakMeterLevels.h"

#include <cstdint>
#include <type_traits>

class MButton;
class MControlInvalidator;
class MMenu;
class MStaticAxis;

// What a meter offers its group's owner beyond the control; the top panel's
// meters are the adapter's meters.
struct MPeakMeterNoFeed {
 protected:
  ~MPeakMeterNoFeed() = default;
};

bool MPeakMeterIsActive(const MControlInvalidator* invalidator) noexcept;

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
class MPeakMeter {
 public:
  class Item;
  class PeakMeter;
  class GainReductionMeter;
  class GainReductionMeterLogarithmic;
  class AxisBase;
  class AxisdB;
  class AxisdBLogarithmic;

  using Levels = MPeakMeterLevelsT<C>;
  // The band meters' group is the multiband object's record; the top
  // panel's is this one.
  using Group = std::conditional_t<M == MMultiBandMeterGroup::kMeterCount && C == MPeakMeterLevels::kChannels,
                                   MMultiBandMeterGroup, MPeakMeter>;
  using FeedBase = std::conditional_t<C == MAdapterPeakMeter::kChannels, MAdapterPeakMeter, MPeakMeterNoFeed>;

  // Whether meter work is worth doing: a window system exists and the
  // invalidator has a control to repaint. The group's binder stores the
  // answer in the group's active flag, which the audio path reads.
  static bool IsActive(const MControlInvalidator* invalidator) noexcept { return MPeakMeterIsActive(invalidator); }

  class Item : public MContainer, public FeedBase {
   public:
    Item(MControl* parent, const MString& id);
    ~Item() override;

    virtual void ResetPeak();
    virtual void ShowChannelMenu(MControl* sender);
    virtual void SetSampleRate(const double* rate);
    virtual void SetChannelCount(int32_t count);
    virtual void UpdateChannelVisibility();
    virtual void ResetState() = 0;
    virtual MString FormatValue(double value);
    virtual void SetLevel(int32_t channel, double level, int32_t samples);
    virtual void ProcessBlock(int32_t channel, const float* samples, int32_t count);
    // A secondary level has no display yet.
    virtual void SetSecondaryLevel(int32_t channel, double level, int32_t samples);
    virtual void ProcessSecondaryBlock(int32_t channel, const float* samples, int32_t count);
    // The peak-value text (with the button); the kinds set their ranges first.
    virtual void UpdateDisplay();

    // The adapter's names of the same operations.
    void ResetLevels() { ResetState(); }
    void InitGUI() { UpdateChannelVisibility(); }
    void AddLevel(int32_t channel, double level, int32_t samples) { SetLevel(channel, level, samples); }
    void AddSamples(int32_t channel, const float* samples, int32_t count) { ProcessBlock(channel, samples, count); }

    // Picks the group's first channel from the channel menu.
    void OnChannelMenuItem(MOnNotifyParams& params);
    // Without Ctrl: every meter of the group, and their panel repainted.
    void OnPeakButtonClick(MOnClickParams& params);

    Levels& GetLevels() noexcept { return *levels; }
    // Deletes the channel menu it owns, pointing at it no more first.
    void DropChannelMenu();
    int32_t GetShownChannels() const noexcept { return shownChannels; }

    MBarMeter* bars[C] = {};
    MButton* peakButton = nullptr;
    int32_t shownChannels = C;
    Group* group = nullptr;  // not owned
    MMenu* channelMenu = nullptr;
    bool ownsMenu = true;
    Levels* levels = &ownLevels;

   protected:
    void BuildChannels(const MString& id, int32_t count);
    void AddNameLabel(const MString& id);

   private:
    void OnBarRightClick(MOnClickParams& params);
    Levels ownLevels;
  };

  class PeakMeter : public Item {
   public:
    PeakMeter(MControl* parent, const MString& id);
    void ResetState() override;
    void SetLevel(int32_t channel, double level, int32_t samples) override;
    void UpdateDisplay() override;

    MBarMeter::Range2Colors levelRanges[C];
    MBarMeter::Range2Colors holdRanges[C];
  };

  class GainReductionMeter : public Item {
   public:
    GainReductionMeter(MControl* parent, const MString& id, int32_t colorIndex);
    void ResetState() override;
    // The gain at the deepest reduction.
    MString FormatValue(double value) override;
    // Meters the reduction max(0, 1 - gain).
    void SetLevel(int32_t channel, double gain, int32_t samples) override;
    void UpdateDisplay() override;

    MBarMeter::RangeColor levelRanges[C];
    MBarMeter::RangeColor holdRanges[C];

   protected:
    // The place of a gain on the bar.
    virtual double Place(double gain) const;
  };

  class GainReductionMeterLogarithmic : public GainReductionMeter {
   public:
    GainReductionMeterLogarithmic(MControl* parent, const MString& id, int32_t colorIndex, double minDb);
    double minDb;

   protected:
    double Place(double gain) const override;
  };

  // Spacers line the axis up with the meters' name labels and peak buttons.
  class AxisBase : public MContainer {
   public:
    AxisBase(MControl* parent, bool narrow);
  };

  class AxisdB : public AxisBase {
   public:
    explicit AxisdB(MControl* parent);
    ~AxisdB() override;
    MAxisRendererVolumedB renderer{0};
    MStaticAxis* axis = nullptr;
  };

  class AxisdBLogarithmic : public AxisBase {
   public:
    // A step below 1 gives four divisions.
    static AxisdBLogarithmic* Create(MControl* parent, bool mirrored, bool ticks, double minDb, double maxDb,
                                     int32_t step);
    ~AxisdBLogarithmic() override;
    MAxisRendererVolumedBValues renderer;
    MStaticAxis* axis = nullptr;

   private:
    explicit AxisdBLogarithmic(MControl* parent);
  };

  // The group record (the top panel's; the band meters use the multiband
  // object's record of the same fields).
  Item* items[M] = {};
  MControlInvalidator* invalidator = nullptr;  // not owned
  MRelaxedAtomic<uint8_t> active{0};
  double sampleRate = 0.0;
  MRelaxedAtomic<int32_t> meteredChannels{C};
  int32_t channelCount = C;
  MRelaxedAtomic<int32_t> firstChannel{0};
};

// Both instances are built in the library; the gain-reduction meters and
// the decibel-value axis only for the top panel.
using MTopPanelPeakMeter = MPeakMeter<4, 8, 1, 1, 0, 32, 32>;
using MBandPeakMeter = MPeakMeter<10, 2, 0, 1, 0, 32, 32>;
