/*
 * Opens the style's configuration window, stores the outcome and reports the editor's size to the
 * plug-in, in that order and under one guard. The configuration is read from the style only after
 * Configure returns, so it holds the user's changes. A missing style or module ends the run early,
 * and without a module neither the file nor the size report follows.
 */
#include "host/shell/editor/MQuorvaneStyleEditing.h"

#include "foundation/MException.h"
#include "host/shell/MQuorvaneAudioEffectPlugin.h"
#include "host/shell/MStyleConfiguration.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "streams/module/MModuleInstance.h"
#include "windowing/MWindows.h"

void EditQuorvaneStyle(MQuorvaneAudioEffectPlugin& plugin) {
  CallGuarded("MSpecialEventTarget::OnEditStyle", [&] {
    MWindows* context = MWindows::GetInstance();
    MStyle* style = context != nullptr ? context->GetStyle() : nullptr;
    if (style == nullptr) return;
    MAudioPlugin::MEditor* editor = GetPluginEditor(plugin);
    // The style applies what the user chose itself; its answer is not needed.
    style->Configure(editor);

    MXMLItem configuration{MString(kStyleConfigurationRoot)};
    style->StoreConfiguration(configuration);
    MModule* module = GetModuleInstance();
    if (module == nullptr) return;
    SaveStyleConfiguration(StyleConfigurationPath(*module), configuration);

    if (editor == nullptr) return;
    // A maximised editor reports the size it is restored to.
    MVector2DT<int32_t> size = editor->size;
    // Each side is replaced on its own: a collapsed size of 0 by 30 keeps the full width and
    // reports a height of 30.
    if (editor->flags.collapsed) {
      if (editor->collapsedSize.x != 0) size.x = editor->collapsedSize.x;
      if (editor->collapsedSize.y != 0) size.y = editor->collapsedSize.y;
    }
    plugin.ChangeEditorSize(size);
  });
}
