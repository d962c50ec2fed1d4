/*
 * Fills the editor window's caption and answers its two buttons. CreateToolbar makes the buttons,
 * gives them to the editor to own and keeps plain pointers to them in the adapter; their clicks go
 * to the adapter's handlers. The bypass button writes the adapter's atomic flag, which
 * OnBypassButton then reads to tell the host. The panic button resets the processing under the
 * plug-in's locks and afterwards starts the MPanicFlash, which is found by type among the editor's
 * owned objects.
 */
#include "adapter/editor/MAdapterToolbarHalf.h"

#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/editor/MActivePresetsPanel.h"
#include "controls/buttons/MButton.h"
#include "controls/core/MControlWindowBridge.h"
#include "foundation/MTranslationTable.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MStyle.h"
#include "plugin/MAudioPluginAdapter.h"
#include "plugin/MLockOrder.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "streams/module/MModule.h"
#include "streams/module/MModuleInstance.h"
#include "windowing/MWindowSystem.h"
#include "windowing/styles/MTexturedStyle.h"

namespace {

// Vertically centred (the default 8), single line (16).
constexpr uint8_t kFaceTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

const char* const kResetHelp =
    "<name>! button</name> resets the plugin state. You can use it to force to plugin to rereport latency to the "
    "host and to avoid any audio problems.<p>For example, some plugins having a look-ahead feature report the size "
    "of the look-ahead delay as latency, but this is unconvenient to be done everytime the look-ahead changes as it "
    "usually causes the playback to stop. So after you tweak the latency to a correct value, just click this button "
    "to make the track in time with other minimizing phasing artifacts caused by the look-ahead delay mixing with "
    "undelayed audio signal in your host.<p>Another example, if some malfunctioning plugin generates extremely high "
    "values for the input of this plugin, a potential filter in it may start generating very high values as well and "
    "as a result the playback will stop. You can just click this button to reset the plugin and the playback will "
    "start again.";

const char* const kBypassHelp =
    "<name>Bypass button</name> passes the input through unprocessed, delayed by the plugin's latency so that it "
    "stays in time. The host is told of every change, so it can record it.";

// Empty when there is no module instance; CreateToolbar then leaves the preset button's help as it
// is.
MString PresetsHelp() {
  MModule* module = GetModuleInstance();
  return module != nullptr ? module->LoadDocumentation(MString("FPresets")) : MString();
}

}  // namespace

// The base class gets a bool of its own that starts with the flag's present value. The flag is
// kept by reference and must outlive the button; here it is a member of the adapter.
MBypassCaptionButton::MBypassCaptionButton(const MContentRef& face, MRelaxedAtomic<bool>& flag)
    : MCaptionButton(MString("Bypass"), face, true, MValueLink<bool>::Holding(flag.Load())), flag_(flag) {}

// Both copies change together: the base class's bool and the flag that IsSwitchedOn and
// OnBypassButton read.
void MBypassCaptionButton::SetSwitchedOn(bool on) {
  MCaptionButton::SetSwitchedOn(on);
  flag_.Store(on);
}

MControl* MAdapterToolbarHalf::CreateTopPanel(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  return MActivePresetsPanel::Create(adapter);
}

MOpaquePointer MAdapterToolbarHalf::CreateToolbar(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  MAudioPlugin::MEditor* editor = GetPluginEditor(adapter);
  // No editor window means no caption to fill; Build in the contents half stops on the null
  // result.
  if (editor == nullptr) return nullptr;
  editor->SetCaption(TranslateText(adapter.pluginName), MCaptionType::Normal);

  // Owner and view are set before the preset buttons are made from the same object.
  adapter.pluginPresets.SetOwner(&adapter);
  adapter.pluginPresets.SetView(editor);
  // The documentation's text when there is one, else the preset bar's own.
  if (MCaptionButton* presets = adapter.pluginPresets.CreatePresetButtons(editor, true, false)) {
    // An empty text must not replace the help that the button already has.
    const MString documented = PresetsHelp();
    if (!documented.IsEmpty()) presets->help = documented;
  }

  MControl* body = CreateTopPanel(adapter);

  MContentRef bypassFace = MContentRef::FromText(TranslateText("Bypass"), kFaceTextFlags);
  auto* bypass = new MBypassCaptionButton(bypassFace, adapter.bypassed);
  // A plain pointer for the adapter; the editor owns the button from AddOwnedObject on.
  adapter.bypassButton = bypass;
  bypass->help = TranslateText(kBypassHelp);
  bypass->onClick.AddHandler(&adapter, &MAudioEffectPluginToAudioPluginAdapter::OnBypassButton);
  editor->AddOwnedObject(bypass);

  MContentRef panicFace = MContentRef::FromText(MString("!"), kFaceTextFlags);
  panicFace.GetWritableData().font = int32_t(MStdFont::Bold);
  auto* panic = new MCaptionButton(MString("Panic"), panicFace, false, MValueLink<bool>::Holding(false));
  adapter.panicButton = panic;
  panic->onClick.AddHandler(&adapter, &MAudioEffectPluginToAudioPluginAdapter::OnPanicButton);
  panic->help = TranslateText(kResetHelp);
  editor->AddOwnedObject(panic);
  // Made after the button's face is complete, because the flash copies that face, bold font
  // included, in its constructor.
  editor->AddOwnedObject(new MPanicFlash(*panic));

  // Without a top panel the editor window itself serves as the body, so the result is not null
  // once an editor exists.
  MControl* result = body != nullptr ? body : editor;
  adapter.toolbarBody = result;
  return result;
}

void MAdapterToolbarHalf::OnBypassButton(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  // With no host adapter nobody is told, but the bypass flag has already changed and stays so.
  if (adapter.hostAdapter != nullptr) adapter.hostAdapter->SendBypassAutomation(adapter.bypassed.Load());
}

void MAdapterToolbarHalf::OnPanicButton(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  // The plug-in's whole order (editor and processing locks between the
  // plug-in lock and the settings locks), so that the re-initialisation,
  // which takes the first three again, never takes a lock below one held.
  {
    // The guards are released in reverse order at the end of the block. The settings lock and the
    // one from GetSettingsLock() are separate locks with levels of their own.
    MOrderedLockGuard plugin(adapter.pluginLock, MLockLevel::Plugin);
    MOrderedLockGuard editor(adapter.editorLock, MLockLevel::Editor);
    MOrderedLockGuard processing(adapter.processingLock, MLockLevel::Processing);
    MOrderedLockGuard settings(adapter.settingsLock, MLockLevel::Settings);
    MOrderedLockGuard shape(adapter.GetSettingsLock(), MLockLevel::Shape);
    adapter.InitProcessing();
    // Set while the processing lock is still held, so that code taking this lock cannot see the
    // reset without the restart.
    adapter.restartInterpolation = true;
  }
  // The face lights under the window lock alone, none of the plug-in's held.
  if (MAudioPlugin::MEditor* window = GetPluginEditor(adapter))
    for (MObject* owned : window->ownedObjects)
      if (auto* flash = dynamic_cast<MPanicFlash*>(owned)) flash->Start();
}

// --- the panic flash -----------------------------------------------------------------------

namespace {

// A copy of its own: the button keeps its face to itself.
MContentRef CopyOf(const MContentRef& content) {
  // An empty content gives an empty copy; GetData is not called on it.
  MContentRef copy;
  if (!content.IsNull()) copy.GetWritableData().CopyConstruct(content.GetData());
  return copy;
}

}  // namespace

// Both copies are taken before the first flash changes the button's content, so face_ keeps the
// unlit look for OnTimer to restore.
MPanicFlash::MPanicFlash(MCaptionButton& button)
    : MControl(nullptr, MString("PanicFlash")),
      button_(button),
      face_(CopyOf(button.content)),
      litFace_(CopyOf(button.content)) {
  if (!litFace_.IsNull()) litFace_.GetWritableData().colorRole = uint32_t(MStdColor::Highlight);
}

void MPanicFlash::ShowFace(const MContentRef& face) {
  // The face is set in two places: the record, from which the button is described, and the real
  // button the style made from it. If that button does not exist yet, the casts below end in null
  // and only the record changes.
  button_.content = face;
  // The caption's button for the record, once the style made it.
  MTaggedValue* tag = button_.attachedData.Get(MTexturedStyle::kCaptionButtonKey);
  auto* special = tag != nullptr ? dynamic_cast<MTexturedStyle::SpecialCaptionButtonTag*>(tag->GetObject()) : nullptr;
  if (auto* shown = special != nullptr ? dynamic_cast<MButton*>(special->button) : nullptr) shown->SetContent(face);
}

void MPanicFlash::Start() {
  // Set before the timer starts, so that the first tick finds it and puts the face back.
  lit_ = true;
  ShowFace(litFace_);
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->SetTimer(*this, kFlashMs);
}

void MPanicFlash::OnTimer() {
  // An interval of 0 stops the timer, which makes the flash run once. This comes before the test
  // of lit_, so a late tick stops it too.
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->SetTimer(*this, 0);
  if (!lit_) return;
  lit_ = false;
  ShowFace(face_);
}

void InstallAdapterToolbar() {
  [[maybe_unused]] static const bool installed = [] {
    static MAdapterToolbarHalf half;
    MAdapterToolbar::Installed() = &half;
    return true;
  }();
}
