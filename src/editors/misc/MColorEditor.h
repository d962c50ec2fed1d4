#pragma once
// The panel that edits one colour: sixteen preset colour buttons, the
// colour field, trackers for red, green, blue, alpha and for hue,
// saturation, value, three boxes choosing the field's strip component, a
// hexadecimal text field, Copy and Paste and the "mcolor" preset buttons.
// Every control shows the same colour: a change in one is pushed into all
// the others by SetColor and then announced (posted change notification).
//
// The colour select buttons open it as the modal "Select a color" window
// (ShowSelectWindow, installed into MColorSelectButton).
//
// Threads: GUI thread, under the root window lock (exclusive for writes;
// the lock is re-entrant for its owner).

#include "controls/content/MPanel.h"
#include "foundation/MList.h"
#include "presets/MPresetManagerT.h"
#include "values/MColor.h"
#include "values/MContentRef.h"
#include "values/MValue.h"
#include "values/MValueNumber.h"

#include <array>
#include <cstdint>
#include <memory>

class MCaptionButton;
class MCheckBoxGroup;
class MColorEditor;
class MColorEditorField;
class MColorSelectButton;
class MDrawer;
class MEdit;
class MTracker;
class MXMLItem;

// "mcolor" presets: "value" holds the colour as eight hexadecimal digits;
// no name is asked and lists show each preset as a swatch.
template <>
struct MPresetKind<MColorEditor> {
  static constexpr bool kPicturePresets = true;
  static bool Load(MPresetManagerT<MColorEditor>& manager, MXMLItem& plain, MObject* requester);
  static bool DrawPresetPreview(MPresetManagerT<MColorEditor>& manager, const MXMLItem& preset, MContentRef& content,
                                MObject* window);
  static bool Save(MPresetManagerT<MColorEditor>& manager, MXMLItem& preset, uint32_t presetCount, MObject* window,
                   bool keepName);
  static bool Store(MPresetManagerT<MColorEditor>& manager, MXMLItem& preset);
  static bool Resave(MPresetManagerT<MColorEditor>& manager, MXMLItem& preset, uint32_t presetCount,
                     MObject* requester);
};

class MColorEditor : public MPanel {
 public:
  using Value = MValueNumber<int, int, 1, 0>;
  // The value objects in tracker order.
  enum Component : int32_t { kRed, kGreen, kBlue, kAlpha, kHue, kSaturation, kValue, kComponentCount };
  static constexpr int32_t kPresetColorCount = 16;
  // A pasted block above this size is none of ours and is not parsed.
  static constexpr int32_t kMaxPasteBytes = 64 * 1024;

  // `color`: an outside colour is edited in place; a carried one is copied
  // into the editor's own colour. The controls show the colour only after
  // the first SetColor.
  MColorEditor(MControl* parent, const MString& id, const MValueLink<MColor>& color);
  ~MColorEditor() override;

  // The control's attributes, then "color" (the hex reading rule) when
  // present.
  void LoadFromXML(MXMLItem& item) override;
  // 32 x 32 scaled by the style.
  void GetContentSize(int32_t& width, int32_t& height) override;
  // The content area in the colour, alpha-blended.
  void DrawContent(MDrawer& drawer) override;
  // The control's state, then "color" (always).
  bool SaveState(MXMLItem& item) override;
  // The control's state; only with "savesubcontrolstate" also the colour
  // and the field mode of the checked box.
  void LoadState(MXMLItem& item) override;

  // The central operation: takes the reference (MValueLink rules), pushes
  // the colour into every control and repaints. Posts nothing.
  void SetColor(const MValueLink<MColor>& color, bool updateField);
  MColor GetColor();

  // Handlers; each posts the editor's change notification.
  void OnRGBAChanged(MOnNotifyParams& params);
  void OnHSVChanged(MOnNotifyParams& params);
  void OnPresetClicked(MOnClickParams& params);
  void OnHexEntered(MOnNotifyParams& params);
  void OnFieldChanged(MOnNotifyParams& params);
  // The field's mode from the checked box's index (tag 0); a box without
  // one leaves the mode. Posts nothing.
  void OnModeChanged(MOnNotifyParams& params);
  void CopyToClipboard();
  // "QuorvaneColor" data of at most kMaxPasteBytes: its root element's text
  // by the hex reading rule. Missing, oversized or unparsable data changes
  // nothing and posts nothing.
  void PasteFromClipboard();

  // "mcolor" presets: a ScaleX(48) x ScaleY(24) swatch of "value" with its
  // alpha; applying a preset is SetColor with the field updated. Both
  // always true.
  static bool DrawPresetPreview(MColorEditor& editor, const MXMLItem& preset, MContentRef& content, MControl* anchor);
  static bool LoadPreset(MColorEditor& editor, MXMLItem& preset, MControl* anchor);
  static void StorePreset(MColorEditor& editor, MXMLItem& preset);

  // The modal "Select a color" window of a colour select button, on
  // `color`; on return `color` is the editor's colour. The result is the
  // window's modal result.
  static uint32_t ShowSelectWindow(MColorSelectButton& button, MColor& color);

  // The preset colours in button order, all opaque.
  static const std::array<MColor, kPresetColorCount>& PresetColors();

  std::array<int32_t, kComponentCount> components{};
  std::array<std::unique_ptr<Value>, kComponentCount> values;
  MValueLink<MColor> colorLink;
  MColorEditorField* field = nullptr;
  std::unique_ptr<MCheckBoxGroup> modeGroup;
  MList<MControl*> trackers;
  MEdit* hexEdit = nullptr;
  MPresetManagerT<MColorEditor> presetManager;

 private:
  void OnCopyButton(MOnItemParams<MCaptionButton*>& params);
  void OnPasteButton(MOnItemParams<MCaptionButton*>& params);
  // The mode of the group's checked box into the field, repainted.
  void ApplyModeFromGroup();
  uint8_t Byte(Component component) const noexcept { return uint8_t(components[size_t(component)]); }
};
