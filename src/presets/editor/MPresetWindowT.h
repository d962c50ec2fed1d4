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
// Add and Replace fill an empty preset element through the kind's
//
//   // Optional. Writes the subject into the element, asking the name
//   // unless keepName (false: the user cancelled).
//   static bool Save(MPresetManagerT<T>& manager, MXMLItem& preset, uint32_t presetCount, MObject* window,
//                    bool keepName);
//
// and without it through MPresetBase::SavePreset for subjects that name
// their presets, else AskNewPresetName (for Add) and the kind's Resave; a
// kind with none of them stores nothing.
//
// Threads: GUI thread.

#include "foundation/MTranslationTable.h"
#include "presets/MPresetBase.h"
#include "presets/MPresetManagerT.h"
#include "presets/MPresetPacking.h"
#include "presets/MPresetUserInterface.h"
#include "presets/editor/MPresetWindow.h"
#include "streams/xml/MXMLItem.h"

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
  int32_t GetCurrentPresetIndex() const override { return manager->GetCurrentPreset(); }
  void SetCurrentPresetIndex(int32_t index) override { manager->SetCurrentPreset(index); }

  // The window stays open and the file is not written; the index is set
  // also when the subject reports that nothing was loaded.
  void OnLoadPreset() override {
    RunCommand([&] {
      MXMLItem* preset = GetSelectedPreset();
      if (preset == nullptr) return;
      manager->LoadPreset(*preset, this);
      manager->SetCurrentPreset(PositionOfPreset(preset));
    });
  }

  // Appended as the last preset of the selected folder; closes the window
  // with 2. A cancelled store leaves everything as it was.
  void OnAddPreset() override {
    RunCommand([&] {
      MPresetTree* folder = GetSelectedFolder();
      if (folder == nullptr) return;
      // Stored apart first: the file may change while the user types the
      // name, and a cancelled store leaves nothing behind.
      MXMLItem stored{MString("preset")};
      if (!Store(stored, false)) return;
      if (ReloadWhenChangedElsewhere()) return;
      folder = GetSelectedFolder();
      if (folder == nullptr) return;
      auto* preset = new MXMLItem(folder->element, "preset");
      for (int32_t i = 0; i < stored.GetAttributeCount(); ++i)
        preset->SetAttribute(stored.GetAttributeAt(i).name, stored.GetAttributeAt(i).value);
      preset->value = stored.value;
      preset->CopySubItemsFrom(stored, preset->GetParent(), preset->GetDepth());
      WritePresetFile();
      manager->SetCurrentPreset(PositionOfPreset(preset));
      CloseWithResult(2);
    });
  }

  // The preset keeps its other attributes ("name", "ExchangeIndex") and
  // its place; closes the window with 2.
  void OnReplacePreset() override {
    RunCommand([&] {
      MXMLItem* preset = GetSelectedPreset();
      if (preset == nullptr) return;
      if (!MPresetUserInterface::Get().AskQuestion(TranslateText("Are you sure you want to replace selected preset?"),
                                                   this))
        return;
      if (ReloadWhenChangedElsewhere()) return;
      // A packed preset's own attributes are inside its payload.
      if (HasPresetAttribute(*preset, "compressed")) {
        MXMLItem plain{MString()};
        UnpackPreset(*preset, plain);
        for (int32_t i = 0; i < plain.GetAttributeCount(); ++i) {
          const MAttribute& attribute = plain.GetAttributeAt(i);
          preset->SetAttribute(attribute.name, attribute.value);
        }
      }
      preset->DeleteSubItems();
      preset->value.Clear();
      preset->RemoveAttribute("compressed");
      Store(*preset, true);
      WritePresetFile();
      manager->SetCurrentPreset(PositionOfPreset(preset));
      CloseWithResult(2);
    });
  }

  bool Store(MXMLItem& preset, bool keepName) {
    const uint32_t count = uint32_t(list->GetCount());
    if constexpr (requires(MControl * window) { Kind::Save(*manager, preset, count, window, keepName); }) {
      return Kind::Save(*manager, preset, count, this, keepName);
    } else if constexpr (std::is_base_of_v<MPresetBase, T>) {
      T* owner = manager->GetOwner();
      return owner != nullptr && static_cast<MPresetBase*>(owner)->SavePreset(preset, count, this, keepName);
    } else if constexpr (requires(MControl * window) { Manager::KindResave(*manager, preset, count, window); }) {
      if (!AskNewPresetName(preset, count, this, keepName)) return false;
      return Manager::KindResave(*manager, preset, count, this);
    } else {
      // A kind that cannot store yet saves nothing, as if cancelled.
      return false;
    }
  }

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
