/*
 * Builds the caption buttons and the control column beside the multiband body, and turns their
 * events into calls on the plug-in. Build needs an existing editor; Release later drops the raw
 * control pointers. The slot selector and the up-sampling switcher are linked to shownSlot and
 * shownUpsampling in this object, so it has to outlive their use of those links. Slot changes run
 * through the selector's change handler, while the morph replaces the live settings and then
 * refreshes the selector. InstallQuorvaneEditorHeader registers the factory that makes this
 * object.
 */
#include "product/editor/MQuorvaneEditorHeaderHalf.h"

#include "controls/arrange/MSelector.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/content/MPanel.h"
#include "controls/values/MSwitcher.h"
#include "dialogs/MMessageDialogWindow.h"
#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MLock.h"
#include "graphics/MTextLayout.h"
#include "multiband/editor/MMultiBandEditorContentsHalf.h"
#include "plugin/MPluginWindowSystem.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "product/editor/MQuorvaneABCDEditor.h"
#include "streams/module/MModuleInstance.h"
#include "values/MValueList.h"
#include "values/MValueNumber.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>

namespace {

using Product = MQuorvaneAudioEffectPlugin;

// Vertically centred single-line text.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr int32_t kRowHeight = 24;
// The switcher is drawn as a button.
constexpr MControlType kSwitcherType = MControlType(6);
// The colour role of the AGC button's face while it is on.
constexpr uint32_t kSwitchedColorRole = 6;
// The first slot that is no corner of the morphing pad; the corners are 0 to 3, so a blend moved
// here leaves them alone.
constexpr int32_t kSlotE = 4;
constexpr int32_t kCornerSlots = 4;

// Indexed by slot number, both for the selector's entries and for the letter in the morph
// question.
const char* const kSlotNames[Product::kSlotCount] = {"A", "B", "C", "D", "E", "F", "G", "H"};

const char* const kSetHelp =
    "<name>Set button</name> uses AGC (automatic gain compensation) processor to calculate ideal output gain to make "
    "the output audio loudness equal to the input level. If AGC is turned on, you can turn it off afterwards. If AGC "
    "is turned off, clicking this button will temporarily enable it. To ensure correct results, you should feed the "
    "plugin some \"universal\" signal, white noise in most cases. Note however that the resulting output gain will "
    "probably not fix all cases, and in many cases (e.g. tremolo) this is even not desired.";
const char* const kABHelp =
    "<name>A/B button</name> switches between this and previous preset. You can do the same thing by clicking on "
    "particular preset, but this makes it easier letting you close your eyes and listen, hence avoiding prejudice.";
const char* const kCopyHelp =
    "<name><img icon=clipboardcopy> button</name> copies current settings to clipboard. Other presets and upsampling "
    "settings are not copied.";
const char* const kPasteHelp =
    "<name><img icon=clipboardpaste> button</name> pastes settings from clipboard into current preset.";
// The help of the documentation keys when the documentation folder has no
// text for them.
const char* const kChannelModeHelp =
    "<name>Channel mode button</name> shows which channels the plugin processes and opens a menu to choose another "
    "mode: left and right, one of them, mid, side, mid and side, or surround.";
const char* const kSettingsHelp =
    "<name>Settings button</name> shows the main menu: the processing, MIDI and style settings, the default editor "
    "size and settings, the editor mode, the update check and the links to the web site and to support.";
const char* const kRandomHelp =
    "<name>Random button</name> generates random settings for the whole plugin. If you hold <control>Ctrl</control>, "
    "parameters will only be slightly modified. If you hold <control>Alt</control>, the full randomization sets "
    "random values for all reasonable automatable parameters; without keys the smart randomization is used. If you "
    "hold <control>Shift</control>, the plugin will undo previous randomization. While active presets are set up "
    "and not being edited, only the multiparameters are randomized.";
const char* const kUpsamplingHelp =
    "<name>Upsampling</name> runs the processing at a multiple of the host's sample rate (1x: no upsampling), which "
    "reduces aliasing at the cost of processing power. Click it to choose the factor, or use the mouse wheel.";
const char* const kAGCHelp =
    "<name>AGC button</name> switches the automatic gain compensation on or off. While it is on, the plugin measures "
    "the loudness of its input and of its output and corrects the output, so that it stays as loud as the input.";
const char* const kSlotsHelp =
    "<name>Presets A to H</name> hold eight sets of settings. Click a letter to make its slot current: the settings "
    "you leave stay in their slot, so you can compare up to eight variants.";
const char* const kMorphHelp =
    "<name><img icon=arrow> button</name> opens the morphing pad, which blends the settings of presets A, B, C and D: "
    "dragging the dot towards a corner moves every parameter towards that preset. <control>OK</control> keeps the "
    "blend, <control>Cancel</control> restores the settings from before.";
const char* const kMorphQuestion =
    "Preset {0} is currently selected, which means that the changes you have made using ABCD morphing will replace "
    "it. ABCD morphing uses presets A,B,C and D, so next time you use it you would be morphing different presets, "
    "because you are going to change one of them.<p><p><b>Would you like to select preset E, so that the ABCD "
    "settings will be preseved?";

// Gives empty text when there is no module instance, which the overload with a fallback treats
// like a missing documentation text.
MString Documentation(const MString& key) {
  MModule* module = GetModuleInstance();
  return module != nullptr ? module->LoadDocumentation(key) : MString();
}
MString Documentation(const char* key) { return Documentation(MString(key)); }
// The documentation text of the key, else the built-in text.
MString Documentation(const char* key, const char* fallback) {
  const MString text = Documentation(key);
  // Only the built-in text passes through the translation table; text from the documentation is
  // used as it was loaded.
  return text.IsEmpty() ? TranslateText(MString(fallback)) : text;
}

MContentRef Markup(const MString& text) {
  MContentRef content;
  content.GetWritableData().SetSTML(text);
  return content;
}

}  // namespace

// These hooks are shared by all header objects. Each is tested for null when it is used, so a
// button whose hook is not set does nothing.
MQuorvaneEditorHeaderHalf::PresetBatch MQuorvaneEditorHeaderHalf::presetBatch = nullptr;
MQuorvaneEditorHeaderHalf::MenuOpener MQuorvaneEditorHeaderHalf::channelModeMenu = nullptr;
MQuorvaneEditorHeaderHalf::MenuOpener MQuorvaneEditorHeaderHalf::mainMenu = nullptr;

MQuorvaneEditorHeaderHalf::MQuorvaneEditorHeaderHalf(Product& plugin) : plugin_(plugin) {}

MQuorvaneEditorHeaderHalf::~MQuorvaneEditorHeaderHalf() = default;

// --- the build ---------------------------------------------------------------------------

MButton* MQuorvaneEditorHeaderHalf::AddButton(MControl& parent, const char* id, const MContentRef& content,
                                              const MString& help,
                                              void (MQuorvaneEditorHeaderHalf::*handler)(MOnClickParams&)) {
  auto* button = new MButton(&parent, MString(id), content);
  button->minimalClientSize.y = kRowHeight;
  button->SetHelp(help);
  MGlobalLockGuard lock;
  // The button calls back into this object, so the object must exist for as long as the button can
  // be clicked. The global lock is held while the handler is added.
  button->onClick.AddHandler(this, handler);
  return button;
}

void MQuorvaneEditorHeaderHalf::Build() {
  MAudioPlugin::MEditor* editor = GetPluginEditor(plugin_);
  // Without an editor nothing is built and no pointer is set.
  if (editor == nullptr) return;

  SetCaptionContent(*editor, Markup(MString("<p singleline=1>") + plugin_.pluginName + MString(" <normal>(7.10)")));
  // The plug-in's name serves as the documentation key here, and there is no built-in text to fall
  // back on.
  editor->SetHelp(Documentation(plugin_.pluginName));

  // --- caption buttons ---
  const auto captionButton = [&](const char* id, const MContentRef& face, const char* helpKey, const char* fallback,
                                 void (MQuorvaneEditorHeaderHalf::*handler)(MOnItemParams<MCaptionButton*>&),
                                 uint16_t extra) {
    // The button holds a boolean of its own instead of a link to plug-in state; its work is done
    // by the click handler.
    auto* button = new MCaptionButton(MString(id), face, false, MValueLink<bool>::Holding(false));
    button->flags |= extra;
    button->help = Documentation(helpKey, fallback);
    MGlobalLockGuard lock;
    button->onClick.AddHandler(this, handler);
    return button;
  };
  channelModeButton = captionButton("ChannelMode", MContentRef::FromText(MString("AAA"), kTextFlags), "FChannelMode",
                                    kChannelModeHelp, &MQuorvaneEditorHeaderHalf::OnChannelMode, 0);
  // Replaces the "AAA" the button was constructed with by the short name of the requested channel
  // mode.
  channelModeButton->content = MContentRef::FromText(
      MAudioPlugin::GetChannelModeText(plugin_.requestedChannelMode, MAudioPlugin::ModeShortName), kTextFlags);
  editor->AddOwnedObject(channelModeButton);
  settingsButton = captionButton("settings", MContentRef::FromText(TranslateText(MString("Settings")), kTextFlags),
                                 "FPluginSettings", kSettingsHelp, &MQuorvaneEditorHeaderHalf::OnSettings,
                                 MCaptionButton::kGapBefore);
  editor->AddOwnedObject(settingsButton);
  randomButton =
      captionButton("random", MContentRef::FromText(TranslateText(MString("Random")), kTextFlags), "FPluginRandom",
                    kRandomHelp, &MQuorvaneEditorHeaderHalf::OnRandom, MCaptionButton::kGapBefore);
  // Goes in at index 0, ahead of the buttons already there, whereas the two above are appended.
  InsertCaptionButton(*editor, 0, randomButton);

  // --- the column, arranged before the body ---
  column = new MContainer(editor, MString("container"));
  column->SetControlType(MControlType::NoBackground);
  (new MLayoutRight(editor))->AppendControl(*column);
  // Acts on the layout created last, so it has to follow the MLayoutRight directly: another layout
  // created in between would be moved instead. At index 0 the column comes ahead of the body's
  // layout, which existed before it.
  MControl::MoveLastLayoutTo(*editor, 0);
  auto* rows = new MLayoutVertical(column);
  auto* bottom = new MLayoutBottom(column);
  // The same step for the bottom layout, which was created after the rows but has to come before
  // them so that the switcher gets its place at the lower edge first.
  MControl::MoveLastLayoutTo(*column, 0);

  // The switcher edits this copy and not the plug-in; OnUpsamplingChange hands the new value on.
  // It is set before the link is made so that the control starts with the current factor.
  shownUpsampling = plugin_.GetUpsamplingFactor();
  auto* factor = new MValueNumber<int, int, 1, 0>(MValueLink<int>(&shownUpsampling), Product::kMinUpsampling,
                                                  Product::kMaxUpsampling);
  factor->SetFormat(MString("{0}x"));
  upsampling = new MSwitcher(column, MString("upsampling"), factor, true);
  upsampling->SetControlType(kSwitcherType);
  upsampling->SetButtonsVisible(false);
  upsampling->minimalClientSize.y = kRowHeight;
  upsampling->SetHelp(Documentation("FUpsampling", kUpsamplingHelp));
  {
    MGlobalLockGuard lock;
    upsampling->changed.AddHandler(this, &MQuorvaneEditorHeaderHalf::OnUpsamplingChange);
  }
  bottom->AppendControl(*upsampling);

  // --- the vertical rows ---
  const MContentRef agcFace = MContentRef::FromText(TranslateText(MString("AGC")), kTextFlags);
  agcButton =
      AddButton(*column, "AGC", agcFace, Documentation("FAGC", kAGCHelp), &MQuorvaneEditorHeaderHalf::OnAGCChange);
  agcButton->buttonFlags.switchable = true;
  // Linked directly to the plug-in's flag, so the button switches it without help from a handler.
  // OnAGCChange then only has to initialise the processing again.
  agcButton->SetSwitchedLink(MValueLink<bool>(&plugin_.outputGainAnalysis));
  MContentRef switched = agcFace;
  switched.GetWritableData().colorRole = kSwitchedColorRole;
  agcButton->SetSwitchedContent(switched);
  rows->AppendControl(*agcButton);

  // Cleared first, so that a build without this button leaves no pointer from an earlier one.
  setAgcButton = nullptr;
  // The result decides whether the "Set" button exists: it is built only when the plug-in accepts
  // a correction, tried here with 1.0.
  if (plugin_.ApplyOutputGainCorrection(1.0)) {
    setAgcButton = AddButton(*column, "SetAGC", MContentRef::FromText(TranslateText(MString("Set")), kTextFlags),
                             TranslateText(MString(kSetHelp)), &MQuorvaneEditorHeaderHalf::OnSetAGCClick);
    rows->AppendControl(*setAgcButton);
  }

  // A slot outside A .. H shows, and becomes, the nearest one.
  shownSlot = std::clamp(plugin_.GetSelectedSlot(), 0, Product::kSlotCount - 1);
  // Written back so that the plug-in and the selector agree from the start: a stored 11 becomes 7
  // (H) in both, and -1 becomes 0 (A).
  plugin_.SetSelectedSlot(shownSlot);
  auto* slots = new MValueList<const char*, const char* const*, int>(MValueLink<int>(&shownSlot), kSlotNames,
                                                                     Product::kSlotCount);
  slotSelector = new MSelector(column, MString("presets"), slots, true);
  slotSelector->SetFont(MStdFont(1));
  slotSelector->minimalClientSize.y = kRowHeight;
  // Linked to the member, so RefreshSlotSelector can change shownSlot and just ask the selector to
  // show it again.
  slotSelector->SetSelected(MValueLink<int32_t>(&shownSlot), false);
  slotSelector->SetHelp(Documentation("FAHPresets", kSlotsHelp));
  {
    MGlobalLockGuard lock;
    // Added after the initial selection, so setting that up cannot reach OnSlotChange and switch
    // presets while the header is still being built.
    slotSelector->changed.AddHandler(this, &MQuorvaneEditorHeaderHalf::OnSlotChange);
  }
  rows->AppendControl(*slotSelector);

  abButton = AddButton(*column, "AH", MContentRef::FromText(TranslateText(MString("A/B")), kTextFlags),
                       TranslateText(MString(kABHelp)), &MQuorvaneEditorHeaderHalf::OnAB);
  rows->AppendControl(*abButton);
  morphButton = AddButton(*column, "Morph", MContentRef::FromIcon(MStdIcon::Arrow, 0),
                          Documentation("FAHMorphing", kMorphHelp), &MQuorvaneEditorHeaderHalf::OnMorph);
  rows->AppendControl(*morphButton);
  copyButton = AddButton(*column, "copy", MContentRef::FromIcon(MStdIcon::ClipboardCopy, 0),
                         TranslateText(MString(kCopyHelp)), &MQuorvaneEditorHeaderHalf::OnCopy);
  rows->AppendControl(*copyButton);
  pasteButton = AddButton(*column, "paste", MContentRef::FromIcon(MStdIcon::ClipboardPaste, 0),
                          TranslateText(MString(kPasteHelp)), &MQuorvaneEditorHeaderHalf::OnPaste);
  rows->AppendControl(*pasteButton);

  editor->Update();
}

void MQuorvaneEditorHeaderHalf::Release() {
  // Forgets the pointers and deletes nothing. Afterwards RefreshSlotSelector, OnSlotChange and
  // OnAB find no selector and leave the controls alone.
  channelModeButton = settingsButton = randomButton = nullptr;
  column = nullptr;
  upsampling = nullptr;
  agcButton = setAgcButton = abButton = morphButton = copyButton = pasteButton = nullptr;
  slotSelector = nullptr;
}

void MQuorvaneEditorHeaderHalf::RefreshSlotSelector() {
  // Limits the slot as Build does, but does not write it back to the plug-in. The copy is renewed
  // even when there is no selector to refresh.
  shownSlot = std::clamp(plugin_.GetSelectedSlot(), 0, Product::kSlotCount - 1);
  if (slotSelector != nullptr) slotSelector->Refresh();
}

// --- handlers ----------------------------------------------------------------------------

void MQuorvaneEditorHeaderHalf::OnChannelMode(MOnItemParams<MCaptionButton*>&) {
  if (channelModeMenu != nullptr) channelModeMenu(plugin_);
}

void MQuorvaneEditorHeaderHalf::OnSettings(MOnItemParams<MCaptionButton*>&) {
  if (mainMenu != nullptr) mainMenu(plugin_);
}

void MQuorvaneEditorHeaderHalf::OnRandom(MOnItemParams<MCaptionButton*>&) { plugin_.OnRandomize(); }

void MQuorvaneEditorHeaderHalf::OnUpsamplingChange(MOnNotifyParams&) { plugin_.OnUpsamplingChange(shownUpsampling); }

void MQuorvaneEditorHeaderHalf::OnAGCChange(MOnClickParams&) {
  CallGuarded("MSpecialEventTarget::OnAGCChange", [&] { plugin_.InitProcessing(); });
}

// The keys are read here and passed on, so OnSetAGC itself depends on its argument and not on the
// keyboard.
void MQuorvaneEditorHeaderHalf::OnSetAGCClick(MOnClickParams&) { OnSetAGC(GetPluginMouseKeyFlags()); }

void MQuorvaneEditorHeaderHalf::OnSetAGC(uint8_t keys) {
  CallGuarded("ProcessPresetsWithAGC", [&] {
    constexpr uint8_t kAll = Product::kKeyCtrl | Product::kKeyAlt | Product::kKeyShift;
    // All three keys are required: Ctrl and Alt without Shift still compute the gain for the
    // current settings. The mask ignores other bits in keys.
    if ((keys & kAll) == kAll) {
      if (presetBatch != nullptr) presetBatch(plugin_);
      // Returns even when no batch is installed, so the three-key click never falls through to the
      // single computation.
      return;
    }
    plugin_.ComputeOptimalOutputGain();
  });
}

void MQuorvaneEditorHeaderHalf::OnSlotChange(MOnNotifyParams&) {
  if (slotSelector == nullptr) return;
  // OnChangePreset takes no slot, so the selection has to be stored in the plug-in before the
  // call.
  plugin_.SetSelectedSlot(slotSelector->GetSelected());
  plugin_.OnChangePreset();
}

void MQuorvaneEditorHeaderHalf::OnAB(MOnClickParams&) {
  if (slotSelector == nullptr) return;
  const int32_t previous = plugin_.GetPreviousSlot();
  // A previous slot of 3 goes back to D. With no valid previous slot, say -1, the target is 1 (B),
  // so the button has somewhere to go on its first use.
  const int32_t target = previous >= 0 && previous < Product::kSlotCount ? previous : 1;
  // Nothing here touches the plug-in's slot: the switch depends on the selector reporting the
  // change to OnSlotChange, the same path as a click on a letter.
  slotSelector->SetSelected(MValueLink<int32_t>::Holding(target), true);
}

// Goes through the plug-in instead of calling PresetMorph on this object directly.
void MQuorvaneEditorHeaderHalf::OnMorph(MOnClickParams&) { plugin_.OnPresetMorph(); }

void MQuorvaneEditorHeaderHalf::OnCopy(MOnClickParams&) { plugin_.OnCopySettings(); }

void MQuorvaneEditorHeaderHalf::OnPaste(MOnClickParams&) { plugin_.OnPasteSettings(); }

// --- the morphing pad --------------------------------------------------------------------

void MQuorvaneEditorHeaderHalf::PresetMorph() {
  // The pad reads its corners from the stored slots, so recent edits have to be saved first or
  // they would be missing from the current slot's corner.
  plugin_.SaveLiveSettingsIntoCurrentSlot();
  MAudioPlugin::MEditor* editor = GetPluginEditor(plugin_);
  auto pad = std::make_unique<MQuorvaneABCDEditor>(editor, plugin_);
  pad->UpdateWindowLayout();
  const uint32_t result = pad->ShowModal(MControl::KeepOwner());
  // Only a result of 1 keeps the blend. Any other result puts back the settings the pad saved when
  // it was made, so the pad has to exist still at this point.
  if (result != 1) {
    pad->RestoreBackup();
    return;
  }
  const int32_t current = plugin_.GetCurrentSlot();
  // With E to H current the blend sits in a slot the pad does not read, so there is no corner to
  // preserve and no question to ask.
  if (current < 0 || current >= kCornerSlots) return;
  // The pad goes before the question opens, and its backup with it: from here on the blend can no
  // longer be undone through RestoreBackup.
  pad.reset();
  if (MMessageDialogWindow::ShowQuestion(Markup(MorphQuestion(current)), editor, true)) {
    // A yes makes E current while the blended settings stay live; a no leaves the corner slot
    // current with the blend in it.
    plugin_.MakeSlotCurrentKeepingSettings(kSlotE);
    // The slot was changed in the plug-in and not through the selector, which would otherwise go
    // on showing the old letter.
    RefreshSlotSelector();
  }
}

MString MorphQuestion(int32_t slot) {
  const MString letter = slot >= 0 && slot < kCornerSlots ? MString(kSlotNames[slot]) : MString();
  // The template is translated before the letter is put in, so one table entry serves all four
  // slots. Slot 2 puts "C" in place of {0}; a slot outside A to D puts in nothing.
  return MStringFormatter::Create(TranslateText(MString(kMorphQuestion))).AddArgument(letter).GetResult();
}

// --- installation ------------------------------------------------------------------------

namespace {

// The adapter's AGC command: with the keys still held its editor services
// run the preset batch under their progress window.
void RunPresetBatch(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  // The adapter's command has the signature of a click handler, so an empty parameter object is
  // passed along.
  MOnClickParams params{};
  adapter.ProcessPresetsWithAGC(params);
}

}  // namespace

void InstallQuorvaneEditorHeader() {
  // The initialiser of a local static runs once, so repeated calls install nothing again and do
  // not overwrite hooks set since.
  [[maybe_unused]] static const bool installed = [] {
    InstallMultiBandEditorContents();
    MQuorvaneEditorHeaderHalf::presetBatch = &RunPresetBatch;
    // The lambda captures nothing, which is what lets it convert to the plain function pointer
    // that Factory is.
    MQuorvaneEditorHeader::Installed() = [](Product& plugin) -> std::unique_ptr<MQuorvaneEditorHeader> {
      return std::make_unique<MQuorvaneEditorHeaderHalf>(plugin);
    };
    return true;
  }();
}
