#pragma once
// The style configuration windows that a style's Configure opens: the plain
// style's window (four main colours, loading and saving a whole style
// definition file) and the textured style's window (the installed styles,
// the size factors and the main colours). Every change is applied to the
// style at once and every window using it is laid out again; Cancel
// restores the configuration the window was opened with.
//
// The preset buttons of the windows' preset manager come with the preset
// windows; until then the windows are built without them.
//
// Threads: GUI thread, inside the window's modal loop.

#include "controls/core/MControl.h"
#include "foundation/MString.h"
#include "lists/MListBoxT.h"
#include "presets/MPresetManagerT.h"
#include "streams/xml/MXMLItem.h"

#include <cstdint>

class MBaseStyle;
class MButton;
class MColorSelectButton;
class MPanel;
class MStaticMultiLine;
class MTexturedStyle;
class MTracker;
class MLayout;

class MBaseStyleConfiguration : public MControl {
 public:
  static constexpr uint32_t kFileDialogOptions = 0x76;
  static constexpr const char* kFileDialogID = "BaseStyleLoadDialog";

  // A top-level window over the owner; bare: without content (the textured
  // window builds its own).
  MBaseStyleConfiguration(MControl* owner, MBaseStyle& style, bool bare);
  ~MBaseStyleConfiguration() override;

  // The configuration windows of the two styles; true when the style was
  // rebuilt. Configure installs both into the styles.
  static bool Configure(MBaseStyle& style, MControlBase* owner);
  static bool ConfigureTextured(MBaseStyle& style, MControlBase* owner);
  static void Install() noexcept;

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
