#pragma once
// The preset bar, the preset menu and the Random button of preset type T:
// the bodies behind MPresetManagerT<T>'s bar operations, installed for a
// type with InstallPresetBar<T>() by the editor half that shows the type.
//
// A menu row comes from the same kind hooks as a preset window's row
// (MPresetWindowT.h), except that a preset without a name still gets a
// (blank) row: the menu lists every top-level preset.
//
// Threads: GUI thread.

#include "controls/buttons/MCaptionButton.h"
#include "controls/core/MControl.h"
#include "lists/MMenu.h"
#include "lists/MMenuItem.h"
#include "presets/MPresetBarServices.h"
#include "presets/MPresetManagerT.h"
#include "presets/MPresetPacking.h"
#include "presets/MPresetStore.h"
#include "presets/editor/MPresetBar.h"
#include "presets/editor/MPresetWindowT.h"
#include "streams/xml/MXMLItem.h"

#include <vector>

template <class T>
class MPresetBarT {
 public:
  using Manager = MPresetManagerT<T>;
  using Kind = typename Manager::Kind;
  using ClickParams = MOnItemParams<MCaptionButton*>;

  // The manager hands on the host it was given as the control it is; the
  // buttons go back as caption buttons, which the manager asks for.
  static MOpaquePointer CreatePresetButtons(Manager& manager, MObject& requester, bool withCaptionAndArrows,
                                            bool openMenu) {
    MControl* control = dynamic_cast<MControl*>(&requester);
    if (control == nullptr) return nullptr;
    MControl& host = *control;
    MCaptionButton* presets = preset_bar::AddCaptionButton(
        host, "presetbutton", preset_bar::PresetsButtonContent(withCaptionAndArrows), preset_bar::PresetsButtonHelp());
    presets->onClick.AddHandler(&manager, openMenu ? &Manager::OnPresetMenuButton : &Manager::OnPresetsButton);
    MCaptionButton* last = presets;
    if (withCaptionAndArrows) {
      MCaptionButton* previous = preset_bar::AddCaptionButton(
          host, "presetprevious", MContentRef::FromIcon(MStdIcon::Left, 0), preset_bar::PreviousButtonHelp());
      previous->onClick.AddHandler(&manager, &Manager::OnPreviousButton);
      last = preset_bar::AddCaptionButton(host, "presetnext", MContentRef::FromIcon(MStdIcon::Right, 0),
                                          preset_bar::NextButtonHelp());
      last->onClick.AddHandler(&manager, &Manager::OnNextButton);
    }
    last->flags |= MCaptionButton::kGapBefore;
    return presets;
  }

  static MOpaquePointer CreateRandomButton(Manager& manager, MObject& requester) {
    MControl* host = dynamic_cast<MControl*>(&requester);
    if (host == nullptr) return nullptr;
    MCaptionButton* random = preset_bar::AddCaptionButton(*host, "Random", preset_bar::RandomButtonContent(),
                                                          preset_bar::RandomButtonHelp());
    random->onClick.AddHandler(&manager, &Manager::OnRandomButton);
    random->flags |= MCaptionButton::kGapBefore;
    return random;
  }

  // The modifiers are read now: the click may have come without them.
  static void OnPresetsButton(Manager& manager, ClickParams& params) {
    MControl* host = preset_bar::HostOf(params);
    if (preset_bar::IsCtrlHeld()) {
      manager.LoadRandomPreset(host);
      return;
    }
    ShowPresetWindow(manager, host);
  }

  static void OnPresetMenuButton(Manager& manager, ClickParams& params) {
    MControl* host = preset_bar::HostOf(params);
    if (ShowPresetMenu(manager, host, preset_bar::MenuEditDescription(), preset_bar::MenuCloseDescription()))
      ShowPresetWindow(manager, host);
  }

  static void OnStepButton(Manager& manager, ClickParams& params, int32_t step) {
    manager.StepPreset(step, preset_bar::HostOf(params));
  }

  static void ShowPresetWindow(Manager& manager, MObject* control) {
    OpenPresetWindow(manager, dynamic_cast<MControl*>(control));
  }

  static bool ShowPresetMenu(Manager& manager, MObject* requester, const MString& firstDescription,
                             const MString& secondDescription) {
    MControl* anchor = dynamic_cast<MControl*>(requester);
    MXMLItem root(manager.GetRootName());
    if (MPresetStore::Read(manager.GetPresetsFilePath(), root) != MPresetStore::ReadResult::kLoaded) return true;
    MMenu menu(nullptr, MString());
    std::vector<MXMLItem*> rows;
    for (int32_t i = 0; i < root.GetSubItemCount() && int32_t(rows.size()) < preset_bar::kMaximalRows; ++i) {
      MXMLItem* child = root.GetSubItemAt(i);
      if (!IsNamed(*child, "preset")) continue;
      // A preset without a name keeps the empty content: a blank row.
      MContentRef content;
      content.GetWritableData();
      FillRow(manager, *child, content, anchor);
      menu.AddItem(new MMenuItem(content, uint64_t(rows.size())));
      rows.push_back(child);
    }
    preset_bar::AddMenuCommands(menu, firstDescription, secondDescription);
    const int64_t chosen = preset_bar::ShowMenu(menu, anchor);
    if (chosen >= 0 && chosen < int64_t(rows.size())) {
      manager.LoadPreset(*rows[size_t(chosen)], anchor);
      return false;
    }
    if (chosen == preset_bar::kEdit) return true;
    if (chosen == preset_bar::kAdd) preset_bar::ReportKeptFile(manager.SaveNewPreset().keptUnreadableFile, anchor);
    return false;
  }

  static constexpr MPresetBarServices<T> kServices{
      &CreatePresetButtons, &CreateRandomButton, &OnPresetsButton, &OnPresetMenuButton,
      &OnStepButton,        &ShowPresetWindow,   &ShowPresetMenu,
  };

 private:
  static void FillRow(Manager& manager, const MXMLItem& preset, MContentRef& content, MControl* anchor) {
    if constexpr (requires(MControl * window) { Kind::DrawPresetPreview(manager, preset, content, window); }) {
      Kind::DrawPresetPreview(manager, preset, content, anchor);
    } else if constexpr (requires { Kind::kPicturePresets; }) {
      MPresetWindow::FillPreviewPlaceholder(content);
    } else {
      if constexpr (std::is_base_of_v<MPresetBase, T>) {
        if (T* owner = manager.GetOwner()) {
          static_cast<MPresetBase*>(owner)->GetPresetName(preset, content);
          return;
        }
      }
      GetPresetCaption(preset, content);
    }
  }
};

// Installs the bar of type T for every manager of that type; later calls
// change nothing.
template <class T>
void InstallPresetBar() {
  MPresetBarServices<T>::Installed().store(&MPresetBarT<T>::kServices, std::memory_order_release);
}
