#pragma once
// Layouts place the controls of a container. A control owns an ordered list
// of layouts and at most one client control: laying out hands the client
// rectangle to each layout in turn, each places its controls in the part it
// takes and answers what is left; the client control fills the rest. The
// size a control needs is computed along the same list with eight
// accumulators.
//
// Lengths are 32-bit integers; shares of free length truncate, and the last
// stretchable control of a line receives the exact remainder. Arranging and
// sizing allocate nothing.
//
// Threads: GUI thread, the owner holding its root's window lock.

#include "foundation/MList.h"
#include "graphics/MRect.h"
#include "graphics/base/MControlBase.h"

#include <cstdint>

class MXMLItem;

class MLayout : public MLayoutBase {
 public:
  // The length a control claims, its layout borders on both sides included.
  class SizeComputer {
   public:
    virtual int32_t GetWidth(const MControlBase& control) const = 0;
    virtual int32_t GetHeight(const MControlBase& control) const = 0;

   protected:
    ~SizeComputer() = default;
  };
  // What the control shows now (plastic controls: their minimal size).
  class CurrentSizeComputer final : public SizeComputer {
   public:
    int32_t GetWidth(const MControlBase& control) const override;
    int32_t GetHeight(const MControlBase& control) const override;
  };
  // The least the control can take; a collapsed control claims no height.
  class MinimalSizeComputer final : public SizeComputer {
   public:
    int32_t GetWidth(const MControlBase& control) const override;
    int32_t GetHeight(const MControlBase& control) const override;
  };

  // The eight accumulators of size computation, in parameter order.
  struct Accumulators {
    int32_t usedWidth = 0;  // taken by bands along the edges so far
    int32_t usedHeight = 0;
    int32_t innerWidth = 0;  // still required by what lies inside the bands
    int32_t innerHeight = 0;
    // Spacing on that edge that is not needed when nothing fills the inside.
    int32_t trailLeft = 0;
    int32_t trailTop = 0;
    int32_t trailRight = 0;
    int32_t trailBottom = 0;
  };

  // Appends itself to the owner's layout list; a null owner leaves it
  // unattached.
  explicit MLayout(MControlBase* owner);
  // Removes every control still in the layout; the controls live on.
  ~MLayout() override;
  MLayout(const MLayout&) = delete;
  MLayout& operator=(const MLayout&) = delete;

  // "layoutspace", "deflayoutborderx", "deflayoutbordery".
  virtual void LoadFromXML(MXMLItem& item);
  // Reads the control's placement keys from its element.
  virtual void LoadControlPlacement(MControlBase& control, MXMLItem& item);
  // Registers the control: in-layout flag, default borders, back pointer.
  virtual void AddControl(MControlBase& control);
  // Throws "Index out of range." when the control is not in the layout.
  void RemoveControl(MControlBase& control) override;
  // Adds the control with this kind's default placement (word 0 here).
  virtual void AppendControl(MControlBase& control);
  virtual void DetachControl(MControlBase& control);
  // `area`: what is still free of the owner's client area; answers what is
  // left for the layouts after this one and the client control.
  virtual MRect Arrange(MControlBase& owner, const MRect& area);
  virtual void ComputeSize(MControlBase& owner, Accumulators& accumulators, const SizeComputer& computer);
  virtual void ComputeMinimalSize(MControlBase& owner, Accumulators& accumulators);
  virtual void ComputeCurrentSize(MControlBase& owner, Accumulators& accumulators);
  uint8_t GetPlasticDirections() override;

  int32_t GetControlCount() const noexcept { return controls_.GetCount(); }
  MControlBase* GetControlAt(int32_t index) const noexcept { return controls_.GetAt(index); }
  int32_t GetSpace() const noexcept { return space_; }
  void SetSpace(int32_t space) noexcept { space_ = space; }
  void SetDefaultBorder(int32_t x, int32_t y) noexcept {
    defaultBorderX_ = x;
    defaultBorderY_ = y;
  }

  // The style spacing "deflayoutspace" plus the own space, with the style of
  // the first control's root (or the default style); 0 without controls.
  int32_t GetSpacing() const;

  // The layout at `index` of a control's list: every entry is an MLayout.
  static MLayout* LayoutAt(const MControlBase& control, int32_t index) noexcept {
    return static_cast<MLayout*>(control.layouts.GetAt(index));
  }

  // Integer attribute as the control XML reads it: an optional '-' and
  // decimal digits up to the first other character; no digits give 0.
  static int32_t ReadInteger(const MString& text) noexcept;
  // The deflayoutspace metric of a style; 0 without one.
  static int32_t StyleSpacing(MStyle* style);

  // The cell rule shared by every kind: places `control` in `cell` by its
  // ratios, plasticity, borders and alignment, writes its position and width
  // (the height unless collapsed) and updates its window position.
  static void PlaceInCell(MControlBase& control, const MRect& cell);

 protected:
  MList<MControlBase*> controls_;
  int32_t space_ = 0;
  int32_t defaultBorderX_ = -1;  // -1: the control keeps its own border
  int32_t defaultBorderY_ = -1;
};
