#include "modulation/editor/MModulationPanelServicesHalf.h"

#include "controls/buttons/MButton.h"
#include "controls/core/MControl.h"
#include "dsp/midi/MMIDIResetProcessor.h"
#include "editors/settings/MMIDIResetProcessorEditor.h"
#include "foundation/threads/MLock.h"
#include "graphics/MTextLayout.h"
#include "modulation/MModulationPluginBase.h"
#include "windowing/layout/MLayoutGrid.h"

namespace {

constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

// Owned by its button: calls the base's function with its context.
class ClickRelay : public MEventTarget {
 public:
  ClickRelay(MModulationPanelServices::Click click, void* context) : click_(click), context_(context) {}
  void OnClick(MOnClickParams&) { click_(context_); }

 private:
  MModulationPanelServices::Click click_;
  void* context_;
};

class PanelServices final : public MModulationPanelServices {
 public:
  void AddButton(const MPluginEditorAreas& areas, int32_t group, const MString& text, const MString& identifier,
                 const MString& help, Click onClick, void* context) override {
    auto* parent =
        areas.controls != nullptr ? static_cast<MControl*>(areas.controls->GetParameterControl(group)) : nullptr;
    if (parent == nullptr || onClick == nullptr) return;
    auto* button = new MButton(parent, identifier, MContentRef::FromText(text, kTextFlags));
    button->SetHelp(help);
    auto* relay = new ClickRelay(onClick, context);
    button->AddOwnedObject(relay);
    {
      MLockGuard guard(GetGlobalLock());
      button->onClick.AddHandler(relay, &ClickRelay::OnClick);
    }
    // A group lays its controls out in pairs of cells: the button takes a
    // whole pair.
    MLayout* layout = parent->layouts.IsEmpty()
                          ? nullptr
                          : dynamic_cast<MLayout*>(parent->layouts.GetAt(parent->layouts.GetCount() - 1));
    if (layout == nullptr) return;
    layout->AppendControl(*button);
    if (auto* grid = dynamic_cast<MLayoutGrid*>(layout); grid != nullptr && grid->GetColumnCount() >= 2) {
      grid->SetSpan(*button, 2, false);
      grid->SkipCells(1);
    }
  }

  MObject* CreateShapeEditor(const MPluginEditorAreas&, const MString&, void*, int32_t, uint8_t, const MString&,
                             ShapeChanged, void*) override {
    return nullptr;
  }

  MObject* CreateMIDIResetEditor(MMIDIResetProcessor& processor, int32_t editorMode) override {
    return MMIDIResetProcessorEditor::Create(processor, nullptr, editorMode);
  }

  void ShowModeless(MObject* window, const MPluginEditorAreas& over) override {
    if (auto* control = dynamic_cast<MControl*>(window)) control->ShowModeless(over.own);
  }
};

}  // namespace

void InstallModulationPanelServices() {
  static PanelServices services;
  MModulationPanelServices::Installed() = &services;
}
