/*
 * Presents several instances of one effect, one for each band, as a single plug-in. Initialize
 * creates a host and effect for every possible band up front, wraps their parameters and then
 * loads the settings; InitProcessing_LockedPart readies them for a sample rate and block size
 * before audio runs. bands_ holds the band records and layout, while processor_ holds the meters
 * and ramp steps, and both keep raw pointers to the same effects. Parameter changes reach bands_
 * through callbacks, and the slow linear-phase kernels are made off the audio thread. The band
 * editor and editor contents are optional.
 */
#include "multiband/MAudioEffectPluginToAudioPluginMultiBandAdapter.h"

#include "adapter/CreateEffectParameterWrappers.h"
#include "adapter/ParameterMainBase.h"
#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MControlInvalidator.h"
#include "foundation/threads/MLock.h"
#include "modulation/MAudioEffectPluginHost.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MPlugin.h"
#include "plugin/MProcessingThreadScope.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <memory>

namespace {

// Bits 0 to 5 are clear and the other 26 are set; Initialize adds one low bit to tell the bands
// apart.
constexpr uint32_t kBandMaskOthers = 0xFFFFFFC0u;

}  // namespace

// --- GUI / host thread: may block -----------------------------------------------------

MAudioEffectPluginToAudioPluginMultiBandAdapter::MAudioEffectPluginToAudioPluginMultiBandAdapter() {
  bands_.SetProcessingLock(&processingLock);
  MXMLItem configuration{MString("Configuration")};
  LoadGlobalConfiguration(configuration);
  // The band count is read from the global configuration, so that has to be loaded into the item
  // first.
  bands_.CreateDefaultBands(MMultiBandBands::ReadDefaultBandCount(configuration), false);
  // With no factory installed the pointer stays unset, which is why the methods that use either
  // object test it for null.
  if (MMultiBandBandEditor::Factory factory = MMultiBandBandEditor::Installed()) bandEditor_ = factory(*this);
  if (MMultiBandEditorContents::Factory factory = MMultiBandEditorContents::Installed())
    editorContents_ = factory(*this);
}

MAudioEffectPluginToAudioPluginMultiBandAdapter::~MAudioEffectPluginToAudioPluginMultiBandAdapter() {
  // Has to come before the teardown, or the thread could still be using the effects while their
  // hosts are deleted.
  StopUpdateThread();  // it runs this layer's deferred work
  CallGuarded("MAudioEffectPluginToAudioPluginMultiBandAdapter::~MAudioEffectPluginToAudioPluginMultiBandAdapter", [&] {
    ClearAutomationAdapters();
    // Initialize fills this slot first, so null here means that no band host was made.
    if (bandHosts_[0] != nullptr) DestroyEditor();
    for (int32_t b = 0; b < kMaxBands; ++b) {
      // Both holders of the raw effect pointer let go of it before the host is deleted. If
      // Initialize stopped partway, the remaining slots are null and deleting them does nothing.
      processor_.SetEffect(b, nullptr);
      bands_.SetEffect(b, nullptr);
      bandEffects_[b] = nullptr;
      delete bandHosts_[b];
      bandHosts_[b] = nullptr;
    }
  });
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::InitBandGraph() {
  if (bandEditor_ != nullptr) bandEditor_->InitBandGraph();
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::SelectBand(int32_t band) {
  // The index is not checked here; ProcessUpdate limits it to the bands in use before it reads an
  // effect with it.
  if (bandEditor_ != nullptr)
    bandEditor_->SelectBand(band);
  else
    bands_.editedBand = band;
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::InvalidateBandEditor() {
  if (bandEditor_ != nullptr) bandEditor_->InvalidateBandEditor();
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::OnBandChange(int32_t band, int32_t code) {
  if (bandEditor_ != nullptr) bandEditor_->OnBandChange(band, code);
}

// --- editor body (GUI thread) -------------------------------------------------------------

void MAudioEffectPluginToAudioPluginMultiBandAdapter::CreateEditorContents() {
  // Without installed contents the base class builds its own editor.
  if (editorContents_ == nullptr) {
    MAudioEffectPluginToAudioPluginAdapter::CreateEditorContents();
    return;
  }
  CallGuarded("MAudioEffectPluginToAudioPluginMultiBandAdapter::CreateEditor", [&] { editorContents_->Build(); });
}

MString MAudioEffectPluginToAudioPluginMultiBandAdapter::GetEditorLayoutKey() {
  // The band count is part of the key, so layouts for different counts are kept apart: with three
  // bands the key ends in "|b3".
  return MAudioEffectPluginToAudioPluginAdapter::GetEditorLayoutKey() +
         MString::FromFormat("|b%d", int(bands_.GetBandCount()));
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::ReleaseEditorControls() {
  if (editorContents_ != nullptr)
    CallGuarded("MAudioEffectPluginToAudioPluginMultiBandAdapter::ReleaseEditorControls",
                [&] { editorContents_->Release(); });
  // Whatever the release left: no wrapper refreshes a deleted panel.
  for (MObject*& panel : bandPanels_) panel = nullptr;
  // The base goes last, so the contents and panel pointers are given up while its own controls
  // still exist.
  MAudioEffectPluginToAudioPluginAdapter::ReleaseEditorControls();
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::WrapBandRecord(MPluginParameter& record) {
  auto* wrapper = static_cast<ParameterBaseCustom*>(
      CreateCustomParameterWrapper(*this, record, MString(), int32_t(record.hostTag)));
  if (wrapper == nullptr) return;
  // One change is reported twice: this callback runs on the thread that set the value, possibly
  // the audio thread, while changeEvent below is handled on the GUI thread and may touch the
  // editor.
  wrapper->changeCallbacks.AddHandler(this, &MAudioEffectPluginToAudioPluginMultiBandAdapter::OnBandParameterChanged);
  MGlobalLockGuard lock;
  wrapper->changeEvent.AddHandler(this, &MAudioEffectPluginToAudioPluginMultiBandAdapter::OnBandParameterEditorUpdate);
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::WrapBandEffect(int32_t band) {
  MAudioEffectPluginHost* host = bandHosts_[band];
  MAudioEffectPlugin* effect = bandEffects_[band];
  // A band whose host gave no effect is passed over, so it has no wrappers.
  if (host == nullptr || effect == nullptr) return;
  // Names count from one: band index 0 becomes "Band 1" before translation.
  const MString prefix = TranslateText("Band") + MString(" ") + MString::FromInteger(band + 1);
  CreateEffectParameterWrappers(effectState, *host, *effect, bandWrappers_[band], &bandPanels_[band], prefix);
  // What the effect locks on the audio thread it takes inside the core's try.
  effect->lockRef = &processingLock;
  effect->lockHeldRef = &processingHeld;
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::Initialize(const MString& productName, const MString& maker,
                                                                 MPluginEntry factory, const int32_t* size) {
  CallGuarded("MAudioEffectPluginToAudioPluginMultiBandAdapter::Initialize", [&] {
    // These three records belong to the whole plug-in. They are wrapped without the band handlers
    // that WrapBandRecord adds, and the flag is cleared before the wrapper is made.
    for (MPluginParameter* record : {&bands_.dryWet, &bands_.inputGain, &bands_.outputGain}) {
      record->flags.Clear(MPluginParameter::FlagRandomizable);
      CreateCustomParameterWrapper(*this, *record, MString(), int32_t(record->hostTag));
    }
    for (MPluginParameter& gain : bands_.gains) WrapBandRecord(gain);
    for (MPluginParameter& limit : bands_.limits) WrapBandRecord(limit);

    // Every slot is filled whatever the current band count. A failure throws and skips the rest of
    // the start; hosts made before it stay in their slots for the destructor to delete.
    for (int32_t b = 0; b < kMaxBands; ++b) {
      MAudioEffectPluginHost* host = nullptr;
      if (MAudioEffectPluginHost::Create(&pluginSystem_, productName, factory, host) != 0 || host == nullptr) {
        throw MException("Error creating plugin.");
      }
      bandHosts_[b] = host;
      MPluginCallArgs none;
      const int64_t object = host->SendCommand(MPlugin::CommandGetObject, none);
      // The command returns the object as an integer, and both 0 and -1 count as none. The slot is
      // then null, which the later loops test for.
      bandEffects_[b] = object != 0 && object != -1 ? ResultToPointer<MAudioEffectPlugin>(object) : nullptr;
      bands_.SetEffect(b, bandEffects_[b]);
      processor_.SetEffect(b, bandEffects_[b]);
      bands_.mute[b] = 0;
      bands_.bypass[b] = 0;
    }

    // A null size leaves editorSize as it was, and the minimum below is then taken from that.
    if (size != nullptr) {
      editorSize[0] = size[0];
      editorSize[1] = size[1];
    }
    // The pair is what the plug-in asks of its editor: its smallest client.
    minimumEditorSize = {editorSize[0], editorSize[1]};
    pluginName = productName;
    makerName = maker;

    // Band 0 can speak for the others because all hosts come from the same factory. If it has no
    // info, 1 is used in place of its first word.
    const MPluginInfo* first = bandHosts_[0]->info;
    MMultiBandWiring::InitChannelNames(inputChannelNames, outputChannelNames, channelsPerBus, GetSurroundEnabled(),
                                       first != nullptr ? first->words[0] : 1);
    if (first != nullptr && first->infoFlags.Has(MPluginInfo::InfoFlagMultiband9)) gainMeterFollowsGains = true;

    // A second pass, so callbacks and wrappers are installed only once every host has been
    // created.
    for (int32_t b = 0; b < kMaxBands; ++b) {
      MAudioEffectPluginHost* host = bandHosts_[b];
      MMultiBandWiring::InstallBandHostCallbacks(*host, &hostListener_);
      if (host->info != nullptr && host->info->midiProcessor != nullptr) {
        AttachProcessor(host->info->midiProcessor);
        // Band index 0 gets 0xFFFFFFC1 and band index 2 gets 0xFFFFFFC4: its own low bit plus all
        // the high ones.
        host->info->midiProcessor->channelMask = (1u << b) | kBandMaskOthers;
      }
      WrapBandEffect(b);
    }

    // Taken before LoadDefaultSettings runs, so it holds the state the effect was created with
    // rather than the user's defaults.
    if (bandEffects_[0] != nullptr) {
      bands_.defaultEffectState = std::make_unique<MXMLItem>(MString("effect"));
      bandEffects_[0]->Save(*bands_.defaultEffectState);
    }

    CreateModulatorParameters();
    CreateMultiParameterParameters();
    CreateControllerParameters();
    for (MPluginParameter* trigger : {&presetTriggerPrevious, &presetTriggerNext}) {
      CreateCustomParameterWrapper(*this, *trigger, MString(), int32_t(trigger->hostTag));
    }
    for (MPluginParameter& pan : bands_.pans) WrapBandRecord(pan);

    // Runs after the last wrapper above is made, so that the index covers them all; a wrapper
    // added below this call would need another rebuild.
    RebuildParameterIndex();

    editorMode = GetEditorMode();
    // The result is passed on inverted: ReadActivePresets gets true when no defaults were loaded.
    const bool defaultsLoaded = LoadDefaultSettings();
    CallGuarded("MAudioEffectPluginToAudioPluginMultiBandAdapter::Initialize",
                [&] { ReadActivePresets(!defaultsLoaded); });
    // This and the global change come last, so they work from the band count and records as the
    // loaded settings left them.
    UpdateMaxBufferSize();
    bands_.OnGlobalChange(true);
  });
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::CreateEffectParameters() {
  const int32_t count = bands_.GetBandCount();
  for (int32_t b = 0; b < count && b < kMaxBands; ++b) WrapBandEffect(b);
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::RebuildParameterIndex() {
  // Set before the indexing, so that it sees the current compatibility mode.
  sortBlocksByOrder = automationCompatibilityMode;
  IndexAutomationAdapters();
}

// --- processing set-up (the caller holds the plug-in's locks) ----------------------------

void MAudioEffectPluginToAudioPluginMultiBandAdapter::InitProcessing_LockedPart() {
  MAudioEffectPluginToAudioPluginAdapter::InitProcessing_LockedPart();
  CallGuarded("MAudioEffectPluginToAudioPluginMultiBandAdapter::InitProcessing_LockedPart", [&] { PrepareBands(); });
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::PrepareBands() {
  const int32_t channels = std::clamp(GetProcessChannelCount(), 0, MAudioEffectPlugin::kMaxChannels);
  int32_t block = GetMaximumProcessBlock();
  // Zero or less counts as no known maximum, and the default takes its place.
  if (block <= 0) block = MAudioEffectPlugin::kDefaultMaximumBlock;
  // Effects of bands not in use are prepared too, so a band added later finds its effect ready for
  // this rate and block size. The block size is set before Prepare, which may depend on it.
  for (MAudioEffectPlugin* effect : bandEffects_) {
    if (effect == nullptr) continue;
    effect->maximumBlockSize = block;
    effect->Prepare(channels, sampleRate);
    effect->Recalculate();
    effect->ResetParameterRamps();
  }
  // The rate must be set before OnGlobalChange, which designs the crossover for it.
  bands_.SetSampleRate(sampleRate);
  // Designs the crossover for the rate and the layout (the linear-phase
  // kernels here, off the audio thread) and settles the solo flags.
  bands_.OnGlobalChange(true);
  // Silent crossover memories and band ramps at rest for the first block.
  processor_.Prepare(GetInputBusCount(), GetOutputBusCount(), channels, block);
  processor_.meters.Configure(channels, sampleRate);
  UpdateMaxBufferSize();
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::InitProcessingGUI(MOnNotifyParams& params) {
  CallGuarded("MAudioEffectPluginToAudioPluginAdapter::InitProcessingGUI", [&] {
    for (MAudioEffectPlugin* effect : bandEffects_)
      if (effect != nullptr) effect->InitProcessingGUI();
  });
  MAudioEffectPluginToAudioPluginAdapter::InitProcessingGUI(params);
}

bool MAudioEffectPluginToAudioPluginMultiBandAdapter::UpdateMaxBufferSize() {
  return CallGuarded("MAudioEffectPluginToAudioPluginMultiBandAdapter::UpdateMaxBufferSize", false, [&] {
    // Finds the smallest limit among the bands in use, since one block goes through all of them:
    // limits of 512, 128 and 256 give 128. If no band has info, the starting value remains and
    // sets no practical limit.
    int32_t smallest = 0x7FFFFFFF;
    const int32_t count = bands_.GetBandCount();
    for (int32_t b = 0; b < count && b < kMaxBands; ++b) {
      if (bandHosts_[b] != nullptr && bandHosts_[b]->info != nullptr) {
        smallest = std::min(smallest, bandHosts_[b]->info->phaseWords[1]);
      }
    }
    // A limit of zero or less from an effect becomes one sample, so maxBlockSize is always
    // positive.
    maxBlockSize = std::max(1, smallest);
    return true;
  });
}

// --- audio thread: no allocation, no blocking ---------------------------------------------

void MAudioEffectPluginToAudioPluginMultiBandAdapter::Process(float** inputs, float** outputs, int32_t samples) {
  CallGuarded("MAudioEffectPluginToAudioPluginMultiBandAdapter::Process", [&] {
    // ProcessMetered repeats the three steps below with meter feeds around them, so a change to
    // one path belongs in the other as well.
    if (processor_.meters.IsActive()) {
      ProcessMetered(inputs, outputs, samples);
      return;
    }
    PrepareForProcessing(inputs, samples);
    ProcessBlock(inputs, outputs, samples, false);
    UpdateOutputMeters(outputs, samples);
  });
}

int32_t MAudioEffectPluginToAudioPluginMultiBandAdapter::GetRampReader(AutomationAdapter& block, int32_t) {
  // A block belongs to the band whose effect pointer it holds. The null test keeps a wrapper
  // without an effect from matching an empty band slot.
  if (const auto* wrapper = dynamic_cast<const ParameterBase*>(&block))
    for (int32_t b = 0; b < kMaxBands; ++b)
      if (wrapper->effect != nullptr && wrapper->effect == bandEffects_[b]) return b;
  return kRampNone;
}

bool MAudioEffectPluginToAudioPluginMultiBandAdapter::ProcessReaderRamps(float** inputs, float** outputs,
                                                                         int32_t samples, int32_t sub) {
  // On false nothing has been processed, and the outputs are still the caller's to fill.
  if (effectState.rampState.synchronizePhase.Load() != 0) return false;
  MMultiBandProcessor::RampSteps steps;
  steps.context = this;
  // A lambda without captures converts to a plain function pointer, so the object travels through
  // context instead.
  steps.ramps = [](void* self, int32_t band) {
    return static_cast<MAudioEffectPluginToAudioPluginMultiBandAdapter*>(self)->ReaderRamps(band);
  };
  steps.step = [](void* self, int32_t band, int32_t n) {
    static_cast<MAudioEffectPluginToAudioPluginMultiBandAdapter*>(self)->StepReaderRamps(band, n);
  };
  steps.sub = sub;
  // At 120 beats per minute and 48000 Hz this is 120 / 2880000, or one beat in 24000 samples. An
  // unset rate gives 0 rather than a division by zero.
  steps.beatsPerSample = sampleRate > 0.0 ? tempo / (60.0 * sampleRate) : 0.0;
  processor_.SetRampSteps(&steps);
  // steps lives on this stack frame, so the processor must not keep its address. The destructor
  // clears it on every way out, exceptions included, and runs before steps is destroyed.
  struct Clear {
    MMultiBandProcessor& processor;
    ~Clear() { processor.SetRampSteps(nullptr); }
  } clear{processor_};
  Process(inputs, outputs, samples);
  return true;
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::UpdateRampReader(int32_t reader) {
  // Readers are band indices as returned by GetRampReader; one outside the bands in use is
  // ignored.
  if (reader >= 0 && reader < std::clamp(bands_.GetBandCount(), 1, kMaxBands) && bandEffects_[reader] != nullptr)
    bandEffects_[reader]->Recalculate();
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::ProcessMetered(float** inputs, float** outputs, int32_t samples) {
  // The input is fed before any processing: if the host passes the same buffers for input and
  // output, they hold the processed sound afterwards.
  processor_.FeedMeter(MMultiBandMeterGroup::InputMeter, inputs, samples);
  PrepareForProcessing(inputs, samples);
  ProcessBlock(inputs, outputs, samples, true);
  UpdateOutputMeters(outputs, samples);
  processor_.FeedMeter(MMultiBandMeterGroup::OutputMeter, outputs, samples);
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::ProcessBypassed(float* buffer, int32_t samples, int32_t channel) {
  processor_.ProcessBypassed(buffer, samples, channel);
}

// --- GUI thread ----------------------------------------------------------------------------

void MAudioEffectPluginToAudioPluginMultiBandAdapter::ProcessUpdate() {
  MAudioEffectPluginToAudioPluginAdapter::ProcessUpdate();
  CallGuarded("MAudioEffectPluginToAudioPluginMultiBandAdapter::ProcessUpdate", [&] {
    // Comes before the editor test, so waiting kernels are made even while no editor is open; what
    // follows serves the open editor.
    bands_.ServiceLinearPhaseRedesign();
    if (GetEditor() == nullptr) return;
    // A band layout another thread loaded or changed.
    if (bandEditor_ != nullptr) bandEditor_->RebuildIfPending();
    // The edited index can lie beyond a layout that has shrunk: index 4 with three bands becomes
    // 2. A count of zero gives -1, which the next test rejects.
    const int32_t band = std::min(bands_.editedBand.Load(), bands_.GetBandCount() - 1);
    if (band >= 0 && bandEffects_[band] != nullptr) bandEffects_[band]->ProcessUpdate();
    // TakeShownChange is tested last, so it is called only when the meters are active and there is
    // something to repaint.
    MMultiBandMeterGroup& meters = processor_.meters;
    // Silence, once the bars have fallen, repaints nothing.
    if (meters.IsActive() && meters.invalidator != nullptr && meters.TakeShownChange())
      meters.invalidator->InvalidateAll();
  });
}

// --- band effects' host commands -----------------------------------------------------------

void MAudioEffectPluginToAudioPluginMultiBandAdapter::OnBandEffectClearUpdates() {
  DestroyTemporaryAutomationAdapters();
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::OnBandEffectParametersChanged() { OnEffectParametersChanged(); }

void MAudioEffectPluginToAudioPluginMultiBandAdapter::OnBandEffectAttachEditor() {
  // Without temporary parameters nothing is done; otherwise all adapters are attached, not just
  // the temporary ones.
  if (effectState.temporaryParameters == 0) return;
  for (int32_t i = 0; i < GetAutomationAdapterCount(); ++i) GetAutomationAdapterAt(i)->AttachEditor();
}

// The minimum is searched again over all bands in use, since a single changed effect can raise or
// lower it.
void MAudioEffectPluginToAudioPluginMultiBandAdapter::OnBandEffectMaxBufferSize() { UpdateMaxBufferSize(); }

// --- band graph handlers -------------------------------------------------------------------

namespace {

void SendAutomationOf(MPluginParameter& record) {
  // A record with no wrapper, or one of another type, gives null here and sends nothing.
  if (auto* wrapper = dynamic_cast<MAudioPlugin::AutomationAdapter*>(record.wrapper)) wrapper->SendAllAutomation();
}

}  // namespace

void MAudioEffectPluginToAudioPluginMultiBandAdapter::OnCrossoverMoved(int32_t crossover) {
  // Checked against the number of limits, not of bands, because the index names a boundary between
  // bands.
  if (crossover < 0 || crossover >= MMultiBandBands::kMaxLimits) return;
  // The limit is not written here: the host is sent what the record already holds, then bands_
  // brings the rest into line.
  SendAutomationOf(bands_.limits[crossover]);
  bands_.OnGlobalChange(false);
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::OnBandValueChanged(int32_t band) {
  if (band < 0 || band >= kMaxBands) return;
  // The caller names just the band, not which of its values moved, so both are sent.
  SendAutomationOf(bands_.gains[band]);
  SendAutomationOf(bands_.pans[band]);
  bands_.OnGlobalChange(false);
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::OnBandValueReset(int32_t band) {
  if (band < 0 || band >= kMaxBands) return;
  // Only the value being edited is reset: in panorama mode the gain stays as it is, and otherwise
  // the pan does.
  MPluginParameter& record = bands_.editBandPanorama != 0 ? bands_.pans[band] : bands_.gains[band];
  // Written before the automation is sent, so that the host receives the reset value.
  record.asFloat.value = 0.0;
  SendAutomationOf(record);
  bands_.OnGlobalChange(false);
}

// --- band record wrappers ------------------------------------------------------------------

void MAudioEffectPluginToAudioPluginMultiBandAdapter::OnBandParameterChanged(MOnNotifyParams&) {
  // On the audio thread this is all that happens; new kernels are left to ProcessUpdate or to
  // OnBandParameterEditorUpdate.
  bands_.OnBandParameterChanged();
  // Off the audio thread (a host's setting between its start and its first
  // block, or from a thread of its own) the kernels are made at once, for
  // the next block: left to the update thread they came at a moment of the
  // clock's, which a render faster than real time met after a number of
  // blocks that followed their size.
  if (!MProcessingThreadScope::Processed())
    CallGuarded("MAudioEffectPluginToAudioPluginMultiBandAdapter::OnBandParameterChanged",
                [&] { bands_.ServiceLinearPhaseRedesign(); });
}

void MAudioEffectPluginToAudioPluginMultiBandAdapter::OnBandParameterEditorUpdate(MOnNotifyParams&) {
  // On the GUI thread: a limit the host moved while linear phase is active
  // gets its kernels here, whether or not an editor is open; the band graph
  // draws from the records, so a repaint shows what the host set.
  CallGuarded("MAudioEffectPluginToAudioPluginMultiBandAdapter::OnBandParameterEditorUpdate", [&] {
    // Kernels come before the repaint, and this also serves changes made on the audio thread,
    // where OnBandParameterChanged does not build them.
    bands_.ServiceLinearPhaseRedesign();
    InvalidateBandEditor();
  });
}
