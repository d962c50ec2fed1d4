#pragma once
// The product's header around the multiband editor body:
//
//   caption        "Vellisant (7.10)"; caption buttons "random" (first),
//                  the body's own, "ChannelMode" and "settings"
//   "container"    (right side, arranged before the body) the column:
//     bottom       "upsampling" switcher
//     vertical     "AGC", "SetAGC" (only when the plug-in takes an output
//                  gain correction), "presets" (slots A to H), "AH" (A/B),
//                  "Morph", "copy", "paste"
//
// The slot selector writes the product's selected slot, which the product
// then makes current; the "Morph" button shows the ABCD pad modal.
//
// Threads: GUI thread; the factory is installed before any host entry.

#include "foundation/threads/MEvent.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "product/MQuorvaneEditorHeader.h"

#include <cstdint>
#include <memory>

class MButton;
class MCaptionButton;
class MContainer;
class MSelector;
class MSwitcher;
class MValue;

class MQuorvaneEditorHeaderHalf final : public MEventTarget, public MQuorvaneEditorHeader {
 public:
  using Product = MQuorvaneAudioEffectPlugin;

  // The "Set" button's batch with Ctrl, Alt and Shift held: the AGC run over
  // every preset through the adapter's editor services (installed with the
  // header); none leaves that click without effect.
  using PresetBatch = void (*)(MAudioEffectPluginToAudioPluginAdapter& adapter);
  static PresetBatch presetBatch;
  // The channel mode menu and the main menu, once their code exists; none
  // opens nothing.
  using MenuOpener = void (*)(Product& plugin);
  static MenuOpener channelModeMenu;
  static MenuOpener mainMenu;

  explicit MQuorvaneEditorHeaderHalf(Product& plugin);
  ~MQuorvaneEditorHeaderHalf() override;

  // --- MQuorvaneEditorHeader ------------------------------------------------------------
  void Build() override;
  void Release() override;
  void PresetMorph() override;
  void RefreshSlotSelector() override;

  // --- handlers --------------------------------------------------------------------------
  void OnChannelMode(MOnItemParams<MCaptionButton*>& params);
  void OnSettings(MOnItemParams<MCaptionButton*>& params);
  void OnRandom(MOnItemParams<MCaptionButton*>& params);
  void OnUpsamplingChange(MOnNotifyParams& params);
  void OnAGCChange(MOnClickParams& params);
  void OnSetAGCClick(MOnClickParams& params);
  // The "Set" click with the modifier keys it came with (the plug-in's key
  // bits): the batch with Ctrl, Alt and Shift, else the ordinary AGC.
  void OnSetAGC(uint8_t keys);
  void OnSlotChange(MOnNotifyParams& params);
  // A/B: the previous slot, or B when there is none, through the selector.
  void OnAB(MOnClickParams& params);
  void OnMorph(MOnClickParams& params);
  void OnCopy(MOnClickParams& params);
  void OnPaste(MOnClickParams& params);

  // --- what the editor shows (null while there is no editor) --------------------------
  MCaptionButton* channelModeButton = nullptr;
  MCaptionButton* settingsButton = nullptr;
  MCaptionButton* randomButton = nullptr;
  MContainer* column = nullptr;
  MSwitcher* upsampling = nullptr;
  MButton* agcButton = nullptr;
  MButton* setAgcButton = nullptr;
  MSelector* slotSelector = nullptr;
  MButton* abButton = nullptr;
  MButton* morphButton = nullptr;
  MButton* copyButton = nullptr;
  MButton* pasteButton = nullptr;
  // What the selector and the switcher are bound to.
  int32_t shownSlot = 0;
  int32_t shownUpsampling = 1;

 private:
  MButton* AddButton(MControl& parent, const char* id, const MContentRef& content, const MString& help,
                     void (MQuorvaneEditorHeaderHalf::*handler)(MOnClickParams&));

  Product& plugin_;
};

// The question OK asks while slot `slot` (one of A to D) is current.
MString MorphQuestion(int32_t slot);

// Installs the product's header (and the multiband body below it) for
// every product object made afterwards, once per process.
void InstallQuorvaneEditorHeader();
