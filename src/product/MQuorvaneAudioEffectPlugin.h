#pragma once
// The product: the multiband flanger plug-in with eight preset slots (A to
// H) for instant comparison, selected by the host's program changes, the
// product's stored settings, copy and paste of the whole settings through
// the clipboard, and randomisation with a one-step undo.
//
// Threads:
//   audio thread      ProcessProgramChange: passes the event on and only
//                     records the slot asked for (an atomic store).
//   off the audio     the slot switch itself (XML save and load): in
//   thread            ProcessUpdate (the editor's timer, the host's idle
//                     call) or, without a window system, on the update
//                     thread (ServiceDeferredWork); in an offline render,
//                     which runs ahead of both, on the host's render thread
//                     before the next block (ServiceWorkForNextBlock).
//   host thread       Store (the state container), Initialize.
//   GUI thread        the editor header's handlers (OnCopySettings,
//                     OnPasteSettings, OnRandomize, OnChangePreset,
//                     OnPresetMorph, OnUpsamplingChange,
//                     ShowChannelModeMenu), the settings window, the
//                     header itself and the main menu (ShowMainMenu,
//                     OnMainMenu).
// The slot trees are guarded by the slot lock, taken before any of the
// plug-in's locks, so a switch on the update thread and a state call of
// the host never meet half-way.

#include "foundation/threads/MGuiMailbox.h"
#include "foundation/threads/MLock.h"
#include "multiband/MAudioEffectPluginToAudioPluginMultiBandAdapter.h"
#include "product/MQuorvaneEditorHeader.h"
#include "product/MQuorvaneMainMenu.h"
#include "product/MQuorvaneSettings.h"
#include "streams/xml/MXMLItem.h"

#include <atomic>
#include <cstdint>
#include <memory>

class MQuorvaneAudioEffectPlugin : public MAudioEffectPluginToAudioPluginMultiBandAdapter {
 public:
  static constexpr int32_t kSlotCount = 8;
  // The main input and the side-chain.
  static constexpr int32_t kInputBuses = 2;
  static constexpr int32_t kMinUpsampling = 1;
  static constexpr int32_t kMaxUpsampling = 16;
  // Modifier bits of the randomize click (the window system's).
  static constexpr uint8_t kKeyCtrl = 16;
  static constexpr uint8_t kKeyAlt = 32;
  static constexpr uint8_t kKeyShift = 64;

  MQuorvaneAudioEffectPlugin();
  // Stops the update thread first: it calls into this layer; the editor
  // goes before the header half does.
  ~MQuorvaneAudioEffectPlugin() override;

  // Host thread, once after construction: the multiband plug-in, then all
  // eight slots hold the initial settings with A current. Nothing is
  // thrown out of it.
  void Initialize(const MString& productName, const MString& makerName, MPluginEntry factory,
                  const int32_t* editorSize);

  // Host thread: the product's attributes and the stored slots, then the
  // adapter's settings.
  void Store(MXMLStoreContext& context) override;
  void RepeatStateLoad() override;

  // Audio thread: passes the event to the attached processors and records
  // program modulo 8 as the slot to switch to; never allocates or waits.
  void ProcessProgramChange(int32_t sampleOffset, double time, uint8_t channel, uint8_t program) override;

  // Off the audio thread: the adapter's deferred work, then a recorded slot
  // switch.
  void ProcessUpdate() override;
  void ServiceDeferredWork() override;
  // Does the recorded slot switch, if any; whether it switched.
  bool ServicePendingSlotChange();
  // A recorded slot switch (and the multiband layer's work); in an offline
  // render it is done before the next block, its shape tables built, and
  // the header follows later.
  bool HasWorkForNextBlock() const noexcept override {
    return GetPendingSlot() >= 0 || MAudioEffectPluginToAudioPluginMultiBandAdapter::HasWorkForNextBlock();
  }
  void ServiceWorkForNextBlock() override;

  // GUI thread: the editor's contents are the multiband body inside the
  // product's header.
  void CreateEditorContents() override;
  void ReleaseEditorControls() override;
  // The multiband body, the online exchange setting, then the header of the
  // installed editor half (none: the body alone).
  void CreateEditorHeader();
  // The configuration's "OnlinePresetExchange": created as "0" (and saved)
  // when missing; only a non-zero value gives the presets manager the
  // exchange address, which starts no exchange by itself.
  void ApplyOnlinePresetExchangeSetting();
  // GUI thread: the header's "Morph" button (nothing without an editor
  // half).
  void OnPresetMorph();
  MQuorvaneEditorHeader* GetEditorHeader() const noexcept { return header_.get(); }
  // GUI thread: the "Settings" caption button's menu and the command of its
  // chosen item, carried out by the installed editor half (none: nothing).
  void ShowMainMenu();
  void OnMainMenu(int64_t command);
  MQuorvaneMainMenu* GetMainMenu() const noexcept { return mainMenu_.get(); }

  // --- settings (GUI thread; nothing shown without the settings half) -------
  // The main menu's "Settings": a new settings window replaces the one
  // opened before, modeless over the editor.
  void ShowSettingsWindow();
  // The header's channel-mode button: the channel-mode menu.
  void ShowChannelModeMenu();
  // The header's channel-mode button shows the current mode's short name.
  void UpdateChannelModeCaption();
  // Channel mode 0 .. 7 (another changes nothing), set under the plug-in's
  // locks, then processing re-initialised and the caption updated.
  void SetChannelMode(int32_t mode);
  // Surround channel 0 .. 7 taking part or not, then processing
  // re-initialised.
  void SetSurroundChannelEnabled(int32_t channel, bool enabled);
  MQuorvaneSettings* GetSettingsHalf() const noexcept { return settings_.get(); }

  // GUI thread: makes the selected slot current.
  void OnChangePreset();
  // GUI thread: the header's copy and paste buttons ("MAudioPluginSettings"
  // on the clipboard). Paste without such data loads nothing.
  void OnCopySettings();
  void OnPasteSettings();
  // GUI thread: the randomize button with the modifier keys of the click;
  // the overload without keys reads them from the window system.
  void OnRandomize();
  void OnRandomize(uint8_t keys);

  // Whether the window system can be used (the product's style is read
  // first: the style configuration file, or its defaults).
  bool InitializeMWindows() override;

  // --- state, for the editor header and tests -----------------------------
  int32_t GetCurrentSlot() const noexcept { return presetIndex_; }
  int32_t GetSelectedSlot() const noexcept { return selectedSlot_; }
  int32_t GetPreviousSlot() const noexcept { return previousSlot_; }
  // GUI thread: what the header's slot selector writes. A slot outside
  // 0 .. 7 switches nothing; the header limits it when it is built.
  void SetSelectedSlot(int32_t slot) noexcept { selectedSlot_ = slot; }
  // GUI thread: slot `slot` becomes current (and selected) without loading
  // anything: the live settings are its from now on, stored into it at the
  // next slot change.
  void MakeSlotCurrentKeepingSettings(int32_t slot);
  // GUI thread: the current slot's tree holds the live settings.
  void SaveLiveSettingsIntoCurrentSlot();
  // The slot a program change asked for and not yet switched to, or -1.
  int32_t GetPendingSlot() const noexcept { return pendingSlot_.load(std::memory_order_acquire); }
  // A copy of slot i's settings tree (under the slot lock).
  void CopySlot(int32_t slot, MXMLItem& into);
  // The live settings loaded from a settings tree; the morphing pad reads
  // each slot's parameters through it.
  void LoadLiveSettingsFrom(MXMLItem& tree);
  int32_t GetUpsamplingFactor() const noexcept { return upsampling_; }
  // GUI thread: the product's factor (limited to 1 .. 16) into the
  // processing core, under the plug-in, editor and processing locks with
  // processing re-initialised; the factor the core has changes nothing.
  void SetUpsamplingFactor(int32_t factor);
  // GUI thread: the product's factor into the processing core, then the
  // header's up-sampling control and channel-mode caption.
  void UpdateUpsamplingFactor();
  // GUI thread: the header's up-sampling control chose `factor`: it becomes
  // the product's factor and goes to the processing, then the editor
  // repaints.
  void OnUpsamplingChange(int32_t factor);
  bool IsRandomizeUndoAvailable() const noexcept { return undoAvailable_; }
  // The style configuration read by InitializeMWindows (null before).
  const MXMLItem* GetStyleConfiguration() const noexcept { return styleConfiguration_.get(); }

  // The product's plug-in object for the host interfaces: made,
  // initialised with the product's name, maker, effect and editor size,
  // its presets manager set up. Failures are thrown.
  static MAudioPlugin* CreateProductPluginObject();

 private:
  // UpdateUpsamplingFactor without its guard.
  void ApplyUpsamplingFactor();
  void SaveLiveSettingsInto(MXMLItem& tree);
  // Under the slot lock.
  void ChangePresetLocked();
  // Under the slot lock: slot `slot`'s tree, about to change; its written
  // element is dropped.
  MXMLItem& ChangingSlot(int32_t slot);
  // Under the slot lock: makes slot `slot`'s written element when it has
  // none; false when its tree cannot be written.
  bool WriteSlotForm(int32_t slot, const MString& name);
  // Under the slot lock, after a load of the live settings: each slot
  // marked that holds a number which reads as none finite ("nan", "inf")
  // becomes what switching to it would make of it, as the live slot's
  // values are limited when they load; the live settings stay.
  void LimitLoadedSlots(const bool (&loaded)[kSlotCount]);

  MLock slotsLock_;
  int32_t presetIndex_ = 0;
  int32_t selectedSlot_ = 0;
  int32_t previousSlot_ = -1;
  std::unique_ptr<MXMLItem> slots_[kSlotCount];
  // Each slot's element as the state document writes it, made on the first
  // save after the slot changed; null until then.
  std::shared_ptr<const MXMLWrittenElement> slotForms_[kSlotCount];
  // -1: none asked for; else the slot of the last program change.
  std::atomic<int32_t> pendingSlot_{-1};
  // A switch made before a block of an offline render: its hand-off shows
  // it in the header's selector on the GUI thread.
  static void RunSelectorRefresh(void* plugin, uintptr_t);
  MGuiHandoff selectorRefresh_{&RunSelectorRefresh, this};
  int32_t upsampling_ = 1;
  MXMLItem randomizeUndo_{MString("settings")};
  bool undoAvailable_ = false;
  std::unique_ptr<MXMLItem> styleConfiguration_;
  std::unique_ptr<MQuorvaneEditorHeader> header_;
  std::unique_ptr<MQuorvaneMainMenu> mainMenu_;
  // Owns the settings window and the channel-mode menu.
  std::unique_ptr<MQuorvaneSettings> settings_;
};
