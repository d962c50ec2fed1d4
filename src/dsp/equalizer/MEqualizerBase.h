#pragma once
// The six-band equalizer model: six bands of nine filter types (with a
// cascade order for the pass types and harmonics for peaks and shelves), a
// high-pass and a low-pass corner, two listening modes, the 42-parameter
// view of the bands, and the filter sections that the processing runs.
//
// Threads: bands, listening state, corners and slopes are changed on the GUI
// thread (or on the thread that prepares or loads the equalizer) while the
// band lock is held, and every change is followed by Recalculate. That
// designs the sections under the band lock and publishes a complete copy for
// the audio thread; ProcessChannel reads only the published copy, never waits
// and never allocates.

#include "dsp/equalizer/MTripleBuffer.h"
#include "dsp/equalizer/graphs/MAreasGraphSettings.h"
#include "dsp/filters/MAudioFilters.h"
#include "dsp/filters/MEqualizerChannelState.h"
#include "dsp/filters/MFilterCascade.h"
#include "foundation/MAttachedDataTable.h"
#include "foundation/MEnumNameHash.h"
#include "foundation/MList.h"
#include "foundation/MObject.h"
#include "foundation/MString.h"
#include "foundation/threads/MLock.h"
#include "values/MValueNumber.h"

#include <cstdint>

class MXMLStoreContext;

// The slopes of the low-pass corner and of the high-pass corner.
enum class MLowPassType : int32_t {
  LP6,
  LP12,
  LP24,
  LP36,
  LP48,
  LP60,
  LP72,
  LP84,
  LP96,
  LP108,
  LP120,
};

template <>
struct MEnumDeclaration<MLowPassType> {
  static const MEnumNameHash& Names() noexcept;
};

enum class MHighPassType : int32_t {
  HP6,
  HP12,
  HP24,
  HP36,
  HP48,
  HP60,
  HP72,
  HP84,
  HP96,
  HP108,
  HP120,
};

template <>
struct MEnumDeclaration<MHighPassType> {
  static const MEnumNameHash& Names() noexcept;
};

class MEqualizerBase : public MObject {
 public:
  static constexpr int32_t kBandCount = 6;
  static constexpr int32_t kBandSectionCapacity = MEqualizerChannelState::kBandSections;
  static constexpr int32_t kCutSectionCapacity = MEqualizerChannelState::kCutSections;
  static constexpr int32_t kHarmonicSwitchCount = 16;
  static constexpr int32_t kMaxHarmonicsCount = 16;
  static constexpr int32_t kLastBandType = MAudioFilters::Notch;
  static constexpr int32_t kMaxOrder = 9;
  static constexpr int32_t kMaxSlope = 10;
  static constexpr int32_t kParametersPerBand = 7;
  static constexpr int32_t kParameterCount = kBandCount * kParametersPerBand;

  // Band frequencies are log10 of Hz between log10 20 and log10 20000.
  static constexpr double kMinX = 1.3010299956639813;
  static constexpr double kMaxX = 4.301029995663981;
  static constexpr double kMinGain = -24.0;  // dB
  static constexpr double kMaxGain = 24.0;
  static constexpr double kMinSemitones = 1.0;
  static constexpr double kMaxSemitones = 48.0;
  // 1 / 19.95: the inverse of the width-to-Q law.
  static constexpr double kInverseQSpan = 0.050125313283208024;

  // The width of Q = 1/sqrt(2): (-0.9670623167325063)^4.
  static double DefaultWidth() noexcept;
  // Q = 20 - 19.95 width^0.25: width 0 is Q 20 (narrow), width 1 is Q 0.05.
  static double WidthToQ(double width) noexcept;
  // The inverse law, ((Q - 20) / 19.95)^4, clamped to 0 to 1. Q above 20
  // folds back into the range; a non-number gives width 1.
  static double QToWidth(double q) noexcept;
  // X of band i (0 to 5) in the default band set: the inner six of seven
  // equal steps of the logarithmic range.
  static double DefaultBandX(int32_t band) noexcept;

  // One band.
  struct BandPoint {
    BandPoint() noexcept;

    double x;                            // log10 of the band frequency in Hz
    double y = 0.0;                      // gain in dB, -24 to +24
    bool enabled = true;                 // a disabled band makes no sections
    double width;                        // 0 to 1, see WidthToQ
    int32_t type = MAudioFilters::Peak;  // 0 to 8
    int32_t order = 0;                   // pass types: order + 1 equal sections, 0 to 9
    bool left = true;                    // channel switches: stored, not used by the processing
    bool right = true;
    double harmonicsDepth = 0.0;           // gain ratio of each harmonic to the one before, -1 to 1
    int32_t harmonicsMaxCount = 16;        // values above 16 act as 16
    double harmonicsSemitones = 12.0;      // spacing, 1 to 48
    bool harmonics[kHarmonicSwitchCount];  // switch k lets section k + 1 exist
    bool harmonicsLinear = false;          // linear instead of geometric spacing
    double dynamicGain = 0.0;              // dB; edited by the band graph only
  };
  using BandList = MOwnedList<BandPoint, 2>;

  // Per-type properties: which controls apply and the slope one section adds.
  static bool TypeHasGain(int32_t type) noexcept;
  static bool TypeHasWidth(int32_t type) noexcept;
  static bool TypeHasOrder(int32_t type) noexcept;
  static int32_t TypeSlopePerOrder(int32_t type) noexcept;  // dB per octave

  // Brings a loaded or pasted band into the model ranges: type 0 to 8, order
  // 0 to 9, harmonics count 0 to 16, X, Y, width, depth and semitones into
  // their ranges; a field that is not a number gets its new-record value.
  static void ClampBand(BandPoint& band) noexcept;

  // The filter sections of one recalculation. Sections beyond a count keep
  // whatever they held; readers use only the first count sections.
  struct Sections {
    MAudioFilters::Filter<double> bands[kBandSectionCapacity];
    int32_t count = 0;
    MFilterCascade<kCutSectionCapacity> highPass;
    MFilterCascade<kCutSectionCapacity> lowPass;
    bool highPassActive = false;
    bool lowPassActive = false;
  };

  using ChannelState = MEqualizerChannelState;

  // What the model asks of its editor; the editors implement it. GUI thread.
  class EditorLink {
   public:
    // One band changed: refresh its controls, its icon and the band window.
    virtual void RefreshBand(int32_t band) = 0;
    // Every band changed from outside (a parameter set by the host).
    virtual void RefreshAllBands() = 0;
    // The band graph's point menu asked for the band settings window.
    virtual void OpenBandWindow(int32_t band) = 0;

   protected:
    ~EditorLink() = default;
  };

  // The band-point graph of the equalizer's editor: the bands as points
  // dragged in frequency and gain. Its body belongs to the editor half
  // (dsp/equalizer/editor), which installs the means to make it; while none
  // is installed (no window system) an equalizer has no band graph. The
  // graph is opaque here; the half casts it back.
  class BandGraphHalf {
   public:
    // GUI thread. A graph over the equalizer's bands, with the band lock as
    // its point lock, the current band as its index link and its events
    // handled by the equalizer.
    virtual MObject* CreateBandGraph(MEqualizerBase& equalizer) = 0;
    virtual void DestroyBandGraph(MObject* graph) noexcept = 0;
    virtual void SetPointLock(MObject& graph, MSynchronizer* lock) noexcept = 0;

    // The installed half; null while there is none.
    static BandGraphHalf*& Installed() noexcept {
      static BandGraphHalf* half = nullptr;
      return half;
    }

   protected:
    ~BandGraphHalf() = default;
  };

  // The equalizer's editor beyond the band graph: the shape, auto-listen
  // and areas graphs of a graph editor, the band window's type captions and
  // its edits. Its body belongs to the editor half (dsp/equalizer/editor),
  // which installs it; without one (no window system) the forwarders below
  // do nothing. GUI thread. The graphs, the graph editor and the band
  // window's controls are opaque here; the half casts them back.
  class EditorHalf {
   public:
    virtual MObject* CreateEditorGraphs(MEqualizerBase& equalizer) = 0;
    virtual void DestroyEditorGraphs(MObject* graphs) noexcept = 0;
    virtual void SetUpGraphEditor(MObject& graphs, MObject& editor) = 0;
    virtual void BuildBandInfoText(MEqualizerBase& equalizer, MObject& window) = 0;
    virtual void OnBandEdited(MEqualizerBase& equalizer, MObject* graphs, MAttachedDataTable<16>& arguments) = 0;

    // The installed half; null while there is none.
    static EditorHalf*& Installed() noexcept {
      static EditorHalf* half = nullptr;
      return half;
    }

   protected:
    ~EditorHalf() = default;
  };

  // Opens and refreshes the band settings windows; the editors that build
  // them install it. GUI thread.
  class BandWindowHost {
   public:
    virtual void OpenBandWindow(MEqualizerBase& equalizer, int32_t band) = 0;
    virtual void RefreshBandWindow(MEqualizerBase& equalizer, int32_t band) = 0;

    static BandWindowHost*& Installed() noexcept {
      static BandWindowHost* host = nullptr;
      return host;
    }

   protected:
    ~BandWindowHost() = default;
  };

  // The band's clipboard format and element name, its file dialogs'
  // description and its file extension.
  static constexpr const char* kBandClipboardName = "EqBand";
  static constexpr const char* kBandClipboardDescription = "Equalizer band";
  static constexpr const char* kBandFileExtension = "meqb";

  class AutomationAdapterType;

  // The plug-in that registered the parameter adapter. GUI thread. The
  // plug-in framework's parameter blocks (MAudioPlugin::AutomationAdapter)
  // sit in a library above this one, and no plug-in of the system registers
  // an equalizer's adapter, so the adapter reaches a plug-in through this.
  class AutomationHost {
   public:
    // Sends a parameter value (0 to 1) to the host under its global index.
    virtual void SendAutomation(int32_t globalIndex, double value) = 0;
    virtual void NeedUpdateEditor(AutomationAdapterType& adapter) = 0;

   protected:
    ~AutomationHost() = default;
  };

  // The bands as 42 normalised parameters: parameter k is kind k mod 7 of
  // band k div 7. Kinds: 0 enable, 1 frequency, 2 gain, 3 Q, 4 type,
  // 5 harmonics depth, 6 harmonics semitones. Any thread that may change
  // bands (it takes the band lock).
  class AutomationAdapterType : public MObject {
   public:
    enum Kind : int32_t { Enable, Frequency, Gain, Q, Type, HarmonicsDepth, HarmonicsSemitones };

    explicit AutomationAdapterType(MEqualizerBase& equalizer) noexcept : equalizer_(equalizer) {}

    int32_t GetParameterCount() const noexcept { return kParameterCount; }
    // Sets the band field of parameter k from v (clamped to 0 to 1; a value
    // that is not a number changes nothing). Unless silent, recalculates and
    // tells a registered plug-in that its editor needs an update.
    void SetValue(int32_t k, double v, bool silent);
    // SetValue, only when v differs from the current value by 1e-50 or more.
    void SetValueIfChanged(int32_t k, double v, bool silent);
    // The normalised value of parameter k; 0 for a parameter without a band.
    double GetValue(int32_t k) const;
    // "Equalizer band 2 - Gain 2".
    MString GetName(int32_t k) const;
    MString GetShortName(int32_t k) const { return GetName(k); }
    // The text of the current value, and of the value v (0 to 1): "On" or
    // "Off", the frequency, "+6.00 dB", the Q with six decimals, the type
    // caption, the depth in percent, the semitones with two decimals.
    MString GetValueText(int32_t k) const;
    MString GetValueTextFrom01(int32_t k, double v) const;
    MString GetUnits(int32_t) const { return MString(); }
    // The normalised value read from a text: the number at the start of the
    // text in the kind's unit (a text without a number reads as 0).
    double ParseValueText(int32_t k, const MString& text) const;
    bool IsContinuous(int32_t k) const noexcept;
    int32_t GetParameterType(int32_t) const noexcept { return 1; }  // float
    double GetDefaultValue(int32_t) const noexcept { return 0.5; }
    bool IsRandomizable(int32_t) const noexcept { return true; }
    // The equalizer's editor shows every band again.
    void NotifyValueChanged();

    // Registration with a plug-in: its global index of parameter 0 and the
    // plug-in itself (null: not registered).
    int32_t firstGlobalIndex = 0;
    AutomationHost* plugin = nullptr;
    MString name;
    MString identifier;

   private:
    MEqualizerBase& equalizer_;
  };

  // A band's width edited as its Q (the band settings window's Q control):
  // range 0 to 1, default the width of Q = 1/sqrt(2), storage key "value".
  // GUI thread, under its window's lock.
  class MValueQ : public MValueNumber<double, double, 0, 0> {
   public:
    // Bound to the band's width; without a band the value keeps its own,
    // starting at the default.
    explicit MValueQ(BandPoint* band);
    // The Q with two decimals, "0.71" for the default width.
    MString FormatValue() const override;
    // Reads the leading number as Q (none reads as 0) and sets the width by
    // the inverse law, clamped; true when the width changed.
    bool ParseText(const MString& text) override;

   private:
    BandPoint* band_;
  };

  MEqualizerBase();
  ~MEqualizerBase() override;
  MEqualizerBase(const MEqualizerBase&) = delete;
  MEqualizerBase& operator=(const MEqualizerBase&) = delete;

  // --- GUI / owner thread: may block on the band lock -----------------------

  // Makes exactly six bands; with force, or when there were not six, resets
  // all six to the default band set (only band 4, a Peak at about 1036 Hz,
  // enabled; band 1 a low shelf and band 6 a high shelf).
  void SetDefaultBands(bool force);

  // The band records. Change them only while holding the band lock, then
  // call Recalculate (or OnBandPointChanged).
  BandList& GetBands() noexcept { return bands_; }
  const BandList& GetBands() const noexcept { return bands_; }
  // Band i, or null when there is none.
  BandPoint* GetBand(int32_t i) noexcept { return i >= 0 && i < bands_.GetCount() ? bands_[i] : nullptr; }
  const BandPoint* GetBand(int32_t i) const noexcept { return i >= 0 && i < bands_.GetCount() ? bands_[i] : nullptr; }

  // The band lock: serialises band edits, recalculation and snapshots of the
  // sections. The owner may supply its own (null: the equalizer's own lock,
  // which is re-entrant). The audio thread never takes it. A lock that
  // cannot be acquired throws MException "Could not acquire mutex.".
  void SetBandLock(MSynchronizer* lock) noexcept;
  MSynchronizer& GetBandLock() const noexcept { return ownerBandLock_ != nullptr ? *ownerBandLock_ : ownBandLock_; }
  MLockGuard LockBands() const { return MLockGuard(GetBandLock()); }

  // Before processing starts and whenever the rate changes: caches the
  // parameter values, sets the rate and a band gain factor of 1, recalculates
  // (unless the sections published last are a preparation's design from the
  // very same inputs, which it keeps). Recalculate overrides design from the
  // inputs compared in SameDesignInputs alone.
  void Prepare(double sampleRate);
  double GetSampleRate() const noexcept { return sampleRate_; }
  // Multiplies every band gain; at 1e-20 or less no band makes sections.
  void SetBandGainFactor(float factor);
  float GetBandGainFactor() const noexcept { return bandGainFactor_; }

  // Redesigns the sections from the current state and publishes them. The
  // base designs only the corner filters; the processor adds the bands.
  virtual void Recalculate();

  // Listening: auto-listen plays the band being dragged (the current band)
  // alone; frequency listening plays a band-pass at the listening frequency
  // (Hz) and width. The current band is -1 while nothing is dragged.
  void SetAutoListen(bool on);
  bool GetAutoListen() const noexcept { return autoListen_; }
  void SetCurrentBand(int32_t band);
  int32_t GetCurrentBand() const noexcept { return currentBand_; }
  // The current band's field, which the band graph writes under the band
  // lock.
  int32_t* GetCurrentBandLink() noexcept { return &currentBand_; }
  void SetListening(bool on, double frequencyHz, double width);
  bool IsListening() const noexcept { return listening_; }
  double GetListeningFrequency() const noexcept { return listeningFrequency_; }
  double GetListeningWidth() const noexcept { return listeningWidth_; }
  // The dB value the shape graph draws as its range (null: 24 dB).
  void SetDisplayRange(const double* range) noexcept { displayRange_ = range; }
  const double* GetDisplayRange() const noexcept { return displayRange_; }

  // The corner frequencies (log10 of Hz) the owner keeps; null: no corner.
  // A high-pass below 21 Hz and a low-pass above 19999 Hz are off.
  void SetCornerValues(const double* highPassX, const double* lowPassX);
  const double* GetHighPassCorner() const noexcept { return highPassCorner_; }
  const double* GetLowPassCorner() const noexcept { return lowPassCorner_; }
  // 0: first order (6 dB/oct); k: k second-order sections (12 k dB/oct).
  void SetSlopes(int32_t highPassSlope, int32_t lowPassSlope);
  int32_t GetHighPassSlope() const noexcept { return highPassSlope_; }
  int32_t GetLowPassSlope() const noexcept { return lowPassSlope_; }

  // The sections of the last recalculation, for the response drawing. Read
  // them while holding the band lock.
  const Sections& GetSections() const noexcept { return working_; }

  // The band graph, made by the installed half on the first call; null
  // without one. GUI thread.
  MObject* GetBandGraph();

  // The editor half's forwarders (GUI thread). SetUpGraphEditor gives a
  // graph editor the equalizer's five graphs over one logarithmic frequency
  // axis and makes the editor the equalizer's EditorLink. BuildBandInfoText
  // refreshes a band window's type buttons and type-dependent controls.
  // OnBandEdited handles an edit in a band window: argument 0 the band,
  // argument 2 (when present) the one parameter kind that changed.
  void SetUpGraphEditor(MObject& editor);
  void BuildBandInfoText(MObject& window);
  void OnBandEdited(MAttachedDataTable<16>& arguments);
  // The graphs the half made for the graph editor; null before the first
  // set-up.
  MObject* GetEditorGraphs() const noexcept { return editorGraphs_; }

  // Editor hooks (GUI thread).
  void SetEditorLink(EditorLink* link);
  EditorLink* GetEditorLink() const noexcept { return editor_; }
  // A band point was moved or edited: reports the band's changed parameters
  // to a registered plug-in, recalculates and refreshes the band's controls.
  void OnBandPointChanged(int32_t band);
  // Reports the band's parameters of kinds first to last that changed since
  // the last report to a registered plug-in.
  void ReportBandParameterChanges(int32_t band, int32_t firstKind, int32_t lastKind);
  // The band settings window was asked for band b.
  void OpenBandWindow(int32_t band);
  // Repaints every band's controls.
  void RefreshBands();
  // Brings band b's controls (and its settings window) up to the band's
  // type and enabled state.
  void RefreshBand(int32_t band);

  // Stored form, in the context's direction (mode 0 loads). Callers hold the
  // band lock while the bands are the equalizer's.
  // One band in the context's element. Loading brings only the width into
  // its range; missing attributes take their defaults.
  static void StoreBands(BandPoint& band, MXMLStoreContext& context);
  // StoreBands, a loaded band then brought into the model ranges
  // (ClampBand): the form bands take through the clipboard and band files.
  static void StoreBandClamped(BandPoint& band, MXMLStoreContext& context);
  // The bands as child elements of that name: saving replaces every child;
  // loading gives the children in order to the existing bands (the count
  // never changes) and clamps each loaded band to the model ranges.
  static void StoreBandList(MXMLStoreContext& context, BandList& bands, const MString& name);
  // A list whose length follows the stored elements: loading appends one
  // clamped band per child of that name (after deleting the old ones when
  // clearFirst is set); saving appends the children. A list loaded this way
  // may hold any number of bands: SetDefaultBands(false) makes it six.
  static void StorePointList(MXMLStoreContext& context, BandList& bands, const MString& name, bool clearFirst);
  // The whole equalizer in the context's element (the side-chain detector's
  // "SideChainEq"): the bands as "point" children of "Graph", the areas in
  // "Areas", the auto-listen switch, and the corner frequency (log10 Hz) and
  // slope of each corner the owner gave a value for. Loading resets the bands
  // (all switched off, so bands missing from the list stay off), brings every
  // value into its range and never fails; the caller recalculates. Takes the
  // band lock.
  void Store(MXMLStoreContext& context);

  // One area of the areas graph in the context's element.
  static void StoreGraphRow(MAreasGraphItem& area, MXMLStoreContext& context) { ::StoreGraphRow(area, context); }

  // The frequency areas shown below the bands, with their own lock.
  MAreasGraphSettings& GetAreas() noexcept { return areas_; }

  AutomationAdapterType& GetAutomationAdapter() noexcept { return adapter_; }
  // The last value of parameter k reported to a plug-in (-1 before any).
  double GetCachedParameter(int32_t k) const noexcept { return k >= 0 && k < kParameterCount ? cache_[k] : -1.0; }

  // --- audio thread: no allocation, no blocking -----------------------------

  // Runs one channel of n samples from input to output (they may be the same
  // buffer) through the published sections: the bands, then the high-pass,
  // then the low-pass. One reader thread only.
  void ProcessChannel(ChannelState& state, const float* input, float* output, int32_t n);

  // Owner thread, while the channel is not being processed: frees the
  // primitive filter states of one channel.
  virtual void ReleaseChannelState(ChannelState& state);

 protected:
  // Designs the corner filters into the working sections (band lock held).
  void RecalculateCornerFilters();
  // Publishes the working sections for the audio thread (band lock held).
  void PublishSections();
  bool IsPrepared() const noexcept { return sampleRate_ > 0.0; }

  Sections working_;

 private:
  // The normalised value of one kind of a band, the field set from one, and
  // the field's text (band lock held).
  static double NormalizedValue(const BandPoint& band, int32_t kind) noexcept;
  // All kParametersPerBand values of a band.
  static void NormalizedValues(const BandPoint& band, double* values) noexcept;
  static void ApplyNormalized(BandPoint& band, int32_t kind, double v) noexcept;
  static MString FieldText(const BandPoint& band, int32_t kind);

  BandList bands_;
  MObject* bandGraph_ = nullptr;     // made and destroyed by BandGraphHalf
  MObject* editorGraphs_ = nullptr;  // made and destroyed by EditorHalf
  EditorLink* editor_ = nullptr;
  mutable MLock ownBandLock_;
  MSynchronizer* ownerBandLock_ = nullptr;

  bool autoListen_ = false;
  int32_t currentBand_ = -1;
  bool listening_ = false;
  double listeningFrequency_ = 1000.0;
  double listeningWidth_ = 0.0;
  const double* displayRange_ = nullptr;

  const double* highPassCorner_ = nullptr;
  const double* lowPassCorner_ = nullptr;
  int32_t highPassSlope_ = 1;
  int32_t lowPassSlope_ = 1;

  double sampleRate_ = 0.0;
  float bandGainFactor_ = 1.0f;

  MTripleBuffer<Sections> published_;
  MAreasGraphSettings areas_;

  AutomationAdapterType adapter_{*this};
  double cache_[kParameterCount];

  // Everything a design reads, bit for bit, as a preparation last designed
  // from it; valid until any other publish.
  struct DesignInputs {
    unsigned char bands[kBandCount][sizeof(BandPoint)];
    int32_t bandCount = 0;
    double sampleRate = 0.0;
    float bandGainFactor = 0.0f;
    bool autoListen = false;
    int32_t currentBand = 0;
    bool listening = false;
    double listeningFrequency = 0.0;
    double listeningWidth = 0.0;
    const double* highPassCorner = nullptr;
    const double* lowPassCorner = nullptr;
    double highPassX = 0.0;
    double lowPassX = 0.0;
    int32_t highPassSlope = 0;
    int32_t lowPassSlope = 0;
  };
  bool SameDesignInputs() const noexcept;
  void KeepDesignInputs() noexcept;
  DesignInputs designed_;
  bool designKept_ = false;
  // The cache holds the parameter values of the kept inputs' bands.
  bool cacheKept_ = false;
};

// Sixteen switches as attributes named prefix + (firstIndex + k). Saving
// writes the switches that differ from the default ("0" or "1") and drops
// the others; loading reads a child element of that name (its "value"), else
// the attribute, else takes the default.
void StoreSwitchArray(MXMLStoreContext& context, bool* switches, const MString& prefix, int32_t firstIndex,
                      bool defaultValue);

// The two-decimal Q text of a band width; the same for every type.
MString FormatQ(double width);
MString FormatBandWidth(int32_t type, double width);

// The caption of a filter type: the display name, followed for types with a
// slope by the separator and "(n dB/oct)" with n = slope x orderCount, for
// example "Low-pass (24 dB/oct)".
MString FormatBandTypeCaption(int32_t type, int32_t orderCount, const MString& separator);
