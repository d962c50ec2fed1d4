/*
 * Gives a band panel its caption buttons and carries out their commands on the panel's subject,
 * the effect whose settings it edits. The click handlers forward to the command methods, which
 * load, save or randomize the subject. Commands that change settings end in Finish, so the editor
 * and the band set learn of the change. The preset manager takes the same route through the
 * MPresetKind functions, reaching the panel as its owner. Loads go through LoadIntoSubject, which
 * holds the plug-in's processing lock, and a missing subject turns the commands into no-ops.
 */
#include "multiband/editor/MPluginParametersExtMB.h"

#include "controls/buttons/MCaptionButton.h"
#include "dialogs/MMessageDialogWindow.h"
#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MLock.h"
#include "foundation/threads/MRandom.h"
#include "graphics/MTextLayout.h"
#include "plugin/MPluginWindowSystem.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "presets/MPresetPacking.h"
#include "presets/MPresetUserInterface.h"
#include "streams/xml/MClipboard.h"
#include "values/MContentRef.h"

namespace {

// Vertically centred single-line text.
constexpr uint8_t kFaceTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

// The key behaviour described here is implemented in RandomizeBandSettings(uint8_t), so the two
// have to change together.
const char* const kRandomHelp =
    "<name>Random button</name> generates random settings. If you hold <control>Ctrl</control>, parameters will only "
    "be slightly modified rather than completely randomized. This is suitable to modify already interesting "
    "settings.<p>If you hold <control>Alt</control>, you will force the plugin to use the full randomization, which "
    "set random values for all reasonable automatable parameters. This can often result in kind of \"extreme\" "
    "settings. Therefore the smart randomization is used by default, when you don't hold any keys. Smart "
    "randomization provides more limited set of results, but in most cases provides good results. If you hold "
    "<control>Shift</control>, the plugin will undo previous randomization. Note that some parameters cannot be "
    "randomized.";
const char* const kCopyHelp =
    "<name><img icon=clipboardcopy> button</name> copies settings of selected band or master into system clipboard, "
    "so you can paste it somewhere.";
const char* const kPasteHelp =
    "<name><img icon=clipboardpaste> button</name> pastes settings of selected band or master from system clipboard.";
const char* const kResetHelp = "<name>Reset button</name> loads default settings to selected band or master.";
const char* const kPanelHelp =
    "<name>Band panel</name> contains parameters of particular band. You can select a band using the selector above.";

// The panel takes ownership through AddOwnedObject; the returned pointer is only for wiring up the
// button and must not be deleted by the caller.
MCaptionButton* AddButton(MPluginParametersExtMB& panel, const char* name, const MContentRef& content,
                          const char* help) {
  auto* button = new MCaptionButton(MString(name), content, false, MValueLink<bool>::Holding(false));
  button->help = TranslateText(MString(help));
  panel.AddOwnedObject(button);
  return button;
}

// The effect's own Save into an emptied element.
void SaveSubject(MAudioEffectPlugin& effect, MXMLItem& element) {
  // Assigning a fresh element drops whatever an earlier save left, so a snapshot that is reused
  // holds one state and not a mixture of two.
  element.Assign(MXMLItem(MString("Settings")));
  effect.Save(element);
}

}  // namespace

// --- preset kind ---------------------------------------------------------------------

bool MPresetKind<MPluginParametersExtMB>::Load(MPresetManagerT<MPluginParametersExtMB>& manager, MXMLItem& plain,
                                               MObject*) {
  // The owner is null once the panel's destructor has cleared it, and the load then reports false
  // without touching anything.
  MPluginParametersExtMB* panel = manager.GetOwner();
  if (panel == nullptr || panel->subject == nullptr) return false;
  panel->LoadIntoSubject(plain);
  panel->Finish();
  return true;
}

bool MPresetKind<MPluginParametersExtMB>::Store(MPresetManagerT<MPluginParametersExtMB>& manager, MXMLItem& preset) {
  // A count of 0 marks the preset as new, which makes Resave pass false as the last argument of
  // AskNewPresetName.
  return Resave(manager, preset, 0, manager.GetOwner());
}

bool MPresetKind<MPluginParametersExtMB>::Resave(MPresetManagerT<MPluginParametersExtMB>& manager, MXMLItem& preset,
                                                 uint32_t presetCount, MObject* requester) {
  MPluginParametersExtMB* panel = manager.GetOwner();
  if (panel == nullptr || panel->subject == nullptr) return false;
  // A new preset asks for its name; a resaved one keeps it.
  if (!AskNewPresetName(preset, presetCount, requester, presetCount != 0)) return false;
  // Reached only after the name step succeeded, so a declined prompt leaves the preset without the
  // subject's settings.
  panel->subject->Save(preset);
  return true;
}

// --- construction --------------------------------------------------------------------

MPluginParametersExtMB::MPluginParametersExtMB(MultiBandAdapter& owner, MControl* parent, const MString& id,
                                               bool framed, bool scrollable)
    : MPluginParametersExt(parent, id, owner, framed, scrollable), plugin(owner) {
  // Before the caption: a style pass over a captioned panel without help
  // hides its help button for good (an editor rebuilt while shown).
  SetHelp(TranslateText(MString(kPanelHelp)));
  // The manager gets its id, owner and view before CreatePresetButtons below uses it.
  presets.SetId(MString("Ondrel"));
  presets.SetOwner(this);
  presets.SetView(this);

  MCaptionButton* random =
      AddButton(*this, "random", MContentRef::FromText(TranslateText("Random"), kFaceTextFlags), kRandomHelp);
  random->flags |= MCaptionButton::kGapBefore;
  MCaptionButton* copy = AddButton(*this, "copy", MContentRef::FromIcon(MStdIcon::ClipboardCopy, 0), kCopyHelp);
  MCaptionButton* paste = AddButton(*this, "paste", MContentRef::FromIcon(MStdIcon::ClipboardPaste, 0), kPasteHelp);
  // Called between paste and reset because the buttons are added in sequence: random, copy, paste,
  // the preset buttons, reset.
  presets.CreatePresetButtons(this, true, false);
  MCaptionButton* reset =
      AddButton(*this, "reset", MContentRef::FromText(TranslateText("Reset"), kFaceTextFlags), kResetHelp);
  // Held to the end of the constructor, so the four handlers are registered under a single hold of
  // the global lock.
  MGlobalLockGuard lock;
  random->onClick.AddHandler(this, &MPluginParametersExtMB::OnRandomButton);
  copy->onClick.AddHandler(this, &MPluginParametersExtMB::OnCopyButton);
  paste->onClick.AddHandler(this, &MPluginParametersExtMB::OnPasteButton);
  reset->onClick.AddHandler(this, &MPluginParametersExtMB::OnResetButton);
}

MPluginParametersExtMB::~MPluginParametersExtMB() {
  // A mix posted for this panel finds no view.
  presets.SetView(nullptr);
  // From here on the preset functions get a null owner and return false instead of using a dying
  // panel.
  presets.SetOwner(nullptr);
}

// --- commands ------------------------------------------------------------------------

void MPluginParametersExtMB::LoadIntoSubject(MXMLItem& settings) {
  // Precondition: subject is not null; the callers check it. The guard ends with this method, also
  // when Load throws, so Finish runs after this lock has been released.
  MLockGuard guard(plugin.processingLock);
  subject->Load(settings);
}

void MPluginParametersExtMB::Finish() {
  // With no editor open there is nothing to refresh, but the band set is still told of the change.
  if (MAudioPlugin::MEditor* editor = GetPluginEditor(plugin)) editor->Update();
  plugin.GetBands().OnGlobalChange(true);
}

void MPluginParametersExtMB::ResetBandSettings() {
  if (plugin.GetConfirmationEnabled()) {
    bool neverAgain = false;
    if (!MMessageDialogWindow::ShowQuestionNeverAgain(
            MContentRef::FromText(TranslateText("Are you sure you want to reset the band settings?"), 0), neverAgain,
            bandEditorControl, false, MString()))
      return;
    // Reached only after a confirmed reset: declining returns above, so ticking "never again"
    // while declining does not switch confirmations off.
    if (neverAgain) plugin.SetConfirmationEnabled(false);
  }
  if (subject == nullptr) return;
  // Without stored defaults the settings stay as they are, and Finish still runs.
  if (MXMLItem* defaults = plugin.GetBands().defaultEffectState.get()) LoadIntoSubject(*defaults);
  Finish();
}

void MPluginParametersExtMB::PasteBandSettings() {
  if (subject == nullptr) return;
  try {
    MXMLItem settings{MString("Settings")};
    // The clipboard data is parsed into a local element first, so missing or malformed data throws
    // before the subject is touched.
    settings.LoadFromClipboard(MClipboard::RegisterFormat(MString(kClipboardFormat)));
    LoadIntoSubject(settings);
  } catch (const MException&) {
    // No such data, no XML, a lock or a load that failed: the band keeps
    // what it had.
  }
  try {
    // In a try block of its own because a failure here is reported to the user, while a failed
    // paste above stays silent. It also runs after a failed paste.
    Finish();
  } catch (const MException& failure) {
    MMessageDialogWindow::ShowError(MContentRef::FromText(failure.GetMessage(), 0), this);
  }
}

void MPluginParametersExtMB::CopyBandSettings() {
  if (subject == nullptr) return;
  try {
    plugin.CopyPluginSettingsToClipboard(*this);
  } catch (const MException&) {
    // The clipboard could not be opened: it keeps what it held.
  }
}

// Reads the modifier keys at the moment of the call; the overload taking them as an argument lets
// a caller choose the mode without the keyboard.
void MPluginParametersExtMB::RandomizeBandSettings() { RandomizeBandSettings(GetPluginMouseKeyFlags()); }

void MPluginParametersExtMB::RandomizeBandSettings(uint8_t keys) {
  if (subject == nullptr) return;
  // Shift is tested first, so Shift with Ctrl or Alt still means undo. There is one level: after
  // randomizing A to B and B to C, undo returns to B and A is gone. The flag is cleared before the
  // load, so a second Shift click does nothing until the next randomization.
  if ((keys & kKeyShift) != 0) {
    if (!undoAvailable_) return;
    undoAvailable_ = false;
    LoadIntoSubject(undoSnapshot_);
    Finish();
    return;
  }
  // Must precede every change below, since undo restores exactly this state.
  SaveSubject(*subject, undoSnapshot_);
  undoAvailable_ = true;
  // Ctrl wins over Alt when both are held. The 0.1 is the slight modification, against 1.0 for the
  // full one.
  if ((keys & kKeyCtrl) != 0) {
    MLockGuard guard(plugin.processingLock);
    subject->RandomizeParameters(0.1);
  } else if ((keys & kKeyAlt) != 0) {
    subject->RandomizeParameters(1.0);
  } else {
    int32_t n = 0;
    presets.RandomizeByMixingPresets(&n);
    // With n = 4, one draw in four replaces the mix by a full randomization and the other three
    // keep it; with n = 1 the remainder is always 0, so the full one always runs. Testing n <= 0
    // first also keeps the modulo from dividing by zero. The shift discards the low 16 bits of the
    // random state.
    if (n <= 0 || (MRandom::NextState() >> 16) % uint32_t(n) == 0)
      subject->RandomizeParameters(1.0);
    else
      // The mixed settings get new shapes.
      subject->RandomizeSpecialParameters();
  }
  // Shared by the three randomizing modes; the undo branch has already made its own call and
  // returned.
  Finish();
}

// --- click handlers ------------------------------------------------------------------

void MPluginParametersExtMB::OnRandomButton(MOnItemParams<MCaptionButton*>&) { RandomizeBandSettings(); }
void MPluginParametersExtMB::OnCopyButton(MOnItemParams<MCaptionButton*>&) { CopyBandSettings(); }
void MPluginParametersExtMB::OnPasteButton(MOnItemParams<MCaptionButton*>&) { PasteBandSettings(); }
void MPluginParametersExtMB::OnResetButton(MOnItemParams<MCaptionButton*>&) { ResetBandSettings(); }
