/*
 * Carries out the adapter's requests to its editor windows, mostly by passing them on to the
 * button rows and windows that own the work. The window pointers live in the adapter, so the
 * object here has no state and one static instance serves every adapter. Opening the controller
 * window and the gain measurement are handled here in full, and in both an MException ends as a
 * message to the user. The gain measurement has two paths, chosen by the keys held down at the
 * call.
 */
#include "adapter/editor/MAdapterEditorServicesHalf.h"

#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/editor/MControllerEditor.h"
#include "adapter/editor/MLFOEditor.h"
#include "adapter/editor/MModulatorButtons.h"
#include "adapter/editor/MMultiParameterButtons.h"
#include "adapter/editor/MMultiParameterEditor.h"
#include "adapter/editor/MOutputGainProgressWindow.h"
#include "adapter/editor/MParameterSelector.h"
#include "adapter/editor/MPluginParametersExt.h"
#include "controls/core/MControlWindowBridge.h"
#include "dialogs/MMessageDialogWindow.h"
#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MGuiThread.h"
#include "graphics/MTextLayout.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "presets/editor/MPresetBarT.h"
#include "windowing/MWindows.h"

// Single line, centred vertically.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

namespace {

using ControllerEditor = MControllerEditor;

// Gives null when the adapter holds no controller window, and callers then have nothing to
// refresh.
ControllerEditor* OpenWindowOf(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  return dynamic_cast<ControllerEditor*>(adapter.controllerEditor);
}

}  // namespace

void MAdapterEditorServicesHalf::RefreshModulatorEditors(MAudioEffectPluginToAudioPluginAdapter& adapter,
                                                         bool syncPanels) {
  // Host automation may come from the host's threads: the controls are
  // touched only on the GUI thread, by one refresh posted there.
  if (!IsGuiThreadOrNone()) {
    adapter.PostModulatorEditorRefresh(syncPanels);
    return;
  }
  RefreshOpenModulatorEditors(adapter, syncPanels);
}

void MAdapterEditorServicesHalf::OpenModulatorEditor(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index) {
  OpenModulatorEditorWindow(adapter, index);
}

void MAdapterEditorServicesHalf::RefreshMultiParameterEditors(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  RefreshOpenMultiParameterEditors(adapter);
}

void MAdapterEditorServicesHalf::ReloadDriverEditors(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  ReloadOpenModulatorEditors(adapter);
  ReloadOpenMultiParameterEditors(adapter);
}

void MAdapterEditorServicesHalf::RefreshControllerEditor(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  if (ControllerEditor* window = OpenWindowOf(adapter)) window->RefreshFromAutomation();
}

void MAdapterEditorServicesHalf::RepaintModulatorButtons(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  RepaintModulatorButtonRow(adapter);
}
void MAdapterEditorServicesHalf::UpdateModulatorNames(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  UpdateModulatorButtonNames(adapter);
}
void MAdapterEditorServicesHalf::UpdateMultiParameterNames(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  MMultiParameterButtons::UpdateNames(adapter);
}
void MAdapterEditorServicesHalf::UpdateMultiParameterControl(MAudioEffectPluginToAudioPluginAdapter& adapter,
                                                             int32_t index) {
  // An update can arrive before the row's controls exist; it is dropped until the row is marked as
  // built.
  if (adapter.multiParameterRow.built) MMultiParameterButtons::UpdateControls(adapter, index);
}
void MAdapterEditorServicesHalf::UpdateMultiParameterControls(MAudioEffectPluginToAudioPluginAdapter& adapter,
                                                              int32_t index) {
  MMultiParameterButtons::UpdateControls(adapter, index);
}
void MAdapterEditorServicesHalf::CreateMultiParameterButtons(MAudioEffectPluginToAudioPluginAdapter& adapter,
                                                             MOpaquePointer parent) {
  if (MControl* control = parent.Get<MControl>()) MMultiParameterButtons::Create(adapter, *control);
}
void MAdapterEditorServicesHalf::OnMultiParameterControlChanged(MAudioEffectPluginToAudioPluginAdapter& adapter,
                                                                MObject* source) {
  MMultiParameterButtons::OnControlChanged(adapter, source);
}
void MAdapterEditorServicesHalf::OnMultiParameterSwitch(MAudioEffectPluginToAudioPluginAdapter& adapter,
                                                        MOpaquePointer source) {
  MMultiParameterButtons::OnSwitch(adapter, source.Get<MControl>());
}
void MAdapterEditorServicesHalf::OnMultiParameterLearnButton(MAudioEffectPluginToAudioPluginAdapter& adapter,
                                                             MOpaquePointer source) {
  MMultiParameterButtons::OnLearnButton(adapter, source.Get<MControl>());
}
// The index travels in the button's attached data under key 0: a numeric tag holding 3 gives index
// 3 and true. With no button, no tag or a tag of another kind the result is false and index keeps
// its former value.
bool MAdapterEditorServicesHalf::GetMultiParameterButtonIndex(MOpaquePointer source, int32_t& index) {
  MControl* button = source.Get<MControl>();
  MTaggedValue* tag = button != nullptr ? button->attachedData.Get(0) : nullptr;
  if (tag == nullptr || tag->GetKind() != MTaggedValue::KindValue) return false;
  index = int32_t(tag->GetValue());
  return true;
}

void MAdapterEditorServicesHalf::OpenMultiParameterEditor(MAudioEffectPluginToAudioPluginAdapter& adapter,
                                                          int32_t index) {
  OpenMultiParameterEditorWindow(adapter, index);
}

// Every path returns true, also after an error or a cancel, so the result does not tell whether a
// gain was changed.
bool MAdapterEditorServicesHalf::ProcessPresetsWithAGC(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  MControl* editor = GetPluginEditor(adapter);
  // A key counts only if it is down in three successive reads, since their flags are ANDed. Reads
  // of 112, 112 and 48 leave 48, which lacks bit 64, and the ordinary measurement runs.
  uint8_t keys = 0xFF;
  for (int32_t i = 0; i < 3; ++i) {
    uint8_t read = 0;
    keys = uint8_t(keys & GetMouseKeyFlags(read));
  }
  constexpr uint8_t kAltCtrlShift = 16 | 32 | 64;
  if ((keys & kAltCtrlShift) != kAltCtrlShift) {
    MOutputGainProgressWindow progress(editor, &adapter);
    MAudioPlugin::OutputGainProgress* previous = adapter.outputGainProgress;
    // The pointer refers to a local window, so both the catch and the normal path put the former
    // value back before that window is destroyed.
    adapter.outputGainProgress = &progress;
    try {
      adapter.ComputeOptimalOutputGain();
    } catch (const MException& e) {
      adapter.outputGainProgress = previous;
      // A cancel is the user's own choice; anything else is shown.
      if (!progress.IsCancelled())
        MMessageDialogWindow::ShowError(MContentRef::FromText(e.GetMessage(), kTextFlags), editor);
      return true;
    }
    adapter.outputGainProgress = previous;
    if (progress.NothingMeasured())
      MMessageDialogWindow::ShowInformation(
          MContentRef::FromText(TranslateText(MString("No audio was processed; the output gain was not changed.")),
                                kTextFlags),
          editor);
    return true;
  }

  // Each preset plays for 5 s before its gain is read: over a window of
  // 3 s the reading averages most of that preset and none of the one before.
  // The window found comes back once the batch ends, however it ends, so
  // that later measurements use it again.
  struct WindowBack {
    MAutoGainControl& analyser;
    // Copied when windowBack is made, before the 3 s setting below, so it holds the window length
    // to return to.
    const double seconds;
    ~WindowBack() { analyser.SetWindowSeconds(seconds); }
  } windowBack{adapter.GetOutputGainAnalyser(), adapter.GetOutputGainAnalyser().GetWindowSeconds()};
  adapter.GetOutputGainAnalyser().SetWindowSeconds(3.0);
  adapter.outputGainAnalysis = true;
  adapter.InitProcessing();
  const int32_t count = adapter.pluginPresets.GetPresetCount();
  MOutputGainProgressWindow progress(editor, &adapter);
  // The bar's end is the last preset index: 8 presets give 7, which SetProgress reaches after the
  // last one. An empty list gives 0 instead of -1.
  progress.ShowTitled(TranslateText(MString("Processing presets")), TranslateText(MString("Processing presets")),
                      count > 0 ? count - 1 : 0);
  try {
    // A cancel during preset i does not drop that preset: it is still corrected if blocks were
    // measured, and saved, before this condition ends the loop.
    for (int32_t i = 0; i < count && !progress.IsCancelled(); ++i) {
      // A failed load or save throws out of the loop and ends the whole batch; presets saved
      // before it keep their new gain.
      if (!adapter.pluginPresets.LoadPresetByIndex(editor, i)) throw MException(MString("Could not load the preset."));
      // The counter is compared for inequality only, so a wrap from 4294967295 to a small number
      // still counts as progress.
      const uint32_t before = adapter.GetOutputGainAnalyser().MeasuredBlocks();
      // 50 waits of 100 ms make the 5 s of playing time.
      for (int32_t step = 0; step < 50; ++step) progress.Wait(100);
      // With no new block the last gain would belong to an earlier preset, so the correction is
      // skipped and the preset is saved as loaded.
      if (adapter.GetOutputGainAnalyser().MeasuredBlocks() != before)
        adapter.ApplyOutputGainCorrection(adapter.GetOutputGainAnalyser().LastGain());
      if (!adapter.pluginPresets.ResaveCurrentPreset(editor)) throw MException(MString("Could not save the preset."));
      // The bar moves on; a cancel meanwhile is read before the next preset.
      if (!progress.IsCancelled()) progress.SetProgress(i);
    }
  } catch (const MException& e) {
    // Closed before the message box opens, so the error does not appear beside a running progress
    // bar.
    progress.Close();
    MMessageDialogWindow::ShowError(MContentRef::FromText(e.GetMessage(), kTextFlags), editor);
    return true;
  }
  progress.Close();
  return true;
}

void MAdapterEditorServicesHalf::ShowError(MAudioEffectPluginToAudioPluginAdapter& adapter, const MString& message) {
  MMessageDialogWindow::ShowError(MContentRef::FromText(message, kTextFlags), GetPluginEditor(adapter));
}

// A panel of another type gives null, as does one whose effect field is null.
MAudioEffectPlugin* MAdapterEditorServicesHalf::GetShownPlugin(MObject& panel) {
  auto* shown = dynamic_cast<MPluginParametersExt*>(&panel);
  return shown != nullptr ? shown->effect : nullptr;
}

int32_t MAdapterEditorServicesHalf::SelectParameter(MAudioEffectPluginToAudioPluginAdapter& adapter, MObject* parent,
                                                    int32_t current) {
  auto* control = dynamic_cast<MControl*>(parent);
  // The cast yields null both for no parent and for a parent of the wrong type. Only the second is
  // refused; a null parent goes on to the selector.
  if (parent != nullptr && control == nullptr) return -1;
  // The leading :: picks the free function. Without it the member of the same name would match
  // these arguments and call itself without end.
  return ::SelectParameter(adapter, control, current);
}

void MAdapterEditorServicesHalf::OpenControllerEditor(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index,
                                                      bool learn) {
  try {
    // The former window goes first. If the constructor below then throws, neither the holder nor
    // controllerEditor has received the new window.
    adapter.ReleaseControllerEditor();
    auto* window = new ControllerEditor(adapter, index, learn);
    adapter.controllerEditorHolder.Set(window, true);
    // The holder and this plain pointer refer to the same window and have to change together;
    // OpenWindowOf reads the plain one.
    adapter.controllerEditor = window;
    // Attached before the window is shown, so that its closing cannot come before the adapter
    // listens.
    window->closed.AddHandler(&adapter, &MAudioEffectPluginToAudioPluginAdapter::OnMIDISettingsClosed);
    window->ShowModeless(nullptr);
  } catch (const MException& e) {
    adapter.ShowError(e.GetMessage());
  }
}

void InstallAdapterEditorServices() {
  [[maybe_unused]] static const bool installed = [] {
    static MAdapterEditorServicesHalf services;
    // The controller window makes its preset buttons in its constructor, so the bar for its type
    // is installed before the services that open the window are published.
    InstallPresetBar<ControllerEditor>();
    InstallPresetBar<MAdapterLFO>();
    MAdapterEditorServices::Installed() = &services;
    return true;
  }();
}
