#pragma once
// The signal type menu of the signal generator editor: a right click on
// the editor's viewer opens a two-column menu of the sixteen built-in
// shapes, each with a small picture of its waveform, then "Presets" (the
// generator's preset window) and "Randomize" (settings mixed from presets).
// The menu only carries values; the editor's handler of its closed
// notification acts on them through Choose.
//
// The editor keeps one of these: the menu it showed last (replaced by the
// next one) and the pictures, drawn for the first menu and reused by every
// later one.
//
// Threads: GUI thread.

#include "foundation/MTaggedValue.h"
#include "foundation/threads/MEvent.h"
#include "lists/MMenu.h"

#include <cstdint>

class MBitmap;
class MControl;
class MControlBase;
class MControlValue;
class MSignalGenerator;

class MSignalTypeMenu {
 public:
  static constexpr int32_t kTypeCount = 16;
  static constexpr int32_t kPreviewWidth = 54;
  static constexpr int32_t kPreviewHeight = 25;
  static constexpr int32_t kPresetsValue = 100;
  static constexpr int32_t kRandomizeValue = 101;
  static constexpr int32_t kCommandIcon = 38;  // "process"

  MSignalTypeMenu();
  // Deletes the menu and the pictures.
  ~MSignalTypeMenu();
  MSignalTypeMenu(const MSignalTypeMenu&) = delete;
  MSignalTypeMenu& operator=(const MSignalTypeMenu&) = delete;

  // A new menu "SignalTypeMenu" in place of the one held (deleted): two
  // columns, the sixteen shapes (values 0 to 15), two separators,
  // "Presets" and "Randomize". Pictures missing from the cache are drawn
  // first.
  MMenu* Build();

  // Build, the menu's closed notification connected to the handler, and
  // the menu shown modeless for the editor.
  template <class Target>
  MMenu* Show(MControl& editor, Target* target, void (Target::*onClosed)(MOnNotifyParams&)) {
    MMenu* menu = Build();
    menu->closed.AddHandler(target, onClosed);
    menu->ShowModeless(&editor);
    return menu;
  }

  MMenu* GetMenu() const noexcept { return menu_.Get(); }
  // A cached picture; null before the first menu.
  MBitmap* GetPreview(int32_t type) const noexcept;
  // The value of the entry the current menu closed with; -1 for none.
  int64_t GetChosenValue() const noexcept;

  // The picture of one period of 8192 samples: on a transparent 54 x 25
  // bitmap, a column from the centre row to each point of the curve in the
  // inverted shape colour of the control's style (null: the default style),
  // and the curve through the points in the shape colour; 1 is the top
  // row, -1 the bottom row.
  static MBitmap* DrawPreview(const float* table, MControlBase* control);

  // What the editor does with a menu value: a negative one (dismissed)
  // nothing; below 100 the main shape: the linked value written when it
  // differs and its control refreshed, the generator recalculated, the
  // editor repainted and its change posted; 100 the generator's preset
  // window; 101 random settings mixed from its presets; others nothing.
  static void Choose(int64_t value, MControl& editor, MSignalGenerator& generator, double* linkedShape,
                     MControlValue* shapeControl);

 private:
  MOwnedPointerT<MMenu> menu_;
  MOwnedPointerT<MBitmap> previews_[kTypeCount];
};
