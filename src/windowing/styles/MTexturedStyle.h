#pragma once
// The style of the editor: every control kind is drawn from state images
// that the style definition gives per kind, with caption records for the
// kinds that carry captions and a per-kind table of borders and content
// offsets. The definition is one of the installed style files (chosen by
// the configuration's "Style") or the fallback definition.
//
// Threads: GUI thread; callers re-apply the style to their windows under
// each window's lock after LoadDefinition.

#include "foundation/MAttachedDataTable.h"
#include "foundation/MString.h"
#include "graphics/MBitmap.h"
#include "values/MColor.h"
#include "windowing/styles/MBaseStyle.h"
#include "windowing/styles/MStyleDefinitions.h"
#include "windowing/styles/MStyleImage.h"

#include <cstdint>

// What the style keeps on a caption-button record: its tag table (the
// controls' caption buttons derive from it).
class MStyleCaptionButtonRecord {
 public:
  MAttachedDataTable<8> attachedData;

 protected:
  ~MStyleCaptionButtonRecord() = default;
};

class MTexturedStyle : public MBaseStyle {
 public:
  static constexpr uint32_t kCaptionInstanceKey = MakeAttachedDataKey("CCDE");
  static constexpr uint32_t kCaptionButtonKey = MakeAttachedDataKey("CSBC");
  // On a button control made for a caption-button record: the record (not
  // owned).
  static constexpr uint32_t kCaptionButtonBackKey = MakeAttachedDataKey("CCBI");
  static constexpr const char* kTexturedStylesFolder = "MTexturedStyles";
  static constexpr const char* kDefaultStyleName = "Default";

  // The control the style made for one of a control's own caption buttons,
  // kept on the caption-button record under "CSBC" (owned: the control
  // goes with the tag).
  class SpecialCaptionButtonTag : public MObject {
   public:
    ~SpecialCaptionButtonTag() override;
    MControlBase* button = nullptr;
  };

  class ControlCaptionInstance;

  // The bodies the style reaches in the controls library, which sits above
  // this one and installs them once before its first control is prepared.
  // Without them a caption gets no panel.
  class ControlServices {
   public:
    // Makes the caption panel of a new instance as a child of the control
    // and answers it.
    virtual MControlBase* CreateCaptionPanel(ControlCaptionInstance& instance, MTexturedStyle& style,
                                             MControlBase& control) = 0;
    // Places the panel and rebuilds its buttons.
    virtual void UpdateCaption(ControlCaptionInstance& instance, MTexturedStyle& style, MControlBase& control) = 0;
    // The control's background by its control type.
    virtual void DrawControlBackground(MTexturedStyle& style, MControlBase& control, MDrawer& drawer) = 0;
    virtual int32_t HandleScrollBarMouse(MTexturedStyle& style, MControlBase& control, const MInputEvent& event) = 0;
    virtual MStdCursor GetScrollBarCursor(MTexturedStyle& style, const MControlBase& control, int32_t x, int32_t y,
                                          MStdCursor cursor) = 0;

   protected:
    ~ControlServices() = default;
  };
  // Any thread; the services must outlive every style.
  static void SetControlServices(ControlServices* services) noexcept;
  static ControlServices* GetControlServices() noexcept;

  // The caption data of one control, kept on it under "CCDE". It owns the
  // panel; the buttons are the panel's children (null: not made yet). The
  // panel clears these pointers when it goes first.
  class ControlCaptionInstance : public MObject {
   public:
    ~ControlCaptionInstance() override;
    // Through the installed services; nothing without them.
    void Update(MTexturedStyle& style, MControlBase& control);

    MControlBase* panel = nullptr;
    MControlBase* closeButton = nullptr;
    MControlBase* minimizeButton = nullptr;
    MControlBase* maximizeButton = nullptr;
    MControlBase* helpButton = nullptr;
    MControlBase* collapseButton = nullptr;
    int32_t buttonCount = 0;  // buttons added in the current refresh
  };
  // The instance attached to the control, or null.
  static ControlCaptionInstance* FindCaptionInstance(MControlBase& control) noexcept;

  struct TypeRecord {
    int32_t borderWidth = 0;
    int32_t borderHeight = 0;
    int32_t contentOffsetX = 0;
    int32_t contentOffsetY = 0;
  };

  MTexturedStyle();
  ~MTexturedStyle() override;

  void GetDescription(MStyleDescription& description) override;
  // The override when set; else "MTexturedStyles" in the user's data folder
  // of the maker when that exists, otherwise in the common one (not made).
  MString GetStylesFolderName() override;
  // Loads the definition file the configuration's "Style" names (a plain
  // base name; anything else counts as absent), else "Default", else the
  // first file of the styles folder, and writes the configuration into it.
  // Throws "No styles are available. Please reinstall the software." when
  // the folder has none.
  void LoadConfiguration(MXMLItem& configuration) override;
  void StoreConfiguration(MXMLItem& configuration) override;
  // Installs the loaded definition as the style `name` (a plain base name)
  // when the styles folder has no style of that name, so that a configured
  // name refers to a style the lists show: into the user's styles folder,
  // made when missing, unless the user has none and the common folder
  // holds styles of its own (they stay the ones in use). True when it
  // wrote the file; an MException when it cannot be written.
  bool InstallDefinitionAs(const MString& name);
  // The installed textured configuration window; false without one.
  bool Configure(MControlBase* owner) override;
  // The base tables, then every textured definition, the size raises and
  // the type table. The rotator and knob blocks fail alone.
  void LoadDefinition(MWindows* context) override;

  // The base style's inverted-colours decision, then the caption instance:
  // made when the style has a caption record for the control's kinds and
  // it has none, refreshed whenever it exists.
  void PrepareControl(MControlBase& control) override;
  void GetClientRects(const MControlBase& control, MRect& outer, MRect& inner) override;
  // The base style's minimum, widened so that a caption's text and its
  // caption buttons fit side by side.
  void GetMinimalSize(const MControlBase& control, int32_t& width, int32_t& height) override;
  void GetCollapsedSize(const MControlBase& control, int32_t& width, int32_t& height) override;
  MControlBase* GetCaptionButtonControl(MControlBase& control, MObject* captionButton) override;
  void DrawControlBackground(MControlBase& control, MDrawer& drawer) override;
  void ReleaseCaptionButtons(MControlBase& control) override;
  void OffsetPressedContent(const MControlBase& control, MRect& rect) override;
  double GetTrackerValueAt(const MControlBase& control, int32_t position) override;
  MRect& GetTrackerValueRect(MRect& rect, const MControlBase& control) override;
  int32_t HandleScrollBarMouse(MControlBase& control, const MInputEvent& event) override;
  MStdCursor GetScrollBarCursor(const MControlBase& control, int32_t x, int32_t y, MStdCursor& cursor) override;
  void DrawItemCheckBox(MControlBase& control, MDrawer& drawer, uint8_t checkState, const MRect& rect) override;
  void DrawItemBackground(MControlBase& control, MDrawer& drawer, const MRect& rect, uint8_t flags,
                          bool selected) override;
  void DrawTreeExpander(MControlBase& control, MDrawer& drawer, const MRect& rect, int32_t value1, int32_t value2,
                        int32_t value3) override;
  void DrawTreeLine(MControlBase& control, MDrawer& drawer, int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  void DrawTabItem(MControlBase& control, MDrawer& drawer, const MRect& rect, bool selected) override;
  void DrawMenuBarItem(MControlBase& control, MDrawer& drawer, const MRect& rect, bool selected, bool enabled) override;
  void DrawSplitterBar(MControlBase& control, MDrawer& drawer, const MRect& rect, int32_t orientation,
                       bool pressed) override;
  // withoutTopBorder: top-level windows leave the top border out.
  int32_t GetCaptionHeight(MControlType type, MCaptionType caption, bool withoutTopBorder) override;
  void GetBorderSize(MControlType type, uint8_t kind, int32_t& width, int32_t& height) override;

  // Item flags of DrawItemBackground.
  static constexpr uint8_t kItemEnabled = 4;
  static constexpr uint8_t kItemSelected = 8;

  // 1.0, or the disabled factor without the enabled bit, times the focused,
  // highlighted and clicked factors for those bits.
  float GetStateAlphaFactor(MDrawState state) const noexcept;
  // The natural width of the slider's value box when the slider has one,
  // the control shows its value and 1.3 times that width fits `width`;
  // else 0.
  static int32_t GetValueBoxWidth(const MStyleSliderDefinition& slider, const MControlBase& control, int32_t width);
  // The room around a value's text in its field, both sides together.
  static constexpr int32_t kValueTextPadding = 12;
  // A tracker or progress bar in `rect`: the value box at the right, the
  // background around the selector span from..to (normalised), the
  // selector over it; the drawer's clip is restored.
  static void DrawSlider(const MStyleSliderDefinition& slider, MDrawer& drawer, const MControlBase& control,
                         double from, double to, const MRect& rect, MDrawState state);
  // The natural size of a set's normal image.
  static void NaturalSize(const MStyleStateImage& set, int32_t& width, int32_t& height);

  // The caption record of a control kind and caption kind, or null.
  MStyleCaption* GetCaption(MControlType type, MCaptionType caption);
  // The kind's minimal and default sizes grow to the natural size of the
  // set's normal image.
  void RaiseControlSizes(MControlType type, const MStyleStateImage& image);
  // name + "." + extension.
  static MString JoinStyleFileName(const MString& name, const MString& extension);

  const MString& GetCurrentStyleName() const noexcept { return currentStyleName_; }

  MStyleFrameDefinition window, panel, control, menu, edit;
  MStyleButtonDefinition button, captionbutton;
  enum CheckBoxImage { kCheckBoxImage, kCheckBoxOn, kCheckBoxOff, kCheckBoxGrayed, kCheckBoxImageCount };
  MStyleStateImage checkBoxImages[kCheckBoxImageCount];
  MStyleStateImage radioButtonImages[kCheckBoxImageCount];
  MStyleSliderDefinition tracker, progressbar;
  MStyleRotaryDefinition rotator, knob;
  MStyleScrollBarDefinition hscrollbar, vscrollbar;
  MStyleItemListDefinition tabset, menubar;
  MBitmap itemCheckBoxOn, itemCheckBoxOff, itemCheckBoxGrayed;
  uint8_t itemCheckBoxAlpha = 255;
  MStyleStateImage listSelector, listSelectedItem;
  MStyleStateImage menuSelector, menuSelectedItem;
  MColor treeLineColor = MColor::FromRGBA(0, 0, 0, 160);
  MColor treeFillColor = MColor::FromRGBA(192, 192, 192, 192);
  int32_t treeCrossOffset = 3;
  MStyleStateImage vSplitterImage, hSplitterImage;
  TypeRecord typeTable[kControlTypeCount];

 private:
  void LoadTexturedDefinitions(MXMLItem& root);
  void FillTypeTable();

  MString currentStyleName_;
  MString defaultStyleName_;
};
