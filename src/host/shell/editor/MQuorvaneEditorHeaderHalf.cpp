/*
 * Builds the editor's caption buttons and its right-hand column, and passes what the user does
 * there on to the plug-in. Build makes the controls, binds them to plug-in fields or to the
 * mirrors shownUpsampling and shownSlot, and attaches the handlers, which call plugin_ or one of
 * three static hooks. Release forgets the control pointers, and RefreshSlotSelector brings
 * shownSlot back in line after the plug-in has changed its slot without the selector.
 * InstallQuorvaneEditorHeader must run before an editor can get this header, as it registers the
 * factory.
 */
#include "host/shell/editor/MQuorvaneEditorHeaderHalf.h"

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
#include "host/shell/editor/MQuorvaneABCDEditor.h"
#include "multiband/editor/MMultiBandEditorContentsHalf.h"
#include "plugin/MPluginWindowSystem.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "streams/module/MModuleInstance.h"
#include "values/MValueList.h"
#include "values/MValueNumber.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>

namespace {

using Half = MQuorvaneEditorHeaderHalf;
using Product = MQuorvaneAudioEffectPlugin;

// Vertically centred single-line text.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr int32_t kRowHeight = 24;
// The switcher is drawn as a button.
constexpr MControlType kSwitcherType = MControlType(6);
// The colour role of the AGC button's face while it is on.
constexpr uint32_t kSwitchedColorRole = 6;
// Slots count from 0, so 4 is the first one after the corners A to D (0 to 3) that the morphing
// pad overwrites.
constexpr int32_t kSlotE = 4;
constexpr int32_t kCornerSlots = 4;

// Indexed by slot number. The array takes its length from the product, so a larger slot count
// without more names here would leave null pointers at the end.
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
// MorphQuestion puts the slot's letter in place of {0}.
const char* const kMorphQuestion =
    "Preset {0} is currently selected, which means that the changes you have made using ABCD morphing will replace "
    "it. ABCD morphing uses presets A,B,C and D, so next time you use it you would be morphing different presets, "
    "because you are going to change one of them.<p><p><b>Would you like to select preset E, so that the ABCD "
    "settings will be preseved?";

// Gives an empty text when there is no module, so that the editor is still built, only without
// this help.
MString Documentation(const MString& key) {
  MModule* module = GetModuleInstance();
  return module != nullptr ? module->LoadDocumentation(key) : MString();
}
MString Documentation(const char* key) { return Documentation(MString(key)); }

// The text is read as markup, not shown as it stands: tags in it take effect.
MContentRef Markup(const MString& text) {
  MContentRef content;
  content.GetWritableData().SetSTML(text);
  return content;
}

}  // namespace

// The hooks start out null, and each handler tests its own before the call; a command whose hook
// was not set does nothing.
Half::PresetBatch Half::presetBatch = nullptr;
Half::MenuOpener Half::channelModeMenu = nullptr;
Half::MenuOpener Half::mainMenu = nullptr;

Half::MQuorvaneEditorHeaderHalf(Product& plugin) : plugin_(plugin) {}

Half::~MQuorvaneEditorHeaderHalf() = default;

// --- the build ---------------------------------------------------------------------------

MButton* Half::AddButton(MControl& parent, const char* id, const MContentRef& content, const MString& help,
                         void (Half::*handler)(MOnClickParams&)) {
  // The button is made inside the parent but not placed: the caller still has to append it to a
  // layout.
  auto* button = new MButton(&parent, MString(id), content);
  button->minimalClientSize.y = kRowHeight;
  button->SetHelp(help);
  // The guard is taken last and holds to the return, so the lock covers just the change to the
  // handler list and not the making of the button.
  MGlobalLockGuard lock;
  button->onClick.AddHandler(this, handler);
  return button;
}

void Half::Build() {
  MAudioPlugin::MEditor* editor = GetPluginEditor(plugin_);
  // Without an editor nothing is made and the control pointers keep the values they had.
  if (editor == nullptr) return;

  SetCaptionContent(*editor, Markup(MString("<p singleline=1>") + plugin_.pluginName + MString(" <normal>(7.10)")));
  editor->SetHelp(Documentation(plugin_.pluginName));

  // --- caption buttons ---
  const auto captionButton = [&](const char* id, const MContentRef& face, const char* helpKey,
                                 void (Half::*handler)(MOnItemParams<MCaptionButton*>&), uint16_t extra) {
    auto* button = new MCaptionButton(MString(id), face, false, MValueLink<bool>::Holding(false));
    button->flags |= extra;
    button->help = Documentation(helpKey);
    MGlobalLockGuard lock;
    button->onClick.AddHandler(this, handler);
    return button;
  };
  channelModeButton = captionButton("ChannelMode", MContentRef::FromText(MString("AAA"), kTextFlags), "FChannelMode",
                                    &Half::OnChannelMode, 0);
  // Replaces the face given to the constructor with the short name of the requested mode before
  // the editor gets the button.
  channelModeButton->content = MContentRef::FromText(
      MAudioPlugin::GetChannelModeText(plugin_.requestedChannelMode, MAudioPlugin::ModeShortName), kTextFlags);
  // The editor owns the button from here on; the member is only a way to reach it, which is why
  // Release deletes nothing.
  editor->AddOwnedObject(channelModeButton);
  settingsButton = captionButton("settings", MContentRef::FromText(TranslateText(MString("Settings")), kTextFlags),
                                 "FPluginSettings", &Half::OnSettings, MCaptionButton::kGapBefore);
  editor->AddOwnedObject(settingsButton);
  randomButton = captionButton("random", MContentRef::FromText(TranslateText(MString("Random")), kTextFlags),
                               "FPluginRandom", &Half::OnRandom, MCaptionButton::kGapBefore);
  InsertCaptionButton(*editor, 0, randomButton);

  // --- the column, arranged before the body ---
  column = new MContainer(editor, MString("container"));
  column->SetControlType(MControlType::NoBackground);
  (new MLayoutRight(editor))->AppendControl(*column);
  // This moves whichever layout was added last, so it must directly follow the MLayoutRight above;
  // a layout added in between would be moved instead. At position 0 the column takes its strip
  // before the layouts already there.
  MControl::MoveLastLayoutTo(*editor, 0);
  auto* rows = new MLayoutVertical(column);
  auto* bottom = new MLayoutBottom(column);
  // The same rule inside the column: the bottom layout, made after the rows, goes ahead of them,
  // so the upsampling switcher has its place before the rows share the rest.
  MControl::MoveLastLayoutTo(*column, 0);

  // The switcher is linked to this member, not to the plug-in, so the member must hold the current
  // factor before the switcher is made and must outlive it.
  shownUpsampling = plugin_.GetUpsamplingFactor();
  auto* factor = new MValueNumber<int, int, 1, 0>(MValueLink<int>(&shownUpsampling), Product::kMinUpsampling,
                                                  Product::kMaxUpsampling);
  // A factor of 4 reads "4x".
  factor->SetFormat(MString("{0}x"));
  upsampling = new MSwitcher(column, MString("upsampling"), factor, true);
  upsampling->SetControlType(kSwitcherType);
  upsampling->SetButtonsVisible(false);
  upsampling->minimalClientSize.y = kRowHeight;
  upsampling->SetHelp(Documentation("FUpsampling"));
  {
    MGlobalLockGuard lock;
    // Attached only after the switcher is set up, so that building it cannot run
    // OnUpsamplingChange.
    upsampling->changed.AddHandler(this, &Half::OnUpsamplingChange);
  }
  bottom->AppendControl(*upsampling);

  // --- the vertical rows ---
  const MContentRef agcFace = MContentRef::FromText(TranslateText(MString("AGC")), kTextFlags);
  agcButton = AddButton(*column, "AGC", agcFace, Documentation("FAGC"), &Half::OnAGCChange);
  agcButton->buttonFlags.switchable = true;
  // The link goes straight to the plug-in's field: a click changes outputGainAnalysis itself, and
  // OnAGCChange only has to prepare the processing again.
  agcButton->SetSwitchedLink(MValueLink<bool>(&plugin_.outputGainAnalysis));
  MContentRef switched = agcFace;
  switched.GetWritableData().colorRole = kSwitchedColorRole;
  agcButton->SetSwitchedContent(switched);
  rows->AppendControl(*agcButton);

  setAgcButton = nullptr;
  // The call's answer decides whether there is a Set button. When it is false setAgcButton stays
  // null, so code that uses the pointer must test it.
  if (plugin_.ApplyOutputGainCorrection(1.0)) {
    setAgcButton = AddButton(*column, "SetAGC", MContentRef::FromText(TranslateText(MString("Set")), kTextFlags),
                             TranslateText(MString(kSetHelp)), &Half::OnSetAGCClick);
    rows->AppendControl(*setAgcButton);
  }

  // A slot outside A .. H shows, and becomes, the nearest one.
  shownSlot = std::clamp(plugin_.GetSelectedSlot(), 0, Product::kSlotCount - 1);
  // Written back so that the plug-in and the selector agree from the start: with eight slots a
  // stored 11 becomes 7 and -1 becomes 0. OnChangePreset is not called, as no preset is changed
  // here.
  plugin_.SetSelectedSlot(shownSlot);
  auto* slots = new MValueList<const char*, const char* const*, int>(MValueLink<int>(&shownSlot), kSlotNames,
                                                                     Product::kSlotCount);
  slotSelector = new MSelector(column, MString("presets"), slots, true);
  slotSelector->SetFont(MStdFont(1));
  slotSelector->minimalClientSize.y = kRowHeight;
  slotSelector->SetSelected(MValueLink<int32_t>(&shownSlot), false);
  slotSelector->SetHelp(Documentation("FAHPresets"));
  {
    MGlobalLockGuard lock;
    slotSelector->changed.AddHandler(this, &Half::OnSlotChange);
  }
  rows->AppendControl(*slotSelector);

  abButton = AddButton(*column, "AH", MContentRef::FromText(TranslateText(MString("A/B")), kTextFlags),
                       TranslateText(MString(kABHelp)), &Half::OnAB);
  rows->AppendControl(*abButton);
  morphButton = AddButton(*column, "Morph", MContentRef::FromIcon(MStdIcon::Arrow, 0), Documentation("FAHMorphing"),
                          &Half::OnMorph);
  rows->AppendControl(*morphButton);
  copyButton = AddButton(*column, "copy", MContentRef::FromIcon(MStdIcon::ClipboardCopy, 0),
                         TranslateText(MString(kCopyHelp)), &Half::OnCopy);
  rows->AppendControl(*copyButton);
  pasteButton = AddButton(*column, "paste", MContentRef::FromIcon(MStdIcon::ClipboardPaste, 0),
                          TranslateText(MString(kPasteHelp)), &Half::OnPaste);
  rows->AppendControl(*pasteButton);

  editor->Update();
}

// Drops the pointers without deleting the controls. OnSlotChange, OnAB and RefreshSlotSelector
// test slotSelector, so they do nothing harmful if they are called after this.
void Half::Release() {
  channelModeButton = settingsButton = randomButton = nullptr;
  column = nullptr;
  upsampling = nullptr;
  agcButton = setAgcButton = abButton = morphButton = copyButton = pasteButton = nullptr;
  slotSelector = nullptr;
}

void Half::RefreshSlotSelector() {
  // The selector shows shownSlot, not the plug-in's slot, so the mirror has to be set before
  // Refresh.
  shownSlot = std::clamp(plugin_.GetSelectedSlot(), 0, Product::kSlotCount - 1);
  if (slotSelector != nullptr) slotSelector->Refresh();
}

// --- handlers ----------------------------------------------------------------------------

void Half::OnChannelMode(MOnItemParams<MCaptionButton*>&) {
  if (channelModeMenu != nullptr) channelModeMenu(plugin_);
}

void Half::OnSettings(MOnItemParams<MCaptionButton*>&) {
  if (mainMenu != nullptr) mainMenu(plugin_);
}

void Half::OnRandom(MOnItemParams<MCaptionButton*>&) { plugin_.OnRandomize(); }

// The link has already put the chosen factor into shownUpsampling when the handler runs.
void Half::OnUpsamplingChange(MOnNotifyParams&) { plugin_.OnUpsamplingChange(shownUpsampling); }

void Half::OnAGCChange(MOnClickParams&) {
  CallGuarded("MSpecialEventTarget::OnAGCChange", [&] { plugin_.InitProcessing(); });
}

void Half::OnSetAGCClick(MOnClickParams&) { OnSetAGC(GetPluginMouseKeyFlags()); }

// The preset batch needs Ctrl, Alt and Shift together; with two of them the ordinary gain
// computation runs, and other key bits are ignored. With all three held and no batch installed
// nothing is computed.
void Half::OnSetAGC(uint8_t keys) {
  CallGuarded("ProcessPresetsWithAGC", [&] {
    constexpr uint8_t kAll = Product::kKeyCtrl | Product::kKeyAlt | Product::kKeyShift;
    if ((keys & kAll) == kAll) {
      if (presetBatch != nullptr) presetBatch(plugin_);
      return;
    }
    plugin_.ComputeOptimalOutputGain();
  });
}

void Half::OnSlotChange(MOnNotifyParams&) {
  if (slotSelector == nullptr) return;
  // The slot goes first: OnChangePreset takes no argument and has to find the new choice in the
  // plug-in.
  plugin_.SetSelectedSlot(slotSelector->GetSelected());
  plugin_.OnChangePreset();
}

void Half::OnAB(MOnClickParams&) {
  if (slotSelector == nullptr) return;
  const int32_t previous = plugin_.GetPreviousSlot();
  // Before there is a valid previous slot, for instance at -1, the button goes to slot 1, which is
  // B.
  const int32_t target = previous >= 0 && previous < Product::kSlotCount ? previous : 1;
  // Only the selector is moved here; taking over the preset is left to OnSlotChange.
  slotSelector->SetSelected(MValueLink<int32_t>::Holding(target), true);
}

void Half::OnMorph(MOnClickParams&) { plugin_.OnPresetMorph(); }

void Half::OnCopy(MOnClickParams&) { plugin_.OnCopySettings(); }

void Half::OnPaste(MOnClickParams&) { plugin_.OnPasteSettings(); }

// --- the morphing pad --------------------------------------------------------------------

void Half::PresetMorph() {
  // Done before the pad is made, so that the current slot holds the present edits when morphing
  // starts.
  plugin_.SaveLiveSettingsIntoCurrentSlot();
  MAudioPlugin::MEditor* editor = GetPluginEditor(plugin_);
  auto pad = std::make_unique<Product::ABCDEditor>(editor, plugin_);
  pad->UpdateWindowLayout();
  const uint32_t result = pad->ShowModal(MControl::KeepOwner());
  // Any result other than 1 counts as a cancel, and the pad puts back what it had saved.
  if (result != 1) {
    pad->RestoreBackup();
    return;
  }
  const int32_t current = plugin_.GetCurrentSlot();
  // The question matters only when the current slot is one of the corners. In E to H, or with no
  // valid slot, the morphed settings overwrite no corner and stay where they are.
  if (current < 0 || current >= kCornerSlots) return;
  // The pad is destroyed before the question opens, so that the two windows never stand over the
  // editor together.
  pad.reset();
  if (MMessageDialogWindow::ShowQuestion(Markup(MorphQuestion(current)), editor, true)) {
    // On yes the morphed settings move on to slot E and the corner is left alone. The plug-in
    // changed its slot without the selector, hence the refresh after it.
    plugin_.MakeSlotCurrentKeepingSettings(kSlotE);
    RefreshSlotSelector();
  }
}

MString MorphQuestion(int32_t slot) {
  // Slot 2 gives "C"; a slot that is no corner gives an empty letter.
  const MString letter = slot >= 0 && slot < kCornerSlots ? MString(kSlotNames[slot]) : MString();
  return MStringFormatter::Create(TranslateText(MString(kMorphQuestion))).AddArgument(letter).GetResult();
}

// --- installation ------------------------------------------------------------------------

namespace {

// The adapter's AGC command: with the keys still held its editor services
// run the preset batch under their progress window.
void RunPresetBatch(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  MOnClickParams params{};
  adapter.ProcessPresetsWithAGC(params);
}

}  // namespace

void InstallQuorvaneEditorHeader() {
  // The static local runs the lambda once, however often and from whichever thread the function is
  // called; later calls change nothing.
  [[maybe_unused]] static const bool installed = [] {
    InstallMultiBandEditorContents();
    MQuorvaneEditorHeaderHalf::presetBatch = &RunPresetBatch;
    MQuorvaneEditorHeader::Installed() = [](Product& plugin) -> std::unique_ptr<MQuorvaneEditorHeader> {
      return std::make_unique<MQuorvaneEditorHeaderHalf>(plugin);
    };
    return true;
  }();
}
