#pragma once
// The multiband plug-in layer over the effect adapter: six instances of the
// band effect (one per possible band, created through the effect's exported
// factory), the band set (global mix records, band limits, gains and
// panoramas, mute, solo and bypass, the crossovers) and the band
// processing, with the band parameters registered as host parameters.
//
// Host parameter order (registration order, unless the automation
// compatibility mode sorts by order keys): "Dry/wet", "Input gain", "Output
// gain", the six band gains, the five band limits, band effects 1 to 6
// (prefixed "Band N"), the adapter's modulation, MIDI and multiparameter
// parameters, the two preset triggers, the six band panoramas.
//
// Threads:
//   GUI / host thread  construction, Initialize, destruction, the band
//                      operations (processing lock, waited for),
//                      CreateEffectParameters, InitProcessing.
//   audio thread       Process, ProcessBlock, ProcessBypassed: inside the
//                      core's tries of the plug-in and processing locks; no
//                      allocation, no waiting.
//   any thread         a band record's wrapper value change only marks the
//                      band set changed; the next block redesigns.

#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "foundation/threads/MRelaxedAtomic.h"
#include "multiband/MMultiBandBandEditor.h"
#include "multiband/MMultiBandBands.h"
#include "multiband/MMultiBandEditorContents.h"
#include "multiband/MMultiBandProcessor.h"
#include "multiband/MMultiBandWiring.h"
#include "plugin/MPluginCallArgs.h"
#include "plugin/MPluginSystem.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class MAudioEffectPluginHost;
class MXMLStoreContext;

class MAudioEffectPluginToAudioPluginMultiBandAdapter : public MAudioEffectPluginToAudioPluginAdapter {
 public:
  static constexpr int32_t kMaxBands = MMultiBandBands::kMaxBands;

  // The band set with "DefaultBandCount" of the global configuration (3
  // when it has none, limited to 1 .. 6) and its default layout.
  MAudioEffectPluginToAudioPluginMultiBandAdapter();
  // Clears the automation blocks, closes the editor and deletes the six
  // band hosts (and so the effects) before the adapter layer goes.
  ~MAudioEffectPluginToAudioPluginMultiBandAdapter() override;

  // GUI / host thread, once: six effect hosts through `factory`, the
  // wrappers, channel names, band host callbacks, MIDI processor masks and
  // the parameter numbering. An MException (such as "Error creating
  // plugin.") ends it early, leaving the later steps undone; nothing is
  // thrown out of it.
  void Initialize(const MString& productName, const MString& makerName, MPluginEntry factory,
                  const int32_t* editorSize);

  // Bands 1 .. B wrapped anew (the adapter's temporary-wrapper rebuild).
  void CreateEffectParameters() override;
  // Renumbers all parameters; sorted by order keys only in the automation
  // compatibility mode. Never while the audio thread processes.
  void RebuildParameterIndex();

  // --- processing set-up (under the plug-in's locks) ----------------------------
  void InitProcessing_LockedPart() override;
  // The smallest maximum block size of the active band effects, at least 1.
  bool UpdateMaxBufferSize() override;
  // GUI thread (posted by InitProcessing): every band effect's hook, then
  // the adapter's.
  void InitProcessingGUI(MOnNotifyParams& params) override;

  // --- latency, tail and parameter overrides ---------------------------------------
  // The largest latency of the active band effects, plus the linear-phase
  // crossover's 3072 samples while it splits (B > 1).
  int32_t GetLatency() override;
  // Band 1's tail (negative: endless) plus the crossover's ringing.
  int32_t GetTailSize() override;
  void UpdateEffectParameters() override;
  // A band effect's interpolated record ramps through its band alone: the
  // band's number. Every other interpolated parameter (the shapes, whose
  // tables are rebuilt off the audio thread and land when ready) takes
  // effect with the block.
  int32_t GetRampReader(AutomationAdapter& block, int32_t local) override;
  // The block once, each ramping band's effect through sub-blocks; false
  // while the bands share one phase (each sub-block would start it again).
  bool ProcessReaderRamps(float** inputs, float** outputs, int32_t samples, int32_t sub) override;
  // The band's recalculation.
  void UpdateRampReader(int32_t reader) override;
  // Parameters of band effects above B are not in use.
  bool IsParameterUsed(int32_t index) override;
  // The blocks' answers, with the bands and band levels the last host
  // document held (a host's save holds every band; a document of before,
  // only the band count's).
  void GetParametersHeldByDocument(std::vector<uint8_t>& held) override;
  // "Output gain" raised by the factor in decibels, within its range; false
  // for a factor that is not positive and finite.
  bool ApplyOutputGainCorrection(double factor) override;
  // The host, the learning drivers, and with "Link" the same parameter of
  // every other active band.
  void SendAutomation(int32_t index, double value01) override;
  // The drivers learn the range also for the parameters Link joins.
  void LearnParameterRange(int32_t index, double low, double high) override;
  // Update thread without a window system: the layer's work, then a
  // linear-phase redesign asked for by the audio thread.
  void ServiceDeferredWork() override;
  // Audio thread: a linear-phase redesign waits (a limit the host moved).
  bool HasWorkForNextBlock() const noexcept override;
  // A host rendering offline, before the block that carries the change:
  // that redesign now, so the block already splits at the new limits.
  void ServiceWorkForNextBlock() override;

  // --- settings document (GUI / host thread) -----------------------------------------
  // Both directions: the band layout keys, the band effects' "band" + i
  // elements (a document without "band0" is a single-band document), the
  // standard settings. Counts from a document are limited to 1 .. 6 and
  // limit values to their range; nothing is thrown out of it.
  void StoreSettings(MXMLStoreContext& context) override;
  // The six flags under name + (first + k), each also readable from a child
  // element of exactly that name (its required "value").
  static void StoreBandFlags(MXMLStoreContext& context, MRelaxedAtomic<uint8_t>* flags, const char* name,
                             int32_t first);
  // A plug-in preset: the settings document, then every parameter to the
  // host; the 0 % and 100 % buttons stay as they were.
  bool LoadPreset(MXMLItem& element) override;

  // --- randomisation (GUI thread; the plug-in's three locks) ------------------------
  void GenerateRandomModulation() override;
  // The adapter's randomisation, then the limits in ascending order and the
  // band gains and panoramas of the active bands at 0.
  void GenerateRandomSettings(double amount) override;
  int32_t GenerateRandomSettingsSmart() override;
  // The four modulators pointed at the band limits (kind 0: neighbouring
  // intervals, 1: random intervals), the band gains (2) or panoramas (3).
  void RandomizeBandParameters(int32_t kind) override;

  // --- audio thread ----------------------------------------------------------------
  void Process(float** inputs, float** outputs, int32_t samples) override;
  // Inline where Process calls it: the band processor's block is most of it.
  // Not virtual: no layer above replaces it.
  [[gnu::always_inline]] void ProcessBlock(float** inputs, float** outputs, int32_t samples, bool metersActive) {
    processor_.ProcessBlock(&processingInfo, inputs, outputs, samples, metersActive);
  }
  void ProcessBypassed(float* buffer, int32_t samples, int32_t channel) override;
  // GUI thread: the preset steps, a band graph rebuild another thread left,
  // then the selected band effect's editor update.
  void ProcessUpdate() override;

  // --- band effects' host commands 4 to 7 (the effect's thread) ------------------
  void OnBandEffectClearUpdates();
  void OnBandEffectParametersChanged();
  void OnBandEffectAttachEditor();
  void OnBandEffectMaxBufferSize();
  // The listener the band hosts call (a member, not a base: it stays a
  // complete object of its own in this large layer).
  MMultiBandHostListener& GetBandHostListener() noexcept { return hostListener_; }

  // --- band graph handlers (GUI thread) --------------------------------------------
  // A crossover dragged: its value goes to the host, the processing follows.
  void OnCrossoverMoved(int32_t crossover);
  // A band's gain or panorama dragged.
  void OnBandValueChanged(int32_t band);
  // A band's value reset: its panorama while "EditBandPanorama" is on, else
  // its gain.
  void OnBandValueReset(int32_t band);

  // --- band record wrappers' change handlers ---------------------------------------
  // Immediate, on the thread that sets the value.
  void OnBandParameterChanged(MOnNotifyParams& params);
  // GUI thread (posted).
  void OnBandParameterEditorUpdate(MOnNotifyParams& params);

  // --- band editor hooks (GUI thread): the band editor's, when installed --------------
  // Any thread: off the editor's thread the rebuild waits for the GUI
  // thread's next ProcessUpdate.
  void InitBandGraph();
  // Without a band editor only the edited band changes.
  void SelectBand(int32_t band);
  void InvalidateBandEditor();
  void OnBandChange(int32_t band, int32_t code) override;
  // Null while no band editor half is installed.
  MMultiBandBandEditor* GetBandEditor() const noexcept { return bandEditor_.get(); }

  // --- editor body (GUI thread) ------------------------------------------------------
  // The installed body builder's; the effect adapter's contents without one.
  void CreateEditorContents() override;
  // Also the band count.
  MString GetEditorLayoutKey() override;
  // The body's release (band panels, meters), then the adapter's.
  void ReleaseEditorControls() override;
  // Null while no editor body half is installed.
  MMultiBandEditorContents* GetEditorContents() const noexcept { return editorContents_.get(); }
  // Band b's parameter panel while the editor shows it; the wrappers of the
  // band's parameters refresh it.
  MObject*& BandPanel(int32_t band) noexcept { return bandPanels_[band]; }
  // Band b's wrappers by its effect's parameter index: every band's effect
  // numbers its parameters alike, so each band panel looks up its own.
  const MEffectWrapperTable& GetBandWrappers(int32_t band) const noexcept { return bandWrappers_[band]; }

  MMultiBandBands& GetBands() noexcept { return bands_; }
  MMultiBandProcessor& GetBandProcessor() noexcept { return processor_; }
  MAudioEffectPluginHost* GetBandHost(int32_t band) const noexcept {
    return band >= 0 && band < kMaxBands ? bandHosts_[band] : nullptr;
  }
  MAudioEffectPlugin* GetBandEffect(int32_t band) const noexcept {
    return band >= 0 && band < kMaxBands ? bandEffects_[band] : nullptr;
  }

  // Set by the product layer: the host parameters sorted by order keys.
  bool automationCompatibilityMode = false;
  int32_t editorSize[2] = {650, 0};

 protected:
  // The band set, with its hooks in this layer.
  class BandSet : public MMultiBandBands {
   public:
    explicit BandSet(MAudioEffectPluginToAudioPluginMultiBandAdapter& owner) noexcept : owner_(owner) {}

   protected:
    void OnBandChange(int32_t band, int32_t code) override { owner_.OnBandChange(band, code); }
    void InitBandGraph() override { owner_.InitBandGraph(); }
    void SelectBand(int32_t band) override { owner_.SelectBand(band); }
    void InvalidateBandEditor() override { owner_.InvalidateBandEditor(); }

   private:
    MAudioEffectPluginToAudioPluginMultiBandAdapter& owner_;
  };

  class HostListener : public MMultiBandHostListener {
   public:
    explicit HostListener(MAudioEffectPluginToAudioPluginMultiBandAdapter& owner) noexcept : owner_(owner) {}
    void OnBandEffectClearUpdates() override { owner_.OnBandEffectClearUpdates(); }
    void OnBandEffectParametersChanged() override { owner_.OnBandEffectParametersChanged(); }
    void OnBandEffectAttachEditor() override { owner_.OnBandEffectAttachEditor(); }
    void OnBandEffectMaxBufferSize() override { owner_.OnBandEffectMaxBufferSize(); }

   private:
    MAudioEffectPluginToAudioPluginMultiBandAdapter& owner_;
  };

  // The same parameter of every other active band, when Link (or Alt held
  // over the editor) joins the bands for this change; none otherwise.
  std::vector<int32_t> LinkedParameters(int32_t index);
  // The wrapper of one band record, registered, with both change handlers.
  void WrapBandRecord(MPluginParameter& record);
  // Band b's effect parameters into its parameter block, prefixed "Band N".
  void WrapBandEffect(int32_t band);
  // Process while the meters are active: the input and output meters fed
  // around the block (out of line: most blocks have no meters shown).
  [[gnu::noinline]] void ProcessMetered(float** inputs, float** outputs, int32_t samples);
  // The band effects, crossovers, band buffers and meters prepared for the
  // rate, the channels and the longest block (the locks held).
  void PrepareBands();

  BandSet bands_{*this};
  MMultiBandProcessor processor_{bands_};
  HostListener hostListener_{*this};
  // Kept for the hosts' lifetime: each host names it as its owner.
  MPluginSystem pluginSystem_;
  MAudioEffectPluginHost* bandHosts_[kMaxBands] = {};  // owned
  MAudioEffectPlugin* bandEffects_[kMaxBands] = {};    // owned through their hosts
  MObject* bandPanels_[kMaxBands] = {};
  MEffectWrapperTable bandWrappers_[kMaxBands];
  // What the last host document saved or loaded held, as the settings
  // file's bits (MultiBandDocument); every one before the first. Atomic:
  // a load writes it while a save on another thread reads it.
  std::atomic<uint32_t> documentHolds_{~0u};
  // What each block is to the document, for the layout it was learnt for:
  // its indices and its role, of the blocks with one only.
  struct DocumentRole {
    int32_t first;
    int32_t end;
    uint8_t role;
  };
  std::vector<DocumentRole> documentRoles_;
  uint32_t documentRolesLayout_ = ~0u;
  // After the band set: its graph points at the band records.
  std::unique_ptr<MMultiBandBandEditor> bandEditor_;
  std::unique_ptr<MMultiBandEditorContents> editorContents_;
};
