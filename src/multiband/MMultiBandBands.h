#pragma once
// The band set of the multiband layer: the global mix records ("Dry/wet",
// "Input gain", "Output gain"), the five band limits, six band gains and six
// band panoramas, the per-band mute, solo and bypass flags, the layout
// options, the crossover designs and the band operations (default layout,
// insert, delete, solo, the central OnGlobalChange).
//
// Band slots and crossovers are counted from 0 here; crossover i lies
// between band i and band i + 1. A limit's value is log10 of its frequency.
//
// Threads:
//   GUI / host   the band operations and OnGlobalChange: under the
//                processing lock (waited for; re-entrant), so a layout never
//                changes in the middle of a block.
//   any thread   OnBandParameterChanged (a wrapper's value setter, possibly
//                a modulator on the audio thread): takes no lock and designs
//                nothing, it only marks the mix state changed.
//   audio thread ApplyPendingChanges at the start of a block: brings the
//                gain factors and panoramas up to date and redesigns the IIR
//                crossover once when it was marked (allocation-free).
// Flags and values that the audio thread reads are relaxed atomics: a change
// shows at the next read.

#include "foundation/threads/MLock.h"
#include "foundation/threads/MRelaxedAtomic.h"
#include "multiband/MIIRCrossover.h"
#include "multiband/MLinearPhaseCrossover.h"
#include "plugin/MPluginParameter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class MPlugin;
class MXMLItem;

class MMultiBandBands {
 public:
  static constexpr int32_t kMaxBands = 6;
  static constexpr int32_t kMaxLimits = kMaxBands - 1;
  static constexpr int32_t kDefaultBandCount = 3;
  static constexpr double kMinLimit = 1.3010299956639813;  // log10(20)
  static constexpr double kMaxLimit = 4.301029995663981;   // log10(20000)
  // Names of "CrossoverMode", indexed by mode.
  static const char* const kCrossoverModeNames[6];

  // The records with their defaults and the default layout of
  // kDefaultBandCount bands (without OnGlobalChange; the first block or the
  // owner's first OnGlobalChange designs the crossover).
  MMultiBandBands();
  virtual ~MMultiBandBands();
  MMultiBandBands(const MMultiBandBands&) = delete;
  MMultiBandBands& operator=(const MMultiBandBands&) = delete;

  // "DefaultBandCount" of a global configuration: 3 when it is missing or
  // no number, limited to 1 .. 6 otherwise.
  static int32_t ReadDefaultBandCount(const MXMLItem& configuration);
  // The default crossover frequency i (Hz) of a layout of `count` bands.
  static double DefaultCrossoverFrequency(int32_t count, int32_t i);

  // --- set-up (GUI / host thread, processing stopped) -----------------------
  // The lock the band operations hold; the plug-in's processing lock. Null
  // (the default) uses a lock of the band set's own.
  void SetProcessingLock(MSynchronizer* lock) noexcept { lock_ = lock != nullptr ? lock : &ownLock_; }
  // Called by OnGlobalChange, under the processing lock, before it switches
  // the linear-phase crossover on: what processes it is made then (the
  // band processor installs itself; null removes it).
  void SetLinearPhasePreparer(void (*prepare)(void* context), void* context) noexcept {
    linearPreparer_ = prepare;
    linearPreparerContext_ = context;
  }
  // The six band effects (not owned; null where none). New and reset bands
  // load defaultEffectState into theirs.
  void SetEffect(int32_t band, MPlugin* effect) noexcept;
  MPlugin* GetEffect(int32_t band) const noexcept { return band >= 0 && band < kMaxBands ? effects_[band] : nullptr; }
  // The rate the crossovers are designed for; the next OnGlobalChange or
  // block uses it.
  void SetSampleRate(double rate) noexcept;
  double GetSampleRate() const noexcept { return sampleRate_.Load(); }

  // --- band operations (GUI / host thread; processing lock) -----------------
  // Solo flags (when asked), crossover design, band gain factors and
  // panoramas from the records. Lets nothing out: an exception skips the
  // rest and is reported (a failed lock acquisition is dropped).
  void OnGlobalChange(bool recomputeSolo);
  // Counts the OnGlobalChange(true) calls that got through the design (the
  // solo flags settled too): a caller can tell whether one ran since it
  // read the layout.
  uint32_t GetDesignCount() const noexcept { return designs_.load(std::memory_order_acquire); }
  // A band beside `band` with a new crossover at `value` (log10 Hz), before
  // or after it. Does nothing unless B < 6, the band is active and the value
  // lies within the band's edges (the callers keep to these).
  void InsertBand(int32_t band, double value, bool before);
  // Removes `band`; nothing unless B >= 2 and the band is active.
  void DeleteBand(int32_t band);
  // A fresh layout of `count` bands (limited to 1 .. 6); with update,
  // OnGlobalChange with solo recomputation follows.
  void CreateDefaultBands(int32_t count, bool update);
  // Solo by muting: on mutes every other active band, off unmutes them all.
  void SetSolo(int32_t band, bool on);
  // The solo flags from the mute flags, then the band graph rebuild.
  void UpdateSoloFlags();
  // The band layout record: "BandCount", "BandLimit" + i, "BandMute" + i,
  // "BandBypass" + i (no gains, panoramas, solos or band effects). Copy
  // reads without a lock.
  void CopyBandLayout(MXMLItem& element) const;
  // A layout from outside: throws MException "Invalid number of bands."
  // for a count that is no number or outside 1 .. 6, changing nothing.
  // Limits are clamped into their range, ordered and separated as the band
  // graph does; a missing or unreadable attribute keeps the current value.
  // Then OnGlobalChange with solo recomputation, all under the lock.
  void PasteBandLayout(const MXMLItem& element);
  // A band graph button: 0 toggles mute, 1 toggles solo (selecting the band
  // when it becomes soloed), 2 toggles bypass.
  void OnBandButtonClicked(int32_t band, int32_t button);

  // --- any thread --------------------------------------------------------------
  // A band limit, gain or panorama record changed: the next block brings
  // the mix state and the crossover up to date. Never blocks or designs.
  // While linear phase is active it also asks for the redesign that a
  // non-audio thread makes (ServiceLinearPhaseRedesign).
  void OnBandParameterChanged() noexcept {
    changed_.store(true, std::memory_order_release);
    if (linearPhaseActive.Load() != 0) linearRedesign_.store(true, std::memory_order_release);
  }

  // --- audio thread ------------------------------------------------------------
  // Start of a block: when a change was marked, recomputes the gain factors
  // and panoramas and redesigns the IIR crossover (linear phase off).
  void ApplyPendingChanges() noexcept {
    // Read first: most blocks find nothing changed, and a locked exchange costs.
    if (changed_.load(std::memory_order_relaxed)) ApplyMarkedChanges();
  }

  // --- off the audio thread (GUI idle, update thread) ---------------------------
  // The linear-phase redesign a block asked for (a limit moved by
  // automation or a modulator while linear phase is active): designed here
  // and taken by the audio thread at a later block start. Returns whether
  // it designed. Never waits for the processing lock.
  bool ServiceLinearPhaseRedesign();
  bool LinearPhaseRedesignPending() const noexcept { return linearRedesign_.load(std::memory_order_acquire); }

  int32_t GetBandCount() const noexcept { return bandCount.Load(); }
  double GetLimitFrequency(int32_t i) const noexcept;

  // --- records -------------------------------------------------------------------
  MPluginParameter dryWet;
  MPluginParameter inputGain;
  MPluginParameter outputGain;
  MPluginParameter limits[kMaxLimits];  // "Band limit 1" .. "Band limit 5"
  MPluginParameter gains[kMaxBands];    // "Band gain 1" .. "Band gain 6", dB
  MPluginParameter pans[kMaxBands];     // "Band panorama 1" .. "Band panorama 6", -1 .. 1

  // --- band layout ---------------------------------------------------------------
  MRelaxedAtomic<int32_t> bandCount{kDefaultBandCount};  // "BandCount", 1 .. 6
  MRelaxedAtomic<uint8_t> mute[kMaxBands];
  MRelaxedAtomic<uint8_t> solo[kMaxBands];  // derived from mute
  MRelaxedAtomic<uint8_t> bypass[kMaxBands];
  // Linear factors and panoramas in force: 10^(gain / 20) and the record's
  // panorama for active bands, 1 and 0 for the others.
  MRelaxedAtomic<double> gainFactors[kMaxBands];
  MRelaxedAtomic<double> panoramas[kMaxBands];
  MRelaxedAtomic<int32_t> expandedBand{-1};  // -1: none; else no crossover runs
  MRelaxedAtomic<int32_t> editedBand{1};     // the band whose panel is shown

  // --- options (settings keys of the same names) ---------------------------------
  MRelaxedAtomic<uint8_t> link{0};
  MRelaxedAtomic<uint8_t> editBandPanorama{0};
  MRelaxedAtomic<uint8_t> dryWet0{0};
  MRelaxedAtomic<uint8_t> dryWet100{0};
  MRelaxedAtomic<uint8_t> dryWetAffectsInputGain{1};
  MRelaxedAtomic<uint8_t> dryWetAffectsInputPan{1};
  MRelaxedAtomic<uint8_t> linearPhaseCrossover{0};
  MRelaxedAtomic<uint8_t> linearPhaseCrossoverFixedQ{0};
  MRelaxedAtomic<int32_t> crossoverMode{1};  // "CrossoverMode", 0 .. 5
  // The crossover kind of the last design.
  MRelaxedAtomic<uint8_t> linearPhaseActive{0};

  // --- crossover designs (changed under the processing lock or by the audio
  // thread at a block start) ----------------------------------------------------
  MIIRCrossover iirCrossover;
  MLinearPhaseCrossover linearPhaseCrossoverDesign;

  // What band 0's fresh effect saved; new and reset bands load it. Null
  // until the owner stores one.
  std::unique_ptr<MXMLItem> defaultEffectState;

 protected:
  // The band graph rebuild (the editor's; nothing without one).
  virtual void InitBandGraph() {}
  // The band graph's selection follows a soloed band.
  virtual void SelectBand(int32_t band) { editedBand = band; }
  // After every OnGlobalChange (the adapter's band-change hook).
  virtual void OnBandChange(int32_t band, int32_t code) {
    (void)band;
    (void)code;
  }
  // The band editor control repaints (after a band button).
  virtual void InvalidateBandEditor() {}

 private:
  // The rest of ApplyPendingChanges, once a change is marked.
  void ApplyMarkedChanges() noexcept;
  void RecomputeSolo() noexcept;
  void UpdateMixState() noexcept;
  // The crossover design for the current layout; false when the design
  // refused the settings (nothing changed then).
  bool DesignIIR() noexcept;
  // Copies band `from`'s records, flags and effect state into band `to`.
  void CopyBand(int32_t from, int32_t to);
  void ResetBand(int32_t band);

  // The linear-phase design from the records (the caller holds designLock_).
  void DesignLinearPhase();

  MLock ownLock_;
  // Around reading the layout and designing the linear-phase crossover, so
  // a deferred redesign never publishes a layout older than one
  // OnGlobalChange designed. Taken after the processing lock; the audio
  // thread never takes it.
  std::mutex designLock_;
  std::atomic<bool> linearRedesign_{false};
  MSynchronizer* lock_ = &ownLock_;
  void (*linearPreparer_)(void* context) = nullptr;
  void* linearPreparerContext_ = nullptr;
  MPlugin* effects_[kMaxBands] = {};
  MRelaxedAtomic<double> sampleRate_{44100.0};
  std::atomic<bool> changed_{true};
  std::atomic<uint32_t> designs_{0};
};

// Text converters of the band records (the record converter's contract: an
// empty input asks for the display text; a typed number sets the value, a
// text that reads as no finite number leaves it).
// A limit's value shown as its frequency; a typed number is Hz.
void ConvertBandLimit(MString& output, MPluginParameter& record, const MString& input);
// A panorama -1 .. 1.
void ConvertBandPanorama(MString& output, MPluginParameter& record, const MString& input);
