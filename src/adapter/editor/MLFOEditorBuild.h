#pragma once
// The small building steps the modulator editor's files share: texts and
// help through the translation table, layouts made under the window lock.
//
// Threads: GUI thread.

#include "controls/content/MControlContent.h"
#include "controls/core/MControl.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MTextLayout.h"
#include "windowing/layout/MLayout.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutOccupyBorder.h"
#include "windowing/layout/MLayoutSide.h"

#include <cstdint>

const char* ModulatorEditorHelp(const char* key);

namespace lfo_editor {

constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint8_t kSingleLineCentred = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr uint32_t kApch = (uint32_t('A') << 24) | (uint32_t('p') << 16) | (uint32_t('c') << 8) | uint32_t('h');
constexpr int32_t kGap = 12;

inline MString T(const char* text) { return TranslateText(MString(text)); }
inline MString Help(const char* key) { return TranslateText(MString(ModulatorEditorHelp(key))); }
inline MContentRef Text(const char* text) { return MContentRef::FromText(T(text), kSingleLineCentred); }
inline MContentRef Icon(MStdIcon icon) { return MContentRef::FromIcon(icon, 0); }
// A grid of `wide` columns for knobs and value buttons, two for sliders.
inline int32_t Columns(int32_t kind, int32_t wide) { return kind != 0 ? wide : 2; }

inline MLayout* LastLayout(MControl& owner) {
  const int32_t count = owner.layouts.GetCount();
  return count > 0 ? static_cast<MLayout*>(owner.layouts.GetAt(count - 1)) : nullptr;
}

// The control in a new top strip of the owner.
inline void Stack(MControl& owner, MControl& control) {
  MSynchronizationGuard guard(owner.GetWindowLock(), kExclusive);
  (new MLayoutTop(&owner))->AppendControl(control);
}

inline void Gap(MControl& owner) {
  MSynchronizationGuard guard(owner.GetWindowLock(), kExclusive);
  new MLayoutOccupyBorder(&owner, 0, kGap, 0, 0);
}

inline void NewGrid(MControl& owner, int32_t columns) {
  MSynchronizationGuard guard(owner.GetWindowLock(), kExclusive);
  new MLayoutGrid(&owner, columns, 0);
}

// Into the owner's last layout.
inline void Place(MControl& owner, MControl& control) {
  MSynchronizationGuard guard(owner.GetWindowLock(), kExclusive);
  if (MLayout* layout = LastLayout(owner)) layout->AppendControl(control);
}

inline void Labeled(MControl& owner, const char* caption, MControl& control, const MString& help) {
  control.SetHelp(help);
  AddLabeledControl(owner, MContentRef::FromText(T(caption), kSingleLineCentred), control);
}

}  // namespace lfo_editor
