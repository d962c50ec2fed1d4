#include "product/MQuorvaneAudioEffectPlugin.h"

#include "effect/OndrelAudioEffectPlugin.h"
#include "foundation/MException.h"
#include "foundation/threads/MRandom.h"
#include "modulation/MAudioEffectPluginHost.h"
#include "multiband/MMultiBandWiring.h"
#include "plugin/MLockOrder.h"
#include "plugin/MPlugin.h"
#include "plugin/MPluginEditorView.h"
#include "plugin/MPluginWindowSystem.h"
#include "product/MStyleConfiguration.h"
#include "shapes/envelope/MEnvelope.h"
#include "shapes/generator/MSignalGeneratorRebuilder.h"
#include "streams/module/MModuleInstance.h"
#include "streams/net/MWebSettings.h"
#include "streams/xml/MClipboard.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr uint32_t kSave = 1;
constexpr uint32_t kLoad = 0;
constexpr const char* kClipboardFormat = "MAudioPluginSettings";
constexpr const char* kOnlineExchangeKey = "OnlinePresetExchange";
constexpr const char* kOnlineExchangePage = "/monlinepresetexchange.php";

MString SlotName(int32_t slot) { return MString("Preset") + MString::FromInteger(slot); }

// A base-10 attribute read as an integer; `fallback` when absent or not a
// number.
int64_t ReadInteger(MXMLItem& item, const char* name, int64_t fallback) {
  if (!item.HasAttribute(MString(name))) return fallback;
  const MString text = item.GetAttribute();
  return text.IsEmpty() ? fallback : MString::ToInteger(text, 10);
}

}  // namespace

// --- host / GUI thread: may block --------------------------------------------------------

MQuorvaneAudioEffectPlugin::MQuorvaneAudioEffectPlugin() {
  for (auto& slot : slots_) slot = std::make_unique<MXMLItem>(MString("settings"));
  upsamplingFactor = upsampling_;
  MXMLItem configuration{MString("Configuration")};
  LoadGlobalConfiguration(configuration);
  automationCompatibilityMode =
      MString::ToInteger(configuration.GetAttributeOrDefault(MString("AutomationCompatibilityMode"), MString("1")),
                         10) != 0;
  defaultEditorMode = Knobs;
  if (MQuorvaneEditorHeader::Factory factory = MQuorvaneEditorHeader::Installed()) header_ = factory(*this);
  if (MQuorvaneMainMenu::Factory factory = MQuorvaneMainMenu::Installed()) mainMenu_ = factory(*this);
  if (MQuorvaneSettings::Factory factory = MQuorvaneSettings::Installed()) settings_ = factory(*this);
}

MQuorvaneAudioEffectPlugin::~MQuorvaneAudioEffectPlugin() {
  // The update thread services this layer's deferred work: it must be gone
  // before the layer is.
  StopUpdateThread();
  selectorRefresh_.Cancel();
  // The header's controls are released while this layer still answers.
  if (GetEditor() != nullptr) DestroyEditor();
  // The settings window and the channel-mode menu point at this layer.
  settings_.reset();
}

void MQuorvaneAudioEffectPlugin::Initialize(const MString& productName, const MString& makerName, MPluginEntry factory,
                                            const int32_t* editorSize) {
  CallGuarded("MQuorvaneAudioEffectPlugin::Initialize", [&] {
    MAudioEffectPluginToAudioPluginMultiBandAdapter::Initialize(productName, makerName, factory, editorSize);
    // The product offers the side-chain bus its modulators' followers read,
    // whatever the band effect's description names.
    const MPluginInfo* first = GetBandHost(0) != nullptr ? GetBandHost(0)->info : nullptr;
    const int32_t inputBuses = std::max<int32_t>(kInputBuses, first != nullptr ? first->words[0] : 1);
    inputChannelNames.Clear();
    outputChannelNames.Clear();
    MMultiBandWiring::InitChannelNames(inputChannelNames, outputChannelNames, channelsPerBus, GetSurroundEnabled(),
                                       inputBuses);
    MLockGuard guard(slotsLock_);
    presetIndex_ = 0;
    selectedSlot_ = 0;
    previousSlot_ = -1;
    SaveLiveSettingsInto(ChangingSlot(0));
    for (int32_t i = 1; i < kSlotCount; ++i) ChangingSlot(i).Assign(*slots_[0]);
  });
  // Without a window system nothing else runs the deferred work (program
  // changes, preset steps): the update thread does, from the start.
  CallGuarded("MQuorvaneAudioEffectPlugin::Initialize", [&] { StartUpdateThread(); });
}

MAudioPlugin* MQuorvaneAudioEffectPlugin::CreateProductPluginObject() {
  auto plugin = std::make_unique<MQuorvaneAudioEffectPlugin>();
  const int32_t editorSize[2] = {650, 0};
  plugin->Initialize(MString("Vellisant"), MString("Quorvane"), &OndrelAudioEffectPluginInterface, editorSize);
  if (plugin->GetBandEffect(0) == nullptr) throw MException(MString("Error creating plugin."));
  plugin->pluginPresets.SetId(MString("Vellisant"));
  plugin->pluginPresets.SetOwner(plugin.get());
  plugin->pluginPresets.SetView(nullptr);
  return plugin.release();
}

void MQuorvaneAudioEffectPlugin::SaveLiveSettingsInto(MXMLItem& tree) {
  MXMLStoreContext context(kSave, &tree);
  StoreSettings(context);
}

void MQuorvaneAudioEffectPlugin::LoadLiveSettingsFrom(MXMLItem& tree) {
  MXMLStoreContext context(kLoad, &tree);
  StoreSettings(context);
}

void MQuorvaneAudioEffectPlugin::Store(MXMLStoreContext& context) {
  CallGuardedStore("MQuorvaneAudioEffectPlugin::Store", context, [&] {
    MXMLItem& item = *context.current;
    const bool loading = context.mode == kLoad;
    MLockGuard guard(slotsLock_);
    if (!loading) {
      item.SetIntAttribute(MString("upsampling"), upsampling_);
      item.SetIntAttribute(MString("hqupsampling"), highQualityUpsampling ? 1 : 0);
      item.SetIntAttribute(MString("AGC"), outputGainAnalysis ? 1 : 0);
      item.SetIntAttribute(MString("PresetIndex"), presetIndex_);
    } else {
      // Out-of-range stored values are limited to what the product has.
      const int64_t factor = ReadInteger(item, "upsampling", upsampling_);
      upsampling_ = int32_t(std::clamp<int64_t>(factor, kMinUpsampling, kMaxUpsampling));
      highQualityUpsampling = ReadInteger(item, "hqupsampling", 1) != 0;
      // The processing core's copy; the settings load below re-initialises
      // processing with it.
      upsamplingFactor = upsampling_;
      // The loudness matching itself; processing follows it from the same
      // re-initialisation.
      outputGainAnalysis = ReadInteger(item, "AGC", outputGainAnalysis ? 1 : 0) != 0;
      const int64_t index = ReadInteger(item, "PresetIndex", presetIndex_);
      if (index >= 0 && index < kSlotCount) presetIndex_ = int32_t(index);
    }
    selectedSlot_ = presetIndex_;
    bool loaded[kSlotCount] = {};
    for (int32_t i = 0; i < kSlotCount; ++i) {
      if (i == presetIndex_) continue;
      const MString name = SlotName(i);
      if (!loading && context.writtenOnly && WriteSlotForm(i, name)) {
        // A slot seldom changes between saves: its element is written
        // once, not copied into every document.
        item.GetOrAddSubItem(name)->SetWrittenForm(slotForms_[i]);
      } else if (!loading) {
        MXMLItem* child = item.GetOrAddSubItem(name);
        child->Assign(*slots_[i]);
        child->name = name;
      } else if (item.HasSubItem(name)) {
        // Hosts load back what they saved, mostly: a slot that stays the
        // same keeps the element its saves write. A document that repeats
        // that element has it unread (its tree is the slot's).
        MXMLItem& stored = *item.GetSubItem();
        if (stored.GetWrittenForm() != nullptr && stored.GetWrittenForm() == slotForms_[i].get()) continue;
        stored.ReadWrittenForm();
        // A slot keeps no more envelope points than switching to it loads.
        MEnvelope::LimitStoredPoints(stored);
        if (!slots_[i]->IsSameAs(stored)) {
          ChangingSlot(i).Assign(stored);
          loaded[i] = true;
        }
      }
    }
    // A program change recorded before this load is overtaken by it.
    if (loading) pendingSlot_.store(-1, std::memory_order_release);
    MAudioEffectPluginToAudioPluginMultiBandAdapter::Store(context);
    if (loading) LimitLoadedSlots(loaded);
  });
}

void MQuorvaneAudioEffectPlugin::RepeatStateLoad() {
  // As in any load, a program change recorded before it is overtaken.
  pendingSlot_.store(-1, std::memory_order_release);
  MAudioEffectPluginToAudioPluginMultiBandAdapter::RepeatStateLoad();
}

namespace {

// Whether a text reads as a number that is not finite: "nan" and "inf" in
// any case and with a sign, and numbers beyond the range of a double.
bool ReadsAsNonFinite(const MString& text) {
  const int32_t length = text.GetLength();
  int32_t i = 0;
  while (i < length && text[i] <= u' ') ++i;
  if (i < length && (text[i] == u'+' || text[i] == u'-')) ++i;
  if (i >= length) return false;
  const char16_t first = char16_t(text[i] | 0x20);
  bool maybe = first == u'n' || first == u'i';
  if (!maybe && ((text[i] >= u'0' && text[i] <= u'9') || text[i] == u'.')) {
    // Only an exponent or a very long number reaches infinity.
    maybe = length - i > 300;
    for (int32_t k = i; k < length && !maybe; ++k) maybe = (text[k] | 0x20) == u'e' || (text[k] | 0x20) == u'p';
  }
  return maybe && !std::isfinite(MString::ToDouble(text));
}

bool HoldsNonFiniteNumber(MXMLItem& tree) {
  MXMLTreeIterator walk;
  walk.Start(&tree);
  for (MXMLItem* item = walk.Next(); item != nullptr; item = walk.Next())
    for (int32_t i = 0; i < item->GetAttributeCount(); ++i)
      if (ReadsAsNonFinite(item->GetAttributeAt(i).value)) return true;
  return false;
}

}  // namespace

void MQuorvaneAudioEffectPlugin::LimitLoadedSlots(const bool (&loaded)[kSlotCount]) {
  std::unique_ptr<MXMLItem> live;
  for (int32_t i = 0; i < kSlotCount; ++i) {
    if (!loaded[i] || !HoldsNonFiniteNumber(*slots_[i])) continue;
    if (live == nullptr) {
      live = std::make_unique<MXMLItem>(MString("settings"));
      SaveLiveSettingsInto(*live);
    }
    // Loading may add the elements a tree lacks to it: a copy is loaded.
    MXMLItem stored{MString("settings")};
    stored.Assign(*slots_[i]);
    LoadLiveSettingsFrom(stored);
    MXMLItem& slot = ChangingSlot(i);
    slot.Assign(MXMLItem(MString("settings")));
    SaveLiveSettingsInto(slot);
  }
  if (live != nullptr) LoadLiveSettingsFrom(*live);
}

void MQuorvaneAudioEffectPlugin::SetUpsamplingFactor(int32_t factor) {
  const int32_t limited = std::clamp(factor, kMinUpsampling, kMaxUpsampling);
  upsampling_ = limited;
  if (limited == upsamplingFactor) return;
  MOrderedLockGuard plugin(pluginLock, MLockLevel::Plugin);
  MOrderedLockGuard editor(editorLock, MLockLevel::Editor);
  MOrderedLockGuard processing(processingLock, MLockLevel::Processing);
  upsamplingFactor = limited;
  InitProcessing();
}

void MQuorvaneAudioEffectPlugin::UpdateUpsamplingFactor() {
  CallGuarded("UpdateUpsamplingFactor", [&] { ApplyUpsamplingFactor(); });
}

void MQuorvaneAudioEffectPlugin::OnUpsamplingChange(int32_t factor) {
  CallGuarded("MSpecialEventTarget::OnUpsamplingChange", [&] {
    upsampling_ = std::clamp(factor, kMinUpsampling, kMaxUpsampling);
    ApplyUpsamplingFactor();
    if (settings_ != nullptr) settings_->InvalidateEditor();
  });
}

void MQuorvaneAudioEffectPlugin::ApplyUpsamplingFactor() {
  SetUpsamplingFactor(upsampling_);
  if (settings_ == nullptr) return;
  settings_->RefreshUpsamplingControl();
  settings_->UpdateChannelModeCaption();
}

void MQuorvaneAudioEffectPlugin::MakeSlotCurrentKeepingSettings(int32_t slot) {
  if (slot < 0 || slot >= kSlotCount) return;
  MLockGuard guard(slotsLock_);
  if (slot == presetIndex_) return;
  previousSlot_ = presetIndex_;
  presetIndex_ = slot;
  selectedSlot_ = slot;
}

void MQuorvaneAudioEffectPlugin::SaveLiveSettingsIntoCurrentSlot() {
  MLockGuard guard(slotsLock_);
  ChangingSlot(presetIndex_).Assign(MXMLItem(MString("settings")));
  SaveLiveSettingsInto(*slots_[presetIndex_]);
}

void MQuorvaneAudioEffectPlugin::CopySlot(int32_t slot, MXMLItem& into) {
  if (slot < 0 || slot >= kSlotCount) return;
  MLockGuard guard(slotsLock_);
  into.Assign(*slots_[slot]);
}

bool MQuorvaneAudioEffectPlugin::WriteSlotForm(int32_t slot, const MString& name) {
  if (slotForms_[slot] != nullptr) return true;
  try {
    slotForms_[slot] = std::make_shared<MXMLWrittenElement>(*slots_[slot], name, "utf-8");
    return true;
  } catch (const MException&) {
    // A tree that cannot be written is copied instead: the document's
    // writer then refuses the whole save, as it would without the element.
    return false;
  }
}

MXMLItem& MQuorvaneAudioEffectPlugin::ChangingSlot(int32_t slot) {
  slotForms_[slot].reset();
  return *slots_[slot];
}

void MQuorvaneAudioEffectPlugin::OnChangePreset() {
  CallGuarded("MQuorvaneAudioEffectPlugin::OnChangePreset", [&] {
    {
      MLockGuard guard(slotsLock_);
      ChangePresetLocked();
    }
    if (header_ != nullptr && GetEditor() != nullptr) header_->RefreshSlotSelector();
  });
}

void MQuorvaneAudioEffectPlugin::ChangePresetLocked() {
  if (selectedSlot_ < 0 || selectedSlot_ >= kSlotCount) selectedSlot_ = presetIndex_;
  if (selectedSlot_ == presetIndex_) return;
  ChangingSlot(presetIndex_).Assign(MXMLItem(MString("settings")));
  SaveLiveSettingsInto(*slots_[presetIndex_]);
  previousSlot_ = presetIndex_;
  presetIndex_ = selectedSlot_;
  // Loading may add the elements a tree lacks to it.
  LoadLiveSettingsFrom(ChangingSlot(presetIndex_));
  SendAllParametersToHost();
}

// --- off the audio thread: the recorded work --------------------------------------------

bool MQuorvaneAudioEffectPlugin::ServicePendingSlotChange() {
  return CallGuarded("MQuorvaneAudioEffectPlugin::OnChangePreset", false, [&] {
    MLockGuard guard(slotsLock_);
    const int32_t slot = pendingSlot_.exchange(-1, std::memory_order_acq_rel);
    if (slot < 0 || slot >= kSlotCount) return false;
    selectedSlot_ = slot;
    ChangePresetLocked();
    return true;
  });
}

void MQuorvaneAudioEffectPlugin::ProcessUpdate() {
  MAudioEffectPluginToAudioPluginMultiBandAdapter::ProcessUpdate();
  // A program change's switch shows in the header's selector.
  const bool switched = ServicePendingSlotChange();
  const bool behind = selectorRefresh_.IsPending();
  if (behind) selectorRefresh_.Withdraw();  // done here instead
  if ((switched || behind) && header_ != nullptr && GetEditor() != nullptr)
    CallGuarded("MQuorvaneAudioEffectPlugin::ProcessUpdate", [&] { header_->RefreshSlotSelector(); });
}

void MQuorvaneAudioEffectPlugin::RunSelectorRefresh(void* plugin, uintptr_t) {
  auto& self = *static_cast<MQuorvaneAudioEffectPlugin*>(plugin);
  if (self.header_ != nullptr && self.GetEditor() != nullptr)
    CallGuarded("MQuorvaneAudioEffectPlugin::RunSelectorRefresh", [&] { self.header_->RefreshSlotSelector(); });
}

void MQuorvaneAudioEffectPlugin::ServiceWorkForNextBlock() {
  // The switch first: a layout it loads is designed by the load.
  if (ServicePendingSlotChange()) {
    // The loaded shapes' tables are built on the rebuild thread; the block
    // plays them.
    MSignalGeneratorRebuilder::WaitIdle();
    selectorRefresh_.Post();
  }
  MAudioEffectPluginToAudioPluginMultiBandAdapter::ServiceWorkForNextBlock();
}

void MQuorvaneAudioEffectPlugin::ServiceDeferredWork() {
  MAudioEffectPluginToAudioPluginMultiBandAdapter::ServiceDeferredWork();
  ServicePendingSlotChange();
}

// --- audio thread: no allocation, no blocking ------------------------------------------

void MQuorvaneAudioEffectPlugin::ProcessProgramChange(int32_t sampleOffset, double time, uint8_t channel,
                                                      uint8_t program) {
  MAudioEffectPluginToAudioPluginMultiBandAdapter::ProcessProgramChange(sampleOffset, time, channel, program);
  pendingSlot_.store(int32_t(program % kSlotCount), std::memory_order_release);
}

// --- GUI thread: the editor header's handlers ---------------------------------------------

void MQuorvaneAudioEffectPlugin::OnCopySettings() {
  CallGuarded("MQuorvaneAudioEffectPlugin::OnCopySettings", [&] {
    MXMLItem element{MString(kClipboardFormat)};
    SaveLiveSettingsInto(element);
    element.SaveToClipboard(MClipboard::RegisterFormat(MString(kClipboardFormat)));
  });
}

void MQuorvaneAudioEffectPlugin::OnPasteSettings() {
  CallGuarded("MQuorvaneAudioEffectPlugin::OnPasteSettings", [&] {
    MXMLItem element{MString(kClipboardFormat)};
    // No data of the format, or data that is not XML: nothing is loaded.
    element.LoadFromClipboard(MClipboard::RegisterFormat(MString(kClipboardFormat)));
    LoadLiveSettingsFrom(element);
  });
}

void MQuorvaneAudioEffectPlugin::OnRandomize() { OnRandomize(GetPluginMouseKeyFlags()); }

void MQuorvaneAudioEffectPlugin::OnRandomize(uint8_t keys) {
  CallGuarded("MQuorvaneAudioEffectPlugin::OnRandomize", [&] {
    if ((keys & kKeyShift) != 0) {
      if (undoAvailable_) {
        undoAvailable_ = false;
        LoadLiveSettingsFrom(randomizeUndo_);
      }
      return;
    }
    randomizeUndo_.Assign(MXMLItem(MString("settings")));
    SaveLiveSettingsInto(randomizeUndo_);
    undoAvailable_ = true;
    const bool ctrl = (keys & kKeyCtrl) != 0;
    const double amount = ctrl ? 0.1 : 1.0;
    if (activePresets.GetCount() > 0 && !activePresetsEdit) {
      GenerateRandomSettingsForMultiParameters(amount);
      return;
    }
    if (ctrl || (keys & kKeyAlt) != 0) {
      GenerateRandomSettings(amount);
    } else {
      const int32_t n = GenerateRandomSettingsSmart();
      if (n == 0 || (((MRandom::NextState() >> 16) % uint32_t(n)) & 0xFFFFu) == 0) GenerateRandomSettings(1.0);
    }
    if (GetEditor() != nullptr) GetEditor()->Update();
  });
}

// --- GUI thread: the editor ---------------------------------------------------------------

void MQuorvaneAudioEffectPlugin::CreateEditorContents() { CreateEditorHeader(); }

void MQuorvaneAudioEffectPlugin::CreateEditorHeader() {
  MAudioEffectPluginToAudioPluginMultiBandAdapter::CreateEditorContents();
  CallGuarded("MQuorvaneAudioEffectPlugin::CreateEditorHeader", [&] {
    ApplyOnlinePresetExchangeSetting();
    if (header_ != nullptr) header_->Build();
  });
}

void MQuorvaneAudioEffectPlugin::ReleaseEditorControls() {
  if (mainMenu_ != nullptr)
    CallGuarded("MQuorvaneAudioEffectPlugin::ReleaseEditorControls", [&] { mainMenu_->Release(); });
  if (header_ != nullptr) CallGuarded("MQuorvaneAudioEffectPlugin::ReleaseEditorControls", [&] { header_->Release(); });
  MAudioEffectPluginToAudioPluginMultiBandAdapter::ReleaseEditorControls();
}

void MQuorvaneAudioEffectPlugin::ApplyOnlinePresetExchangeSetting() {
  MXMLItem configuration{MString("Configuration")};
  LoadPluginConfiguration(configuration);
  const MString key(kOnlineExchangeKey);
  if (!configuration.HasAttribute(key)) {
    configuration.SetAttribute(key, MString("0"));
    SavePluginConfiguration(configuration);
  }
  const MString value = configuration.GetAttributeOrDefault(key, MString("0"));
  if (!value.IsEmpty() && MString::ToInteger(value, 10) != 0) {
    MString server = GetWebSettings().makerServer;
    while (server.GetLength() > 0 && server.GetChar(server.GetLength() - 1) == u'/')
      server = server.Mid(0, server.GetLength() - 1);
    pluginPresets.SetExchangeAddress(server + MString(kOnlineExchangePage));
  }
}

void MQuorvaneAudioEffectPlugin::ShowMainMenu() {
  CallGuarded("MQuorvaneAudioEffectPlugin::ShowMainMenu", [&] {
    if (mainMenu_ != nullptr) mainMenu_->Show();
  });
}

void MQuorvaneAudioEffectPlugin::OnMainMenu(int64_t command) {
  CallGuarded("MQuorvaneAudioEffectPlugin::OnMainMenu", [&] {
    if (mainMenu_ != nullptr) mainMenu_->Run(command);
  });
}

// --- GUI thread: settings, channel mode and surround channels -------------------------------

void MQuorvaneAudioEffectPlugin::ShowSettingsWindow() {
  CallGuarded("MQuorvaneAudioEffectPlugin::SettingsWindow", [&] {
    if (settings_ != nullptr) settings_->OpenSettingsWindow();
  });
}

void MQuorvaneAudioEffectPlugin::ShowChannelModeMenu() {
  CallGuarded("ShowChannelModeMenu", [&] {
    if (settings_ != nullptr) settings_->ShowChannelModeMenu();
  });
}

void MQuorvaneAudioEffectPlugin::UpdateChannelModeCaption() {
  CallGuarded("UpdateChannelModeCaption", [&] {
    if (settings_ != nullptr) settings_->UpdateChannelModeCaption();
  });
}

void MQuorvaneAudioEffectPlugin::SetChannelMode(int32_t mode) {
  if (mode < 0 || mode >= kChannelModeCount) return;
  {
    // A host thread may prepare processing meanwhile: it reads the mode
    // under these locks (all three, in their order, as re-initialising
    // takes them).
    MOrderedLockGuard plugin(pluginLock, MLockLevel::Plugin);
    MOrderedLockGuard editor(editorLock, MLockLevel::Editor);
    MOrderedLockGuard processing(processingLock, MLockLevel::Processing);
    requestedChannelMode = mode;
    InitProcessing();
  }
  UpdateChannelModeCaption();
}

void MQuorvaneAudioEffectPlugin::SetSurroundChannelEnabled(int32_t channel, bool enabled) {
  if (channel < 0 || channel >= int32_t(std::size(requestedSurroundChannels))) return;
  MOrderedLockGuard plugin(pluginLock, MLockLevel::Plugin);
  MOrderedLockGuard editor(editorLock, MLockLevel::Editor);
  MOrderedLockGuard processing(processingLock, MLockLevel::Processing);
  requestedSurroundChannels[channel] = enabled;
  InitProcessing();
}

void MQuorvaneAudioEffectPlugin::OnPresetMorph() {
  CallGuarded("OnPresetMorph", [&] {
    if (header_ != nullptr) header_->PresetMorph();
  });
}

// --- GUI thread: the window system ---------------------------------------------------------

bool MQuorvaneAudioEffectPlugin::InitializeMWindows() {
  if (styleConfiguration_ == nullptr) {
    MModule* module = GetModuleInstance();
    MString path;
    CallGuarded("MQuorvaneAudioEffectPlugin::InitializeMWindows", [&] {
      if (module != nullptr) path = StyleConfigurationPath(*module);
    });
    styleConfiguration_ = std::make_unique<MXMLItem>(MString(kStyleConfigurationRoot));
    LoadStyleConfiguration(path, *styleConfiguration_);
  }
  MQuorvaneStyleServices* style = MQuorvaneStyleServices::Installed();
  const bool made = style != nullptr && !style->HasWindowSystem();
  bool ready = MAudioEffectPluginToAudioPluginMultiBandAdapter::InitializeMWindows();
  // The configuration is the look of the window system made here; one made
  // before keeps its own.
  if (ready && made)
    ready = CallGuarded("MQuorvaneAudioEffectPlugin::InitializeMWindows", false, [&] {
      style->ApplyConfiguration(*styleConfiguration_);
      return true;
    });
  // Without a display there is no editor and no look is built for one: the
  // host that asked (often for the editor's size alone) hears why.
  MString noDisplay;
  if (!ready && style != nullptr && !style->HasWindowSystem() && style->FoundNoDisplay(noDisplay)) {
    style->ShowNoDisplay(noDisplay);
  } else if (!ready && style != nullptr) {
    style->ShowResourcesMissing();
  }
  return ready;
}
