#pragma once
// The part of every style that does not depend on control images: the
// style's definition (a resource pack) and the tables built from it, and
// the style services answered from those tables. The concrete style gives
// caption heights and frame borders and draws the controls.

#include "graphics/MBitmap.h"
#include "graphics/MFont.h"
#include "graphics/base/MStyle.h"
#include "values/MColor.h"
#include "windowing/MCursor.h"

#include <cstdint>
#include <memory>

class MResourcePack;

// Hue, saturation and value on a 0 to 255 circle, integer arithmetic; the
// inverse is MColor::SetHSV.
void StyleColorToHSV(const MColor& color, uint8_t& hue, uint8_t& saturation, uint8_t& value) noexcept;

class MBaseStyle : public MStyle {
 public:
  static constexpr int kCursorCount = 14;
  static constexpr int kFontCount = 8;
  static constexpr int kIconCount = 53;
  static constexpr int kBitmapCount = 5;
  static constexpr int kColorCount = 8;
  static constexpr int kMetricCount = 27;
  static constexpr int kControlTypeCount = 22;

  struct Size {
    int32_t width = 0;
    int32_t height = 0;
  };
  struct ContentRendering {
    int8_t invert = -1;  // -1 the parent's, 0 no, 1 yes
    uint8_t textShadowAlpha = 0;
  };
  enum AlphaFactor { kDisabledFactor, kFocusedFactor, kHighlightedFactor, kClickedFactor };

  // Style file names and the fallback definition.
  static constexpr const char* kStyleFileExtensions = "qrf";
  static constexpr const char* kFallbackResourceId = "mstyle";
  static constexpr const char* kFallbackFileName = "mstyle.qrf";
  // Attempts at a font size the font refuses (each 0.9 times the last height).
  static constexpr int32_t kMaxFontSizeTries = 50;
  // The range of the size factors.
  static constexpr double kMinResize = 0.5;
  static constexpr double kMaxResize = 4.0;

  MBaseStyle();
  ~MBaseStyle() override;

  // Stores the context, loads the fallback definition when there is none
  // and rebuilds every table from the definition's root, in the order of
  // the keys. A failure passes on; what was read before it stays new.
  void LoadDefinition(MWindows* context) override;
  // Writes maincolor0 to 3 (those present), ResizeX and ResizeY of the
  // configuration into the definition's root.
  void LoadConfiguration(MXMLItem& configuration) override;
  // The root's main colours (required) and the factors the look was built
  // with.
  void StoreConfiguration(MXMLItem& configuration) override;
  // mstyle.qrf beside the module (a newer one than the library's own may be
  // put there), else the "mstyle" resource of the context's module, else
  // mstyle.qrf in the current folder. A file beside the module that does
  // not load gives way to the resource. Throws "No style definition has
  // been found." when none is there.
  void LoadDefaultDefinition();
  // A factor that is not a finite number above 0 is 1.0; others are held
  // to [kMinResize, kMaxResize].
  static double SanitizeResize(double factor) noexcept;

  // Reads a new pack; on failure the previous one stays and the error
  // passes on. The tables are not rebuilt (LoadDefinition does).
  void Load(MStream& stream) override;
  void Save(MStream& stream) override;
  // The installed configuration window (MStyleDefinitionFile.h); false
  // without one.
  bool Configure(MControlBase* owner) override;

  MBitmap* GetIcon(MStdIcon icon, const MControlBase* control, uint8_t drawState) override;
  MBitmap* GetBitmap(MStdBitmap bitmap, const MControlBase* control, uint8_t drawState) override;
  MFont* GetFont(MStdFont font, const MControlBase* control, uint8_t drawState) override;
  MCursor* GetCursor(MStdCursor cursor) override;
  MColor& GetColor(MColor& color, MStdColor role, const MControlBase* control, uint8_t drawState) override;
  int32_t GetMetric(MStdMetric metric) override;
  uint8_t GetTextShadowAlpha(const MControlBase& control) override;

  void ApplyCaptionHeight(const MControlBase& control, MRect& rect) override;
  int32_t AddFrameSize(const MControlBase& control, bool vertical, int32_t size) override;
  int32_t SubtractFrameSize(const MControlBase& control, bool vertical, int32_t size) override;
  void GetClientRects(const MControlBase& control, MRect& outer, MRect& inner) override;
  bool HitTest(const MControlBase& control, int32_t x, int32_t y) override;
  bool IsInCaption(const MControlBase& control, int32_t x, int32_t y) override;
  void GetMinimalSize(const MControlBase& control, int32_t& width, int32_t& height) override;
  void GetDefaultSize(const MControlBase& control, int32_t& width, int32_t& height) override;
  void GetCollapsedSize(const MControlBase& control, int32_t& width, int32_t& height) override;
  MControlBase* GetCaptionButtonControl(MControlBase& control, MObject* captionButton) override;
  int32_t ScaleX(int32_t length) override;
  int32_t ScaleY(int32_t length) override;
  void ComputeOuterSize(const MControlBase& control, int32_t clientWidth, int32_t clientHeight, int32_t& width,
                        int32_t& height, uint8_t kind) override;
  void PrepareControl(MControlBase& control) override;
  int32_t ProcessEvent(MControlBase& control, const MInputEvent& event) override;
  void ReleaseCaptionButtons(MControlBase& control) override;

  // Caption height of a caption type on a control type; window: the control
  // is a top-level window.
  virtual int32_t GetCaptionHeight(MControlType type, MCaptionType caption, bool window) = 0;
  // Frame border per side; kind 0 the outer frame, 1 the inner.
  virtual void GetBorderSize(MControlType type, uint8_t kind, int32_t& x, int32_t& y) = 0;

  // Throws "Style resources have not been loaded." without a pack.
  MResourcePack& GetStyleResources();
  // The renderer told of changed bitmaps; null before LoadDefinition.
  MRenderer* GetStyleRenderer() const noexcept { return renderer_; }

  // Tables, filled by LoadDefinition.
  MCursor cursors[kCursorCount];
  MFont fonts[kFontCount];
  MBitmap icons[kIconCount];
  MBitmap bitmaps[kBitmapCount];
  MColor colors[kColorCount]{};
  int32_t metrics[kMetricCount]{};
  float alphaFactors[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  MColor mainColors[5]{};  // maincolor0 to 3, then the icon colour
  double ResizeX = 1.0;
  double ResizeY = 1.0;
  Size defaultSizes[kControlTypeCount];
  Size minimalSizes[kControlTypeCount];
  ContentRendering contentRendering[kControlTypeCount];

 protected:
  // A top-level window takes the window border metrics whatever the kind.
  void GetFrameBorder(const MControlBase& control, uint8_t kind, int32_t& x, int32_t& y);

  std::shared_ptr<MResourcePack> resources_;
  // The pack whose bytes a font loaded from memory reads, kept while the
  // font uses them (a later Load replaces resources_).
  std::shared_ptr<MResourcePack> fontMemory_[kFontCount];

 private:
  void LoadControlSizes(MXMLItem& root);
  void LoadMetrics(MXMLItem& root);
  void LoadFonts(MXMLItem& root);
  void LoadCursors();
};
