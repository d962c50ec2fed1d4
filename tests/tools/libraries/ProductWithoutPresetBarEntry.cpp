// The product as its library installs it, less the toolbar's caption
// buttons: an editor whose caption shows the plug-in's name but neither the
// preset bar nor the "Bypass" and "!" buttons, over the same body. The
// editor tests compare the product's editor with this one's picture.

#include "adapter/MAdapterToolbar.h"
#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "entry/ProductInstall.h"
#include "foundation/MTranslationTable.h"
#include "graphics/base/MStyle.h"
#include "plugin/editor/MAudioPluginEditor.h"

namespace {

// The caption with the plug-in's name, no buttons; the body goes into the
// editor window.
class CaptionOnlyToolbar final : public MAdapterToolbar {
 public:
  MOpaquePointer CreateToolbar(MAudioEffectPluginToAudioPluginAdapter& adapter) override {
    MAudioPlugin::MEditor* editor = GetPluginEditor(adapter);
    if (editor != nullptr) editor->SetCaption(TranslateText(adapter.pluginName), MCaptionType::Normal);
    return static_cast<MControl*>(editor);
  }
  void OnBypassButton(MAudioEffectPluginToAudioPluginAdapter&) override {}
  void OnPanicButton(MAudioEffectPluginToAudioPluginAdapter&) override {}
};

const bool gInstalled = [] {
  InstallProduct();
  static CaptionOnlyToolbar toolbar;
  MAdapterToolbar::Installed() = &toolbar;
  return true;
}();

}  // namespace
