/*
 * Builds the buttons, shape editor and MIDI reset window for code that knows just the
 * MModulationPanelServices interface. Callers hand over plain function pointers with a context,
 * and small relay objects turn the controls' events into those calls. Each relay is owned by its
 * control and is hooked up under the global lock. The context is kept as a raw pointer, so it must
 * stay valid as long as the control can raise events.
 */
#include "modulation/editor/MModulationPanelServicesHalf.h"

#include "controls/buttons/MButton.h"
#include "controls/core/MControl.h"
#include "dsp/midi/MMIDIResetProcessor.h"
#include "editors/settings/MMIDIResetProcessorEditor.h"
#include "editors/signal/MSignalGeneratorEditor.h"
#include "editors/signal/MSignalGeneratorReference.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MTextLayout.h"
#include "modulation/MModulationPluginBase.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>

namespace {

constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

// Owned by its button: calls the base's function with its context.
class ClickRelay : public MEventTarget {
 public:
  // The pointer is called unchecked later, so AddButton turns a null function away before a relay
  // is made.
  ClickRelay(MModulationPanelServices::Click click, void* context) : click_(click), context_(context) {}
  void OnClick(MOnClickParams&) { click_(context_); }

 private:
  MModulationPanelServices::Click click_;
  void* context_;
};

// Owned by the shape editor: tells the base of every edit the editor
// announces.
class ShapeRelay : public MEventTarget {
 public:
  ShapeRelay(MModulationPanelServices::ShapeChanged changed, void* context) : changed_(changed), context_(context) {}
  // The event's own parameters are dropped and the callback's three numbers are zeros, so a
  // receiver has to look at the shape itself to learn what changed.
  void OnChanged(MOnNotifyParams&) { changed_(context_, 0.0, 0.0, 0.0); }

 private:
  MModulationPanelServices::ShapeChanged changed_;
  void* context_;
};

// Keeps no state between calls, so one instance can serve the whole process.
class PanelServices final : public MModulationPanelServices {
 public:
  void AddButton(const MPluginEditorAreas& areas, int32_t group, const MString& text, const MString& identifier,
                 const MString& help, Click onClick, void* context) override {
    // Missing controls or a group without a control give a null parent, and the call then ends
    // before anything is allocated.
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
    // With no usable layout the button stays on its parent with its handler, but is not placed.
    if (layout == nullptr) return;
    layout->AppendControl(*button);
    // A grid with one column, or another kind of layout, takes the button as a single item.
    if (auto* grid = dynamic_cast<MLayoutGrid*>(layout); grid != nullptr && grid->GetColumnCount() >= 2) {
      grid->SetSpan(*button, 2, false);
      grid->SkipCells(1);
    }
  }

  MObject* CreateShapeEditor(const MPluginEditorAreas& areas, const MString& identifier, void* shape,
                             int32_t editorMode, uint8_t option, const MString& help, ShapeChanged onChanged,
                             void* context) override {
    MControl* area = areas.own;
    if (area == nullptr || shape == nullptr) return nullptr;
    // The shape comes untyped and is cast unchecked: the caller must pass the address of the
    // MSignalGenerator itself, not of another base of the same object.
    const MSignalGeneratorReference reference(*static_cast<MSignalGenerator*>(shape));
    auto* editor =
        new MSignalGeneratorEditor(area, identifier, reference, uint32_t(std::clamp(editorMode, 0, 2)), option);
    editor->SetHelp(help);
    if (onChanged != nullptr) {
      auto* relay = new ShapeRelay(onChanged, context);
      editor->AddOwnedObject(relay);
      // This guard ends with the block, so the global lock is released before the window lock
      // below is taken.
      MLockGuard guard(GetGlobalLock());
      editor->changed.AddHandler(relay, &ShapeRelay::OnChanged);
    }
    // Below the parameters' rows it takes the room they leave, so a taller
    // editor shows a taller shape.
    MSynchronizationGuard guard(area->GetWindowLock(), MERWLock::kExclusive);
    if (area->clientControl == nullptr)
      area->SetClientControl(editor);
    else
      (new MLayoutTop(area))->AppendControl(*editor);
    return editor;
  }

  MObject* CreateMIDIResetEditor(MMIDIResetProcessor& processor, int32_t editorMode) override {
    return MMIDIResetProcessorEditor::Create(processor, nullptr, editorMode);
  }

  void ShowModeless(MObject* window, const MPluginEditorAreas& over) override {
    // A null window, or one that is not an MControl, is ignored.
    if (auto* control = dynamic_cast<MControl*>(window)) control->ShowModeless(over.own);
  }
};

}  // namespace

void InstallModulationPanelServices() {
  // Built on the first call and alive until the process ends, so the stored pointer stays valid.
  static PanelServices services;
  MModulationPanelServices::Installed() = &services;
}
