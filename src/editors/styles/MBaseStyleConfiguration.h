#pragma once
// The style configuration windows that a style's Configure opens: the plain
// style's window (four main colours, loading and saving a whole style
// definition file) and the textured style's window (the installed styles,
// the size factors and the main colours). Every change is applied to the
// style at once and every window using it is laid out again; Cancel
// restores the configuration the window was opened with.
//
// Their presets ("mbasestyleconfiguration") hold the four main colours,
// no name: "value0" to "value3" in MColor::ToHexString's form, shown in
// lists as four swatches. The windows are built without a preset bar.
//
// Threads: GUI thread, inside the window's modal loop.

#include "controls/core/MControl.h"
#include "foundation/MString.h"
#include "lists/MListBoxT.h"
#include "presets/MPresetManagerT.h"
#include "streams/xml/MXMLItem.h"
#include "values/MContentRef.h"

#include <cstdint>

class MBaseStyle;
class MButton;
class MColorSelectButton;
class MPanel;
class MStaticMultiLine;
class MTexturedStyle;
class MTracker;
class MLayout;
class MBaseStyleConfiguration;

template <>
struct MPresetKind<MBaseStyleConfiguration> {
  static constexpr bool kPicturePresets = true;
  static bool Load(MPresetManagerT<MBaseStyleConfiguration>& manager, MXMLItem& plain, MObject* requester);
  static bool DrawPresetPreview(MPresetManagerT<MBaseStyleConfiguration>& manager, const MXMLItem& preset,
                                MContentRef& content, MObject* window);
  // The four main colours; no name is asked.
  static bool Save(MPresetManagerT<MBaseStyleConfiguration>& manager, MXMLItem& preset, uint32_t presetCount,
                   MObject* window, bool keepName);
};

class MBaseStyleConfiguration : public MControl {
 public:
  static constexpr uint32_t kFileDialogOptions = 0x76;
  static constexpr const char* kFileDialogID = "BaseStyleLoadDialog";

  // A top-level window over the owner; bare: without content (the textured
  // window builds its own).
  MBaseStyleConfiguration(MControl* owner, MBaseStyle& style, bool bare);
  ~MBaseStyleConfiguration() override;

  // The configuration windows of the two styles; true when the style was
  // rebuilt. Any close but OK (Cancel, the close button, Escape) restores
  // the opening configuration. Configure installs both into the styles.
  static bool Configure(MBaseStyle& style, MControlBase* owner);
  static bool ConfigureTextured(MBaseStyle& style, MControlBase* owner);
  static void Install() noexcept;

  // Four swatches of ScaleX(24) x ScaleY(24) of the window's style side by
  // side, in the colours of "value0" to "value3" (a missing one black);
  // always true.
  static bool DrawPresetPreview(MBaseStyleConfiguration& window, const MXMLItem& preset, MContentRef& content,
                                MControl* anchor);
  // A plain preset element's colours become the main colours (a missing
  // "valueN" keeps main colour N) and are applied; always true.
  static bool LoadPreset(MBaseStyleConfiguration& window, MXMLItem& preset, MControl* anchor);
  static void StorePreset(MBaseStyleConfiguration& window, MXMLItem& preset);

  // The main colours into the definition ("maincolor0" to "maincolor3"),
  // the definition reloaded, the changed flag set and every window of the
  // style laid out and repainted. Throws "Style resources have not been
  // loaded." when the style has no definition.
  void ApplyMainColors();

  // Handlers.
  void OnMainColorChanged(MOnNotifyParams& params);
  void OnCancel(MOnClickParams& params);
  void OnLoadDefinition(MOnClickParams& params);
  void OnSaveDefinition(MOnClickParams& params);

  MBaseStyle& style;
  bool styleChanged = false;  // set by every action that rebuilt the style, never reset
  MPresetManagerT<MBaseStyleConfiguration> presetManager;
  MXMLItem snapshot;

  MColorSelectButton* colorButtons[4] = {};
  MButton* loadButton = nullptr;
  MButton* saveButton = nullptr;
  MButton* okButton = nullptr;
  MButton* cancelButton = nullptr;

 protected:
  // The four-column grid of labelled colour buttons in the parent.
  void AddColorGrid(MControl& parent);
  void AddOkCancel(MLayout& row);
  // LoadDefinition, the changed flag and every window of the style anew.
  void Rebuild();
  // The opening configuration again (once), as Cancel has it.
  void RestoreOpening();
  // Shows the window modally over owner; anything but OK restores.
  static void Run(MBaseStyleConfiguration& window, MControl* owner);

  bool restored_ = false;

 private:
  void OnPresetChanged(MOnNotifyParams& params);
};

class MTexturedStyleConfiguration : public MBaseStyleConfiguration {
 public:
  static constexpr double kMinFactor = 0.8;
  static constexpr double kMaxFactor = 2.0;

  // Built without an owner; it receives one when shown.
  MTexturedStyleConfiguration(MControl* owner, MTexturedStyle& style);
  ~MTexturedStyleConfiguration() override;

  // The list selection or a size factor changed.
  void OnSettingsChanged(MOnNotifyParams& params);

  MTexturedStyle& texturedStyle;
  MString stylesFolder;
  double widthFactor = 1.0;
  double heightFactor = 1.0;
  MStaticMultiLine* warning = nullptr;
  MStringListBox* styles = nullptr;
  MPanel* sizePanel = nullptr;
  MTracker* widthTracker = nullptr;
  MTracker* heightTracker = nullptr;
  MPanel* colorPanel = nullptr;
};
