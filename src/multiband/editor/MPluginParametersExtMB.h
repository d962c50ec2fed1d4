#pragma once
// The parameter panel of one band: the band effect's controls, and in its
// caption the "random", "copy" and "paste" buttons, the preset bar of the
// single effect's presets ("Ondrel", not the multiband plug-in's own) and
// "reset", all acting on the panel's subject, the band's effect. Every
// command ends by bringing the multiband processing up to date
// (OnGlobalChange with solo recomputation).
//
// Copied band settings travel as the clipboard format "MAudioPluginSettings":
// an element "Settings" holding what the effect saves, so that a copy from
// one band pastes into another.
//
// Threads: GUI thread. Loads into the effect (reset, paste, undo, a preset)
// and the slight randomisation hold the processing lock, so that the band
// is not processed while its settings change.

#include "adapter/editor/MPluginParametersExt.h"
#include "multiband/MAudioEffectPluginToAudioPluginMultiBandAdapter.h"
#include "presets/MPresetManagerT.h"
#include "streams/xml/MXMLItem.h"

#include <cstdint>

class MCaptionButton;
class MPluginParametersExtMB;

template <>
struct MPresetKind<MPluginParametersExtMB> {
  using Panel = MPluginParametersExtMB;
  // The preset's effect settings into the subject (false without one).
  static bool Load(MPresetManagerT<Panel>& manager, MXMLItem& plain, MObject* requester);
  // The name asked for, then the subject's settings.
  static bool Store(MPresetManagerT<Panel>& manager, MXMLItem& preset);
  static bool Resave(MPresetManagerT<Panel>& manager, MXMLItem& preset, uint32_t presetCount, MObject* requester);
};

class MPluginParametersExtMB : public MPluginParametersExt {
 public:
  using MultiBandAdapter = MAudioEffectPluginToAudioPluginMultiBandAdapter;
  // The modifier bits GetPluginMouseKeyFlags reports.
  static constexpr uint8_t kKeyCtrl = 16;
  static constexpr uint8_t kKeyAlt = 32;
  static constexpr uint8_t kKeyShift = 64;
  // The clipboard format of one band's effect settings.
  static constexpr const char* kClipboardFormat = "MAudioPluginSettings";

  // The caption buttons and the preset manager; no subject yet.
  MPluginParametersExtMB(MultiBandAdapter& plugin, MControl* parent, const MString& id, bool framed, bool scrollable);
  ~MPluginParametersExtMB() override;

  // --- the caption buttons' commands ----------------------------------------------
  // After the confirmation (only while confirmations are enabled, over the
  // band editor): the default effect state into the subject. The question
  // answered with the never-again box ticked turns confirmations off.
  void ResetBandSettings();
  // The clipboard's "MAudioPluginSettings" document into the subject; a
  // clipboard without one, a document that does not parse or a load that
  // fails changes nothing, and the multiband state is refreshed all the
  // same. Nothing without a subject.
  void PasteBandSettings();
  // The subject's settings to the clipboard; nothing (the clipboard
  // unchanged) without a subject.
  void CopyBandSettings();
  // The modifiers held now (the click handler) or given: Shift undoes the
  // last randomisation, Ctrl changes slightly (0.1), Alt randomises fully,
  // none mixes the randomizer presets (or randomises fully, one chance in
  // the number of presets mixed). Nothing without a subject.
  void RandomizeBandSettings();
  void RandomizeBandSettings(uint8_t keys);

  // Click handlers of the caption buttons.
  void OnRandomButton(MOnItemParams<MCaptionButton*>& params);
  void OnCopyButton(MOnItemParams<MCaptionButton*>& params);
  void OnPasteButton(MOnItemParams<MCaptionButton*>& params);
  void OnResetButton(MOnItemParams<MCaptionButton*>& params);

  // The subject loads `settings` under the processing lock.
  void LoadIntoSubject(MXMLItem& settings);
  // The end of every command: the editor updated when it exists, then
  // OnGlobalChange with solo recomputation.
  void Finish();

  bool IsUndoAvailable() const noexcept { return undoAvailable_; }

  MultiBandAdapter& plugin;
  // The band effect copy, paste, random and reset act on; not owned, null
  // until the editor sets it.
  MAudioEffectPlugin* subject = nullptr;
  // The band editor the confirmation opens over (not owned; may be null).
  MControl* bandEditorControl = nullptr;
  // The single effect's presets, with the "Randomizer" folders the smart
  // randomisation mixes.
  MPresetManagerT<MPluginParametersExtMB> presets;

 private:
  MXMLItem undoSnapshot_{MString("Settings")};
  bool undoAvailable_ = false;
};
