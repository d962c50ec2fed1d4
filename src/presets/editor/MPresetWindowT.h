#pragma once
// The preset window of preset type T: the shared window (MPresetWindow)
// over a MPresetManagerT<T>, with what a row of the presets list shows.
//
// A row comes from the type's kind (MPresetKind<T>, next to T):
//
//   // Optional. The preview a row shows for a preset that has no name to
//   // show (colours, envelopes, style colours); false leaves it out.
//   static bool DrawPresetPreview(MPresetManagerT<T>& manager, const MXMLItem& preset, MContentRef& content,
//                                 MControl* window);
//   // Optional. True for a kind whose presets are pictures: until the kind
//   // has its DrawPresetPreview, every preset shows a placeholder.
//   static constexpr bool kPicturePresets = true;
//
// Without either, the row is the preset's name: the subject's
// MPresetBase::GetPresetName for subjects that name their presets, else
// GetPresetCaption ("Unnamed preset" for an empty "name", no row without
// one).
//
// Threads: GUI thread.

#include "presets/MPresetBase.h"
#include "presets/MPresetManagerT.h"
#include "presets/MPresetPacking.h"
#include "presets/editor/MPresetWindow.h"

#include <type_traits>

template <class T>
class MPresetWindowT : public MPresetWindow {
 public:
  using Manager = MPresetManagerT<T>;
  using Kind = typename Manager::Kind;

  // Reads the manager's presets file and selects the manager's current
  // preset; the caller shows the window (OpenPresetWindow).
  MPresetWindowT(Manager* manager_, MControl* parent)
      : MPresetWindow(manager_->GetId(), manager_->GetPresetsFilePath(), parent), manager(manager_) {
    SelectCurrentPreset(manager->GetCurrentPreset());
  }

  Manager* manager;  // not owned

 protected:
  bool FillPresetRow(const MXMLItem& preset, MContentRef& content) override {
    if constexpr (requires(MControl * window) { Kind::DrawPresetPreview(*manager, preset, content, window); }) {
      return Kind::DrawPresetPreview(*manager, preset, content, this);
    } else if constexpr (requires { Kind::kPicturePresets; }) {
      return FillPreviewPlaceholder(content);
    } else {
      if constexpr (std::is_base_of_v<MPresetBase, T>) {
        if (T* owner = manager->GetOwner()) return static_cast<MPresetBase*>(owner)->GetPresetName(preset, content);
      }
      return GetPresetCaption(preset, content);
    }
  }
};

// Opens a new preset window of the manager over the parent's window (null:
// none), hands it to the manager, which deletes the one it held before,
// and shows it modeless.
template <class T>
MPresetWindowT<T>* OpenPresetWindow(MPresetManagerT<T>& manager, MControl* parent) {
  auto* window = new MPresetWindowT<T>(&manager, parent);
  manager.SetPresetWindow(window);
  window->ShowModeless(MControl::KeepOwner());
  return window;
}
