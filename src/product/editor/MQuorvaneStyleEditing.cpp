#include "product/editor/MQuorvaneStyleEditing.h"

#include "display/x11/x11_message_box.h"
#include "foundation/MException.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "product/MStyleConfiguration.h"
#include "streams/MEncoding.h"
#include "streams/MMemoryStream.h"
#include "streams/module/MModuleInstance.h"
#include "windowing/MWindows.h"
#include "windowing/styles/MTexturedStyle.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <string>

namespace {

std::atomic<MQuorvaneWarningBox> gWarningBox{nullptr};

// The element as one compact document, to tell two configurations apart.
std::string Text(const MXMLItem& item) {
  MMemoryStream stream;
  item.Save(stream, true, MString("utf-8"));
  const int64_t size = stream.GetSize();
  stream.Seek(0, MStream::kFromBeginning);
  return size > 0 ? std::string(reinterpret_cast<const char*>(stream.GetCurrentData()), std::size_t(size))
                  : std::string();
}

void ShowWarningBox(const MString& caption, const MString& text) {
  vellisant::platform::show_x11_warning_box(ToUTF8String(caption), ToUTF8String(text));
}

void PrintWarning(const MString& caption, const MString& text) {
  std::fprintf(stderr, "%s: %s\n", ToUTF8String(caption).c_str(), ToUTF8String(text).c_str());
}

class StyleServices final : public MQuorvaneStyleServices {
 public:
  bool HasWindowSystem() override { return MWindows::GetInstance() != nullptr; }
  bool FoundNoDisplay(MString& why) override { return MPluginEditorHalf::FoundNoDisplay(why); }

  void ApplyConfiguration(MXMLItem& configuration) override {
    MWindows* context = MWindows::GetInstance();
    auto* style = context != nullptr ? dynamic_cast<MTexturedStyle*>(context->GetStyle()) : nullptr;
    if (style == nullptr) return;
    // The fallback definition is loaded now: the configured name gets it
    // when no style of that name is installed (a user who copied the
    // library alone has none).
    CallGuarded("MQuorvaneAudioEffectPlugin::InitializeMWindows",
                [&] { style->InstallDefinitionAs(configuration.GetAttributeOrDefault(MString("Style"), MString())); });
    try {
      style->LoadConfiguration(configuration);
      style->LoadDefinition(context);
    } catch (const MException&) {
      // The fallback look, with the user's colours and factors.
      style->LoadDefaultDefinition();
      style->MBaseStyle::LoadConfiguration(configuration);
      style->LoadDefinition(context);
    }
  }

  void ShowResourcesMissing() override {
    static std::atomic<bool> shown{false};
    if (shown.exchange(true)) return;
    MModule* module = GetModuleInstance();
    const MString caption = module != nullptr ? module->GetName() : MString();
    const MString text(
        "Could not load required resources. The software hasn't been installed correctly. Please reinstall the "
        "software and contact our support if it won't help.");
    MQuorvaneWarningBox box = gWarningBox.load(std::memory_order_acquire);
    (box != nullptr ? box : &ShowWarningBox)(caption, text);
  }

  // No box without a display: one line on the error output.
  void ShowNoDisplay(const MString& why) override {
    static std::atomic<bool> shown{false};
    if (shown.exchange(true)) return;
    MModule* module = GetModuleInstance();
    const MString caption = module != nullptr ? module->GetName() : MString();
    const MString text = why + MString(" Without an X display there is no editor.");
    MQuorvaneWarningBox box = gWarningBox.load(std::memory_order_acquire);
    (box != nullptr ? box : &PrintWarning)(caption, text);
  }
};

}  // namespace

void InstallQuorvaneStyle() {
  static StyleServices services;
  MQuorvaneStyleServices::Installed() = &services;
}

void SetQuorvaneWarningBox(MQuorvaneWarningBox box) noexcept { gWarningBox.store(box, std::memory_order_release); }

void EditQuorvaneStyle(MQuorvaneAudioEffectPlugin& plugin) {
  CallGuarded("MSpecialEventTarget::OnEditStyle", [&] {
    MWindows* context = MWindows::GetInstance();
    MStyle* style = context != nullptr ? context->GetStyle() : nullptr;
    if (style == nullptr) return;
    MAudioPlugin::MEditor* editor = GetPluginEditor(plugin);
    MXMLItem opening{MString(kStyleConfigurationRoot)};
    style->StoreConfiguration(opening);
    // The style applies what the user chose itself; its answer is not needed.
    style->Configure(editor);

    MXMLItem configuration{MString(kStyleConfigurationRoot)};
    style->StoreConfiguration(configuration);
    // A cancelled window (or one closed without a change) writes nothing.
    if (Text(configuration) == Text(opening)) return;
    MModule* module = GetModuleInstance();
    if (module == nullptr) return;
    SaveStyleConfiguration(StyleConfigurationPath(*module), configuration);

    if (editor == nullptr) return;
    // A maximised editor reports the size it is restored to.
    MVector2DT<int32_t> size = editor->size;
    if (editor->flags.collapsed) {
      if (editor->collapsedSize.x != 0) size.x = editor->collapsedSize.x;
      if (editor->collapsedSize.y != 0) size.y = editor->collapsedSize.y;
    }
    plugin.ChangeEditorSize(size);
  });
}
