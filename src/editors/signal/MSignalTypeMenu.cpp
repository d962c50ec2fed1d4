/*
 * Builds a two-column menu of the generator's built-in shapes, each beside a small picture of its
 * table, followed by the two preset commands. An item's value is its shape index or a command
 * value; GetChosenValue reads it back from the latest menu and Choose acts on it. The pictures
 * belong to this object, not to the menu, so it must outlive the items that show them.
 */
#include "editors/signal/MSignalTypeMenu.h"

#include "controls/core/MControl.h"
#include "controls/values/MControlValue.h"
#include "editors/misc/MColorPresets.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "graphics/base/MStyle.h"
#include "lists/MMenuItem.h"
#include "shapes/generator/MSignalGenerator.h"
#include "values/MContentRef.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kCentreRow = 12;
// With the centre on row 12, a sample of 1 lands on row 0 and a sample of -1 on row 24.
constexpr float kRowsPerUnit = 12.0f;

MString T(const char* text) { return TranslateText(MString(text)); }

// The name beside its picture, which the content shows but does not own.
MContentRef NameWithPicture(const char* name, MBitmap* picture) {
  MContentRef content;
  MContentData& data = content.GetWritableData();
  data.SetText(MString(name));
  data.SetBitmap(picture);
  data.iconPosition = MContentData::kLeftOfText;
  return content;
}

}  // namespace

MSignalTypeMenu::MSignalTypeMenu() : menu_(nullptr, true) {
  for (MOwnedPointerT<MBitmap>& preview : previews_) preview.Set(nullptr, true);
}

MSignalTypeMenu::~MSignalTypeMenu() = default;

MBitmap* MSignalTypeMenu::GetPreview(int32_t type) const noexcept {
  return type >= 0 && type < kTypeCount ? previews_[type].Get() : nullptr;
}

// Without a menu or a choice the result is -1, which Choose ignores.
int64_t MSignalTypeMenu::GetChosenValue() const noexcept {
  MMenu* menu = menu_.Get();
  return menu != nullptr && menu->chosenValue != MMenu::kNoValue ? int64_t(menu->chosenValue) : -1;
}

MMenu* MSignalTypeMenu::Build() {
  auto* menu = new MMenu(nullptr, MString("SignalTypeMenu"));
  menu_.Set(menu, true);
  {
    // The column count changes under the menu's exclusive window lock, and a refresh is needed
    // only if the root has already been laid out.
    MSynchronizationGuard guard(menu->GetWindowLock(), MERWLock::kExclusive);
    if (menu->columnCount != 2) {
      menu->columnCount = 2;
      if (menu->root->flags.laidOut) menu->Refresh();
    }
  }
  MSignalGenerator::InitializeTables();
  for (int32_t t = 0; t < kTypeCount; ++t) {
    // Each picture is drawn once and reused by later builds, so it keeps the shape colour of the
    // first menu.
    if (previews_[t].Get() == nullptr) previews_[t].Set(DrawPreview(MSignalGenerator::GetBuiltInShape(t), menu), true);
    menu->AddItem(
        new MMenuItem(NameWithPicture(MSignalGenerator::GetBuiltInShapeName(t), previews_[t].Get()), uint64_t(t)));
  }
  menu->AddSeparator();
  menu->AddSeparator();
  menu->AddItem(new MMenuItem(T("Presets"), T("Shows preset manager window."), kCommandIcon, uint64_t(kPresetsValue)));
  menu->AddItem(new MMenuItem(T("Randomize"), T("Generates random settings using presets."), kCommandIcon,
                              uint64_t(kRandomizeValue)));
  return menu;
}

MBitmap* MSignalTypeMenu::DrawPreview(const float* table, MControlBase* control) {
  MBitmap* bitmap = MColorPresets::CreateBitmap(kPreviewWidth, kPreviewHeight);
  MDrawerUsingStyle<MDrawerToMBitmap> drawer(control, bitmap);
  const MColor shape = drawer.GetColor(MStdColor::Shape);
  MColor clear = shape;
  clear.alpha = 0;
  MColorPresets::FillPixels(*bitmap, {0, 0, kPreviewWidth - 1, kPreviewHeight - 1}, clear);
  MColor inverted = shape;
  inverted.blue = uint8_t(255 - shape.blue);
  inverted.green = uint8_t(255 - shape.green);
  inverted.red = uint8_t(255 - shape.red);

  std::vector<MVector2DT<double>> points;
  points.reserve(kPreviewWidth);
  for (int32_t x = 0; x < kPreviewWidth; ++x) {
    // The last column is kPreviewWidth - 1, so the index stays below kTableLength; a column
    // halfway across reads entry 4096 of 8192.
    const int32_t i = int32_t(int64_t{MSignalGenerator::kTableLength} * x / kPreviewWidth);
    const float v = table[i] * kRowsPerUnit;
    points.push_back({double(x), double(kCentreRow) - double(v)});
    // The bar runs from the centre row to the truncated sample: 0.55 gives v = 6.6 and rows 6 to
    // 12, while -0.55 gives top = 18, swapped to rows 12 to 18.
    int32_t top = kCentreRow - int32_t(std::trunc(v)), bottom = kCentreRow;
    if (top > bottom) std::swap(top, bottom);
    drawer.FillRectangle({x, top, x, bottom}, inverted, MColorOp::Overlay);
  }
  if (points.size() >= 2) {
    MColor line = shape;
    line.alpha = 255;
    drawer.MoveToF(points[0]);
    for (size_t k = 1; k < points.size(); ++k) drawer.LineToF(points[k], line, MColorOp::Overlay);
  }
  return bitmap;
}

void MSignalTypeMenu::Choose(int64_t value, MControl& editor, MSignalGenerator& generator, double* linkedShape,
                             MControlValue* shapeControl) {
  if (value < 0) return;
  // Values below kPresetsValue are taken as shape indexes, so command values must stay above all
  // of them.
  if (value < kPresetsValue) {
    const double d = double(value);
    // The linked value is set before the control refreshes, and the position before Recalculate,
    // which would otherwise work from the old shape.
    if (linkedShape != nullptr && *linkedShape != d) *linkedShape = d;
    if (shapeControl != nullptr) shapeControl->Refresh();
    generator.ShapePosition = d;
    generator.Recalculate();
    editor.Invalidate();
    editor.PostNotify();
  } else if (value == kPresetsValue) {
    generator.GetPresetManager().ShowPresetWindow(&editor);
  } else if (value == kRandomizeValue) {
    generator.GetPresetManager().RandomizeFromPresets();
  }
}
